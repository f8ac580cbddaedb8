// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QLocale>
#include <QString>

#include <DAboutDialog>
#include <DDialog>

#include <functional>

struct xcb_connection_t;

// Whether Qt's X11 plugin will be able to open its display: it crashes when it cannot, so this runs
// before the application object. The connection is held while the object lives: a bare X server
// (Xvfb without -noreset) resets when its last client leaves, and refuses Qt for that moment.
class DisplayCheck
{
public:
    DisplayCheck(int argc, const char *const *argv);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck &) = delete;
    DisplayCheck &operator=(const DisplayCheck &) = delete;

    // False when the platform chosen by `argv` and the environment is X11 and its display cannot be
    // opened; true for every other platform.
    bool reachable() const { return m_reachable; }
    // The display that was tried: empty when DISPLAY is not set, null when none was.
    QByteArray display() const { return m_display; }

private:
    xcb_connection_t *m_connection = nullptr;
    QByteArray m_display;
    bool m_reachable = true;
};

// What happens between the start of main() and the wizard's window: whether the display can be
// opened at all, the catalogues, and the checks that end the program or warn before it starts.
class Startup
{
    Q_DECLARE_TR_FUNCTIONS(Startup)
public:
    // Installs Qt's own catalogue for `locale`, so that Qt's file dialog speaks the user's language too.
    static bool loadQtTranslations(const QLocale &locale);

    // The developer-mode gate, the working area and the data home, each problem told in a dialog.
    // False when the program ends here; *exitCode says with which status.
    static bool prepare(int *exitCode);

    // The program's name as the user reads it in the window's title, the launcher and About, in the
    // user's language.
    static QString productName();

    // The About dialog: the program's own name, version, icon, description, homepage and licence,
    // and no vendor's logo or site in place of ours. Not yet shown.
    static Dtk::Widget::DAboutDialog *aboutDialog();

    // A dialog with one button, not yet shown; the default way a message is shown.
    static Dtk::Widget::DDialog *messageDialog(const QString &title, const QString &message);
    // Replaces how a message is shown (a modal dialog by default), for tests.
    static void setMessageHandler(std::function<void(const QString &title, const QString &message)> handler);
};
