// SPDX-License-Identifier: GPL-3.0-or-later
#include "installpage.h"

#include "core.h"

#include <DProgressBar>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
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
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    setPageWidget(content);

    // The description has one line; a reason such as a full disk under a long path needs more.
    m_reasonLabel = new QLabel;
    m_reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    m_reasonLabel->setTextFormat(Qt::PlainText);
    m_reasonLabel->setFont(Core::font(Core::TextFont));
    m_reasonLabel->setWordWrap(true);
    m_reasonLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Reached with Tab, so that it can be read out and copied without a mouse.
    m_reasonLabel->setFocusPolicy(Qt::StrongFocus);
    m_reasonLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_progressBar = new DProgressBar;
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setAccessibleName(tr("安装进度"));
    // Per mille: a package's size does not fit the bar's int.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(8);

    m_backButton = new QPushButton(tr("返回"));
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setFixedSize(145, 40);

    m_closeButton = new DSuggestButton(tr("关闭"));
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(145, 40);

    m_cancelButton = new QPushButton(tr("取消"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setFixedSize(145, 40);

    m_openButton = new QPushButton(tr("打开"));
    m_openButton->setObjectName(QStringLiteral("openButton"));
    m_openButton->setFixedSize(145, 40);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addWidget(m_backButton);
    buttonRow->addWidget(m_openButton);
    buttonRow->addWidget(m_closeButton);
    buttonRow->setSpacing(20);

    layout->addWidget(m_progressBar);
    layout->addSpacing(10);
    layout->addWidget(m_reasonLabel);
    layout->addSpacing(50);
    layout->addStretch();
    layout->addLayout(buttonRow);

    // Tab goes through the buttons as the row shows them.
    setTabOrder(m_backButton, m_openButton);
    setTabOrder(m_openButton, m_closeButton);

    connect(m_closeButton, &QPushButton::clicked, this, [] { exitHandler()(0); });
    connect(m_backButton, &QPushButton::clicked, this, &InstallPage::back);
    connect(m_openButton, &QPushButton::clicked, this, &InstallPage::openProgram);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        m_cancelButton->setEnabled(false);
        emit cancel();
    });
    // Escape leads back from a failure, as the back button does; a finished page has nowhere to go.
    auto *escape =
        new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_backButton->isVisible())
            m_backButton->click();
    });
    setDefaultButton(m_closeButton);

    showInstalling();
}

void InstallPage::showInstalling()
{
    setTitle(tr("正在安装"), tr("本界面显示安装情况，安装成功后退出即可。"));
    m_reasonLabel->clear();
    m_reasonLabel->hide();
    m_progressBar->setValue(0);
    m_progressBar->show();
    m_backButton->hide();
    m_openButton->hide();
    m_cancelButton->setEnabled(true);
    m_cancelButton->show();
    m_closeButton->setEnabled(false);
}

void InstallPage::showProgress(qint64 copied, qint64 total)
{
    const QLocale locale;
    m_progressBar->setValue(total > 0 ? int(qBound<qint64>(0, copied * 1000 / total, 1000)) : 0);
    m_reasonLabel->setText(tr("已复制 %1 / %2，还剩 %3")
                               .arg(locale.formattedDataSize(copied, 1), locale.formattedDataSize(total, 1),
                                    locale.formattedDataSize(qMax<qint64>(0, total - copied), 1)));
    m_reasonLabel->show();
}

void InstallPage::showSuccess()
{
    m_cancelButton->hide();
    setTitle(tr("安装完成"), tr("您现在可以关闭窗口并从启动器打开安装的软件。"));
    m_progressBar->hide();
    m_reasonLabel->hide();
    m_backButton->hide();
    m_openButton->show();
    m_closeButton->setEnabled(true);
    setDefaultButton(m_closeButton);
    m_closeButton->setFocus(Qt::OtherFocusReason);
}

void InstallPage::showFailure(const QString &reason)
{
    m_cancelButton->hide();
    // The reason is long as often as not: it is said once, whole and selectable, below.
    setTitle(tr("安装失败"), tr("未做任何更改，原因如下。"));
    m_progressBar->hide();
    m_reasonLabel->setText(reason);
    m_reasonLabel->show();
    m_backButton->show();
    m_openButton->hide();
    m_closeButton->setEnabled(true);
    // Most failures are mended by another name or by freeing the disk: trying again comes first.
    setDefaultButton(m_backButton);
    m_backButton->setFocus(Qt::OtherFocusReason);
}

void InstallPage::showCancelled()
{
    m_cancelButton->hide();
    setTitle(tr("安装已取消"), tr("已取消，未做任何更改"));
    m_progressBar->hide();
    m_reasonLabel->clear();
    m_reasonLabel->hide();
    m_backButton->show();
    m_openButton->hide();
    m_closeButton->setEnabled(true);
    setDefaultButton(m_closeButton);
    m_closeButton->setFocus(Qt::OtherFocusReason);
}

void InstallPage::setExitHandler(std::function<void(int)> handler)
{
    exitHandler() = handler ? std::move(handler) : exitApplication;
}
