// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// An update's download folder (appimages/.orvexa-update-<pid>/) is held by a lock on the folder
// itself for as long as its update runs. A folder whose lock nobody holds is a dead run's, whatever
// process has that number now, and one whose lock is held is a live run's, whoever looks.
namespace UpdateFolder {

// Makes the folder at `path`, already locked once it has its name; returns the descriptor that
// holds the lock (closing it lets the folder go), or -1 with errno set.
int make(const QString &path);
// Removes the folder at `path` with all below it when no run holds it; whether it did.
bool removeIfAbandoned(const QString &path);

} // namespace UpdateFolder
