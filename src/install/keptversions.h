// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datahome.h"
#include "installedprograms.h"

#include <QDateTime>
#include <QString>

// The version an update replaced, kept in appimages/previous/ with its record beside it so that
// the user can go back to it (ProgramRollback). It goes with the next update, or once the version
// that replaced it has started well and a day has passed since the update; the launcher script
// tells a good start by touching logs/<package file name>.started.
namespace KeptVersions {

struct Kept
{
    QString path; // empty when no version is kept
    QString version;
    qint64 bytes = 0;
};

// The version kept for `program`, when its file is there, directly in the kept versions' folder.
Kept of(const DataHome &layout, const InstalledProgram &program);

QString startedStamp(const DataHome &layout, const QString &packageFileName);

// Whether the version kept for `record` may go at `now`.
bool expired(const DataHome &layout, const InstallRecord &record, const QDateTime &now);

// Removes the kept versions that may go, and kept files no program names any more. Never waits
// for the data-home lock: while another run holds it, this is left to the next start.
void prune(const DataHome &layout, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace KeptVersions
