// The compact colour control of toolbars and property panels: an icon with a thin
// bar of the current colour under it, then a narrow chevron. The icon part runs
// the owner's own action when there is one, else opens the colour panel; the
// chevron, a secondary click and Down (Alt allowed, not Shift) always open it. The
// panel is a popover of the window (260 wide, at most 560 high) holding an
// optional no-colour row and a colour picker whose changes apply live; it keeps
// the values the button had when it opened. The button keeps no state.
#pragma once

#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/theme/ox_color.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::ux {

class UxColorPicker;
class UxInteractive;

class UxToolbarColorButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ox::OxIcons icon = ox::OxIcons::placeholder;
        QString tooltip{};
        // None: no colour.
        std::optional<ox::OxColor> color{};
        std::function<void()> onPressed{};
        // Without it the whole button is disabled.
        std::function<void(std::optional<ox::OxColor>)> onChanged{};
        std::optional<QString> menuTooltip{};
        std::optional<QString> noneLabel{};
        std::vector<ox::OxColor> swatches{};
        bool showAlpha = false;
        std::function<void()> onChangeStart{};
        std::function<void()> onChangeEnd{};
    };

    static constexpr int kPopoverWidth = 260;
    static constexpr int kPopoverMaxHeight = 560;

    explicit UxToolbarColorButton(Props props, QWidget* parent = nullptr);
    ~UxToolbarColorButton() override;

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] bool isButtonEnabled() const { return bool(m_props.onChanged); }
    [[nodiscard]] UxInteractive* iconPart() const { return m_iconPart; }
    [[nodiscard]] UxInteractive* chevronPart() const { return m_chevron; }
    // The icon part's spoken value: "#RRGGBB", or the no-colour label.
    [[nodiscard]] QString spokenValue() const;
    void openPanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void apply();

    Props m_props;
    UxInteractive* m_iconPart;
    UxInteractive* m_chevron;
};

// The panel inside the popover: the no-colour row and the picker.
class UxColorButtonPanel : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::optional<ox::OxColor> color;
        std::optional<QString> noneLabel;
        std::vector<ox::OxColor> swatches;
        bool showAlpha = false;
        std::function<void()> onChangeStart;
        std::function<void()> onChangeEnd;
        std::function<void(std::optional<ox::OxColor>)> onChanged;
    };

    explicit UxColorButtonPanel(Props props, QWidget* parent = nullptr);
    [[nodiscard]] UxColorPicker* picker() const { return m_picker; }
    [[nodiscard]] UxInteractive* noneRow() const { return m_noneRow; }
    [[nodiscard]] std::optional<ox::OxColor> choice() const { return m_color; }

private:
    void refreshRow();

    Props m_props;
    std::optional<ox::OxColor> m_color;
    ox::OxColor m_pickerColor;
    UxInteractive* m_noneRow = nullptr;
    UxColorPicker* m_picker = nullptr;
};

} // namespace pellavo::ux
