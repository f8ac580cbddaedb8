// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

// SIGTERM (logout, kill), SIGINT (Ctrl+C) and SIGHUP (a closed terminal) end this program the way
// closing it does: a running install is taken back, children end, the working folder goes. The
// handler itself only notes the signal and writes a byte to a pipe; the rest happens on the event
// loop. A second signal, when the first one's ending hangs, ends the program at once: the journal
// lets the next start put the data home right.
namespace StopSignals {

// Installs the handlers; harmless to call again.
void install();

// Calls `onStop` on `context`'s thread once for each signal that arrives, also for one that came
// before this call. Installs the handlers when that has not happened yet.
void watch(QObject *context, std::function<void(int signal)> onStop);

// The first stop signal that arrived, 0 while none has.
int received();

// The exit status a shell gives a program that a signal ended.
inline int exitStatus(int signal)
{
    return 128 + signal;
}

} // namespace StopSignals
