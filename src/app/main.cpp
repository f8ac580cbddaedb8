// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"
#include "fileops.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cerrno>
#include <string>
#include <unistd.h>

namespace {

// The window is a program of its own beside this one: a command then loads no widget stack.
int startWindow(int argc, char *argv[])
{
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0)
        return CommandLine::failBeforeStart(
            argc, argv, QT_TRANSLATE_NOOP("CommandLine", "找不到窗口程序：%1"), FileOps::errorText(errno));
    self.resize(static_cast<size_t>(length));
    const std::string wizard = self.substr(0, self.rfind('/') + 1) + "orvexa-wizard";
    ::execv(wizard.c_str(), argv);
    const int error = errno;
    return CommandLine::failBeforeStart(argc, argv, QT_TRANSLATE_NOOP("CommandLine", "无法启动 %1：%2"),
                                        QString::fromLocal8Bit(wizard.c_str()), FileOps::errorText(error));
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!CommandLine::wanted(arguments))
        return startWindow(argc, argv);
    // Start-up makes the working area the current folder: a path the user typed is read against
    // the folder the user started in, before that.
    return CommandLine::run(argc, argv, QDir::currentPath());
}
