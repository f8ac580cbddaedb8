#include "commandline.h"

#include <QDir>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The window is a program of its own beside this one: a command then loads no widget stack.
int startWindow(char *argv[])
{
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) {
        std::fprintf(stderr, "orvexa: cannot find the window program: %s\n", std::strerror(errno));
        return 1;
    }
    self.resize(static_cast<size_t>(length));
    const std::string wizard = self.substr(0, self.rfind('/') + 1) + "orvexa-wizard";
    ::execv(wizard.c_str(), argv);
    std::fprintf(stderr, "orvexa: cannot start %s: %s\n", wizard.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!CommandLine::wanted(arguments))
        return startWindow(argv);
    // Start-up makes the working area the current folder: a path the user typed is read against
    // the folder the user started in, before that.
    return CommandLine::run(argc, argv, QDir::currentPath());
}
