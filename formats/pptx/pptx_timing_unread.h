// Slide animations the PPTX reader leaves unread.
//
// Until slide timing is read into the model, a slide whose p:timing animates
// anything gets the empty timeline carrying a marker in its extras. Equality
// ignores timeline extras, so the marker changes no comparison; a patch in
// place leaves the slide's timing as the file has it, while a save that
// writes the slide anew asks pptxSlideTimingUnread() and reports the loss.
// Edits that rebuild the timeline (adding an effect, copying the slide) drop
// the marker with the other extras.
#pragma once

#include "model/base/ref.h"

namespace pellavo::model {
class Slide;
struct AnimationTimeline;
} // namespace pellavo::model

namespace pellavo::formats {

class XElement;

// Whether the p:timing of a slide root animates something the model does not
// take: any behaviour or command, sound or effect node. The sequences and
// groups that frame nodes are not animations themselves, and neither are
// the media playback nodes and media calls the media reader takes.
[[nodiscard]] bool pptxTimingHasUnreadAnimation(const XElement& slideRoot);

// The timeline of such a slide: no effects, and the marker. One shared value.
[[nodiscard]] const model::Ref<model::AnimationTimeline>& pptxUnreadTimingTimeline();

// Whether the slide was read from a PPTX slide whose animations were left
// unread, so that writing it anew loses them.
[[nodiscard]] bool pptxSlideTimingUnread(const model::Slide& slide);

} // namespace pellavo::formats
