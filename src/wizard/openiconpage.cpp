#include "openiconpage.h"

#include "core.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

DWIDGET_USE_NAMESPACE

namespace {

const int kPreviewSize = 128;

QString restingStyle()
{
    return QStringLiteral("QLabel{border:2px dashed rgba(130,130,130,.4);}");
}

QPixmap fallbackIcon()
{
    return QIcon::fromTheme(QStringLiteral("application-x-executable")).pixmap(kPreviewSize, kPreviewSize);
}

} // namespace

OpenIconPage::OpenIconPage(QWidget *parent) : Page(parent)
{
    setTitle(tr("请您选择程序图标"), tr("您可以指定图片或者通过主题选择图标。"));

    m_fileButton = new QRadioButton(tr("文件"));
    m_fileButton->setObjectName(QStringLiteral("fileSourceButton"));
    m_themeButton = new QRadioButton(tr("主题"));
    m_themeButton->setObjectName(QStringLiteral("themeSourceButton"));
    m_sourceStack = new QStackedWidget;
    m_sourceStack->setObjectName(QStringLiteral("sourceStack"));
    m_themePage = new QWidget;
    m_filePage = new QWidget;

    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(tr("来源：")));
    sourceRow->addWidget(m_fileButton);
    sourceRow->addWidget(m_themeButton);
    sourceRow->addStretch();
    m_fileButton->setChecked(true);

    m_nextButton = new DSuggestButton(tr("下一步"));
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_openButton = new QPushButton(tr("打开图标"));
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_nextButton->setFixedSize(145, 40);
    m_openButton->setFixedSize(145, 40);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(makePreviousButton());
    buttonRow->addStretch();
    buttonRow->addWidget(m_openButton);
    buttonRow->addWidget(m_nextButton);
    buttonRow->setSpacing(20);

    m_mainLayout = new QVBoxLayout;
    m_mainLayout->addLayout(sourceRow);
    m_mainLayout->addWidget(m_sourceStack);
    m_mainLayout->addLayout(buttonRow);
    m_sourceStack->addWidget(m_filePage);
    m_sourceStack->addWidget(m_themePage);
    auto *content = new QWidget;
    content->setLayout(m_mainLayout);
    setPageWidget(content);

    setTabOrder(m_openButton, m_nextButton);
    setDefaultButton(m_nextButton);

    connect(m_fileButton, &QRadioButton::clicked, this, &OpenIconPage::showFileSource);
    connect(m_themeButton, &QRadioButton::clicked, this, &OpenIconPage::showThemeSource);
    connect(m_openButton, &QPushButton::clicked, this, [this] {
        const QString path = Core::openFile(tr("打开图标"), tr("图标文件(*.png *.svg)"));
        if (!path.isNull())
            openIconFile(path);
    });
    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        AppIcon icon;
        if (m_themeButton->isChecked()) {
            icon.source = m_themeName;
            icon.type = AppIcon::Theme;
        } else {
            icon.source = m_filePath;
            icon.type = AppIcon::File;
        }
        emit next(icon);
    });

    m_hoverShadow = new QGraphicsDropShadowEffect(this);
    setAcceptDrops(true);
    initFromFilePage();
    initFromThemePage();
    m_nextButton->setEnabled(false);
}

void OpenIconPage::initFromFilePage()
{
    m_dropLabel = new QLabel;
    m_dropLabel->setObjectName(QStringLiteral("dropLabel"));
    m_dropLabel->setStyleSheet(restingStyle());
    m_dropLabel->setText(tr("请将图标文件拖动到此"));
    m_dropLabel->setAlignment(Qt::AlignCenter);
    // Once it shows the picture its text is gone; the name stays for screen readers.
    m_dropLabel->setAccessibleName(tr("图标预览"));

    m_pathLabel = new QLabel;
    m_pathLabel->setObjectName(QStringLiteral("pathLabel"));
    m_pathLabel->setFont(Core::font(Core::TextFont));
    m_pathLabel->setWordWrap(true);
    m_pathLabel->setFixedHeight(100);

    auto *layout = new QVBoxLayout(m_filePage);
    layout->addWidget(m_dropLabel);
    layout->addWidget(m_pathLabel);
}

void OpenIconPage::initFromThemePage()
{
    m_themePreview = new QLabel;
    m_themePreview->setObjectName(QStringLiteral("themePreview"));
    m_themePreview->setPixmap(fallbackIcon());
    m_themePreview->setMinimumSize(kPreviewSize, kPreviewSize);
    m_themePreview->setAlignment(Qt::AlignCenter);
    m_themePreview->setAccessibleName(tr("图标预览"));

    auto *nameField = new QLineEdit;
    nameField->setObjectName(QStringLiteral("themeNameEdit"));
    nameField->setFixedWidth(230);

    auto *nameRow = new QHBoxLayout;
    nameRow->addStretch();
    auto *nameLabel = new QLabel(tr("图标名称："));
    nameLabel->setBuddy(nameField);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(nameField);
    nameRow->addStretch();

    auto *layout = new QVBoxLayout(m_themePage);
    layout->addSpacing(30);
    layout->addWidget(m_themePreview);
    layout->addSpacing(30);
    layout->addLayout(nameRow);
    layout->addStretch();
    layout->setAlignment(Qt::AlignHCenter);

    connect(nameField, &QLineEdit::textChanged, this, &OpenIconPage::onThemeNameChanged);
}

void OpenIconPage::showFileSource()
{
    m_sourceStack->setCurrentWidget(m_filePage);
    m_nextButton->setEnabled(!m_pathLabel->text().isEmpty());
}

void OpenIconPage::showThemeSource()
{
    m_sourceStack->setCurrentWidget(m_themePage);
    // "下一步" stays off while the preview still shows the fallback icon.
    const bool fallback = fallbackIcon().cacheKey() == m_themePreview->pixmap(Qt::ReturnByValue).cacheKey();
    m_nextButton->setEnabled(!fallback);
}

void OpenIconPage::onThemeNameChanged(const QString &name)
{
    const QPixmap pixmap = QIcon::fromTheme(name).pixmap(kPreviewSize, kPreviewSize);
    if (!pixmap.isNull()) {
        m_themeName = name;
        m_themePreview->setPixmap(pixmap);
        m_nextButton->setEnabled(true);
    } else {
        m_themeName.clear();
        m_nextButton->setEnabled(false);
        m_themePreview->setPixmap(fallbackIcon());
    }
}

void OpenIconPage::showIconFile(const QString &path)
{
    switch (Core::getFileType(path)) {
    case Core::PngFile:
        m_dropLabel->setPixmap(
            QPixmap(path).scaled(kPreviewSize, kPreviewSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        break;
    case Core::SvgFile:
        m_dropLabel->setPixmap(Core::loadSvg(path, kPreviewSize, kPreviewSize));
        break;
    default:
        break;
    }
}

void OpenIconPage::openIconFile(const QString &path)
{
    showIconFile(path);
    m_pathLabel->setText(tr("图标路径：") + path);
    m_filePath = path;
    m_fileButton->setChecked(true);
    emit m_fileButton->clicked(true);
}

void OpenIconPage::setHover(QLabel *label)
{
    if (!label || label->pixmap(Qt::ReturnByValue).isNull()) {
        m_dropLabel->setStyleSheet(restingStyle());
        m_hoverShadow->setColor(QColor(0, 0, 0, 0));
        return;
    }

    m_dropLabel->setStyleSheet(QStringLiteral("QLabel{border:2px dashed ") +
                               Core::highlightColor(255).name() + QStringLiteral(";}"));
    m_hoverShadow->setOffset(0, 5);
    QColor color = Core::pixmapMainColor(label->pixmap(Qt::ReturnByValue), 1.8f);
    color.setAlpha(255);
    m_hoverShadow->setColor(color);
    m_hoverShadow->setBlurRadius(100);
    label->setGraphicsEffect(m_hoverShadow);
}

void OpenIconPage::dragEnterEvent(QDragEnterEvent *event)
{
    const QString path = dragPath(event->mimeData());
    const Core::FileType kind = Core::getFileType(path);
    if (kind == Core::PngFile || kind == Core::SvgFile) {
        showIconFile(path);
        setHover(m_dropLabel);
        event->acceptProposedAction();
    } else {
        setHover(nullptr);
        event->ignore();
    }
}

void OpenIconPage::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event)
    m_dropLabel->setText(tr("请将图标文件拖动到此"));
    m_dropLabel->setStyleSheet(restingStyle());
    setHover(nullptr);
    showIconFile(m_filePath);
}

void OpenIconPage::dropEvent(QDropEvent *event)
{
    setHover(nullptr);
    event->acceptProposedAction();
    openIconFile(dragPath(event->mimeData()));
}
