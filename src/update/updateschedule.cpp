// SPDX-License-Identifier: GPL-3.0-or-later
#include "updateschedule.h"

#include "desktopentry.h"
#include "fileops.h"
#include "shortcommand.h"
#include "systemtools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace UpdateSchedule {

namespace {

// Turns a user's background update check on and off by writing and deleting files in their
// configuration folder. enable() writes a systemd service and timer and asks the user's systemd
// manager to start the timer; if that fails it deletes both and writes an autostart entry instead.
// disable() clears away both forms, and isEnabled() goes by which files exist. The path and text
// functions are shared by these, so that what one writes the others find again.
QString tr(const char *text)
{
    return QCoreApplication::translate("UpdateSchedule", text);
}

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString timerName()
{
    return QLatin1String(kUnitName) + QStringLiteral(".timer");
}

// One word of a unit's command line: quoted, with the characters systemd would expand doubled.
QString unitWord(QString word)
{
    // Backslashes go first: done after the quotes, the backslash just put before a quote would
    // itself be doubled and the quote would end the word. A folder named 50% comes out as 50%%,
    // which systemd reads back as 50%.
    word.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    word.replace(QLatin1Char('%'), QLatin1String("%%")).replace(QLatin1Char('$'), QLatin1String("$$"));
    return QLatin1Char('"') + word + QLatin1Char('"');
}

bool write(const QString &path, const QString &text, QString *error)
{
    // The folder is made first, since a user without any units or autostart entries may not have
    // it yet.
    if (!FileOps::makeFolders(QFileInfo(path).path()) || !FileOps::writeReplacing(path, text.toUtf8())) {
        *error = path + QStringLiteral(": ") + FileOps::errorText(errno);
        return false;
    }
    return true;
}

ShortCommand::Result systemctl(const QStringList &arguments)
{
    // With --user the call goes to the manager of the calling user, so no root rights are needed.
    return ShortCommand::run(SystemTools::path(QStringLiteral("systemctl")),
                             QStringList{QStringLiteral("--user")} + arguments);
}

} // namespace

QString serviceText(const QString &orvexa)
{
    return QStringLiteral("[Unit]\n"
                          "Description=Check the AppImage programs installed with Orvexa for updates\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          "ExecStart=%1 update --check --notify\n")
        .arg(unitWord(orvexa));
}

QString timerText()
{
    // OnStartupSec counts from the start of the user's manager, about login, and Persistent makes
    // up for a daily run that fell while the machine was off. No Unit= is given, so systemd starts
    // the service with the same base name: both files must keep using kUnitName.
    return QStringLiteral(
        "[Unit]\n"
        "Description=Daily check for updates of the AppImage programs installed with Orvexa\n"
        "\n"
        "[Timer]\n"
        "OnStartupSec=10min\n"
        "OnCalendar=daily\n"
        "RandomizedDelaySec=1h\n"
        "Persistent=true\n"
        "\n"
        "[Install]\n"
        "WantedBy=timers.target\n");
}

QString autostartText(const QString &orvexa)
{
    // The program path is quoted for Exec first and then escaped as a desktop entry value, the
    // reverse of the order in which a reader undoes them. The two delays, 600 and up to 3600
    // seconds, match the timer's 10min and 1h.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Orvexa update check\n"
                          "Comment=Checks the AppImage programs installed with Orvexa for updates\n"
                          "Exec=%1 update --check --notify --random-delay 3600\n"
                          "NoDisplay=true\n"
                          "X-GNOME-Autostart-Delay=600\n")
        .arg(DesktopEntry::escapeValue(DesktopEntry::quoteExecArg(orvexa)));
}

QString serviceFile()
{
    return configHome() + QStringLiteral("/systemd/user/") + QLatin1String(kUnitName) +
           QStringLiteral(".service");
}

QString timerFile()
{
    return configHome() + QStringLiteral("/systemd/user/") + timerName();
}

QString autostartFile()
{
    return configHome() + QStringLiteral("/autostart/") + QLatin1String(kUnitName) +
           QStringLiteral(".desktop");
}

Outcome enable(const QString &orvexa)
{
    Outcome outcome;
    if (!write(serviceFile(), serviceText(orvexa), &outcome.error) ||
        !write(timerFile(), timerText(), &outcome.error))
        return outcome;
    // The manager has to reload before it knows the files just written; enable --now then links
    // the timer for later logins and starts it for this one.
    if (systemctl({QStringLiteral("daemon-reload")}).ok &&
        systemctl({QStringLiteral("enable"), QStringLiteral("--now"), timerName()}).ok) {
        // An entry left from an earlier fallback would run the check a second time beside the
        // timer.
        QFile::remove(autostartFile());
        outcome.ok = outcome.timer = true;
        return outcome;
    }
    // No systemd manager for this user (or none that answers): the units would never run.
    QFile::remove(serviceFile());
    QFile::remove(timerFile());
    // outcome.timer stays false here, which tells the caller that the autostart entry is in use.
    outcome.ok = write(autostartFile(), autostartText(orvexa), &outcome.error);
    return outcome;
}

Outcome disable()
{
    Outcome outcome;
    // Done while the unit file is still there, and with --now so that a timer already running
    // stops too. The result is ignored because the files are deleted by hand below.
    if (QFileInfo::exists(timerFile()))
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), timerName()});
    // What systemctl would have removed, had it answered.
    QFile::remove(configHome() + QStringLiteral("/systemd/user/timers.target.wants/") + timerName());
    for (const QString &file : {serviceFile(), timerFile(), autostartFile()}) {
        // A file that does not exist is no error, so turning off twice succeeds. The first one
        // that cannot be deleted ends the loop and is named in the error.
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            outcome.error = file + QStringLiteral(": ") + tr("无法删除");
            return outcome;
        }
    }
    // Lets the manager forget the deleted units; without this folder there were none to forget.
    if (QFileInfo::exists(configHome() + QStringLiteral("/systemd/user")))
        systemctl({QStringLiteral("daemon-reload")});
    outcome.ok = true;
    return outcome;
}

bool isEnabled()
{
    // systemd is not asked: a timer disabled by hand with systemctl still counts as enabled while
    // its file remains.
    return QFileInfo::exists(timerFile()) || QFileInfo::exists(autostartFile());
}

} // namespace UpdateSchedule
