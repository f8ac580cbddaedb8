// SPDX-License-Identifier: GPL-3.0-or-later
#include "regfileview.h"

#include <DGuiApplicationHelper>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QIcon>
#include <QKeyEvent>
#include <QPainterPath>

// Draws the file types as rows with tick boxes and keeps the choice in the rows themselves. A
// click, Space and a screen reader's action meet in toggle(), which leads to setRowChecked();
// there a changed tick is repainted, announced and signalled. The rows are objects without a
// widget, so an accessibility factory supplies interfaces for them and for the view. m_rows
// mirrors the rows handed to the base class, so adding and clearing have to go through addItem()
// and clearItems() of this class.
DGUI_USE_NAMESPACE
DWIDGET_USE_NAMESPACE

namespace {

bool isDarkTheme()
{
    return DGuiApplicationHelper::instance()->themeType() == DGuiApplicationHelper::DarkType;
}

// One row for a screen reader: a check box named for its file type.
class RowAccessible : public QAccessibleObject, public QAccessibleActionInterface
{
public:
    explicit RowAccessible(RegFileItem *row) : QAccessibleObject(row) {}

    // The cast relies on accessibleFactory(), which makes this interface only for the class name
    // RegFileItem.
    RegFileItem *row() const { return static_cast<RegFileItem *>(object()); }
    // Null unless the row's QObject parent is a RegFileView, which addItem() arranges.
    RegFileView *view() const { return qobject_cast<RegFileView *>(row()->parent()); }

    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(view()); }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? row()->accessibleText() : QString();
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.checkable = true;
        state.checked = row()->info().checked;
        state.focusable = true;
        RegFileView *list = view();
        // Visibility is that of the whole view: a row scrolled out of sight is not reported as
        // invisible.
        state.invisible = !list || !list->isVisible();
        // Keyboard focus stays with the view, so a selected row counts as focused while the view
        // has it.
        state.focused = list && list->hasFocus() && list->getSelections().contains(row());
        return state;
    }
    QRect rect() const override
    {
        // The view keeps its scroll position to itself: rows are placed as if it were at the top.
        RegFileView *list = view();
        if (!list)
            return QRect();
        // In a view 300 wide and 200 high, row 3 starts at y = 192; clipping to the view leaves 8
        // of its 64 pixels. A row wholly below the view gets an empty rectangle.
        const int index = list->rows().indexOf(row());
        const QRect local(0, index * 64, list->width(), 64);
        return QRect(list->mapToGlobal(local.topLeft()), local.size())
            .intersected(QRect(list->mapToGlobal(QPoint(0, 0)), list->size()));
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt asks here for optional interfaces; without this answer the toggle action would not be
        // found.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &name) override
    {
        // Going through the view gives the change the same repaint and signal as a click. Other
        // action names do nothing.
        if (name == toggleAction() && view())
            view()->toggle(row());
    }
    QStringList keyBindingsForAction(const QString &) const override { return {QStringLiteral("Space")}; }
};

// The list for a screen reader: its rows are drawn, not widgets, so it names them itself.
class ViewAccessible : public QAccessibleWidget
{
public:
    explicit ViewAccessible(RegFileView *view) : QAccessibleWidget(view, QAccessible::List) {}

    RegFileView *view() const { return static_cast<RegFileView *>(widget()); }
    int childCount() const override { return view()->rows().size(); }
    QAccessibleInterface *child(int index) const override
    {
        // value() gives null for an index out of range, so such a child is answered with null.
        RegFileItem *row = view()->rows().value(index);
        return row ? QAccessible::queryAccessibleInterface(row) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // A child that is no RegFileItem casts to null, which is not among the rows, and so gives
        // -1.
        return child ? view()->rows().indexOf(qobject_cast<RegFileItem *>(child->object())) : -1;
    }
};

// Qt passes the class name from the meta-object, so these strings must change together with the
// class names. Null leaves the object to Qt's other factories.
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("RegFileItem"))
        return new RowAccessible(static_cast<RegFileItem *>(object));
    if (className == QLatin1String("RegFileView"))
        return new ViewAccessible(static_cast<RegFileView *>(object));
    return nullptr;
}

} // namespace

RegFileItem::RegFileItem(const QPixmap &icon, const QString &name, const QString &pattern)
{
    m_info.icon = icon;
    m_info.name = name;
    m_info.pattern = pattern;
}

// Icons are compared by cache key, not by pixels: two pixmaps built separately differ even when
// they look alike. Type and tick do not count.
bool RegFileItem::sameAs(DSimpleListItem *item)
{
    const auto *other = qobject_cast<RegFileItem *>(item);
    if (!other)
        return false;
    return m_info.name == other->m_info.name && m_info.icon.cacheKey() == other->m_info.icon.cacheKey() &&
           m_info.pattern == other->m_info.pattern;
}

void RegFileItem::drawBackground(QRect rect, QPainter *painter, int index, bool isSelect, bool isHover)
{
    Q_UNUSED(isHover)
    QPainterPath path;
    path.addRect(QRectF(rect));
    painter->setOpacity(1.0);
    // Selection wins over shading, and an unselected odd row is not filled at all.
    if (isSelect)
        painter->fillPath(path, DGuiApplicationHelper::instance()->applicationPalette().highlight().color());
    else if (index % 2 == 0)
        painter->fillPath(path, QColor(isDarkTheme() ? "#323232" : "#F8F8F8"));
}

void RegFileItem::drawForeground(QRect rect, QPainter *painter, int column, int index, bool isSelect,
                                 bool isHover)
{
    Q_UNUSED(column)
    Q_UNUSED(index)
    Q_UNUSED(isHover)
    painter->setOpacity(1.0);
    if (isSelect)
        painter->setPen(QColor("#FFFFFF"));
    else
        painter->setPen(QColor(isDarkTheme() ? "#C0C6D4" : "#000000"));

    const int x = rect.x();
    const int y = rect.y();
    const int w = rect.width();
    const int h = rect.height();
    // The icon keeps a tenth of the row height as margin: in a row 64 high it starts 6 pixels in
    // and is 51 pixels square.
    const int iconX = static_cast<int>(x + 0.1 * h);
    const int iconY = static_cast<int>(y + 0.1 * h);
    const int iconSide = static_cast<int>(0.8 * h);
    painter->drawPixmap(QRect(iconX, iconY, iconSide, iconSide), m_info.icon);

    // One row height is kept free at each end, for the icon and the tick box: a cell 300 wide and
    // 64 high leaves 172 pixels for the text.
    const QRect room(x + h, y, w - 2 * h, h);
    painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                      shownText(painter->fontMetrics(), room.width()));

    // The tick box: filled with the highlight when ticked, white on a selected row's highlight.
    const QColor accent = DGuiApplicationHelper::instance()->applicationPalette().highlight().color();
    // An outline is centred on its path, so the inset keeps most of it inside the square; 18
    // pixels become 17.
    const QRectF box = QRectF(checkBoxRect(rect)).adjusted(0.5, 0.5, -0.5, -0.5);
    // Pen, brush and antialiasing are put back afterwards, so they do not carry over into later
    // drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_info.checked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(isSelect ? QColor(Qt::white) : accent);
        painter->drawRoundedRect(box, 3, 3);
        QPen tick(isSelect ? accent : QColor(Qt::white), 2);
        tick.setCapStyle(Qt::RoundCap);
        tick.setJoinStyle(Qt::RoundJoin);
        painter->setPen(tick);
        // The points are fractions of the box, so the mark scales with it: in a box of 17 pixels
        // it runs from about (3.7, 8.8) through (7.1, 12.2) to (13.3, 5.1).
        const QPointF start(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        const QPointF bottom(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        const QPointF end(box.left() + box.width() * 0.78, box.top() + box.height() * 0.3);
        painter->drawPolyline(QVector<QPointF>{start, bottom, end});
    } else {
        // The outline takes the text colour set above and so follows both theme and selection.
        painter->setPen(QPen(painter->pen().color(), 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, 3, 3);
    }
    painter->restore();
}

QRect RegFileItem::checkBoxRect(const QRect &cell)
{
    // In the column right of the text, clear of the view's rounded frame.
    constexpr int kSide = 18;
    constexpr int kMargin = 14;
    // QRect::right() is x + width - 1, hence the + 1. In a cell 300 by 64 at the origin the box
    // starts at (268, 23) and ends 14 pixels before the edge.
    return QRect(cell.right() + 1 - kMargin - kSide, cell.y() + (cell.height() - kSide) / 2, kSide, kSide);
}

QString RegFileItem::accessibleText() const
{
    return m_info.name + QStringLiteral(" (") + m_info.pattern + QLatin1Char(')');
}

// Tries the whole text first, then a shortened name with the patterns intact, and last a cut
// through the whole text. With 172 pixels of room and patterns 100 wide, the name gets 72. If the
// patterns need 150, the 22 left are less than "MMM" takes in a font where that is 40 wide, so the
// patterns may be cut too.
QString RegFileItem::shownText(const QFontMetrics &metrics, int width) const
{
    const QString patterns = QLatin1Char('(') + m_info.pattern + QLatin1Char(')');
    const QString whole = m_info.name + patterns;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const int left = width - metrics.horizontalAdvance(patterns);
    if (left > metrics.horizontalAdvance(QStringLiteral("MMM")))
        return metrics.elidedText(m_info.name, Qt::ElideRight, left) + patterns;
    return metrics.elidedText(whole, Qt::ElideRight, width);
}

RegFileView::RegFileView(QWidget *parent) : DSimpleListView(parent)
{
    // The static initialiser runs once, so further views do not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    setFocusPolicy(Qt::StrongFocus);
    // A click on a row ticks or unticks it.
    connect(this, &DSimpleListView::mousePressChanged, this, [this](DSimpleListItem *item) {
        // The signal names only the row, so the button comes from m_leftPress. That works because
        // the slot runs directly, before mousePressEvent() clears the flag.
        if (m_leftPress)
            toggle(qobject_cast<RegFileItem *>(item));
    });
    // Placeholder shown until the window fills the list with the package's own file types.
    addItem(QIcon::fromTheme(QStringLiteral("gimp")).pixmap(50, 50), QStringLiteral("Gimp file"),
            QStringLiteral("*.xcf"));
    setFrame(true, QColor("#000000"), 0.1);
    setClipRadius(8);
    setMinimumHeight(20);
    // RowAccessible::rect() repeats this height as a literal; both have to change together.
    setRowHeight(64);
}

void RegFileView::addItem(const QPixmap &icon, const QString &name, const QString &pattern)
{
    // A row without a type is drawn and can be ticked, but checkedTypes() leaves it out.
    addItem(icon, name, pattern, QString());
}

void RegFileView::addItem(const QPixmap &icon, const QString &name, const QString &pattern,
                          const QString &type, bool checked)
{
    auto *item = new RegFileItem(icon, name, pattern);
    item->setType(type);
    // Set directly rather than through setRowChecked(), so filling the list emits no
    // choiceChanged.
    item->setChecked(checked);
    // Owned by the view until the base deletes it when the list is cleared.
    item->setParent(this);
    m_rows << item;
    addItems(QList<DSimpleListItem *>{item});
}

void RegFileView::clearItems()
{
    // The base deletes the rows.
    DSimpleListView::clearItems();
    // Until this runs, m_rows still points to the deleted rows, so nothing may read rows() in
    // between.
    m_rows.clear();
}

QStringList RegFileView::checkedTypes() const
{
    QStringList types;
    for (const RegFileItem *row : m_rows) {
        if (row->info().checked && !row->info().type.isEmpty())
            types << row->info().type;
    }
    return types;
}

void RegFileView::setTypeChecked(const QString &type, bool checked)
{
    // Rows sharing the type are all set, and choiceChanged comes once for each row that really
    // changes.
    for (RegFileItem *row : qAsConst(m_rows)) {
        if (row->info().type == type)
            setRowChecked(row, checked);
    }
}

void RegFileView::toggle(RegFileItem *row)
{
    // The pointer is looked up before it is used, so null from a failed cast and rows not in the
    // list are ignored.
    if (m_rows.contains(row))
        setRowChecked(row, !row->info().checked);
}

void RegFileView::setRowChecked(RegFileItem *row, bool checked)
{
    // Setting the present value again stays silent, so listeners hear only of real changes.
    if (row->info().checked == checked)
        return;
    row->setChecked(checked);
    // A row has no widget that could repaint itself, so the view does it.
    update();
    QAccessible::State changed;
    // The event marks which state changed, not its new value, so this is true for unticking as
    // well; a screen reader gets the value from RowAccessible::state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(row, changed);
    QAccessible::updateAccessibility(&event);
    emit choiceChanged();
}

void RegFileView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (getSelections().isEmpty())
            selectFirstItem();
        const QList<DSimpleListItem *> selected = getSelections();
        // Each selected row is flipped on its own, so a mixed selection swaps its ticks instead of
        // becoming uniform.
        for (DSimpleListItem *item : selected)
            toggle(qobject_cast<RegFileItem *>(item));
        return;
    }
    // The base moves the selection, so comparing it before and after shows whether there is a new
    // row to announce.
    const QList<DSimpleListItem *> before = getSelections();
    DSimpleListView::keyPressEvent(event);
    const QList<DSimpleListItem *> after = getSelections();
    // A screen reader follows the row the arrows moved to.
    if (after != before && after.size() == 1) {
        QAccessibleEvent focus(after.first(), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// A press with another button or with a modifier still reaches the base, but changes no tick.
void RegFileView::mousePressEvent(QMouseEvent *event)
{
    // The base tells of the row under the pointer while it handles the press.
    m_leftPress = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier;
    DSimpleListView::mousePressEvent(event);
    // Cleared so that a mousePressChanged outside a left press toggles nothing.
    m_leftPress = false;
}

void RegFileView::focusInEvent(QFocusEvent *event)
{
    DSimpleListView::focusInEvent(event);
    // Space has a row to act on from the first moment.
    if (getSelections().isEmpty() && !m_rows.isEmpty())
        selectFirstItem();
    // The row is announced as well as the view; with several selected, it is the first.
    if (!getSelections().isEmpty()) {
        QAccessibleEvent focus(getSelections().first(), QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}
