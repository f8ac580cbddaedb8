// SPDX-License-Identifier: GPL-3.0-or-later
#include "openiconpage.h"

#include "core.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtConcurrent>

DWIDGET_USE_NAMESPACE

namespace {

const int kPreviewSize = 128;
const int kGridIconSize = 48;
// Enough for any theme's applications; a folder of many thousands of files stays harmless.
const int kMaxThemeIcons = 4000;

// The dashed frame while nothing is dragged over the label. setHover() changes the colour but
// keeps the same 2px width, so the picture inside does not shift.
QString restingStyle()
{
    return QStringLiteral("QLabel{border:2px dashed rgba(130,130,130,.4);}");
}

QPixmap fallbackIcon()
{
    return QIcon::fromTheme(fallbackIconName()).pixmap(kPreviewSize, kPreviewSize);
}

// Icon names with their pictures, drawn only when the grid shows them.
class ThemeIconModel : public QStringListModel
{
public:
    using QStringListModel::QStringListModel;

    // Called on the GUI thread by the view, so a picture is looked up when a cell is painted
    // instead of for the whole list at once. The name under the display role is also what the
    // filter matches and what a pick copies into the name field.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DecorationRole)
            return QIcon::fromTheme(QStringListModel::data(index, Qt::DisplayRole).toString());
        if (role == Qt::ToolTipRole)
            return QStringListModel::data(index, Qt::DisplayRole);
        return QStringListModel::data(index, role);
    }
};

// The suffix is matched case-sensitively: "editor.svg" counts, "editor.SVG", ".editor.svg" and
// "index.theme" do not.
bool isPictureName(const QString &fileName)
{
    return !fileName.startsWith(QLatin1Char('.')) &&
           (fileName.endsWith(QLatin1String(".png")) || fileName.endsWith(QLatin1String(".svg")) ||
            fileName.endsWith(QLatin1String(".svgz")) || fileName.endsWith(QLatin1String(".xpm")));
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
    // setChecked() emits toggled() but not clicked(), and the page listens to clicked(). Code that
    // checks a button itself must therefore also switch the page, as openIconFile() and
    // chooseFallbackIcon() do.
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
    // Both pages go in empty; initFromFilePage() and initFromThemePage() give them their layouts
    // below. The file page is added first, so it is the one shown at the start, matching the
    // checked button.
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
    // The two buttons share a parent, which makes them exclusive, so asking one of them is enough
    // to know the source.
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

    // One shadow serves every drag. QWidget deletes an effect when another one or null is set in
    // its place, so setHover() hides this one with a transparent colour and never takes it off;
    // removing it would leave m_hoverShadow dangling.
    m_hoverShadow = new QGraphicsDropShadowEffect(this);
    setAcceptDrops(true);
    initFromFilePage();
    initFromThemePage();
    // Stays off until openIconFile(), onThemeNameChanged() or chooseFallbackIcon() has provided an
    // icon.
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
    m_themePreview->setFixedSize(kPreviewSize, kPreviewSize);
    m_themePreview->setAlignment(Qt::AlignCenter);
    m_themePreview->setAccessibleName(tr("图标预览"));

    // One field both names the icon and narrows the grid to the names holding what is typed.
    m_themeNameEdit = new QLineEdit;
    m_themeNameEdit->setObjectName(QStringLiteral("themeNameEdit"));
    m_themeNameEdit->setFixedWidth(230);
    m_themeNameEdit->setPlaceholderText(tr("输入名称或在下方挑选"));

    m_themeIcons = new ThemeIconModel(this);
    m_themeFilter = new QSortFilterProxyModel(this);
    m_themeFilter->setSourceModel(m_themeIcons);
    m_themeFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_themeGrid = new QListView;
    m_themeGrid->setObjectName(QStringLiteral("themeIconGrid"));
    m_themeGrid->setAccessibleName(tr("主题中的应用程序图标"));
    m_themeGrid->setModel(m_themeFilter);
    m_themeGrid->setViewMode(QListView::IconMode);
    // Icon mode would otherwise let the user drag the items about.
    m_themeGrid->setMovement(QListView::Static);
    m_themeGrid->setResizeMode(QListView::Adjust);
    m_themeGrid->setUniformItemSizes(true);
    m_themeGrid->setIconSize(QSize(kGridIconSize, kGridIconSize));
    m_themeGrid->setGridSize(QSize(96, 80));
    m_themeGrid->setTextElideMode(Qt::ElideRight);
    // String list items are editable by default; without this a double click would rename an icon
    // in the list instead of just picking it.
    m_themeGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_themeGrid->setSelectionMode(QAbstractItemView::SingleSelection);

    auto *nameLabel = new QLabel(tr("图标名称："));
    nameLabel->setBuddy(m_themeNameEdit);
    auto *nameColumn = new QVBoxLayout;
    nameColumn->addStretch();
    nameColumn->addWidget(nameLabel);
    nameColumn->addWidget(m_themeNameEdit);
    nameColumn->addStretch();
    auto *chosenRow = new QHBoxLayout;
    chosenRow->addWidget(m_themePreview);
    chosenRow->addSpacing(20);
    chosenRow->addLayout(nameColumn);
    chosenRow->addStretch();

    auto *layout = new QVBoxLayout(m_themePage);
    layout->addLayout(chosenRow);
    layout->addWidget(m_themeGrid, 1);

    // The same text drives both the choice and the filter. The filter takes it as a fixed string,
    // so characters such as "+" or "." in a name are matched literally and not as a pattern.
    connect(m_themeNameEdit, &QLineEdit::textChanged, this, &OpenIconPage::onThemeNameChanged);
    connect(m_themeNameEdit, &QLineEdit::textChanged, m_themeFilter,
            &QSortFilterProxyModel::setFilterFixedString);
    // Goes through the field so that a pick and a typed name take the same path. The grid then
    // narrows to the names containing the picked one. If a click also activates the item, the
    // second call sets the same text and changes nothing.
    const auto pick = [this](const QModelIndex &index) {
        m_themeNameEdit->setText(index.data(Qt::DisplayRole).toString());
    };
    connect(m_themeGrid, &QListView::clicked, this, pick);
    connect(m_themeGrid, &QListView::activated, this, pick);
}

void OpenIconPage::loadThemeIcons()
{
    if (m_themeIconsAsked)
        return;
    // Set before the scan starts, so switching back and forth while it runs does not start
    // another. The list is read once per page.
    m_themeIconsAsked = true;
    auto *watcher = new QFutureWatcher<QStringList>(this);
    // Connected before setFuture(), so that even a scan that ends at once is noticed. With the
    // page as context, the model is filled on the GUI thread.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        QStringList names = watcher->result();
        // onThemeNameChanged() does not count the generic icon as a choice, so the grid does not
        // offer it.
        names.removeAll(fallbackIconName());
        m_themeIcons->setStringList(names);
    });
    // The search paths and the theme name are read here, on the GUI thread; the worker gets copies
    // and touches neither QIcon nor the page.
    watcher->setFuture(QtConcurrent::run(&OpenIconPage::themeAppIconNames, QIcon::themeSearchPaths(),
                                         QIcon::themeName(), kMaxThemeIcons));
}

// Runs on a worker thread, so it must stay free of widgets and pixmaps. It reads the named theme's
// own folders, not those of themes it inherits from; a name typed by hand can still resolve
// through inheritance.
QStringList OpenIconPage::themeAppIconNames(const QStringList &searchPaths, const QString &theme, int limit)
{
    // A theme's name comes from the settings: it must stay one folder below a search path.
    if (theme.isEmpty() || theme.contains(QLatin1Char('/')) || theme == QLatin1String(".") ||
        theme == QLatin1String(".."))
        return {};
    QSet<QString> names;
    const QDir::Filters folders = QDir::Dirs | QDir::NoDotAndDotDot;
    const QDir::Filters files = QDir::Files | QDir::Readable;
    for (const QString &base : searchPaths) {
        const QDir themeDir(base + QLatin1Char('/') + theme);
        // Both layouts are common: <size>/apps (hicolor, Adwaita) and apps/<size> (Deepin's themes).
        QStringList appsFolders;
        // With the base "/usr/share/icons" and the theme "hicolor", the folder "48x48" gives
        // ".../hicolor/48x48/apps", while "apps" holding "48" gives ".../hicolor/apps/48". A
        // folder without "apps" yields a path that does not exist, which simply lists no files.
        for (const QString &sub : themeDir.entryList(folders)) {
            if (sub == QLatin1String("apps")) {
                const QDir apps(themeDir.filePath(sub));
                for (const QString &size : apps.entryList(folders))
                    appsFolders << apps.filePath(size);
            } else {
                appsFolders << themeDir.filePath(sub + QStringLiteral("/apps"));
            }
        }
        for (const QString &folder : qAsConst(appsFolders)) {
            for (const QString &fileName : QDir(folder).entryList(files)) {
                if (!isPictureName(fileName))
                    continue;
                // Cut at the last dot, since names may hold dots themselves: "org.kde.kate.svg"
                // becomes "org.kde.kate". The set merges the same icon found in several sizes.
                names.insert(fileName.left(fileName.lastIndexOf(QLatin1Char('.'))));
                if (names.size() >= limit)
                    break;
            }
            if (names.size() >= limit)
                break;
        }
    }
    // A set has no defined order, so the names are sorted for the grid.
    QStringList sorted = names.values();
    sorted.sort(Qt::CaseInsensitive);
    return sorted;
}

void OpenIconPage::showFileSource()
{
    m_sourceStack->setCurrentWidget(m_filePage);
    // The path label is empty until openIconFile() fills it, so its text tells whether a file has
    // been chosen.
    m_nextButton->setEnabled(!m_pathLabel->text().isEmpty());
}

void OpenIconPage::showThemeSource()
{
    m_sourceStack->setCurrentWidget(m_themePage);
    loadThemeIcons();
    // "下一步" stays off until an icon is chosen.
    m_nextButton->setEnabled(!m_themeName.isEmpty());
}

// Selects the generic icon as a valid choice, so the user can go on without picking anything.
// m_themeName must be set before showThemeSource(), which enables the next button by it.
void OpenIconPage::chooseFallbackIcon()
{
    m_themeButton->setChecked(true);
    m_fallbackChosen = true;
    m_themeName = fallbackIconName();
    m_themePreview->setPixmap(fallbackIcon());
    showThemeSource();
}

// Runs on each change of the field, so a half-typed name drops the earlier choice until the text
// names an icon again. An unknown name gives a null pixmap.
void OpenIconPage::onThemeNameChanged(const QString &name)
{
    const QPixmap pixmap = QIcon::fromTheme(name).pixmap(kPreviewSize, kPreviewSize);
    // Typing the generic icon's name is no choice: it is what the page shows for none.
    if (!pixmap.isNull() && name != fallbackIconName()) {
        m_themeName = name;
        m_themePreview->setPixmap(pixmap);
        m_nextButton->setEnabled(true);
    } else {
        // Searching must not take away the generic icon of a package that brings none.
        m_themeName = m_fallbackChosen ? fallbackIconName() : QString();
        m_nextButton->setEnabled(m_fallbackChosen);
        m_themePreview->setPixmap(fallbackIcon());
    }
}

// Changes the preview and nothing else, so a drag can show a picture before it is chosen. Other
// kinds of file leave the label as it is.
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

QString OpenIconPage::shownPath(const QString &path)
{
    // The working area is ours, not the user's: a picture from the package is named as the package
    // holds it.
    const QString root = Core::appRootDir().path();
    if (path.startsWith(root + QLatin1Char('/')))
        return tr("软件包中的 %1").arg(path.mid(root.size()));
    if (path.startsWith(Core::tmpDir().path() + QLatin1Char('/')))
        return QFileInfo(path).fileName();
    return path;
}

void OpenIconPage::openIconFile(const QString &path)
{
    showIconFile(path);
    m_pathLabel->setText(tr("图标路径：") + shownPath(path));
    m_filePath = path;
    m_fileButton->setChecked(true);
    emit m_fileButton->clicked(true);
}

// A label without a picture offers no colour for the shadow, so it is treated like null: resting
// frame, invisible shadow.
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
        // The picture has to be in the label before setHover(), which takes the shadow's colour
        // from it. m_filePath is untouched, so the earlier choice survives a drag that is called
        // off.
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
    // Setting the text above threw away the picture previewed during the drag; this puts back the
    // file chosen before, if there is one.
    showIconFile(m_filePath);
}

void OpenIconPage::dropEvent(QDropEvent *event)
{
    setHover(nullptr);
    event->acceptProposedAction();
    openIconFile(dragPath(event->mimeData()));
}
