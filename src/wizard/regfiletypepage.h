#pragma once

#include "page.h"

#include <DSuggestButton>

class RegFileView;

// Fourth wizard page: the file types the package registers, and the button that installs it.
class RegFileTypePage : public Page
{
    Q_OBJECT
public:
    explicit RegFileTypePage(QWidget *parent = nullptr);

    // The window clears and fills the list when the page comes up.
    RegFileView *view() const { return m_view; }

signals:
    void next();

private:
    RegFileView *m_view;
    Dtk::Widget::DSuggestButton *m_installButton;
};
