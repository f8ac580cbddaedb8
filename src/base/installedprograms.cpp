/*
 * Finds the programs installed under a DataHome by scanning its desktop entries, and removes them
 * together with the files their install records list. list() accepts an entry by its Exec line and
 * joins it to the JSON record named after the package copy; find() searches that list, and
 * uninstall() takes such a program apart. Removal goes from entry to package copy, recorded files
 * and record, so a failure on the way leaves the record in place. Nothing is cached between calls:
 * each lookup reads the disk again.
 */
#include "installedprograms.h"

#include "desktopentry.h"
#include "fileops.h"
#include "shortcommand.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace InstalledPrograms {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("InstalledPrograms", text);
}

// Removes a file or an empty name; a path that is already gone counts as removed.
bool removePath(const QString &path, QString *why)
{
    // unlink() acts on the name itself: a symbolic link is removed while its target stays, and a
    // directory is refused and reported. `why` is written only on failure.
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) == 0 || errno == ENOENT)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

QList<InstalledProgram> list(const DataHome &layout, const QString &locale)
{
    QList<InstalledProgram> programs;
    // The trailing slash keeps sibling folders out: with packages in /d/pkg, a copy at
    // /d/pkg-old/x must not match.
    const QString packagesPrefix = layout.packages() + QLatin1Char('/');
    const QStringList entries = QDir(layout.entries()).entryList({QStringLiteral("*.desktop")}, QDir::Files);
    for (const QString &fileName : entries) {
        const QString path = layout.entries() + QLatin1Char('/') + fileName;
        bool ok = false;
        const DesktopEntry::File entry = DesktopEntry::File::read(path, &ok);
        const QString group = QStringLiteral("Desktop Entry");
        const QStringList exec = DesktopEntry::splitExec(entry.value(group, QStringLiteral("Exec")));
        // Ours: python3 <launcher script> <package copy> <home> [arguments]
        if (!ok || exec.size() < 4 || exec.at(1) != layout.launcherScript() ||
            !exec.at(2).startsWith(packagesPrefix))
            continue;
        InstalledProgram program;
        program.entry = path;
        // Only these two positions are used; whatever follows the fourth word is an argument of
        // the program and is ignored here.
        program.package = exec.at(2);
        program.home = exec.at(3);
        program.name = entry.localized(group, QStringLiteral("Name"), locale);
        program.icon = entry.value(group, QStringLiteral("Icon"));
        bool exists = false;
        bool readable = false;
        program.record = readRecord(layout, program.package, &exists, &readable);
        // A missing record also reads as ok, so both flags are needed before uninstall() may act
        // on the recorded files.
        program.hasRecord = exists && readable;
        programs.append(program);
    }
    std::sort(programs.begin(), programs.end(), [](const InstalledProgram &a, const InstalledProgram &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return programs;
}

InstalledProgram find(const DataHome &layout, const QString &name, const QString &locale, bool *found)
{
    // Each program is tested against all three names before the next one is looked at, so when
    // several match, the first in list()'s sorted order wins.
    for (const InstalledProgram &program : list(layout, locale)) {
        if (QFileInfo(program.entry).completeBaseName() == name || program.name == name ||
            program.record.name == name) {
            *found = true;
            return program;
        }
    }
    *found = false;
    return InstalledProgram();
}

InstallRecord readRecord(const DataHome &layout, const QString &package, bool *exists, bool *ok)
{
    const QString path = layout.recordFile(QFileInfo(package).fileName());
    // exists() follows links and is false for a dangling one; the isSymLink() test makes such a
    // link count as a record that is there but unreadable, not as an absent one.
    QFile file(path);
    *exists = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    *ok = false;
    if (!*exists) {
        *ok = true;
        return InstallRecord();
    }
    // The file type is checked before opening, so that a folder or a fifo under the record's name
    // is never opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return InstallRecord();
    // Reads at most 1 << 20 = 1048576 bytes; a longer document is cut off there and fails to
    // parse.
    const InstallRecord record = InstallRecord::fromJson(file.read(1 << 20), ok);
    // A record speaks only for the package copy it is named after.
    if (*ok && record.package != package)
        *ok = false;
    return *ok ? record : InstallRecord();
}

bool writeRecord(const DataHome &layout, const InstallRecord &record)
{
    // The file name is derived exactly as in readRecord(), from the last part of the package path;
    // the two must stay in step or records are no longer found.
    return QDir().mkpath(layout.records()) &&
           FileOps::writeReplacing(layout.recordFile(QFileInfo(record.package).fileName()), record.toJson());
}

namespace {

bool namedByAnEntry(const DataHome &layout, const QString &icon)
{
    const QDir entries(layout.entries());
    for (const QString &name : entries.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
        bool ok = false;
        if (DesktopEntry::readValue(entries.filePath(name), QStringLiteral("Icon"), &ok) == icon && ok)
            return true;
    }
    return false;
}

} // namespace

QStringList removeMadeFiles(const DataHome &layout, const InstallRecord &record)
{
    QStringList failed;
    QStringList files = record.files;
    // An icon may be shared, so it goes only when no entry left on disk names it. uninstall()
    // deletes its own entry before coming here; while a program's entry still names the icon, the
    // icon stays.
    if (!record.icon.isEmpty() && !namedByAnEntry(layout, record.icon))
        files.prepend(record.icon);
    // One failure does not stop the loop: the remaining files are still tried, and each failure
    // adds one "path: reason" line.
    for (const QString &file : qAsConst(files)) {
        QString why;
        if (!removePath(file, &why))
            failed << file + QStringLiteral(": ") + why;
    }
    return failed;
}

QStringList uninstall(const DataHome &layout, const InstalledProgram &program, bool purgeHome, bool *removed)
{
    QString why;
    *removed = false;
    // The entry goes first: if it cannot be removed, nothing else is touched and *removed stays
    // false, so the program remains whole and listed.
    if (!removePath(program.entry, &why)) {
        qDebug() << "UNINSTALL-ERROR:删除快捷方式" << program.entry << why;
        return {program.entry + QStringLiteral(": ") + why};
    }
    *removed = true;
    QStringList failed;
    if (!removePath(program.package, &why))
        failed << program.package + QStringLiteral(": ") + why;
    if (program.hasRecord) {
        failed << removeMadeFiles(layout, program.record);
        // Kept while anything it lists is left, so that the next start can finish the work.
        if (failed.isEmpty() && !removePath(layout.recordFile(QFileInfo(program.package).fileName()), &why))
            failed << layout.recordFile(QFileInfo(program.package).fileName()) + QStringLiteral(": ") + why;
    }
    if (purgeHome && !program.home.isEmpty() && QFileInfo(program.home).isDir() &&
        !QDir(program.home).removeRecursively())
        failed << program.home + QStringLiteral(": ") + tr("无法删除其中的全部文件");
    for (const QString &line : qAsConst(failed))
        qDebug() << "UNINSTALL-WARRING:" << line;
    // Runs even when some files were left behind, because the entry is already gone and the
    // databases have to follow.
    refreshDatabases(layout);
    return failed;
}

void refreshDatabases(const DataHome &layout)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This variable makes update-mime-database skip its fsync calls, which would slow the update
    // down.
    environment.insert(QStringLiteral("PKGSYSTEM_ENABLE_FSYNC"), QStringLiteral("0"));
    if (QFileInfo(layout.mime() + QStringLiteral("/packages")).isDir())
        ShortCommand::run(QStringLiteral("update-mime-database"), {layout.mime()}, environment);
    if (QFileInfo(layout.entries()).isDir())
        ShortCommand::run(QStringLiteral("update-desktop-database"), {layout.entries()});
}

qint64 diskUsage(const QString &path)
{
    const QFileInfo info(path);
    // A plain file yields its own size; a link or a missing path yields 0.
    if (!info.isDir() || info.isSymLink())
        return info.exists() && !info.isSymLink() ? info.size() : 0;
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // size() of a link reports its target, which may lie outside the tree or be counted
        // already, so links are left out.
        if (!it.fileInfo().isSymLink())
            total += it.fileInfo().size();
    }
    return total;
}

} // namespace InstalledPrograms
