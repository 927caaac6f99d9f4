// The kit's push button, its square icon-only button and the tooltip they share.
// Both buttons are interactive surfaces (hover, press, focus ring, keyboard
// activation, accessibility) that paint themselves from the palette; their
// background eases over 120 ms (none under reduced motion). A button without
// onPressed is disabled: it still shows the hover overlay but takes no click or key.
#pragma once

#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/theme/ox_color.h"
#include "ux_kit/interactive/ux_eased_fill.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/shortcuts/ux_activator.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::ox {
struct OxThemePalette;
}

namespace pellavo::ux {

enum class UxButtonKind { primary, secondary, text };
// "UxButtonKind.secondary".
[[nodiscard]] QString textFormOf(UxButtonKind kind);

// What a button paints for its states: background (fill with the overlay over it),
// content colour and the optional border.
struct UxButtonLook {
    ox::OxColor background;
    ox::OxColor content;
    std::optional<ox::OxColor> border;
    bool operator==(const UxButtonLook&) const = default;
};

class UxButton : public UxInteractive {
    Q_OBJECT
public:
    struct Props {
        QString label{};
        std::function<void()> onPressed{};
        UxButtonKind kind = UxButtonKind::primary;
        // The dialog's default action: drawn as primary whatever the kind.
        bool isDefault = false;
        std::optional<ox::OxIcons> icon{};
    };

    static constexpr int kMinWidth = 64;
    static constexpr int kHeight = 32;

    explicit UxButton(Props props, QWidget* parent = nullptr);
    ~UxButton() override;

    void setButtonProps(Props props);
    [[nodiscard]] const Props& buttonProps() const { return m_button; }
    [[nodiscard]] UxButtonKind effectiveKind() const;
    // The look the button eases towards for these states.
    [[nodiscard]] static UxButtonLook lookOf(const ox::OxThemePalette& palette, UxButtonKind effectiveKind,
                                             UxStates states);
    // The label as drawn now (cut with an ellipsis when short of room).
    [[nodiscard]] QString shownLabel() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void paintButton(QPainter& p, UxStates states);
    void retarget(bool animate = true);

    Props m_button;
    UxEasedFill m_fill;
};

class UxIconButton : public UxInteractive {
    Q_OBJECT
public:
    struct Props {
        ox::OxIcons icon = ox::OxIcons::placeholder;
        // Tooltip message and accessibility label.
        QString tooltip{};
        std::function<void()> onPressed{};
        bool selected = false;
        std::optional<UxActivator> shortcut{};
        double size = 28;
        // Tab passes it by (a dialog's close button); it still takes clicks.
        bool skipTraversal = false;
        // Quarter turns clockwise of the glyph (the toolbar's overflow dots lie flat).
        int quarterTurns = 0;
    };

    explicit UxIconButton(Props props, QWidget* parent = nullptr);
    ~UxIconButton() override;

    void setButtonProps(Props props);
    [[nodiscard]] const Props& buttonProps() const { return m_button; }
    // Background (none when transparent) and glyph colour for these states.
    [[nodiscard]] static std::optional<ox::OxColor> backgroundOf(const ox::OxThemePalette& palette, UxStates states);
    [[nodiscard]] static ox::OxColor glyphColorOf(const ox::OxThemePalette& palette, UxStates states);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void paintButton(QPainter& p, UxStates states);
    void retarget(bool animate = true);

    Props m_button;
    UxEasedFill m_fill;
};

// The platform tooltip over a widget: the message (escaped) and, with a shortcut,
// two spaces and its label in the muted colour, shown after the pointer rests
// 600 ms (the kit style's delay). Made as the widget's child; goes with it.
class UxTooltip : public QObject {
    Q_OBJECT
public:
    // With excludeFromSemantics false the message also becomes the widget's
    // accessible description (false where the widget already carries the text).
    UxTooltip(QWidget* child, QString message, std::optional<UxActivator> shortcut = std::nullopt,
              bool excludeFromSemantics = false);

    void setMessage(QString message, std::optional<UxActivator> shortcut);
    // The rich text shown now, for the widget's palette and platform.
    [[nodiscard]] QString richText() const;
    [[nodiscard]] static UxTooltip* of(const QWidget* child);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_child;
    QString m_message;
    std::optional<UxActivator> m_shortcut;
    bool m_excludeFromSemantics;
};

// The icons the desktop kit's own controls draw (the close glyph of dialogs and
// the like). Each must have a drawing: a placeholder there would be a fault.
[[nodiscard]] const std::vector<ox::OxIcons>& uxKitIconsInUse();

} // namespace pellavo::ux
