// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "core.h"
#include "messagelanguage.h"

#include <DGuiApplicationHelper>

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>

#include <memory>
#include <utility>
#include <xcb/xcb.h>

DGUI_USE_NAMESPACE
DWIDGET_USE_NAMESPACE

namespace {

void showInDialog(const QString &title, const QString &message)
{
    const std::unique_ptr<DDialog> dialog(Startup::messageDialog(title, message));
    dialog->exec();
}

std::function<void(const QString &, const QString &)> &messageHandler()
{
    static std::function<void(const QString &, const QString &)> handler = showInDialog;
    return handler;
}

// The value of a Qt option such as -platform, also written with two dashes; null when absent.
QByteArray option(int argc, const char *const *argv, const char *name)
{
    QByteArray value;
    for (int i = 1; i + 1 < argc; ++i) {
        QByteArray argument(argv[i]);
        if (argument.startsWith("--"))
            argument.remove(0, 1);
        if (argument == name)
            value = argv[++i];
    }
    return value;
}

} // namespace

DisplayCheck::DisplayCheck(int argc, const char *const *argv)
{
    // Qt takes -platform before QT_QPA_PLATFORM, and that before its default, which is X11 here.
    QByteArray platforms = option(argc, argv, "-platform");
    if (platforms.isEmpty())
        platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        platforms = "xcb";
    // A list is tried in order: only when every entry is X11 must the display open.
    const QList<QByteArray> candidates = platforms.split(';');
    for (const QByteArray &candidate : candidates) {
        if (candidate.split(':').first().trimmed() != "xcb")
            return;
    }
    m_display = option(argc, argv, "-display");
    if (m_display.isNull())
        m_display = qgetenv("DISPLAY");
    if (m_display.isNull())
        m_display = "";
    // libxcb reads the same DISPLAY and XAUTHORITY as Qt will, so it fails exactly when Qt would.
    m_connection = xcb_connect(m_display.isEmpty() ? nullptr : m_display.constData(), nullptr);
    m_reachable = xcb_connection_has_error(m_connection) == 0;
}

DisplayCheck::~DisplayCheck()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool Startup::loadQtTranslations(const QLocale &locale)
{
    // qt_<locale> gathers the catalogues of every Qt module the program uses.
    return MessageLanguage::installQtCatalogue(MessageLanguage::forLocale(locale), QStringLiteral("qt"));
}

bool Startup::prepare(int *exitCode)
{
    if (!Core::isUOSDevMode()) {
        messageHandler()(tr("开发者模式未打开"),
                         tr("检测到您当前并未打开开发者模式，由于UOS的安全机制影响，系统不允许运"
                            "行未经签名的软件，因此，您将不能正常使用"
                            "大部分AppImage格式的软件，这也将导致我们的安装失效。如果您需要打开"
                            "开发者模式，可以通过控制中心->通用->开发者模"
                            "式中打开。"));
        *exitCode = 0;
        return false;
    }
    if (!Core::init()) {
        messageHandler()(tr("无法启动"), Core::initError());
        *exitCode = -1;
        return false;
    }
    // The wizard still starts: the user may free the folder while choosing, and the install page
    // tells the cause again should it remain.
    if (!Core::dataHomeError().isEmpty())
        messageHandler()(tr("无法安装软件"), Core::dataHomeError());
    return true;
}

DDialog *Startup::messageDialog(const QString &title, const QString &message)
{
    auto *dialog = new DDialog;
    dialog->setTitle(title);
    dialog->setMessage(message);
    dialog->addButton(tr("知道了"), true, DDialog::ButtonRecommend);
    // DTK names its labels for test tools; a screen reader would read those names instead of the texts.
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    for (QLabel *label : labels)
        label->setAccessibleName(QString());
    return dialog;
}

void Startup::setMessageHandler(std::function<void(const QString &, const QString &)> handler)
{
    messageHandler() = handler ? std::move(handler) : showInDialog;
}

QString Startup::productName()
{
    // data/orvexa.desktop carries the same names, for the launcher.
    return tr("AppImage 安装向导");
}

DAboutDialog *Startup::aboutDialog()
{
    // The icon is built into the library, which the linker would otherwise leave out.
    Q_INIT_RESOURCE(wizard);
    auto *dialog = new DAboutDialog;
    dialog->setWindowTitle(tr("关于%1").arg(productName()));
    dialog->setProductName(productName());
    dialog->setProductIcon(QIcon(QStringLiteral(":/orvexa/orvexa.svg")));
    dialog->setVersion(tr("版本：%1").arg(QStringLiteral(ORVEXA_VERSION)));
    dialog->setDescription(tr("把下载的 AppImage 软件包安装到启动器中：选择它的图标、名称和类别，"
                              "查看它打开的文件类型，然后安装。装好的程序可以在这里更新和卸载。"));
    // Without these DTK shows the distribution's logo and site, as if the program were its own.
    dialog->setCompanyLogo(QPixmap());
    dialog->setWebsiteName(QStringLiteral("github.com/orvexa/orvexa"));
    dialog->setWebsiteLink(QStringLiteral("https://github.com/orvexa/orvexa"));
    dialog->setAcknowledgementVisible(false);
    // DTK writes its link in a fixed blue that cannot be read on the dark page: the theme's link
    // colour, made readable, instead.
    const auto recolour = [dialog] {
        const QPalette theme = DGuiApplicationHelper::instance()->applicationPalette();
        const QColor link = Core::readableOn(theme.color(QPalette::Link), theme.color(QPalette::Window),
                                             theme.color(QPalette::Base));
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        for (QLabel *label : labels) {
            QString text = label->text();
            if (!text.contains(QLatin1String("<a ")))
                continue;
            text.replace(QRegularExpression(QStringLiteral("color:\\s*#[0-9a-fA-F]{6}")),
                         QStringLiteral("color: ") + link.name());
            label->setText(text);
        }
    };
    recolour();
    QObject::connect(DGuiApplicationHelper::instance(), &DGuiApplicationHelper::themeTypeChanged, dialog,
                     recolour);
    Core::keepLinksReadable(dialog);
    dialog->setLicense(tr("Orvexa 是自由软件，以 GNU 通用公共许可证第 3 版或（由你选择）任何更高版本"
                          "（GPL-3.0-or-later）发布。"));
    // DTK names its parts for test tools ("DDialogTitleLabel"); a screen reader would read those
    // names instead of the texts.
    static const QRegularExpression toolName(QStringLiteral("^D[A-Z][A-Za-z]+$"));
    const QList<QWidget *> parts = dialog->findChildren<QWidget *>();
    for (QWidget *part : parts) {
        if (qobject_cast<QLabel *>(part) || toolName.match(part->accessibleName()).hasMatch())
            part->setAccessibleName(QString());
    }
    return dialog;
}
