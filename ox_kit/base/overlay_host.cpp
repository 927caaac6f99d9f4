/*
 * Keeps one stack of routes and plain entries per window and raises it above the window's other
 * children whenever a widget is added. push() parents a route to the window, stacks it and hands
 * it a promise through opened(), which lays out the content, starts the fade and takes the focus.
 * pop(), maybePop(), remove(), a click outside and Escape all end in finish(), where m_closing
 * lets only the first one through. There the focus goes back before the promise completes, and the
 * widget hides and deletes itself last, after the fade if there is one.
 */
#include "ox_kit/base/overlay_host.h"

#include "ox_kit/base/banded_paint.h"
#include "ox_kit/base/kit_clock.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace pellavo::ox {

OverlayRoute::OverlayRoute(QWidget* content, Props props) : m_content(content), m_props(std::move(props))
{
    // Click focus lets the route itself hold the keys, so Escape still arrives after a click on
    // the scrim, yet keeps it out of the Tab order.
    setFocusPolicy(Qt::ClickFocus);
    setObjectName(QStringLiteral("OverlayRoute"));
    content->setParent(this);
}

// The host's stack holds guarded pointers: a route deleted with its window leaves it
// by itself.
OverlayRoute::~OverlayRoute() = default;

// Called by push() once the route has its parent and geometry, because the layout reads rect().
// Popups and routes with a fadeMs of 0 get no animation and stay at a fade of 1.
void OverlayRoute::opened(model::Promise<RouteResult> promise, QWidget* returnFocus)
{
    m_promise = std::move(promise);
    m_returnFocus = returnFocus;
    layoutContent();
    m_content->show();
    if (m_props.kind == Kind::modal && m_props.fadeMs > 0) {
        m_fadeAnimation = new KitAnimation(this);
        m_fadeAnimation->setDuration(m_props.fadeMs);
        auto* effect = new BandedOpacityEffect(m_content);
        effect->setOpacity(0);
        m_content->setGraphicsEffect(effect);
        m_fade = 0;
        connect(m_fadeAnimation, &KitAnimation::valueChanged, this, [this](double v) {
            // One animation serves both directions: at v = 0.25 an opening route has a fade of
            // 0.25 and a closing one 0.75. The content's effect and the scrim in paintEvent() both
            // follow this value.
            m_fade = m_closing ? 1 - v : v;
            if (auto* e = qobject_cast<BandedOpacityEffect*>(m_content->graphicsEffect())) {
                e->setOpacity(m_fade);
            }
            update();
        });
        connect(m_fadeAnimation, &KitAnimation::finished, this, [this] {
            if (m_closing) {
                hide();
                deleteLater();
            } else {
                // Drawing through the effect costs an offscreen pass: only while fading.
                m_content->setGraphicsEffect(nullptr);
            }
        });
        m_fadeAnimation->start();
    }
    takeFocus();
}

// Walks the focus chain, which runs through the whole window, from the route once round to itself;
// isAncestorOf() picks out the widgets inside. The route is the fallback so that Escape has
// somewhere to arrive.
void OverlayRoute::takeFocus()
{
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void OverlayRoute::giveFocusBack()
{
    QWidget* focus = QApplication::focusWidget();
    // The focus has already moved to a widget outside the route, so closing must not pull it away.
    if (focus && focus != this && !isAncestorOf(focus)) {
        return;
    }
    // A widget hidden meanwhile (its tab no longer shows) cannot take keys: the
    // focus is let go for the window to place.
    if (m_returnFocus && m_returnFocus->isVisible()) {
        m_returnFocus->setFocus(Qt::OtherFocusReason);
    } else if (focus) {
        focus->clearFocus();
    }
}

void OverlayRoute::pop(RouteResult result)
{
    finish(std::move(result), true);
}

// Returns false both when willPop refuses and when the route is already closing. pop() itself does
// not ask willPop.
bool OverlayRoute::maybePop(RouteResult result)
{
    if (m_closing) {
        return false;
    }
    if (m_props.willPop && !m_props.willPop()) {
        return false;
    }
    pop(std::move(result));
    return true;
}

void OverlayRoute::remove()
{
    if (m_closing) {
        return;
    }
    // Routes above that would give the focus back into this one give it where this
    // one would have.
    if (auto* host = OverlayHost::of(this)) {
        // For example, route B was pushed while a button in route A had the focus, and A was
        // pushed from a field in the window. Removing A makes B return the focus to that field
        // instead of to a button about to be deleted.
        for (auto* r : host->routes()) {
            if (r != this && (!r->m_returnFocus || isAncestorOf(r->m_returnFocus))) {
                r->m_returnFocus = m_returnFocus;
            }
        }
    }
    finish(std::nullopt, false);
}

void OverlayRoute::finish(RouteResult result, bool animate)
{
    if (m_closing) {
        return;
    }
    // Set before anything else, so that a pop() made while the focus moves or the promise
    // completes returns at the top and the promise completes once.
    m_closing = true;
    // While it fades out, the route lets clicks through to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* host = OverlayHost::of(this);
    if (host) {
        host->forget(this);
    }
    giveFocusBack();
    m_promise.complete(std::move(result));
    if (animate && m_props.kind == Kind::modal && m_props.fadeMs > 0 && m_fadeAnimation) {
        // The effect was dropped when the fade-in ended, so the fade-out needs a new one; a route
        // closed during its fade-in still has its own.
        if (!m_content->graphicsEffect()) {
            m_content->setGraphicsEffect(new BandedOpacityEffect(m_content));
        }
        m_fadeAnimation->start();
        return;
    }
    hide();
    deleteLater();
}

void OverlayRoute::layoutContent()
{
    const QRect area = rect();
    if (m_props.place) {
        m_content->setGeometry(m_props.place(area, *m_content));
        return;
    }
    // The size hint is cut to the area, then raised to the minimum hint, itself cut to the area.
    // In an area of 400x600, a hint of 500x300 with a minimum of 200x350 gives 400x350.
    QSize size = m_content->sizeHint().boundedTo(area.size());
    size = size.expandedTo(m_content->minimumSizeHint().boundedTo(area.size()));
    QRect r(QPoint(0, 0), size);
    r.moveCenter(area.center());
    m_content->setGeometry(r);
}

void OverlayRoute::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

void OverlayRoute::paintEvent(QPaintEvent*)
{
    if (m_props.kind != Kind::modal) {
        return;
    }
    QPainter painter(this);
    fillRectInBands(painter, rect(), m_props.scrim.withAlpha(m_props.scrim.a * m_fade).toQColor());
}

void OverlayRoute::mousePressEvent(QMouseEvent* event)
{
    // Accepted in every case, so a press does not travel on to the window behind. A press the
    // content left untaken also lands here and does nothing more.
    event->accept();
    if (m_content->geometry().contains(event->position().toPoint())) {
        return;
    }
    if (m_props.dismissible) {
        pop();
    }
}

void OverlayRoute::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // A held Escape repeats; only the first press counts, so that one long press does not
        // close several routes in turn.
        if (!event->isAutoRepeat()) {
            maybePop();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returns true even with nothing to focus: passing the request on to the parent would let Tab
// leave the route.
bool OverlayRoute::focusNextPrevChild(bool next)
{
    std::vector<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
            chain.push_back(w);
        }
    }
    if (chain.empty()) {
        return true;
    }
    auto it = std::find(chain.begin(), chain.end(), QApplication::focusWidget());
    // When the focus is on none of the chain's widgets, -1 makes Tab land on the first and 0 makes
    // Backtab land on the last. With n = 3, Backtab gives ((0 - 1) % 3 + 3) % 3 = 2; the added n
    // is needed because % keeps the sign in C++.
    int index = it == chain.end() ? (next ? -1 : 0) : static_cast<int>(it - chain.begin());
    const int n = static_cast<int>(chain.size());
    index = ((index + (next ? 1 : -1)) % n + n) % n;
    chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

OverlayHost::OverlayHost(QWidget* window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("OverlayHost"));
    window->installEventFilter(this);
}

OverlayHost* OverlayHost::of(QWidget* anyWidgetInWindow)
{
    QWidget* window = anyWidgetInWindow->window();
    // A route not yet pushed is its own window. It gets null rather than a host made inside
    // itself, so callers here check for that.
    if (auto* route = qobject_cast<OverlayRoute*>(window); route && !route->parentWidget()) {
        return nullptr;
    }
    if (auto* host = window->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly)) {
        return host;
    }
    return new OverlayHost(window);
}

model::Future<RouteResult> OverlayHost::push(OverlayRoute* route)
{
    model::Promise<RouteResult> promise;
    auto future = promise.future();
    // Read before the route is shown and takes the focus. A focus widget in another window is not
    // remembered.
    QWidget* returnFocus = QApplication::focusWidget();
    if (returnFocus && returnFocus->window() != m_window) {
        returnFocus = nullptr;
    }
    route->setParent(m_window);
    route->setGeometry(m_window->rect());
    m_stack.emplace_back(route);
    route->show();
    restack();
    route->opened(std::move(promise), returnFocus);
    return future;
}

OverlayRoute* OverlayHost::current() const
{
    auto open = routes();
    return open.empty() ? nullptr : open.back();
}

// Skips pointers whose widget is gone and routes still fading out, although both may remain in
// m_stack.
std::vector<OverlayRoute*> OverlayHost::routes() const
{
    std::vector<OverlayRoute*> out;
    for (const auto& w : m_stack) {
        if (auto* r = qobject_cast<OverlayRoute*>(w.data()); r && !r->isClosing()) {
            out.push_back(r);
        }
    }
    return out;
}

// The entry goes on top of the stack, above routes already open, and takes no focus.
void OverlayHost::insertEntry(QWidget* entry)
{
    entry->setParent(m_window);
    m_stack.emplace_back(entry);
    entry->show();
    restack();
}

void OverlayHost::removeEntry(QWidget* entry)
{
    const auto it = std::find(m_stack.begin(), m_stack.end(), entry);
    // Routes are refused: they have to close through finish(), which completes their future.
    if (it == m_stack.end() || qobject_cast<OverlayRoute*>(entry)) {
        return;
    }
    m_stack.erase(it);
    entry->hide();
    entry->deleteLater();
}

std::vector<QWidget*> OverlayHost::entries() const
{
    std::vector<QWidget*> out;
    for (const auto& w : m_stack) {
        if (w && !qobject_cast<OverlayRoute*>(w.data())) {
            out.push_back(w.data());
        }
    }
    return out;
}

void OverlayHost::forget(OverlayRoute* route)
{
    // A closing route stays in the stack while it fades; it leaves with its widget.
    if (!route->isClosing()) {
        m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), route), m_stack.end());
    }
}

void OverlayHost::restack()
{
    // Null pointers go first, because the loop below dereferences each one left. Raising from the
    // bottom up leaves the last of the stack on top.
    m_stack.erase(std::remove_if(m_stack.begin(), m_stack.end(), [](const auto& w) { return w.isNull(); }),
                  m_stack.end());
    for (const auto& w : m_stack) {
        w->raise();
    }
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Resize) {
            for (const auto& w : m_stack) {
                // Only routes follow the window's size; entries keep the geometry they were given.
                if (auto* r = qobject_cast<OverlayRoute*>(w.data())) {
                    r->setGeometry(m_window->rect());
                }
            }
        } else if (event->type() == QEvent::ChildAdded) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            // Only the child's address is used, as ChildAdded can arrive before its constructor
            // has finished. A new child would otherwise lie above the open routes. Members of the
            // stack are left out.
            if (child->isWidgetType() &&
                std::find(m_stack.begin(), m_stack.end(), static_cast<QWidget*>(child)) == m_stack.end()) {
                restack();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pellavo::ox
