// SPDX-License-Identifier: GPL-3.0-or-later
#include "uninstallation.h"

#include "commandlauncher.h"
#include "confineddeletion.h"
#include "datahomelock.h"
#include "transaction.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Removes what an entry or a record names, within `places` only; a path already gone counts as
// removed. *report is the line for the user when it is not.
bool removePath(const DataHome &layout, const QString &path, ConfinedDeletion::Places places, QString *report)
{
    return ConfinedDeletion::remove(layout, path, places, report) == ConfinedDeletion::Outcome::Removed;
}

// The command on PATH that starts `package`, found by the launchers themselves: what a record
// that cannot be read would have named.
QString commandOf(const DataHome &layout, const QString &package)
{
    const QDir commands(layout.commands());
    for (const QString &name : commands.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (CommandLauncher::packageOf(commands.filePath(name)) == package)
            return commands.filePath(name);
    }
    return QString();
}

} // namespace

QString Uninstallation::homeInUse(const InstalledProgram &user, const QString &home)
{
    return tr("“%1”仍在使用这个主目录：%2").arg(user.name, home);
}

Uninstallation::Uninstallation(const DataHome &layout, const InstalledProgram &program, bool purgeHome)
    : m_layout(layout), m_program(program), m_purgeHome(purgeHome)
{}

QStringList Uninstallation::run(bool *removed)
{
    using ConfinedDeletion::Place;
    QString report;
    *removed = false;
    // Not while another operation changes the data home: an update would write the program back.
    DataHomeLock lock(m_layout);
    if (!lock.lock()) {
        qDebug() << "UNINSTALL-ERROR:锁定数据目录" << lock.error();
        return {lock.error()};
    }
    Transaction::recover(m_layout, Transaction::Scope::Journals);
    // Once the entry is gone the program is; should this process die then, the next start removes
    // the rest as written down here.
    Transaction transaction(m_layout);
    const QString record = m_layout.recordFile(QFileInfo(m_program.package).fileName());
    QStringList rest{m_program.package};
    // Each read once: every one of them reads the other programs' records or entries.
    InstalledPrograms::Claims others;
    bool iconShared = false;
    if (m_program.hasRecord) {
        // What another record names too stays: descriptions were once shared by their names.
        others = InstalledPrograms::claimedByOthers(m_layout, m_program.package, &m_program.record);
        for (const QString &file : m_program.record.files) {
            if (!others.files.contains(file))
                rest << file;
        }
        rest << record;
        // The handlers kept ahead of it go with the entry, or stay with it should this process die
        // first. When the list cannot be changed now, removing what the record made says so below.
        QString error;
        if (!InstalledPrograms::changeAssociations(
                m_layout, {}, InstalledPrograms::handlersToRelease(m_program.record, others), &transaction,
                &error))
            qDebug() << "UNINSTALL-WARNING:" << error;
        iconShared = !m_program.record.icon.isEmpty() &&
                     InstalledPrograms::iconNamedByAnEntry(m_layout, m_program.record.icon, m_program.entry);
        if (!m_program.record.icon.isEmpty() && !iconShared)
            rest << m_program.record.icon;
        if (!m_program.record.command.isEmpty() &&
            CommandLauncher::packageOf(m_program.record.command) == m_program.package)
            rest << m_program.record.command;
        if (!m_program.record.previous.isEmpty())
            rest << m_program.record.previous << m_program.record.previous + QStringLiteral(".json");
    }
    // A record there that cannot be read: what the entry and the launchers name goes with it.
    const bool unreadableRecord = !m_program.hasRecord && QFileInfo(record).isFile();
    QString icon;
    QString command;
    if (unreadableRecord) {
        if (m_program.icon.startsWith(m_layout.icons() + QLatin1Char('/')) &&
            !InstalledPrograms::iconNamedByAnEntry(m_layout, m_program.icon, m_program.entry))
            icon = m_program.icon;
        command = commandOf(m_layout, m_program.package);
        rest << record;
        for (const QString &path : {icon, command}) {
            if (!path.isEmpty())
                rest << path;
        }
    }
    if (!transaction.willRemoveEntry(m_program.entry, rest)) {
        // Without room even for the journal, the program's logs are what can go first: nothing
        // else needs them.
        InstalledPrograms::removeLogs(m_layout, QFileInfo(m_program.package).fileName());
        if (!transaction.willRemoveEntry(m_program.entry, rest)) {
            qDebug() << "UNINSTALL-ERROR:删除快捷方式" << transaction.error();
            return {transaction.error()};
        }
    }
    if (!removePath(m_layout, m_program.entry, Place::Entry, &report)) {
        qDebug() << "UNINSTALL-ERROR:删除快捷方式" << report;
        return {report};
    }
    *removed = true;
    QStringList failed;
    if (!removePath(m_layout, m_program.package, Place::PackageCopy, &report))
        failed << report;
    InstalledPrograms::removeLogs(m_layout, QFileInfo(m_program.package).fileName());
    if (m_program.hasRecord) {
        failed << InstalledPrograms::removeMadeFiles(m_layout, m_program.record, others, iconShared);
        // Kept while anything it lists is left, so that the next start can finish the work.
        if (failed.isEmpty() && !removePath(m_layout, record, Place::Record, &report))
            failed << report;
    }
    if (unreadableRecord) {
        if (!icon.isEmpty() && !removePath(m_layout, icon, Place::IconCopy, &report))
            failed << report;
        if (!command.isEmpty() && !removePath(m_layout, command, Place::Command, &report))
            failed << report;
        if (!removePath(m_layout, record, Place::Record, &report))
            failed << report;
        // What it listed besides is known to nobody now.
        failed << tr("无法读取安装记录 %1：它列出的文件类型说明可能仍留在 %2").arg(record, m_layout.mime());
    }
    bool shared = false;
    const InstalledProgram user =
        m_purgeHome && !m_program.home.isEmpty()
            ? InstalledPrograms::userOfHome(m_layout, m_program.home, &shared, m_program.entry)
            : InstalledProgram();
    if (shared) {
        m_homeKept = homeInUse(user, m_program.home);
        qDebug() << "UNINSTALL-WARNING:" << m_homeKept;
    } else if (m_purgeHome && !m_program.home.isEmpty()) {
        const ConfinedDeletion::Outcome home =
            ConfinedDeletion::remove(m_layout, m_program.home, Place::Home, &report);
        if (home == ConfinedDeletion::Outcome::Refused)
            failed << report;
        else if (home == ConfinedDeletion::Outcome::Failed)
            failed << m_program.home + QStringLiteral(": ") + tr("无法删除其中的全部文件");
    }
    for (const QString &line : qAsConst(failed))
        qDebug() << "UNINSTALL-WARNING:" << line;
    // What could not be removed now is told; the journal would only try the same again.
    transaction.forget();
    const bool types = std::any_of(m_program.record.files.cbegin(), m_program.record.files.cend(),
                                   [this](const QString &file) { return file.startsWith(m_layout.mime()); });
    InstalledPrograms::refreshDatabases(m_layout, m_program.entry, types || unreadableRecord);
    Transaction::keepJournalSpace(m_layout);
    return failed;
}

QString Uninstallation::purgeHome(const DataHome &layout, const QString &home)
{
    // An install that takes this home again may be running.
    DataHomeLock lock(layout);
    if (!lock.lock())
        return lock.error();
    bool used = false;
    const InstalledProgram user = InstalledPrograms::userOfHome(layout, home, &used);
    if (used)
        return homeInUse(user, home);
    QString report;
    switch (ConfinedDeletion::remove(layout, home, ConfinedDeletion::Place::Home, &report)) {
    case ConfinedDeletion::Outcome::Removed:
        return QString();
    case ConfinedDeletion::Outcome::Refused:
        return report;
    case ConfinedDeletion::Outcome::Failed:
        break;
    }
    qDebug() << "UNINSTALL-WARNING:" << report;
    return home + QStringLiteral(": ") + tr("无法删除其中的全部文件");
}
