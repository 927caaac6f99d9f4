// Restyling a deck with a theme bundle: the bundle's theme, master and layouts
// replace the deck's, and every slide moves onto the new layout of its kind
// keeping its content. One "applyTheme" change, so one undo step.
#pragma once

#include "model/base/ref.h"
#include "model/document/change.h"

#include <optional>
#include <vector>

namespace pellavo::model {
class Layout;
class Presentation;
class RandomIdSource;
class Slide;
class SlideObject;
} // namespace pellavo::model

namespace pellavo::core {

struct ThemeBundle;

class LayoutOps {
public:
    // The restyle, or none when it would change nothing. Throws what
    // Presentation::require throws for a slide on a missing layout.
    [[nodiscard]] static std::optional<model::Change> applyTheme(const model::Presentation& presentation,
                                                                 const ThemeBundle& bundle,
                                                                 model::RandomIdSource& idSource);
    // The same before steps that change nothing are dropped.
    [[nodiscard]] static model::Change themeChange(const model::Presentation& presentation, const ThemeBundle& bundle,
                                                   model::RandomIdSource& idSource);

    // One slide onto a new layout (the same relink as a slide's layout change).
    [[nodiscard]] static std::vector<model::EntityOp> relinkSlide(
        const model::Presentation& presentation, const model::Ref<model::Slide>& slide, const model::Layout& layout,
        const std::vector<model::Ref<model::SlideObject>>& newPlaceholders, model::RandomIdSource& idSource);
    [[nodiscard]] static std::vector<model::Ref<model::SlideObject>> inheritedPlaceholders(
        const model::Presentation& presentation, const model::SlideObject& object, const model::Slide& slide);
};

} // namespace pellavo::core
