/*
 * Checks the bytes of a picture and makes a media item of them, or answers why they are refused.
 * intakeImage tests byte count, format, readable size and pixel count in that order, so the first
 * limit broken is the one reported. probeImageSize serves it and also measures vector formats that
 * intakeImage does not take. The presentation is only read: adding the item is left to the caller.
 */
#include "core/format/media_intake.h"

#include "model/base/safe_file_name.h"
#include "model/base/sha256.h"
#include "model/document/presentation.h"
#include "model/entity/ids.h"
#include "model/media/image_format.h"
#include "model/media/media_source.h"
#include "model/svg/svg_size.h"
#include "render/decode/raster_decoder.h"


namespace pellavo::core {

using namespace pellavo::model;

QString toString(MediaIntakeProblem problem)
{
    // Indexed by the enum's value without a range check, so the order here, and in the table of
    // refused, must follow MediaIntakeProblem.
    static const char* const kNames[] = {"tooLarge", "unsupported", "tooManyPixels", "unreadable"};
    return QStringLiteral("MediaIntakeProblem.") + QLatin1String(kNames[int(problem)]);
}

const MediaIntakeResult& MediaIntakeResult::refused(MediaIntakeProblem problem)
{
    // Built once and kept for the life of the program, so the reference returned stays valid.
    static const MediaIntakeResult kRefusals[] = {
        {nullptr, std::nullopt, MediaIntakeProblem::tooLarge},
        {nullptr, std::nullopt, MediaIntakeProblem::unsupported},
        {nullptr, std::nullopt, MediaIntakeProblem::tooManyPixels},
        {nullptr, std::nullopt, MediaIntakeProblem::unreadable},
    };
    return kRefusals[int(problem)];
}

std::optional<std::pair<int64_t, int64_t>> MediaIntake::probeImageSize(const QByteArray& bytes)
{
    switch (ImageFormats::detect(bytes)) {
    case ImageFormat::svg:
        if (const auto size = SvgSize::pixels(bytes))
            return std::pair<int64_t, int64_t>(size->first, size->second);
        return std::nullopt;
    case ImageFormat::emf:
    case ImageFormat::wmf:
        return ImageFormats::metafilePixelSize(bytes);
    case ImageFormat::jpeg:
    case ImageFormat::png:
    case ImageFormat::gif:
    case ImageFormat::bmp:
    case ImageFormat::webp:
        // The header only: nothing is decoded.
        if (const auto size = render::RasterDecoder::naturalSize(bytes))
            return std::pair<int64_t, int64_t>(size->width(), size->height());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

MediaIntakeResult MediaIntake::intakeImage(const QByteArray& bytes, RandomIdSource& ids,
                                           const Presentation& presentation, const std::optional<QString>& name)
{
    if (bytes.size() > kMaxBytes)
        return MediaIntakeResult::refused(MediaIntakeProblem::tooLarge);
    // The format is detected from the bytes; the name plays no part. SVG, EMF and WMF are refused
    // here although probeImageSize can measure them.
    const ImageFormat format = ImageFormats::detect(bytes);
    if (format != ImageFormat::png && format != ImageFormat::jpeg && format != ImageFormat::webp
        && format != ImageFormat::gif && format != ImageFormat::bmp)
        return MediaIntakeResult::refused(MediaIntakeProblem::unsupported);
    const auto size = probeImageSize(bytes);
    // Must come before the product below: two negative sides, say -10 and -10, would multiply to
    // 100 and pass the pixel limit.
    if (!size || size->first <= 0 || size->second <= 0)
        return MediaIntakeResult::refused(MediaIntakeProblem::unreadable);
    // The sides are 64-bit, so 50000 by 50000 gives 2500000000, which a 32-bit int could not hold.
    if (size->first * size->second > kMaxPixels)
        return MediaIntakeResult::refused(MediaIntakeProblem::tooManyPixels);

    const QString digest = sha256Hex(bytes);
    // The lambda reports ids the presentation already holds. An item made earlier but not yet
    // added is unknown to it.
    const QString id = ids.next(IdKind::media, [&](const QString& candidate) { return presentation.contains(candidate); });
    std::optional<QString> itemName;
    if (name)
        itemName = safeFileName(*name);
    // The source is keyed by the digest, not the id, so the same bytes taken in twice share one
    // source key.
    auto item = makeRef<MediaItem>(id, MediaKind::image, ImageFormats::mimeType(format), int64_t(bytes.size()), digest,
                                   MediaSource{MediaSourceKind::cache, QStringLiteral("inserida:") + digest},
                                   int(size->first), int(size->second), std::move(itemName));
    return {std::move(item), bytes, std::nullopt};
}

} // namespace pellavo::core
