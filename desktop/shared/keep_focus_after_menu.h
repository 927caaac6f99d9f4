// Gives the keyboard focus back to where it was inside an area (the editor, a
// panel) after one of the kit's menus took it: when the menu closes, Qt hands
// the focus to the next widget of the window or to none, which is no choice of
// the user's. A focus the user moved elsewhere, into a popover or under a
// dialog stays where it went. Return on a focused menu row chooses it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace pellavo::desktop {

class KeepFocusAfterMenu : public QObject {
    Q_OBJECT
public:
    // Lives as long as the area (its child).
    explicit KeepFocusAfterMenu(QWidget* area);
    ~KeepFocusAfterMenu() override;

    // The widget last focused inside the area outside a menu, if it still lives.
    [[nodiscard]] QWidget* remembered() const { return m_remembered; }
    [[nodiscard]] bool following() const { return m_following; }
    [[nodiscard]] bool lastWasMenu() const { return m_lastWasMenu; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* old, QWidget* now);
    void record(QWidget* now);
    void left(QWidget* old, QWidget* now);
    [[nodiscard]] bool inArea(const QWidget* w) const;

    QPointer<QWidget> m_area;
    QPointer<QWidget> m_remembered;
    bool m_lastWasMenu = false;
    bool m_following = false;
};

// The locale of a view as text: the language, then the script when it is told
// apart and the country, joined by "_" ("pt_BR", "sr_Latn_RS").
[[nodiscard]] QString localeText(const QWidget* view);

} // namespace pellavo::desktop
