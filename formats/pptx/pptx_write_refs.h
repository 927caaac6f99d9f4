// Where writers get relationship ids while they write one part.
//
// Writers never make relationships themselves: they ask the part's refs, and
// leave out whatever needed an id the refs do not give. The package generator
// and the in-place patcher each bring their own refs; text inside chart parts
// gets refs that give nothing, so it makes no relationships.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::model {
class ChartObject;
}

namespace pellavo::formats {

// The two ids of an audio or video file: the link of its audio or video
// relationship and the embed of its media relationship, both to one part.
struct PptxMediaIds {
    QString link;
    QString embed;
    bool operator==(const PptxMediaIds&) const = default;
};

class PptxWriteRefs {
public:
    virtual ~PptxWriteRefs() = default;

    // A jump to the slide with that id; nothing when it has no slide part.
    [[nodiscard]] virtual std::optional<QString> slide(const QString& slideId) = 0;
    // The picture of a media item.
    [[nodiscard]] virtual std::optional<QString> image(const QString& mediaId) = 0;
    // An external link, the address as given.
    [[nodiscard]] virtual std::optional<QString> hyperlink(const QString& address) = 0;
    // An audio or video file of a media item.
    [[nodiscard]] virtual std::optional<PptxMediaIds> media(const QString& mediaId, bool video) = 0;
    // The chart part of a chart object.
    [[nodiscard]] virtual std::optional<QString> chart(const model::ChartObject& chart) = 0;
    // The built-in poster picture, for audio or for video.
    [[nodiscard]] virtual std::optional<QString> poster(bool audio) = 0;

protected:
    PptxWriteRefs() = default;
    PptxWriteRefs(const PptxWriteRefs&) = default;
    PptxWriteRefs& operator=(const PptxWriteRefs&) = default;
};

} // namespace pellavo::formats
