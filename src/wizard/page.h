// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class ElidedLabel;
class QLabel;
class QMimeData;
class QPushButton;
class QVBoxLayout;

// Common frame of the wizard pages: a title, a one-line description (cut with "…" when it does
// not fit, the whole text in its tooltip) and the page's own content.
class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(QWidget *parent = nullptr);

    void setTitle(const QString &title, const QString &description);
    void setPageWidget(QWidget *widget);

    // Return and Enter press the focused push button, or else this one, as they would in a dialog.
    void setDefaultButton(QAbstractButton *button);
    QAbstractButton *defaultButton() const { return m_defaultButton; }
    // Gives the keyboard focus to where the page's work starts: its focus proxy, else its default
    // button once that is enabled, else its first control.
    void focusFirstControl();

    // "上一步" of a page after the first; null on a page without one.
    QPushButton *previousButton() const { return m_previousButton; }

signals:
    // The user goes back to the step before, with what was chosen there kept.
    void previous();

protected:
    // Makes the page's "上一步" for the page to place in its button row; Alt+Left presses it too.
    QPushButton *makePreviousButton();

    // The local path that a drag carries: its plain text read as a URL, or else its first URL.
    static QString dragPath(const QMimeData *mimeData);

private:
    void pressDefaultButton();

    QVBoxLayout *m_layout;
    QLabel *m_titleLabel;
    ElidedLabel *m_descriptionLabel;
    QPointer<QAbstractButton> m_defaultButton;
    QPushButton *m_previousButton = nullptr;
};
