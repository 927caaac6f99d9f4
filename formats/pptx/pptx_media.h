// Audio and video of a PPTX slide: a p:pic whose non-visual properties name a
// media file, and the playback settings spread over the slide's timing.
#pragma once
#include "model/objects/media_object.h"
#include <QString>
#include <QStringList>
#include <optional>

namespace pellavo::formats {

class XElement;

// Whether p:nvPr names a media file (video, audio, wave, QuickTime, CD).
[[nodiscard]] bool hasMediaFile(const XElement* nvPr);
// The clip's relationship ids in the order they are tried.
[[nodiscard]] QStringList mediaRelationshipIds(const XElement& nvPr);

struct PptxMediaOptions {
    bool loop = false;
    QStringList options; // playback options the model does not carry
    double volume = 1.0;
};

class PptxMediaTiming {
public:
    [[nodiscard]] static PptxMediaOptions options(const XElement& root, const std::optional<QString>& shapeId,
                                                  const XElement& nvPr);
    [[nodiscard]] static model::MediaStart startOf(const XElement& root, const QString& shapeId);
    [[nodiscard]] static bool startsAutomatically(const XElement* mainSequence, const XElement& call);
    [[nodiscard]] static bool groupStartsAutomatically(const XElement& group);
};

} // namespace pellavo::formats
