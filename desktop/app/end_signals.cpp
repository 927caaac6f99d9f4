/*
 * Turns SIGTERM and SIGHUP into calls on the event loop: the signal handler writes a byte into a
 * pipe, the notifier wakes, and `drain` passes each number to `m_handler`. The pipe and alarm
 * state belong to the process, and the pipe stays open for a later instance.
 */
#include "desktop/app/end_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace pellavo::desktop {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// Touched by the handler: plain values set before it is installed.
int g_pipe[2] = {-1, -1};
// Seconds until the alarm; 0 means none.
unsigned g_backstop = 0;
volatile sig_atomic_t g_armed = 0;

extern "C" void onEndSignal(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    (void)!::write(g_pipe[1], &number, 1);
    // Only the first signal arms the alarm, since a further `alarm` call would restart the
    // countdown and put the end off.
    if (g_backstop > 0 && !g_armed) {
        g_armed = 1;
        ::alarm(g_backstop);
    }
    // The interrupted code may be about to read errno, which `write` can change.
    errno = saved;
}

void setAction(int signal, void (*action)(int))
{
    struct sigaction sa = {};
    sa.sa_handler = action;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(signal, &sa, nullptr);
}

} // namespace

EndSignals::EndSignals(Handler handler, unsigned backstopSeconds) : m_handler(std::move(handler))
{
    // Non-blocking at both ends: a full pipe cannot hang the handler, and `drain` can read until
    // nothing is left.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return; // the signals keep their default action
    }
    g_backstop = backstopSeconds;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    for (const int signal : kSignals)
        setAction(signal, onEndSignal);
}

EndSignals::~EndSignals()
{
    if (!m_notifier)
        return;
    for (const int signal : kSignals)
        setAction(signal, SIG_DFL);
}

void EndSignals::drain()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], numbers, sizeof numbers);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            if (m_handler)
                m_handler(numbers[i]);
    }
}

void EndSignals::endAs(int signal)
{
    setAction(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Reached only if the raised signal did not end the process; SIGTERM (15) gives status 143.
    std::_Exit(128 + signal);
}

} // namespace pellavo::desktop
