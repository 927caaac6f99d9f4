// Moving one slide onto another layout, shared by the layout change of a slide
// and the restyle of a whole deck, so that both keep a slide's content alike.
#pragma once

#include "model/base/ref.h"
#include "model/document/change.h"

#include <vector>

namespace pellavo::model {

class Layout;
class Presentation;
class RandomIdSource;
class Slide;
class SlideObject;

class SlideRelink {
public:
    // The steps that put the slide on `layout`, whose placeholder objects are
    // `newPlaceholders` (the layout need not be in the presentation yet). Each
    // placeholder of the slide takes the first free new placeholder of the same
    // role and index, else of the same role, else of the same family; body-family
    // roles other than body and subtitle keep their role. An own frame equal to
    // the inherited one is dropped so that the object follows the new layout.
    // Unmatched empty shapes are deleted (with the effects on them); other
    // unmatched objects keep where they were by taking the inherited frame. The
    // new layout's unmatched title and body placeholders are created. The slide's
    // step comes first, and only when the slide changed.
    [[nodiscard]] static std::vector<EntityOp> relinkSlide(const Presentation& presentation, const Ref<Slide>& slide,
                                                           const Layout& layout,
                                                           const std::vector<Ref<SlideObject>>& newPlaceholders,
                                                           RandomIdSource& idSource);

    // What the object's link inherits from now: the placeholder of the slide's
    // layout picked by index, then the master placeholder picked by role for
    // that placeholder's link (or the object's own when the layout has none);
    // each only when found. Empty without a link or without the layout.
    [[nodiscard]] static std::vector<Ref<SlideObject>> inheritedPlaceholders(const Presentation& presentation,
                                                                             const SlideObject& object,
                                                                             const Slide& slide);
};

} // namespace pellavo::model
