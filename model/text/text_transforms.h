// The property transforms through which the character and paragraph format
// commands reach the text (with TextEdits::updateRuns and updateParagraphs).
#pragma once

#include "model/base/ref.h"
#include "model/entity/link_action.h"
#include "model/text/paragraph_attrs.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"

#include <functional>
#include <optional>

namespace pellavo::model {

using RunPropsTransform = std::function<Ref<RunProps>(const Ref<RunProps>&)>;
using ParagraphAttrsTransform = std::function<Ref<ParagraphAttrs>(const Ref<ParagraphAttrs>&)>;

struct TextTransforms {
    // The link replaced (none removes it), everything else kept.
    [[nodiscard]] static RunPropsTransform setLink(std::optional<LinkAction> link);
    // The overrides' set fields win (RunProps::merge); link, field and extras kept.
    [[nodiscard]] static RunPropsTransform applyRunFormat(RunProps overrides);
    // Only link, field and extras kept (RunProps::clearFormatting).
    [[nodiscard]] static RunPropsTransform clearRunFormat();

    // level + delta clamped to 0..8. Key, style and run defaults kept; the same
    // attributes when the level does not change.
    [[nodiscard]] static ParagraphAttrsTransform shiftLevel(int delta);
    // The overlay's set fields win over the old props, which fill the rest.
    [[nodiscard]] static ParagraphAttrsTransform applyParagraphFormat(ParagraphProps overlay);
    // The empty paragraph props.
    [[nodiscard]] static ParagraphAttrsTransform clearParagraphFormat();
};

} // namespace pellavo::model
