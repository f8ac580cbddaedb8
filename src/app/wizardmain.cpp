// SPDX-License-Identifier: GPL-3.0-or-later
#include "appimage.h"
#include "commandline.h"
#include "core.h"
#include "mainwindow.h"
#include "messagelanguage.h"
#include "settingsfile.h"
#include "startup.h"
#include "stopsignals.h"
#include "windowraiser.h"

#include <DApplication>

#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QLoggingCategory>

#include <memory>

DWIDGET_USE_NAMESPACE

int main(int argc, char *argv[])
{
    // Start-up makes the working area the current folder: a path the user typed is read against
    // the folder the user started in, before that.
    const QString startFolder = QDir::currentPath();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (CommandLine::wanted(arguments))
        return CommandLine::run(argc, argv, startFolder);

    // The window's log is for those who ask for it, as the command line's is: with --verbose or
    // with QT_LOGGING_RULES, which wins over these rules.
    const bool verbose = arguments.contains(QStringLiteral("--verbose"));
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));

    auto displayCheck = std::make_unique<DisplayCheck>(argc, argv);
    if (!displayCheck->reachable()) {
        const QString display = QString::fromLocal8Bit(displayCheck->display());
        displayCheck.reset();
        return display.isEmpty()
                   ? CommandLine::failBeforeStart(
                         argc, argv, QT_TRANSLATE_NOOP("CommandLine", "无法打开显示（未设置 DISPLAY）"))
                   : CommandLine::failBeforeStart(
                         argc, argv, QT_TRANSLATE_NOOP("CommandLine", "无法打开显示 %1"), display);
    }

    // DTK's own window frame (title bar with icon, menu, minimise and close) comes with its X11
    // plugin, as other DTK applications have it; a platform the user chose is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !displayCheck->display().isNull()) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        DApplication::loadDXcbPlugin();
        QT_WARNING_POP
    }
    DApplication app(argc, argv);
    // Qt holds its own connection now.
    displayCheck.reset();
    app.setApplicationName(QStringLiteral("orvexa"));
    SettingsFile::setUp();
    const QLocale language = MessageLanguage::chosen();
    if (app.loadTranslator(QList<QLocale>{language}))
        MessageLanguage::setSpoken(language);
    Startup::loadQtTranslations(language);
    app.setProductName(Startup::productName());
    app.setApplicationVersion(QStringLiteral(ORVEXA_VERSION));
    app.setProductIcon(QIcon(QStringLiteral(":/orvexa/orvexa.svg")));
    app.setAboutDialog(Startup::aboutDialog());

    QStringList given = app.arguments();
    given.removeAll(QStringLiteral("--verbose"));
    const bool listWanted = given.value(1) == QLatin1String("--installed-programs");
    const QString opened =
        given.size() > 1 && !listWanted ? QDir(startFolder).absoluteFilePath(given.at(1)) : QString();
    // A window shows this package already: that one comes forward, and nothing of this run is made.
    if (!opened.isEmpty() && WindowRaiser::askToRaise(opened))
        return 0;
    // From here on the working folder exists: a stop signal must not leave it behind.
    StopSignals::install();
    int status = 0;
    if (!Startup::prepare(&status))
        return status;

    AppImage::file = new AppImage;
    int result = 0;
    {
        // Declared first, it goes last: the window no longer answers once it is gone.
        WindowRaiser raiser;
        MainWindow window;
        QObject::connect(&window, &MainWindow::packageChanged, &raiser,
                         [&raiser](const QString &path) { raiser.listenFor(path); });
        QObject::connect(&raiser, &WindowRaiser::raiseRequested, &window, &MainWindow::comeForward);
        // Logout, kill and Ctrl+C close the window as the user would.
        StopSignals::watch(&window, [&window](int) { window.close(); });
        window.show();
        // Opened from the file manager ("orvexa FILE"): as if the file had been dropped.
        if (!opened.isEmpty())
            window.openPackage(opened);
        if (listWanted)
            window.showInstalledPrograms();
        result = app.exec();
    }
    // Closed while installing: the install is stopped and takes back what it made; a load ends.
    delete AppImage::file;
    AppImage::file = nullptr;
    // The extracted tree can be large and often sits on a RAM disk: nothing of the run stays behind.
    Core::removeWorkArea();
    if (StopSignals::received() != 0)
        return StopSignals::exitStatus(StopSignals::received());
    return result;
}
