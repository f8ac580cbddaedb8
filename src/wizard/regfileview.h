// SPDX-License-Identifier: GPL-3.0-or-later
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
    QString type;        // the MIME type the row stands for
    bool checked = true; // registered when the program is installed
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
    void setChecked(bool checked) { m_info.checked = checked; }
    void setType(const QString &type) { m_info.type = type; }
    // The tick box at the right end of a row of the given cell.
    static QRect checkBoxRect(const QRect &cell);
    // What a screen reader says of the row.
    QString accessibleText() const;
    // The text as drawn in `width` pixels: a name too long is cut short with "…", the patterns stay.
    QString shownText(const QFontMetrics &metrics, int width) const;

private:
    ItemInfo m_info;
};

// The list of file types the package offers, each with a tick: only ticked types are registered.
// A click or Space on a row ticks or unticks it.
class RegFileView : public Dtk::Widget::DSimpleListView
{
    Q_OBJECT
public:
    explicit RegFileView(QWidget *parent = nullptr);

    void addItem(const QPixmap &icon, const QString &name, const QString &pattern);
    void addItem(const QPixmap &icon, const QString &name, const QString &pattern, const QString &type,
                 bool checked = true);
    void clearItems();

    QList<RegFileItem *> rows() const { return m_rows; }
    // The types of the ticked rows, in list order.
    QStringList checkedTypes() const;
    // Ticks or unticks the row of `type`; nothing when no row stands for it.
    void setTypeChecked(const QString &type, bool checked);
    void toggle(RegFileItem *row);

signals:
    void choiceChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void setRowChecked(RegFileItem *row, bool checked);

    QList<RegFileItem *> m_rows;
    bool m_leftPress = false;
};
