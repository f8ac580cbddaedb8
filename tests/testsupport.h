// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <QUrl>
#include <memory>

class AppImage;
class RegFileItem;
class RegFileView;

namespace TestSupport {

// A private world for one test: XDG_DATA_HOME, TMPDIR and HOME point into a
// fresh temporary folder, and are restored when the sandbox goes away.
class Sandbox
{
public:
    Sandbox();
    ~Sandbox();
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString dataHome() const { return root() + QStringLiteral("/data"); }
    QString tmp() const { return root() + QStringLiteral("/tmp"); }
    QString home() const { return root() + QStringLiteral("/home"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[3];
    QString m_savedCurrent;
};

// A mount for one test (root only); it goes away with the object, also when a check fails half-way.
// With an empty target nothing is unmounted: a remount has nothing of its own to undo.
class Mount
{
public:
    Mount(const QStringList &arguments, const QString &target);
    ~Mount();
    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QString m_target;
    bool m_mounted = false;
    QString m_error;
};

// A folder that fails for the object's life (root writes anywhere else): "read-only" binds it
// read-only, "full" puts a tmpfs with room for nothing more on it. "filling" puts a roomy tmpfs on it
// that fill() makes full of what it holds by then, and room() roomy again.
class FaultyFolder
{
public:
    FaultyFolder(const QString &folder, const QString &fault);
    bool fill();
    bool room();
    // False when this machine cannot mount at all: the test skips then.
    bool canMount() const { return m_mount.isMounted(); }
    bool isReady() const { return canMount() && (!m_readOnly || m_readOnly->isMounted()); }
    QString error() const { return m_readOnly ? m_readOnly->error() : m_mount.error(); }

private:
    QString m_folder;
    Mount m_mount;
    std::unique_ptr<Mount> m_readOnly;
};

// Collects the debug log while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
};

// What a test expects of a load besides its end.
enum class LoadExpect {
    Finished, // the load ended, whatever it found
    Readable, // the load ended and read the package without an error
};
// Loads `path` and waits for the load's end: exactly one announcement, within a minute.
bool loadAndWait(AppImage &package, const QString &path, LoadExpect expect = LoadExpect::Finished);

QString fixture(const QString &fileName);
// Builds a package with the fixture tool; `options` are its content options.
bool makePackage(const QString &out, const QString &kind, const QStringList &options,
                 QString *error = nullptr);
bool writePng(const QString &path, const QColor &color, const QSize &size = QSize(32, 32));
// Makes a small icon theme of 128 x 128 pictures, one per name, below `root` and makes it current.
bool writeIconTheme(const QString &root, const QMap<QString, QColor> &icons);
bool writeFile(const QString &path, const QByteArray &content);
// The rows of a file-type list, in order; the view's selection is left empty.
QList<RegFileItem *> fileTypeRows(RegFileView *view);
QByteArray readFile(const QString &path);
// What `du -sb` says `path` holds, in bytes; -1 when it cannot tell.
qint64 duBytes(const QString &path);
// Every entry below `root` (links not followed) with its kind, and for all but folders its size and
// modification time, leaving out the subtrees in `skip`: snapshots differ when anything was written there.
QStringList treeSnapshot(const QString &root, const QStringList &skip = {});
// The update test server (fixtures/update-server.py) serving `root` on 127.0.0.1 while it lives;
// with `log`, each answer appends a line "path<TAB>Range<TAB>body bytes" to that file.
// `options` go to the server as they are (--delay MS, --ports N).
class UpdateServer
{
public:
    explicit UpdateServer(const QString &root, const QString &log = QString(),
                          const QStringList &options = {});
    ~UpdateServer();
    bool isRunning() const { return m_port != 0; }
    QUrl url(const QString &path) const;
    // The same on the server's `server`th port (from 0), which a client takes for another server.
    QUrl url(const QString &path, int server) const;
    // What the server counted of the requests in flight: most at once in all, and per port by the
    // order of url(path, server); reset() starts the counts again.
    int mostInFlight() const;
    QList<int> mostInFlightPerServer() const;
    void resetInFlight() const;

private:
    QJsonObject inFlight(const QString &path) const;

    QProcess m_process;
    quint16 m_port = 0;
    QList<quint16> m_ports;
};

// Version `version` of a small program for the update tests, named "Demo", 1.5 MB: each version is the
// one before with one more small file in its payload, so that most of its blocks stay the same.
// `options` add to the fixture tool's (update information, signing, ...); `kind` is "elf" or "iso".
bool makeDemoVersion(const QString &out, int version, const QStringList &options, QString *error = nullptr,
                     const QString &kind = QStringLiteral("elf"));

// Makes a throw-away signing key for `name` (as "<name>@orvexa.test") in the keyring folder `gnupgHome`,
// which becomes GNUPGHOME for this process and the fixture tool; returns its fingerprint, or "".
QString makeSigningKey(const QString &gnupgHome, const QString &name);

// Writes the zsync control file of `file` to `out` with zsyncmake, naming `url` as the file's URL.
bool makeControlFile(const QString &file, const QString &url, const QString &out,
                     const QStringList &extraArguments = {});

// What a run of the real program gave.
struct OrvexaRun
{
    int status = -1; // -1 when it did not end normally within two minutes
    QString out;
    QString err;
};
// Runs the program's command line as a user would over ssh: no display, no platform chosen for it,
// in `language`, with the sandbox's environment plus `extraEnvironment` ("NAME=value"), in
// `workingDirectory` when one is given (relative paths in `arguments` are taken from there).
OrvexaRun runOrvexa(const QStringList &arguments, const QString &language = QStringLiteral("zh_CN.UTF-8"),
                    const QStringList &extraEnvironment = {}, const QString &workingDirectory = QString());
// The environment runOrvexa() gives the program, for a test that starts it itself.
QProcessEnvironment orvexaEnvironment(const QString &language = QStringLiteral("zh_CN.UTF-8"),
                                      const QStringList &extraEnvironment = {});

// Runs a program to its end; returns its exit code, -1 when it could not run.
int run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
        const QStringList &extraEnvironment = {}, int timeoutMs = 60000);

} // namespace TestSupport
