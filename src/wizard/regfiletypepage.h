// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "page.h"

#include <DSuggestButton>

class QLabel;
class RegFileView;

// Fourth wizard page: the file types the package offers, to be ticked or not, and the button that
// installs it.
class RegFileTypePage : public Page
{
    Q_OBJECT
public:
    explicit RegFileTypePage(QWidget *parent = nullptr);

    // The window clears and fills the list when the page comes up.
    RegFileView *view() const { return m_view; }
    // After the window filled the list: a package without file types says so in place of the list.
    void listFilled();

signals:
    void next();

private:
    void describeList();

    RegFileView *m_view;
    QLabel *m_emptyLabel;
    Dtk::Widget::DSuggestButton *m_installButton;
};
