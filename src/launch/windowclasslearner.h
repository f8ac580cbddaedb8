// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <sys/types.h>

struct xcb_connection_t;

// Finds the window class of the first window that a started program shows, so that its entry can
// name it (StartupWMClass) and the dock groups the program's windows under the entry. A window is
// the program's when the process that owns it, as the window says (_NET_WM_PID) or else as the X
// server knows its client (X-Resource), is the started process or one of its descendants.
class WindowClassLearner
{
public:
    // Connects to the display the environment names; isConnected() is false when there is none.
    WindowClassLearner();
    ~WindowClassLearner();
    WindowClassLearner(const WindowClassLearner &) = delete;
    WindowClassLearner &operator=(const WindowClassLearner &) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    // Looks every `intervalMs` until a window of the tree below `root` is shown, the tree is gone,
    // or `timeoutMs` have passed; returns its class (WM_CLASS's second string), or an empty string.
    QString waitForClass(pid_t root, int timeoutMs, int intervalMs = 200);

    // The class of a mapped top-level window owned by one of `processes`, or an empty string.
    QString classOfWindowOf(const QSet<pid_t> &processes);

    // `root` and every process whose parent chain leads to it, as /proc tells now.
    static QSet<pid_t> processTree(pid_t root);

private:
    pid_t ownerOf(unsigned int window);

    xcb_connection_t *m_connection = nullptr;
    unsigned int m_root = 0;
    unsigned int m_pidAtom = 0;
    bool m_hasResources = false;
};
