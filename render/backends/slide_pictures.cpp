/*
 * Paints a draw list or a run of ops into a canvas picture, and hands back the kept picture while
 * its scale and images still fit. Both record functions take the same path: null check, quantized
 * scale, liveEntry() lookup, then painting, sweep() and storing. The two tables share m_generation
 * and m_recordings; imagesChanged() only moves the generation on, and stale entries are noticed at
 * their next lookup.
 */
#include "render/backends/slide_pictures.h"

#include "render/canvas/canvas.h"
#include "render/drawlist/draw_list.h"

#include <cmath>

namespace pellavo::render {

namespace {

constexpr double kMinScale = 0.001;
constexpr double kLn2 = 0.6931471805599453;

} // namespace

// Rounds the exponent up: 1.5 has log2 0.585, which goes up to 1 and gives 2; 0.3 has log2 -1.74,
// which goes up to -1 and gives 0.5.
double quantizeScale(double scale)
{
    // NaN fails every comparison: take the minimum rather than record at NaN.
    if (!(scale >= kMinScale))
        scale = kMinScale;
    return std::pow(2.0, std::ceil(std::log(scale) / kLn2));
}

model::Box opsBounds(const std::vector<DrawOpRef>& ops)
{
    if (ops.empty())
        return {};
    model::Box box = ops.front()->bounds();
    for (size_t i = 1; i < ops.size(); ++i)
        box = box.unionWith(ops[i]->bounds());
    return box;
}

SlidePictures::SlidePictures(PictureResolver resolver) : m_resolver(std::move(resolver)) {}

SlidePictures::~SlidePictures() = default;

// The pointer leads into the table, so callers must be done with it before sweep() or a new
// recording changes the entry.
SlidePictures::Recorded* SlidePictures::liveEntry(Table& table, const void* key)
{
    const auto it = table.find(key);
    if (it == table.end())
        return nullptr;
    // Another object now at a dead key's address must not get its picture.
    if (it->second.key.expired()) {
        table.erase(it);
        return nullptr;
    }
    return &it->second;
}

void SlidePictures::sweep(Table& table)
{
    std::erase_if(table, [](const auto& entry) { return entry.second.key.expired(); });
}

std::shared_ptr<const CanvasPicture> SlidePictures::recordList(const std::shared_ptr<const DrawList>& list,
                                                               double pixelScale)
{
    if (!list)
        return std::make_shared<const CanvasPicture>();
    const double q = quantizeScale(pixelScale);
    if (Recorded* entry = liveEntry(m_slidePictures, list.get())) {
        // Wanted scales 1.5 and 1.8 both give q = 2 and share one picture; 2.1 gives 4 and
        // replaces it, as a key has a single entry.
        if (entry->scale == q && entry->whole
            && (list->assetIds()->isEmpty() || entry->generation == m_generation))
            return entry->picture;
    }
    auto picture = std::make_shared<CanvasPicture>();
    {
        Canvas canvas(*picture);
        painter().paintList(canvas, *list, true, q);
    }
    ++m_recordings;
    sweep(m_slidePictures);
    // Replacing the entry lets the old picture go at once.
    m_slidePictures[list.get()] = Recorded{list, picture, q, m_generation, true};
    return picture;
}

std::shared_ptr<const CanvasPicture> SlidePictures::recordOps(const OpsRef& ops, double pixelScale)
{
    if (!ops)
        return std::make_shared<const CanvasPicture>();
    const double q = quantizeScale(pixelScale);
    if (Recorded* entry = liveEntry(m_opsPictures, ops.get())) {
        // Unlike a list, the vector is not asked which assets it uses, so a new generation retires
        // its picture even if no op shows an image.
        if (entry->scale == q && entry->generation == m_generation)
            return entry->picture;
    }
    auto picture = std::make_shared<CanvasPicture>();
    {
        Canvas canvas(*picture);
        painter().paintOps(canvas, *ops, q);
    }
    ++m_recordings;
    sweep(m_opsPictures);
    m_opsPictures[ops.get()] = Recorded{ops, picture, q, m_generation, false};
    return picture;
}

} // namespace pellavo::render
