// SPDX-License-Identifier: GPL-3.0-or-later
#include "openfilepage.h"

#include "appimage.h"
#include "core.h"

#include <DDialog>
#include <DGuiApplicationHelper>
#include <DPalette>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

DWIDGET_USE_NAMESPACE
DGUI_USE_NAMESPACE

namespace {

// The drop area alone, and beside what is known about an opened package, with smaller pictures.
constexpr int kDropAreaHeight = 230;
constexpr int kDropAreaHeightWithFacts = 112;
constexpr int kPictureSize = 128;
constexpr int kPictureSizeWithFacts = 96;

const char kRestingStyle[] = "QWidget{border:2px dashed rgba(130,130,130,.4);}QLabel{border:0;}";

QString restingStyle()
{
    return QString::fromLatin1(kRestingStyle);
}

bool askInvalidSignature(const QString &why)
{
    DDialog dialog;
    dialog.setTitle(OpenFilePage::tr("软件包的签名无效"));
    dialog.setMessage(
        OpenFilePage::tr("%1\n软件包可能在签名后被改动过，安装它可能不安全。仍要继续吗？").arg(why));
    dialog.addButton(OpenFilePage::tr("取消"), true);
    dialog.addButton(OpenFilePage::tr("仍要继续"), false, DDialog::ButtonWarning);
    return dialog.exec() == 1;
}

std::function<bool(const QString &)> &invalidSignatureQuestion()
{
    static std::function<bool(const QString &)> question = askInvalidSignature;
    return question;
}

// The theme's scroll bars show only while the pointer is over them, drawn over the text. The facts'
// bar stays, beside the text, whenever they do not fit.
class LastingScrollBarStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ScrollBar_Transient)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Warnings in the theme's warning colour, as DTK's own dialogs warn, made readable on the page:
// the dark theme's is a dim red on dark grey. Again at every change of the theme.
void keepWarningColour(QLabel *label)
{
    const auto apply = [label] {
        const DPalette theme = DGuiApplicationHelper::instance()->applicationPalette();
        QPalette warning;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            warning.setColor(group, QPalette::WindowText,
                             Core::readableOn(theme.color(group, DPalette::TextWarning),
                                              theme.color(group, QPalette::Window),
                                              theme.color(group, QPalette::Base)));
        }
        // Only this role is set, so that the others keep following the theme.
        label->setPalette(warning);
    };
    apply();
    QObject::connect(DGuiApplicationHelper::instance(), &DGuiApplicationHelper::themeTypeChanged, label,
                     apply);
}

// Told one a line, heaviest first.
QString noticeLines(const QList<LoadNotice> &notices)
{
    QStringList lines;
    for (const LoadNotice &notice : notices)
        lines << notice.text;
    return lines.join(QLatin1Char('\n'));
}

// 40 hex digits read better in groups of four.
QString groupedFingerprint(const QString &fingerprint)
{
    QStringList groups;
    for (int at = 0; at < fingerprint.size(); at += 4)
        groups << fingerprint.mid(at, 4);
    return groups.join(QLatin1Char(' '));
}

} // namespace

OpenFilePage::OpenFilePage(QWidget *parent) : Page(parent)
{
    m_spinner = new DSpinner;
    m_spinner->setObjectName(QStringLiteral("spinner"));

    setTitle(tr("请您打开软件包"), tr("拖动软件包到此或者使用文件选择对话框打开。"));

    m_packageIconLabel = new QLabel;
    m_packageIconLabel->setObjectName(QStringLiteral("packageIconLabel"));
    m_packageIconLabel->setPixmap(QIcon::fromTheme(QStringLiteral("application-x-executable"))
                                      .pixmap(kPictureSize, kPictureSize, QIcon::Normal, QIcon::Off));
    m_isoIconLabel = new QLabel;
    m_isoIconLabel->setObjectName(QStringLiteral("isoIconLabel"));
    m_isoIconLabel->setPixmap(QIcon::fromTheme(QStringLiteral("application-x-iso9660-appimage"))
                                  .pixmap(kPictureSize, kPictureSize, QIcon::Normal, QIcon::Off));

    m_dropArea = new QWidget;
    m_dropArea->setObjectName(QStringLiteral("dropArea"));
    auto *dropLayout = new QHBoxLayout(m_dropArea);
    dropLayout->addWidget(m_packageIconLabel);
    dropLayout->addWidget(m_isoIconLabel);
    dropLayout->setSpacing(100);
    dropLayout->setContentsMargins(4, 4, 4, 4);
    dropLayout->setAlignment(Qt::AlignCenter);
    m_dropArea->setStyleSheet(restingStyle());
    m_dropArea->setFixedHeight(kDropAreaHeight);

    m_pathLabel = new QLabel;
    m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_pathLabel->setWordWrap(true);
    m_pathLabel->setFont(Core::font(Core::TextFont));
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Warnings: why a file could not be taken, and what may keep the package from working here.
    // Empty while all is well.
    m_messageLabel = new QLabel;
    keepWarningColour(m_messageLabel);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setFont(Core::font(Core::TextFont));
    m_messageLabel->setTextFormat(Qt::PlainText);

    // What else is worth knowing about the package, as plain text.
    m_factsLabel = new QLabel;
    m_factsLabel->setObjectName(QStringLiteral("noticeFactsLabel"));
    m_factsLabel->setWordWrap(true);
    m_factsLabel->setFont(Core::font(Core::TextFont));
    m_factsLabel->setTextFormat(Qt::PlainText);

    // Whether the package is signed, and by which key; empty until a package is loaded.
    m_signatureLabel = new QLabel;
    m_signatureLabel->setObjectName(QStringLiteral("signatureLabel"));
    m_signatureLabel->setWordWrap(true);
    m_signatureLabel->setFont(Core::font(Core::TextFont));
    m_signatureLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // What the package says of itself in its AppStream metainfo: summary, version, developer,
    // licence and homepage.
    m_metainfoLabel = new QLabel;
    m_metainfoLabel->setObjectName(QStringLiteral("metainfoLabel"));
    m_metainfoLabel->setWordWrap(true);
    m_metainfoLabel->setFont(Core::font(Core::TextFont));
    m_metainfoLabel->setTextFormat(Qt::RichText);
    m_metainfoLabel->setOpenExternalLinks(true);
    m_metainfoLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_metainfoLabel->hide();

    // Why nothing can be installed: a data home that cannot be written, found at the start.
    m_dataHomeLabel = new QLabel;
    m_dataHomeLabel->setObjectName(QStringLiteral("dataHomeLabel"));
    m_dataHomeLabel->setWordWrap(true);
    m_dataHomeLabel->setFont(Core::font(Core::TextFont));
    m_dataHomeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_dataHomeLabel->setStyleSheet(QStringLiteral("color:#e15736;"));
    m_dataHomeLabel->hide();

    m_nextButton = new DSuggestButton(tr("下一步"));
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_openButton = new QPushButton(tr("打开文件"));
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_nextButton->setFixedSize(145, 40);
    m_openButton->setFixedSize(145, 40);
    m_nextButton->setEnabled(false);
    m_runOnceButton = new QPushButton(tr("仅运行一次"));
    m_runOnceButton->setObjectName(QStringLiteral("runOnceButton"));
    m_runOnceButton->setFixedSize(145, 40);
    m_runOnceButton->setEnabled(false);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_spinner);
    buttonRow->addWidget(m_openButton);
    buttonRow->addWidget(m_runOnceButton);
    buttonRow->addWidget(m_nextButton);
    buttonRow->setSpacing(20);
    m_spinner->hide();
    m_spinner->setFixedSize(40, 40);

    // The pictures say which kinds of package the page takes; a screen reader says it in words.
    m_packageIconLabel->setAccessibleName(tr("AppImage 软件包"));
    m_isoIconLabel->setAccessibleName(tr("ISO 格式的 AppImage 软件包"));
    m_spinner->setAccessibleName(tr("正在读取软件包"));
    setDefaultButton(m_nextButton);

    // What is known about the package sits below the drop area and scrolls when it is long; the
    // drop area makes room for it once there is something to say.
    auto *facts = new QWidget;
    facts->setObjectName(QStringLiteral("packageFacts"));
    auto *factsLayout = new QVBoxLayout(facts);
    // A little room between the text and the scroll bar beside it.
    factsLayout->setContentsMargins(0, 0, 8, 0);
    // What matters most comes first, where it is seen without scrolling.
    factsLayout->addWidget(m_dataHomeLabel);
    factsLayout->addWidget(m_messageLabel);
    factsLayout->addWidget(m_pathLabel);
    factsLayout->addWidget(m_metainfoLabel);
    factsLayout->addWidget(m_signatureLabel);
    factsLayout->addWidget(m_factsLabel);
    factsLayout->addStretch();
    auto *factsArea = new QScrollArea;
    factsArea->setObjectName(QStringLiteral("packageFactsArea"));
    factsArea->setWidget(facts);
    factsArea->setWidgetResizable(true);
    factsArea->setFrameShape(QFrame::NoFrame);
    // Tab goes from button to button; the wheel and the scroll bar move the facts.
    factsArea->setFocusPolicy(Qt::NoFocus);
    factsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *lasting = new LastingScrollBarStyle;
    lasting->setParent(factsArea->verticalScrollBar());
    factsArea->verticalScrollBar()->setStyle(lasting);
    factsArea->viewport()->setAutoFillBackground(false);
    facts->setAutoFillBackground(false);

    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->addWidget(m_dropArea);
    contentLayout->addSpacing(12);
    contentLayout->addWidget(factsArea, 1);
    contentLayout->addSpacing(8);
    contentLayout->addLayout(buttonRow);
    setPageWidget(content);
    setTabOrder(m_openButton, m_runOnceButton);
    setTabOrder(m_runOnceButton, m_nextButton);

    setAcceptDrops(true);
    if (!Core::dataHomeError().isEmpty()) {
        m_dataHomeLabel->setText(Core::dataHomeError());
        m_dataHomeLabel->show();
        makeRoomForFacts();
    }

    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        // What the install would end on is said here, not after four pages.
        if (!showDataHomeProblem()) {
            m_nextButton->setEnabled(false);
            return;
        }
        if (m_signatureInvalid && !invalidSignatureQuestion()(m_signatureError))
            return;
        if (Core::isExist(m_path))
            emit next(m_path);
        else
            m_nextButton->setEnabled(false);
    });
    // Running a package whose signature is broken is no safer than installing it: the same question.
    connect(m_runOnceButton, &QPushButton::clicked, this, [this] {
        if (m_signatureInvalid && !invalidSignatureQuestion()(m_signatureError))
            return;
        if (Core::isExist(m_path))
            emit runOnce(m_path);
        else
            m_runOnceButton->setEnabled(false);
    });
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        const QString path = Core::openFile(tr("打开软件包"), tr("软件包(*.appimage)"));
        if (!path.isEmpty())
            open(path);
    });
    // The page is the receiver, so the worker's completion is handled on the GUI thread.
    connect(AppImage::file, &AppImage::loadFinish, this, &OpenFilePage::onLoadFinished);
}

void OpenFilePage::open(const QString &path)
{
    AppImage::file->load(path);
    // Loading refuses a file of neither kind at once; the package loaded before stays usable.
    if (AppImage::file->loadRefused()) {
        m_messageLabel->setText(AppImage::file->loadError());
        makeRoomForFacts();
        return;
    }

    m_messageLabel->clear();
    m_factsLabel->clear();
    m_signatureLabel->clear();
    m_metainfoLabel->clear();
    m_metainfoLabel->hide();
    m_signatureInvalid = false;
    m_path = path;
    m_pathLabel->setText(tr("文件路径：") + path);
    makeRoomForFacts();
    m_nextButton->setEnabled(false);
    m_runOnceButton->setEnabled(false);
    m_openButton->setEnabled(false);
    setAcceptDrops(false);
    m_spinner->start();
    m_spinner->show();
    emit packageChanged(path);
}

void OpenFilePage::makeRoomForFacts()
{
    if (m_dropArea->maximumHeight() == kDropAreaHeightWithFacts)
        return;
    m_dropArea->setFixedHeight(kDropAreaHeightWithFacts);
    m_packageIconLabel->setPixmap(QIcon::fromTheme(QStringLiteral("application-x-executable"))
                                      .pixmap(kPictureSizeWithFacts, kPictureSizeWithFacts));
    m_isoIconLabel->setPixmap(QIcon::fromTheme(QStringLiteral("application-x-iso9660-appimage"))
                                  .pixmap(kPictureSizeWithFacts, kPictureSizeWithFacts));
}

void OpenFilePage::onLoadFinished()
{
    QList<LoadNotice> notices;
    // A file that could not be read or taken is said before anything else.
    if (!AppImage::file->loadError().isEmpty())
        notices << LoadNotice{LoadNotice::Kind::LoadError, AppImage::file->loadError()};
    if (!AppImage::file->loadRefused()) {
        QList<LoadNotice> found = AppImage::file->notices();
        // Unread contents are told already; the generic icon then goes without saying.
        if (AppImage::file->loadError().isEmpty() && AppImage::file->icon().pixmap.isNull())
            found << LoadNotice{LoadNotice::Kind::Fact, tr("软件包没有可用的图标，将使用通用图标。")};
        notices << LoadNotice::sorted(found);
    }
    QList<LoadNotice> warned;
    QList<LoadNotice> facts;
    for (const LoadNotice &notice : qAsConst(notices))
        (notice.isWarning() ? warned : facts) << notice;
    if (!warned.isEmpty())
        m_messageLabel->setText(noticeLines(warned));
    if (!facts.isEmpty())
        m_factsLabel->setText(noticeLines(facts));
    // A refusal never locked the page, and leaves "下一步" to the package loaded before.
    if (AppImage::file->loadRefused())
        return;
    showMetainfo(AppImage::file->packageInfo());
    const PackageSignature signature = AppImage::file->signature();
    m_signatureInvalid = signature.state == PackageSignature::State::Invalid;
    m_signatureError = signature.error;
    switch (signature.state) {
    case PackageSignature::State::Signed:
        m_signatureLabel->setText(tr("已签名，密钥指纹：%1").arg(groupedFingerprint(signature.fingerprint)));
        break;
    case PackageSignature::State::Unsigned:
        m_signatureLabel->setText(tr("未签名"));
        break;
    case PackageSignature::State::Unverifiable:
        // Nothing shows that the package was changed: it installs like an unsigned one.
        m_signatureLabel->setText(
            tr("已签名，但无法核对（%1），将按未签名的软件包安装。").arg(signature.error));
        break;
    case PackageSignature::State::Invalid:
        m_signatureLabel->setText(tr("签名无效：%1").arg(signature.error));
        break;
    }
    m_signatureLabel->setStyleSheet(m_signatureInvalid ? QStringLiteral("color:#e15736;") : QString());
    // Looked at again: the user may have mended the data home since the start.
    m_nextButton->setEnabled(showDataHomeProblem());
    m_runOnceButton->setEnabled(true);
    m_openButton->setEnabled(true);
    setAcceptDrops(true);
    m_spinner->stop();
    m_spinner->hide();
    // The open button had the focus and lost it while it was disabled; going on is what comes next.
    if (isVisible())
        m_nextButton->setFocus(Qt::OtherFocusReason);
}

bool OpenFilePage::showDataHomeProblem()
{
    const bool writable = Core::checkDataHome();
    m_dataHomeLabel->setText(Core::dataHomeError());
    m_dataHomeLabel->setVisible(!writable);
    if (!writable)
        makeRoomForFacts();
    return writable;
}

void OpenFilePage::showMetainfo(const PackageInfo &info)
{
    const AppStreamInfo &metainfo = info.metainfo;
    // Everything here is the package's own text: shown as text, never as markup.
    QStringList lines;
    if (!metainfo.summary.isEmpty())
        lines << QStringLiteral("<b>") + metainfo.summary.toHtmlEscaped() + QStringLiteral("</b>");
    QStringList details;
    if (!info.version.isEmpty())
        details << tr("版本 %1").arg(info.version.toHtmlEscaped());
    if (!metainfo.developer.isEmpty())
        details << tr("开发者：%1").arg(metainfo.developer.toHtmlEscaped());
    if (!metainfo.projectLicense.isEmpty())
        details << tr("许可证：%1").arg(metainfo.projectLicense.toHtmlEscaped());
    if (!details.isEmpty())
        lines << details.join(QStringLiteral(" · "));
    const QUrl homepage(metainfo.homepage, QUrl::StrictMode);
    if (homepage.isValid() &&
        (homepage.scheme() == QLatin1String("https") || homepage.scheme() == QLatin1String("http")))
        lines << tr("主页：%1")
                     .arg(QStringLiteral("<a href=\"") +
                          homepage.toString(QUrl::FullyEncoded).toHtmlEscaped() + QStringLiteral("\">") +
                          metainfo.homepage.toHtmlEscaped() + QStringLiteral("</a>"));
    m_metainfoLabel->setText(lines.join(QStringLiteral("<br>")));
    m_metainfoLabel->setVisible(!lines.isEmpty());
}

void OpenFilePage::setHover(QLabel *label)
{
    m_packageIconLabel->setGraphicsEffect(nullptr);
    m_isoIconLabel->setGraphicsEffect(nullptr);
    if (!label) {
        m_dropArea->setStyleSheet(restingStyle());
        return;
    }

    m_dropArea->setStyleSheet(QStringLiteral("QWidget{border:2px dashed ") +
                              Core::highlightColor(255).name() + QStringLiteral(";}QLabel{border:0;}"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 5);
    QColor color = Core::pixmapMainColor(label->pixmap(Qt::ReturnByValue), 1.8f);
    color.setAlpha(255);
    shadow->setColor(color);
    shadow->setBlurRadius(100);
    label->setGraphicsEffect(shadow);
}

void OpenFilePage::dragEnterEvent(QDragEnterEvent *event)
{
    switch (Core::getFileType(dragPath(event->mimeData()))) {
    case Core::AppImageFile:
        setHover(m_packageIconLabel);
        event->acceptProposedAction();
        break;
    case Core::IsoAppImageFile:
        setHover(m_isoIconLabel);
        event->acceptProposedAction();
        break;
    default:
        setHover(nullptr);
        event->ignore();
        break;
    }
}

void OpenFilePage::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event)
    m_dropArea->setStyleSheet(restingStyle());
    setHover(nullptr);
}

void OpenFilePage::dropEvent(QDropEvent *event)
{
    m_dropArea->setStyleSheet(restingStyle());
    setHover(nullptr);
    event->acceptProposedAction();
    open(dragPath(event->mimeData()));
}

void OpenFilePage::setInvalidSignatureQuestion(std::function<bool(const QString &)> question)
{
    invalidSignatureQuestion() = question ? std::move(question) : askInvalidSignature;
}
