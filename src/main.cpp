#include "appimage.h"
#include "core.h"
#include "mainwindow.h"
#include "startup.h"

#include <DApplication>

#include <QLocale>

#include <cstdio>
#include <memory>

DWIDGET_USE_NAMESPACE

int main(int argc, char *argv[])
{
    auto displayCheck = std::make_unique<DisplayCheck>(argc, argv);
    if (!displayCheck->reachable()) {
        std::fprintf(stderr, "orvexa: cannot open display %s\n",
                     displayCheck->display().isEmpty() ? "(DISPLAY is not set)"
                                                       : displayCheck->display().constData());
        return 1;
    }

    DApplication app(argc, argv);
    // Qt holds its own connection now.
    displayCheck.reset();
    app.setApplicationName(QStringLiteral("orvexa"));
    app.loadTranslator(QList<QLocale>{QLocale::system()});
    Startup::loadQtTranslations(QLocale::system());

    int status = 0;
    if (!Startup::prepare(&status))
        return status;

    AppImage::file = new AppImage;
    int result = 0;
    {
        MainWindow window;
        window.show();
        result = app.exec();
    }
    // The extracted tree can be large and often sits on a RAM disk: nothing of the run stays behind.
    Core::removeWorkArea();
    return result;
}
