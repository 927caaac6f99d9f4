// Two normalisations PPTX writing applies to placeholder shapes, borrowed by
// the ODP conversion: a body with every resolved property written out, and a
// placeholder turned into a free shape that looks as the cascade settled it.
#pragma once

#include "model/base/ref.h"

namespace pellavo::model {
class ShapeObject;
struct ResolvedBody;
struct ResolvedObject;
struct TextBody;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNative {
public:
    // The body with the resolved body properties and every resolved paragraph
    // and run property (text colour included) set explicitly; a run keeps its
    // own link, field and kept markup. Null when there is no body, no resolved
    // body, or the paragraph counts differ.
    [[nodiscard]] static model::Ref<model::TextBody> normalizeBody(const model::Ref<model::TextBody>& body,
                                                                   const model::Ref<model::ResolvedBody>& resolved);
    // The shape with the resolved frame, fill, line and shadow of its own, no
    // placeholder link and no style id; the other base fields, the extras and
    // the geometry kept; its body normalised (the old body when that gives none).
    [[nodiscard]] static model::Ref<model::ShapeObject> detachPlaceholder(const model::ShapeObject& shape,
                                                                          const model::ResolvedObject& resolved);
};

} // namespace pellavo::formats
