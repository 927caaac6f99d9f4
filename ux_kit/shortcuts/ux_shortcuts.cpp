#include "ux_kit/shortcuts/ux_shortcuts.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/shortcuts/ux_key_dispatcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace pellavo::ux {

bool uxMatcherAccepts(const UxKeyMatcher& matcher, const QKeyEvent& event)
{
    return std::visit([&event](const auto& m) { return m.accepts(event); }, matcher);
}

UxShortcuts::UxShortcuts(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    setObjectName(QStringLiteral("UxShortcuts"));
    // Holds the focus when nothing else does, so the window's keys reach the scope;
    // Tab never stops here.
    setFocusPolicy(Qt::NoFocus);
    if (m_child) {
        m_child->setParent(this);
    }
    m_dispatcherId = UxKeyDispatcher::instance().addMatcher(this, [this](const QKeyEvent& e) { return handle(e); });
    connect(qApp, &QApplication::focusChanged, this, [this] { watchFocus(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { watchFocus(); });
}

UxShortcuts::~UxShortcuts()
{
    // The child goes after this part of the scope, and the focus moves as it does: the
    // application's focus signals must not reach a scope that is no longer one.
    if (qApp) {
        disconnect(qApp, nullptr, this, nullptr);
    }
    UxKeyDispatcher::instance().remove(m_dispatcherId);
}

void UxShortcuts::setBindings(Bindings bindings, Actions actions)
{
    m_bindings = std::move(bindings);
    m_actions = std::move(actions);
    rebuild();
}

void UxShortcuts::rebuild()
{
    const auto platform = ox::targetPlatformOf(this);
    m_matchers.clear();
    m_passThrough.clear();
    for (const auto& [intent, activator] : m_bindings) {
        const UxKeyCombo& combo = activator.resolve(platform);
        UxKeyMatcher matcher = combo;
        if (activator.character()) {
            matcher = UxCharacterActivator{*activator.character(), combo.meta, combo.control,
                                           ox::isApplePlatform(platform), combo};
        }
        if (UxTextFocus::conflicts(activator, platform)) {
            m_passThrough.push_back(matcher);
        }
        m_matchers.emplace_back(intent, std::move(matcher));
    }
}

bool UxShortcuts::handle(const QKeyEvent& event)
{
    // The focus is looked up (a walk up its parents) only for a key a text would keep.
    for (const auto& m : m_passThrough) {
        if (uxMatcherAccepts(m, event)) {
            if (UxTextFocus::hasTextFocus(QApplication::focusWidget())) {
                return false;
            }
            break;
        }
    }
    for (const auto& [intent, matcher] : m_matchers) {
        if (!uxMatcherAccepts(matcher, event)) {
            continue;
        }
        auto action = m_actions.find(intent);
        if (action == m_actions.end() || !action->second) {
            continue;
        }
        if (event.type() == QEvent::KeyPress) {
            // The action may rebuild the scope: run a copy.
            auto run = action->second;
            run();
        }
        return true;
    }
    return false;
}

bool UxShortcuts::event(QEvent* event)
{
    if (event->type() == ox::ContextChangedEvent::eventType()) {
        rebuild();
    }
    return QWidget::event(event);
}

void UxShortcuts::resizeEvent(QResizeEvent*)
{
    if (m_child) {
        m_child->setGeometry(rect());
    }
}

void UxShortcuts::showEvent(QShowEvent*)
{
    if (!window()->focusWidget()) {
        setFocus(Qt::OtherFocusReason);
    }
    watchFocus();
}

void UxShortcuts::watchFocus()
{
    if (m_settling) {
        return;
    }
    m_settling = true;
    QTimer::singleShot(0, this, [this] { settleFocus(); });
}

void UxShortcuts::settleFocus()
{
    m_settling = false;
    QWidget* top = window();
    if (!isVisible() || !top->isActiveWindow()) {
        return;
    }
    // Keys go to the focused widget and up its parents: on a hidden widget or on one
    // around the scope they reach neither a control nor the scope's bindings.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->isVisible() && !focus->isAncestorOf(this)) {
        return;
    }
    if (auto* route = ox::OverlayHost::of(top)->current()) {
        route->takeFocus();
        return;
    }
    QWidget* home = m_home ? m_home() : nullptr;
    if (!home || !home->isVisible() || !home->isEnabled() || !isAncestorOf(home)) {
        home = this;
    }
    home->setFocus(Qt::OtherFocusReason);
}

} // namespace pellavo::ux
