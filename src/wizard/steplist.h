#pragma once

#include <QStringList>
#include <QWidget>

class QPushButton;

// The column of the five wizard steps; shows where the user is, does not navigate.
class StepList : public QWidget
{
    Q_OBJECT
public:
    explicit StepList(QWidget *parent = nullptr);

    void setNowStep(int step);
    // The current step ended in failure: it says so, in place of its name, until the next step is set.
    void showFailed(const QString &text);
    void updateStyle();

    int nowStep() const { return m_nowStep; }

private:
    static const int StepCount = 5;

    qint32 m_nowStep;
    QStringList m_texts;
    QString m_failedText; // shown in place of the current step's name, while not empty
    QPushButton *m_steps[StepCount];
};
