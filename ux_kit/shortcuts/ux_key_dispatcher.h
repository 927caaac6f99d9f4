// The kit's own key dispatcher: one application event filter that sees each key
// press (and Qt's ShortcutOverride before it) ahead of the focused widget and asks
// the registered matchers, newest first, whether one takes it. No QShortcut, no
// QAction shortcut: menus, shortcut scopes and the window's commands all register
// here.
//
// A matcher belongs to a scope widget and is asked only while the key goes to that
// widget or one inside it. While an editable text has the focus (followed through
// QApplication::focusChanged), activators that UxTextFocus::conflicts names are
// left to the text. Interface thread only.
#pragma once

#include "ux_kit/shortcuts/ux_activator.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;

namespace pellavo::ux {

class UxKeyDispatcher : public QObject {
    Q_OBJECT
public:
    // Answers whether it takes the key; the key then goes no further. Asked first
    // with Qt's ShortcutOverride (answer only, act on nothing), then with the press
    // itself (act).
    using Matcher = std::function<bool(const QKeyEvent&)>;

    // Installs the filter on the application at first use; never removed.
    [[nodiscard]] static UxKeyDispatcher& instance();

    // A matcher for keys going to `scope` or a widget inside it (a null scope sees
    // every key). It goes with its scope, or with remove().
    int addMatcher(QWidget* scope, Matcher matcher);
    // An activator that runs `action`, on the target platform of the scope; it
    // steps aside for a focused text field when it conflicts with typing.
    // `enabled`, when given, is asked before each match.
    int addActivator(QWidget* scope, UxActivator activator, std::function<void()> action,
                     std::function<bool()> enabled = {});
    void remove(int id);
    [[nodiscard]] int matcherCount() const { return static_cast<int>(m_matchers.size()); }

    // Whether the focused widget is an editable text, as last seen.
    [[nodiscard]] bool textHasFocus() const { return m_textFocus; }
    // Whether an activator would be left to the focused text now.
    [[nodiscard]] bool leftToText(const UxActivator& activator, ox::OxTargetPlatform platform) const;

    // Offers a key to the matchers as the filter does; true when one took it.
    bool dispatch(QWidget* target, const QKeyEvent& event);

signals:
    void textFocusChanged(bool hasTextFocus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UxKeyDispatcher();
    void focusChanged(QWidget* now);
    [[nodiscard]] int matching(QWidget* target, const QKeyEvent& event) const;

    struct Entry {
        int id = 0;
        bool scoped = false;
        QPointer<QWidget> scope;
        // Shared: a key is offered to every matcher, each kept alive while it acts
        // (it may remove itself) at the cost of a count, not of a copy.
        std::shared_ptr<const Matcher> matcher;
    };
    std::vector<Entry> m_matchers;
    int m_nextId = 1;
    bool m_textFocus = false;
};

} // namespace pellavo::ux
