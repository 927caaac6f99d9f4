// Whether picture bytes a user brings in (inserted, dropped, pasted, a replacement
// or a poster frame) may enter a document, and the media item for them.
//
// The size is tested first, the format from the leading bytes, the pixel size from
// the header alone: no pixel is ever decoded, and the digest is computed only for
// bytes that passed. The document is never touched; the caller adds the item.
#pragma once

#include "model/base/ref.h"
#include "model/media/media_item.h"
#include "render/decode/pixel_limit.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace pellavo::model {
class Presentation;
class RandomIdSource;
} // namespace pellavo::model

namespace pellavo::core {

enum class MediaIntakeProblem : uint8_t { tooLarge, unsupported, tooManyPixels, unreadable };
[[nodiscard]] QString toString(MediaIntakeProblem problem); // "MediaIntakeProblem.tooLarge"

struct MediaIntakeResult {
    model::Ref<model::MediaItem> item;      // null when refused
    std::optional<QByteArray> bytes;        // the given bytes when accepted
    std::optional<MediaIntakeProblem> problem;

    // The shared result of a refusal.
    [[nodiscard]] static const MediaIntakeResult& refused(MediaIntakeProblem problem);
};

class MediaIntake {
public:
    static constexpr int64_t kMaxBytes = 104857600;    // 100 MiB
    static constexpr int64_t kMaxPixels = render::kPixelLimit; // what the decoder decodes

    // name: the file name or path the bytes came from, if any.
    [[nodiscard]] static MediaIntakeResult intakeImage(const QByteArray& bytes, model::RandomIdSource& ids,
                                                       const model::Presentation& presentation,
                                                       const std::optional<QString>& name = std::nullopt);
    // Width and height in pixels from the picture's header (or an SVG's or a
    // metafile's declared size); none when it cannot be read.
    [[nodiscard]] static std::optional<std::pair<int64_t, int64_t>> probeImageSize(const QByteArray& bytes);
};

} // namespace pellavo::core
