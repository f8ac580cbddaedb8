// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"
#include "installedprograms.h"
#include "installrecord.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <optional>

class Transaction;

// Changing an installed program's name, icon, category, command or settings after its install, as one
// transaction under the data-home lock: an icon file is copied first, then the record is written with its old
// text kept aside, and writing the entry in its place makes the change visible. The entry keeps its
// file name, so that the launcher's and the dock's pins stay; the icon copy the program no longer
// uses goes once the entry names the new one.
class ProgramEdit
{
    Q_DECLARE_TR_FUNCTIONS(ProgramEdit)
public:
    // What to change; a null string leaves that part as it is.
    struct Change
    {
        QString name;
        QString icon;        // a theme icon name, or the path of a PNG or SVG file to copy
        QString categoryKey; // one of LauncherCategories' keys; "" (not null) for 其他应用
        QString command;     // the command on PATH; "" (not null) takes it off PATH
        std::optional<LaunchSettings> settings; // how the launcher script starts it
    };

    // False, with *error in the user's language, when nothing was changed. `settingsRead` are the
    // settings the change's were made from, when they are all of them (as a dialog shows them): only
    // what differs from these is changed, so that what another command set meanwhile stays.
    static bool apply(const DataHome &layout, const InstalledProgram &program, const Change &change,
                      QString *error, const std::optional<LaunchSettings> &settingsRead = std::nullopt);

private:
    ProgramEdit(const DataHome &layout, const InstalledProgram &program, const Change &change,
                const std::optional<LaunchSettings> &settingsRead);

    bool run();
    // The steps of run(); each one that fails says why in m_error.
    bool checkChange();
    bool readCurrent();
    bool checkName();
    bool placeIcon(Transaction &transaction, QString *iconValue);
    bool placeCommand(Transaction &transaction, QString *command);
    QByteArray editedEntry(const QString &iconValue, const LaunchSettings &settings) const;
    bool writeRecord(const InstallRecord &record, Transaction &transaction);
    bool writeEntry(const QByteArray &text, Transaction &transaction);
    void refreshDesktopDatabase(const QByteArray &text);

    bool fail(const QString &reason);

    const DataHome &m_layout;
    const InstalledProgram &m_program;
    const Change &m_change;
    const std::optional<LaunchSettings> &m_settingsRead;
    QString m_name;             // the new name as the entry will hold it
    InstalledProgram m_current; // the program as its entry starts it once the lock is held
    QByteArray m_entryText;     // the entry as it is
    InstallRecord m_record;     // its record as it is
    QString m_madeIcon;         // the icon copy this edit made
    QString m_error;
};
