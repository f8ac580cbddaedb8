/*
 * Builds the closing page with a right-aligned button that starts disabled, and passes its click
 * to an exit handler shared by the whole process.
 */
#include "installpage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

DWIDGET_USE_NAMESPACE

namespace {

void exitApplication(int code)
{
    QCoreApplication::exit(code);
}

std::function<void(int)> &exitHandler()
{
    static std::function<void(int)> handler = exitApplication;
    return handler;
}

} // namespace

InstallPage::InstallPage(QWidget *parent) : Page(parent)
{
    setTitle(tr("正在安装"), tr("本界面显示安装情况，安装成功后退出即可。"));

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    setPageWidget(content);

    m_closeButton = new DSuggestButton(QStringLiteral("关闭"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setEnabled(false);
    m_closeButton->setFixedSize(145, 40);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_closeButton);
    buttonRow->setSpacing(20);

    layout->addSpacing(50);
    layout->addStretch();
    layout->addLayout(buttonRow);

    // The handler is looked up at the click, so one set after the page was built still counts. The
    // code passed is 0 whatever the installation's outcome.
    connect(m_closeButton, &QPushButton::clicked, this, [] { exitHandler()(0); });
}

void InstallPage::setExitHandler(std::function<void(int)> handler)
{
    // An empty function restores the default.
    exitHandler() = handler ? std::move(handler) : exitApplication;
}
