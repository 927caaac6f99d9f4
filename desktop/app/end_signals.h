// SIGTERM and SIGHUP (a logout, a shutdown, a closed terminal) reach the
// interface thread instead of ending the program at once, so that it can keep
// the unsaved work before it ends. The handler only writes the signal's number
// into a pipe, which a socket notifier reads on the event loop, and arms an
// alarm: a program whose event loop does not come round still ends within
// `backstopSeconds`.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace pellavo::desktop {

class EndSignals : public QObject {
public:
    using Handler = std::function<void(int signal)>;

    // Installs the handlers; `handler` runs on the event loop, once per
    // signal received.
    EndSignals(Handler handler, unsigned backstopSeconds);
    // Puts the default actions back.
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Ends the process as `signal` ends it when nothing handles it.
    [[noreturn]] static void endAs(int signal);

private:
    void drain();

    Handler m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace pellavo::desktop
