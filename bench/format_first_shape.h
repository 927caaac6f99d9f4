// The format edit of save_decks: the first shape the object formatter may change,
// on the first slide that has one, gets through an editor without a window a solid
// red fill, opacity 0.5, a 2 pt line and the name "Pellavo", as one undo step.
#pragma once

#include "core/format/object_formatter.h"
#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"

#include <optional>

namespace pellavo::bench {

struct FormattedDeck {
    model::Presentation presentation;
    int slideIndex = 0; // the slide of the formatted shape
    int undoSteps = 0;
};

// None when no slide holds a shape the formatter may change.
inline std::optional<FormattedDeck> formatFirstShape(const model::Presentation& presentation)
{
    model::DocumentState document(presentation);
    engine::EditorController controller(document);
    core::ObjectFormatter formatter(controller);
    int index = 0;
    for (const auto& slide : presentation.slides()) {
        for (const auto& object : presentation.objectsUnder(*slide)) {
            if (object->kind() != model::EntityKind::shapeObject)
                continue;
            controller.setSlide(slide->id());
            controller.selectIds({object->id()});
            const auto targets = formatter.targets();
            // A locked shape, or one a diagram draws, is not the formatter's to change.
            if (targets.size() != 1 || targets.front()->id() != object->id())
                continue;
            auto line = std::make_shared<model::StrokeProps>();
            line->width = 25400;
            formatter.begin();
            formatter.setFill(model::ColorFill::make(model::FixedColor::make(0xff0000)));
            formatter.setOpacity(0.5);
            formatter.setStroke(line);
            formatter.rename(object->id(), QStringLiteral("Pellavo"));
            formatter.end();
            return FormattedDeck{document.current(), index, int(document.history().undoList().size())};
        }
        ++index;
    }
    return std::nullopt;
}

} // namespace pellavo::bench
