// The tile of the two theme galleries: a rendered slide of a sample deck, a title
// under it, maybe a second line, maybe a badge in the preview's corner, and a
// check mark while selected. It holds no state: the dialog that owns it keeps the
// selection and sets the card's props again when it changes. The dialog also
// builds the preview deck; the card only shows it.
#pragma once

#include "model/document/presentation.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo::ox {
class KitText;
}

namespace pellavo::render {
class SlidePainter;
}

namespace pellavo::core {
class SlidePreview;
}

namespace pellavo::desktop {

class ThemeCard : public ux::UxInteractive {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kInset = 2;
    static constexpr double kPreviewRadius = 6;

    struct Props {
        model::Presentation preview;
        QString slideId;
        render::SlidePainter* renderer = nullptr;
        QString title{};
        std::optional<QString> subtitle{};
        QString label{};
        bool selected = false;
        std::function<void()> onSelect{};
        std::function<void()> onActivate{};
        std::optional<QString> badge{};
    };

    explicit ThemeCard(Props props, QWidget* parent = nullptr);
    ~ThemeCard() override;

    // The preview is made anew only when the deck or the slide differs.
    void setCardProps(Props props);
    [[nodiscard]] const Props& cardProps() const { return m_card; }
    [[nodiscard]] core::SlidePreview* preview() const { return m_preview; }
    [[nodiscard]] ox::KitText* titleText() const { return m_title; }
    [[nodiscard]] ox::KitText* subtitleText() const { return m_subtitle; }
    // The frame's border as painted for the states now: width and whether it is the accent.
    [[nodiscard]] std::pair<double, bool> border() const;
    [[nodiscard]] bool showsCheck() const { return m_card.selected; }

private:
    class Overlay;
    void applyCard();

    Props m_card;
    core::SlidePreview* m_preview = nullptr;
    Overlay* m_overlay = nullptr;
    ox::KitText* m_title = nullptr;
    ox::KitText* m_subtitle = nullptr;
};

} // namespace pellavo::desktop
