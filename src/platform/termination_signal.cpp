#include "platform/termination_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t s_deferred = 0;
int s_wakeRead = -1;
volatile std::sig_atomic_t s_wakeWrite = -1;

// Only calls a signal handler may make (POSIX's async-signal-safe list).
extern "C" void onTerminationSignal(int)
{
    const int saved = errno;
    if (s_deferred && s_wakeWrite >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up.
        [[maybe_unused]] const ssize_t written = ::write(s_wakeWrite, &byte, 1);
    } else {
        // The system's own action: the signal, blocked while this runs, ends the program as
        // this returns.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
        ::raise(SIGTERM);
    }
    errno = saved;
}

} // namespace

void catchTermination(std::function<void()> onTermination)
{
    if (s_wakeRead >= 0)
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // SIGTERM keeps its own action
    s_wakeRead = ends[0];
    s_wakeWrite = ends[1];
    auto *notifier = new QSocketNotifier(s_wakeRead, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onTermination = std::move(onTermination)] {
        char bytes[64];
        while (::read(s_wakeRead, bytes, sizeof bytes) > 0) {
        }
        onTermination();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

DeferredTermination::DeferredTermination() { s_deferred = s_deferred + 1; }

DeferredTermination::~DeferredTermination() { s_deferred = s_deferred - 1; }
