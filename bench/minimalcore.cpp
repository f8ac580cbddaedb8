// SPDX-License-Identifier: GPL-3.0-or-later
// The least a command-line program built on Qt does: the baseline of `orvexa --version` and
// `orvexa list`.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::puts("minimal 1.0");
    return 0;
}
