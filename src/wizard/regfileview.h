#pragma once

#include <DSimpleListItem>
#include <DSimpleListView>

#include <QPixmap>
#include <QString>

// One row of the file-type list.
struct ItemInfo
{
    QPixmap icon;
    QString name;
    QString pattern;
};

// A file type drawn as its icon followed by "name(pattern)"; even rows are shaded.
class RegFileItem : public Dtk::Widget::DSimpleListItem
{
    Q_OBJECT
public:
    RegFileItem(const QPixmap &icon, const QString &name, const QString &pattern);

    bool sameAs(Dtk::Widget::DSimpleListItem *item) override;
    void drawBackground(QRect rect, QPainter *painter, int index, bool isSelect, bool isHover) override;
    void drawForeground(QRect rect, QPainter *painter, int column, int index, bool isSelect,
                        bool isHover) override;

    ItemInfo info() const { return m_info; }
    // The text as drawn in `width` pixels: a name too long is cut short with "…", the patterns stay.
    QString shownText(const QFontMetrics &metrics, int width) const;

private:
    ItemInfo m_info;
};

// The list of file types that the installation registers; for display only.
class RegFileView : public Dtk::Widget::DSimpleListView
{
    Q_OBJECT
public:
    explicit RegFileView(QWidget *parent = nullptr);

    void addItem(const QPixmap &icon, const QString &name, const QString &pattern);
};
