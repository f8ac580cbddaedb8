// SPDX-License-Identifier: GPL-3.0-or-later
#include "page.h"

#include "core.h"
#include "elidedlabel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

// Lays out a title, a description and, below them, whatever content a page adds, and gives that
// frame its keyboard handling. The labels stay empty until setTitle fills them. Two shortcuts, one
// for each Enter key, lead to pressDefaultButton and act only while the focus is in the page or a
// child of it. The default button serves both that path and focusFirstControl, which picks where
// the focus goes. A page may also ask for a back button, whose click is passed on as previous().
Page::Page(QWidget *parent) : QWidget(parent)
{
    m_titleLabel = new QLabel;
    m_titleLabel->setFont(Core::font(Core::TitleFont));
    m_titleLabel->setText(QString());
    m_titleLabel->setFixedHeight(46);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));

    m_descriptionLabel = new ElidedLabel;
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

    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut =
            new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &Page::pressDefaultButton);
    }
}

void Page::setTitle(const QString &title, const QString &description)
{
    m_titleLabel->setText(title);
    m_descriptionLabel->setText(description);
}

// Appends below what is already there: a second call adds another widget under the first instead
// of replacing it.
void Page::setPageWidget(QWidget *widget)
{
    m_layout->addWidget(widget);
}

// Held through a guarded pointer, which turns null when the button is deleted; Return then acts
// only on a focused push button.
void Page::setDefaultButton(QAbstractButton *button)
{
    m_defaultButton = button;
}

void Page::pressDefaultButton()
{
    // Outside a dialog a push button takes only Space; Return should press it too.
    auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
    // The focus widget is the application's, so it can lie outside this page; only one inside it
    // goes before the default button.
    QAbstractButton *button = focused && isAncestorOf(focused) ? focused : m_defaultButton.data();
    if (button && button->isEnabled() && button->isVisibleTo(this))
        button->click();
}

void Page::focusFirstControl()
{
    if (focusProxy()) {
        setFocus(Qt::TabFocusReason);
        // Selected even when it had the focus already, so that typing replaces what is there.
        if (auto *field = qobject_cast<QLineEdit *>(focusProxy()))
            field->selectAll();
        return;
    }
    if (m_defaultButton && m_defaultButton->isEnabled() && m_defaultButton->isVisibleTo(this)) {
        m_defaultButton->setFocus(Qt::TabFocusReason);
        return;
    }
    // The focus chain is a ring through the whole window, so the walk ends back at this page and
    // has to skip widgets that are not inside it.
    for (QWidget *widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(this)) {
            widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QPushButton *Page::makePreviousButton()
{
    m_previousButton = new QPushButton(tr("上一步"));
    m_previousButton->setObjectName(QStringLiteral("previousButton"));
    m_previousButton->setFixedSize(145, 40);
    connect(m_previousButton, &QPushButton::clicked, this, &Page::previous);
    auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this, nullptr, nullptr,
                                   Qt::WidgetWithChildrenShortcut);
    // Goes through the button, so a disabled or hidden one also blocks the shortcut.
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (m_previousButton->isEnabled() && m_previousButton->isVisibleTo(this))
            m_previousButton->click();
    });
    return m_previousButton;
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
