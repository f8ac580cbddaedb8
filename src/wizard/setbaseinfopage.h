#pragma once

#include "appimage.h"
#include "page.h"

#include <DSuggestButton>

class QComboBox;
class QLineEdit;

// Third wizard page: the program's name and its launcher category.
class SetBaseInfoPage : public Page
{
    Q_OBJECT
public:
    explicit SetBaseInfoPage(QWidget *parent = nullptr);

    // What the page starts with for a package: its own name and our category key ("" for 其他应用).
    void setDefaults(const QString &name, const QString &categoryKey);

signals:
    void next(BaseInfo info);

private:
    QLineEdit *m_nameEdit;
    QComboBox *m_categoryBox;
    Dtk::Widget::DSuggestButton *m_nextButton;
};
