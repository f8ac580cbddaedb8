#pragma once

#include "installedprograms.h"

#include <DDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The list's "编辑": an installed program's name, icon and category, prefilled with what its entry
// says now. Saving changes the program (ProgramEdit) and accepts the dialog; when that fails the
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

    InstalledProgram m_program;
    QString m_categoryKey; // the one the entry's categories give now
    QString m_themeName;   // the theme icon the program has now; empty when it has a file
    QString m_iconFile;    // the file chosen since the dialog opened
    QLineEdit *m_nameEdit;
    QLabel *m_iconPreview;
    QPushButton *m_iconButton;
    QLineEdit *m_iconNameEdit;
    QComboBox *m_categoryBox;
    QLabel *m_message;
};
