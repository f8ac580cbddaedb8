#include "appimage.h"
#include "core.h"
#include "mainwindow.h"
#include "startup.h"

#include <DApplication>

#include <QLocale>

#include <cstdio>

DWIDGET_USE_NAMESPACE

int main(int argc, char *argv[])
{
    QByteArray display;
    if (!Startup::displayReachable(argc, argv, &display)) {
        std::fprintf(stderr, "orvexa: cannot open display %s\n",
                     display.isEmpty() ? "(DISPLAY is not set)" : display.constData());
        return 1;
    }

    DApplication app(argc, argv);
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
