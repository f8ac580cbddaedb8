#include "appimage.h"
#include "commandline.h"
#include "core.h"
#include "mainwindow.h"
#include "startup.h"
#include "stopsignals.h"
#include "windowraiser.h"

#include <DApplication>

#include <QDir>
#include <QIcon>
#include <QLocale>

#include <cstdio>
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

    auto displayCheck = std::make_unique<DisplayCheck>(argc, argv);
    if (!displayCheck->reachable()) {
        std::fprintf(stderr, "orvexa: cannot open display %s\n",
                     displayCheck->display().isEmpty() ? "(DISPLAY is not set)"
                                                       : displayCheck->display().constData());
        return 1;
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
    app.loadTranslator(QList<QLocale>{QLocale::system()});
    Startup::loadQtTranslations(QLocale::system());
    app.setProductName(Startup::productName());
    app.setApplicationVersion(QStringLiteral(ORVEXA_VERSION));
    app.setProductIcon(QIcon(QStringLiteral(":/orvexa/orvexa.svg")));
    app.setAboutDialog(Startup::aboutDialog());

    const bool listWanted = app.arguments().value(1) == QLatin1String("--installed-programs");
    const QString opened = app.arguments().size() > 1 && !listWanted
                               ? QDir(startFolder).absoluteFilePath(app.arguments().at(1))
                               : QString();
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
