// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The check for updates in the background, which each user turns on for themselves (installing
// the Debian package turns it on for nobody): a systemd user timer, once a day and after login
// with a randomised delay, where the user has a systemd manager; otherwise an XDG autostart
// entry, which checks after each login, after a random delay of up to an hour. Both run
// `orvexa update --check --notify`.
namespace UpdateSchedule {

constexpr char kUnitName[] = "orvexa-update-check";

// The units and the autostart entry as written for the program at `orvexa`.
QString serviceText(const QString &orvexa);
QString timerText();
QString autostartText(const QString &orvexa);

// Where they go: $XDG_CONFIG_HOME (or ~/.config) /systemd/user and /autostart.
QString serviceFile();
QString timerFile();
QString autostartFile();

struct Outcome
{
    bool ok = false;
    bool timer = false; // a systemd timer, else the autostart entry
    QString error;      // for the user, when not ok
};
Outcome enable(const QString &orvexa);
// Both ways are taken away, whichever was used.
Outcome disable();
bool isEnabled();

} // namespace UpdateSchedule
