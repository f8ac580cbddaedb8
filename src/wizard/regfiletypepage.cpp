/*
 * Lays out the list of file types above a row with the previous and install buttons. The page
 * never fills the list itself; the owner does so through view().
 */
#include "regfiletypepage.h"

#include "regfileview.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

DWIDGET_USE_NAMESPACE

RegFileTypePage::RegFileTypePage(QWidget *parent) : Page(parent)
{
    setTitle(tr("注册文件类型"),
             tr("注册该软件配套使用的文件类型，如办公套件应注册*.ppt、*.doc等文件类型。"));

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    setPageWidget(content);

    m_view = new RegFileView;
    m_view->setObjectName(QStringLiteral("fileTypeView"));
    layout->addWidget(m_view);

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

    // The signal carries no data: a receiver that needs the file types has to read them from
    // view().
    connect(m_installButton, &QPushButton::clicked, this, &RegFileTypePage::next);
}
