// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "installedprograms.h"

#include <DDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The list's "编辑": an installed program's name, icon and category, prefilled with what its entry
// says now, and how it starts (arguments, environment, home, sandbox, GPU, command on PATH), as its
// record keeps it. Saving changes the program (ProgramEdit) and accepts the dialog; when that fails the
// dialog stays open and says why.
class EditProgramDialog : public Dtk::Widget::DDialog
{
    Q_OBJECT
public:
    explicit EditProgramDialog(const InstalledProgram &program, QWidget *parent = nullptr);

private:
    void chooseIconFile();
    void themeNameChanged(const QString &name);
    void showIcon(const QString &icon);
    void save();
    void tell(const QString &message);
    void warnAboutChoices();

    InstalledProgram m_program;
    QString m_categoryKey; // the one the entry's categories give now
    QString m_themeName;   // the theme icon the program has now; empty when it has a file
    QString m_iconFile;    // the file chosen since the dialog opened
    QLineEdit *m_nameEdit;
    QLabel *m_iconPreview;
    QPushButton *m_iconButton;
    QLineEdit *m_iconNameEdit;
    QComboBox *m_categoryBox;
    // How it starts, as `orvexa set` changes it.
    QLineEdit *m_argumentsEdit;
    QLineEdit *m_environmentEdit;
    QCheckBox *m_realHomeBox;
    QCheckBox *m_noSandboxBox;
    QCheckBox *m_gpuBox;
    QLineEdit *m_commandEdit;
    QLabel *m_message;
    // The settings as the fields give them; false, with the reason told, when they cannot be read.
    bool readSettings(LaunchSettings *settings);
};
