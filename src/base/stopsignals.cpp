// SPDX-License-Identifier: GPL-3.0-or-later
#include "stopsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Carries stop signals from a signal handler to the event loop through a pipe. install() creates
// the pipe and then sets the handlers, onStopSignal() records the signal and writes its number as
// one byte, and watch() reads the bytes back and calls the callback.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// -1 means not installed yet; install() and watch() both test for it.
int g_pipe[2] = {-1, -1};
std::atomic_int g_first{0};
std::atomic_int g_count{0};
static_assert(std::atomic_int::is_always_lock_free, "read and written by a signal handler");

extern "C" void onStopSignal(int signal)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    int none = 0;
    // Succeeds only while the value is 0, so later signals leave the first in place.
    g_first.compare_exchange_strong(none, signal);
    if (g_count.fetch_add(1) > 0) {
        // Asked again: the orderly ending did not come soon enough.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        // A signal is blocked while its own handler runs, so the raised one takes effect on this
        // return.
        return;
    }
    const char byte = char(signal);
    const ssize_t written = ::write(g_pipe[1], &byte, 1);
    static_cast<void>(written);
    errno = saved;
}

} // namespace

namespace StopSignals {

void install()
{
    if (g_pipe[0] >= 0)
        return;
    // The pipe comes before the handlers, which write to it. Non-blocking ends keep the handler
    // from hanging on a full pipe and let the read loop in watch() end once it is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on; the pipe wakes the event loop.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

void watch(QObject *context, std::function<void(int signal)> onStop)
{
    install();
    if (g_pipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onStop = std::move(onStop)] {
        char bytes[16];
        ssize_t count = 0;
        while ((count = ::read(g_pipe[0], bytes, sizeof bytes)) > 0) {
            for (ssize_t i = 0; i < count; ++i)
                onStop(int(bytes[i]));
        }
    });
}

int received()
{
    return g_first.load();
}

} // namespace StopSignals
