#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class ElidedLabel;
class QLabel;
class QMimeData;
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

protected:
    // The local path that a drag carries: its plain text read as a URL, or else its first URL.
    static QString dragPath(const QMimeData *mimeData);

private:
    void pressDefaultButton();

    QVBoxLayout *m_layout;
    QLabel *m_titleLabel;
    ElidedLabel *m_descriptionLabel;
    QPointer<QAbstractButton> m_defaultButton;
};
