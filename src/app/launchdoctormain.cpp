// orvexa-launch-doctor: what the launcher script asks of Orvexa around a program's start.
#include "commandlinetools.h"
#include "launchdoctor.h"

#include <QCoreApplication>
#include <QLoggingCategory>

int main(int argc, char *argv[])
{
    // Its log lines go where the program's own errors go, so only the ones that matter.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvexa"));
    CommandLine::loadTranslations(app);
    return LaunchDoctor::run(app.arguments());
}
