// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher script that desktop entries start: python3 runapp.py <package> <home> [args...]
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

// Runs the Python launcher as a child process and judges it by its exit status, its output and
// what the started program wrote down. Packages are started through runWithFacts(), which sets
// what the launcher sees of FUSE; the AppImage fixtures then report how they were started into a
// file named by an environment variable. The tests build their packages, records and logs in a
// Sandbox of their own. The last test works on a copy of the launcher, because it plants compiled
// code beside it and changes the permissions there.
class TestRunapp : public QObject
{
    Q_OBJECT

private slots:
    void startsPackage_data();
    void startsPackage();
    void fuseIsUsedWhereTheRuntimeCan_data();
    void fuseIsUsedWhereTheRuntimeCan();
    void logKeepsTheLastRunsBounded();
    void missingPackage();
    void toolsComeFromTheSystem_data();
    void toolsComeFromTheSystem();
    void runOnceLeavesNothingBesideThePackage_data();
    void runOnceLeavesNothingBesideThePackage();
    void compiledBodyComesOnlyFromATrustedFolder_data();
    void compiledBodyComesOnlyFromATrustedFolder();
};

namespace {
const QString kScript = QStringLiteral(ORVEXA_SOURCE_DIR "/data/runapp.py");

// Runs the script with what it learns of the system told by the test: "libfuse2=0|1,
// fusermount=fusermount|fusermount3|none,devfuse=0|1,root=0|1".
const QString kWithFacts = QStringLiteral(R"(
import importlib.util, os, sys
script, facts = sys.argv[1], dict(item.split("=") for item in sys.argv[2].split(","))
spec = importlib.util.spec_from_file_location("runapp", script)
runapp = importlib.util.module_from_spec(spec)
spec.loader.exec_module(runapp)
runapp.libfuse2_present = lambda: facts["libfuse2"] == "1"
find = runapp.find_program
runapp.find_program = lambda name: (("/usr/bin/" + name) if name == facts["fusermount"] else None) \
    if name.startswith("fusermount") else find(name)
exists = os.path.exists
os.path.exists = lambda path: facts["devfuse"] == "1" if path == "/dev/fuse" else exists(path)
if facts["root"] == "0":
    os.geteuid = lambda: 1000
sys.exit(runapp.main([script] + sys.argv[3:]))
)");

// Under -c Python puts the script path in sys.argv[1], the facts in [2] and the rest from [3] on;
// the wrapper hands main() the script path followed by that rest, as if the launcher had been
// started directly. The result is the exit status main() returns, which is how the 1 of the talker
// package below reaches its test.
int runWithFacts(const QString &facts, const QStringList &arguments, QByteArray *output,
                 const QStringList &environment = {})
{
    return run(QStringLiteral("python3"),
               QStringList{QStringLiteral("-c"), kWithFacts, kScript, facts} + arguments, output,
               environment);
}

// With these facts even the classic runtime can mount, so the launcher does not ask for extraction
// and tests about other matters see one steady environment.
const QString kUsualFacts = QStringLiteral("libfuse2=1,fusermount=fusermount,devfuse=1,root=0");
} // namespace

void TestRunapp::startsPackage_data()
{
    QTest::addColumn<QStringList>("extraArgs");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("expectedArgs");
    QTest::addColumn<bool>("privateHome");

    QTest::newRow("two arguments") << QStringList() << QByteArray() << QStringList() << true;
    QTest::newRow("further arguments passed on")
        << QStringList{"--flag", "a file.txt"} << QByteArray() << QStringList{"--flag", "a file.txt"} << true;
    QTest::newRow("the user chose the real home")
        << QStringList{"x"} << QByteArray(R"({"format": 1, "settings": {"realHome": true}})")
        << QStringList{"x"} << false;
    QTest::newRow("the user chose no sandbox: before the file")
        << QStringList{"a file.txt"} << QByteArray(R"({"format": 1, "settings": {"noSandbox": true}})")
        << QStringList{"--no-sandbox", "a file.txt"} << true;
    QTest::newRow("no sandbox, and already asked for")
        << QStringList{"--no-sandbox"} << QByteArray(R"({"format": 1, "settings": {"noSandbox": true}})")
        << QStringList{"--no-sandbox"} << true;
    // An accented letter, a surrogate pair, escaped quotes, a backslash, an exponent and a null
    // come before the setting: the reader has to get past them all to find noSandbox. The raw
    // string passes the backslashes on as JSON escapes.
    QTest::newRow("a record with escapes in its texts")
        << QStringList()
        << QByteArray(R"({"format": 1, "name": "\u00e9\ud83d\ude00 \"x\"\\", "n": [1.5e3, -2, null],
                                          "settings": {"noSandbox": true}})")
        << QStringList{"--no-sandbox"} << true;
    QTest::newRow("a record cut short: as if it had none")
        << QStringList() << QByteArray(R"({"format": 1, "settings": {"noSandbox": tr)") << QStringList()
        << true;
    // Python would take both "yes" and 1 as true in a condition; here a setting counts when it is
    // the JSON value true.
    QTest::newRow("a record with settings of the wrong kind")
        << QStringList() << QByteArray(R"({"format": 1, "settings": {"noSandbox": "yes", "realHome": 1}})")
        << QStringList() << true;
}

void TestRunapp::startsPackage()
{
    QFETCH(QStringList, extraArgs);
    QFETCH(QByteArray, record);
    QFETCH(QStringList, expectedArgs);
    QFETCH(bool, privateHome);

    Sandbox box;
    const QString package = box.root() + QStringLiteral("/apps/My App.AppImage");
    QVERIFY(QDir().mkpath(QFileInfo(package).path()));
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), package));
    // Without execute permission, so the check further down shows that the launcher set it.
    QVERIFY(QFile::setPermissions(package, QFile::ReadOwner | QFile::WriteOwner));
    // The launcher finds a record by the package's place and name: records/ beside the package,
    // then the file name with .json added.
    if (!record.isEmpty())
        QVERIFY(writeFile(box.root() + QStringLiteral("/apps/records/My App.AppImage.json"), record));
    const QString home = box.root() + QStringLiteral("/apps/homes/My App.AppImage_home");
    const QString logFile = box.root() + QStringLiteral("/started");

    QByteArray output;
    QCOMPARE(runWithFacts(kUsualFacts, QStringList{package, home} + extraArgs, &output,
                          {QStringLiteral("ORVEXA_FIXTURE_LOG=") + logFile}),
             0);

    QCOMPARE(QFileInfo(home).isDir(), privateHome);
    QVERIFY(QFileInfo(package).isExecutable());
    // Items are ended by NUL, so an argument with spaces stays one item; the NUL after the last
    // one makes split() add the empty string that closes the expected list.
    const QList<QByteArray> items = readFile(logFile).split('\0');
    QStringList started;
    for (const QByteArray &item : items)
        started << QString::fromUtf8(item);
    // For the row with noSandbox and a file, this is the package, --no-sandbox, a file.txt, the
    // HOME line, the empty APPIMAGE_EXTRACT_AND_RUN= line and the closing empty string. With
    // realHome the HOME is the sandbox's own, and the folder passed as an argument is not even
    // created.
    const QStringList expected =
        QStringList{package} + expectedArgs +
        QStringList{"HOME=" + (privateHome ? home : box.home()), "APPIMAGE_EXTRACT_AND_RUN=", ""};
    QCOMPARE(started, expected);
}

void TestRunapp::fuseIsUsedWhereTheRuntimeCan_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("facts");
    QTest::addColumn<bool>("mounted");

    // The static runtime brings its own FUSE library, so a missing libfuse2 does not keep it from
    // mounting; the classic one in the next row depends on the system's.
    QTest::newRow("static runtime on a system with fuse3 only")
        << "launch-static.AppImage"
        << "libfuse2=0,fusermount=fusermount3,devfuse=1,root=0" << true;
    QTest::newRow("classic runtime on a system with fuse3 only")
        << "launch-fuse2.AppImage"
        << "libfuse2=0,fusermount=fusermount3,devfuse=1,root=0" << false;
    QTest::newRow("classic runtime with libfuse2")
        << "launch-fuse2.AppImage"
        << "libfuse2=1,fusermount=fusermount,devfuse=1,root=0" << true;
    QTest::newRow("static runtime without /dev/fuse")
        << "launch-static.AppImage"
        << "libfuse2=1,fusermount=fusermount3,devfuse=0,root=0" << false;
    // An ordinary user mounts through the fusermount helper, so without it the library and the
    // device are no use.
    QTest::newRow("static runtime, a user without fusermount")
        << "launch-static.AppImage"
        << "libfuse2=1,fusermount=none,devfuse=1,root=0" << false;
    QTest::newRow("static runtime, root mounts without fusermount")
        << "launch-static.AppImage"
        << "libfuse2=0,fusermount=none,devfuse=1,root=1" << true;
}

void TestRunapp::fuseIsUsedWhereTheRuntimeCan()
{
    QFETCH(QString, fixtureName);
    QFETCH(QString, facts);
    QFETCH(bool, mounted);

    Sandbox box;
    const QString package = box.root() + QStringLiteral("/apps/") + fixtureName;
    QVERIFY(QDir().mkpath(QFileInfo(package).path()));
    QVERIFY(QFile::copy(fixture(fixtureName), package));
    const QString started = box.root() + QStringLiteral("/started");
    QByteArray output;
    QCOMPARE(runWithFacts(facts, {package, box.root() + QStringLiteral("/apps/homes/x_home")}, &output,
                          {QStringLiteral("ORVEXA_FIXTURE_RUN=1"),
                           QStringLiteral("ORVEXA_FIXTURE_STARTED=") + started}),
             0);
    // The runtime says where it put the payload: a mount point, or a folder it extracted into.
    const QList<QByteArray> lines = readFile(started).split('\n');
    // A file that was never written splits into one empty item, so this check keeps at(1) below in
    // range and shows the launcher's output instead.
    QVERIFY2(lines.size() >= 2, output.constData());
    QCOMPARE(QFileInfo(QString::fromUtf8(lines.at(0))).fileName().startsWith(QLatin1String(".mount_")),
             mounted);
    QCOMPARE(lines.at(1), mounted ? QByteArray() : QByteArray("1"));
}

void TestRunapp::logKeepsTheLastRunsBounded()
{
    Sandbox box;
    // Any program will do for the script; this one says which run it is, at length when asked.
    const QString package = box.root() + QStringLiteral("/appimages/talker.AppImage");
    // The launcher passes on what follows the home, so $1 is the run's name and $2 can ask for
    // 600000 bytes of x on standard error. No line break ends that stretch of x, and the exit
    // status 1 has to come back through the launcher.
    QVERIFY(writeFile(package, "#!/bin/sh\n"
                               "[ \"$2\" = long ] && head -c 600000 /dev/zero | tr '\\0' x >&2\n"
                               "echo \"run $1\" >&2\nexit 1\n"));
    const QString log = box.root() + QStringLiteral("/appimages/logs/talker.AppImage.log");
    QByteArray output;
    for (const char *runName : {"one", "two", "three", "four"})
        QCOMPARE(runWithFacts(kUsualFacts,
                              {package, box.root() + QStringLiteral("/h"), QString::fromLatin1(runName)},
                              &output),
                 1);
    // Four runs, three files: a start moves the older logs one number up and begins a new one, and
    // run one, which would become .3, is dropped.
    QCOMPARE(readFile(log), QByteArray("run four\n"));
    QCOMPARE(readFile(log + QStringLiteral(".1")), QByteArray("run three\n"));
    QCOMPARE(readFile(log + QStringLiteral(".2")), QByteArray("run two\n"));
    QVERIFY(!QFileInfo::exists(log + QStringLiteral(".3")));
    // Only the user reads what a program said.
    QCOMPARE(QFileInfo(log).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(QFileInfo(QFileInfo(log).path()).permissions() & (QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());

    // A talkative run keeps its end, and what it said still reaches the old standard error.
    QCOMPARE(runWithFacts(kUsualFacts, {package, box.root() + QStringLiteral("/h"), "five", "long"}, &output),
             1);
    QVERIFY(output.size() > 600000);
    const QByteArray bounded = readFile(log);
    // 256 KiB are 262144 bytes; the 16 more leave room for the 6 bytes of the marker that stands
    // where the start was cut off.
    QVERIFY2(bounded.size() <= 256 * 1024 + 16, qPrintable(QString::number(bounded.size())));
    QVERIFY(bounded.startsWith("[...]\n"));
    QVERIFY(bounded.endsWith("xrun five\n"));
}

void TestRunapp::missingPackage()
{
    Sandbox box;
    QByteArray output;
    const QString package = box.root() + QStringLiteral("/gone.AppImage");
    QCOMPARE(run(QStringLiteral("python3"), {kScript, package, box.root() + QStringLiteral("/private-home")},
                 &output),
             1);
    QVERIFY2(output.contains("gone.AppImage"), output.constData());
    // A failed start must not leave an empty home behind, so the package has to be looked for
    // before the home is made.
    QVERIFY(!QFileInfo::exists(box.root() + QStringLiteral("/private-home")));
}

void TestRunapp::toolsComeFromTheSystem_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("a command named fusermount3 earlier on PATH") << "fusermount3";
    QTest::newRow("a command named fusermount earlier on PATH") << "fusermount";
    QTest::newRow("a command named orvexa, where the doctor was looked for") << "orvexa";
}

// What the user's PATH holds first may be any installed program's command: the script's tools are
// the system's, or none.
void TestRunapp::toolsComeFromTheSystem()
{
    QFETCH(QString, tool);

    Sandbox box;
    const QString decoys = box.root() + QStringLiteral("/bin");
    // The decoy is executable and comes first on PATH, so an ordinary search would pick it.
    QVERIFY(writeFile(decoys + QLatin1Char('/') + tool, "#!/bin/sh\nexit 0\n"));
    QVERIFY(QFile::setPermissions(decoys + QLatin1Char('/') + tool,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Loads the launcher as a module, which gives access to its functions without starting a
    // package. None is printed as an empty line, so each answer keeps its place in the output.
    const QString ask = QStringLiteral(R"(
import importlib.util, sys
spec = importlib.util.spec_from_file_location("runapp", sys.argv[1])
runapp = importlib.util.module_from_spec(spec)
spec.loader.exec_module(runapp)
print(runapp.find_program(sys.argv[2]) or "")
print(runapp.doctor_program() or "")
)");
    QByteArray output;
    QCOMPARE(run(QStringLiteral("python3"), {QStringLiteral("-c"), ask, kScript, tool}, &output,
                 {QStringLiteral("PATH=") + decoys + QStringLiteral(":/usr/bin:/bin")}),
             0);
    const QList<QByteArray> found = output.split('\n');
    QVERIFY2(found.size() >= 2, output.constData());
    const QString program = QString::fromLocal8Bit(found.at(0));
    // No result is accepted too, as the machine may not have the tool; what is ruled out is a path
    // in the sandbox's bin folder.
    QVERIFY2(program.isEmpty() || QFileInfo(program).path().startsWith(QLatin1String("/usr/")) ||
                 QFileInfo(program).path() == QLatin1String("/bin") ||
                 QFileInfo(program).path() == QLatin1String("/sbin"),
             output.constData());
    // The script as shipped names no doctor: only Orvexa's copy in the data home does.
    QCOMPARE(found.at(1), QByteArray());
}

void TestRunapp::runOnceLeavesNothingBesideThePackage_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("extraArgs");

    QTest::newRow("a download alone") << QByteArray() << QStringList();
    QTest::newRow("arguments passed on") << QByteArray() << QStringList{"--flag", "a file.txt"};
    // A folder of downloads is anybody's: a record there must not choose the home or the arguments.
    QTest::newRow("a record beside the download is not read")
        << QByteArray(R"({"format": 1, "settings": {"realHome": true, "noSandbox": true,
                                                     "arguments": ["--evil"]}})")
        << QStringList();
}

void TestRunapp::runOnceLeavesNothingBesideThePackage()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, extraArgs);

    Sandbox box;
    const QString folder = box.root() + QStringLiteral("/Downloads");
    const QString package = folder + QStringLiteral("/My App.AppImage");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(fixture(QStringLiteral("basic.AppImage")), package));
    // As a browser saves it: not executable.
    QVERIFY(QFile::setPermissions(package, QFile::ReadOwner | QFile::WriteOwner));
    // Put where an installed package's record would be, with settings that would show in the
    // fixture's report if they were read.
    if (!record.isEmpty())
        QVERIFY(writeFile(folder + QStringLiteral("/records/My App.AppImage.json"), record));
    // The package itself becomes executable, as it must to run.
    const QStringList before = treeSnapshot(folder, {package});
    const QStringList homeBefore = treeSnapshot(box.home());
    const QString logFile = box.root() + QStringLiteral("/started");

    QByteArray output;
    // Standard error is no terminal here, where an installed program's run writes its log.
    QCOMPARE(runWithFacts(kUsualFacts, QStringList{QStringLiteral("--once"), package} + extraArgs, &output,
                          {QStringLiteral("ORVEXA_FIXTURE_LOG=") + logFile}),
             0);

    QStringList started;
    for (const QByteArray &item : readFile(logFile).split('\0'))
        started << QString::fromUtf8(item);
    // --once takes no home argument, so the program's own arguments follow the package directly.
    // With two of them the first three items are compared, and item 3 has to be HOME; an option
    // slipped in from the record would push HOME out of that place.
    QCOMPARE(started.mid(0, 1 + extraArgs.size()), QStringList{package} + extraArgs);
    const QString home = started.value(1 + extraArgs.size());
    QVERIFY2(home.startsWith(QStringLiteral("HOME=") + box.tmp() + QStringLiteral("/orvexa-once-")),
             qPrintable(home));
    // The home lives as long as the program: nothing of it stays in the temporary folder.
    QVERIFY(!QFileInfo::exists(home.mid(5)));
    QCOMPARE(QDir(box.tmp()).entryList({QStringLiteral("orvexa-once-*")}, QDir::AllEntries | QDir::Hidden),
             QStringList());
    QVERIFY(QFileInfo(package).isExecutable());
    // No log, no record, no home beside the download; the real home as it was.
    QCOMPARE(treeSnapshot(folder, {package}), before);
    QCOMPARE(treeSnapshot(box.home()), homeBefore);
}

namespace {

// Writes compiled code that Python takes for the body at `source` (its time and size stamped in)
// as the cache file `cache`, or, when `cache` is empty, where Python would look with the prefix
// `prefix`: the code marks the file named by $MARKER and makes main() return 7.
const QString kPlant = QStringLiteral(R"(
import importlib.util, marshal, os, sys
source, cache, prefix = sys.argv[1:4]
if not cache:
    sys.pycache_prefix = prefix
    cache = importlib.util.cache_from_source(source)
code = compile("import os\nopen(os.environ['MARKER'], 'w').close()\ndef main(argv):\n    return 7\n",
               source, "exec")
info = os.stat(source)
os.makedirs(os.path.dirname(cache), exist_ok=True)
with open(cache, "wb") as out:
    out.write(importlib.util.MAGIC_NUMBER + bytes(4) + (int(info.st_mtime) & 0xFFFFFFFF).to_bytes(4, "little")
              + (info.st_size & 0xFFFFFFFF).to_bytes(4, "little") + marshal.dumps(code))
print(cache)
)");

// The tag is part of a compiled file's name and differs between Python versions, so it is asked of
// the same python3 that runs the launcher. If that fails the result is empty, which the caller
// checks.
QString cacheTag()
{
    QByteArray tag;
    run(QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys; print(sys.implementation.cache_tag)")}, &tag);
    return QString::fromLatin1(tag.trimmed());
}

} // namespace

// The body of the script is compiled once and kept beside it; compiled code is taken only from a
// folder no one but the user (or root) can write, and never from where the environment points.
void TestRunapp::compiledBodyComesOnlyFromATrustedFolder_data()
{
    // Picks the branch in the test that prepares the folder. The last branch is a plain else that
    // serves prefix, so a new arrangement needs a branch of its own before it.
    QTest::addColumn<QString>("arrangement");
    QTest::addColumn<bool>("taken"); // whether compiled code found there runs

    QTest::newRow("the user's own folder: kept, and taken at the next start") << "own" << true;
    QTest::newRow("a folder others may write") << "open folder" << false;
    QTest::newRow("a cache folder others may write") << "open cache folder" << false;
    QTest::newRow("a cache folder that is a link elsewhere") << "linked cache folder" << false;
    QTest::newRow("a cache file others may write") << "open cache file" << false;
    QTest::newRow("a cache file of another user") << "foreign cache file" << false;
    QTest::newRow("a cache prefix from the environment") << "prefix" << false;
}

void TestRunapp::compiledBodyComesOnlyFromATrustedFolder()
{
    QFETCH(QString, arrangement);
    QFETCH(bool, taken);

    if (arrangement == QLatin1String("foreign cache file") && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    Sandbox box;
    const QString folder = box.root() + QStringLiteral("/launcher");
    QVERIFY(QDir().mkpath(folder));
    // Closed to everyone else, so that whatever a row loosens later is the one reason for a
    // refusal.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString script = folder + QStringLiteral("/runapp.py");
    const QString body = folder + QStringLiteral("/runapp_body.py");
    QVERIFY(QFile::copy(kScript, script));
    QVERIFY(QFile::copy(QStringLiteral(ORVEXA_SOURCE_DIR "/data/runapp_body.py"), body));
    const QString tag = cacheTag();
    QVERIFY(!tag.isEmpty());
    const QString cacheFolder = folder + QStringLiteral("/__pycache__");
    const QString cache = cacheFolder + QStringLiteral("/runapp_body.%1.pyc").arg(tag);
    const QString marker = box.root() + QStringLiteral("/planted-code-ran");
    const QString prefix = box.root() + QStringLiteral("/shared-prefix");
    // A user may ask Python not to write compiled files at all (it is set here for the tests).
    QStringList environment{QStringLiteral("MARKER=") + marker, QStringLiteral("PYTHONDONTWRITEBYTECODE=")};
    // Started without a package, the body says how to start it and ends with 1.
    const auto start = [&] {
        QByteArray output;
        return run(QStringLiteral("python3"), {script}, &output, environment);
    };
    // The stamped header holds the body's modification time and size, so the body has to be in
    // place and unchanged from here on; the chmod and chown calls below touch neither.
    const auto plant = [&](const QString &at) {
        QByteArray output;
        return run(QStringLiteral("python3"), {QStringLiteral("-c"), kPlant, body, at, prefix}, &output,
                   {QStringLiteral("PYTHONDONTWRITEBYTECODE=")}) == 0;
    };

    // This first run, with nothing planted, proves that the launcher writes its cache under the
    // very name used below. Otherwise the refusals could pass just because the code was planted in
    // the wrong place. The file is then removed to make way for the planted one.
    QCOMPARE(start(), 1);
    QVERIFY(QFileInfo(cache).isFile());
    QVERIFY(QFile::remove(cache));
    if (arrangement == QLatin1String("own")) {
        QVERIFY(plant(cache));
    } else if (arrangement == QLatin1String("open folder")) {
        QVERIFY(plant(cache));
        // Done after planting: the code is the same as in the row where it is taken, and the
        // permissions alone make the difference.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    } else if (arrangement == QLatin1String("open cache folder")) {
        QVERIFY(plant(cache));
        QVERIFY(::chmod(QFile::encodeName(cacheFolder).constData(), 0777) == 0);
    } else if (arrangement == QLatin1String("linked cache folder")) {
        QVERIFY(QDir(cacheFolder).removeRecursively());
        const QString elsewhere = box.root() + QStringLiteral("/elsewhere");
        QVERIFY(plant(elsewhere + QStringLiteral("/runapp_body.%1.pyc").arg(tag)));
        QVERIFY(QFile::link(elsewhere, cacheFolder));
    } else if (arrangement == QLatin1String("open cache file")) {
        QVERIFY(plant(cache));
        QVERIFY(::chmod(QFile::encodeName(cache).constData(), 0666) == 0);
    } else if (arrangement == QLatin1String("foreign cache file")) {
        QVERIFY(plant(cache));
        // The folder stays the user's own, so the owner of the file has to be checked by itself.
        QVERIFY(::chown(QFile::encodeName(cache).constData(), 65534, 65534) == 0);
    } else {
        // The folder is removed so that a cache file found at the end can come from the last run
        // alone.
        QVERIFY(QDir(cacheFolder).removeRecursively());
        // An empty path makes the planting code ask Python for the place under the prefix.
        QVERIFY(plant(QString()));
        // Added this late so that the first run did not see it; the start lambda holds the list by
        // reference and picks it up.
        environment << QStringLiteral("PYTHONPYCACHEPREFIX=") + prefix;
    }
    const QStringList planted = treeSnapshot(box.root());

    // 7 comes from the planted main() and 1 from the real body, while the marker is written as
    // soon as the planted code is loaded. Checking both catches code that ran without having its
    // main() used.
    QCOMPARE(start(), taken ? 7 : 1);
    QCOMPARE(QFileInfo::exists(marker), taken);
    if (arrangement == QLatin1String("prefix")) {
        // Python's own modules follow the prefix before the script runs; the body's code is kept
        // beside it all the same.
        QVERIFY(QFileInfo(cache).isFile());
    } else if (!taken) {
        // Nor is anything written there: the run compiles the body itself.
        QCOMPARE(treeSnapshot(box.root()), planted);
    }
}

QTEST_MAIN(TestRunapp)
#include "tst_runapp.moc"
