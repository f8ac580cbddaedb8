// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "page.h"

#include <DSuggestButton>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// Last wizard page: the copy's progress, the outcome of the installation and the button that ends the
// program. A failed installation shows its reason in full and offers the way back to change the name
// and try again; a cancelled one says that nothing was changed.
class InstallPage : public Page
{
    Q_OBJECT
public:
    explicit InstallPage(QWidget *parent = nullptr);

    // The window enables it once the installation has returned.
    Dtk::Widget::DSuggestButton *closeButton() const { return m_closeButton; }
    QPushButton *backButton() const { return m_backButton; }

    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *openButton() const { return m_openButton; }
    QProgressBar *progressBar() const { return m_progressBar; }

    // The page as it is while the installation runs.
    void showInstalling();
    // How much of the package is copied, while the installation runs.
    void showProgress(qint64 copied, qint64 total);
    void showSuccess();
    void showFailure(const QString &reason);
    // The user stopped the installation and it took back what it had made.
    void showCancelled();

    // Replaces how the close button ends the program (QCoreApplication::exit by default), for tests.
    static void setExitHandler(std::function<void(int)> handler);

signals:
    void next();
    // The user goes back to the basic information to try again.
    void back();
    // The user stops the running installation.
    void cancel();
    // The user wants to start the program just installed.
    void openProgram();

private:
    Dtk::Widget::DSuggestButton *m_closeButton;
    QPushButton *m_backButton;
    QPushButton *m_cancelButton;
    QPushButton *m_openButton;
    QLabel *m_reasonLabel;
    QProgressBar *m_progressBar;
};
