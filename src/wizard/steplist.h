#pragma once

#include <QWidget>

class QPushButton;

// The column of the five wizard steps; shows where the user is, does not navigate.
class StepList : public QWidget
{
    Q_OBJECT
public:
    explicit StepList(QWidget *parent = nullptr);

    void setNowStep(int step);
    void updateStyle();

    int nowStep() const { return m_nowStep; }

private:
    static const int StepCount = 5;

    qint32 m_nowStep;
    QPushButton *m_steps[StepCount];
};
