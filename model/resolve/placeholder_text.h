// The slide's own footer and date texts shown in the footer and date placeholders it
// takes from its layout or master.
#pragma once

#include "model/base/ref.h"
#include "model/objects/placeholder.h"
#include "model/resolve/field_context.h"
#include "model/resolve/resolved_object.h"

namespace pellavo::model {

// The placeholder with its text replaced by the slide's footer text (footer family,
// when not empty) or fixed date text (date family): one paragraph with one run in the
// look of the placeholder's first run. The very same object when there is nothing to
// put in, no body or paragraph to put it in, or when the body holds a text field
// (fields are filled by the text layout).
[[nodiscard]] Ref<ResolvedObject> withPlaceholderText(const Ref<ResolvedObject>& resolved, PlaceholderFamily family,
                                                      const FieldContext& context);

} // namespace pellavo::model
