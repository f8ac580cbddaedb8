// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// One change to the data home that a crash must not leave half-done. Before each visible step the
// change writes down what it is about to do, in a journal beside the package copies
// (appimages/.orvexa-journal-<pid>.json); the step that makes it visible is writing the entry. The
// next operation that takes the data-home lock reads the journals of dead processes: when the
// entry holds the new text the change is finished, otherwise it is taken back.
//
// Use under DataHomeLock only: the lock is what tells a journal of a dead process from a live one.
class Transaction
{
public:
    explicit Transaction(const DataHome &layout);
    // An unfinished transaction is taken back.
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Each records its intent in the journal first; false when the journal cannot be written.
    // `path` is about to be created (a file, or an empty folder); it goes again on rollback.
    bool willCreate(const QString &path);
    bool willCreate(const QStringList &paths);
    // `path` is about to be replaced; its old content is kept under `backup`, which rollback renames
    // back, and which goes once the change is done.
    bool willReplace(const QString &path, const QString &backup);
    // Goes once the change is visible: what only the version replaced used.
    bool willRemoveAfterwards(const QStringList &paths);
    // The entry whose text, once written, makes the change visible.
    bool willWriteEntry(const QString &entry, const QByteArray &text);
    // Or the entry whose removal makes it visible (uninstalling); `afterwards` go once it is gone.
    // On a full disk the room kept for this journal is given to it.
    bool willRemoveEntry(const QString &entry, const QStringList &afterwards);

    // After the entry is written: removes the backups and what goes afterwards, and the journal.
    void finish();
    // Takes back whatever was done, in reverse, and removes the journal.
    void rollback();
    // The work is done, or what failed of it is told: the journal goes without acting on it.
    void forget();
    bool isOpen() const { return m_open; }

    QString journalPath() const { return m_journal; }
    QString error() const { return m_error; }

    // Finishes or takes back what dead processes left, and removes their temporary files. Returns
    // whether anything was done, so that the caller can refresh what depends on the files.
    // Files half-written beside the records and entries are harmless until then; `Journals` leaves
    // them to the next start, and so reads the packages folder alone.
    enum class Scope { Everything, Journals };
    static bool recover(const DataHome &layout, Scope scope = Scope::Everything);
    // Keeps room for one uninstall's journal (DataHome::journalSpace()) when the disk has it.
    static void keepJournalSpace(const DataHome &layout);

private:
    struct State
    {
        QStringList created;
        QStringList replaced; // pairs: path, backup
        QStringList afterwards;
        QString entry;
        QByteArray entryText;
        bool entryRemoved = false;
    };
    bool save();
    // Applies `edit` to the state and writes the journal; on failure the state stays as it was.
    bool change(const std::function<void(State &)> &edit);
    static QByteArray toJson(const State &state);
    static bool fromJson(const QByteArray &json, State *state);
    static void takeBack(const DataHome &layout, const State &state);
    static void complete(const DataHome &layout, const State &state);

    DataHome m_layout;
    QString m_journal;
    State m_state;
    bool m_open = false;
    QString m_error;
};
