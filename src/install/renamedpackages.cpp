// SPDX-License-Identifier: GPL-3.0-or-later
#include "renamedpackages.h"

#include "commandlauncher.h"
#include "core.h"
#include "desktopentry.h"
#include "fileops.h"
#include "installedentry.h"
#include "packagescan.h"
#include "packagesignature.h"
#include "squashfsimage.h"
#include "transaction.h"
#include "updateinfo.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cerrno>

namespace {

const QString kMainGroup = QStringLiteral("Desktop Entry");

bool taken(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

} // namespace

RenamedPackages::RenamedPackages(const DataHome &layout) : m_layout(layout) {}

QList<RenamedPackages::Followed> RenamedPackages::follow(const DataHome &layout)
{
    RenamedPackages renamed(layout);
    QList<Followed> followed;
    if (!renamed.survey(nullptr))
        return followed;
    // A file two gone programs could have become is either's guess.
    QHash<QString, int> claims;
    for (const Gone &gone : qAsConst(renamed.m_gone)) {
        for (const QString &file : gone.matches)
            ++claims[file];
    }
    for (const Gone &gone : qAsConst(renamed.m_gone)) {
        const QString &from = gone.program.package;
        if (gone.matches.isEmpty())
            continue;
        if (gone.matches.size() > 1 || claims.value(gone.matches.first()) > 1) {
            qDebug() << "Renamed package left to the user:" << from << gone.matches;
            continue;
        }
        const QString to = layout.packageCopy(gone.matches.first());
        if (renamed.repoint(gone.program, gone.matches.first())) {
            qDebug() << "Renamed package followed:" << from << to;
            followed << Followed{gone.program.entry, from, to};
        }
    }
    return followed;
}

QSet<QString> RenamedPackages::candidates(const DataHome &layout, const QSet<QString> &referenced)
{
    RenamedPackages renamed(layout);
    QSet<QString> files;
    if (!renamed.survey(&referenced))
        return files;
    for (const Gone &gone : qAsConst(renamed.m_gone)) {
        for (const QString &file : gone.matches)
            files.insert(file);
    }
    return files;
}

bool RenamedPackages::survey(const QSet<QString> *referenced)
{
    // Two listings tell whether there is anything to do, which at nearly every start there is not.
    const QDir packages(m_layout.packages());
    const QStringList records = QDir(m_layout.records()).entryList({QStringLiteral("*.json")}, QDir::Files);
    if (records.isEmpty())
        return true;
    QSet<QString> present;
    for (const QString &file : packages.entryList(QDir::Files))
        present.insert(file);
    QStringList goneFiles;
    QSet<QString> vouched;
    for (const QString &record : records) {
        const QString file = record.chopped(5);
        if (present.contains(file))
            vouched.insert(file);
        else
            goneFiles << file;
    }
    QStringList unvouched;
    for (const QString &file : qAsConst(present)) {
        // A program's own updater names its file: one of the layout's names is never a copy.
        if (!vouched.contains(file) && DataHome::isPackageCopyName(file))
            unvouched << file;
    }
    if (goneFiles.isEmpty() || unvouched.isEmpty())
        return true;

    QSet<QString> read;
    if (!referenced) {
        if (!readReferences(&read))
            return false;
        referenced = &read;
    }
    QStringList unclaimed;
    for (const QString &file : qAsConst(unvouched)) {
        if (referenced->contains(file))
            continue;
        const Core::FileType kind = Core::getFileType(m_layout.packageCopy(file));
        if (kind == Core::AppImageFile || kind == Core::IsoAppImageFile)
            unclaimed << file;
    }
    if (unclaimed.isEmpty())
        return true;
    std::sort(unclaimed.begin(), unclaimed.end());

    for (const QString &file : qAsConst(goneFiles)) {
        const QString package = m_layout.packageCopy(file);
        bool exists = false;
        bool readable = false;
        const InstallRecord record = InstalledPrograms::readRecord(m_layout, package, &exists, &readable);
        if (!exists || !readable)
            continue;
        // Only a program still installed is followed: its entry must still start the gone copy.
        if (!QFileInfo(record.entry).isFile())
            continue;
        bool ours = false;
        const InstalledProgram program =
            InstalledPrograms::read(m_layout, record.entry, QLocale().name(), &ours);
        if (!ours || program.package != package || !program.hasRecord)
            continue;
        Gone gone{program, {}};
        for (const QString &candidate : qAsConst(unclaimed)) {
            if (matches(program, candidate))
                gone.matches << candidate;
        }
        qDebug() << "Package gone:" << package << "new versions found:" << gone.matches;
        m_gone << gone;
    }
    return true;
}

bool RenamedPackages::readReferences(QSet<QString> *referenced) const
{
    // As orphan removal reads them: any word of an entry's Exec that is a file right in the packages folder.
    const QString prefix = m_layout.packages() + QLatin1Char('/');
    const QDir entries(m_layout.entries());
    for (const QString &name : entries.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::System)) {
        // An entry that cannot be read may start any of the files; a named pipe would not even open.
        if (!QFileInfo(entries.filePath(name)).isFile())
            return false;
        bool ok = false;
        const QString exec = DesktopEntry::readValue(entries.filePath(name), QStringLiteral("Exec"), &ok);
        if (!ok)
            return false;
        for (const QString &word : DesktopEntry::splitExec(exec)) {
            if (word.startsWith(prefix) && !word.midRef(prefix.size()).contains(QLatin1Char('/')))
                referenced->insert(word.mid(prefix.size()));
        }
    }
    return true;
}

bool RenamedPackages::matches(const InstalledProgram &program, const QString &file)
{
    if (!m_updateInfo.contains(file))
        m_updateInfo.insert(file, UpdateInfo::readText(m_layout.packageCopy(file)));
    const QByteArray info = m_updateInfo.value(file);
    // A program's own updater brings its next version from the same source and signed by the same
    // key. Anyone can put a file of the right name beside it: a name proves nothing for a program
    // that has either to prove itself by.
    const QString &recorded = program.record.updateInformation;
    if (QString::fromUtf8(info) != recorded)
        return false;
    const QString &key = program.record.signingKey;
    if (!key.isEmpty() && signingKey(file) != key)
        return false;
    if (!recorded.isEmpty())
        return true;

    const QString entryFileName = QFileInfo(program.entry).completeBaseName();
    const QString entryName =
        DesktopEntry::File::read(program.entry).value(kMainGroup, QStringLiteral("Name"));
    for (const QString &name : ownNames(file)) {
        // The entry's file name was made from the name chosen at the install, which is the package's
        // own unless the user typed another; an edit changes the name but keeps the file name.
        if (name == program.record.name || name == entryName ||
            InstalledEntry::fileName(name) == entryFileName)
            return true;
    }
    return false;
}

QString RenamedPackages::signingKey(const QString &file)
{
    const auto known = m_keys.constFind(file);
    if (known != m_keys.cend())
        return *known;
    const PackageSignature signature = PackageSignature::verify(m_layout.packageCopy(file));
    const QString key =
        signature.state == PackageSignature::State::Signed ? signature.fingerprint : QString();
    m_keys.insert(file, key);
    return key;
}

QStringList RenamedPackages::ownNames(const QString &file)
{
    const auto known = m_names.constFind(file);
    if (known != m_names.cend())
        return *known;
    const QStringList names = packageOwnNames(m_layout.packageCopy(file));
    m_names.insert(file, names);
    return names;
}

bool RenamedPackages::repoint(const InstalledProgram &program, const QString &file)
{
    const QString from = program.package;
    const QString to = m_layout.packageCopy(file);
    const QString fromRecord = m_layout.recordFile(QFileInfo(from).fileName());
    const QString toRecord = m_layout.recordFile(file);
    QFile entryFile(program.entry);
    if (!QFileInfo(program.entry).isFile() || !entryFile.open(QIODevice::ReadOnly)) {
        qDebug() << "Renamed package not followed: cannot read" << program.entry;
        return false;
    }
    const QByteArray entry = entryFile.readAll();
    entryFile.close();
    const QByteArray text = InstalledEntry::withPackage(entry, m_layout.launcherScript(), from, to);

    InstallRecord record = program.record;
    record.package = to;
    // Another file: the old copy's digests say nothing of it.
    record.packageDigest = PackageDigest();
    record.updateInformation = QString::fromUtf8(m_updateInfo.value(file));
    record.updateInformationKnown = true;

    // Until the entry is written a crash takes back the new record and launcher; then the old record goes.
    Transaction transaction(m_layout);
    const auto failed = [&](const QString &why) {
        qDebug() << "Renamed package not followed:" << from << why;
        return false;
    };
    if (taken(toRecord))
        return failed(QStringLiteral("a record is in the way: ") + toRecord);
    if (!transaction.willCreate(toRecord) || !InstalledPrograms::writeRecord(m_layout, record))
        return failed(transaction.error().isEmpty() ? FileOps::errorText(errno) : transaction.error());
    if (!transaction.willRemoveAfterwards({fromRecord}))
        return failed(transaction.error());
    // Only a launcher that still starts this program: the name may be another's by now.
    if (!record.command.isEmpty() && CommandLauncher::packageOf(record.command) == from) {
        QString error;
        const QString home = record.home.isEmpty() ? program.home : record.home;
        if (!CommandLauncher::place(m_layout, transaction, record.command, to, home, from, &error))
            return failed(error);
    }
    if (!transaction.willWriteEntry(program.entry, text))
        return failed(transaction.error());
    if (!FileOps::writeReplacing(program.entry, text))
        return failed(FileOps::errorText(errno));
    transaction.finish();
    return true;
}
