// SPDX-License-Identifier: GPL-3.0-or-later
// One window per package: a second start for the same package brings the first forward and ends,
// another package opens its own window; stale and foreign sockets, and what a hostile client sends.
#include "testsupport.h"
#include "windowraiser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using TestSupport::fixture;

namespace {

// Asked from another thread, since the window that answers lives in this one.
bool askFromAnotherThread(const QString &package, int timeoutMs = 5000)
{
    QFuture<bool> asked =
        QtConcurrent::run([package, timeoutMs] { return WindowRaiser::askToRaise(package, timeoutMs); });
    // The test's own loop must turn for the answer to be sent.
    const bool finished = QTest::qWaitFor([&asked] { return asked.isFinished(); }, timeoutMs + 5000);
    return finished && asked.result();
}

// What a killed window leaves: a socket file that nobody listens on.
bool makeStaleSocket(const QString &path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor < 0)
        return false;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const bool bound = ::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound && QFileInfo::exists(path);
}

QProcess *startWizard(const QString &package)
{
    auto *wizard = new QProcess;
    wizard->setProcessEnvironment(TestSupport::orvexaEnvironment(
        QStringLiteral("C.UTF-8"), {QStringLiteral("QT_QPA_PLATFORM=offscreen")}));
    wizard->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wizard->start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa-wizard"), {package});
    return wizard;
}

} // namespace

class TestWindowRaiser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartRaisesTheFirst_data();
    void secondStartRaisesTheFirst();
    void anotherPackageOpensItsOwnWindow();
    void staleSocketIsTakenOver();
    void liveWindowIsNotTakenOver();
    void silentWindowOpensNormally();
    void answersForTheCurrentPackageOnly();
    void hostileRequests_data();
    void hostileRequests();
    void folderNotOurs_data();
    void folderNotOurs();

private:
    // A window program that a failed check leaves running is ended with its test.
    QProcess *started(QProcess *wizard)
    {
        m_wizards.emplace_back(wizard);
        return wizard;
    }

    std::vector<std::unique_ptr<QProcess>> m_wizards;
    std::unique_ptr<TestSupport::Sandbox> m_sandbox;
    std::unique_ptr<QTemporaryDir> m_runtime;
    QString m_package;
};

void TestWindowRaiser::init()
{
    m_sandbox = std::make_unique<TestSupport::Sandbox>();
    QVERIFY(m_sandbox->isValid());
    // A runtime folder of the test's own, as the session would give: 0700 and this user's.
    m_runtime = std::make_unique<QTemporaryDir>(m_sandbox->root() + QStringLiteral("/runtime-XXXXXX"));
    QVERIFY(m_runtime->isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_package = fixture(QStringLiteral("basic.AppImage"));
}

void TestWindowRaiser::cleanup()
{
    for (const auto &wizard : m_wizards) {
        wizard->kill();
        wizard->waitForFinished();
    }
    m_wizards.clear();
    qunsetenv("XDG_RUNTIME_DIR");
    m_runtime.reset();
    m_sandbox.reset();
}

void TestWindowRaiser::secondStartRaisesTheFirst_data()
{
    QTest::addColumn<QString>("spelling");

    QTest::newRow("the same path") << QString();
    // The file manager and a terminal name the same package differently.
    QTest::newRow("a link to the package") << QStringLiteral("link");
    QTest::newRow("a path with dots in it") << QStringLiteral("dots");
}

void TestWindowRaiser::secondStartRaisesTheFirst()
{
    QFETCH(QString, spelling);

    WindowRaiser first;
    QSignalSpy raised(&first, &WindowRaiser::raiseRequested);
    QVERIFY(first.listenFor(m_package));
    QVERIFY(first.socketPath().startsWith(m_runtime->path() + QStringLiteral("/orvexa/")));

    QString asked = m_package;
    if (spelling == QLatin1String("link")) {
        asked = m_sandbox->home() + QStringLiteral("/Downloads/basic.AppImage");
        QVERIFY(QDir().mkpath(QFileInfo(asked).path()));
        QVERIFY(QFile::link(m_package, asked));
    } else if (spelling == QLatin1String("dots")) {
        asked = QFileInfo(m_package).path() + QStringLiteral("/./../") +
                QFileInfo(m_package).dir().dirName() + QStringLiteral("/basic.AppImage");
    }
    QProcess *second = started(startWizard(asked));
    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // It made nothing of its own: no working folder, no socket.
    QCOMPARE(QDir(m_sandbox->tmp()).entryList({QStringLiteral("Orvexa_*")}, QDir::AllEntries), QStringList());
    // The first goes on answering.
    QVERIFY(askFromAnotherThread(m_package));
    QCOMPARE(raised.count(), 2);
}

void TestWindowRaiser::anotherPackageOpensItsOwnWindow()
{
    WindowRaiser first;
    QSignalSpy raised(&first, &WindowRaiser::raiseRequested);
    QVERIFY(first.listenFor(m_package));

    const QString other = fixture(QStringLiteral("basic-iso.AppImage"));
    QProcess *second = started(startWizard(other));
    // Its window opened and answers for its own package; the first was not asked.
    QTRY_VERIFY_WITH_TIMEOUT(WindowRaiser::askToRaise(other, 1000), 30000);
    QCOMPARE(second->state(), QProcess::Running);
    QCOMPARE(raised.count(), 0);
    // A third start for the second's package is answered by the real window, and ends.
    QProcess *third = started(startWizard(other));
    QTRY_COMPARE_WITH_TIMEOUT(third->state(), QProcess::NotRunning, 30000);
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(second->state(), QProcess::Running);
    second->terminate();
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
    // Closed, it leaves no socket behind.
    QVERIFY(!QFileInfo::exists(WindowRaiser::socketPathFor(other)));
}

void TestWindowRaiser::staleSocketIsTakenOver()
{
    const QString path = WindowRaiser::socketPathFor(m_package);
    QVERIFY(!path.isEmpty());
    QVERIFY(makeStaleSocket(path));
    // A second start finds nobody and opens its own window...
    QVERIFY(!WindowRaiser::askToRaise(m_package, 5000));
    // ... which takes the name over and answers.
    WindowRaiser window;
    QSignalSpy raised(&window, &WindowRaiser::raiseRequested);
    QVERIFY(window.listenFor(m_package));
    QVERIFY(askFromAnotherThread(m_package));
    QCOMPARE(raised.count(), 1);
}

void TestWindowRaiser::liveWindowIsNotTakenOver()
{
    WindowRaiser first;
    QSignalSpy raised(&first, &WindowRaiser::raiseRequested);
    QVERIFY(first.listenFor(m_package));
    WindowRaiser second;
    QVERIFY(!second.listenFor(m_package));
    QVERIFY(second.socketPath().isEmpty());
    QVERIFY(askFromAnotherThread(m_package));
    QCOMPARE(raised.count(), 1);
    // Giving up did not take the first's socket file with it.
    second.stop();
    QVERIFY(askFromAnotherThread(m_package));
    QCOMPARE(raised.count(), 2);
}

void TestWindowRaiser::silentWindowOpensNormally()
{
    // Something listens there and never answers (a window hung in a long call, say).
    QLocalServer hung;
    QVERIFY(hung.listen(WindowRaiser::socketPathFor(m_package)));
    QVERIFY(!WindowRaiser::askToRaise(m_package, 300));
}

void TestWindowRaiser::answersForTheCurrentPackageOnly()
{
    const QString other = fixture(QStringLiteral("basic-iso.AppImage"));
    auto window = std::make_unique<WindowRaiser>();
    QSignalSpy raised(window.get(), &WindowRaiser::raiseRequested);
    QVERIFY(window->listenFor(m_package));
    const QString before = window->socketPath();
    QVERIFY(window->listenFor(other));
    QVERIFY(!QFileInfo::exists(before));
    QVERIFY(!askFromAnotherThread(m_package));
    QVERIFY(askFromAnotherThread(other));
    QCOMPARE(raised.count(), 1);
    const QString after = window->socketPath();
    window.reset();
    QVERIFY(!QFileInfo::exists(after));
}

void TestWindowRaiser::hostileRequests_data()
{
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("another word") << QByteArray("quit\n");
    QTest::newRow("the word in capitals") << QByteArray("RAISE\n");
    QTest::newRow("the word without its line end, then silence") << QByteArray("raise");
    QTest::newRow("nothing at all") << QByteArray();
    QTest::newRow("a megabyte of junk") << QByteArray(1 << 20, 'r');
    QTest::newRow("a NUL inside the word") << QByteArray("ra\0se\n", 6);
}

void TestWindowRaiser::hostileRequests()
{
    QFETCH(QByteArray, request);

    WindowRaiser window;
    QSignalSpy raised(&window, &WindowRaiser::raiseRequested);
    QVERIFY(window.listenFor(m_package));
    QLocalSocket client;
    client.connectToServer(window.socketPath());
    QVERIFY(client.waitForConnected(5000));
    client.write(request);
    // The window ends the connection, also one that asks nothing, and is not raised.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 10000);
    QCOMPARE(raised.count(), 0);
    QVERIFY(!client.readAll().contains("raised"));
    // It still answers the real request afterwards.
    QVERIFY(askFromAnotherThread(m_package));
    QCOMPARE(raised.count(), 1);
}

void TestWindowRaiser::folderNotOurs_data()
{
    QTest::addColumn<QString>("runtimeFault");
    QTest::addColumn<QString>("tmpFault");
    QTest::addColumn<bool>("inTmp"); // false: no folder at all

    QTest::newRow("no runtime folder") << QStringLiteral("unset") << QString() << true;
    QTest::newRow("runtime folder others may enter") << QStringLiteral("open") << QString() << true;
    QTest::newRow("runtime folder of another user") << QStringLiteral("foreign") << QString() << true;
    QTest::newRow("our folder in the runtime folder is a link")
        << QStringLiteral("linked") << QString() << true;
    QTest::newRow("temporary name taken by another user")
        << QStringLiteral("unset") << QStringLiteral("foreign") << false;
    QTest::newRow("temporary name others may enter")
        << QStringLiteral("unset") << QStringLiteral("open") << false;
    QTest::newRow("temporary name is a link") << QStringLiteral("unset") << QStringLiteral("linked") << false;
    QTest::newRow("temporary name is a file") << QStringLiteral("unset") << QStringLiteral("file") << false;
}

void TestWindowRaiser::folderNotOurs()
{
    QFETCH(QString, runtimeFault);
    QFETCH(QString, tmpFault);
    QFETCH(bool, inTmp);

    if ((runtimeFault == QLatin1String("foreign") || tmpFault == QLatin1String("foreign")) &&
        ::geteuid() != 0)
        QSKIP("Only root can give a folder to another user.");
    const QString elsewhere = m_sandbox->root() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QFile::setPermissions(elsewhere,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const auto spoil = [&elsewhere](const QString &folder, const QString &fault) {
        if (fault == QLatin1String("linked"))
            return QFile::link(elsewhere, folder);
        if (fault == QLatin1String("file")) {
            QFile file(folder);
            return file.open(QIODevice::WriteOnly);
        }
        if (!QDir().mkpath(folder))
            return false;
        if (fault == QLatin1String("open"))
            return ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
        if (fault == QLatin1String("foreign"))
            return ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
        return true;
    };
    if (runtimeFault == QLatin1String("unset"))
        qunsetenv("XDG_RUNTIME_DIR");
    else if (runtimeFault == QLatin1String("linked"))
        QVERIFY(spoil(m_runtime->path() + QStringLiteral("/orvexa"), runtimeFault));
    else
        QVERIFY(spoil(m_runtime->path(), runtimeFault));
    const QString tmpFolder = m_sandbox->tmp() + QStringLiteral("/orvexa-") + QString::number(::geteuid());
    if (!tmpFault.isEmpty())
        QVERIFY(spoil(tmpFolder, tmpFault));

    QCOMPARE(WindowRaiser::socketFolder(), inTmp ? tmpFolder : QString());
    WindowRaiser window;
    QCOMPARE(window.listenFor(m_package), inTmp);
    if (inTmp) {
        QCOMPARE(QFileInfo(tmpFolder).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
        QVERIFY(askFromAnotherThread(m_package));
    } else {
        QVERIFY(!WindowRaiser::askToRaise(m_package, 1000));
    }
    // Nothing was made in a folder that is not ours.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             QStringList());
}

QTEST_MAIN(TestWindowRaiser)
#include "tst_windowraiser.moc"
