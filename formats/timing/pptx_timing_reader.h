// Reading a PPTX slide's p:timing into the slide's animation timeline.
//
// Only the main sequence becomes effects. Interactive sequences, effects
// whose target does not resolve, behaviours outside the main sequence and
// anything the behaviour mapping does not know only set the `unsupported`
// flag: the PPTX reader then lists the slide's animation as preserved, and a
// save that writes the slide anew reports it lost. Clip playback (media
// nodes and media calls) belongs to the media reader and is left alone.
#pragma once

#include "formats/pptx/pptx_anchors.h"
#include "formats/timing/pptx_timing.h"

#include "model/animation/animation_timeline.h"
#include "model/base/ref.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class AnimationCatalog;
class Slide;
} // namespace pellavo::model

namespace pellavo::formats {

class XElement;

struct PptxTimingRead {
    model::AnimationTimeline timeline;
    bool unsupported = false;
};

class PptxTimingReader {
public:
    // The most effects read per slide (the model's limit).
    static constexpr int kMaxEffects = 2000;

    PptxTimingReader(PptxTargetIndex index, std::function<QString()> newEffectId,
                     const model::AnimationCatalog& catalog);

    [[nodiscard]] PptxTimingRead read(const XElement& slideRoot) const;
    // One effect node (a p:par) with its resolved target; the flag tells of
    // constructs left unread.
    [[nodiscard]] std::pair<model::Effect, bool> readEffect(const XElement& effectNode,
                                                            const model::EffectTarget& target) const;
    // A delay or duration attribute in whole milliseconds within 0..86400000;
    // none when absent or not a number ("indefinite").
    [[nodiscard]] static std::optional<int> delayMs(const std::optional<QString>& text);

private:
    PptxTargetIndex m_index;
    std::function<QString()> m_newEffectId;
    const model::AnimationCatalog& m_catalog;
};

// The timeline stored for a slide whose timing was not read whole: the
// effects read, with a marker in its extras. Equality ignores timeline
// extras, so the marker changes no comparison; a save that writes the slide
// anew asks pptxSlideTimingUnread and reports the loss. Edits that rebuild
// the timeline drop the marker with the other extras.
[[nodiscard]] model::Ref<model::AnimationTimeline> pptxMarkTimingUnread(model::AnimationTimeline timeline);
[[nodiscard]] bool pptxSlideTimingUnread(const model::Slide& slide);

} // namespace pellavo::formats
