// The window's shortcut scope: the application's bindings from intents to
// activators, turned into key matchers of the target platform and offered to the
// kit's key dispatcher for keys going to the scope's content. Keys a focused text
// field needs for itself (Ctrl+A, the arrows, ...) are left to the field even when
// a binding uses them: those matchers form the pass-through set.
//
// The scope also keeps the window able to take keys: whenever the window is active
// and its focus is nowhere keys reach (cleared, on a hidden widget, or on the window
// around the scope), the topmost open route takes it, else the focus home.
#pragma once

#include "ux_kit/shortcuts/ux_activator.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <utility>
#include <variant>
#include <vector>

class QKeyEvent;

namespace pellavo::ux {

// A binding's key matcher: a combination, or a typed character.
using UxKeyMatcher = std::variant<UxKeyCombo, UxCharacterActivator>;
[[nodiscard]] bool uxMatcherAccepts(const UxKeyMatcher& matcher, const QKeyEvent& event);

class UxShortcuts : public QWidget {
    Q_OBJECT
public:
    // Iterated in the order given: the first binding that accepts a key wins.
    using Bindings = std::vector<std::pair<QString, UxActivator>>;
    using Actions = std::map<QString, std::function<void()>>;
    // The widget that takes the focus back when nothing holds it; none, or a widget
    // that cannot take it now, leaves it to the scope itself.
    using FocusHome = std::function<QWidget*()>;

    // Takes ownership of the child, which fills the scope.
    explicit UxShortcuts(QWidget* child, QWidget* parent = nullptr);
    ~UxShortcuts() override;

    void setBindings(Bindings bindings, Actions actions);
    void setFocusHome(FocusHome home) { m_home = std::move(home); }
    [[nodiscard]] const Bindings& bindings() const { return m_bindings; }
    [[nodiscard]] QWidget* child() const { return m_child; }
    // The matchers left to a focused text field, for the current platform.
    [[nodiscard]] const std::vector<UxKeyMatcher>& passThrough() const { return m_passThrough; }

    // Whether the scope takes the key (acting on a press), as the dispatcher asks.
    bool handle(const QKeyEvent& event);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    // Checks the window's focus a turn after it moved, once however often it moved.
    void watchFocus();
    void settleFocus();

    QWidget* m_child;
    Bindings m_bindings;
    Actions m_actions;
    std::vector<std::pair<QString, UxKeyMatcher>> m_matchers;
    std::vector<UxKeyMatcher> m_passThrough;
    int m_dispatcherId = 0;
    FocusHome m_home;
    bool m_settling = false;
};

} // namespace pellavo::ux
