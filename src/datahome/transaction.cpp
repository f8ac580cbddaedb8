// SPDX-License-Identifier: GPL-3.0-or-later
#include "transaction.h"

#include "confineddeletion.h"
#include "fileops.h"
#include "updatefolder.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kJournalPrefix = QStringLiteral(".orvexa-journal-");

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool exists(const QString &path)
{
    struct stat status;
    return ::lstat(native(path).constData(), &status) == 0;
}

// A journal names only what lies in the data home, or a command directly in the commands folder;
// anything else it says is not acted on.
bool inDataHome(const DataHome &layout, const QString &path)
{
    const QString parent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString root = QFileInfo(layout.root()).canonicalFilePath();
    const QString commands = QFileInfo(layout.commands()).canonicalFilePath();
    if (parent.isEmpty() || path.contains(QLatin1String("/../")))
        return false;
    return (!root.isEmpty() && (parent == root || parent.startsWith(root + QLatin1Char('/')))) ||
           (!commands.isEmpty() && (parent == commands || QFileInfo(path).canonicalFilePath() == commands));
}

// Only files of the kinds an install makes, in the folders that hold them: a journal is a file.
void removeFile(const DataHome &layout, const QString &path)
{
    using ConfinedDeletion::Place;
    QString report;
    if (ConfinedDeletion::remove(layout, path,
                                 Place::PackageCopy | Place::Record | Place::IconCopy | Place::TypeFile |
                                     Place::Command | Place::KeptCopy | Place::Associations,
                                 &report) != ConfinedDeletion::Outcome::Removed)
        qDebug() << "TRANSACTION-WARNING:" << report;
}

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno != ESRCH);
}

// The process number in a name such as ".orvexa-new-<pid>-0"; 0 when there is none.
qint64 pidIn(const QString &name, const QString &prefix)
{
    return name.mid(prefix.size())
        .section(QLatin1Char('-'), 0, 0)
        .section(QLatin1Char('.'), 0, 0)
        .toLongLong();
}

// Removes `path`, named `prefix` and a process number, when that process is gone; a folder with
// all below it, a link itself and never what it points at.
bool removeIfDead(const QString &path, const QString &prefix)
{
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(prefix))
        return false;
    const qint64 pid = pidIn(name, prefix);
    if (pid <= 0 || pid == QCoreApplication::applicationPid() || processAlive(pid))
        return false;
    qDebug() << "Remove:" << path;
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        FileOps::removeTree(path);
    else
        QFile::remove(path);
    return true;
}

QJsonArray array(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

} // namespace

Transaction::Transaction(const DataHome &layout)
    : m_layout(layout),
      m_journal(layout.packages() + QLatin1Char('/') + kJournalPrefix +
                QString::number(QCoreApplication::applicationPid()) + QStringLiteral(".json"))
{}

Transaction::~Transaction()
{
    if (m_open)
        rollback();
}

QByteArray Transaction::toJson(const State &state)
{
    QJsonObject object;
    object.insert(QStringLiteral("created"), array(state.created));
    object.insert(QStringLiteral("replaced"), array(state.replaced));
    object.insert(QStringLiteral("afterwards"), array(state.afterwards));
    object.insert(QStringLiteral("entry"), state.entry);
    object.insert(QStringLiteral("entryText"), QString::fromUtf8(state.entryText));
    object.insert(QStringLiteral("entryRemoved"), state.entryRemoved);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool Transaction::fromJson(const QByteArray &json, State *state)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    state->created = strings(object.value(QStringLiteral("created")));
    state->replaced = strings(object.value(QStringLiteral("replaced")));
    state->afterwards = strings(object.value(QStringLiteral("afterwards")));
    state->entry = object.value(QStringLiteral("entry")).toString();
    state->entryText = object.value(QStringLiteral("entryText")).toString().toUtf8();
    state->entryRemoved = object.value(QStringLiteral("entryRemoved")).toBool();
    return state->replaced.size() % 2 == 0;
}

bool Transaction::save()
{
    if (!FileOps::writeReplacing(m_journal, toJson(m_state))) {
        m_error = QCoreApplication::translate("Transaction", "无法写入 %1：%2。")
                      .arg(m_journal, FileOps::errorText(errno));
        return false;
    }
    m_open = true;
    return true;
}

bool Transaction::change(const std::function<void(State &)> &edit)
{
    // Only what the journal holds counts: an intent it could not keep is forgotten here too.
    const State before = m_state;
    edit(m_state);
    if (save())
        return true;
    m_state = before;
    return false;
}

bool Transaction::willCreate(const QString &path)
{
    return willCreate(QStringList{path});
}

bool Transaction::willCreate(const QStringList &paths)
{
    return paths.isEmpty() || change([&paths](State &state) { state.created << paths; });
}

bool Transaction::willReplace(const QString &path, const QString &backup)
{
    return change([&](State &state) { state.replaced << path << backup; });
}

bool Transaction::willRemoveAfterwards(const QStringList &paths)
{
    return change([&paths](State &state) { state.afterwards << paths; });
}

bool Transaction::willWriteEntry(const QString &entry, const QByteArray &text)
{
    return change([&](State &state) {
        state.entry = entry;
        state.entryText = text;
    });
}

bool Transaction::willRemoveEntry(const QString &entry, const QStringList &afterwards)
{
    const auto intend = [&](State &state) {
        state.entry = entry;
        state.entryRemoved = true;
        state.afterwards << afterwards;
    };
    if (change(intend))
        return true;
    // Uninstalling is how a full disk is freed: the journal takes the room kept for it. Until it
    // is written nothing has changed, and the room is kept again once the uninstall freed some.
    if (::unlink(native(m_layout.journalSpace()).constData()) != 0)
        return false;
    qDebug() << "TRANSACTION-WARNING: journal written into the room kept for it" << m_journal;
    return change(intend);
}

void Transaction::keepJournalSpace(const DataHome &layout)
{
    // Larger than an uninstall's journal: a few paths, each a few hundred bytes at most.
    constexpr int kRoom = 64 * 1024;
    const QString path = layout.journalSpace();
    if (QFileInfo(path).size() >= kRoom || !QFileInfo(layout.packages()).isDir())
        return;
    if (!FileOps::writeReplacing(path, QByteArray(kRoom, '\0')))
        qDebug() << "TRANSACTION-WARNING: cannot keep room for a journal" << path
                 << FileOps::errorText(errno);
}

void Transaction::takeBack(const DataHome &layout, const State &state)
{
    for (int i = state.replaced.size() - 2; i >= 0; i -= 2) {
        const QString &path = state.replaced.at(i);
        const QString &backup = state.replaced.at(i + 1);
        if (exists(backup) && ::rename(native(backup).constData(), native(path).constData()) != 0)
            qDebug() << "TRANSACTION-WARNING: cannot restore" << path << std::strerror(errno);
    }
    for (int i = state.created.size() - 1; i >= 0; --i) {
        const QByteArray path = native(state.created.at(i));
        struct stat status;
        if (::lstat(path.constData(), &status) != 0)
            continue;
        // A folder it made is taken back only while it is empty: a home may hold the user's data.
        if (S_ISDIR(status.st_mode)) {
            if (::rmdir(path.constData()) != 0)
                qDebug() << "TRANSACTION-WARNING: cannot remove" << state.created.at(i)
                         << std::strerror(errno);
            continue;
        }
        removeFile(layout, state.created.at(i));
    }
}

void Transaction::complete(const DataHome &layout, const State &state)
{
    QStringList gone;
    for (int i = 1; i < state.replaced.size(); i += 2)
        gone << state.replaced.at(i);
    gone << state.afterwards;
    for (const QString &path : qAsConst(gone)) {
        struct stat status;
        if (::lstat(native(path).constData(), &status) == 0 && !S_ISDIR(status.st_mode))
            removeFile(layout, path);
    }
}

void Transaction::finish()
{
    if (!m_open)
        return;
    complete(m_layout, m_state);
    QFile::remove(m_journal);
    m_open = false;
    m_state = State();
    keepJournalSpace(m_layout);
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    takeBack(m_layout, m_state);
    QFile::remove(m_journal);
    m_open = false;
    m_state = State();
}

void Transaction::forget()
{
    if (m_open)
        QFile::remove(m_journal);
    m_open = false;
    m_state = State();
}

bool Transaction::recover(const DataHome &layout, Scope scope)
{
    const QDir packages(layout.packages());
    bool acted = false;
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList names = FileOps::namesStartingWith(layout.packages(), QStringLiteral(".orvexa-"));
    for (const QString &name : names) {
        const QString path = packages.filePath(name);
        if (name.startsWith(kJournalPrefix)) {
            const qint64 pid = pidIn(name, kJournalPrefix);
            if (pid == self || processAlive(pid))
                continue;
            State state;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || !fromJson(file.read(1 << 20), &state)) {
                qDebug() << "TRANSACTION-WARNING: unreadable journal" << path;
                continue;
            }
            // Only what lies in the data home: a journal is a file anybody could have written.
            const auto confine = [&layout](QStringList list) {
                list.erase(
                    std::remove_if(list.begin(), list.end(),
                                   [&layout](const QString &item) { return !inDataHome(layout, item); }),
                    list.end());
                return list;
            };
            state.created = confine(state.created);
            state.afterwards = confine(state.afterwards);
            QStringList replaced;
            for (int i = 0; i + 1 < state.replaced.size(); i += 2) {
                if (inDataHome(layout, state.replaced.at(i)) && inDataHome(layout, state.replaced.at(i + 1)))
                    replaced << state.replaced.at(i) << state.replaced.at(i + 1);
            }
            state.replaced = replaced;
            QFile entry(state.entry);
            const bool done = state.entryRemoved
                                  ? !state.entry.isEmpty() && !exists(state.entry)
                                  : !state.entryText.isEmpty() && entry.open(QIODevice::ReadOnly) &&
                                        entry.read(state.entryText.size() + 1) == state.entryText;
            qDebug() << "Recover:" << path << (done ? "finished" : "taken back");
            if (done)
                complete(layout, state);
            else
                takeBack(layout, state);
            QFile::remove(path);
            acted = true;
            continue;
        }
        // Copies made aside of a process that died before it could rename or remove them.
        for (const QString &prefix : {QStringLiteral(".orvexa-new-"), QStringLiteral(".orvexa-old-")})
            acted = removeIfDead(path, prefix) || acted;
        // An update's download folder tells by its lock: its number may be another process's now.
        if (name.startsWith(QLatin1String(".orvexa-update-")))
            acted = UpdateFolder::removeIfAbandoned(path) || acted;
    }
    // Files being written under a temporary name when their writer died: beside the journals, the
    // records and the entries.
    QStringList folders{layout.packages()};
    if (scope == Scope::Everything)
        folders << layout.records() << layout.entries();
    for (const QString &folder : qAsConst(folders)) {
        for (const QString &name : FileOps::namesStartingWith(folder, QLatin1String(FileOps::kWritingPrefix)))
            acted = removeIfDead(folder + QLatin1Char('/') + name, QLatin1String(FileOps::kWritingPrefix)) ||
                    acted;
    }
    // A command launcher written aside, or kept aside while it was replaced: only files of ours by
    // their names, in a folder that holds the user's own programs.
    if (scope == Scope::Everything) {
        for (const QString &prefix :
             {QString::fromLatin1(FileOps::kWritingPrefix), QStringLiteral(".orvexa-old-")}) {
            for (const QString &name : FileOps::namesStartingWith(layout.commands(), prefix)) {
                const QString path = layout.commands() + QLatin1Char('/') + name;
                if (QFileInfo(path).isFile() && !QFileInfo(path).isSymLink())
                    removeIfDead(path, prefix);
            }
        }
    }
    return acted;
}
