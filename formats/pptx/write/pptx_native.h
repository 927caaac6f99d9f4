// A document brought into the form a new PPTX package can carry, with what it
// could not carry as losses; and two normalisations of placeholder shapes that
// the ODP conversion borrows.
#pragma once

#include "formats/codec/codec_loss.h"
#include "model/base/ref.h"
#include "model/document/presentation.h"

#include <functional>
#include <vector>

namespace pellavo::model {
class MediaItem;
class Resolver;
class ShapeObject;
class SlideObject;
struct ResolvedBody;
struct ResolvedObject;
struct TextBody;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNative {
public:
    // Whether the caller holds the bytes of a media item.
    using MediaBytesTest = std::function<bool(const model::MediaItem&)>;

    // A new presentation of new entities holding only what the PPTX writers
    // can express, and every loss in the order it was met, each once. The
    // source is not changed; the same source and test always give the same
    // result, new ids included. Never throws for what the document holds.
    [[nodiscard]] static PptxNative normalize(const model::Presentation& source, const MediaBytesTest& hasBytes);

    // A placeholder shape inside a group, which PPTX cannot link to its
    // placeholder, with its resolved frame, look and text as its own and no
    // link or named style. Null for any other object. resolver: one over
    // presentation to reuse; a new one is made without it.
    [[nodiscard]] static model::Ref<model::ShapeObject> withResolvedStyle(const model::Presentation& presentation,
                                                                          const model::SlideObject& object,
                                                                          model::Resolver* resolver = nullptr);

    [[nodiscard]] const model::Presentation& presentation() const { return m_presentation; }
    [[nodiscard]] const std::vector<CodecLoss>& losses() const { return m_losses; }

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

private:
    PptxNative(model::Presentation presentation, std::vector<CodecLoss> losses)
        : m_presentation(std::move(presentation)), m_losses(std::move(losses))
    {
    }

    model::Presentation m_presentation;
    std::vector<CodecLoss> m_losses;
};

} // namespace pellavo::formats
