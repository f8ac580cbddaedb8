// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"

#include "appimage.h"
#include "regfileview.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QJsonDocument>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace TestSupport {

namespace {
// The variables a Sandbox redirects. Position i here belongs to m_saved[i], and the loops in its
// constructor and destructor count to 3, so a new entry means changing those and the size of
// m_saved.
const char *const kVariables[] = {"XDG_DATA_HOME", "TMPDIR", "HOME"};

// Guards logLines, since Qt calls the message handler on whichever thread logs something.
QMutex logMutex;
QStringList *logLines = nullptr;
QtMessageHandler previousHandler = nullptr;

// The handler LogCapture installs. It stores the message under the lock and releases the lock
// before calling the previous handler: that one may log too, and would then wait forever for a
// mutex its own thread holds. The previous handler is called only when ORVEXA_TEST_VERBOSE is set,
// so captured runs stay quiet.
void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&logMutex);
        if (logLines)
            logLines->append(message);
    }
    if (previousHandler && qEnvironmentVariableIsSet("ORVEXA_TEST_VERBOSE"))
        previousHandler(type, context, message);
}
} // namespace

// Points the data home, the temporary folder and the home folder at folders of its own until it is
// destroyed. The environment belongs to the whole process, so child processes see it too, and code
// that read the variables earlier keeps the old paths.
Sandbox::Sandbox()
{
    // Remembered because code run in the sandbox may change the current folder.
    m_savedCurrent = QDir::currentPath();
    for (int i = 0; i < 3; ++i)
        m_saved[i] = qgetenv(kVariables[i]);
    // The folders are made before the variables name them, so code that expects them to exist
    // finds them.
    QDir().mkpath(dataHome());
    QDir().mkpath(tmp());
    QDir().mkpath(home());
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("TMPDIR", QFile::encodeName(tmp()));
    qputenv("HOME", QFile::encodeName(home()));
}

// Puts back the current folder and the variables. The current folder goes first, so the process no
// longer stands in a folder that is about to be removed.
Sandbox::~Sandbox()
{
    QDir::setCurrent(m_savedCurrent);
    for (int i = 0; i < 3; ++i) {
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. Testing for null keeps the two apart: the first is unset again,
        // the second is set to empty.
        if (m_saved[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], m_saved[i]);
    }
    // A test may leave a mount behind; unmount before the folder is removed.
    const QStringList runs = QDir(tmp()).entryList({QStringLiteral("Orvexa_*")}, QDir::Dirs);
    for (const QString &run : runs) {
        // Each run folder may hold a mount at squashfs-root. With -z it is detached even while in
        // use, and with -q a folder without a mount causes no message. The exit status is ignored
        // for the same reason.
        QProcess::execute(QStringLiteral("fusermount"),
                          {QStringLiteral("-u"), QStringLiteral("-q"), QStringLiteral("-z"),
                           tmp() + QLatin1Char('/') + run + QStringLiteral("/squashfs-root")});
    }
}

// Runs mount with the arguments as given; target is used only for unmounting later. Exit status 0
// counts as mounted, and error holds whatever mount printed, trimmed.
Mount::Mount(const QStringList &arguments, const QString &target) : m_target(target)
{
    QByteArray output;
    m_mounted = run(QStringLiteral("mount"), arguments, &output) == 0;
    m_error = QString::fromLocal8Bit(output).trimmed();
}

// Unmounts only what was mounted. If that fails, for instance because a file in it is still open,
// -l detaches it now and lets the kernel finish later. An empty target means there is nothing to
// undo.
Mount::~Mount()
{
    if (m_mounted && !m_target.isEmpty() && run(QStringLiteral("umount"), {m_target}) != 0)
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_target});
}

// Mounts something over the folder that makes writing to it fail. For "full" it is a tmpfs with
// one inode, which its root folder takes, so no file can be made in it. For "filling" it has 256
// MiB of room until fill() is called. Any other fault binds the folder to itself, so that a change
// of mount options reaches this folder and not the file system around it.
FaultyFolder::FaultyFolder(const QString &folder, const QString &fault)
    : m_folder(folder), m_mount(fault == QLatin1String("full")
                                    ? QStringList{"-t", "tmpfs", "-o", "size=1m,nr_inodes=1", "tmpfs", folder}
                                : fault == QLatin1String("filling")
                                    ? QStringList{"-t", "tmpfs", "-o", "size=256m", "tmpfs", folder}
                                    : QStringList{"--bind", folder, folder},
                                folder)
{
    // A remount has nothing of its own to undo: unmounting the bind mount undoes it.
    if (fault == QLatin1String("read-only") && m_mount.isMounted())
        m_readOnly = std::make_unique<Mount>(QStringList{"-o", "remount,bind,ro", folder}, QString());
}

// Takes away the room that is left, by shrinking the tmpfs to its present use. It returns false
// when the folder is not mounted, its figures cannot be read or mount refuses.
bool FaultyFolder::fill()
{
    // A tmpfs shrinks to exactly what it holds, blocks and inodes alike: not a byte or a file more.
    struct statvfs disk;
    if (!m_mount.isMounted() || ::statvfs(QFile::encodeName(m_folder).constData(), &disk) != 0)
        return false;
    // Used blocks times block size, and used inodes. With 65536 blocks of 4096 bytes, 65000 of
    // them free, that is 536 * 4096 = 2195456 bytes. A smaller size would be refused, since a
    // tmpfs cannot be remounted below what it holds.
    const QString size = QStringLiteral("remount,size=%1,nr_inodes=%2")
                             .arg(quint64(disk.f_blocks - disk.f_bfree) * disk.f_frsize)
                             .arg(quint64(disk.f_files - disk.f_ffree));
    return run(QStringLiteral("mount"), {QStringLiteral("-o"), size, m_folder}) == 0;
}

// Undoes fill(): the same mount grows back to 256 MiB with its files untouched, so a test can go
// on after the disk was full.
bool FaultyFolder::room()
{
    return m_mount.isMounted() &&
           run(QStringLiteral("mount"),
               {QStringLiteral("-o"), QStringLiteral("remount,size=256m,nr_inodes=100000"), m_folder}) == 0;
}

// Collects all Qt messages of the process while it lives. Only one may exist at a time, because
// the list and the previous handler are single globals. The lock is held over both steps, so a
// message from another thread waits until the list and the previous handler are both set.
LogCapture::LogCapture()
{
    QMutexLocker lock(&logMutex);
    logLines = new QStringList;
    previousHandler = qInstallMessageHandler(collect);
}

LogCapture::~LogCapture()
{
    // The old handler goes back first, so no new message comes in. A thread that is already inside
    // collect then either appends before the list is deleted or finds it null.
    qInstallMessageHandler(previousHandler);
    QMutexLocker lock(&logMutex);
    delete logLines;
    logLines = nullptr;
}

// Returns a copy made under the lock, since other threads may append while the caller reads.
QStringList LogCapture::lines() const
{
    QMutexLocker lock(&logMutex);
    return *logLines;
}

// Looks for the text within each line, with case counting. It works on the copy from lines(), so
// logging is not held up during the search.
bool LogCapture::contains(const QString &text) const
{
    const QStringList all = lines();
    for (const QString &line : all) {
        if (line.contains(text))
            return true;
    }
    return false;
}

// Loads a package and waits up to a minute for its end. With LoadExpect::Finished it is enough
// that the load ended, even with an error; otherwise the load error must be empty as well.
bool loadAndWait(AppImage &package, const QString &path, LoadExpect expect)
{
    // The spy is connected before load() is called, or the signal could be missed. After the first
    // signal, wait(50) has to time out: a second announcement within 50 ms makes the result false.
    QSignalSpy finished(&package, &AppImage::loadFinish);
    package.load(path);
    // Every load ends with exactly one announcement.
    if (!finished.wait(60000) || finished.count() != 1 || finished.wait(50))
        return false;
    return expect == LoadExpect::Finished || package.loadError().isEmpty();
}

QString fixture(const QString &fileName)
{
    return QStringLiteral(ORVEXA_FIXTURE_DIR) + QLatin1Char('/') + fileName;
}

// Builds a package with the Python fixture tool and waits for it. Only the "elf" kind is given the
// stub program. On failure error receives all the tool printed, both channels in one; on success
// it is left as it was.
bool makePackage(const QString &out, const QString &kind, const QStringList &options, QString *error)
{
    QStringList arguments{QStringLiteral(ORVEXA_FIXTURE_TOOL), QStringLiteral("--kind"), kind,
                          QStringLiteral("--out"), out};
    if (kind == QLatin1String("elf"))
        arguments << QStringLiteral("--stub") << QStringLiteral(ORVEXA_FIXTURE_STUB);
    arguments << options;
    QByteArray output;
    const int code = run(QStringLiteral("python3"), arguments, &output);
    if (code != 0 && error)
        *error = QString::fromUtf8(output);
    return code == 0;
}

bool writePng(const QString &path, const QColor &color, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before it is saved.
    image.fill(color);
    QDir().mkpath(QFileInfo(path).path());
    return image.save(path, "PNG");
}

// Writes a small icon theme and makes it the current one for the whole process; nothing here
// switches back. A key "demo" becomes orvexa-test/128/apps/demo.png below root. After the first
// failed write no more icons are written, but the theme is set all the same.
bool writeIconTheme(const QString &root, const QMap<QString, QColor> &icons)
{
    const QString theme = root + QStringLiteral("/orvexa-test");
    // Directories must name the folder the pictures go to, and Size must match their 128 pixels,
    // because Qt finds icons through this index alone.
    bool ok = writeFile(theme + QStringLiteral("/index.theme"),
                        "[Icon Theme]\nName=orvexa-test\nDirectories=128/apps\n\n[128/apps]\nSize=128\n");
    for (auto it = icons.cbegin(); it != icons.cend(); ++it)
        ok = ok && writePng(theme + QStringLiteral("/128/apps/") + it.key() + QStringLiteral(".png"),
                            it.value(), QSize(128, 128));
    QIcon::setThemeSearchPaths({root});
    QIcon::setThemeName(QStringLiteral("orvexa-test"));
    return ok;
}

// Replaces the file's content and makes missing parent folders first. Fewer bytes taken than given
// counts as failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

// Gets at the rows by selecting them all and reading the selection, then clears it, so a selection
// made before the call is lost. An item that is not a RegFileItem would appear as null in the
// list.
QList<RegFileItem *> fileTypeRows(RegFileView *view)
{
    view->selectAllItems();
    QList<RegFileItem *> items;
    const QList<Dtk::Widget::DSimpleListItem *> all = view->getSelections();
    for (Dtk::Widget::DSimpleListItem *item : all)
        items << qobject_cast<RegFileItem *>(item);
    view->clearSelections();
    return items;
}

// An unreadable file and an empty one both give an empty array; a test that must tell them apart
// has to check that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The size du counts for the tree, in bytes, or -1 when du fails or takes over a minute.
qint64 duBytes(const QString &path)
{
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-sb"), path});
    if (!du.waitForFinished(60000) || du.exitCode() != 0)
        return -1;
    bool ok = false;
    // du prints the number, a tab and the path, such as 4096, tab, /tmp/x; the part before the tab
    // is the number.
    const qint64 bytes = du.readAllStandardOutput().split('\t').value(0).toLongLong(&ok);
    return ok ? bytes : -1;
}

namespace {
// Appends one line per entry, going down into folders depth first. Sorting by name makes two
// snapshots of an unchanged tree equal line by line.
void snapshotInto(const QString &dir, const QStringList &skip, QStringList &out)
{
    const QStringList names = QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir + QLatin1Char('/') + name;
        // Compared as a whole path, so a skipped entry must be written just as it is built here,
        // from root onwards. Skipping a folder leaves out all that is in it.
        if (skip.contains(path))
            continue;
        struct stat info;
        // lstat describes a link itself and not its target, so links are listed like files and
        // never followed out of the tree. An entry removed since the listing is noted instead of
        // ending the walk.
        if (lstat(QFile::encodeName(path).constData(), &info) != 0) {
            out << path + QStringLiteral(" vanished");
            continue;
        }
        // A folder changes with every entry made and removed in it; its entries tell what stayed.
        if (S_ISDIR(info.st_mode)) {
            // The mode is printed in octal with the type bits: a folder with rights 755 gives
            // 40755, a plain file with rights 644 gives 100644.
            out << QStringLiteral("%1 mode=%2").arg(path).arg(info.st_mode, 0, 8);
            snapshotInto(path, skip, out);
            continue;
        }
        // Nanoseconds are included so that a file rewritten with the same size within the same
        // second still shows as changed.
        out << QStringLiteral("%1 mode=%2 size=%3 mtime=%4.%5")
                   .arg(path)
                   .arg(info.st_mode, 0, 8)
                   .arg(info.st_size)
                   .arg(info.st_mtim.tv_sec)
                   .arg(info.st_mtim.tv_nsec);
    }
}
} // namespace

// Describes everything below root, but not root itself. Two snapshots taken before and after an
// action are equal if nothing was added, removed or altered between them. A root that cannot be
// listed gives an empty list.
QStringList treeSnapshot(const QString &root, const QStringList &skip)
{
    QStringList out;
    snapshotInto(root, skip, out);
    return out;
}

// Starts the server script and blocks until it has told its ports. Its error output goes to the
// test's own, while standard output stays readable here.
UpdateServer::UpdateServer(const QString &root, const QString &log, const QStringList &options)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral(ORVEXA_SOURCE_DIR "/tests/fixtures/update-server.py"), root,
                          QStringLiteral("--lifetime"), QStringLiteral("600")};
    if (!log.isEmpty())
        arguments << QStringLiteral("--log") << log;
    arguments << options;
    m_process.start(QStringLiteral("python3"), arguments);
    // The server prints its port once it listens, and its further ports on the next line.
    const int ports = options.contains(QStringLiteral("--ports"))
                          ? options.value(options.indexOf(QStringLiteral("--ports")) + 1).toInt()
                          : 1;
    // With --ports 3 two lines are expected, say 40001 and then 40002 40003, which makes three
    // entries in m_ports. With one port there is no second line to wait for.
    const int lines = ports > 1 ? 2 : 1;
    if (!m_process.waitForStarted())
        return;
    QByteArray said;
    // Output may come in pieces, so it is gathered until enough lines are complete. The loop also
    // ends when nothing arrives for 20 seconds or the server exits.
    while (said.count('\n') < lines && m_process.waitForReadyRead(20000))
        said += m_process.readAll();
    const QList<QByteArray> told = said.split('\n');
    for (int line = 0; line < lines && line < told.size(); ++line) {
        for (const QByteArray &port : told.at(line).trimmed().split(' '))
            m_ports << static_cast<quint16>(port.toUInt());
    }
    // Set only when as many ports were told as asked for. A server that printed nothing still
    // yields one entry, 0, so with a single port m_port is then 0.
    if (m_ports.size() == qMax(1, ports))
        m_port = m_ports.first();
}

// The address on one of several servers, counted from 0 in the order the ports were told. An index
// out of range gives port 0. The path is written without a leading slash.
QUrl UpdateServer::url(const QString &path, int server) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_ports.value(server)).arg(path));
}

// Sends a plain GET and returns the JSON object in the answer. Unlike in url(), the path needs its
// leading slash. No connection, or an answer that is not a JSON object, gives an empty object.
QJsonObject UpdateServer::inFlight(const QString &path) const
{
    // Asked over a connection of its own, outside any client under test.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!socket.waitForConnected(5000))
        return QJsonObject();
    socket.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // The request asks the server to close the connection, and the close ends this loop; there is
    // no need to read a content length.
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer += socket.readAll();
    // The body starts 4 bytes after the beginning of the blank line that ends the headers.
    return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
}

// -1 means that no number came back, so it cannot be mistaken for a count of 0.
int UpdateServer::mostInFlight() const
{
    return inFlight(QStringLiteral("/in-flight")).value(QStringLiteral("max")).toInt(-1);
}

// One number per port, in the order of m_ports. A port the answer does not mention counts as 0.
QList<int> UpdateServer::mostInFlightPerServer() const
{
    const QJsonObject perPort =
        inFlight(QStringLiteral("/in-flight")).value(QStringLiteral("maxPerPort")).toObject();
    QList<int> most;
    for (const quint16 port : m_ports)
        most << perPort.value(QString::number(port)).toInt(0);
    return most;
}

// The reply is not looked at, but it is waited for, so the request has been dealt with before the
// next one is made.
void UpdateServer::resetInFlight() const
{
    inFlight(QStringLiteral("/in-flight/reset"));
}

UpdateServer::~UpdateServer()
{
    // The server runs until it is stopped; waiting after the kill makes sure the process is gone
    // before m_process is destroyed.
    m_process.kill();
    m_process.waitForFinished();
}

// The address on the first server. An empty path gives the bare address with its closing slash.
QUrl UpdateServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path));
}

// Builds version N of the demo so that versions differ in little: each adds to the release list
// and brings one more NEWS file. Version 1 has no NEWS file, version 3 has NEWS-2 and NEWS-3 and
// lists releases 3, 2 and 1.
bool makeDemoVersion(const QString &out, int version, const QStringList &options, QString *error,
                     const QString &kind)
{
    QTemporaryDir content;
    QByteArray library(1500 * 1000, '\0');
    // The fixed seed gives the same 1500000 bytes, filled as 375000 words, for each version. An
    // update can therefore reuse this part of the older package, and random data keeps its size
    // when compressed.
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(library.data()), library.size() / 4);
    if (!content.isValid() || !QDir().mkpath(QFileInfo(out).path()) ||
        !writeFile(content.filePath(QStringLiteral("usr/lib/libdemo.so")), library) ||
        !writeFile(content.filePath(QStringLiteral("AppRun")), "#!/bin/sh\nexec usr/bin/demo \"$@\"\n") ||
        !writePng(content.filePath(QStringLiteral("usr/share/icons/hicolor/48x48/apps/demo.png")),
                  Qt::darkCyan, QSize(48, 48))) {
        if (error)
            *error = QStringLiteral("cannot write the demo's content");
        return false;
    }
    const QString entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Demo\nExec=demo\nIcon=demo\n"
                       "Categories=Network;\nX-AppImage-Version=%1\n")
            .arg(version);
    QStringList arguments{QStringLiteral("--content"), content.path(), QStringLiteral("--file"),
                          QStringLiteral("demo.desktop"), entry};
    // The releases as the metainfo lists them, newest first.
    QString releases;
    for (int step = version; step >= 1; --step)
        releases += QStringLiteral("<release version=\"%1\"><description><p>Version %1: faster.</p>"
                                   "</description></release>")
                        .arg(step);
    arguments << QStringLiteral("--file") << QStringLiteral("usr/share/metainfo/demo.appdata.xml")
              << QStringLiteral("<component type=\"desktop-application\"><id>demo</id><name>Demo</name>"
                                "<summary>A demo</summary><releases>%1</releases></component>")
                     .arg(releases);
    for (int step = 2; step <= version; ++step)
        arguments << QStringLiteral("--file") << QStringLiteral("usr/share/demo/NEWS-%1").arg(step)
                  << QStringLiteral("Version %1: faster.\n").arg(step);
    // The caller's options come after the demo's own. content is deleted on return, which is late
    // enough because makePackage waits for the tool to end.
    return makePackage(out, kind, arguments + options, error);
}

// Makes a key that can only sign and returns its fingerprint, or an empty string on failure.
// GNUPGHOME stays set afterwards, so gpg started later by this process, for signing or checking,
// uses the same keyring.
QString makeSigningKey(const QString &gnupgHome, const QString &name)
{
    // Never the user's own keyring.
    if (!QDir().mkpath(gnupgHome) ||
        !QFile::setPermissions(gnupgHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QString();
    qputenv("GNUPGHOME", QFile::encodeName(gnupgHome));
    // Both %1 are replaced by the name, so a key made for "demo" can be chosen by its mail address
    // when a package is signed.
    const QString uid = QStringLiteral("Orvexa Test %1 <%1@orvexa.test>").arg(name);
    if (run(QStringLiteral("gpg"), {QStringLiteral("--batch"), QStringLiteral("--passphrase"), QString(),
                                    QStringLiteral("--quick-gen-key"), uid, QStringLiteral("ed25519"),
                                    QStringLiteral("sign"), QStringLiteral("never")}) != 0)
        return QString();
    QByteArray listing;
    run(QStringLiteral("gpg"),
        {QStringLiteral("--batch"), QStringLiteral("--with-colons"), QStringLiteral("--list-keys"), uid},
        &listing);
    for (const QByteArray &line : listing.split('\n')) {
        // In the colon format the fingerprint is field 9 counted from 0, so fpr followed by nine
        // colons and the hex digits. The first such line belongs to the primary key.
        if (line.startsWith("fpr:"))
            return QString::fromLatin1(line.split(':').value(9));
    }
    return QString();
}

// Writes the zsync control file for file to out, with url stored in it as the place to fetch the
// full file from. It needs zsyncmake in the path; what that prints is logged only on failure.
bool makeControlFile(const QString &file, const QString &url, const QString &out,
                     const QStringList &extraArguments)
{
    QByteArray output;
    const int code = run(
        QStringLiteral("zsyncmake"),
        QStringList{QStringLiteral("-u"), url, QStringLiteral("-o"), out} << extraArguments << file, &output);
    if (code != 0)
        qWarning() << "zsyncmake:" << output;
    return code == 0;
}

// The environment for running the program as a command without a display and in a known language.
// LANGUAGE is removed because gettext prefers it to LC_ALL. The extra assignments come last, so
// they can put back or replace any of these.
QProcessEnvironment orvexaEnvironment(const QString &language, const QStringList &extraEnvironment)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "ORVEXA_LANGUAGE"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("LANG"), language);
    environment.insert(QStringLiteral("LC_ALL"), language);
    for (const QString &assignment : extraEnvironment) {
        // Split at the first equals sign only, so A=b=c sets A to b=c.
        const int equals = assignment.indexOf(QLatin1Char('='));
        environment.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return environment;
}

// Runs the built program to its end and returns its status with both outputs kept apart. A crash
// gives the status -1. If it does not start or does not end within two minutes, the result is
// returned as it was created.
OrvexaRun runOrvexa(const QStringList &arguments, const QString &language,
                    const QStringList &extraEnvironment, const QString &workingDirectory)
{
    QProcess process;
    process.setProcessEnvironment(orvexaEnvironment(language, extraEnvironment));
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(ORVEXA_RUNTIME_DIR "/orvexa"), arguments);
    OrvexaRun result;
    if (!process.waitForFinished(120000))
        return result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Runs a program and waits for it, with standard and error output merged into one. It returns the
// exit code, or -1 when the program cannot be started, runs out of time or crashes, so callers
// just compare with 0. The extra assignments are added to the present environment, not put in its
// place.
int run(const QString &program, const QStringList &arguments, QByteArray *output,
        const QStringList &extraEnvironment, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!extraEnvironment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &assignment : extraEnvironment) {
            const int equals = assignment.indexOf(QLatin1Char('='));
            environment.insert(assignment.left(equals), assignment.mid(equals + 1));
        }
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    // After a timeout the process is killed and waited for, so none is left running behind the
    // test. output is not touched in this case.
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace TestSupport
