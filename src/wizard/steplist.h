// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QWidget>

class QPushButton;

// The column of the five wizard steps: shows where the user is, and leads back to a step already done.
class StepList : public QWidget
{
    Q_OBJECT
public:
    explicit StepList(QWidget *parent = nullptr);

    void setNowStep(int step);
    // The current step ended in failure: it says so, in place of its name, until the next step is set.
    void showFailed(const QString &text);
    // The current step's state (say, that it is running), in place of its name until the next step
    // is set; the highlight stays.
    void showNote(const QString &text);
    // Whether the steps before the current one lead back to it (not while installing, nor after).
    void setNavigable(bool navigable);
    void updateStyle();

    int nowStep() const { return m_nowStep; }

signals:
    // A step before the current one was pressed, while the list leads back.
    void stepChosen(int step);

private:
    static const int StepCount = 5;

    // Draws the current step again, keeping what it says in place of its name.
    void redraw();

    qint32 m_nowStep;
    QStringList m_texts;
    QString m_failedText; // shown in place of the current step's name, while not empty
    QString m_noteText;   // the same, for a state that is not a failure
    bool m_navigable = true;
    QPushButton *m_steps[StepCount];
};
