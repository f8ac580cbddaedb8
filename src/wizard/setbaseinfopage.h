// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "appimage.h"
#include "page.h"

#include <DSuggestButton>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Third wizard page: the program's name, its launcher category, and whether it also goes on PATH as
// a command.
class SetBaseInfoPage : public Page
{
    Q_OBJECT
public:
    explicit SetBaseInfoPage(QWidget *parent = nullptr);

    // What the page starts with for a package: its own name and our category key ("" for 其他应用).
    void setDefaults(const QString &name, const QString &categoryKey);
    // The command the package suggests, and whether it is on PATH unless the user says otherwise:
    // a program for the terminal is.
    // A name the system or Orvexa relies on, or one that would hide a program already on PATH, is
    // neither offered nor ticked; the page says why.
    void setCommandDefaults(const QString &command, bool onPath);
    // The same with what the package suggests.
    void setCommandDefaults(const PackageInfo &info);

signals:
    void next(BaseInfo info);

private:
    QLineEdit *m_nameEdit;
    QComboBox *m_categoryBox;
    QCheckBox *m_commandBox;
    QLineEdit *m_commandEdit;
    QLabel *m_commandHint;
    QString m_declined; // why the package's own name was not offered
    void updateCommandState();
    Dtk::Widget::DSuggestButton *m_nextButton;
};
