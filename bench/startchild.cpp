// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up of a run in a fresh process, linked as the command line is: the working area is
// made, the data home tidied and the working area removed again. Exit status 0 when it started.
#include "core.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool started = Core::init();
    Core::removeWorkArea();
    return started ? 0 : 1;
}
