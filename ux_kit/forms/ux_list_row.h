// A selectable row of a list: a 16 px leading slot, a title with an optional
// subtitle, and an optional trailing element. With a subtitle the leading glyph
// lines up with the title line rather than the middle of the two lines. Selection
// wins over press and hover in the background.
#pragma once

#include "ox_kit/theme/ox_color.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <functional>
#include <optional>

namespace pellavo::ox {
class KitAnimation;
class KitText;
struct OxThemePalette;
}

namespace pellavo::ux {

class UxListRow : public UxInteractive {
    Q_OBJECT
public:
    struct Props {
        QString title{};
        std::optional<QString> subtitle{};
        bool selected = false;
        std::function<void()> onTap{};
        // A lower single-line height.
        bool dense = false;
    };

    static constexpr int kLeadingSlot = 16;
    static constexpr int kGap = 8;
    static constexpr int kPaddingH = 8;
    static constexpr int kPaddingV = 2;
    static constexpr int kChangeMs = 120;

    // Takes the leading and trailing elements (either may be null) as its own.
    UxListRow(Props props, QWidget* leading = nullptr, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    ~UxListRow() override;

    void setRowProps(Props props);
    [[nodiscard]] const Props& rowProps() const { return m_row; }
    [[nodiscard]] ox::KitText* titleView() const { return m_title; }
    [[nodiscard]] ox::KitText* subtitleView() const { return m_subtitle; }
    [[nodiscard]] QWidget* leading() const { return m_leading; }
    [[nodiscard]] QWidget* trailing() const { return m_trailing; }
    [[nodiscard]] int minimumRowHeight() const;
    // The background the row eases towards for these states (none: transparent).
    [[nodiscard]] static std::optional<ox::OxColor> backgroundOf(const ox::OxThemePalette& palette, UxStates states);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void paintRow(QPainter& p, UxStates states);
    void applyLook();
    void arrange();
    void retarget(bool animate);
    [[nodiscard]] int contentHeight() const;

    Props m_row;
    QWidget* m_leading;
    QWidget* m_trailing;
    ox::KitText* m_title;
    ox::KitText* m_subtitle = nullptr;
    ox::KitAnimation* m_animation;
    ox::OxColor m_from;
    ox::OxColor m_target;
    ox::OxColor m_shown;
    bool m_hasShown = false;
};

} // namespace pellavo::ux
