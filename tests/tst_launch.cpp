// SPDX-License-Identifier: GPL-3.0-or-later
// An installed program's start as the user meets it: started through its entry, its failures
// explained in a notification (served here, on the private session bus the test runs in), and the
// class of its first window written into its entry.
#include "launchdoctor.h"
#include "launchfailure.h"
#include "testsupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>

using namespace TestSupport;

namespace {

// Installs fixture packages into a sandbox, starts them by the command in their desktop entry and
// checks what the user gets to see. The test process itself owns the notification service on the
// session bus, so a notification sent by another process lands in a list that the tests inspect,
// and they answer it by emitting the signals a click would cause. That exchange needs a running
// event loop, which is why results are awaited with the QTRY macros or qWait. Two of the tests
// call the diagnosis and the entry rewriting directly, with no program started. Since one server
// serves all rows, a test clears its list before the start it observes.
const QString kFixtures = QStringLiteral(ORVEXA_FIXTURE_DIR);

// A notification server of the test's own: it records what it is asked to show.
class NotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // What one Notify call carried, except the arguments that the tests do not look at.
    struct Shown
    {
        // Counts from 1, as the entry's place in the list, so a test can hand it back to invoke()
        // or dismiss().
        uint id;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    // In order of arrival. Dismissed notifications stay in it, so its size tells how many were
    // sent since a test last cleared it.
    QList<Shown> shown;
    // Whether it says it renders markup in the body, as many servers do.
    bool markup = false;

    // The object goes onto the bus before the name does, so a client that sees the name finds
    // something behind it. Returns false without a bus or when another server already owns the
    // name, and in the latter case the tests would be watching the wrong list.
    bool registerOnBus()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.isConnected() &&
               bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    // A click as a server reports it: first the action, then the closing with reason 2, which
    // means dismissed by the user. In the other order a client that ends on the closing could miss
    // the action.
    void invoke(uint id, const QString &key)
    {
        emit ActionInvoked(id, key);
        emit NotificationClosed(id, 2);
    }
    // Dismissed by the user.
    void dismiss(uint id) { emit NotificationClosed(id, 2); }

public slots:
    // The unnamed arguments are the sender's name, the id to replace and the timeout. As the id to
    // replace is ignored, a replacement is counted as one more notification.
    uint Notify(const QString &, uint, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        // The id is worked out before the append and the return value after it, so both agree:
        // with an empty list the entry gets 1 and 1 is returned. Zero does not occur, and after a
        // clear the ids begin at 1 again.
        shown.append({uint(shown.size() + 1), icon, summary, body, actions, hints});
        return uint(shown.size());
    }
    // Asked for by the client over the bus, so a change of markup takes effect at the next
    // question, without registering again.
    QStringList GetCapabilities()
    {
        QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
        if (markup)
            capabilities << QStringLiteral("body-markup");
        return capabilities;
    }
    // Reason 3 tells the client that the closing came from its own call and not from the user.
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

signals:
    void ActionInvoked(uint id, const QString &key);
    void NotificationClosed(uint id, uint reason);
};

// A virtual display with a window manager that sets nothing on the windows it manages.
class Display
{
public:
    // With -displayfd 1 the X server picks a free display itself and writes its number to standard
    // output, so a display already in use does not get in the way. The number arrives once the
    // server is ready, so waiting for output also waits for the display.
    Display()
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("800x600x24")});
        m_server.start();
        // On failure the name stays empty, and the test that wants a display checks for that.
        if (!m_server.waitForStarted() || !m_server.waitForReadyRead(10000))
            return;
        // The server prints only the number and a line end: "3\n" becomes ":3".
        m_name = QStringLiteral(":") + QString::fromLatin1(m_server.readAllStandardOutput().trimmed());
        // The window manager is optional. Without twm the display is still usable, only unmanaged.
        if (!QStandardPaths::findExecutable(QStringLiteral("twm")).isEmpty()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), m_name);
            m_manager.setProcessEnvironment(environment);
            m_manager.start(QStringLiteral("twm"), QStringList());
            m_manager.waitForStarted();
        }
    }
    ~Display()
    {
        // The manager goes first because it is a client of the server. Each gets three seconds to
        // end.
        for (QProcess *process : {&m_manager, &m_server}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QProcess m_manager;
    QString m_name;
};

// The entry's file goes by the program's name and not by the package's: "Quit Demo" gives
// applications/Quit Demo.desktop.
QString entryOf(const Sandbox &box, const QString &name)
{
    return box.dataHome() + QStringLiteral("/applications/") + name + QStringLiteral(".desktop");
}

// The entry's command line, without its field code, split as the launcher splits it.
QStringList commandOf(const QString &entry)
{
    // Takes the first Exec line found, which is the main group's as long as that group comes
    // before any action. The split is at plain spaces with no regard for quoting, so a path with a
    // space would come apart; callers check for four words before they use positions.
    const QString text = QString::fromUtf8(readFile(entry));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Exec="))) {
            QStringList words = line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            words.removeAll(QStringLiteral("%F"));
            words.removeAll(QStringLiteral("%U"));
            return words;
        }
    }
    // An entry without a command gives an empty list, which the callers' check of the size turns
    // into a failure.
    return {};
}

// The record's file is named after the package's file, for example
// records/launch-quit.AppImage.json. Text that is no JSON object gives an empty object, whose
// values then simply do not match.
QJsonObject recordOf(const Sandbox &box, const QString &package)
{
    return QJsonDocument::fromJson(readFile(box.dataHome() + QStringLiteral("/appimages/records/") + package +
                                            QStringLiteral(".json")))
        .object();
}

// What a started program's environment needs here: the fixture runtimes running their payloads.
// This build's doctor is the one its orvexa wrote into the launcher script, whatever PATH holds.
QStringList launchEnvironment(const QString &started, const QStringList &more = {})
{
    // The file named by ORVEXA_FIXTURE_STARTED is where the tests read back what a started fixture
    // left there, such as its arguments. Additions for a single row go at the end of the list.
    return QStringList{QStringLiteral("ORVEXA_FIXTURE_RUN=1"),
                       QStringLiteral("ORVEXA_FIXTURE_STARTED=") + started} +
           more;
}

bool install(const QString &fixtureName, QString *error)
{
    // The error text is handed over on success too, so the return value decides and not whether
    // the text is empty.
    const OrvexaRun result =
        runOrvexa({QStringLiteral("install"), kFixtures + QLatin1Char('/') + fixtureName});
    *error = result.err;
    return result.status == 0;
}

} // namespace

// The slots above the blank line work on plain values; those below it start real processes. Each
// _data slot fills the table for the test that follows it.
class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void failureIsTold_data();
    void failureIsTold();
    void windowClassLine_data();
    void windowClassLine();

    void startFailsAreExplained_data();
    void startFailsAreExplained();
    void runOnceOffersNothingOfAnInstall_data();
    void runOnceOffersNothingOfAnInstall();
    void windowClassIsLearnedOnce_data();
    void windowClassIsLearnedOnce();
    void privateHomeNamesTheUsersFolders();
    void updatesFoundInTheBackgroundAreTold_data();
    void updatesFoundInTheBackgroundAreTold();
    void startSurvivesWhatItFinds_data();
    void startSurvivesWhatItFinds();
    void namesInNotificationsStayText_data();
    void namesInNotificationsStayText();
    void doctorWithoutServerEndsAtOnce_data();
    void doctorWithoutServerEndsAtOnce();

private:
    // One server for the whole run, as only one can own the bus name. What a test changes on it,
    // such as markup or the name itself, has to be put back for the next.
    NotificationServer m_server;
};

// When this fails Qt Test runs none of the other slots, so a missing bus is reported once and not
// as a timeout in each test.
void TestLaunch::initTestCase()
{
    QVERIFY2(m_server.registerOnBus(), "no session bus: run the test with dbus-run-session");
}

void TestLaunch::failureIsTold_data()
{
    QTest::addColumn<bool>("gone");
    // The errno of a failed exec, or 0 when the program did start.
    QTest::addColumn<int>("execError");
    // The exit status, or the negated signal number when a signal ended the program: -SIGSEGV
    // stands for a crash.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("log");
    // The machine number in the package's ELF header, by which a package for another processor is
    // recognised; 0 in the row where there is no package to read.
    QTest::addColumn<int>("packageMachine");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("payload"); // the compression the runtime surely cannot read, or ""
    QTest::addColumn<bool>("programMissing");

    const int x8664 = 62;
    const QByteArray classicFuse =
        "dlopen(): error loading libfuse.so.2\n\nAppImages require FUSE to run. \n";
    const QByteArray staticFuse = "fuse: failed to exec fusermount3: No such file or directory\n\n"
                                  "Cannot mount AppImage, please check your FUSE setup.\n";
    const QByteArray userns =
        "[1:1:FATAL:zygote_host_impl_linux.cc(127)] No usable sandbox! Update your kernel";
    using R = LaunchFailure::Reason;
    QTest::newRow("quit") << false << 0 << 0 << QByteArray() << x8664 << int(R::None) << "" << false;
    // Ended by SIGTERM, which is a request to stop, so the words in the log must not turn it into
    // a failure.
    QTest::newRow("told to stop") << false << 0 << -SIGTERM << QByteArray("bye") << x8664 << int(R::None)
                                  << "" << false;
    QTest::newRow("package gone") << true << 0 << 0 << QByteArray() << 0 << int(R::PackageGone) << ""
                                  << false;
    QTest::newRow("aarch64 refused by the kernel")
        << false << 8 << 0 << QByteArray() << 183 << int(R::OtherProcessor) << "" << false;
    // The exec worked because an emulator took over, so there is no exec error to go by. The
    // package's processor must still win over a plain status of 1.
    QTest::newRow("aarch64 under an emulator that fails")
        << false << 0 << 1 << QByteArray("qemu: uncaught target signal") << 183 << int(R::OtherProcessor)
        << "" << false;
    // An x86-64 host also runs i386 programs, so differing machine numbers alone must not blame
    // the processor.
    QTest::newRow("i386 runs here: its own failure")
        << false << 0 << 1 << QByteArray() << 3 << int(R::Unexplained) << "" << false;
    QTest::newRow("classic runtime without libfuse2")
        << false << 0 << 127 << classicFuse << x8664 << int(R::Fuse) << "" << false;
    QTest::newRow("static runtime without fusermount")
        << false << 0 << 1 << staticFuse << x8664 << int(R::Fuse) << "" << false;
    // Both the sandbox's words in the log and the signal point to a failure. The crash row below
    // has a signal but no words, and stays unexplained.
    QTest::newRow("no user namespaces")
        << false << 0 << -SIGTRAP << userns << x8664 << int(R::Sandbox) << "" << false;
    QTest::newRow("crash without words")
        << false << 0 << -SIGSEGV << QByteArray() << x8664 << int(R::Unexplained) << "" << false;
    // The second line also ends the static runtime's FUSE message above. Read by that line alone
    // this would pass for a FUSE problem, so the known compression has to be weighed before it.
    const QByteArray cannotMount =
        "Squashfs image uses zstd compression, this version supports only gzip,xz.\n"
        "Cannot mount AppImage, please check your FUSE setup.\n";
    QTest::newRow("runtime without the payload's decompressor, not FUSE")
        << false << 0 << 1 << cannotMount << x8664 << int(R::UnreadablePayload) << "zstd" << false;
    QTest::newRow("no AppRun that runs") << false << 0 << 127 << QByteArray("execv error: AppRun\n") << x8664
                                         << int(R::ProgramMissing) << "" << true;
    // Several causes hold at once here: the exec error, the compression and the missing program.
    // The processor must come first, since with the wrong one the others do not matter.
    QTest::newRow("another processor weighs more than what the package lacks")
        << false << 8 << 0 << QByteArray() << 183 << int(R::OtherProcessor) << "zstd" << true;
    // The same two shortcomings with status 0 must give no reason, because a program that ended
    // well needs no explanation.
    QTest::newRow("what the package lacks says nothing of a clean end")
        << false << 0 << 0 << QByteArray() << x8664 << int(R::None) << "zstd" << true;
    // Error 13 is a refused permission, not a wrong format, so the processor must not be blamed
    // although the exec failed.
    QTest::newRow("not allowed to run")
        << false << 13 << 0 << QByteArray() << x8664 << int(R::Unexplained) << "" << false;
}

void TestLaunch::failureIsTold()
{
    QFETCH(bool, gone);
    QFETCH(int, execError);
    QFETCH(int, status);
    QFETCH(QByteArray, log);
    QFETCH(int, packageMachine);
    QFETCH(int, reason);
    QFETCH(QString, payload);
    QFETCH(bool, programMissing);

    // The facts are filled in by hand, so the diagnosis is tested without a package, a process or
    // a bus.
    LaunchFailure::Facts facts;
    facts.payloadCompression = payload;
    facts.programMissing = programMissing;
    facts.packageGone = gone;
    facts.execError = execError;
    facts.status = status;
    facts.log = log;
    facts.packageMachine = quint16(packageMachine);
    // Fixed to x86-64, so the rows give the same answers on whichever machine the test runs.
    facts.hostMachine = 62;
    const LaunchFailure::Reason found = LaunchFailure::diagnose(facts);
    // Works in both directions: a reason without words fails as much as words without a reason.
    QCOMPARE(int(found), reason);
    // Whatever is a failure is said in words; what is none says nothing.
    QCOMPARE(LaunchFailure::body(found, facts).isEmpty(), found == LaunchFailure::Reason::None);
    // For an unreadable payload the user must also learn which compression is at fault, so the
    // body has to name it.
    if (!payload.isEmpty() && found == LaunchFailure::Reason::UnreadablePayload)
        QVERIFY2(LaunchFailure::body(found, facts).contains(payload),
                 qPrintable(LaunchFailure::body(found, facts)));
}

void TestLaunch::windowClassLine_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QByteArray>("expected");

    // The new line goes after the last key of the main group and before the blank line that parts
    // it from the action, so the file keeps its shape and the key does not fall into the action's
    // group.
    QTest::newRow("none yet: added to the main group, not to an action")
        << QByteArray("[Desktop Entry]\nName=A\nExec=a\n\n[Desktop Action new]\nName=New\nExec=a --new\n")
        << "Alpha"
        << QByteArray("[Desktop Entry]\nName=A\nExec=a\nStartupWMClass=Alpha\n\n"
                      "[Desktop Action new]\nName=New\nExec=a --new\n");
    // The value is replaced in its place and no second key is added, since a key may stand only
    // once in a group. Only the case differs here, so the comparison has to heed case.
    QTest::newRow("a wrong one: replaced where it stands")
        << QByteArray("[Desktop Entry]\nStartupWMClass=alpha\nName=A\n") << "Alpha"
        << QByteArray("[Desktop Entry]\nStartupWMClass=Alpha\nName=A\n");
    QTest::newRow("an action's own key stays")
        << QByteArray("[Desktop Entry]\nName=A\n[Desktop Action x]\nStartupWMClass=x\n") << "Alpha"
        << QByteArray(
               "[Desktop Entry]\nName=A\nStartupWMClass=Alpha\n[Desktop Action x]\nStartupWMClass=x\n");
    // The text ends without a line break before and after. The break added is the one that parts
    // the new key from Name=A.
    QTest::newRow("no newline at the end") << QByteArray("[Desktop Entry]\nName=A") << "Alpha"
                                           << QByteArray("[Desktop Entry]\nName=A\nStartupWMClass=Alpha");
    // The real line break in the class becomes a backslash and an n in the entry, so the value
    // stays on one line and cannot begin a key of its own.
    QTest::newRow("a class that would break the line")
        << QByteArray("[Desktop Entry]\nName=A\n") << "two\nlines"
        << QByteArray("[Desktop Entry]\nName=A\nStartupWMClass=two\\nlines\n");
}

void TestLaunch::windowClassLine()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, windowClass);
    QFETCH(QByteArray, expected);
    // Compares the whole text, so a change to any other line of the entry fails as well.
    QCOMPARE(LaunchDoctor::withWindowClass(entry, windowClass), expected);
}

void TestLaunch::startFailsAreExplained_data()
{
    QTest::addColumn<QString>("fixtureName");
    // Names the log and the record to look at. Empty means that the installed copy is deleted
    // before the start, which leaves no program to write a log.
    QTest::addColumn<QString>("packageFile");
    QTest::addColumn<QString>("programName");
    // Added to the common launch environment for the first start only.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("reason"); // the notification's, or "" for none
    QTest::addColumn<QString>("action"); // what the user chooses on it

    QTest::newRow("quits at once: nothing to tell") << "launch-quit.AppImage"
                                                    << "launch-quit.AppImage"
                                                    << "Quit Demo" << QStringList() << ""
                                                    << "";
    QTest::newRow("fails with a message of its own") << "launch-crash.AppImage"
                                                     << "launch-crash.AppImage"
                                                     << "Crash Demo" << QStringList() << "unexplained"
                                                     << "";
    // The variable makes the fixture look for a library that is not there, so the row fails in the
    // same way on systems that do have libfuse2.
    QTest::newRow("classic runtime on a system without libfuse2")
        << "launch-fuse2.AppImage"
        << "launch-fuse2.AppImage"
        << "FUSE2 Demo" << QStringList{QStringLiteral("ORVEXA_FIXTURE_LIBFUSE2=libfuse-not-here.so.2")}
        << "fuse"
        << "";
    QTest::newRow("old runtime, zstd payload") << "launch-zstd-old.AppImage"
                                               << "launch-zstd-old.AppImage"
                                               << "Zstd Demo" << QStringList() << "unreadable-payload"
                                               << "";
    QTest::newRow("AppRun that cannot run") << "launch-no-apprun.AppImage"
                                            << "launch-no-apprun.AppImage"
                                            << "NoAppRun Demo" << QStringList() << "program-missing"
                                            << "";
    QTest::newRow("another processor") << "launch-aarch64.AppImage"
                                       << "launch-aarch64.AppImage"
                                       << "Arm Demo" << QStringList() << "other-processor"
                                       << "";
    // The action is chosen on the notification, so this row also covers the second start and the
    // setting that is stored for later ones. The row after it has the same reason, but chooses
    // nothing.
    QTest::newRow("SUID sandbox refused, started again without it")
        << "launch-sandbox.AppImage"
        << "launch-sandbox.AppImage"
        << "Sandbox Demo" << QStringList() << "sandbox"
        << "no-sandbox";
    QTest::newRow("no user namespaces") << "launch-userns.AppImage"
                                        << "launch-userns.AppImage"
                                        << "Userns Demo" << QStringList() << "sandbox"
                                        << "";
    // Uses the same package as the plain failure above, but the test first lays out a kept earlier
    // version, and with it the notification must offer the way back.
    QTest::newRow("fails since its update, taken back to the version before")
        << "launch-crash.AppImage"
        << "launch-crash.AppImage"
        << "Crash Demo" << QStringList() << "unexplained"
        << "rollback";
    QTest::newRow("package deleted by hand, then removed") << "launch-quit.AppImage"
                                                           << ""
                                                           << "Quit Demo" << QStringList() << "package-gone"
                                                           << "remove";
}

// Installs a fixture, runs the command from its entry and checks the notification against the row.
// If the row names an action, the test then chooses it and waits for its effects, which other
// processes bring about and which therefore have to be polled for.
void TestLaunch::startFailsAreExplained()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, packageFile);
    QFETCH(QString, programName);
    QFETCH(QStringList, environment);
    QFETCH(QString, reason);
    QFETCH(QString, action);

    Sandbox box;
    QString error;
    QVERIFY2(install(fixtureName, &error), qPrintable(error));
    const QString entry = entryOf(box, programName);
    const QStringList command = commandOf(entry);
    // Later steps use the words by position, the package being at index 2. A command of another
    // shape is caught here and not by an index out of range.
    QVERIFY2(command.size() == 4, qPrintable(command.join(QLatin1Char(' '))));
    // The suffix .log.1 marks the log of an earlier start, beside the .log of the latest.
    const QString earlierLog = box.dataHome() + QStringLiteral("/appimages/logs/") +
                               QFileInfo(command.value(2)).fileName() + QStringLiteral(".log.1");
    if (packageFile.isEmpty()) {
        QVERIFY(QFile::remove(command.at(2)));
        // What earlier starts logged goes with the program.
        QVERIFY(writeFile(earlierLog, "an earlier start\n"));
    }
    const QString apps = box.dataHome() + QStringLiteral("/appimages");
    if (action == QLatin1String("rollback")) {
        // As an update from another version leaves it: that version kept, with its record.
        const QString kept = apps + QStringLiteral("/previous/launch-quit.AppImage");
        QVERIFY(QDir().mkpath(apps + QStringLiteral("/previous")));
        QVERIFY(QFile::copy(kFixtures + QStringLiteral("/launch-quit.AppImage"), kept));
        // The earlier version's record is a copy of the current one with another package path. It
        // therefore keeps the name Crash Demo, which the entry must still show after the return.
        QJsonObject before = recordOf(box, packageFile);
        before.insert(QStringLiteral("package"), apps + QStringLiteral("/launch-quit.AppImage"));
        QVERIFY(writeFile(kept + QStringLiteral(".json"), QJsonDocument(before).toJson()));
        QJsonObject current = recordOf(box, packageFile);
        // This link makes the kept copy known as the version before. It holds the path in the
        // previous folder, while the kept record names the path the package had when it was
        // installed.
        current.insert(QStringLiteral("previous"), kept);
        QVERIFY(writeFile(apps + QStringLiteral("/records/") + packageFile + QStringLiteral(".json"),
                          QJsonDocument(current).toJson()));
    }
    const QString started = box.root() + QStringLiteral("/started");
    m_server.shown.clear();

    QByteArray output;
    const int status = run(command.first(), command.mid(1), &output, launchEnvironment(started, environment));
    // The start must pass the failure on: its status is zero exactly in the rows that expect no
    // notification.
    QCOMPARE(status == 0, reason.isEmpty());
    if (reason.isEmpty()) {
        // The doctor would have been started before the script ended.
        QTest::qWait(1500);
        QVERIFY2(m_server.shown.isEmpty(), qPrintable(m_server.shown.value(0).body));
        return;
    }
    // The doctor may still be at work after the command has returned. The wait also turns the
    // event loop, without which the Notify call would not reach the server object in this process.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.shown.size(), 1, 15000);
    const NotificationServer::Shown shown = m_server.shown.first();
    // The reason is read from a hint, a fixed word, so the check does not depend on the language
    // or wording of the notification.
    QCOMPARE(shown.hints.value(QStringLiteral("x-orvexa-reason")).toString(), reason);
    QVERIFY2(shown.summary.contains(programName), qPrintable(shown.summary));
    QVERIFY(!shown.body.isEmpty());
    if (!packageFile.isEmpty() && reason != QLatin1String("other-processor")) {
        // What the program said is in its log, and the notification offers it.
        QVERIFY(shown.actions.contains(QStringLiteral("log")));
        QVERIFY(QFileInfo(box.dataHome() + QStringLiteral("/appimages/logs/") + packageFile +
                          QStringLiteral(".log"))
                    .size() > 0);
    }
    // Half a second is left for a second notification, which would mean that one failure was told
    // twice.
    if (action.isEmpty()) {
        QTest::qWait(500);
        QCOMPARE(m_server.shown.size(), 1);
        return;
    }
    // Checked before the click: the signal can be sent for an action that was not offered, and the
    // test would then prove nothing about the notification.
    QVERIFY2(shown.actions.contains(action), qPrintable(shown.actions.join(QLatin1Char(' '))));
    m_server.invoke(shown.id, action);
    if (action == QLatin1String("no-sandbox")) {
        // Started again at once, and from now on, without the sandbox.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(started).contains("--no-sandbox"), 15000);
        // The choice must also be in the record, or it would hold for the one restart and be
        // forgotten at the next start.
        QVERIFY(recordOf(box, packageFile)
                    .value(QStringLiteral("settings"))
                    .toObject()
                    .value(QStringLiteral("noSandbox"))
                    .toBool());
        // Clears away what the restart wrote, so the next check sees only the start made from
        // here.
        QFile::remove(started);
        QCOMPARE(run(command.first(), command.mid(1), &output, launchEnvironment(started)), 0);
        // This start adds no option of its own, so an option on the first line can only come from
        // the stored setting.
        QVERIFY(readFile(started).startsWith("--no-sandbox\n"));
    } else if (action == QLatin1String("rollback")) {
        // The same entry starts the version before; the one that failed is gone.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(entry).contains(apps.toUtf8() + "/launch-quit.AppImage"), 30000);
        // Going back changes which package is started, but the user's entry keeps its name.
        QVERIFY(readFile(entry).contains("Name=Crash Demo\n"));
        // The entry is written first; the failed version and the kept copy go right after it.
        QTRY_VERIFY(!QFileInfo::exists(apps + QLatin1Char('/') + packageFile));
        QTRY_VERIFY(QDir(apps + QStringLiteral("/previous")).isEmpty());
    } else if (action == QLatin1String("remove")) {
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(entry), 15000);
        // The record's name is taken from the command, because packageFile is empty in this row.
        QTRY_VERIFY(!QFileInfo::exists(box.dataHome() + QStringLiteral("/appimages/records/") +
                                       QFileInfo(command.at(2)).fileName() + QStringLiteral(".json")));
        QVERIFY(!QFileInfo::exists(earlierLog));
    }
    // Carrying out an action must not bring up another notification. In the rollback and restart
    // rows this also shows that the new start did not fail.
    QTest::qWait(300);
    QCOMPARE(m_server.shown.size(), 1);
}

void TestLaunch::runOnceOffersNothingOfAnInstall_data()
{
    QTest::addColumn<QString>("fixtureName");
    // Selects which file is handed to the launcher: the installed copy as it is, the same path
    // after its deletion, or a fresh copy under Downloads.
    QTest::addColumn<QString>("run"); // "installed copy", "deleted copy" or "download"
    QTest::addColumn<QString>("reason");

    // Run once although it is installed: the doctor must not change the record behind the run.
    QTest::newRow("installed copy refuses its sandbox: no way to change its record")
        << "launch-sandbox.AppImage"
        << "installed copy"
        << "sandbox";
    QTest::newRow("deleted copy: nothing to remove") << "launch-quit.AppImage"
                                                     << "deleted copy"
                                                     << "package-gone";
    QTest::newRow("download that fails: no log to show") << "launch-crash.AppImage"
                                                         << "download"
                                                         << "unexplained";
}

// Runs a package with --once and compares the data home before and after. The same failures offer
// actions when started as installed programs; here the reason must be told and the list of actions
// must be empty.
void TestLaunch::runOnceOffersNothingOfAnInstall()
{
    QFETCH(QString, fixtureName);
    // This local hides the helper function of the same name, so the call further down has to be
    // written as TestSupport::run.
    QFETCH(QString, run);
    QFETCH(QString, reason);

    Sandbox box;
    QString error;
    QVERIFY2(install(fixtureName, &error), qPrintable(error));
    // The rows give no program name, so the entry is found by listing the folder. Exactly one must
    // be there, or the wrong command might be taken.
    const QFileInfoList entries =
        QDir(box.dataHome() + QStringLiteral("/applications")).entryInfoList({QStringLiteral("*.desktop")});
    QCOMPARE(entries.size(), 1);
    const QStringList command = commandOf(entries.first().filePath());
    QVERIFY2(command.size() == 4, qPrintable(command.join(QLatin1Char(' '))));
    // The path in the entry is the installed copy, and it stays in use unless one of the branches
    // below changes the file or the path.
    QString package = command.at(2);
    if (run == QLatin1String("deleted copy")) {
        QVERIFY(QFile::remove(package));
    } else if (run == QLatin1String("download")) {
        package = box.root() + QStringLiteral("/Downloads/") + fixtureName;
        QVERIFY(QDir().mkpath(QFileInfo(package).path()));
        QVERIFY(QFile::copy(kFixtures + QLatin1Char('/') + fixtureName, package));
    }
    const QString lock = box.dataHome() + QStringLiteral("/appimages/.lock");
    // Taken after the install and the row's preparation, so a difference can come only from the
    // run or the doctor. The lock file and the installed copy are left out of both snapshots.
    const QStringList before = treeSnapshot(box.dataHome(), {lock, command.at(2)});
    m_server.shown.clear();

    QByteArray output;
    // The launcher's script is called as the entry calls it, with --once put before the package. A
    // failing status is required in each row, as there would be nothing to tell otherwise.
    QVERIFY(TestSupport::run(command.first(), {command.at(1), QStringLiteral("--once"), package}, &output,
                             launchEnvironment(box.root() + QStringLiteral("/started"))) != 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.shown.size(), 1, 15000);
    const NotificationServer::Shown shown = m_server.shown.first();
    QCOMPARE(shown.hints.value(QStringLiteral("x-orvexa-reason")).toString(), reason);
    // The expected list is empty, so the message prints whatever was offered after all.
    QVERIFY2(shown.actions.isEmpty(), qPrintable(shown.actions.join(QLatin1Char(' '))));
    // Neither the run nor the doctor wrote anything there: no log, no record changed.
    QCOMPARE(treeSnapshot(box.dataHome(), {lock, command.at(2)}), before);
    // The run's home and log went too, the log once the doctor had read it.
    QTRY_VERIFY(
        QDir(box.tmp()).entryList({QStringLiteral("orvexa-once-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
}

void TestLaunch::windowClassIsLearnedOnce_data()
{
    QTest::addColumn<QStringList>("environment");
    // False for the row in which the user has turned learning off; the entry must then stay
    // without a class.
    QTest::addColumn<bool>("learn");

    QTest::newRow("a toolkit's window, which names its process") << QStringList() << true;
    // The variable makes the probe's window leave out its process id, so the window has to be
    // traced to the program by its X client instead.
    QTest::newRow("a plain Xlib window, known by its X client")
        << QStringList{QStringLiteral("ORVEXA_PROBE_NO_PID=1")} << true;
    QTest::newRow("learning turned off for the program") << QStringList() << false;
}

// Starts a program with a window on a virtual display, waits until the class has reached the entry
// and then the record, and starts it again to show that nothing more is written.
void TestLaunch::windowClassIsLearnedOnce()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, learn);

    Display display;
    QVERIFY2(!display.name().isEmpty(), "Xvfb did not start");
    Sandbox box;
    QString error;
    QVERIFY2(install(QStringLiteral("launch-window.AppImage"), &error), qPrintable(error));
    const QString entry = entryOf(box, QStringLiteral("Probe"));
    // The install itself must leave the key out, or finding it later would say nothing about
    // learning.
    QVERIFY(!readFile(entry).contains("StartupWMClass"));
    if (!learn) {
        const OrvexaRun set = runOrvexa({QStringLiteral("set"), QStringLiteral("Probe"),
                                         QStringLiteral("--learn-window-class"), QStringLiteral("off")});
        QVERIFY2(set.status == 0, qPrintable(set.err));
    }
    const QStringList base = launchEnvironment(box.root() + QStringLiteral("/started"), environment) +
                             QStringList{QStringLiteral("DISPLAY=") + display.name()};

    // Started as the launcher starts it: the window shows, and the entry learns its class.
    QByteArray output;
    // A different way in than the other tests take: gio reads the entry itself, so the entry is
    // shown to work as a desktop would use it. The probe stays for four seconds, long enough for
    // its window to be found.
    QCOMPARE(run(QStringLiteral("gio"), {QStringLiteral("launch"), entry}, &output,
                 base + QStringList{QStringLiteral("ORVEXA_PROBE_SECONDS=4")}),
             0);
    if (!learn) {
        // The window lives four seconds; what learns would have found it in the first.
        QTest::qWait(3000);
        QVERIFY(!readFile(entry).contains("StartupWMClass"));
        return;
    }
    // The line breaks on both sides make this match a whole line, so a longer class that begins
    // with the same letters is not accepted. The wait is longer than the window lives, as the
    // write may come later.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(entry).contains("\nStartupWMClass=OrvexaProbe\n"), 20000);
    // The record follows the entry: a run that dies between them learns again next time.
    QTRY_COMPARE(recordOf(box, QStringLiteral("launch-window.AppImage"))
                     .value(QStringLiteral("windowClass"))
                     .toString(),
                 QStringLiteral("OrvexaProbe"));
    const QJsonObject record = recordOf(box, QStringLiteral("launch-window.AppImage"));
    // Equal times tie the class to this very install. After another install they would differ,
    // which is how a class learned for an earlier package can be told apart.
    QCOMPARE(record.value(QStringLiteral("windowClassLearnedFor")),
             record.value(QStringLiteral("installedAt")));
    // Everything else of the entry is as the install wrote it.
    const QByteArray learned = readFile(entry);
    QVERIFY(learned.contains("Name=Probe\n"));

    // A second start changes nothing.
    const QStringList snapshot =
        treeSnapshot(box.dataHome(), {box.dataHome() + QStringLiteral("/appimages/logs")});
    // The logs are left out of both snapshots because a further start may write there without that
    // being a change to the install. The entry is read again, although learning should have left
    // its command alone.
    const QStringList command = commandOf(entry);
    QCOMPARE(run(command.first(), command.mid(1), &output,
                 base + QStringList{QStringLiteral("ORVEXA_PROBE_SECONDS=2")}),
             0);
    // Gives a late writer half a second to show itself before the entry and the tree are compared.
    QTest::qWait(500);
    QCOMPARE(readFile(entry), learned);
    QCOMPARE(treeSnapshot(box.dataHome(), {box.dataHome() + QStringLiteral("/appimages/logs")}), snapshot);
}

// Gives the user two folders with awkward names, starts a program that has a home of its own, and
// checks that it is shown the user's real folders while the file that names them cannot run a
// command.
void TestLaunch::privateHomeNamesTheUsersFolders()
{
    Sandbox box;
    // The user's own folders, one with a space and one whose name a shell would run.
    const QString documents = box.home() + QStringLiteral("/My Documents");
    // A plain folder name on disk. Only if a shell expanded it would it create a file called
    // pwned, which is the trace looked for at the end.
    const QString odd = box.home() + QStringLiteral("/$(touch pwned)");
    QVERIFY(QDir().mkpath(documents));
    QVERIFY(QDir().mkpath(odd));
    // Made before the start, so there is a font folder for the private home to link to.
    QVERIFY(QDir().mkpath(box.home() + QStringLiteral("/.local/share/fonts")));
    // The dollar sign of the odd name has a backslash in the file, which keeps it literal inside a
    // shell's double quotes, while the one of $HOME is meant to be expanded.
    QVERIFY(
        writeFile(box.home() + QStringLiteral("/.config/user-dirs.dirs"),
                  "XDG_DOCUMENTS_DIR=\"$HOME/My Documents\"\nXDG_MUSIC_DIR=\"$HOME/\\$(touch pwned)\"\n"));
    QString error;
    QVERIFY2(install(QStringLiteral("launch-documents.AppImage"), &error), qPrintable(error));
    const QString entry = entryOf(box, QStringLiteral("Documents Demo"));
    const QString started = box.root() + QStringLiteral("/started");

    QByteArray output;
    QCOMPARE(
        run(QStringLiteral("gio"), {QStringLiteral("launch"), entry}, &output, launchEnvironment(started)),
        0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 15000);
    // The program reports the folder it was given. It must be the user's own with its space
    // intact, and not a Documents folder inside the private home.
    QTRY_COMPARE(QString::fromUtf8(readFile(started)).trimmed(), documents);

    const QString home = box.dataHome() + QStringLiteral("/appimages/homes/launch-documents.AppImage_home");
    const QByteArray dirs = readFile(home + QStringLiteral("/.config/user-dirs.dirs"));
    // $HOME has been replaced by the user's full path, because inside the private home that
    // variable would lead elsewhere. The backslash before the dollar sign must have survived the
    // rewriting.
    QVERIFY2(dirs.contains("XDG_MUSIC_DIR=\"" + box.home().toUtf8() + "/\\$(touch pwned)\""),
             dirs.constData());
    // The name is relative, so an executed command would leave its file in the folder it ran in.
    // Both homes are looked at.
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/pwned")));
    QVERIFY(!QFileInfo::exists(box.home() + QStringLiteral("/pwned")));
    // The file dialogs know the folders, and the user's fonts are the program's.
    QVERIFY(readFile(home + QStringLiteral("/.config/gtk-3.0/bookmarks")).contains("My%20Documents"));
    // A link and not a copy, so fonts the user adds later are there for the program as well.
    QCOMPARE(QFileInfo(home + QStringLiteral("/.local/share/fonts")).symLinkTarget(),
             box.home() + QStringLiteral("/.local/share/fonts"));
    // Its settings stay its own.
    QVERIFY(!QFileInfo::exists(box.home() + QStringLiteral("/.config/gtk-3.0")));
}

void TestLaunch::updatesFoundInTheBackgroundAreTold_data()
{
    // Decides which package the control file describes; the served file and the address are the
    // same in both rows.
    QTest::addColumn<bool>("newer"); // whether the served version is newer than the installed one
    QTest::newRow("one program with an update") << true;
    QTest::newRow("nothing new") << false;
}

// What the daily check runs: one notification for what it found, none for nothing, and the check
// ends once the user has seen it.
void TestLaunch::updatesFoundInTheBackgroundAreTold()
{
    QFETCH(bool, newer);
    Sandbox box;
    const QString served = box.root() + QStringLiteral("/served");
    const QString older = box.root() + QStringLiteral("/Demo-1.AppImage");
    // Version 2 is served in both rows. Whether it counts as an update is settled by the control
    // file alone.
    QVERIFY(makeDemoVersion(served + QStringLiteral("/Demo-2.AppImage"), 2, {}));
    UpdateServer server(served);
    QVERIFY(server.isRunning());
    // The address goes into version 1 as its update information, so the server has to be running
    // before that package is made.
    const QString information =
        QStringLiteral("zsync|") + server.url(QStringLiteral("Demo-2.AppImage.zsync")).toString();
    QVERIFY(makeDemoVersion(older, 1, {QStringLiteral("--update-info"), information}));
    // The control file describes the installed version itself when nothing is new.
    QVERIFY(makeControlFile(newer ? served + QStringLiteral("/Demo-2.AppImage") : older,
                            QStringLiteral("Demo-2.AppImage"),
                            served + QStringLiteral("/Demo-2.AppImage.zsync")));
    QCOMPARE(runOrvexa({QStringLiteral("install"), older, QStringLiteral("--name"), QStringLiteral("Demo")})
                 .status,
             0);
    // A second installed program, so the check has more than one to go through. The body is later
    // compared with Demo alone, which shows that this one is not named.
    QCOMPARE(runOrvexa({QStringLiteral("install"), kFixtures + QStringLiteral("/basic.AppImage")}).status, 0);
    m_server.shown.clear();

    // Started as a process of its own, because the check stays alive until the notification is
    // closed, and this test has to go on meanwhile to show and close it.
    QProcess check;
    check.setProcessEnvironment(orvexaEnvironment());
    check.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"),
                {QStringLiteral("update"), QStringLiteral("--check"), QStringLiteral("--notify")});
    QVERIFY(check.waitForStarted());
    if (!newer) {
        // With nothing new there is no notification to wait for, so the check must end by itself.
        // The long limit leaves time for its network requests.
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(check.exitCode(), 0);
        QTest::qWait(500);
        QVERIFY(m_server.shown.isEmpty());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server.shown.size(), 1, 60000);
    const NotificationServer::Shown shown = m_server.shown.first();
    // The summary counts the programs and the body names them, so a wrong count and a wrong name
    // fail separately.
    QCOMPARE(shown.summary, QStringLiteral("1 个程序有可用更新"));
    QCOMPARE(shown.body, QStringLiteral("Demo"));
    QVERIFY(shown.actions.contains(QStringLiteral("open")));
    QCOMPARE(shown.hints.value(QStringLiteral("x-orvexa-reason")).toString(), QStringLiteral("updates"));
    // The check waits for the user, as a timer's service must, and no longer.
    QVERIFY(!check.waitForFinished(500));
    // Closing is all the check waits for. No action was chosen, and it must still end with status
    // 0.
    m_server.dismiss(shown.id);
    QVERIFY(check.waitForFinished(15000));
    QCOMPARE(check.exitCode(), 0);
    // The lines meant for a terminal are printed even when a notification is shown: name, tab,
    // state.
    QVERIFY2(check.readAllStandardOutput().contains("Demo\t有更新"), "the check's own lines");
    QCOMPARE(m_server.shown.size(), 1);
}

void TestLaunch::startSurvivesWhatItFinds_data()
{
    // What is put in the way before the start. It is empty in two rows, where only the decoy
    // commands or the program's name are being tested.
    QTest::addColumn<QString>("hazard");
    QTest::addColumn<QString>("name");    // the name given at install, "" for the package's own
    QTest::addColumn<QString>("summary"); // what the notification's summary holds

    const QString told = QStringLiteral("Crash Demo");
    QTest::newRow("commands named orvexa earlier on PATH are not the doctor") << ""
                                                                              << "" << told;
    QTest::newRow("a full data-home disk: the log stops, the program's words and status stay") << "full"
                                                                                               << "" << told;
    // The name would come from the record, which cannot be read here, so the summary falls back to
    // the package's file name.
    QTest::newRow("a FIFO at the record's path") << "fifo-record"
                                                 << ""
                                                 << "launch-crash.AppImage";
    QTest::newRow("a FIFO at the log's path") << "fifo-log"
                                              << "" << told;
    QTest::newRow("a FIFO where the script writes in the private home") << "fifo-home"
                                                                        << "" << told;
    // The summary is expected with fullwidth signs in place of <, > and &, so the name stays
    // readable but no server can take it for markup.
    QTest::newRow("markup in the program's name: none in the summary")
        << ""
        << "<img src=x> & <b>Bold" << QStringLiteral("＜img src=x＞ ＆ ＜b＞Bold");
}

// A program that fails at once, started through its entry among what a program, a full disk or
// a user's own commands may leave: the start ends, with the program's status and words, and the
// doctor of this build tells why.
void TestLaunch::startSurvivesWhatItFinds()
{
    QFETCH(QString, hazard);
    QFETCH(QString, name);
    QFETCH(QString, summary);

    Sandbox box;
    // Declared after the sandbox and so destroyed before it, while the folder it is mounted on
    // still exists.
    std::unique_ptr<Mount> disk;
    if (hazard == QLatin1String("full")) {
        QVERIFY(QDir().mkpath(box.dataHome()));
        // Mounted before the install, so everything the program keeps in the data home lies on
        // this 16 MB disk and can be made to run out of space.
        disk = std::make_unique<Mount>(QStringList{"-t", "tmpfs", "-o", "size=16m", "tmpfs", box.dataHome()},
                                       box.dataHome());
        // Mounting usually takes rights that a test run may not have, so the row is skipped and
        // not failed.
        if (!disk->isMounted())
            QSKIP(qPrintable(QStringLiteral("cannot mount a small disk here: ") + disk->error()));
    }
    QStringList arguments{QStringLiteral("install"), kFixtures + QStringLiteral("/launch-crash.AppImage")};
    if (!name.isEmpty())
        arguments << QStringLiteral("--name") << name;
    const OrvexaRun installed = runOrvexa(arguments);
    QVERIFY2(installed.status == 0, qPrintable(installed.err));
    // Read before the hazards are laid out, since one of them puts a FIFO in the record's place.
    // The entry's path is taken from the record too, so the test need not know what file name a
    // name with markup leads to.
    const QJsonObject record = recordOf(box, QStringLiteral("launch-crash.AppImage"));
    const QStringList command = commandOf(record.value(QStringLiteral("entry")).toString());
    QCOMPARE(command.size(), 4);
    const QString apps = box.dataHome() + QStringLiteral("/appimages");
    const QString home = record.value(QStringLiteral("home")).toString();

    // What would run if the doctor were looked for on PATH.
    const QString decoys = box.root() + QStringLiteral("/decoys");
    // Written only by the decoys, so its mere existence at the end proves that one was run; its
    // content tells which one and with what arguments.
    const QString decoyRan = box.root() + QStringLiteral("/decoy-ran");
    for (const char *decoy : {"orvexa", "orvexa-launch-doctor"}) {
        const QString path = decoys + QLatin1Char('/') + QLatin1String(decoy);
        QVERIFY(writeFile(path, "#!/bin/sh\necho \"$0 $*\" >> '" + decoyRan.toUtf8() + "'\n"));
        // Without the execute permission a search of PATH would pass over them, and the decoys
        // would prove nothing.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    if (hazard == QLatin1String("full")) {
        // The log's folder is there from earlier runs; then the disk fills up.
        QVERIFY(QDir().mkpath(apps + QStringLiteral("/logs")));
        // Unbuffered, so a full disk is reported by the very write that meets it and not at a
        // later flush.
        QFile filler(box.dataHome() + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        // Blocks of 64 KiB fill the disk quickly until one no longer fits whole; single bytes then
        // use up the rest, so not even a short line of the log finds room.
        for (int chunk : {65536, 1})
            while (filler.write(QByteArray(chunk, 'x')) == chunk) {
            }
        QVERIFY(filler.write(QByteArray(1, 'x')) <= 0);
    } else if (hazard == QLatin1String("fifo-record")) {
        const QString path = apps + QStringLiteral("/records/launch-crash.AppImage.json");
        // The path has to be free, as mkfifo fails where a file exists. Opening a FIFO to read
        // blocks until someone writes to it, so a reader that just opened the record would hang.
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (hazard == QLatin1String("fifo-log")) {
        QVERIFY(QDir().mkpath(apps + QStringLiteral("/logs")));
        // Here it is the writer that would hang: opening a FIFO for writing waits for a reader,
        // and there is none.
        QCOMPARE(
            ::mkfifo(QFile::encodeName(apps + QStringLiteral("/logs/launch-crash.AppImage.log")).constData(),
                     0600),
            0);
    } else if (hazard == QLatin1String("fifo-home")) {
        // The user's Documents make the script name them in the private home's settings.
        QVERIFY(QDir().mkpath(box.home() + QStringLiteral("/Documents")));
        // The private home's settings folder has to exist before the FIFO can be made in it.
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(home + QStringLiteral("/.config/user-dirs.dirs")).constData(), 0600),
            0);
    }
    m_server.shown.clear();
    // The server claims to render markup, the harder case for the name with tags: the summary must
    // stay free of them regardless.
    m_server.markup = true;
    // Runs on each way out, including the early return of a failed check, so the next test finds a
    // plain server again.
    const auto plainAgain = qScopeGuard([this] { m_server.markup = false; });

    QProcess start;
    // The decoys come first on PATH and the usual folders after them, so a doctor looked up by
    // name would be the decoy.
    start.setProcessEnvironment(orvexaEnvironment(
        QStringLiteral("zh_CN.UTF-8"),
        {QStringLiteral("PATH=") + decoys + QStringLiteral(":/usr/local/bin:/usr/bin:/bin"),
         QStringLiteral("ORVEXA_FIXTURE_RUN=1"),
         QStringLiteral("ORVEXA_FIXTURE_STARTED=") + box.root() + QStringLiteral("/started")}));
    const QString errors = box.root() + QStringLiteral("/stderr");
    // The output goes to files under the sandbox's root and not into the data home, so it can
    // still be written when the small disk is full.
    start.setStandardErrorFile(errors);
    start.setStandardOutputFile(box.root() + QStringLiteral("/stdout"));
    start.start(command.first(), command.mid(1));
    // This limit is what catches a start that hangs on a FIFO.
    QVERIFY2(start.waitForFinished(30000), "the start does not end");
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    // The program's own status: neither the hazard nor the doctor may replace it with another.
    QCOMPARE(start.exitCode(), 3);

    QTRY_COMPARE_WITH_TIMEOUT(m_server.shown.size(), 1, 15000);
    const NotificationServer::Shown shown = m_server.shown.first();
    m_server.dismiss(shown.id);
    // Every hazard row must end in the same reason, since it is the program that fails and the
    // obstacle is not to be taken for the cause.
    QCOMPARE(shown.hints.value(QStringLiteral("x-orvexa-reason")).toString(), QStringLiteral("unexplained"));
    QVERIFY2(shown.summary.contains(summary), qPrintable(shown.summary));
    for (const QChar markup : {QLatin1Char('<'), QLatin1Char('>'), QLatin1Char('&')})
        QVERIFY2(!shown.summary.contains(markup), qPrintable(shown.summary));
    // The program's words reach where its standard error went, and only its own and the script's.
    const QByteArray said = readFile(errors);
    QVERIFY2(said.contains("error while loading the configuration: Permission denied\n"), said.constData());
    // LAUNCH-FAILED must not show up among the words meant for the user, and Traceback is how
    // Python begins its report of an uncaught exception.
    QVERIFY2(!said.contains("LAUNCH-FAILED") && !said.contains("Traceback"), said.constData());
    // Goes through the output line by line, so an unexpected message from another source fails
    // even when the expected words are there too.
    for (const QByteArray &line : said.split('\n'))
        QVERIFY2(line.isEmpty() || line.startsWith("runapp.py: ") || line.startsWith("error while loading"),
                 said.constData());
    QVERIFY2(!QFileInfo::exists(decoyRan), readFile(decoyRan).constData());
    if (hazard == QLatin1String("full")) {
        // The log was begun, and its first write found the disk full.
        QVERIFY2(said.contains("runapp.py: cannot write the log") && said.contains("any more"),
                 said.constData());
    }
    if (hazard == QLatin1String("fifo-home")) {
        // The settings took the FIFO's place, and nothing half-written stays beside them.
        QVERIFY(readFile(home + QStringLiteral("/.config/user-dirs.dirs")).contains("/Documents\""));
        // Shows that the new file was moved into place: its temporary name must be gone after the
        // start.
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.config/user-dirs.dirs.orvexa-new")));
    }
}

void TestLaunch::namesInNotificationsStayText_data()
{
    QTest::addColumn<bool>("markup"); // whether the server renders markup in the body
    QTest::addColumn<QString>("body");

    // One name holding a link, an image, an ampersand and quotes, so each character with a meaning
    // in markup appears at least once.
    const QString name =
        QStringLiteral("<a href=\"https://x.test\">Tool</a> & <img src=\"https://x.test/p\">");
    // Quotes are escaped along with the brackets and the ampersand. The mark between the two names
    // joins them in the notification and belongs to neither.
    QTest::newRow("a server rendering body markup: the names escaped")
        << true
        << QStringLiteral("&lt;a href=&quot;https://x.test&quot;&gt;Tool&lt;/a&gt; &amp; "
                          "&lt;img src=&quot;https://x.test/p&quot;&gt;、Plain");
    // Escaping here would put &lt; and the like before the user's eyes, so the body must hold the
    // names unchanged.
    QTest::newRow("a plain-text server: the names as they are") << false << name + QStringLiteral("、Plain");
}

void TestLaunch::namesInNotificationsStayText()
{
    QFETCH(bool, markup);
    QFETCH(QString, body);

    Sandbox box;
    m_server.shown.clear();
    // Set before the doctor starts, because it asks the server for its capabilities to choose
    // between the two forms.
    m_server.markup = markup;
    const auto plainAgain = qScopeGuard([this] { m_server.markup = false; });
    QProcess doctor;
    doctor.setProcessEnvironment(orvexaEnvironment());
    // The doctor is started directly with two names, so no install or update check is needed to
    // obtain the notification.
    doctor.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa-launch-doctor"),
                 {QStringLiteral("notify-updates"), QStringLiteral("--name"),
                  QStringLiteral("<a href=\"https://x.test\">Tool</a> & <img src=\"https://x.test/p\">"),
                  QStringLiteral("--name"), QStringLiteral("Plain")});
    QTRY_COMPARE_WITH_TIMEOUT(m_server.shown.size(), 1, 15000);
    // The doctor waits for the closing, so this comes before the comparison: should that fail, the
    // process has already been told to end.
    m_server.dismiss(m_server.shown.first().id);
    QCOMPARE(m_server.shown.first().body, body);
    QVERIFY(doctor.waitForFinished(15000));
}

void TestLaunch::doctorWithoutServerEndsAtOnce_data()
{
    // Three ways for a doctor to be left without anyone to answer it; in each it would otherwise
    // wait for a closing that cannot come.
    QTest::addColumn<QString>("absence");
    QTest::newRow("no notification server on the bus") << "no server";
    QTest::newRow("no session bus at all") << "no bus";
    QTest::newRow("the server goes away while the notification is shown") << "server leaves";
}

void TestLaunch::doctorWithoutServerEndsAtOnce()
{
    QFETCH(QString, absence);

    Sandbox box;
    m_server.shown.clear();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    // Gives the name back to the shared server on each way out, or the tests that follow would
    // find nobody serving.
    const auto servingAgain = qScopeGuard([&] { bus.registerService(service); });
    if (absence == QLatin1String("no server"))
        QVERIFY(bus.unregisterService(service));
    QProcess doctor;
    // For the row without a bus, only the doctor gets an address at which nothing listens. The
    // test keeps its own connection.
    doctor.setProcessEnvironment(
        orvexaEnvironment(QStringLiteral("zh_CN.UTF-8"),
                          absence == QLatin1String("no bus")
                              ? QStringList{QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=") +
                                            box.root() + QStringLiteral("/no-bus")}
                              : QStringList()));
    doctor.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa-launch-doctor"),
                 {QStringLiteral("notify-updates"), QStringLiteral("--name"), QStringLiteral("Demo")});
    QVERIFY(doctor.waitForStarted());
    if (absence == QLatin1String("server leaves")) {
        // The name is given up only after the notification has arrived, so the doctor is already
        // waiting when its server vanishes.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.shown.size(), 1, 15000);
        QVERIFY(bus.unregisterService(service));
    }
    // Five seconds is the measure of ending at once. In the last row the disappearance of the name
    // has to be noticed, as no closing signal is sent.
    QTRY_COMPARE_WITH_TIMEOUT(doctor.state(), QProcess::NotRunning, 5000);
    QCOMPARE(doctor.exitStatus(), QProcess::NormalExit);
    // Unseen, it says so where its caller's errors go.
    if (absence != QLatin1String("server leaves")) {
        // Status 1 and the program's name on standard error replace the notification nobody could
        // see. In the row where the server leaves, the notification was shown, so neither is asked
        // for.
        QCOMPARE(doctor.exitCode(), 1);
        QVERIFY(doctor.readAllStandardError().contains("Demo"));
    }
}

// Creates the application object whose event loop the waits above rely on to deliver calls from
// the bus to the server's slots.
QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
