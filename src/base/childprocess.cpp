// SPDX-License-Identifier: GPL-3.0-or-later
#include "childprocess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ChildProcess::ChildProcess(QObject *parent) : QProcess(parent), m_parent(::getpid()) {}

void ChildProcess::setupChildProcess()
{
    // The signal comes when the thread that forked ends, not the process. QProcess forks from the
    // thread that calls start(): the GUI thread, which lives as long as the program, or a pool thread
    // inside ShortCommand::run, which waits there for the child's end and so cannot end first.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have died between the fork and the line above; then nobody sends the signal.
    if (::getppid() != m_parent)
        ::_exit(127);
}
