// The keyboard focus leaving the program's windows, told as the X server
// tells it. Qt tells the same change only 100 ms later (its X11 plugin waits
// that long for a focus coming straight back before it makes the application
// inactive), and a copy of unsaved work asked for then may come too late for
// a program that is ended right after the switch. A move of the focus inside
// a window, or a grab (a menu taking the keys), is not a leave.
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

namespace pellavo::desktop {

class FocusLeaving final : public QAbstractNativeEventFilter {
public:
    // Installs itself on the application; `left` runs on the interface thread
    // each time one of the application's top-level windows loses the focus.
    explicit FocusLeaving(std::function<void()> left);
    ~FocusLeaving() override;
    FocusLeaving(const FocusLeaving&) = delete;
    FocusLeaving& operator=(const FocusLeaving&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> m_left;
};

} // namespace pellavo::desktop
