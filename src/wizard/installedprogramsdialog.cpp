// SPDX-License-Identifier: GPL-3.0-or-later
#include "installedprogramsdialog.h"

#include "core.h"
#include "datahome.h"
#include "editprogramdialog.h"
#include "installedprograms.h"
#include "keptversions.h"
#include "programquestions.h"
#include "uninstallation.h"
#include "updaterun.h"
#include "updateschedule.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QIcon>
#include <QIconEngine>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <DListView>
#include <DStyledItemDelegate>

#include <memory>

DWIDGET_USE_NAMESPACE

namespace {

// Returned by reference, so that setConfirmation() can replace the function that uninstall()
// calls. The static is built on the first call, and one value serves all dialogs in the process.
std::function<bool(const QString &, bool *)> &confirmation()
{
    static std::function<bool(const QString &, bool *)> confirm = ProgramQuestions::uninstall;
    return confirm;
}

std::function<bool(const QString &, qint64)> &homeConfirmation()
{
    static std::function<bool(const QString &, qint64)> confirm = ProgramQuestions::deleteHome;
    return confirm;
}

// Looked up when the button is clicked, not when the row is built, so an opener set later also
// works for rows already shown.
std::function<void(const QString &)> &folderOpener()
{
    static std::function<void(const QString &)> opener = [](const QString &folder) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    return opener;
}

// An icon is either an absolute path, loaded as a file, or a name looked up in the icon theme.
// Only the name has a fallback: if the theme does not know it, the generic executable icon is
// taken.
QIcon programIcon(const QString &icon)
{
    if (icon.startsWith(QLatin1Char('/')))
        return QIcon(icon);
    const QIcon themed = QIcon::fromTheme(icon);
    return themed.isNull() ? QIcon::fromTheme(QStringLiteral("application-x-executable")) : themed;
}

// A program's icon, read when a row first draws it: reading hundreds of pictures (SVG ones are
// parsed whole) before the list shows is what kept it from showing.
class LazyIconEngine : public QIconEngine
{
public:
    explicit LazyIconEngine(const QString &icon) : m_name(icon) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return loaded().pixmap(size, mode, state);
    }
    // Asked of every row as the list lays out: the size asked for, as a theme or SVG icon has it;
    // a smaller picture is drawn at its own size, centred.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override
    {
        auto *copy = new LazyIconEngine(m_name);
        copy->m_icon = m_icon;
        copy->m_loaded = m_loaded;
        return copy;
    }
    bool isLoaded() const { return m_loaded; }

private:
    const QIcon &loaded()
    {
        if (!m_loaded) {
            m_icon = programIcon(m_name);
            m_loaded = true;
        }
        return m_icon;
    }

    QString m_name;
    QIcon m_icon;
    bool m_loaded = false;
};

// Of a row of the program list, beside the roles the header names: the kept version as told, and
// its size.
constexpr int kKeptNameRole = InstalledProgramsDialog::HomeSizeRole + 1;
constexpr int kKeptSizeRole = InstalledProgramsDialog::HomeSizeRole + 2;
// The lines the row's tooltip tells, so that sizes coming in later can be told there too.
constexpr int kToldRole = InstalledProgramsDialog::HomeSizeRole + 3;

} // namespace

// The model must exist already, and the caller must put the list into a layout: it is made without
// a parent and belongs to the dialog only from then on.
QListView *InstalledProgramsDialog::makeList(const QString &name, const QString &accessibleName,
                                             QStandardItemModel *model)
{
    auto *list = new DListView;
    list->setObjectName(name);
    list->setAccessibleName(accessibleName);
    list->setModel(model);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setItemSpacing(2);
    list->setBackgroundType(DStyledItemDelegate::RoundedBackground);
    // The row menu and the Delete key (eventFilter).
    list->installEventFilter(this);
    // Both are watched because Qt delivers a right click to the viewport but key presses to the
    // list itself. eventFilter() maps either one back to the list.
    list->viewport()->installEventFilter(this);
    return list;
}

InstalledProgramsDialog::InstalledProgramsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("已安装的程序"));
    resize(760, 520);
    m_programs = new QStandardItemModel(this);
    m_list = makeList(QStringLiteral("programList"), tr("已安装的程序"), m_programs);
    m_list->setIconSize(QSize(40, 40));
    // Laid out a screenful at a time: measuring hundreds of rows' lines first kept the list from
    // showing.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(40);
    m_empty =
        new QLabel(tr("用 Orvexa 安装的程序会列在这里，在这里可以更新、卸载它们，或打开它们的私有主目录。\n"
                      "要安装程序，请在 Orvexa 的主窗口中打开它的 AppImage 软件包，"
                      "或在文件管理器中用 Orvexa 打开它。"));
    m_empty->setObjectName(QStringLiteral("noProgramsLabel"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMargin(24);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    // What it shows comes from packages too (release notes): text, never markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_checkButton = new QPushButton(tr("检查更新"));
    m_checkButton->setObjectName(QStringLiteral("checkUpdatesButton"));
    connect(m_checkButton, &QPushButton::clicked, this, &InstalledProgramsDialog::checkForUpdates);
    // Every program in turn, as `orvexa update --all` does it.
    m_updateAllButton = new QPushButton(tr("全部更新"));
    m_updateAllButton->setObjectName(QStringLiteral("updateAllButton"));
    connect(m_updateAllButton, &QPushButton::clicked, this,
            [this] { update(QString(), QString(), QString()); });
    // The daily check in the background, as `orvexa update --auto` turns it on and off.
    m_autoCheckBox = new QCheckBox(tr("自动检查更新"));
    m_autoCheckBox->setObjectName(QStringLiteral("autoCheckBox"));
    m_autoCheckBox->setChecked(UpdateSchedule::isEnabled());
    connect(m_autoCheckBox, &QCheckBox::toggled, this, &InstalledProgramsDialog::setAutoCheck);
    // The message has the window's width: beside the buttons it was a narrow column.
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_autoCheckBox);
    bottom->addStretch(1);
    bottom->addWidget(m_checkButton);
    bottom->addWidget(m_updateAllButton);

    m_homesTitle = new QLabel(tr("已卸载程序留下的主目录"));
    m_homes = new QStandardItemModel(this);
    m_homesList = makeList(QStringLiteral("homesList"), tr("已卸载程序留下的主目录"), m_homes);
    // The rows' buttons are drawn in the link colour, which the theme gives too faint to read.
    Core::keepLinksReadable(m_list);
    m_homesList->setMaximumHeight(150);
    m_homesTitle->setBuddy(m_homesList);
    m_homesNone = new QLabel(tr("卸载程序时保留的私有主目录会列在这里。现在没有这样的主目录。"));
    m_homesNone->setObjectName(QStringLiteral("noHomesLabel"));
    m_homesNone->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_homesTitle);
    layout->addWidget(m_homesList);
    layout->addWidget(m_homesNone);
    layout->addWidget(m_message);
    layout->addLayout(bottom);
    refresh();
}

InstalledProgramsDialog::~InstalledProgramsDialog()
{
    // Sizes measured for a window that is gone are nobody's: the walk ends at its next file.
    if (m_stopMeasuring)
        *m_stopMeasuring = true;
    // Killed, an update would leave its download behind: the run asks it to stop and waits.
    if (m_update) {
        m_update->disconnect(this);
        delete m_update;
    }
    // A way back under way is short and finishes: killed, it would be taken back at the next start.
    if (m_rollback) {
        m_rollback->disconnect(this);
        m_rollback->waitForFinished(60000);
    }
}

QListView *InstalledProgramsDialog::list() const
{
    return m_list;
}

QListView *InstalledProgramsDialog::homesList() const
{
    return m_homesList;
}

// The buttons come in the order they are drawn, followed for a program by the actions kept in
// m_menuOnly. A row out of range has no item, the cast gives null and the list is empty. The
// actions stay owned by the model or the dialog and may be deleted by the next refresh, so callers
// must not keep them.
QList<QAction *> InstalledProgramsDialog::rowActions(int row, bool homes) const
{
    QList<QAction *> actions;
    const auto *item = dynamic_cast<DStandardItem *>((homes ? m_homes : m_programs)->item(row));
    if (item) {
        for (DViewItemAction *action : item->actionList(Qt::RightEdge))
            actions << action;
        if (!homes)
            actions << m_menuOnly.value(item->data(EntryRole).toString());
    }
    return actions;
}

namespace {

// The owner is the model whose row shows the action, and this parent is how refresh() and
// refreshHomes() find the action again to delete it. Unless clickable is set, it is only a line of
// text.
DViewItemAction *textAction(const QString &text, QObject *owner, bool clickable = false)
{
    auto *action = new DViewItemAction(Qt::AlignLeft | Qt::AlignVCenter, QSize(), QSize(), clickable);
    action->setText(text);
    action->setParent(owner);
    return action;
}

// Names and reasons come from packages and servers: a tooltip shows them as text, never as markup.
QString plainTip(const QString &text)
{
    return text.isEmpty()
               ? text
               : QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text.toHtmlEscaped());
}

// A line below a program's name. It is cut to the room its row leaves (fitLines): a row as wide as
// its longest line (an address in a failed check, say) pushes the row's buttons out of the list. The
// whole text is kept as the action's data and told in its tooltip.
void setLine(DViewItemAction *action, const QString &text)
{
    action->setText(text);
    action->setData(text);
    action->setToolTip(plainTip(text));
}

// Such a line, small.
DViewItemAction *lineAction(const QString &text, QObject *owner)
{
    DViewItemAction *action = textAction(QString(), owner);
    setLine(action, text);
    action->setFontSize(DFontSizeManager::T8);
    action->setTextColorRole(DPalette::TextTips);
    return action;
}

// A path on this computer in a reason: the file is the user's business, the folders are this
// program's own. Addresses stay whole.
QString withoutFolders(const QString &text)
{
    static const QRegularExpression path(QStringLiteral("(?<![\\w:/.])/(?:[^\\s/:]+/)+([^\\s/:]+)"));
    QString result = text;
    return result.replace(path, QStringLiteral("\\1"));
}

// A reason short enough for a row: its first line, an address told by its server alone.
QString shortReason(const QString &text)
{
    // An address ends at a space or a Chinese character; a colon or full stop after it is the text's.
    static const QRegularExpression address(
        QStringLiteral("\\b[a-z][a-z0-9+.-]*://[^\\s\\x{2e80}-\\x{ffef}]+"));
    const QString line = withoutFolders(text).section(QLatin1Char('\n'), 0, 0).trimmed();
    QString result;
    int from = 0;
    QRegularExpressionMatchIterator found = address.globalMatch(line);
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        QString url = match.captured();
        while (!url.isEmpty() && QStringLiteral(":.,;)").contains(url.back()))
            url.chop(1);
        const QString host = QUrl(url).host();
        result += line.mid(from, match.capturedStart() - from) + (host.isEmpty() ? url : host);
        from = match.capturedStart() + url.size();
    }
    return result + line.mid(from);
}

// The object name is what eventFilter() looks for when a key stands for the button, so the two
// must agree. The longer text, which names the program or folder, becomes the tooltip because the
// button's own text is the same in each row.
DViewItemAction *buttonAction(const QString &text, const char *name, const QString &accessible,
                              QObject *owner)
{
    DViewItemAction *action = textAction(text, owner, true);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(accessible);
    action->setTextColorRole(QPalette::Link);
    return action;
}

} // namespace

void InstalledProgramsDialog::refresh()
{
    const DataHome layout(Core::dataHome().path());
    // A kept version that may go is not offered any more.
    KeptVersions::prune(layout);
    const QList<InstalledProgram> programs = InstalledPrograms::list(layout, QLocale().name());
    // An action may be what asked for this refresh: the old ones go once it has returned.
    const QList<QObject *> old = m_programs->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly);
    for (QObject *action : old)
        action->deleteLater();
    m_programs->clear();
    for (const InstalledProgram &program : programs) {
        auto *item = new DStandardItem(QIcon(new LazyIconEngine(program.icon)), program.name);
        item->setData(program.entry, EntryRole);
        // What the package calls itself when it states no version: the file it came as.
        QString version = program.record.version;
        if (version.isEmpty())
            version = program.record.originalFileName.isEmpty() ? QFileInfo(program.package).fileName()
                                                                : program.record.originalFileName;
        item->setData(version, VersionRole);
        // A kept version is disk the user may want back: it is told with its size.
        const KeptVersions::Kept kept = KeptVersions::of(layout, program);
        if (!kept.path.isEmpty()) {
            item->setData(kept.version.isEmpty() ? QFileInfo(kept.path).fileName() : kept.version,
                          kKeptNameRole);
            item->setData(kept.bytes, kKeptSizeRole);
        }
        item->setData(detailsOf(item), DetailsRole);
        item->setData(kept.path, PreviousRole);
        item->setData(
            program.record.updateSource.isEmpty()
                ? QString()
                : (program.record.updateSourcePreferred ? tr("更新来源（优先）：%1") : tr("更新来源：%1"))
                      .arg(program.record.updateSource),
            SourceRole);
        item->setData(program.home, PathRole);
        m_programs->appendRow(item);
        showActions(m_programs->rowCount() - 1);
    }
    m_list->setVisible(!programs.isEmpty());
    m_empty->setVisible(programs.isEmpty());
    m_checkButton->setEnabled(!programs.isEmpty() && m_checking == 0);
    m_updateAllButton->setEnabled(!programs.isEmpty() && !m_update);
    // The keyboard starts at the first row; nothing is shown selected before the user chooses.
    if (!programs.isEmpty() && !m_list->currentIndex().isValid())
        m_list->selectionModel()->setCurrentIndex(m_programs->index(0, 0), QItemSelectionModel::NoUpdate);
    refreshHomes(programs);
}

QString InstalledProgramsDialog::detailsOf(const QStandardItem *item) const
{
    const QString version = item->data(VersionRole).toString();
    const QVariant package = item->data(PackageSizeRole);
    const QVariant home = item->data(HomeSizeRole);
    QString details = version;
    if (package.isValid() && home.isValid())
        details = tr("%1 · 软件包 %2 · 主目录 %3")
                      .arg(version, QLocale().formattedDataSize(package.toLongLong()),
                           QLocale().formattedDataSize(home.toLongLong()));
    if (item->data(kKeptNameRole).isValid())
        details = tr("%1 · 上一版本 %2 占 %3")
                      .arg(details, item->data(kKeptNameRole).toString(),
                           QLocale().formattedDataSize(item->data(kKeptSizeRole).toLongLong()));
    return details;
}

InstalledProgramsDialog::Sizes InstalledProgramsDialog::measure(const QList<InstalledProgram> &programs,
                                                                QList<OrphanedHome> homes,
                                                                const std::atomic_bool &stop)
{
    Sizes sizes;
    for (const InstalledProgram &program : programs) {
        if (stop)
            return sizes;
        sizes.programs.insert(program.entry, {InstalledPrograms::diskUsage(program.package, stop),
                                              InstalledPrograms::diskUsage(program.home, stop)});
    }
    for (OrphanedHome &home : homes) {
        if (stop)
            return sizes;
        InstalledPrograms::measureHome(&home, &stop);
        sizes.homes << home;
    }
    return sizes;
}

void InstalledProgramsDialog::measureSizes(const QList<InstalledProgram> &programs,
                                           const QList<OrphanedHome> &homes)
{
    if (m_stopMeasuring)
        *m_stopMeasuring = true;
    auto stop = std::make_shared<std::atomic_bool>(false);
    m_stopMeasuring = stop;
    auto *watcher = new QFutureWatcher<Sizes>(this);
    connect(watcher, &QFutureWatcher<Sizes>::finished, this, [this, watcher, stop] {
        watcher->deleteLater();
        // An answer for a list read before the one shown, or cut short, fills in nothing.
        if (!*stop)
            showSizes(watcher->result());
    });
    watcher->setFuture(
        QtConcurrent::run([programs, homes, stop] { return measure(programs, homes, *stop); }));
}

void InstalledProgramsDialog::showSizes(const Sizes &sizes)
{
    for (int row = 0; row < m_programs->rowCount(); ++row) {
        auto *item = static_cast<DStandardItem *>(m_programs->item(row));
        const auto found = sizes.programs.constFind(item->data(EntryRole).toString());
        if (found == sizes.programs.constEnd())
            continue;
        item->setData(found->first, PackageSizeRole);
        item->setData(found->second, HomeSizeRole);
        // The details line in place: the row's other lines and its buttons stay as they are.
        const QString details = detailsOf(item);
        const DViewItemActionList lines = item->textActionList();
        if (!lines.isEmpty())
            setLine(lines.first(), details);
        QStringList told = item->data(kToldRole).toStringList();
        told.replaceInStrings(QRegularExpression(QStringLiteral("^%1$").arg(
                                  QRegularExpression::escape(item->data(DetailsRole).toString()))),
                              details);
        item->setData(told, kToldRole);
        item->setToolTip(plainTip(told.join(QLatin1Char('\n'))));
        item->setData(details, DetailsRole);
        fitLines(row);
    }
    for (const OrphanedHome &home : sizes.homes) {
        for (int row = 0; row < m_homes->rowCount(); ++row) {
            auto *item = static_cast<DStandardItem *>(m_homes->item(row));
            if (item->data(PathRole).toString() != home.path)
                continue;
            const QString details =
                tr("%1 · 最后使用于 %2")
                    .arg(QLocale().formattedDataSize(home.size),
                         QLocale().toString(home.lastUsed.toLocalTime().date(), QLocale::ShortFormat));
            item->setData(home.size, HomeSizeRole);
            const DViewItemActionList lines = item->textActionList();
            if (!lines.isEmpty())
                setLine(lines.first(), details);
            item->setData(details, DetailsRole);
        }
    }
}

void InstalledProgramsDialog::showActions(int row)
{
    auto *item = static_cast<DStandardItem *>(m_programs->item(row));
    const QString entry = item->data(EntryRole).toString();
    const QString name = item->text();
    const QString home = item->data(PathRole).toString();
    for (DViewItemAction *action : item->actionList(Qt::RightEdge) + item->textActionList())
        action->deleteLater();

    const auto found = m_checks.constFind(entry);
    QString state;
    QString tip;
    QString line;
    bool available = false;
    if (found != m_checks.constEnd()) {
        switch (found->state) {
        case UpdateChecker::State::UpdateAvailable:
            state = found->replacedRelease ? tr("发布者替换了已发布的文件") : tr("有更新");
            tip = found->text;
            available = true;
            break;
        case UpdateChecker::State::UpToDate:
            state = tr("已是最新");
            break;
        case UpdateChecker::State::Unsupported:
            state = found->text.isEmpty() ? tr("没有更新信息") : tr("不支持");
            tip = found->text.isEmpty() ? QString() : tr("不支持的更新信息：%1").arg(found->text);
            break;
        case UpdateChecker::State::Failed:
            // The row says why in a few words, the tooltip in full.
            state = tr("检查失败");
            tip = withoutFolders(found->text);
            line = tr("%1：%2").arg(state, shortReason(found->text));
            break;
        }
    }
    item->setData(state, UpdateRole);
    if (line.isEmpty() && !state.isEmpty())
        line = tip.isEmpty() ? state : tr("%1：%2").arg(state, tip);

    DViewItemActionList lines{lineAction(item->data(DetailsRole).toString(), m_programs)};
    const QString sourceLine = item->data(SourceRole).toString();
    if (!sourceLine.isEmpty())
        lines << lineAction(sourceLine, m_programs);
    // The row's tooltip tells all its lines whole.
    QStringList told{name, item->data(DetailsRole).toString(), sourceLine};
    if (!state.isEmpty()) {
        DViewItemAction *stateLine = lineAction(line, m_programs);
        if (available)
            stateLine->setTextColorRole(QPalette::Link);
        const QString whole = tip.isEmpty() ? line : tr("%1：%2").arg(state, tip);
        stateLine->setToolTip(plainTip(whole));
        lines << stateLine;
        told << whole;
    }
    told.removeAll(QString());
    item->setData(told, kToldRole);
    item->setToolTip(plainTip(told.join(QLatin1Char('\n'))));
    item->setTextActionList(lines);

    DViewItemActionList buttons;
    if (available && !m_update) {
        DViewItemAction *update =
            buttonAction(tr("更新"), "updateAction", tr("更新%1").arg(name), m_programs);
        // The entry's file name finds the program whatever its name is in this language.
        const QString entryName = QFileInfo(entry).completeBaseName();
        connect(update, &QAction::triggered, this,
                [this, entry, entryName, name] { this->update(entry, entryName, name); });
        buttons << update;
    }
    DViewItemAction *edit = buttonAction(tr("编辑"), "editAction", tr("编辑%1").arg(name), m_programs);
    connect(edit, &QAction::triggered, this, [this, entry] { this->edit(entry); });
    DViewItemAction *open =
        buttonAction(tr("打开主目录"), "openHomeAction", tr("打开%1的主目录").arg(name), m_programs);
    open->setEnabled(QFileInfo(home).isDir());
    connect(open, &QAction::triggered, this, [home] { folderOpener()(home); });
    DViewItemAction *remove = buttonAction(tr("卸载"), "uninstallAction", tr("卸载%1").arg(name), m_programs);
    connect(remove, &QAction::triggered, this, [this, entry] { uninstall(entry); });
    buttons << edit << open << remove;
    item->setActionList(Qt::RightEdge, buttons);

    // Seldom wanted, so in the menu alone: the row keeps room for its name.
    for (QAction *action : m_menuOnly.take(entry))
        action->deleteLater();
    auto *source = new QAction(tr("更新来源…"), this);
    source->setObjectName(QStringLiteral("updateSourceAction"));
    connect(source, &QAction::triggered, this, [this, entry] { chooseSource(entry); });
    auto *back = new QAction(tr("回退到上一版本"), this);
    back->setObjectName(QStringLiteral("rollbackAction"));
    back->setEnabled(!item->data(PreviousRole).toString().isEmpty() && !m_update && !m_rollback);
    const QString entryName = QFileInfo(entry).completeBaseName();
    connect(back, &QAction::triggered, this,
            [this, entry, entryName, name] { rollback(entry, entryName, name); });
    m_menuOnly.insert(entry, {source, back});
    fitLines(row);
}

void InstalledProgramsDialog::fitLines(int row)
{
    auto *item = static_cast<DStandardItem *>(m_programs->item(row));
    const DViewItemActionList lines = item->textActionList();
    if (lines.isEmpty())
        return;
    const QModelIndex index = m_programs->indexFromItem(item);
    // What the row needs besides its lines (icon, name, buttons) is what it needs with them, less
    // its longest line: the lines get the rest of the list's width.
    int longest = 0;
    for (DViewItemAction *line : lines) {
        line->setText(line->data().toString());
        longest = qMax(longest, QFontMetrics(line->font()).horizontalAdvance(line->text()));
    }
    const int room = m_list->viewport()->width();
    const int needed = m_list->sizeHintForIndex(index).width();
    if (needed <= room)
        return;
    constexpr int kShortest = 120;
    for (int width = qMax(kShortest, longest - (needed - room)); width >= kShortest; width -= 8) {
        for (DViewItemAction *line : lines)
            line->setText(
                QFontMetrics(line->font()).elidedText(line->data().toString(), Qt::ElideRight, width));
        if (m_list->sizeHintForIndex(index).width() <= room)
            break;
    }
    m_list->doItemsLayout();
}

// An invalid index, as from a click below the last row, opens no menu. Otherwise the row becomes
// the current one first, so that the user sees which row the menu is for. QMenu does not own the
// actions added to it, so they outlive this local menu.
void InstalledProgramsDialog::showMenu(QListView *view, const QModelIndex &index, const QPoint &at)
{
    if (!index.isValid())
        return;
    view->setCurrentIndex(index);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("rowMenu"));
    menu.addActions(rowActions(index.row(), view == m_homesList));
    menu.exec(view->viewport()->mapToGlobal(at));
}

bool InstalledProgramsDialog::eventFilter(QObject *watched, QEvent *event)
{
    QListView *view = nullptr;
    for (QListView *each : {m_list, m_homesList}) {
        if (watched == each || watched == each->viewport())
            view = each;
    }
    if (!view)
        return QDialog::eventFilter(watched, event);
    // A wider or narrower list gives the rows' lines more or less room.
    if (event->type() == QEvent::Resize && view == m_list && watched == m_list->viewport()) {
        for (int row = 0; row < m_programs->rowCount(); ++row)
            fitLines(row);
    }
    // The row under the pointer, or the current one when asked from the keyboard (the menu key).
    if (event->type() == QEvent::ContextMenu) {
        const auto *asked = static_cast<QContextMenuEvent *>(event);
        if (asked->reason() == QContextMenuEvent::Mouse && watched == view->viewport())
            showMenu(view, view->indexAt(asked->pos()), asked->pos());
        else
            showMenu(view, view->currentIndex(), view->visualRect(view->currentIndex()).center());
        return true;
    }
    // The keyboard reaches a row's actions: Delete takes the program (or folder) away, F2 edits a
    // program as it renames a file elsewhere, Shift+F10 offers them all as the menu key does.
    if (event->type() == QEvent::KeyPress && watched == view && view->currentIndex().isValid()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete || (key->key() == Qt::Key_F2 && view == m_list)) {
            const QLatin1String name(view == m_homesList        ? "purgeHomeAction"
                                     : key->key() == Qt::Key_F2 ? "editAction"
                                                                : "uninstallAction");
            for (QAction *action : rowActions(view->currentIndex().row(), view == m_homesList)) {
                if (action->objectName() == name)
                    action->trigger();
            }
            return true;
        }
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            showMenu(view, view->currentIndex(), view->visualRect(view->currentIndex()).center());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void InstalledProgramsDialog::refreshHomes()
{
    refreshHomes(InstalledPrograms::list(DataHome(Core::dataHome().path()), QString()));
}

void InstalledProgramsDialog::refreshHomes(const QList<InstalledProgram> &programs)
{
    const QList<OrphanedHome> homes =
        InstalledPrograms::orphanedHomes(DataHome(Core::dataHome().path()), programs, false);
    const QList<QObject *> old = m_homes->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly);
    for (QObject *action : old)
        action->deleteLater();
    m_homes->clear();
    for (const OrphanedHome &home : homes) {
        auto *item = new DStandardItem(QIcon::fromTheme(QStringLiteral("folder")), home.name);
        item->setData(home.path, PathRole);
        item->setToolTip(home.path);
        DViewItemAction *remove =
            buttonAction(tr("删除"), "purgeHomeAction", tr("删除主目录%1").arg(home.name), m_homes);
        connect(remove, &QAction::triggered, this, [this, path = home.path, folder = home.name] {
            QVariant size;
            for (int row = 0; row < m_homes->rowCount(); ++row) {
                if (m_homes->item(row)->data(PathRole).toString() == path)
                    size = m_homes->item(row)->data(HomeSizeRole);
            }
            // Asked before the sizes came, the question says what is there now.
            purgeHome(path, folder, size.isValid() ? size.toLongLong() : InstalledPrograms::diskUsage(path));
        });
        item->setActionList(Qt::RightEdge, {remove});
        // Filled in once measured.
        item->setTextActionList({lineAction(QString(), m_homes)});
        m_homes->appendRow(item);
    }
    m_homesList->setVisible(!homes.isEmpty());
    m_homesNone->setVisible(homes.isEmpty());
    measureSizes(programs, homes);
}

// An empty answer from Uninstallation::purgeHome() means success, anything else is the reason it
// failed. The homes are read again in both cases, and the program list is not touched.
void InstalledProgramsDialog::purgeHome(const QString &path, const QString &name, qint64 size)
{
    if (!homeConfirmation()(name, size))
        return;
    const QString why = Uninstallation::purgeHome(DataHome(Core::dataHome().path()), path);
    m_message->setText(why.isEmpty() ? tr("已删除主目录“%1”。").arg(name)
                                     : tr("无法删除主目录“%1”：%2").arg(name, why));
    refreshHomes();
}

// The program may have been removed elsewhere since its row was drawn, so the entry is read anew.
// Callers must stop on false: the refresh has by then dropped the row.
bool InstalledProgramsDialog::current(const QString &entry, InstalledProgram *program)
{
    bool ours = false;
    *program = InstalledPrograms::read(DataHome(Core::dataHome().path()), entry, QLocale().name(), &ours);
    if (!ours)
        refresh();
    return ours;
}

void InstalledProgramsDialog::uninstall(const QString &entry)
{
    InstalledProgram program;
    if (!current(entry, &program))
        return;
    // Starts as false, so a confirmation that agrees without touching the flag keeps the home
    // folder.
    bool purgeHome = false;
    if (!confirmation()(program.name, &purgeHome))
        return;
    bool removed = false;
    const DataHome layout(Core::dataHome().path());
    Uninstallation uninstallation(layout, program, purgeHome);
    // There are three outcomes: not removed, with the reasons; removed, but some files stayed;
    // removed entirely. If the program went but two files stayed, the message says it is
    // uninstalled and lists the two on separate lines.
    const QStringList failed = uninstallation.run(&removed);
    if (!removed)
        m_message->setText(tr("无法卸载“%1”：%2").arg(program.name, failed.join(QLatin1Char('\n'))));
    else if (!failed.isEmpty())
        m_message->setText(
            tr("“%1”已卸载，但以下文件无法删除：%2").arg(program.name, failed.join(QLatin1Char('\n'))));
    else
        m_message->setText(tr("已卸载“%1”。").arg(program.name));
    if (removed && !uninstallation.homeKept().isEmpty())
        m_message->setText(m_message->text() + QLatin1Char('\n') +
                           tr("保留了主目录：%1").arg(uninstallation.homeKept()));
    refresh();
    // Sent last, when both lists already show the new state. The name comes from the local copy,
    // as the row is gone.
    if (removed)
        emit uninstalled(program.name);
}

void InstalledProgramsDialog::edit(const QString &entry)
{
    InstalledProgram program;
    if (!current(entry, &program))
        return;
    // Not waited for: the list stays as it is behind the dialog until a save changes it.
    auto *dialog = new EditProgramDialog(program, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, entry] {
        // Read again because the save may have changed the name. If the entry is gone meanwhile,
        // no success is reported, but the list is still refreshed.
        bool found = false;
        const InstalledProgram edited =
            InstalledPrograms::read(DataHome(Core::dataHome().path()), entry, QLocale().name(), &found);
        if (found)
            m_message->setText(tr("已保存“%1”的更改。").arg(edited.name));
        refresh();
    });
    dialog->open();
}

// Rows move when the list is rebuilt, so late answers are matched by entry; -1 means the program
// is no longer listed.
int InstalledProgramsDialog::rowOf(const QString &entry) const
{
    for (int row = 0; row < m_programs->rowCount(); ++row) {
        if (m_programs->item(row)->data(EntryRole).toString() == entry)
            return row;
    }
    return -1;
}

// An empty function restores the real question. The change holds for all dialogs until the next
// call.
void InstalledProgramsDialog::setConfirmation(std::function<bool(const QString &, bool *)> confirm)
{
    confirmation() = confirm ? std::move(confirm) : ProgramQuestions::uninstall;
}

void InstalledProgramsDialog::setHomeConfirmation(std::function<bool(const QString &, qint64)> confirm)
{
    homeConfirmation() = confirm ? std::move(confirm) : ProgramQuestions::deleteHome;
}

void InstalledProgramsDialog::setFolderOpener(std::function<void(const QString &)> opener)
{
    if (opener)
        folderOpener() = std::move(opener);
    else
        folderOpener() = [](const QString &folder) {
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        };
}
