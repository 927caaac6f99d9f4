// The desktop kit's handle on the program's one main window, and the frame value it
// restores, publishes and stores.
//
// UxWindow puts the window on screen with a remembered frame (or the default size,
// centred, when that frame would land off every work area), publishes every change
// of the frame, and answers the runner's quit question on the channel
// "desktop_ox/window". The platform side is UxWindowPlatform; the Qt one works over
// a top-level QWidget.
//
// Qt delivers a close request synchronously and cannot wait: the platform ignores
// the request, asks the hook, and closes the window again itself after a yes. No
// nested event loop ever runs. Interface thread only.
#pragma once

#include "model/base/future.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace pellavo::ox {
class BinaryMessenger;
class MethodChannel;
} // namespace pellavo::ox

namespace pellavo::ux {

struct UxWindowBounds {
    // Left, top, right, bottom in logical pixels of the global screen space.
    QRectF rect;
    bool maximized = false;

    bool operator==(const UxWindowBounds&) const = default;
    [[nodiscard]] QString toString() const;

    // The stored form: {"x", "y", "width", "height", "maximized"}, numbers as doubles.
    [[nodiscard]] QString toJsonText() const;
    // None for a text that is not JSON, not an object, lacks a numeric member or has a
    // width or height of 0 or less; "maximized" counts only as the JSON value true.
    [[nodiscard]] static std::optional<UxWindowBounds> fromJsonText(const QString& text);

    // The frame covers a quarter of its area on some work area and its 28 px title
    // strip touches some work area (not necessarily the same one).
    [[nodiscard]] bool isVisibleOn(const std::vector<QRectF>& workAreas) const;
};

enum class UxCloseAnswer { proceed, cancel };

// What the kit asks of the platform's window management.
class UxWindowPlatform {
public:
    struct Listener {
        // A close request: the window closes only after this answers true.
        std::function<model::Future<bool>()> closeRequested;
        // A resize, move, restore or maximise.
        std::function<void()> frameChanged;
    };

    virtual ~UxWindowPlatform() = default;

    [[nodiscard]] virtual bool hasWindow() const = 0;
    // False where the platform neither sets nor reads window positions (Wayland).
    [[nodiscard]] virtual bool placesWindows() const = 0;
    virtual void setTitle(const QString& title) = 0;
    [[nodiscard]] virtual QString title() const = 0;
    virtual void setMinimumSize(QSizeF size) = 0;
    virtual void setSize(QSizeF size) = 0;
    virtual void center() = 0;
    virtual void setFrame(const QRectF& frame) = 0;
    // x, y, width, height.
    [[nodiscard]] virtual QRectF frame() const = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    [[nodiscard]] virtual bool isMaximized() const = 0;
    [[nodiscard]] virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    [[nodiscard]] virtual bool isVisible() const = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void close() = 0;
    virtual void startDrag() = 0;
    virtual void titleBarDoubleClick() = 0;
    // The work area of every display; may throw.
    [[nodiscard]] virtual std::vector<QRectF> workAreas() const = 0;
    virtual void setListener(Listener listener) = 0;
};

// The platform over a top-level widget. The title-bar double-click toggles
// maximised: Qt offers no way to ask the desktop for its own setting.
[[nodiscard]] std::unique_ptr<UxWindowPlatform> uxQtWindowPlatform(QWidget* window);

class UxWindow : public QObject {
    Q_OBJECT
public:
    using AsyncBool = std::function<model::Future<bool>()>;

    // Without a messenger the shared one carries the channel.
    explicit UxWindow(std::unique_ptr<UxWindowPlatform> platform, ox::BinaryMessenger* messenger = nullptr,
                      QObject* parent = nullptr);
    ~UxWindow() override;

    // The window that completed attach last, or null.
    [[nodiscard]] static UxWindow* current();

    // Places and shows the window and starts answering the channel. Does nothing
    // without a platform window.
    void attach(const std::optional<UxWindowBounds>& restored, QSizeF defaultSize, QSizeF minimumSize,
                const QString& title);
    [[nodiscard]] bool isAttached() const { return m_attached; }

    [[nodiscard]] std::optional<UxWindowBounds> currentBounds() const;
    [[nodiscard]] bool isFullScreen() const;
    void toggleFullScreen();
    void toggleMaximized();
    [[nodiscard]] bool isVisible() const;
    [[nodiscard]] QString title() const;
    void close();
    void bringToFront();
    void startDragging();
    void performTitleBarDoubleClick();
    // The work areas, or one huge rectangle when the platform cannot list them.
    [[nodiscard]] std::vector<QRectF> screens() const;

    // Filled by the close guard.
    void setOnCloseRequested(AsyncBool hook) { m_onCloseRequested = std::move(hook); }
    void setCanExit(AsyncBool hook) { m_canExit = std::move(hook); }

signals:
    void boundsChanged(const pellavo::ux::UxWindowBounds& bounds);
    void shownChanged(bool shown);
    void reopenRequested();

private:
    void installChannel();
    model::Future<QVariant> exitRequested();

    std::unique_ptr<UxWindowPlatform> m_platform;
    std::unique_ptr<ox::MethodChannel> m_channel;
    bool m_attached = false;
    bool m_listening = false;
    AsyncBool m_onCloseRequested;
    AsyncBool m_canExit;
};

} // namespace pellavo::ux
