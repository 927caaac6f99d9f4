// The small popover from which a user picks an effect kind, one effect class at a
// time: for adding effects to the selected objects (optionally paragraph by
// paragraph) or for changing the kind of one effect. It only answers the choice;
// the caller makes the edit through the animations controller.
#pragma once

#include "model/animation/animation_enums.h"
#include "model/base/future.h"
#include "model/base/ref.h"
#include "ox_kit/icons/ox_icons.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pellavo::model {
class AnimationCatalog;
class EffectRecipe;
} // namespace pellavo::model

namespace pellavo::ox {
class KitText;
}

namespace pellavo::ux {
class UxCheckbox;
} // namespace pellavo::ux

namespace pellavo::desktop {

struct EffectGalleryChoice {
    bool byParagraph = false;
    model::Ref<model::EffectRecipe> recipe;
};

// The icon of an effect class; the general animation icon for effects kept from a file.
[[nodiscard]] ox::OxIcons effectClassIcon(model::EffectClass effectClass);

// The name a panel shows for an effect kind in the window's language.
[[nodiscard]] QString effectDisplayName(const QWidget* context, model::EffectClass effectClass, const QString& preset);

class EffectGalleryPanel final : public QWidget {
public:
    struct Props {
        std::function<void(const EffectGalleryChoice&)> onPick{};
        model::EffectClass initialClass = model::EffectClass::entrance;
        model::Ref<model::EffectRecipe> current{};
        bool offerByParagraph = false;
    };

    EffectGalleryPanel(const model::AnimationCatalog& catalog, Props props, QWidget* parent = nullptr);

    [[nodiscard]] model::EffectClass shownClass() const { return m_class; }
    [[nodiscard]] bool byParagraph() const { return m_byParagraph; }
    [[nodiscard]] bool offersByParagraph() const { return m_props.offerByParagraph; }
    // What a row's add button does for its recipe, with the by-paragraph choice
    // given (taken only where the gallery offers it).
    void pick(bool byParagraph, model::Ref<model::EffectRecipe> recipe);
    // The segment of a class ("efeito-classe-entrance") and the row of a recipe
    // ("efeito-entrance-fly") are found by object name.
    void showClass(model::EffectClass effectClass);

private:
    void rebuildRows();
    void showByParagraph();

    const model::AnimationCatalog& m_catalog;
    Props m_props;
    model::EffectClass m_class;
    bool m_byParagraph = true;
    ox::KitText* m_heading = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    using ClassControl = ux::UxSegmentedControl<model::EffectClass>;
    ClassControl* m_classes = nullptr;
    ux::UxCheckbox* m_paragraphs = nullptr;
};

// Opens the gallery in a 300 px popover over context; none when it is dismissed.
model::Future<std::optional<EffectGalleryChoice>> showEffectGallery(
    QWidget* context, const model::AnimationCatalog& catalog, const QString& title,
    model::Ref<model::EffectRecipe> current = nullptr, model::EffectClass initialClass = model::EffectClass::entrance,
    bool offerByParagraph = false);

} // namespace pellavo::desktop
