/*
 * Builds the common frame as one vertical layout and turns drag data into a path. The constructor
 * places the title and description, setTitle() fills them in later, and setPageWidget() appends
 * the content below.
 */
#include "page.h"

#include "core.h"

#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

Page::Page(QWidget *parent) : QWidget(parent)
{
    m_titleLabel = new QLabel;
    m_titleLabel->setFont(Core::font(Core::TitleFont));
    m_titleLabel->setText(QString());
    // The fixed height keeps the rows below in place when the title is empty or changes.
    m_titleLabel->setFixedHeight(46);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));

    m_descriptionLabel = new QLabel;
    m_descriptionLabel->setFont(Core::font(Core::TextFont));
    m_descriptionLabel->setText(QString());
    m_descriptionLabel->setFixedHeight(28);
    m_descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));

    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(m_titleLabel);
    m_layout->addSpacing(10);
    m_layout->addWidget(m_descriptionLabel);
    m_layout->addSpacing(20);
    m_layout->setContentsMargins(20, 8, 24, 24);
}

void Page::setTitle(const QString &title, const QString &description)
{
    m_titleLabel->setText(title);
    m_descriptionLabel->setText(description);
}

void Page::setPageWidget(QWidget *widget)
{
    // The layout makes the page the widget's parent. A second call adds another widget below the
    // first instead of replacing it.
    m_layout->addWidget(widget);
}

QString Page::dragPath(const QMimeData *mimeData)
{
    // Some sources offer only a URL list; take its first entry then. hasText() would count the list as text.
    if (!mimeData->hasFormat(QStringLiteral("text/plain")) && mimeData->hasUrls()) {
        const QList<QUrl> urls = mimeData->urls();
        const QUrl &url = urls.first();
        return url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    }
    return QUrl(mimeData->text(), QUrl::TolerantMode).path(QUrl::FullyDecoded);
}
