// SPDX-License-Identifier: GPL-3.0-or-later
// orvexa-launch-doctor: what the launcher script asks of Orvexa around a program's start.
#include "commandlinetools.h"
#include "launchdoctor.h"
#include "settingsfile.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <syslog.h>
#include <unistd.h>

namespace {

// The script starts the doctor with no output of its own: its lines would otherwise land in the
// program's standard error, or the terminal the program was started from. The system's log (the
// journal) keeps them.
void toSystemLog(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const int priority = type == QtDebugMsg || type == QtInfoMsg ? LOG_INFO
                         : type == QtWarningMsg                  ? LOG_WARNING
                                                                 : LOG_ERR;
    syslog(priority, "%s", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    // Only the lines that matter.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    // Run by hand from a terminal, it speaks there.
    if (!::isatty(STDERR_FILENO)) {
        openlog("orvexa-launch-doctor", LOG_PID, LOG_USER);
        qInstallMessageHandler(toSystemLog);
    }
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvexa"));
    SettingsFile::setUp();
    CommandLine::loadTranslations(app);
    return LaunchDoctor::run(app.arguments());
}
