// Routes and overlay entries drawn inside their window, above its content: modal
// routes (a scrim, dismissible or not, fading in and out over 150 ms), popup
// routes (an invisible barrier whose click dismisses), and plain entries. No
// dialog window, popup window or nested event loop: everything stays within the
// window's bounds and runs offscreen.
//
// push() answers a future of the route's optional result. A modal or popup route
// is a focus scope: it takes the focus on push, keeps Tab inside, and gives the
// focus back to where it was when it closes. An Escape no widget inside the route
// takes reaches the route, which asks maybePop(). Interface thread only.
#pragma once

#include "model/base/future.h"
#include "ox_kit/theme/ox_color.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellavo::ox {

class KitAnimation;
class OverlayHost;

using RouteResult = std::optional<QVariant>;

// The failure of a typed push whose route was popped with a value of another type:
// a fault of the code that pops, carried by the future rather than thrown.
class RouteResultMistyped : public std::runtime_error {
public:
    RouteResultMistyped(const char* expected, const char* got)
        : std::runtime_error(std::string("route result: expected ") + expected + ", got " + (got ? got : "nothing"))
    {
    }
};

class OverlayRoute : public QWidget {
    Q_OBJECT
public:
    enum class Kind { modal, popup };

    struct Props {
        Kind kind = Kind::modal;
        // A click outside the content pops the route with no result.
        bool dismissible = true;
        OxColor scrim = OxColor::fromArgb(0x66000000);
        int fadeMs = 150;
        // Asked by maybePop(); false refuses. None always allows.
        std::function<bool()> willPop;
        // Places the content in the route's rectangle; none centres it at its size hint.
        std::function<QRect(const QRect& area, const QWidget& content)> place;
    };

    // The route takes ownership of the content.
    OverlayRoute(QWidget* content, Props props);
    ~OverlayRoute() override;

    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] bool isClosing() const { return m_closing; }
    // The scrim's opacity in the fade, 0..1.
    [[nodiscard]] double fade() const { return m_fade; }

    // Completes the route's future with `result` and closes it (fading when modal).
    void pop(RouteResult result = std::nullopt);
    // pop() with a value for a typed push (OverlayHost::pushFor<T>).
    template <class T>
    void popWith(T value)
    {
        pop(QVariant::fromValue(std::move(value)));
    }
    // Pops unless willPop refuses; true when it popped.
    bool maybePop(RouteResult result = std::nullopt);
    // Closes at once with no result, wherever the route lies in the stack.
    void remove();
    // Gives the focus to the first control inside, else to the route itself.
    void takeFocus();
    // Gives the focus, while it is inside the route, back to where it was when the
    // route was pushed (or lets it go when that widget is gone or hidden). Closing
    // does this too.
    void giveFocusBack();
    // Places the content again, as a resize does: for content whose size changed
    // after it was shown.
    void placeContent() { layoutContent(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class OverlayHost;
    void opened(model::Promise<RouteResult> promise, QWidget* returnFocus);
    void finish(RouteResult result, bool animate);
    void layoutContent();

    QWidget* m_content;
    Props m_props;
    model::Promise<RouteResult> m_promise;
    QPointer<QWidget> m_returnFocus;
    KitAnimation* m_fadeAnimation = nullptr;
    double m_fade = 1;
    bool m_closing = false;
};

class OverlayHost : public QObject {
    Q_OBJECT
public:
    // The host of the widget's window, made on first use.
    [[nodiscard]] static OverlayHost* of(QWidget* anyWidgetInWindow);

    // Shows the route above everything in the window.
    model::Future<RouteResult> push(OverlayRoute* route);
    // push() for a route popped with a T or with nothing. The answer completes on
    // the host's thread; a value of any other type fails it with RouteResultMistyped.
    template <class T>
    model::Future<std::optional<T>> pushFor(OverlayRoute* route)
    {
        return push(route).then(this, [](const RouteResult& result) -> std::optional<T> {
            if (!result) {
                return std::nullopt;
            }
            if (result->metaType() != QMetaType::fromType<T>()) {
                throw RouteResultMistyped(QMetaType::fromType<T>().name(), result->metaType().name());
            }
            return result->template value<T>();
        });
    }
    // The topmost open route, or null.
    [[nodiscard]] OverlayRoute* current() const;
    // Open routes, lowest first (closing ones excluded).
    [[nodiscard]] std::vector<OverlayRoute*> routes() const;
    // Plain entries: widgets kept above the window's content and below later
    // routes, at their own geometry. The host takes ownership.
    void insertEntry(QWidget* entry);
    // Takes an entry out at once and deletes it later (it may be inside a call of its own).
    void removeEntry(QWidget* entry);
    [[nodiscard]] std::vector<QWidget*> entries() const;
    [[nodiscard]] QWidget* window() const { return m_window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayHost(QWidget* window);
    void restack();
    void forget(OverlayRoute* route);

    friend class OverlayRoute;
    QWidget* m_window;
    // Entries and routes in stacking order.
    std::vector<QPointer<QWidget>> m_stack;
};

} // namespace pellavo::ox
