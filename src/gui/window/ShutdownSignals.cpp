/*
 * Turns SIGTERM, SIGINT and SIGHUP into calls on the Qt event loop: the handler writes the signal
 * number as one byte into a pipe, and a socket notifier on its read end runs readPipe, which
 * passes each byte to the callback. The destructor restores default handling.
 */
#include "gui/window/ShutdownSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace q7400 {

namespace {

int g_pipe[2] = {-1, -1};  // written by the signal handler only; a handler can reach nothing else

extern "C" void OnShutdownSignal(int sig) {
    // write may change errno under the interrupted code, so it is restored afterwards.
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &b, 1);
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

ShutdownSignals::ShutdownSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // The pipe is made once and reused by later instances; if it fails, no handler is installed.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ShutdownSignals::readPipe);
    struct sigaction sa {};
    sa.sa_handler = OnShutdownSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals) {
        ::sigaction(s, &sa, nullptr);
    }
}

ShutdownSignals::~ShutdownSignals() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) {
        ::sigaction(s, &sa, nullptr);
    }
}

void ShutdownSignals::readPipe() {
    unsigned char b = 0;
    // The read end is non-blocking, so the loop ends once the pipe is empty, handling every signal
    // queued before this wake-up.
    while (::read(g_pipe[0], &b, 1) == 1) {
        if (onSignal_) {
            onSignal_(b);
        }
    }
}

}  // namespace q7400
