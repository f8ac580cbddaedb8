// SPDX-License-Identifier: GPL-3.0-or-later
#include "steplist.h"

#include "core.h"

#include <DGuiApplicationHelper>

#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QVBoxLayout>

// Draws the five steps as flat buttons in a column and marks the current one. The state is a
// 1-based step number plus two optional texts that stand in for its name: setNowStep() is the base
// drawing, which clears both texts and restyles every button, and showFailed() and showNote()
// paint over it. Whatever must redraw without losing those texts, such as a theme change or
// setNavigable(), goes through redraw(). A press is only reported by stepChosen(); the current
// step changes when setNowStep() is called.
DGUI_USE_NAMESPACE

StepList::StepList(QWidget *parent) : QWidget(parent), m_nowStep(1)
{
    m_texts =
        QStringList{tr("打开软件包"), tr("选择图标文件"), tr("设置基本信息"), tr("注册文件类型"), tr("完成")};
    for (int i = 0; i < StepCount; ++i) {
        m_steps[i] = new QPushButton(m_texts.at(i), this);
        m_steps[i]->setObjectName(QStringLiteral("step%1").arg(i + 1));
        // "上一步" is the keyboard's way back: Tab passes the steps by.
        m_steps[i]->setFocusPolicy(Qt::NoFocus);
        connect(m_steps[i], &QPushButton::clicked, this, [this, i] {
            // Buttons count from 0 and steps from 1: while step 3 is current, the buttons at 0 and
            // 1 emit 1 and 2, and the others do nothing.
            if (m_navigable && i + 1 < m_nowStep)
                emit stepChosen(i + 1);
        });
    }

    auto *layout = new QVBoxLayout;
    layout->addSpacing(20);
    for (QPushButton *button : m_steps)
        layout->addWidget(button);
    layout->addStretch();
    setLayout(layout);

    updateStyle();

    connect(DGuiApplicationHelper::instance(), &DGuiApplicationHelper::themeTypeChanged, this,
            &StepList::updateStyle);
}

void StepList::setNowStep(int step)
{
    m_nowStep = step;
    m_failedText.clear();
    m_noteText.clear();
    for (int i = 0; i < StepCount; ++i) {
        m_steps[i]->setText(m_texts.at(i));
        m_steps[i]->setStyleSheet(QString());
        m_steps[i]->setGraphicsEffect(nullptr);
        m_steps[i]->setAccessibleDescription(QString());
        const bool leadsBack = m_navigable && i + 1 < step;
        m_steps[i]->setCursor(leadsBack ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (leadsBack)
            m_steps[i]->setAccessibleDescription(tr("已完成，按下可返回此步骤"));
    }
    // A number outside 1 to 5 leaves every button plain, since the loop above has already cleared
    // them; it also keeps the index below within the array.
    if (step < 1 || step > StepCount)
        return;
    // The highlight is only seen; a screen reader says it.
    m_steps[step - 1]->setAccessibleDescription(tr("当前步骤"));

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(2, 2);
    QColor shadowColor = Core::highlightColor(255);
    shadowColor.setAlpha(100);
    shadow->setColor(shadowColor);
    shadow->setBlurRadius(10);

    const QString style = QStringLiteral("background-color:") + Core::highlightColor(255).name() +
                          QStringLiteral(";color:#ffffff;");
    m_steps[step - 1]->setStyleSheet(style);
    m_steps[step - 1]->setGraphicsEffect(shadow);
}

void StepList::updateStyle()
{
    setStyleSheet(QStringLiteral(".QPushButton{background:rgba(0,0,0,0);border:none;border-radius:10px;"
                                 "text-align: left;padding-left:30px}"));
    for (QPushButton *button : m_steps)
        button->setFixedHeight(42);
    redraw();
}

void StepList::showNote(const QString &text)
{
    if (m_nowStep < 1 || m_nowStep > StepCount)
        return;
    m_noteText = text;
    m_steps[m_nowStep - 1]->setText(text);
}

void StepList::setNavigable(bool navigable)
{
    if (m_navigable == navigable)
        return;
    m_navigable = navigable;
    redraw();
}

void StepList::redraw()
{
    // setNowStep() clears both members, so they are copied first; a failure wins over a note when
    // both are set.
    const QString failed = m_failedText;
    const QString note = m_noteText;
    setNowStep(m_nowStep);
    if (!failed.isEmpty())
        showFailed(failed);
    else if (!note.isEmpty())
        showNote(note);
}

void StepList::showFailed(const QString &text)
{
    if (m_nowStep < 1 || m_nowStep > StepCount)
        return;
    m_failedText = text;
    QPushButton *step = m_steps[m_nowStep - 1];
    step->setText(text);
    step->setAccessibleDescription(tr("当前步骤，失败"));
    // Removing the effect deletes the shadow that setNowStep() gave this step.
    step->setGraphicsEffect(nullptr);
    step->setStyleSheet(QStringLiteral("background-color:#e15736;color:#ffffff;"));
}
