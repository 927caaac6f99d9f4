/*
 * Turns slides into stacks of pixel layers and stores the results by slide id. preparedFor() does
 * the work at once on the calling thread, while prepareAhead() queues it on the worker, whose
 * answer comes back through arrived(). Both routes end in keep() or fail(), so the prepared slides
 * and the remembered failures stay in step. adopt() runs first on both routes and clears the store
 * when the document differs. clear() raises m_generation, which is how late worker answers are
 * recognised and discarded. The drawing itself is in prepareStageSlide(), which uses nothing of
 * the store.
 */
#include "engine/stage/stage_slide_images.h"

#include "engine/stage/stage_slide_worker.h"
#include "render/canvas/heavy_path_jobs.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/geometry/affine.h"
#include "model/objects/slide_object.h"
#include "model/playback/stage_animation_source.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "render/backends/slide_pictures.h"
#include "render/build/placement.h"
#include "render/canvas/canvas.h"
#include "render/canvas/pixel_images.h"
#include "render/drawlist/draw_list.h"
#include "render/slide/slide_renderer.h"

#include <QPainter>

#include <cmath>
#include <stdexcept>

namespace pellavo::engine {

namespace {

// Bounds the walk up the parents, so parent ids that form a loop end in "not found" instead of
// hanging.
constexpr int kMaxParentSteps = 64;
// Tolerance for reusing prepared slides and slides on their way. Remembered failures are compared
// exactly instead.
constexpr double kSameScale = 1e-9;

// Intersection of the two boxes, or none when they do not overlap by a positive area. With x
// ranges 0 to 10 and 8 to 20 the result runs from 8 to 10; ranges 0 to 10 and 10 to 20 only touch,
// so there is none.
std::optional<model::Box> clipToBox(const std::optional<model::Box>& a, const model::Box& b)
{
    if (!a)
        return std::nullopt;
    const double left = std::max(a->x, b.x);
    const double top = std::max(a->y, b.y);
    const double right = std::min(a->x + a->width, b.x + b.width);
    const double bottom = std::min(a->y + a->height, b.y + b.height);
    // Written as negated tests so that a NaN extent is rejected too; a plain "<= 0" would let it
    // through.
    if (!(right - left > 0) || !(bottom - top > 0))
        return std::nullopt;
    return model::Box{left, top, right - left, bottom - top};
}

// An empty list has no bounds, and clipToBox() passes that absence on to the caller.
std::optional<model::Box> boundsOfOps(const std::vector<render::DrawOpRef>& ops)
{
    if (ops.empty())
        return std::nullopt;
    return render::opsBounds(ops);
}

// The picture replayed into a transparent premultiplied image covering region.
// Throws when the image cannot be had (Qt answers a failed allocation with a null
// image, silently).
QImage rasterizeRegion(const render::CanvasPicture& picture, const model::Box& region, const model::Box& slideBox,
                       double scale, int& heavyLeftOut)
{
    const QRect r = pixelRectOf(region, slideBox, scale);
    QImage image = render::newPixelImage(r.width(), r.height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw std::runtime_error("no memory for a " + std::to_string(r.width()) + " x " + std::to_string(r.height())
                                 + " stage image");
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is returned, as QPainter must be
        // finished with its device by then.
        QPainter painter(&image);
        render::Canvas canvas(painter);
        // The last call applies to the points first: the slide's origin moves to zero, points
        // become pixels, then the region's corner moves to the image's corner. At scale 2 with the
        // slide at 0, a region starting at x 10.3 gives r.left() 20, so its edge lands at 20.6 -
        // 20 = 0.6 in the image.
        canvas.translate(-r.left(), -r.top());
        canvas.scale(scale, scale);
        canvas.translate(-slideBox.x, -slideBox.y);
        picture.playback(canvas);
        // Added rather than assigned, so one counter sums the paths left out over all layers of a
        // slide.
        heavyLeftOut += canvas.heavyPathsLeftOut();
    }
    return image;
}

// The slide child holding the object (the object itself when it is one).
std::optional<QString> slideChildOf(const model::Presentation& presentation, const model::Slide& slide, QString id)
{
    // The id is tested before its parent is looked up, so a direct child is returned on the first
    // pass. A chain that reaches an id with no slide object gives none.
    for (int i = 0; i < kMaxParentSteps; ++i) {
        if (slide.children().contains(id))
            return id;
        const auto object = presentation.find<model::SlideObject>(id);
        if (!object)
            return std::nullopt;
        id = object->base().parentId;
    }
    return std::nullopt;
}

} // namespace

StagePreparedSlide::StagePreparedSlide(QString slideId, double scale, int pixelWidth, int pixelHeight,
                                       std::vector<StageLayer> layers)
    : m_slideId(std::move(slideId)), m_scale(scale), m_pixelWidth(pixelWidth), m_pixelHeight(pixelHeight),
      m_layers(std::move(layers))
{
}

// The pointer refers to the image held here and is good only until the next setComposite() or
// dispose(). Side, step and frozen time must all match the stored key.
const QImage* StagePreparedSlide::compositeFor(const StageCompositeKey& key) const
{
    if (m_disposed || !m_compositeKey || !(*m_compositeKey == key) || m_composite.isNull())
        return nullptr;
    return &m_composite;
}

// Holds a single composite: a new one replaces the last, whatever its side. On a disposed slide
// the image is discarded and not counted.
void StagePreparedSlide::setComposite(QImage image, StageCompositeKey key)
{
    if (m_disposed)
        return;
    m_composite = std::move(image);
    m_compositeKey = std::move(key);
    ++m_compositions;
}

// References are shared, so others may still hold the slide after this. They find no layers and no
// composite, while its id, scale and pixel size remain readable.
void StagePreparedSlide::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_layers.clear();
    m_composite = QImage();
    m_compositeKey.reset();
}

// Rounds outward from the two edges, not from the size. With the slide at 0 and scale 1.5, a box
// at x 1 of width 2 spans 1.5 to 4.5, so left is 1 and width is 5 - 1 = 4; rounding the scaled
// width alone would give 3 and cut the right edge.
QRect pixelRectOf(const model::Box& box, const model::Box& slideBox, double scale)
{
    const double left = std::floor((box.x - slideBox.x) * scale);
    const double top = std::floor((box.y - slideBox.y) * scale);
    const double width = std::max(1.0, std::ceil((box.x + box.width - slideBox.x) * scale) - left);
    const double height = std::max(1.0, std::ceil((box.y + box.height - slideBox.y) * scale) - top);
    return QRect(int(left), int(top), int(width), int(height));
}

// Sends the four corners of the unrotated frame through the placement transform and takes the
// upright box around them. An object of 100 by 50 turned a quarter gives a box 50 wide and 100
// high. Exceptions become "none", so callers need no handler.
std::optional<model::Box> stageObjectBox(const model::Presentation& presentation, const QString& objectId)
{
    try {
        model::Resolver resolver(presentation);
        const auto resolved = resolver.resolveObject(objectId);
        if (!resolved)
            return std::nullopt;
        const render::Placement placement = render::Placement::of(presentation, *resolved);
        const model::Affine& m = placement.transform;
        return model::Box::around({m.apply({0, 0}), m.apply({placement.width, 0}),
                                   m.apply({placement.width, placement.height}), m.apply({0, placement.height})});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

StageSlideImages::StageSlideImages(render::SlidePainter& renderer, render::SlidePictures& pictures,
                                   model::StageAnimationSource& animations)
    : m_renderer(renderer), m_pictures(pictures), m_animations(animations)
{
}

// The listener captures this store, so it is removed before anything it touches is torn down.
StageSlideImages::~StageSlideImages()
{
    if (m_heavyListener)
        render::HeavyPathJobs::shared().removeListener(*m_heavyListener);
    clear();
}

// Registers once for the whole store; later slides with missing paths share the same listener.
void StageSlideImages::listenForHeavyPaths()
{
    if (m_heavyListener)
        return;
    m_heavyListener = render::HeavyPathJobs::shared().addListener([this] { heavyPathsArrived(); });
}

void StageSlideImages::heavyPathsArrived()
{
    // A slide prepared here without its heavy paths is dropped, to be prepared
    // again with their coverages at the next paint; the stage repaints what it shows.
    std::vector<QString> stale;
    // The ids are collected first because erasing from the map inside this loop would invalidate
    // its iterator.
    for (const auto& [id, prepared] : m_prepared)
        if (prepared->heavyPathsLeftOut() > 0)
            stale.push_back(id);
    for (const QString& id : stale) {
        const auto it = m_prepared.find(id);
        it->second->dispose();
        // The slide's entry in m_heavyHolds stays, so the next preparedFor() makes its pass on the
        // same hold.
        m_prepared.erase(it);
        if (m_arrived)
            m_arrived(id);
    }
}

// Keeps its own copy of the presentation to compare later calls with. The old revision's slides
// are cleared before the new one is stored, so the two never mix.
void StageSlideImages::adopt(const model::Presentation& presentation)
{
    if (!m_presentation || !m_presentation->sameAs(presentation)) {
        clear();
        m_presentation = std::make_unique<model::Presentation>(presentation);
    }
}

namespace {

bool sameScale(double a, double b)
{
    // The equality test also covers two equal infinities, whose difference is NaN.
    return a == b || std::abs(a - b) < kSameScale;
}

} // namespace

// Tries the prepared slide, then the remembered failure, and only then renders. Exceptions from
// the rendering end here as a stored failure and a null result.
StagePreparedRef StageSlideImages::preparedFor(const model::Presentation& presentation, const QString& slideId,
                                               double scale)
{
    adopt(presentation);
    if (const auto it = m_prepared.find(slideId); it != m_prepared.end() && sameScale(it->second->scale(), scale))
        return it->second;
    // A slide that failed at 2.0 is refused at exactly 2.0 but tried again at any other scale,
    // however close.
    if (const auto it = m_failedScales.find(slideId); it != m_failedScales.end() && it->second == scale)
        return nullptr;
    ++m_attempts;
    const auto started = std::chrono::steady_clock::now();
    const auto tell = [&](bool ok) {
        if (m_listener)
            m_listener(slideId,
                       std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started),
                       ok);
    };
    try {
        // The hold outlives this call, so a later attempt at the same slide continues with it. The
        // reference into the map stays valid while other entries come and go.
        std::unique_ptr<render::HeavyPathHold>& hold = m_heavyHolds[slideId];
        if (!hold)
            hold = std::make_unique<render::HeavyPathHold>();
        StagePreparedRef prepared;
        {
            // The pass must end before keep() below, which destroys the hold when no path was left
            // out.
            const render::HeavyPathHold::Pass pass(*hold);
            prepared = prepareStageSlide(presentation, slideId, scale, m_animations.animatedIds(presentation, slideId),
                                         m_renderer, m_pictures);
        }
        tell(true);
        keep(slideId, prepared);
        if (prepared->heavyPathsLeftOut() > 0)
            noteLeftOut(presentation, slideId, scale);
        return prepared;
    } catch (const std::exception& error) {
        fail(slideId, scale, QString::fromUtf8(error.what()));
        tell(false);
        return nullptr;
    }
}

// Each slide has one slot, so a new scale replaces the old one. The replaced slide is disposed
// even if someone still holds a reference, which frees its images at once. Success also wipes the
// slide's earlier failure, whatever scale that was for.
void StageSlideImages::keep(const QString& slideId, StagePreparedRef prepared)
{
    if (const auto it = m_prepared.find(slideId); it != m_prepared.end())
        it->second->dispose();
    if (prepared->heavyPathsLeftOut() == 0)
        m_heavyHolds.erase(slideId);
    m_prepared[slideId] = std::move(prepared);
    m_failures.erase(slideId);
    m_failedScales.erase(slideId);
}

// Leaves a slide already prepared at another scale in place; only the failure records change.
void StageSlideImages::fail(const QString& slideId, double scale, const QString& error)
{
    m_failures[slideId] = error;
    m_failedScales[slideId] = scale;
}

void StageSlideImages::useWorker(render::FieldValues fieldValues, const render::FontRegistry& registry)
{
    // Resetting first joins the old thread and discards its undelivered answers. Those slides
    // would otherwise stay marked as coming forever, hence the clearing of m_coming.
    m_worker.reset();
    m_coming.clear();
    m_worker = std::make_unique<StageSlideWorker>(
        std::move(fieldValues), registry, m_pictures.resolver(), [this](StageSlideWorker::Done done) {
            arrived(done.slideId, done.scale, done.generation, std::move(done.prepared), done.error, done.took);
        });
}

// True means only that a worker exists and the request was dealt with. The slide may be ready, on
// its way or remembered as failed.
bool StageSlideImages::prepareAhead(const model::Presentation& presentation, const QString& slideId, double scale)
{
    if (!m_worker)
        return false;
    adopt(presentation);
    if (const auto it = m_prepared.find(slideId); it != m_prepared.end() && sameScale(it->second->scale(), scale))
        return true;
    if (const auto it = m_failedScales.find(slideId); it != m_failedScales.end() && it->second == scale)
        return true;
    if (isComing(slideId, scale))
        return true;
    QSet<QString> animated;
    try {
        // Read here on the calling thread and sent along with the job, so the worker does not
        // touch m_animations.
        animated = m_animations.animatedIds(presentation, slideId);
    } catch (const std::exception& error) {
        fail(slideId, scale, QString::fromUtf8(error.what()));
        return true;
    }
    // One scale is remembered per slide, so a request at a new scale replaces the mark of the
    // older one.
    m_coming[slideId] = scale;
    m_worker->queue({presentation, slideId, scale, std::move(animated), m_generation});
    return true;
}

void StageSlideImages::noteLeftOut(const model::Presentation& presentation, const QString& slideId, double scale)
{
    // The worker draws heavy paths itself; without one, their coverages are awaited.
    if (m_worker) {
        // The incomplete slide stays in the store meanwhile; arrived() lets the worker's version
        // replace it.
        m_coming[slideId] = scale;
        try {
            m_worker->queue({presentation, slideId, scale, m_animations.animatedIds(presentation, slideId), m_generation});
        } catch (const std::exception&) {
            m_coming.erase(slideId);
        }
        return;
    }
    listenForHeavyPaths();
}

bool StageSlideImages::isComing(const QString& slideId, double scale) const
{
    const auto it = m_coming.find(slideId);
    return it != m_coming.end() && sameScale(it->second, scale);
}

void StageSlideImages::arrived(const QString& slideId, double scale, uint64_t generation, StagePreparedRef prepared,
                               const std::optional<QString>& error, std::chrono::microseconds took)
{
    // The answer belongs to a state that clear() has since thrown away, so its images are released
    // and nobody is told.
    if (generation != m_generation) {
        if (prepared)
            prepared->dispose();
        return;
    }
    // If 1.0 arrives while 2.0 is awaited, the mark for 2.0 stays.
    if (isComing(slideId, scale))
        m_coming.erase(slideId);
    const auto held = m_prepared.find(slideId);
    // A complete slide held at this scale wins over any answer. One with paths left out gives way
    // to a prepared slide, but not to an error, which is then ignored.
    if (held != m_prepared.end() && sameScale(held->second->scale(), scale)
        && !(prepared && held->second->heavyPathsLeftOut() > 0)) {
        // Prepared here meanwhile: that one is on the screen already.
        if (prepared)
            prepared->dispose();
        return;
    }
    if (prepared) {
        keep(slideId, std::move(prepared));
        ++m_preparedAhead;
    } else {
        fail(slideId, scale, error.value_or(QStringLiteral("not prepared")));
    }
    if (m_listener)
        m_listener(slideId, took, !error);
    // Called after the slide or failure is stored, so a listener can look it up at once.
    if (m_arrived)
        m_arrived(slideId);
}

std::optional<QString> StageSlideImages::failureOf(const QString& slideId) const
{
    const auto it = m_failures.find(slideId);
    if (it == m_failures.end())
        return std::nullopt;
    return it->second;
}

// Answers with whatever scale is stored; a caller that needs a certain size must check scale()
// itself.
StagePreparedRef StageSlideImages::find(const QString& slideId) const
{
    const auto it = m_prepared.find(slideId);
    return it == m_prepared.end() ? nullptr : it->second;
}

// Remembered failures and slides on their way are untouched, so a worker answer can still bring a
// pruned slide back.
void StageSlideImages::prune(const QSet<QString>& keep)
{
    for (auto it = m_prepared.begin(); it != m_prepared.end();) {
        if (keep.contains(it->first)) {
            ++it;
            continue;
        }
        it->second->dispose();
        m_heavyHolds.erase(it->first);
        it = m_prepared.erase(it);
    }
}

// The generation is raised before the worker is told, so jobs queued from now on carry a number it
// accepts. m_presentation stays, and adopting the same revision again clears nothing.
void StageSlideImages::clear()
{
    ++m_generation;
    m_coming.clear();
    if (m_worker)
        m_worker->dropBefore(m_generation);
    for (auto& [id, prepared] : m_prepared)
        prepared->dispose();
    m_prepared.clear();
    m_failures.clear();
    m_failedScales.clear();
    m_heavyHolds.clear();
}

// Walks the draw list in paint order, gathering ordinary operations in a band and closing it
// whenever an animated object begins. For operations A, X, X, B with X animated, the layers are a
// band with A, the actor X and a band with B.
StagePreparedRef prepareStageSlide(const model::Presentation& presentation, const QString& slideId, double scale,
                                   const QSet<QString>& animatedIds, render::SlidePainter& renderer,
                                   render::SlidePictures& pictures)
{
    const auto slide = presentation.slide(slideId); // throws for a missing id
    const render::DrawListRef list = renderer.renderSlide(presentation, slideId);
    const model::Box slideBox = list->box;
    // The first test also rejects NaN, the second infinity.
    if (!(scale > 0) || !std::isfinite(scale))
        throw std::invalid_argument("pixel scale not positive");
    const double w = std::ceil(slideBox.width * scale);
    const double h = std::ceil(slideBox.height * scale);
    // Checked while still doubles, because converting an out-of-range double to int is undefined.
    // The negated form catches NaN as well.
    if (!(w < 1e6) || !(h < 1e6))
        throw std::invalid_argument("stage slide too large to rasterise");
    const int pixelWidth = std::max(1, int(w));
    const int pixelHeight = std::max(1, int(h));
    const QRect whole(0, 0, pixelWidth, pixelHeight);

    // Ids are raised to the slide's direct children, so two animated objects in one group give one
    // actor: the group. Ids that lead to no child of this slide are ignored.
    QSet<QString> animated;
    for (const QString& id : animatedIds)
        if (const auto child = slideChildOf(presentation, *slide, id))
            animated.insert(*child);

    std::vector<StageLayer> layers;
    int leftOut = 0;
    // Moves the layers out, so it may be called only once, after the last layer has been added and
    // leftOut is final.
    const auto made = [&] {
        auto prepared = std::make_shared<StagePreparedSlide>(slideId, scale, pixelWidth, pixelHeight, std::move(layers));
        prepared->setHeavyPathsLeftOut(leftOut);
        return prepared;
    };
    if (animated.isEmpty()) {
        const auto picture = pictures.recordList(list, scale);
        layers.push_back(StageLayer{rasterizeRegion(*picture, slideBox, slideBox, scale, leftOut), whole});
        return made();
    }

    std::vector<render::DrawOpRef> band;
    bool firstBandPending = true;
    QSet<QString> consumed;
    const auto closeBand = [&] {
        // The first band is made even with no operations, since it carries the background. Later
        // bands have none, so an empty one, or one wholly off the slide, adds no layer.
        if (firstBandPending) {
            auto first = std::make_shared<const render::DrawList>(slideBox, band, list->background, list->sourceId);
            const auto picture = pictures.recordList(first, scale);
            layers.push_back(StageLayer{rasterizeRegion(*picture, slideBox, slideBox, scale, leftOut), whole});
            firstBandPending = false;
        } else if (!band.empty()) {
            if (const auto region = clipToBox(boundsOfOps(band), slideBox)) {
                auto ops = std::make_shared<const std::vector<render::DrawOpRef>>(band);
                const auto picture = pictures.recordOps(ops, scale);
                layers.push_back(StageLayer{rasterizeRegion(*picture, *region, slideBox, scale, leftOut),
                                            pixelRectOf(*region, slideBox, scale)});
            }
        }
        band.clear();
    };
    for (const render::DrawOpRef& op : list->ops) {
        const bool isActor = op->sourceId && animated.contains(*op->sourceId);
        if (!isActor) {
            // Operations of an object already made an actor are skipped, since its image was drawn
            // from the whole object; keeping them would paint it twice.
            if (!(op->sourceId && consumed.contains(*op->sourceId)))
                band.push_back(op);
            continue;
        }
        const QString objectId = *op->sourceId;
        // Closing the band first keeps what lies beneath the actor in an earlier layer.
        closeBand();
        const render::DrawListRef object = renderer.drawObject(presentation, objectId);
        const auto region = clipToBox(boundsOfOps(object->ops), slideBox);
        if (!region)
            continue; // off the slide: no actor, and none of its ops is drawn
        // The frame may differ from the painted region, which is clipped to the slide; the region
        // serves only when the object cannot be placed.
        const model::Box frame = stageObjectBox(presentation, objectId).value_or(*region);
        auto ops = std::make_shared<const std::vector<render::DrawOpRef>>(object->ops);
        const auto picture = pictures.recordOps(ops, scale);
        StageLayer actor{rasterizeRegion(*picture, *region, slideBox, scale, leftOut), pixelRectOf(*region, slideBox, scale),
                         objectId,
                         QRectF((frame.x - slideBox.x) * scale, (frame.y - slideBox.y) * scale, frame.width * scale,
                                frame.height * scale)};
        layers.push_back(std::move(actor));
        // From here on the object's remaining operations take the non-actor path, where consumed
        // filters them out.
        animated.remove(objectId);
        consumed.insert(objectId);
    }
    // Takes the operations after the last actor, and makes the background band when the list had
    // no operations at all.
    closeBand();
    return made();
}

} // namespace pellavo::engine
