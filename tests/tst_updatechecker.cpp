// SPDX-License-Identifier: GPL-3.0-or-later
// The update check against fixtures/update-server.py, which serves control files and release
// listings in the shape of the GitHub API.
#include "requestlimiter.h"
#include "testsupport.h"
#include "updatechecker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using namespace TestSupport;

// Runs UpdateChecker against local HTTP servers and compares the state, text and control file
// address it reports. The set-up builds one tree of demo packages, control files and release
// folders, which the shared server serves for the whole run; the tests of bounds, waiting and
// sharing start slower servers of their own over the same tree and give their checkers a common
// RequestLimiter. A check is asynchronous: a test starts it, lets the event loop run until the
// result signal has come, and only then reads the checker. Pattern matching, the choice of API
// address and the comparison of releases are tested as plain static calls, without a request.
Q_DECLARE_METATYPE(UpdateChecker::State)

class TestUpdateChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test fills the table from the slot ending in _data and then runs the slot of the same
    // name once for each row, so the two names must stay in step.
    void check_data();
    void check();
    void readsThePackagesOwnInformation();
    void requestsStayWithinTheirBounds_data();
    void requestsStayWithinTheirBounds();
    void aCheckWaitingItsTurnIsNotTimedOut();
    void aServerThatNeverAnswersHoldsUpOnlyItsOwn();
    void checksOfOneAddressShareOneRequest();
    void recordedDigestIsTrustedWhileTheCopyIsUnchanged_data();
    void recordedDigestIsTrustedWhileTheCopyIsUnchanged();
    void matchesPattern_data();
    void matchesPattern();
    void releasesApiBase();
    void replacedReleaseIsToldFromAnUpdate_data();
    void replacedReleaseIsToldFromAnUpdate();

private:
    // Holds Demo-1.AppImage and Demo-2.AppImage, which the checks take as installed copies, with
    // the served tree in a folder beside them.
    QTemporaryDir m_dir;
    // Root of the served tree. Tests that start their own server pass this same folder, so what
    // they ask for has to be in place once initTestCase() is done.
    QString m_served;
    std::unique_ptr<UpdateServer> m_server;
    std::unique_ptr<Sandbox> m_sandbox;
};

void TestUpdateChecker::initTestCase()
{
    // A QSettings made without arguments finds its storage by these two names, and several tests
    // write settings that way.
    QCoreApplication::setOrganizationName("orvexa-test");
    QCoreApplication::setApplicationName("tst_updatechecker");
    m_sandbox = std::make_unique<Sandbox>();
    QVERIFY(m_dir.isValid());
    m_served = m_dir.filePath("served");
    QString error;
    // Both packages are built with the same arguments but for what the VERSION file holds, so
    // their digests differ, and that is what lets a check tell Demo-1 from Demo-2.
    for (const QString &version : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString package = m_dir.filePath("Demo-" + version + ".AppImage");
        QVERIFY2(makePackage(package, "elf", {"--file", "VERSION", version}, &error), qPrintable(error));
        const QString release = m_served + "/releases/orvexa/demo/v" + version;
        QDir().mkpath(release);
        // The package is served under a longer name than it has on disk. The text the checks
        // expect, Demo-2.AppImage, is the name on disk, not the Demo-2-x86_64.AppImage of the
        // release.
        QVERIFY(makeControlFile(package, "Demo-" + version + "-x86_64.AppImage",
                                release + "/Demo-" + version + "-x86_64.AppImage.zsync"));
        QVERIFY(writeFile(release + "/Demo-" + version + "-x86_64.AppImage", readFile(package)));
        // An asset matching the pattern but no control file, listed before the real one.
        QVERIFY(writeFile(release + "/Demo-" + version + "-x86_64.AppImage.sha256", "0"));
    }
    // Has to come before the rename below, which takes the v2 folder away from this path.
    QVERIFY(QFile::copy(m_served + "/releases/orvexa/demo/v2/Demo-2-x86_64.AppImage.zsync",
                        m_served + "/Demo-latest-x86_64.AppImage.zsync"));
    // From here "latest" is the release with version 2 and "v1" is the only tag with a package;
    // asking for v2 would find nothing.
    QVERIFY(QDir().rename(m_served + "/releases/orvexa/demo/v2", m_served + "/releases/orvexa/demo/latest"));
    // A release that exists but has no assets, to be told from the repository "nothing" in
    // check_data(), which has no folder at all.
    QDir().mkpath(m_served + "/releases/orvexa/empty/latest");
    // A header that ends properly at its blank line but names no file, length or digest, so there
    // is nothing to compare an installed copy with.
    QVERIFY(writeFile(m_served + "/broken.zsync", "zsync: 0.6.2\nBlocksize: 3\n\n"));
    m_server = std::make_unique<UpdateServer>(m_served);
    QVERIFY(m_server->isRunning());
    qputenv(UpdateChecker::kApiVariable, m_server->url("").toString().chopped(1).toUtf8());
}

void TestUpdateChecker::cleanupTestCase()
{
    // The server reads from m_dir, which is removed only with the test object, so stopping it here
    // keeps the folder in place for as long as it is served.
    m_server.reset();
    qunsetenv(UpdateChecker::kApiVariable);
    m_sandbox.reset();
}

// For Failed rows check() wants some message but not a certain one, and for UpToDate rows it does
// not look at the text, so the text column counts only for the other states.
void TestUpdateChecker::check_data()
{
    QTest::addColumn<QString>("information"); // "@" stands for the server's address
    QTest::addColumn<QString>("installed");
    // A column of this type, and value<State>() on the recorded signals, need the enum known to
    // QVariant, which the Q_DECLARE_METATYPE at the top sees to.
    QTest::addColumn<UpdateChecker::State>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("controlUrl");

    using S = UpdateChecker::State;
    // The new version's name comes from the control file's content: the address says only
    // "latest", yet the expected text is Demo-2.AppImage.
    QTest::newRow("zsync: a newer version") << "zsync|@/Demo-latest-x86_64.AppImage.zsync"
                                            << "Demo-1" << S::UpdateAvailable << "Demo-2.AppImage"
                                            << "@/Demo-latest-x86_64.AppImage.zsync";
    QTest::newRow("zsync: up to date") << "zsync|@/Demo-latest-x86_64.AppImage.zsync"
                                       << "Demo-2" << S::UpToDate << ""
                                       << "";
    // The star stands for "2" here. The control address is that of the asset found in the listing,
    // which the update information itself does not contain.
    QTest::newRow("releases, latest: a newer version")
        << "gh-releases-zsync|orvexa|demo|latest|Demo-*-x86_64.AppImage.zsync"
        << "Demo-1" << S::UpdateAvailable << "Demo-2.AppImage"
        << "@/releases/orvexa/demo/latest/Demo-2-x86_64.AppImage.zsync";
    QTest::newRow("releases, latest: up to date")
        << "gh-releases-zsync|orvexa|demo|latest|Demo-*-x86_64.AppImage.zsync"
        << "Demo-2" << S::UpToDate << ""
        << "";
    // The pattern has no dash before x86_64, so the star takes "1-". Version 1 counts as up to
    // date because the check keeps to the tag named, although "latest" holds version 2.
    QTest::newRow("releases, a tag") << "gh-releases-zsync|orvexa|demo|v1|Demo-*x86_64.AppImage.zsync"
                                     << "Demo-1" << S::UpToDate << ""
                                     << "";
    QTest::newRow("releases, no asset matches")
        << "gh-releases-zsync|orvexa|demo|latest|Other-*.AppImage.zsync"
        << "Demo-1" << S::Failed << ""
        << "";
    QTest::newRow("releases, an empty release") << "gh-releases-zsync|orvexa|empty|latest|Demo-*.zsync"
                                                << "Demo-1" << S::Failed << ""
                                                << "";
    QTest::newRow("releases, no such repository") << "gh-releases-zsync|orvexa|nothing|latest|Demo-*.zsync"
                                                  << "Demo-1" << S::Failed << ""
                                                  << "";
    QTest::newRow("zsync: no control file") << "zsync|@/missing.zsync"
                                            << "Demo-1" << S::Failed << ""
                                            << "";
    QTest::newRow("zsync: a broken control file") << "zsync|@/broken.zsync"
                                                  << "Demo-1" << S::Failed << ""
                                                  << "";
    // Nothing is expected to listen on port 1, so the connection itself fails, unlike the missing
    // file above, for which a server does answer.
    QTest::newRow("zsync: nobody listens") << "zsync|http://127.0.0.1:1/a.zsync"
                                           << "Demo-1" << S::Failed << ""
                                           << "";
    // An unknown transport is Unsupported and not Failed, and the information is handed back
    // unchanged as the text.
    QTest::newRow("another transport") << "bintray-zsync|a|b|c|d.zsync"
                                       << "Demo-1" << S::Unsupported << "bintray-zsync|a|b|c|d.zsync"
                                       << "";
    QTest::newRow("no update information") << ""
                                           << "Demo-1" << S::Unsupported << ""
                                           << "";
    // Gone.AppImage is never made. The control file can be fetched, but there is no copy to
    // compare it with, and that must end as a failure and not as an available update.
    QTest::newRow("the installed package is gone") << "zsync|@/Demo-latest-x86_64.AppImage.zsync"
                                                   << "Gone" << S::Failed << ""
                                                   << "";
}

void TestUpdateChecker::check()
{
    QFETCH(QString, information);
    QFETCH(QString, installed);
    QFETCH(UpdateChecker::State, state);
    QFETCH(QString, text);
    QFETCH(QString, controlUrl);

    // Without its trailing slash, since the rows write "@/..." and would otherwise get two slashes
    // in a row.
    const QString base = m_server->url("").toString().chopped(1);
    UpdateChecker checker;
    // The spy is connected before check() is called, so a result given at once, without any
    // request, is counted as well.
    QSignalSpy result(&checker, &UpdateChecker::result);
    checker.check(UpdateInfo::parse(information.replace("@", base).toUtf8()),
                  m_dir.filePath(installed + ".AppImage"));
    QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 30000);
    // wait() returns true as soon as another signal arrives, so a second result within 100 ms
    // fails the row.
    QVERIFY(!result.wait(100)); // exactly once
    qInfo() << result.at(0).at(0).value<UpdateChecker::State>() << result.at(0).at(1).toString();
    QCOMPARE(result.at(0).at(0).value<UpdateChecker::State>(), state);
    // The wording of a failure is left free, but it may not be empty: a user has to be told
    // something.
    if (state == UpdateChecker::State::Failed)
        QVERIFY(!result.at(0).at(1).toString().isEmpty());
    else if (state != UpdateChecker::State::UpToDate)
        QCOMPARE(result.at(0).at(1).toString(), text);
    // A row without a control address expects a null QUrl, so the checker may not keep an address
    // from a check that found no update.
    QCOMPARE(checker.controlUrl(), controlUrl.isEmpty() ? QUrl() : QUrl(controlUrl.replace("@", base)));
}

// The overload of check() that takes only a path has to find the update information inside the
// package.
void TestUpdateChecker::readsThePackagesOwnInformation()
{
    const QString package = m_dir.filePath("Demo-1-informed.AppImage");
    QString error;
    // Built here and not in initTestCase()'s loop because the information contains the server's
    // port, and that loop runs before the server is started. With VERSION 1 inside, the copy
    // differs from the version 2 on offer.
    QVERIFY2(makePackage(package, "elf",
                         {"--file", "VERSION", "1", "--update-info",
                          "zsync|" + m_server->url("Demo-latest-x86_64.AppImage.zsync").toString()},
                         &error),
             qPrintable(error));
    UpdateChecker checker;
    QSignalSpy result(&checker, &UpdateChecker::result);
    checker.check(package);
    QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 30000);
    QCOMPARE(result.at(0).at(0).value<UpdateChecker::State>(), UpdateChecker::State::UpdateAvailable);
    QCOMPARE(checker.controlUrl(), m_server->url("Demo-latest-x86_64.AppImage.zsync"));
}

void TestUpdateChecker::requestsStayWithinTheirBounds_data()
{
    QTest::addColumn<int>("perServer");
    QTest::addColumn<int>("inAll");
    QTest::addColumn<int>("servers");
    QTest::addColumn<int>("checks");
    // The bound in all is far above what one server may have, so only the bound per server can
    // hold: min(16, 2 * 1) = 2 at the peak.
    QTest::newRow("one server gets no more than its bound") << 2 << 16 << 1 << 10;
    // Here the total is the tighter one: two servers could have 6 * 2 = 12 between them, but
    // min(3, 12) = 3.
    QTest::newRow("several servers together get no more than the bound in all") << 6 << 3 << 2 << 10;
    // 40 checks dealt out in turn over three servers give them 14, 13 and 13.
    QTest::newRow("the defaults, over three servers")
        << RequestLimiter::kDefaultPerServer << RequestLimiter::kDefaultInAll << 3 << 40;
}

// Checks all started at once against slow servers: the servers count what they had in flight.
void TestUpdateChecker::requestsStayWithinTheirBounds()
{
    QFETCH(int, perServer);
    QFETCH(int, inAll);
    QFETCH(int, servers);
    QFETCH(int, checks);
    // The delay keeps each request open while the others are started; with instant answers the
    // peaks could stay below the bounds and the equality further down would not hold.
    UpdateServer server(m_served, QString(), {"--delay", "150", "--ports", QString::number(servers)});
    QVERIFY(server.isRunning());
    // Declared before the checkers, as is the list of states, so that both outlive them: locals
    // are destroyed in reverse order, and the checkers point to the limiter.
    RequestLimiter limiter(perServer, inAll);
    QList<UpdateChecker::State> states;
    std::vector<std::unique_ptr<UpdateChecker>> checkers;
    for (int i = 0; i < checks; ++i) {
        checkers.push_back(std::make_unique<UpdateChecker>());
        UpdateChecker *checker = checkers.back().get();
        checker->setRequestLimiter(&limiter);
        connect(checker, &UpdateChecker::result, this,
                [&states](UpdateChecker::State state, const QString &) { states << state; });
        // Each its own address: the same one would be asked for once for all.
        const QUrl control =
            server.url(QString("Demo-latest-x86_64.AppImage.zsync?check=%1").arg(i), i % servers);
        checker->check(UpdateInfo::parse("zsync|" + control.toEncoded()), m_dir.filePath("Demo-1.AppImage"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), checks, 60000);
    // With all the expected states alike, the order in which the checks finish does not matter
    // here.
    QCOMPARE(states, QVector<UpdateChecker::State>(checks, UpdateChecker::State::UpdateAvailable).toList());
    // Each request has to give its place back when it ends; one kept would narrow the limiter for
    // all later checks.
    QCOMPARE(limiter.inFlight(), 0);
    const QList<int> perPort = server.mostInFlightPerServer();
    QCOMPARE(perPort.size(), servers);
    for (const int most : perPort)
        QVERIFY2(most <= perServer, qPrintable(QString::number(most)));
    // Side by side up to the bounds, not one after the other.
    QCOMPARE(server.mostInFlight(), qMin(inAll, perServer * servers));
    // With a single server its peak is fixed too. With several, how the places are shared out
    // between them depends on timing, so only the upper bound is checked for each.
    if (servers == 1)
        QCOMPARE(perPort.first(), qMin(perServer, inAll));
}

// The bound on a whole check starts when its first request is sent: checks queued behind others on
// a slow server are not given up for the time they waited.
void TestUpdateChecker::aCheckWaitingItsTurnIsNotTimedOut()
{
    // With one place in all, the three answers come after about 0.7, 1.4 and 2.1 seconds. Against
    // a bound of one second, a clock started in check() would give up the second and third, while
    // one started at the request leaves each 0.3 seconds to spare.
    UpdateServer server(m_served, QString(), {"--delay", "700"});
    QVERIFY(server.isRunning());
    QSettings().setValue("updates/checkSeconds", 1);
    // A failing QTRY_COMPARE or QCOMPARE returns from the function at once; the guard takes the
    // setting away on that path as well, so that later tests do not run with a bound of one
    // second.
    const auto restore = qScopeGuard([] { QSettings().remove("updates/checkSeconds"); });
    RequestLimiter limiter(1, 1);
    QList<UpdateChecker::State> states;
    std::vector<std::unique_ptr<UpdateChecker>> checkers;
    for (int i = 0; i < 3; ++i) {
        checkers.push_back(std::make_unique<UpdateChecker>());
        checkers.back()->setRequestLimiter(&limiter);
        connect(checkers.back().get(), &UpdateChecker::result, this,
                [&states](UpdateChecker::State state, const QString &) { states << state; });
        checkers.back()->check(
            UpdateInfo::parse(
                "zsync|" +
                server.url(QString("Demo-latest-x86_64.AppImage.zsync?check=%1").arg(i)).toEncoded()),
            m_dir.filePath("Demo-1.AppImage"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 3, 30000);
    // The extra parentheses keep the commas of the braced list from being read as further macro
    // arguments.
    QCOMPARE(states, (QList<UpdateChecker::State>{UpdateChecker::State::UpdateAvailable,
                                                  UpdateChecker::State::UpdateAvailable,
                                                  UpdateChecker::State::UpdateAvailable}));
}

// Requests to a server that does not answer wait for it within its own bound; checks of another
// server go on past them, and the bound in all leaves room for them.
void TestUpdateChecker::aServerThatNeverAnswersHoldsUpOnlyItsOwn()
{
    // The delay is far longer than the 20 seconds the test waits below, so as far as the test can
    // see this server never answers.
    UpdateServer silent(m_served, QString(), {"--delay", "120000"});
    QVERIFY(silent.isRunning());
    // The silent server can take two of the three places, which leaves one for the other server.
    RequestLimiter limiter(2, 3);
    int silentDone = 0;
    int answered = 0;
    std::vector<std::unique_ptr<UpdateChecker>> checkers;
    // The counter is passed as a pointer and captured by value, because the connection outlives
    // this call. The number in the address is the size after the push, so the ten checks ask for 1
    // to 10 and none shares a request with another.
    const auto start = [&](const UpdateServer &server, int *done) {
        checkers.push_back(std::make_unique<UpdateChecker>());
        checkers.back()->setRequestLimiter(&limiter);
        connect(checkers.back().get(), &UpdateChecker::result, this, [done] { ++*done; });
        const QString path = QString("Demo-latest-x86_64.AppImage.zsync?check=%1").arg(checkers.size());
        checkers.back()->check(UpdateInfo::parse("zsync|" + server.url(path).toEncoded()),
                               m_dir.filePath("Demo-1.AppImage"));
    };
    // Started first on purpose: two of these are sent and two wait ahead of the six below. A queue
    // that only ever looked at its head would stop there, and the six would never be answered.
    for (int i = 0; i < 4; ++i)
        start(silent, &silentDone);
    for (int i = 0; i < 6; ++i)
        start(*m_server, &answered);
    // The six pass through the one free place, while the silent server's requests stay open.
    QTRY_COMPARE_WITH_TIMEOUT(answered, 6, 20000);
    QCOMPARE(silentDone, 0);
    // The silent server's two requests are still open and its other two still queued: 4 = 2 + 2.
    QCOMPARE(limiter.inFlight(), 2);
    QCOMPARE(limiter.waiting(), 2);
    // Given up, they hold no place: what they had waiting goes with them.
    checkers.clear();
    // The queue has to be empty at once, while the places in flight may be given back only when
    // the event loop runs, hence the QTRY on the next check.
    QCOMPARE(limiter.waiting(), 0);
    QTRY_COMPARE(limiter.inFlight(), 0);
}

// Copies of one program ask for one control file: it comes once for all of them, and one check
// given up on the way stops it for none of the others.
void TestUpdateChecker::checksOfOneAddressShareOneRequest()
{
    // Declared before the server that writes its log here, so the folder is removed only after the
    // server is gone.
    QTemporaryDir dir;
    const QString log = dir.filePath("server.log");
    UpdateServer server(m_served, log, {"--delay", "300"});
    QVERIFY(server.isRunning());
    // Wide enough for all five checks at once, so a single request in the log comes from sharing
    // and not from checks held back by the bounds.
    RequestLimiter limiter(6, 16);
    QList<UpdateChecker::State> states;
    std::vector<std::unique_ptr<UpdateChecker>> checkers;
    for (int i = 0; i < 5; ++i) {
        checkers.push_back(std::make_unique<UpdateChecker>());
        checkers.back()->setRequestLimiter(&limiter);
        connect(checkers.back().get(), &UpdateChecker::result, this,
                [&states](UpdateChecker::State state, const QString &) { states << state; });
        // The address is the same for all, but the installed copy is not: checks 0, 2 and 4 have
        // version 1, checks 1 and 3 version 2. Only the fetched file is shared; each check draws
        // its own conclusion.
        checkers.back()->check(
            UpdateInfo::parse("zsync|" + server.url("Demo-latest-x86_64.AppImage.zsync").toEncoded()),
            m_dir.filePath(i % 2 ? "Demo-2.AppImage" : "Demo-1.AppImage"));
    }
    // The check that asked first is the one given up, before the event loop has run, so the shared
    // request must not belong to the check that began it.
    checkers.front().reset();
    QTRY_COMPARE_WITH_TIMEOUT(states.size(), 4, 30000);
    // The results come in the order the checks were started, without check 0: version 2, 1, 2, 1
    // installed.
    QCOMPARE(states, (QList<UpdateChecker::State>{
                         UpdateChecker::State::UpToDate, UpdateChecker::State::UpdateAvailable,
                         UpdateChecker::State::UpToDate, UpdateChecker::State::UpdateAvailable}));
    QCOMPARE(readFile(log).count("Demo-latest-x86_64.AppImage.zsync"), 1);
    // Asked again once it came, it is asked for again: nothing is kept beyond the checks under way.
    checkers.front() = std::make_unique<UpdateChecker>();
    checkers.front()->setRequestLimiter(&limiter);
    // The replacement is not connected to the states list, so it gets a spy of its own.
    QSignalSpy again(checkers.front().get(), &UpdateChecker::result);
    checkers.front()->check(
        UpdateInfo::parse("zsync|" + server.url("Demo-latest-x86_64.AppImage.zsync").toEncoded()),
        m_dir.filePath("Demo-1.AppImage"));
    QTRY_COMPARE_WITH_TIMEOUT(again.count(), 1, 30000);
    // The log is not emptied in between: one request for the first five checks and one for this.
    QCOMPARE(readFile(log).count("Demo-latest-x86_64.AppImage.zsync"), 2);
}

void TestUpdateChecker::recordedDigestIsTrustedWhileTheCopyIsUnchanged_data()
{
    QTest::addColumn<QString>("change"); // what happens to the copy after its digests were noted
    QTest::addColumn<bool>("trusted");
    QTest::newRow("unchanged: the record's digest stands") << "none" << true;
    QTest::newRow("touched: read again") << "touch" << false;
    // The modification time is put back after the write, so the size alone has to give the change
    // away.
    QTest::newRow("another size: read again") << "grow" << false;
}

// The record says the installed copy is version 2 (a digest that is not the copy's own), so a check
// that trusts it finds no update and one that reads the copy does.
void TestUpdateChecker::recordedDigestIsTrustedWhileTheCopyIsUnchanged()
{
    QFETCH(QString, change);
    QFETCH(bool, trusted);
    QTemporaryDir dir;
    const QString copy = dir.filePath("Demo-1.AppImage");
    QVERIFY(QFile::copy(m_dir.filePath("Demo-1.AppImage"), copy));
    // Taken from the copy itself, so that the noted time and size fit the file; only the SHA-1 is
    // then exchanged for version 2's. It is the digest that a zsync control file carries.
    PackageDigest recorded = PackageDigest::of(copy);
    QVERIFY(recorded.isValid());
    recorded.sha1 = PackageDigest::of(m_dir.filePath("Demo-2.AppImage")).sha1;
    // The bytes stay the same: a time two seconds later is enough to stop the record from being
    // trusted, even though nothing else changed.
    if (change == "touch") {
        QFile file(copy);
        // ReadWrite and not WriteOnly, which would empty the file on opening.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(recorded.modifiedMs + 2000),
                                 QFileDevice::FileModificationTime));
    } else if (change == "grow") {
        QFile file(copy);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("x") == 1);
        // Closing writes the buffered byte out, which sets a new modification time. The file is
        // therefore closed first and opened again to set the old time, or the late write would
        // undo it.
        file.close();
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::fromMSecsSinceEpoch(recorded.modifiedMs),
                                 QFileDevice::FileModificationTime));
    }
    UpdateChecker checker;
    // Has to be given before check(), which decides from it whether the copy needs to be read.
    checker.setInstalledDigest(recorded);
    QSignalSpy result(&checker, &UpdateChecker::result);
    checker.check(
        UpdateInfo::parse("zsync|" + m_server->url("Demo-latest-x86_64.AppImage.zsync").toEncoded()), copy);
    QTRY_COMPARE_WITH_TIMEOUT(result.count(), 1, 30000);
    QCOMPARE(result.at(0).at(0).value<UpdateChecker::State>(),
             trusted ? UpdateChecker::State::UpToDate : UpdateChecker::State::UpdateAvailable);
    // Shows how the answer was reached as well as what it was: a trusted record means the package
    // was not read at all.
    QCOMPARE(checker.digestRead(), !trusted);
    // After reading, the checker offers the copy's true digest in place of the record's, so that a
    // caller can store it for the next check.
    if (!trusted)
        QCOMPARE(checker.installedDigest(), PackageDigest::of(copy));
}

// The star is the only special character, and a pattern has to cover the whole name. The rows with
// a dot, brackets and a question mark would come out the other way if the pattern were passed on
// as a regular expression or a shell wildcard.
void TestUpdateChecker::matchesPattern_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star in the middle") << "Subsurface-4.9-x86_64.AppImage.zsync"
                                        << "Subsurface-*x86_64.AppImage.zsync" << true;
    // "Subsurface-" is followed directly by "x86_64", so the star has to accept no characters at
    // all.
    QTest::newRow("star stands for nothing") << "Subsurface-x86_64.AppImage.zsync"
                                             << "Subsurface-*x86_64.AppImage.zsync" << true;
    QTest::newRow("two stars") << "a-1-b-2.zsync"
                               << "a-*-b-*.zsync" << true;
    QTest::newRow("no star, same name") << "a.zsync"
                                        << "a.zsync" << true;
    QTest::newRow("other architecture") << "Subsurface-4.9-i686.AppImage.zsync"
                                        << "Subsurface-*x86_64.AppImage.zsync" << false;
    QTest::newRow("a dot is a dot") << "aXzsync"
                                    << "a.zsync" << false;
    // As a wildcard set, [1] would match a lone "1", and this name would not match itself.
    QTest::newRow("brackets are plain") << "a[1].zsync"
                                        << "a[1].zsync" << true;
    QTest::newRow("question mark is plain") << "ab.zsync"
                                            << "a?.zsync" << false;
    QTest::newRow("whole name only") << "old-a.zsync"
                                     << "a.zsync" << false;
    // A file beside the control file, such as a signature, must not be taken for it, so the end of
    // the name is held to the pattern too.
    QTest::newRow("whole name only, at the end") << "a.zsync.sig"
                                                 << "a*.zsync" << false;
}

void TestUpdateChecker::matchesPattern()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(UpdateChecker::matchesPattern(name, pattern), matches);
}

void TestUpdateChecker::releasesApiBase()
{
    // initTestCase() points this variable at the local server. It is taken away to see the other
    // sources and put back at the end, since later checks of releases would otherwise go to the
    // public API.
    const QByteArray saved = qgetenv(UpdateChecker::kApiVariable);
    qunsetenv(UpdateChecker::kApiVariable);
    QCOMPARE(UpdateChecker::releasesApiBase(), QUrl("https://api.github.com"));
    QSettings().setValue(UpdateChecker::kApiSettingsKey, "https://releases.example.org/api");
    QCOMPARE(UpdateChecker::releasesApiBase(), QUrl("https://releases.example.org/api"));
    // The setting is still in place at this point, so this shows that the environment goes before
    // it. The address is returned as given, with its trailing slash.
    qputenv(UpdateChecker::kApiVariable, "http://127.0.0.1:9/");
    QCOMPARE(UpdateChecker::releasesApiBase(), QUrl("http://127.0.0.1:9/"));
    QSettings().remove(UpdateChecker::kApiSettingsKey);
    qputenv(UpdateChecker::kApiVariable, saved);
}

// Other bytes under the installed copy's name and version are a replaced file; a new version, or a
// name that says nothing of the version, is an update as before.
void TestUpdateChecker::replacedReleaseIsToldFromAnUpdate_data()
{
    QTest::addColumn<QString>("installedVersion");
    QTest::addColumn<QString>("installedName");
    QTest::addColumn<QString>("offeredVersion"); // empty: not known yet, as at a check
    QTest::addColumn<QString>("offeredName");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("the same name that says the same version") << "1.2"
                                                              << "App-1.2-x86_64.AppImage"
                                                              << ""
                                                              << "App-1.2-x86_64.AppImage" << true;
    // A letter "v" directly before the number still counts as naming the version, while a digit
    // there does not, as the row with 11.2 shows.
    QTest::newRow("a v before the version") << "1.2"
                                            << "App-v1.2.AppImage"
                                            << ""
                                            << "App-v1.2.AppImage" << true;
    QTest::newRow("a new version's name") << "1.2"
                                          << "App-1.2-x86_64.AppImage"
                                          << ""
                                          << "App-1.3-x86_64.AppImage" << false;
    // Equal names alone prove nothing here: App-latest.AppImage is called the same for every
    // version, so different bytes are taken for an update.
    QTest::newRow("a name without the version is no sign at a check") << "1.2"
                                                                      << "App-latest.AppImage"
                                                                      << ""
                                                                      << "App-latest.AppImage" << false;
    // Once the file is downloaded its version is known, and 1.2 against 1.2 settles what the name
    // could not.
    QTest::newRow("a name without the version, the same version downloaded") << "1.2"
                                                                             << "App-latest.AppImage"
                                                                             << "1.2"
                                                                             << "App-latest.AppImage" << true;
    QTest::newRow("a name without the version, a new version downloaded") << "1.2"
                                                                          << "App-latest.AppImage"
                                                                          << "1.3"
                                                                          << "App-latest.AppImage" << false;
    // "1.2" does occur in the name, but ".3" follows it, so the name speaks of another version.
    QTest::newRow("a longer version is not the same") << "1.2"
                                                      << "App-1.2.3.AppImage"
                                                      << ""
                                                      << "App-1.2.3.AppImage" << false;
    QTest::newRow("a pre-release is not the same") << "1.2"
                                                   << "App-1.2rc1.AppImage"
                                                   << ""
                                                   << "App-1.2rc1.AppImage" << false;
    // "1.2" is found inside "11.2", but the digit before it makes it part of a longer number.
    QTest::newRow("digits around are another version") << "1.2"
                                                       << "App-11.2.AppImage"
                                                       << ""
                                                       << "App-11.2.AppImage" << false;
    QTest::newRow("no version installed") << ""
                                          << "App.AppImage"
                                          << ""
                                          << "App.AppImage" << false;
    // Equal versions are not enough either: the file names have to be the same as well.
    QTest::newRow("another name with the same version") << "1.2"
                                                        << "App-1.2.AppImage"
                                                        << "1.2"
                                                        << "App-1.2-fixed.AppImage" << false;
    // Taken as a regular expression, the dot in "1.2" would match the "x" in "1x2", and the name
    // would wrongly seem to state the version.
    QTest::newRow("a version that is a pattern is taken as text") << "1.2"
                                                                  << "App-1x2.AppImage"
                                                                  << ""
                                                                  << "App-1x2.AppImage" << false;
}

void TestUpdateChecker::replacedReleaseIsToldFromAnUpdate()
{
    QFETCH(QString, installedVersion);
    QFETCH(QString, installedName);
    QFETCH(QString, offeredVersion);
    QFETCH(QString, offeredName);
    QFETCH(bool, replaced);
    // Each side is a pair of version and file name, with the installed one first. The order
    // matters, as only the offered version may still be unknown.
    QCOMPARE(UpdateChecker::isSameRelease({installedVersion, installedName}, {offeredVersion, offeredName}),
             replaced);
}

// Sets up a QCoreApplication without a GUI, whose event loop the signals and network replies need.
// The .moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
