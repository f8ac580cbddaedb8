#pragma once

#include "page.h"

#include <DSuggestButton>

#include <functional>

// Last wizard page: the outcome of the installation and the button that ends the program.
class InstallPage : public Page
{
    Q_OBJECT
public:
    explicit InstallPage(QWidget *parent = nullptr);

    // The window enables it once the installation has returned.
    Dtk::Widget::DSuggestButton *closeButton() const { return m_closeButton; }

    // Replaces how the close button ends the program (QCoreApplication::exit by default), for tests.
    static void setExitHandler(std::function<void(int)> handler);

signals:
    void next();

private:
    Dtk::Widget::DSuggestButton *m_closeButton;
};
