/*
 * Keeps one image per slide current through a chain of frame callbacks. schedule() asks for a
 * post-frame slice, the slice builds draw lists if the frame left time, and the start of the next
 * frame paints them and tells the listeners. The stale flag of each thumbnail drives the chain,
 * which starts over while one is set. m_scheduled holds it to a single chain, and the callbacks
 * reach the object only through a weak reference to m_alive, which dispose() drops. Nothing is
 * built until bind() has supplied a document.
 */
#include "render/thumbnails/slide_thumbnails.h"

#include "render/canvas/heavy_path_jobs.h"
#include "render/drawlist/draw_list.h"
#include "render/frames/frame_clock.h"
#include "render/frames/frame_count.h"

#include "model/document/document_root.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace pellavo::render {

namespace {

// Raised when a thumbnail gets its first image and lowered when bind() or dispose() drops one that
// has an image. A redraw replaces the image and leaves the count alone.
std::atomic<int64_t> g_thumbnailImages{0};

int64_t steadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QStringList slideIdsOf(const model::Presentation& presentation)
{
    const model::Ref<model::DocumentRoot> root =
        presentation.find<model::DocumentRoot>(model::Presentation::rootId());
    // A document without a root counts as having no slides, so bind() then drops every thumbnail.
    return root ? root->slideIds() : QStringList();
}

} // namespace

// m_frames is chosen from m_options, so the header must keep m_options declared before it. The
// width is raised to at least 1, since a QImage of width 0 would be null.
SlideThumbnails::SlideThumbnails(ImageLookup imageLookup, RenderSlide renderSlide, PaintList paintList,
                                 int pixelWidth, Options options)
    : m_imageLookup(std::move(imageLookup)), m_renderSlide(std::move(renderSlide)),
      m_paintList(std::move(paintList)), m_pixelWidth(std::max(1, pixelWidth)), m_options(std::move(options)),
      m_frames(m_options.frames ? *m_options.frames : FrameClock::shared()),
      m_alive(std::make_shared<SlideThumbnails*>(this)), m_startedUs(steadyMicroseconds())
{
}

SlideThumbnails::SlideThumbnails(ImageLookup imageLookup, RenderSlide renderSlide, PaintList paintList,
                                 int pixelWidth)
    : SlideThumbnails(std::move(imageLookup), std::move(renderSlide), std::move(paintList), pixelWidth, Options())
{
}

SlideThumbnails::~SlideThumbnails()
{
    dispose();
}

// The frame window, the slice budget and the settle time all read this clock, so a clock passed in
// the options steers all three.
int64_t SlideThumbnails::nowUs() const
{
    return m_options.clockUs ? m_options.clockUs() : steadyMicroseconds() - m_startedUs;
}

int64_t SlideThumbnails::heldImages()
{
    return g_thumbnailImages.load();
}

// Post-frame callbacks are never cancelled here, so one may still be queued when the object goes.
// Its weak reference then no longer locks and the step is not called.
std::function<void()> SlideThumbnails::guarded(void (SlideThumbnails::*step)())
{
    std::weak_ptr<SlideThumbnails*> alive = m_alive;
    return [alive, step] {
        if (const auto self = alive.lock(); self && !(*self)->m_disposed)
            ((*self)->*step)();
    };
}

bool SlideThumbnails::anyStale() const
{
    return std::any_of(m_thumbs.begin(), m_thumbs.end(), [](const auto& t) { return t.second.stale; });
}

bool SlideThumbnails::isCurrent(const QString& slideId) const
{
    auto it = m_thumbs.find(slideId);
    return it != m_thumbs.end() && !it->second.image.isNull() && !it->second.stale && !it->second.incomplete;
}

// Matches the thumbnails to the slides of the new revision and marks those whose version differs
// from the drawn one. Without versionOf every thumbnail becomes stale on each call.
void SlideThumbnails::bind(const model::Presentation& presentation, VersionOf versionOf)
{
    if (m_disposed)
        return;
    m_document = presentation;
    const QStringList ids = slideIdsOf(presentation);
    const QSet<QString> keep(ids.begin(), ids.end());
    for (auto it = m_order.begin(); it != m_order.end();) {
        if (keep.contains(*it)) {
            ++it;
            continue;
        }
        if (!m_thumbs.at(*it).image.isNull())
            --g_thumbnailImages;
        // The map entry goes first, while the iterator still points at the id that names it.
        m_thumbs.erase(*it);
        it = m_order.erase(it);
    }
    const int64_t now = nowUs() / 1000;
    for (const QString& id : ids) {
        auto [it, created] = m_thumbs.try_emplace(id);
        if (created)
            m_order.push_back(id);
        Thumb& thumb = it->second;
        if (!versionOf) {
            thumb.stale = true;
            continue;
        }
        const int64_t v = versionOf(id);
        if (thumb.version && *thumb.version == v)
            continue;
        // Only a slide already drawn in some version has to settle; a new one is built at once.
        // Each bind that still finds a difference restarts the wait: changes at 0 ms and 80 ms
        // allow a build from 180 ms on.
        if (thumb.version)
            thumb.changedAt = now;
        thumb.stale = true;
        thumb.wantedVersion = v;
    }
    schedule();
}

void SlideThumbnails::setVisible(const QStringList& slideIds)
{
    m_visible.clear();
    for (const QString& id : slideIds) {
        if (!m_visible.contains(id))
            m_visible.push_back(id);
    }
    schedule();
}

// Without a font change only incomplete thumbnails are marked. This also serves as the listener
// for heavy paths, and it sets no changedAt, so these redraws do not wait to settle.
void SlideThumbnails::markStale()
{
    if (m_disposed)
        return;
    const int64_t generation = m_options.fontRevision ? m_options.fontRevision() : 0;
    const bool fontsChanged = generation != m_fontGeneration;
    for (auto& [id, thumb] : m_thumbs) {
        if (fontsChanged || thumb.incomplete)
            thumb.stale = true;
    }
    m_fontGeneration = generation;
    schedule();
}

QImage SlideThumbnails::imageFor(const QString& slideId) const
{
    const auto it = m_thumbs.find(slideId);
    return it == m_thumbs.end() ? QImage() : it->second.image;
}

void SlideThumbnails::schedule()
{
    if (m_scheduled || m_disposed || !anyStale())
        return;
    m_scheduled = true;
    // The first run, and the one after painting, take a detour through deferredStart(), so that
    // the frame measured is not the one that carried the start or the painting.
    const bool first = !m_started || m_afterRaster;
    m_started = true;
    m_afterRaster = false;
    BackgroundSlices::markBusy();
    FrameCount::ensure();
    if (first) {
        m_frames.addPostFrameCallback(guarded(&SlideThumbnails::deferredStart));
    } else {
        m_frames.addPostFrameCallback(guarded(&SlideThumbnails::slice));
        stampNextFrame();
    }
    m_frames.requestFrame();
}

void SlideThumbnails::stampNextFrame()
{
    // At most one stamp is outstanding; an older request is cancelled before its id is
    // overwritten.
    if (m_pendingStart)
        m_frames.cancelFrameStart(*m_pendingStart);
    std::weak_ptr<SlideThumbnails*> alive = m_alive;
    m_pendingStart = m_frames.addFrameStartCallback([alive] {
        const auto self = alive.lock();
        if (!self)
            return;
        SlideThumbnails& t = **self;
        t.m_pendingStart.reset();
        t.m_stampTimeUs = t.nowUs();
        t.m_stampFrame = FrameCount::now();
    });
}

void SlideThumbnails::deferredStart()
{
    BackgroundSlices::markBusy();
    stampNextFrame();
    m_frames.addPostFrameCallback(guarded(&SlideThumbnails::slice));
    m_frames.requestFrame();
}

void SlideThumbnails::slice()
{
    m_scheduled = false;
    // The stamp must come from the frame just before this count and be at most 2000 µs old.
    // Stamped at count 7, a slice at count 8 after 1500 µs is roomy; after 2500 µs, or at count 9,
    // it is not.
    const bool roomy = FrameCount::now() == m_stampFrame + 1 && nowUs() - m_stampTimeUs <= kFrameWindowUs;
    if (roomy || m_deferrals >= kMaxDeferrals) {
        m_deferrals = 0;
        if (buildSome()) {
            // Stays set until rasterStep(), so that a bind() or setVisible() in between cannot
            // start a second chain.
            m_scheduled = true;
            BackgroundSlices::markBusy();
            std::weak_ptr<SlideThumbnails*> alive = m_alive;
            m_pendingRaster = m_frames.addFrameStartCallback([alive] {
                if (const auto self = alive.lock()) {
                    (*self)->m_pendingRaster.reset();
                    (*self)->rasterStep();
                }
            });
            m_frames.requestFrame();
            return;
        }
    } else {
        ++m_deferrals;
        ++m_totalDeferrals;
    }
    // Also reached when the stale thumbnails are still settling; frames are then requested until
    // they are ready.
    schedule();
}

// Visible slides come in the order given, then the others in document order. With slides 1 to 5
// and 3, 4 visible, the order is 3, 4, 1, 2, 5.
QStringList SlideThumbnails::renderOrder() const
{
    QStringList order;
    for (const QString& id : m_visible) {
        if (m_thumbs.count(id))
            order.push_back(id);
    }
    if (m_document) {
        for (const QString& id : slideIdsOf(*m_document)) {
            if (!m_visible.contains(id))
                order.push_back(id);
        }
    }
    return order;
}

bool SlideThumbnails::buildSome()
{
    if (!m_document || m_disposed)
        return false;
    const int64_t start = nowUs();
    const int64_t nowMs = start / 1000;
    bool builtAny = false;
    for (const QString& id : renderOrder()) {
        const auto it = m_thumbs.find(id);
        if (it == m_thumbs.end())
            continue;
        Thumb& thumb = it->second;
        // builtFor equal to the current document means this revision already went through the
        // renderer, so it is not built twice while its list waits to be painted.
        if (!thumb.stale || (thumb.builtFor && thumb.builtFor->sameAs(*m_document)) || !m_document->contains(id))
            continue;
        if (thumb.changedAt && nowMs - *thumb.changedAt < kSettleMs)
            continue;
        // The budget is checked only after one slide was built, so a slide that alone takes longer
        // than 2000 µs still gets done.
        if (builtAny && nowUs() - start >= kSliceBudgetUs)
            break;
        thumb.pending = m_renderSlide(*m_document, id);
        thumb.builtFor = *m_document;
        ++m_built;
        builtAny = true;
    }
    m_worstPhaseUs = std::max(m_worstPhaseUs, nowUs() - start);
    return builtAny;
}

void SlideThumbnails::rasterStep()
{
    m_scheduled = false;
    if (m_disposed)
        return;
    BackgroundSlices::markBusy();
    rasterizePending();
    // Has to be set before schedule(), which reads it to choose the detour.
    m_afterRaster = true;
    schedule();
}

void SlideThumbnails::rasterizePending()
{
    if (!m_document || m_disposed)
        return;
    const int64_t start = nowUs();
    bool drew = false;
    for (const QString& id : m_order) {
        Thumb& thumb = m_thumbs.at(id);
        if (!thumb.pending)
            continue;
        // Taken out of the thumbnail first, so the list is released whether it is painted or
        // dropped.
        const std::shared_ptr<const DrawList> list = std::move(thumb.pending);
        thumb.pending.reset();
        const bool current = thumb.builtFor && thumb.builtFor->sameAs(*m_document);
        thumb.builtFor.reset();
        // A list built from a revision since replaced is dropped; the thumbnail
        // stays stale and is built again from the newer one.
        if (current && thumb.stale && list) {
            rasterize(thumb, *list);
            drew = true;
        }
    }
    m_worstPhaseUs = std::max(m_worstPhaseUs, nowUs() - start);
    if (drew) {
        // A listener may add or remove listeners while it runs, which would upset a loop over the
        // map itself. One removed during the round is still called in it.
        const auto listeners = m_listeners;
        for (const auto& [listenerId, listener] : listeners)
            listener();
    }
}

void SlideThumbnails::rasterize(Thumb& thumb, const DrawList& list)
{
    // The width sets the scale and the height follows: a box of 960 × 540 at 240 pixels gives 0.25
    // and a height of 135. A box without width gives scale 0 and a height of 1.
    const double scale = list.box.width > 0 ? m_pixelWidth / list.box.width : 0;
    const double rawHeight = std::round(list.box.height * scale);
    const int height = std::isfinite(rawHeight) ? int(std::clamp(rawHeight, 1.0, double(kMaxHeight))) : 1;
    QImage image(m_pixelWidth, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    HeavyPathJobs& heavyPaths = HeavyPathJobs::shared();
    const int64_t leftOutBefore = heavyPaths.deferrals();
    if (!thumb.heavyPaths)
        thumb.heavyPaths = std::make_unique<HeavyPathHold>(heavyPaths);
    {
        // Declared before the painter, so the painter ends first and the pass after it, both
        // before the image is moved away.
        const HeavyPathHold::Pass pass(*thumb.heavyPaths);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        if (m_paintList)
            m_paintList(painter, list, scale, m_imageLookup);
    }
    if (thumb.image.isNull())
        ++g_thumbnailImages;
    thumb.image = std::move(image);
    thumb.stale = false;
    thumb.changedAt.reset();
    // The drawn version is recorded only now, so until the painting is done bind() goes on seeing
    // a difference.
    if (thumb.wantedVersion)
        thumb.version = thumb.wantedVersion;
    bool complete = true;
    if (!list.assetIds()->isEmpty() && m_options.imagesReady) {
        const std::optional<bool> ready = m_options.imagesReady(list, scale);
        complete = !ready || *ready;
    }
    // A heavy path left out for now: drawn again once its coverage is there.
    const bool pathsLeftOut = heavyPaths.deferrals() != leftOutBefore;
    // One listener serves all thumbnails and stays registered until dispose(); id 0 means none.
    if (pathsLeftOut && !m_heavyPathsListener)
        m_heavyPathsListener = heavyPaths.addListener(guarded(&SlideThumbnails::markStale));
    if (!pathsLeftOut)
        thumb.heavyPaths.reset();
    // Incomplete is kept apart from stale: the thumbnail rests until markStale() is called,
    // instead of being redrawn every frame.
    thumb.incomplete = !complete || pathsLeftOut;
    ++m_rasterized;
}

int SlideThumbnails::addListener(std::function<void()> listener)
{
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void SlideThumbnails::removeListener(int id)
{
    m_listeners.erase(id);
}

// A second call, such as the destructor's after an explicit one, returns at once, so the images
// are not subtracted from the count twice.
void SlideThumbnails::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_pendingStart)
        m_frames.cancelFrameStart(*m_pendingStart);
    if (m_pendingRaster)
        m_frames.cancelFrameStart(*m_pendingRaster);
    m_pendingStart.reset();
    m_pendingRaster.reset();
    for (auto& [id, thumb] : m_thumbs) {
        if (!thumb.image.isNull())
            --g_thumbnailImages;
    }
    m_thumbs.clear();
    m_order.clear();
    m_listeners.clear();
    if (m_heavyPathsListener)
        HeavyPathJobs::shared().removeListener(m_heavyPathsListener);
    m_heavyPathsListener = 0;
    m_alive.reset();
}

} // namespace pellavo::render
