// Picks one value from a short list: a 32 px button showing the chosen entry with
// an up-down chevron, whose menu is the kit's context menu (with its opening
// animation) 2 px below it. Opening highlights the chosen entry, or the first when
// no entry equals the value; choosing an entry reports it, also when it is the
// chosen one already. Values are compared as QVariants. Interface thread only.
#pragma once

#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/theme/ox_color.h"
#include "ux_kit/interactive/ux_eased_fill.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::ox {
struct OxThemePalette;
}

namespace pellavo::ux {

class UxMenuPanel;

struct UxDropdownItem {
    QVariant value;
    QString label;
    // Shown before the label on the button.
    std::optional<ox::OxIcons> icon = std::nullopt;
};

class UxDropdown : public UxInteractive {
    Q_OBJECT
public:
    struct Props {
        // Invalid: no value, so no entry is chosen.
        QVariant value{};
        std::vector<UxDropdownItem> items{};
        // Without it the dropdown is disabled.
        std::function<void(const QVariant&)> onChanged{};
        std::optional<QString> placeholder{};
        std::optional<QString> semanticLabel{};
        // As wide as its widest entry whichever is chosen, so that choosing one
        // moves nothing beside it.
        bool fitsEveryItem = false;
    };

    static constexpr int kHeight = 32;
    static constexpr int kPadLeft = 10;
    static constexpr int kPadRight = 8;
    static constexpr int kGap = 8;
    static constexpr int kGlyph = 16;
    static constexpr int kMenuGap = 2;
    static constexpr double kRadius = 6;

    explicit UxDropdown(Props props, QWidget* parent = nullptr);
    ~UxDropdown() override;

    void setDropdownProps(Props props);
    [[nodiscard]] const Props& dropdownProps() const { return m_dropdown; }
    // The first entry whose value equals the dropdown's, or -1.
    [[nodiscard]] int chosenIndex() const;
    // The text the button shows: the chosen label, else the placeholder, else "".
    [[nodiscard]] QString shownText() const;
    // The colour of that text now.
    [[nodiscard]] ox::OxColor textColor() const;
    // The open menu, or null.
    [[nodiscard]] UxMenuPanel* menu() const;
    [[nodiscard]] bool isMenuOpen() const { return menu() != nullptr; }
    // Closes an open menu, else opens it.
    void toggle();
    // The background the button eases towards in these states (before the hover overlay).
    [[nodiscard]] static ox::OxColor backgroundOf(const ox::OxThemePalette& palette, UxStates states);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void paintButton(QPainter& p, UxStates states);
    void retarget(bool animate = true);
    void choose(const QVariant& value);

    Props m_dropdown;
    QPointer<UxMenuPanel> m_menu;
    UxEasedFill m_fill;
};

} // namespace pellavo::ux
