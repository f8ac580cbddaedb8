// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The programs Orvexa runs, taken from the system's own folders only: the user's PATH may hold a
// command a package put there (~/.local/bin comes first on it), and a gpgv or unsquashfs of a
// package's choosing would decide what Orvexa trusts and writes.
namespace SystemTools {

// Every tool Orvexa runs, by name; no command a package puts on PATH may take one of them.
const QStringList &names();
// The absolute path of `name` in the first system folder that holds it as an executable file;
// empty when none does, which a caller starting it reports as the tool missing.
QString path(const QString &name);

// Tests only: looks in `folders` instead of the system's (none given: the system's again). A call
// in this process, so that nothing outside it, no package and no environment, can choose them.
void setFoldersForTesting(const QStringList &folders);

} // namespace SystemTools
