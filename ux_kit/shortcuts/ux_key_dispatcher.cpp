#include "ux_kit/shortcuts/ux_key_dispatcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace pellavo::ux {

UxKeyDispatcher& UxKeyDispatcher::instance()
{
    static UxKeyDispatcher* dispatcher = [] {
        auto* d = new UxKeyDispatcher();
        QCoreApplication::instance()->installEventFilter(d);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QObject::connect(app, &QApplication::focusChanged, d,
                             [d](QWidget*, QWidget* now) { d->focusChanged(now); });
            d->focusChanged(QApplication::focusWidget());
        }
        return d;
    }();
    return *dispatcher;
}

UxKeyDispatcher::UxKeyDispatcher() = default;

int UxKeyDispatcher::addMatcher(QWidget* scope, Matcher matcher)
{
    const int id = m_nextId++;
    m_matchers.push_back({id, scope != nullptr, scope, std::make_shared<const Matcher>(std::move(matcher))});
    return id;
}

int UxKeyDispatcher::addActivator(QWidget* scope, UxActivator activator, std::function<void()> action,
                                  std::function<bool()> enabled)
{
    QPointer<QWidget> owner(scope);
    return addMatcher(scope, [this, owner, activator = std::move(activator), action = std::move(action),
                              enabled = std::move(enabled)](const QKeyEvent& event) {
        // Every key runs past each menu item's activator: one that takes the key on
        // neither kind of platform says no before its scope's platform is looked up.
        if (!activator.accepts(event, ox::OxTargetPlatform::macOS)
            && !activator.accepts(event, ox::OxTargetPlatform::linuxDesktop)) {
            return false;
        }
        const auto platform = ox::targetPlatformOf(owner.data(), false);
        if (!activator.accepts(event, platform) || leftToText(activator, platform)) {
            return false;
        }
        if (enabled && !enabled()) {
            return false;
        }
        if (event.type() == QEvent::KeyPress) {
            action();
        }
        return true;
    });
}

void UxKeyDispatcher::remove(int id)
{
    std::erase_if(m_matchers, [id](const Entry& e) { return e.id == id; });
}

bool UxKeyDispatcher::leftToText(const UxActivator& activator, ox::OxTargetPlatform platform) const
{
    return m_textFocus && UxTextFocus::conflicts(activator, platform);
}

void UxKeyDispatcher::focusChanged(QWidget* now)
{
    const bool text = UxTextFocus::hasTextFocus(now);
    if (text != m_textFocus) {
        m_textFocus = text;
        emit textFocusChanged(text);
    }
}

int UxKeyDispatcher::matching(QWidget* target, const QKeyEvent& event) const
{
    // Newest first: an inner scope registered later overrides the window's. The
    // matchers of one scope (a menu's items) come in a row: its place is found once.
    const QWidget* lastScope = nullptr;
    bool lastInside = false;
    for (size_t i = m_matchers.size(); i-- > 0;) {
        const Entry& entry = m_matchers[i];
        if (entry.scoped) {
            const QWidget* scope = entry.scope.data();
            if (!scope || !target)
                continue;
            if (scope != lastScope) {
                lastScope = scope;
                lastInside = scope == target || scope->isAncestorOf(target);
            }
            if (!lastInside)
                continue;
        }
        // A matcher may remove others or itself while it acts: it is held meanwhile.
        const std::shared_ptr<const Matcher> matcher = entry.matcher;
        const int id = entry.id;
        if ((*matcher)(event)) {
            return id;
        }
        if (i > m_matchers.size())
            i = m_matchers.size();
    }
    return 0;
}

bool UxKeyDispatcher::dispatch(QWidget* target, const QKeyEvent& event)
{
    std::erase_if(m_matchers, [](const Entry& e) { return e.scoped && !e.scope; });
    return matching(target, event) != 0;
}

bool UxKeyDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType()) {
        return QObject::eventFilter(watched, event);
    }
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    // A press the focused widget leaves travels up its parents: offer it once.
    if (focus ? widget != focus : !widget->isWindow()) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // Ours to act on when the press comes; no QShortcut of Qt's may take it first.
        std::erase_if(m_matchers, [](const Entry& e) { return e.scoped && !e.scope; });
        if (matching(widget, *key) != 0) {
            key->accept();
            return true;
        }
        return false;
    }
    if (dispatch(widget, *key)) {
        key->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pellavo::ux
