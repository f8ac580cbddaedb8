// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installedprograms.h"

#include <DDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// The list's "更新来源…": where the user says an installed program's newer versions are, for a package
// that names none, or in place of what it names. Saving writes the record and accepts the dialog;
// a source that cannot be read keeps it open with the reason. An empty field takes the source back.
class UpdateSourceDialog : public Dtk::Widget::DDialog
{
    Q_OBJECT
public:
    explicit UpdateSourceDialog(const InstalledProgram &program, QWidget *parent = nullptr);

private:
    void save();

    InstalledProgram m_program;
    QLineEdit *m_sourceEdit;
    QCheckBox *m_preferBox;
    QLabel *m_message;
};
