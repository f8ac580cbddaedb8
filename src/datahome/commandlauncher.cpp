// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandlauncher.h"

#include "fileops.h"
#include "packageinfo.h"
#include "shellwords.h"
#include "systemtools.h"
#include "transaction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CommandLauncher {

namespace {

// Builds, recognises and vets the small shell scripts that put an installed program on PATH. The
// name checks settle what a command may be called, and the PATH checks tell what it would hide and
// whether its folder is searched. place() does the writing: it builds the script with text(), asks
// mayPlace() whether the spot may be taken, announces the step to the transaction and then writes.
// text() and packageIn() are two ends of one format: packageIn() must go on accepting what text()
// wrote earlier, or launchers already on disk count as foreign files.
const QByteArray kFirstLine = "#!/bin/sh";
const QByteArray kMarker = "# orvexa-command:";
// A launcher is three short lines; a file far larger is somebody else's.
constexpr int kReadLimit = 16384;

QString tr(const char *text)
{
    return QCoreApplication::translate("CommandLauncher", text);
}

QByteArray shellQuoted(const QString &word)
{
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // one closes the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    return '\'' + word.toUtf8().replace('\'', "'\\''") + '\'';
}

bool lexists(const QString &path)
{
    struct stat info;
    // lstat looks at the link itself, so a link that points nowhere still counts as something
    // there.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Writes `content` beside `path` and moves it into place in one step, so that the command is never
// seen half-written: over the file there (`replace`) or only where there is none.
bool writeLauncher(const QString &path, const QByteArray &content, bool replace)
{
    // In the same folder as the target, because rename and link work only within one file system.
    // The process id keeps two running instances apart.
    const QString aside = QFileInfo(path).path() + QLatin1Char('/') + QLatin1String(FileOps::kWritingPrefix) +
                          QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                          QFileInfo(path).fileName();
    const QByteArray nativeAside = QFile::encodeName(aside);
    ::unlink(nativeAside.constData());
    // O_EXCL insists on a new file; a leftover of the same name was cleared just above. The mode,
    // less the umask, makes the script executable.
    const int out = ::open(nativeAside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    if (out < 0)
        return false;
    const bool written = ::write(out, content.constData(), size_t(content.size())) == content.size();
    // A write error may surface only at close, so a failing close counts as well, but it does not
    // overwrite the error of a write that failed first.
    int error = errno;
    if (::close(out) != 0 && written)
        error = errno;
    else if (written)
        error = 0;
    const QByteArray nativePath = QFile::encodeName(path);
    if (error == 0) {
        // rename puts the new file over the old one in a single step. link fails with EEXIST when
        // the name is taken, so a file that appeared since the caller looked is not overwritten.
        if (replace ? ::rename(nativeAside.constData(), nativePath.constData()) == 0
                    : ::link(nativeAside.constData(), nativePath.constData()) == 0) {
            // After link the file has two names and the temporary one must go; after rename that
            // name is already gone.
            if (!replace)
                ::unlink(nativeAside.constData());
            return true;
        }
        error = errno;
    }
    ::unlink(nativeAside.constData());
    // The unlink above may change errno, and place() reports the cause from it.
    errno = error;
    return false;
}

} // namespace

bool isValidName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('.')) ||
        name.startsWith(QLatin1Char('-')))
        return false;
    // Only ASCII passes, so 64 characters are also 64 bytes, and without a slash the name cannot
    // lead out of the commands folder.
    for (const QChar c : name) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           QStringLiteral("._+-").contains(c);
        if (!plain)
            return false;
    }
    return true;
}

QString nameRule(const QString &name)
{
    return tr("“%1”不能用作命令名称：命令名称只能由字母、数字和 . _ + - 组成，不能以 . 或 - 开头，最长 64 "
              "个字符。")
        .arg(name);
}

bool isReserved(const QString &name)
{
    // Those a user or a script types with a password or a key at hand, those every shell script and
    // every entry of ours runs, and ours.
    static const QStringList system{
        QStringLiteral("sudo"),    QStringLiteral("su"),  QStringLiteral("doas"),
        QStringLiteral("pkexec"),  QStringLiteral("ssh"), QStringLiteral("passwd"),
        QStringLiteral("login"),   QStringLiteral("sh"),  QStringLiteral("bash"),
        QStringLiteral("dash"),    QStringLiteral("env"), QStringLiteral("python"),
        QStringLiteral("python3"), QStringLiteral("gpg"), QStringLiteral("gpgv"),
        QStringLiteral("orvexa")};
    const QString folded = name.toLower();
    return system.contains(folded) || SystemTools::names().contains(folded) ||
           folded.startsWith(QLatin1String("orvexa-"));
}

QString reservedRule(const QString &name)
{
    return tr("“%1”不能用作命令名称：系统或 Orvexa 要用到这个命令，放在 PATH 中会顶替它。").arg(name);
}

QString suggestedName(const PackageInfo &info, QString *reserved)
{
    QString name = QFileInfo(info.program).fileName();
    // AppRun is a valid name but would be the same for many packages. The package's own name then
    // steps in, so "My App" gives "my-app".
    if (!isValidName(name) || name.compare(QLatin1String("AppRun"), Qt::CaseInsensitive) == 0) {
        name = info.name.trimmed().toLower();
        name.replace(QLatin1Char(' '), QLatin1Char('-'));
        if (!isValidName(name))
            return QString();
    }
    if (!isReserved(name))
        return name;
    // A reserved name ends the search: a program file called "bash" gives an empty result and
    // *reserved "bash", without trying the package's name. An untouched *reserved means that no
    // valid name was found.
    if (reserved)
        *reserved = name;
    return QString();
}

QString hiddenProgram(const DataHome &layout, const QString &name, const QByteArray &pathVariable)
{
    if (!isValidName(name))
        return QString();
    const QString commands = QDir::cleanPath(layout.commands());
    const QString resolvedCommands = QFileInfo(commands).canonicalFilePath();
    // Folders are tried in PATH order, so the result is the first match outside the commands
    // folder, whether that entry stands before or after it.
    for (const QString &entry : QString::fromLocal8Bit(pathVariable).split(QLatin1Char(':'))) {
        // A relative folder is found from wherever the shell happens to be: nothing to tell of here.
        if (!QDir::isAbsolutePath(entry) || QDir::cleanPath(entry) == commands ||
            (!resolvedCommands.isEmpty() && QFileInfo(entry).canonicalFilePath() == resolvedCommands))
            continue;
        const QString candidate = QDir::cleanPath(entry) + QLatin1Char('/') + name;
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return candidate;
    }
    return QString();
}

QString hidingRule(const QString &name, const QString &program)
{
    // Both values go in with one call, so a "%1" or "%2" inside a name or path is not itself
    // replaced.
    return tr("命令“%1”会遮住 PATH 中已有的 %2：在终端中输入 %1 将不再启动它。").arg(name, program);
}

QByteArray text(const DataHome &layout, const QString &package, const QString &home)
{
    // The package and home paths are fixed when the script is written; "$@" passes on the user's
    // arguments with their spaces intact.
    return kFirstLine + '\n' + kMarker +
           " starts an AppImage that Orvexa installed; uninstalling the program removes this file.\n"
           "exec python3 " +
           shellQuoted(layout.launcherScript()) + " --command " + shellQuoted(package) + ' ' +
           shellQuoted(home) + " \"$@\"\n";
}

QString packageIn(const QByteArray &text)
{
    const int first = text.indexOf('\n');
    const int second = first < 0 ? -1 : text.indexOf('\n', first + 1);
    // Needs two complete lines and a final newline, so a launcher cut short is not taken for ours.
    if (second < 0 || text.left(first) != kFirstLine || !text.mid(first + 1).startsWith(kMarker) ||
        !text.endsWith('\n'))
        return QString();
    // The command line, read whole: a quoted path may hold a line break of its own.
    bool split = false;
    const QStringList words = ShellWords::split(QString::fromUtf8(text.mid(second + 1).chopped(1)), &split);
    // The seven words are exec, python3, script, --command, package, home and $@. The script and
    // home paths are not compared, so a launcher written with other paths is still recognised.
    if (!split || words.size() != 7 || words.at(0) != QLatin1String("exec") ||
        words.at(3) != QLatin1String("--command") || words.at(6) != QLatin1String("$@"))
        return QString();
    return words.at(4);
}

QString packageOf(const QString &path)
{
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a named pipe without a writer
    // from hanging it.
    const int in =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return QString();
    QByteArray content;
    struct stat info;
    // Checked on the open descriptor, so the file examined is the file read. Anything that is not
    // regular or is over the limit leaves the content empty, which packageIn() turns into an empty
    // name.
    if (::fstat(in, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kReadLimit) {
        content.resize(int(info.st_size));
        if (::read(in, content.data(), size_t(content.size())) != content.size())
            content.clear();
    }
    ::close(in);
    return packageIn(content);
}

bool folderOnPath(const DataHome &layout, const QByteArray &pathVariable)
{
    const QString folder = QDir::cleanPath(layout.commands());
    // Empty when the folder does not exist yet; then only the spelling is compared, so a folder
    // still to be made can already be found on PATH.
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    for (const QString &entry : QString::fromLocal8Bit(pathVariable).split(QLatin1Char(':'))) {
        if (entry.isEmpty())
            continue;
        if (QDir::cleanPath(entry) == folder ||
            (!resolved.isEmpty() && QFileInfo(entry).canonicalFilePath() == resolved))
            return true;
    }
    return false;
}

bool mayPlace(const QString &path, const QString &replaceable, QString *error)
{
    if (!lexists(path))
        return true;
    const QString owner = packageOf(path);
    // An empty owner means a foreign file and an empty `replaceable` means nothing may be
    // replaced, so two empty names must not count as a match.
    if (!owner.isEmpty() && !replaceable.isEmpty() && owner == replaceable)
        return true;
    qDebug() << "COMMAND-ERROR:命令已存在" << path << owner;
    *error = owner.isEmpty()
                 ? tr("%1 已存在，它不是 Orvexa 放置的命令。请换一个命令名称。").arg(path)
                 : tr("命令“%1”已属于另一个已安装的程序。请换一个命令名称。").arg(QFileInfo(path).fileName());
    return false;
}

bool place(const DataHome &layout, Transaction &transaction, const QString &path, const QString &package,
           const QString &home, const QString &replaceable, QString *error)
{
    const QString name = QFileInfo(path).fileName();
    const QByteArray content = text(layout, package, home);
    if (!mayPlace(path, replaceable, error))
        return false;
    const bool there = lexists(path);
    if (there) {
        // A launcher that already says the same is left alone, and the transaction gets no step
        // for it.
        QFile current(path);
        if (current.open(QIODevice::ReadOnly) && current.read(kReadLimit) == content)
            return true;
    }
    const auto cannot = [&](int code) {
        // The code arrives as an argument, so errno is read before the logging can change it.
        qDebug() << "COMMAND-ERROR:写入命令" << path << code;
        *error = tr("无法写入命令 %1：%2").arg(path, FileOps::errorText(code));
        return false;
    };
    if (there) {
        // The launcher replaced stays under a second name until the change is visible.
        const QString backup = layout.commands() + QStringLiteral("/.orvexa-old-") +
                               QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') + name;
        ::unlink(QFile::encodeName(backup).constData());
        // Announced before the backup is linked or the launcher changed, so the transaction knows
        // of the step when either fails.
        if (!transaction.willReplace(path, backup)) {
            *error = transaction.error();
            return false;
        }
        // The backup is a second name for the old file. The rename in writeLauncher() moves only
        // `path` to the new file, so the old content lives on under the backup name.
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) != 0 ||
            !writeLauncher(path, content, true))
            return cannot(errno);
        return true;
    }
    // The folders made for it are taken back with it while they stay empty.
    QStringList missing;
    // Walks up to the first folder that exists, or to the home folder, and lists the outermost
    // first: without ~/.local the list is ~/.local, then ~/.local/bin.
    for (QString folder = QDir::cleanPath(layout.commands());
         folder.size() > 1 && folder != QDir::homePath() && !lexists(folder);
         folder = QFileInfo(folder).path())
        missing.prepend(folder);
    if (!transaction.willCreate(missing + QStringList{path})) {
        *error = transaction.error();
        return false;
    }
    // Asks for no replacement: mayPlace() found the spot empty, and a file that turned up since
    // makes this fail.
    if (!FileOps::makeFolders(layout.commands()) || !writeLauncher(path, content, false))
        return cannot(errno);
    return true;
}

} // namespace CommandLauncher
