// SPDX-License-Identifier: GPL-3.0-or-later
#include "regfiletypepage.h"

#include "regfileview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Lets the user tick the file types to register and asks for the installation by emitting next().
// The list and a label that stands in for it share the page, and listFilled() shows one or the
// other by the number of rows, so it has to run again after each refill. A changed tick comes back
// through choiceChanged and rewrites the list's accessible description.
DWIDGET_USE_NAMESPACE

RegFileTypePage::RegFileTypePage(QWidget *parent) : Page(parent)
{
    setTitle(tr("注册文件类型"), tr("勾选要由本程序打开的文件类型，未勾选的不注册。"));

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    setPageWidget(content);

    m_view = new RegFileView;
    m_view->setObjectName(QStringLiteral("fileTypeView"));
    layout->addWidget(m_view);
    m_emptyLabel = new QLabel(tr("该软件包没有可注册的文件类型。"));
    m_emptyLabel->setObjectName(QStringLiteral("noFileTypesLabel"));
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->hide();
    layout->addWidget(m_emptyLabel, 1);

    m_installButton = new DSuggestButton(tr("安装"));
    m_installButton->setObjectName(QStringLiteral("installButton"));
    m_installButton->setFixedSize(145, 40);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(makePreviousButton());
    buttonRow->addStretch();
    buttonRow->addWidget(m_installButton);
    buttonRow->setSpacing(20);

    layout->addSpacing(50);
    layout->addLayout(buttonRow);

    m_view->setAccessibleName(tr("文件类型"));
    setDefaultButton(m_installButton);

    connect(m_installButton, &QPushButton::clicked, this, &RegFileTypePage::next);
    connect(m_view, &RegFileView::choiceChanged, this, &RegFileTypePage::describeList);
}

void RegFileTypePage::listFilled()
{
    const bool empty = m_view->rows().isEmpty();
    m_view->setVisible(!empty);
    m_emptyLabel->setVisible(empty);
    // Adding and clearing rows emit no choiceChanged, so the description has to be rebuilt here.
    describeList();
}

void RegFileTypePage::describeList()
{
    // The rows say their own state; the list's description is the whole choice at one glance.
    QStringList rows;
    // Untranslated, a ticked row "Image" with the pattern "*.png" becomes the line "已勾选：Image
    // (*.png)".
    for (const RegFileItem *row : m_view->rows())
        rows << (row->info().checked ? tr("已勾选：%1") : tr("未勾选：%1")).arg(row->accessibleText());
    m_view->setAccessibleDescription(rows.join(QLatin1Char('\n')));
}
