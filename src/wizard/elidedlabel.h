// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A one-line label that shows what does not fit with "…" at the end and offers the whole text as
// its tooltip. text() and the accessible name keep the whole text, so that screen readers read it.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // Hides QLabel::setText so that the tooltip follows the text.
    void setText(const QString &text);
    // The text as drawn: whole, or cut at a character boundary and ended with "…".
    QString shownText() const;

    // Any width will do: the label gives way instead of pushing the page wider than the window.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateToolTip();
};
