/*
 * Paints a list of file types in which each row shows an icon, a name and a pattern. addItem()
 * wraps the three in a row object, gives it to the view to own and adds it to the list. Rows read
 * the theme each time they are painted and work out positions from the rectangle they are given,
 * so they store neither colours nor layout.
 */
#include "regfileview.h"

#include <DGuiApplicationHelper>

#include <QIcon>
#include <QPainterPath>

DGUI_USE_NAMESPACE
DWIDGET_USE_NAMESPACE

namespace {

bool isDarkTheme()
{
    return DGuiApplicationHelper::instance()->themeType() == DGuiApplicationHelper::DarkType;
}

} // namespace

RegFileItem::RegFileItem(const QPixmap &icon, const QString &name, const QString &pattern)
{
    m_info.icon = icon;
    m_info.name = name;
    m_info.pattern = pattern;
}

// cacheKey() identifies the pixmap's data, not its look: copies of one pixmap match, while the
// same picture loaded twice can count as different.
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
    // Selection wins over the shading. An odd row that is not selected paints nothing, so the
    // view's own background shows.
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
    // The icon is a square of 80% of the row height with a 10% margin. Truncated to whole pixels,
    // a row 64 high gives an offset of 6 and a side of 51.
    const int iconX = static_cast<int>(x + 0.1 * h);
    const int iconY = static_cast<int>(y + 0.1 * h);
    const int iconSide = static_cast<int>(0.8 * h);
    painter->drawPixmap(QRect(iconX, iconY, iconSide, iconSide), m_info.icon);

    // The text starts one row height in, past the icon, and keeps the same space free on the
    // right: a row 400 wide and 64 high leaves 272 pixels.
    const QRect room(x + h, y, w - 2 * h, h);
    painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                      shownText(painter->fontMetrics(), room.width()));
}

QString RegFileItem::shownText(const QFontMetrics &metrics, int width) const
{
    const QString patterns = QLatin1Char('(') + m_info.pattern + QLatin1Char(')');
    const QString whole = m_info.name + patterns;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // With 200 pixels and patterns 80 wide, the name gets 120. If no more than the width of three
    // M is left, too little of the name would show, so the whole text is cut at its end, patterns
    // included.
    const int left = width - metrics.horizontalAdvance(patterns);
    if (left > metrics.horizontalAdvance(QStringLiteral("MMM")))
        return metrics.elidedText(m_info.name, Qt::ElideRight, left) + patterns;
    return metrics.elidedText(whole, Qt::ElideRight, width);
}

RegFileView::RegFileView(QWidget *parent) : DSimpleListView(parent)
{
    // Placeholder shown until the window fills the list with the package's own file types.
    addItem(QIcon::fromTheme(QStringLiteral("gimp")).pixmap(50, 50), QStringLiteral("Gimp file"),
            QStringLiteral("*.xcf"));
    setFrame(true, QColor("#000000"), 0.1);
    setClipRadius(8);
    setMinimumHeight(20);
    setRowHeight(64);
}

void RegFileView::addItem(const QPixmap &icon, const QString &name, const QString &pattern)
{
    auto *item = new RegFileItem(icon, name, pattern);
    // The base class never deletes its rows; the view owns them.
    item->setParent(this);
    addItems(QList<DSimpleListItem *>{item});
}
