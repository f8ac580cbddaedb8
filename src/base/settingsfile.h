// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the user's settings live: ~/.config/orvexa/orvexa.conf, the folder named after the
// organisation. Versions that named none kept them in Qt's "Unknown Organization" folder, shared
// with every other program that names none.
namespace SettingsFile {

constexpr char kOrganization[] = "orvexa";
// The folder, beside ours, where versions without an organisation kept the file.
constexpr char kOldFolder[] = "Unknown Organization";

// Names the organisation, so that QSettings() reads and writes our file, and moves the old file
// there once: only when ours does not exist yet, only a plain file of this user (never through a
// link), and never over a file another start made first. Needs the application's name set.
void setUp();

// The same move from `oldPath` to `newPath`; false, with *error why, when an old file was there
// and stays. Nothing to move is no failure.
bool moveOld(const QString &oldPath, const QString &newPath, QString *error);

} // namespace SettingsFile
