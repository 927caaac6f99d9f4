// A shape's opacity carried by the alpha of its colours.
//
// DrawingML has no opacity for a whole shape or connector, so before a changed
// object is compared and written in place its opacity is folded into every
// colour it draws with: fill, line fill, shadow and (for shapes) text. Both
// states of a changed object are folded the same way, so an opacity change
// shows up as the colour changes a file can hold. Pictures keep their opacity
// (they write a:alphaModFix instead) and are never folded.
//
// Pure computation on immutable values; the resolver is the caller's and is
// used from one thread.
#pragma once

#include "model/base/ref.h"

namespace pellavo::model {
class Presentation;
class Resolver;
class SlideObject;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxOpacity {
public:
    // The object with its resolved opacity folded into its colours and its own
    // opacity unset. The very same object for anything but a shape or a
    // connector, for an object the document does not hold, and when the
    // resolved opacity is 1 or more (or not a finite number). resolver reads
    // document.
    [[nodiscard]] static model::Ref<model::SlideObject> bake(const model::Presentation& document,
                                                             const model::Ref<model::SlideObject>& object,
                                                             model::Resolver& resolver);
};

} // namespace pellavo::formats
