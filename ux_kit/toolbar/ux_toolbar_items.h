// What fills a toolbar: an icon command button, a compact value picker that shows
// the current choice as text, and a menu button that shows the current entry's
// icon (optionally split into an apply part and a menu part). All are 28 px high,
// open their menus as kit context menus below themselves, and act alike in the row
// and in its overflow popover. Values are QVariants.
#pragma once

#include "ox_kit/icons/ox_icons.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::ux {

class UxEasedFill;

class UxToolbarButton : public UxIconButton {
    Q_OBJECT
public:
    struct Props {
        ox::OxIcons icon = ox::OxIcons::placeholder;
        QString tooltip{};
        std::optional<UxActivator> shortcut{};
        bool selected = false;
        std::function<void()> onPressed{};
    };
    explicit UxToolbarButton(Props props, QWidget* parent = nullptr);
};

// The dropdown's face: spoken as a combo box with the shown text as its value.
class UxToolbarDropdownFace : public UxInteractive {
    Q_OBJECT
public:
    using UxInteractive::UxInteractive;
};

class UxToolbarDropdown : public QWidget {
    Q_OBJECT
public:
    // The kit dropdown's item: a value, its label and an optional icon.
    using Item = UxDropdownItem;
    struct Props {
        std::optional<QVariant> value{};
        std::vector<Item> items{};
        std::function<void(const QVariant&)> onChanged{};
        QString tooltip{};
        QString fallbackLabel{};
        double width = 96;
    };

    static constexpr int kHeight = 28;
    static constexpr int kMenuGap = 2;

    explicit UxToolbarDropdown(Props props, QWidget* parent = nullptr);
    ~UxToolbarDropdown() override;
    void setDropdownProps(Props props);
    [[nodiscard]] const Props& dropdownProps() const { return m_props; }
    [[nodiscard]] bool isEnabledControl() const { return static_cast<bool>(m_props.onChanged); }
    // The label of the item that carries the value, else the fallback.
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] double chevronOpacity() const { return isEnabledControl() ? 1.0 : 0.5; }
    [[nodiscard]] UxToolbarDropdownFace* surface() const { return m_surface; }
    // Opens the menu 2 px below the control; nothing without a laid-out box.
    void openMenu();
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Props m_props;
    UxToolbarDropdownFace* m_surface;
    std::unique_ptr<UxEasedFill> m_fill;
};

class UxToolbarMenuButton : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QVariant value;
        QString label;
        ox::OxIcons icon = ox::OxIcons::placeholder;
        bool enabled = true;
    };
    struct Props {
        std::vector<Item> items{};
        QVariant value{};
        std::function<void(const QVariant&)> onSelected{};
        bool split = false;
        QString tooltip{};
    };

    static constexpr int kHeight = 28;

    explicit UxToolbarMenuButton(Props props, QWidget* parent = nullptr);
    ~UxToolbarMenuButton() override;
    void setMenuButtonProps(Props props);
    [[nodiscard]] const Props& menuButtonProps() const { return m_props; }
    [[nodiscard]] bool isEnabledControl() const { return static_cast<bool>(m_props.onSelected); }
    // The first item carrying the value, else the first item.
    [[nodiscard]] const Item& current() const;
    [[nodiscard]] double chevronOpacity() const { return isEnabledControl() ? 1.0 : 0.5; }
    // The plain button, or the split button's apply part; null for a plain button's menu part.
    [[nodiscard]] UxInteractive* applyPart() const { return m_apply; }
    [[nodiscard]] UxInteractive* menuPart() const { return m_menu; }
    // Opens the menu flush below the control; nothing without a laid-out box.
    void openMenu();
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    Props m_props;
    UxInteractive* m_apply;
    UxInteractive* m_menu;
    std::unique_ptr<UxEasedFill> m_applyFill;
    std::unique_ptr<UxEasedFill> m_menuFill;
};

} // namespace pellavo::ux
