#include "appimage.h"
#include "commandline.h"
#include "core.h"
#include "mainwindow.h"

#include <DApplication>
#include <DDialog>

#include <QFileInfo>
#include <QLocale>

DWIDGET_USE_NAMESPACE

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (CommandLine::wanted(arguments))
        return CommandLine::run(argc, argv);

    DApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvexa"));
    app.loadTranslator(QList<QLocale>{QLocale::system()});

    if (!Core::isUOSDevMode()) {
        DDialog dialog;
        dialog.setTitle(QStringLiteral("开发者模式未打开"));
        dialog.setMessage(QStringLiteral("检测到您当前并未打开开发者模式，由于UOS的安全机制影响，系统不允许运"
                                         "行未经签名的软件，因此，您将不能正常使用"
                                         "大部分AppImage格式的软件，这也将导致我们的安装失效。如果您需要打开"
                                         "开发者模式，可以通过控制中心->通用->开发者模"
                                         "式中打开。"));
        dialog.addButton(QStringLiteral("知道了"), true, DDialog::ButtonRecommend);
        dialog.exec();
        return 0;
    }

    if (!Core::init())
        return -1;

    AppImage::file = new AppImage;
    int result = 0;
    {
        MainWindow window;
        window.show();
        // Opened from the file manager ("orvexa FILE"): as if the file had been dropped.
        if (app.arguments().size() > 1)
            window.openPackage(QFileInfo(app.arguments().at(1)).absoluteFilePath());
        result = app.exec();
    }
    // The extracted tree can be large and often sits on a RAM disk; the working folder itself stays.
    Core::clearTmp(true);
    return result;
}
