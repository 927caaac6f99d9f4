/*
 * Checks the bytes of an audio or video clip and builds the media item, the frame and the slide
 * object for it. A clip passes through size test, format detection and digest, and the first
 * failing step ends the inspection with a problem. makeMediaClipItem passes that problem on or
 * draws an id and builds the item from the findings. No state is kept between calls; what the
 * steps share travels in MediaClipInspection.
 */
#include "model/edits/media_clip.h"

#include "model/base/enum_names.h"
#include "model/base/safe_file_name.h"
#include "model/base/sha256.h"
#include "model/document/presentation.h"
#include "model/entity/ids.h"
#include "model/geometry/object_frame.h"
#include "model/media/media_item.h"
#include "model/media/media_sniffing.h"
#include "model/objects/media_object.h"

#include <algorithm>
#include <array>

namespace pellavo::model {

namespace {

// In the order of MediaClipProblem; a new problem needs its name at the same position.
constexpr std::array<const char*, 3> kProblemNames{"tooLarge", "unreadable", "unsupported"};
// 914400 EMU per inch at 96 pixels per inch.
constexpr double kEmuPerPixel = 9525.0;

// Item, bytes and format stay unset, so a refused clip carries nothing but its problem.
MediaClipResult refused(MediaClipProblem problem)
{
    MediaClipResult result;
    result.problem = problem;
    return result;
}

} // namespace

QString mediaClipProblemName(MediaClipProblem problem)
{
    return detail::enumName(kProblemNames, problem);
}

// Exactly 1073741824 bytes still pass and one more is tooLarge. Zero and negative sizes both count
// as unreadable.
std::optional<MediaClipProblem> mediaClipSizeProblem(int64_t byteSize)
{
    if (byteSize > kMaxMediaClipBytes)
        return MediaClipProblem::tooLarge;
    if (byteSize <= 0)
        return MediaClipProblem::unreadable;
    return std::nullopt;
}

MediaClipInspection inspectMediaClip(const QByteArray& bytes)
{
    MediaClipInspection out;
    // The size decides before a single byte is read.
    if (const auto problem = mediaClipSizeProblem(bytes.size())) {
        out.problem = problem;
        return out;
    }
    out.format = detectMediaFormat(bytes); // reads the first kMediaSniffWindow bytes only
    if (!out.format) {
        out.problem = MediaClipProblem::unsupported;
        return out;
    }
    // Comes last because it reads the whole clip; a clip refused earlier leaves the digest empty.
    out.digest = sha256Hex(bytes);
    return out;
}

MediaClipResult makeMediaClipItem(const QByteArray& bytes, const MediaClipInspection& inspection,
                                  RandomIdSource& idSource, const QString& fileName, const Presentation& presentation)
{
    // Returns before an id is drawn. The code below dereferences the format, so an inspection
    // without a problem must have one, and it must come from these same bytes.
    if (inspection.problem)
        return refused(*inspection.problem);
    const QString id =
        idSource.next(IdKind::media, [&presentation](const QString& candidate) { return presentation.contains(candidate); });
    MediaClipResult result;
    result.item = makeRef<MediaItem>(id, inspection.format->kind, inspection.format->mimeType, int64_t(bytes.size()),
                                     inspection.digest,
                                     MediaSource{MediaSourceKind::cache, QStringLiteral("inserida:") + inspection.digest},
                                     std::nullopt, std::nullopt, safeFileName(fileName));
    result.bytes = bytes;
    result.format = inspection.format;
    return result;
}

MediaClipResult intakeMediaClip(const QByteArray& bytes, RandomIdSource& idSource, const QString& fileName,
                                const Presentation& presentation)
{
    return makeMediaClipItem(bytes, inspectMediaClip(bytes), idSource, fileName, presentation);
}

QString MediaCommands::newObjectId(const Presentation& presentation, RandomIdSource& idSource)
{
    return idSource.next(IdKind::object, [&presentation](const QString& id) { return presentation.contains(id); });
}

EmuFrame MediaCommands::clipFrame(Vec2 centre, bool isVideo, std::optional<std::pair<int, int>> naturalPixelSize,
                                  int64_t slideHeight, int64_t slideWidth)
{
    double width = 914400.0;
    double height = 914400.0;
    if (isVideo) {
        double pixelsWide = 640.0;
        double pixelsHigh = 360.0;
        // A size with a zero or negative side is ignored as a whole, which also keeps the
        // divisions below away from zero.
        if (naturalPixelSize && naturalPixelSize->first > 0 && naturalPixelSize->second > 0) {
            pixelsWide = naturalPixelSize->first;
            pixelsHigh = naturalPixelSize->second;
        }
        // One scale for both sides keeps the proportions. A 1920 × 1080 video is 18288000 ×
        // 10287000 EMU; on a slide of 12192000 × 6858000 both ratios are 1/3, giving 6096000 ×
        // 3429000.
        const double scale = std::min({(double(slideWidth) / 2.0) / (pixelsWide * kEmuPerPixel),
                                       (double(slideHeight) / 2.0) / (pixelsHigh * kEmuPerPixel), 1.0});
        width = pixelsWide * kEmuPerPixel * scale;
        height = pixelsHigh * kEmuPerPixel * scale;
    }
    return ObjectFrame{centre.x - width / 2.0, centre.y - height / 2.0, width, height}.toEmu();
}

Ref<MediaObject> MediaCommands::newMediaObject(const QString& objectId, const QString& parentId, const EmuFrame& frame,
                                               const QString& mediaId, const QString& name,
                                               std::optional<QString> posterMediaId)
{
    ObjectBase base;
    base.parentId = parentId;
    base.frame = frame;
    base.name = name;
    return makeRef<MediaObject>(objectId, std::move(base), mediaId, std::move(posterMediaId), MediaStart::onClick,
                                false, 1.0);
}

} // namespace pellavo::model
