#pragma once

#include <QWidget>

class QLabel;
class QMimeData;
class QVBoxLayout;

// Common frame of the wizard pages: a title, a one-line description and the page's own content.
class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(QWidget *parent = nullptr);

    void setTitle(const QString &title, const QString &description);
    void setPageWidget(QWidget *widget);

protected:
    // The local path that a drag carries: its plain text read as a URL, or else its first URL.
    static QString dragPath(const QMimeData *mimeData);

private:
    QVBoxLayout *m_layout;
    QLabel *m_titleLabel;
    QLabel *m_descriptionLabel;
};
