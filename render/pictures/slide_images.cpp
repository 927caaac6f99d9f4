/*
 * Keeps decoded slide pictures at several sizes, loading them on demand within a shared byte
 * budget. A lookup answers at once with the asked level or another one held, and queues a load if
 * the asked level is missing. pump starts queued loads, finishLoad stores the result, and changed
 * tells the owner to look again. Answers arrive as queued calls on m_context and are checked
 * against the current AssetEntry, so an image that arrives after an invalidate or dispose is
 * dropped. Images are stored only in finishLoad and cleared only through release, which keeps the
 * byte counts in step.
 */
#include "render/pictures/slide_images.h"

#include "render/frames/frame_count.h"
#include "render/pictures/picture_decoder.h"

#include "model/document/presentation.h"
#include "model/media/media_item.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QtDebug>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace pellavo::render {

namespace {

// Sums over all caches of the process, read by totals. finishLoad and release change the two image
// counters in pairs, so an image must not be cleared any other way.
std::atomic<int64_t> g_liveCaches{0};
std::atomic<int64_t> g_heldImages{0};
std::atomic<int64_t> g_heldBytes{0};

// These levels share a single loading slot: nextRequest starts none of them while another is
// running.
constexpr bool isBig(ImageLevel level)
{
    return level == ImageLevel::large || level == ImageLevel::full;
}

// The levels tried in turn when the asked one holds nothing.
std::array<ImageLevel, 3> fallbackOrder(ImageLevel level)
{
    // Larger levels come first, nearest first, because shrinking a picture looks better than
    // enlarging one; smaller levels are the last resort.
    switch (level) {
    case ImageLevel::small: return {ImageLevel::medium, ImageLevel::large, ImageLevel::full};
    case ImageLevel::medium: return {ImageLevel::large, ImageLevel::full, ImageLevel::small};
    case ImageLevel::large: return {ImageLevel::full, ImageLevel::medium, ImageLevel::small};
    case ImageLevel::full: return {ImageLevel::large, ImageLevel::medium, ImageLevel::small};
    }
    return {ImageLevel::medium, ImageLevel::large, ImageLevel::full};
}

void queuedOn(QObject* context, std::function<void()> step)
{
    // Queued even when the caller is already on the context's thread, so the step never runs
    // inside the call that asked for it. Qt discards the step if the context is destroyed first.
    QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

} // namespace

// One size of one picture. An entry with no image, not loading and not failed is free to be
// queued, which is also its state after release. bytes is zero without an image, estimate counts
// only while loading, and a lastUsedGeneration of -1 means no lookup has answered with it yet.
struct SlideImages::LevelEntry {
    QImage image;
    int64_t bytes = 0;
    bool loading = false;
    bool failed = false;
    int64_t stamp = 0;
    int64_t lastUsedGeneration = -1;
    int64_t estimate = 0;
};

// meta is empty both while pending and after a failed query; metaPending and unavailable tell the
// two apart. Levels are held by shared pointer so that a running load can finish on an entry
// already dropped from the map.
struct SlideImages::AssetEntry {
    std::optional<ImageMeta> meta;
    QSize source; // as the decodes tell it
    bool metaPending = false;
    bool unavailable = false;
    std::map<ImageLevel, std::shared_ptr<LevelEntry>> levels;
};

// Keeps the asset and the level alive for the whole load, and the asset pointer lets isCurrent
// tell whether the id still means the same entry.
struct SlideImages::LoadRequest {
    QString assetId;
    std::shared_ptr<AssetEntry> asset;
    ImageLevel level = ImageLevel::medium;
    std::shared_ptr<LevelEntry> entry;
};

// ---- MediaImageSource

MediaImageSource::MediaImageSource(PresentationOf presentationOf, ReadBytes readBytes)
    : m_presentationOf(std::move(presentationOf)), m_readBytes(std::move(readBytes))
{
}

// done is always queued, even when the item is missing, so it never runs before this method
// returns. If the context is gone, it is not called at all.
void MediaImageSource::bytes(const QString& assetId, QObject* context, BytesDone done) const
{
    QPointer<QObject> guard(context);
    auto answer = [guard, done = std::move(done)](std::optional<QByteArray> bytes) {
        if (!guard)
            return;
        queuedOn(guard.data(), [guard, done, bytes = std::move(bytes)]() mutable {
            if (guard)
                done(std::move(bytes));
        });
    };
    const model::Ref<model::MediaItem> item = m_presentationOf().find<model::MediaItem>(assetId);
    if (!item || !m_readBytes) {
        answer(std::nullopt);
        return;
    }
    m_readBytes(*item, std::move(answer));
}

std::optional<ImageMeta> MediaImageSource::meta(const QString& assetId) const
{
    const model::Ref<model::MediaItem> item = m_presentationOf().find<model::MediaItem>(assetId);
    if (!item || item->mediaKind() != model::MediaKind::image)
        return std::nullopt;
    // A missing dimension becomes 4096 so that a level can still be chosen, and the last field is
    // true only when both are known: a width of 800 alone gives 800 by 4096, not recorded.
    return ImageMeta{item->pixelWidth().value_or(4096), item->pixelHeight().value_or(4096),
                     item->pixelWidth() && item->pixelHeight()};
}

void MediaImageSource::announceChanged(const QString& assetId)
{
    const auto listeners = m_listeners; // a listener may unsubscribe
    for (const auto& [id, listener] : listeners)
        listener(assetId);
}

int MediaImageSource::subscribe(std::function<void(const QString&)> listener)
{
    // Ids count up and are not reused after an unsubscribe, so an old id cannot remove a newer
    // listener.
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void MediaImageSource::unsubscribe(int id)
{
    m_listeners.erase(id);
}

// ---- SlideImages

SlideImages::SlideImages(MediaImageSource& source, Decoder decoder, PictureBudget& budget)
    : m_source(source), m_decoder(decoder ? std::move(decoder) : Decoder(&decodePicture)),
      m_context(std::make_unique<QObject>()), m_share(budget), m_refusalsHeard(budget.refusals())
{
    ++g_liveCaches;
    FrameCount::ensure();
    // The listener captures this, so the source must outlive the cache: dispose, also run by the
    // destructor, unsubscribes through it.
    m_subscription = m_source.subscribe([this](const QString& assetId) { invalidate(assetId); });
}

SlideImages::~SlideImages()
{
    dispose();
}

int64_t SlideImages::estimatedBytes(int64_t width, int64_t height)
{
    // Multiplying before dividing keeps the precision: 1920 by 1080 gives 11,059,200. Estimates
    // made before a load and bytes charged after it use this same formula, so they can be
    // compared.
    return width * height * 16 / 3;
}

ImageMeta SlideImages::scaledSize(const ImageMeta& meta, ImageLevel level)
{
    const int side = maxSide(level);
    const int longest = std::max(meta.width, meta.height);
    if (longest <= side)
        return meta;
    const double s = double(side) / longest;
    // With a side of 1000, 4000 by 3000 becomes 1000 by 750. The floor of 1 matters for thin
    // pictures: 4000 by 1 would otherwise round to a height of 0.
    return {std::max(1, int(std::round(meta.width * s))), std::max(1, int(std::round(meta.height * s)))};
}

ImageLevel SlideImages::levelFor(int width, int height, double targetWidth, double targetHeight)
{
    const int longest = std::max(width, height);
    if (longest <= 0)
        return ImageLevel::small;
    for (const ImageLevel level : kImageLevels) {
        const int side = maxSide(level);
        // A level at least as large as the picture holds all its pixels, so no later one could add
        // detail.
        if (side >= longest)
            return level;
        const double s = double(side) / longest;
        // Accepts a level up to a tenth short of the target. A 4000 by 3000 picture at side 1000
        // gives 1000 by 750, enough for a target of 1100 by 800, which needs 990 by 720.
        if (width * s >= 0.9 * targetWidth && height * s >= 0.9 * targetHeight)
            return level;
    }
    return ImageLevel::full;
}

SlideImages::AssetEntry& SlideImages::entryFor(const QString& assetId)
{
    if (const auto it = m_assets.find(assetId); it != m_assets.end())
        return *it->second;
    auto entry = std::make_shared<AssetEntry>();
    // Stored before loadMeta runs, since the queued answer is accepted only if the map still holds
    // this entry.
    m_assets.emplace(assetId, entry);
    m_assetOrder.push_back(assetId);
    loadMeta(assetId, entry);
    return *entry;
}

void SlideImages::loadMeta(const QString& assetId, const std::shared_ptr<AssetEntry>& entry)
{
    entry->metaPending = true;
    std::optional<ImageMeta> meta;
    try {
        // An exception leaves meta empty, so the asset ends up unavailable just as if the source
        // had no record.
        meta = m_source.meta(assetId);
    } catch (const std::exception&) {
        qDebug().noquote() << QStringLiteral("imagens: a ficha não veio (") +
                                  PictureDecoder::errorTypeName(std::current_exception()) + QLatin1Char(')');
    }
    // The answer arrives like any other: after the current task.
    queuedOn(m_context.get(), [this, assetId, entry, meta] {
        if (m_disposed || !isCurrent(assetId, entry))
            return;
        entry->metaPending = false;
        entry->meta = meta;
        entry->unavailable = !meta;
        changed(true);
    });
}

bool SlideImages::isCurrent(const QString& assetId, const std::shared_ptr<AssetEntry>& asset) const
{
    // Compares the entry and not just the id, because invalidate puts a fresh entry under the same
    // id and answers for the old one must not reach it.
    const auto it = m_assets.find(assetId);
    return it != m_assets.end() && it->second == asset;
}

std::optional<ImageMeta> SlideImages::metaOf(const QString& assetId)
{
    if (m_disposed)
        return std::nullopt;
    return entryFor(assetId).meta;
}

void SlideImages::tickGeneration()
{
    // Only the first lookup in a frame goes further, so a generation stands for one frame in which
    // pictures were looked up, and frames without lookups do not age the images.
    const int64_t frame = FrameCount::now();
    if (frame == m_lastFrame)
        return;
    if (m_lastFrame != -1)
        ++m_generation;
    m_lastFrame = frame;
    // A refusal counted since the last check makes this cache give up what it has not used lately.
    // The count is stored first, so each rise is acted on once.
    if (const uint64_t refusals = m_share.budget().refusals(); refusals != m_refusalsHeard) {
        m_refusalsHeard = refusals;
        yieldRoom();
    }
}

bool SlideImages::fits(const QString& assetId, const AssetEntry& asset, ImageLevel level) const
{
    if (!asset.meta)
        return true;
    // A level already held or on its way counts as fitting, so a lookup does not step down from an
    // image it has paid for.
    if (const auto it = asset.levels.find(level); it != asset.levels.end()) {
        if (!it->second->image.isNull() || it->second->loading)
            return true;
    }
    const ImageMeta scaled = scaledSize(*asset.meta, level);
    const int64_t need = estimatedBytes(scaled.width, scaled.height);
    int64_t sum = 0;
    for (const auto& [id, other] : m_assets) {
        if (id == assetId)
            continue;
        for (const auto& [otherLevel, entry] : other->levels) {
            // Only images used in this generation or the one before count against the newcomer: at
            // generation 10 those marked 9 or 10. Older ones can be released to make room.
            if (!entry->image.isNull() && entry->lastUsedGeneration >= m_generation - 1)
                sum += entry->bytes;
            if (entry->loading)
                sum += entry->estimate;
        }
    }
    return m_share.others() + sum + need <= m_share.budget().bytes();
}

bool SlideImages::lookup(const QString& assetId, ImageLevel level, ImageView& view)
{
    tickGeneration();
    view = ImageView{};
    if (m_disposed)
        return false;
    AssetEntry& asset = entryFor(assetId);
    if (asset.unavailable || !asset.meta)
        return false;
    // Steps down one level at a time, so full may end at medium; medium and small are not checked
    // against the budget.
    if (level == ImageLevel::full && !fits(assetId, asset, level))
        level = ImageLevel::large;
    if (level == ImageLevel::large && !fits(assetId, asset, level))
        level = ImageLevel::medium;
    view.wanted = level;

    std::shared_ptr<LevelEntry>& slot = asset.levels[level];
    if (!slot)
        slot = std::make_shared<LevelEntry>();
    const std::shared_ptr<LevelEntry> entry = slot;
    // A failed level is not tried again until invalidate replaces the asset. A released one is, so
    // a lookup brings back an evicted image.
    if (entry->image.isNull() && !entry->loading && !entry->failed)
        enqueue(assetId, m_assets.at(assetId), level, entry);

    LevelEntry* answer = nullptr;
    ImageLevel answerLevel = level;
    if (!entry->image.isNull()) {
        answer = entry.get();
    } else {
        for (const ImageLevel other : fallbackOrder(level)) {
            const auto it = asset.levels.find(other);
            if (it != asset.levels.end() && !it->second->image.isNull()) {
                answer = it->second.get();
                answerLevel = other;
                break;
            }
        }
    }
    if (answer) {
        // Marks the level actually shown, which may be a fallback, so that trim spares it for the
        // rest of this generation.
        answer->stamp = ++m_useClock;
        answer->lastUsedGeneration = m_generation;
        view.image = answer->image;
        view.level = answerLevel;
        view.source = asset.source;
        return true;
    }
    // One failed level does not condemn the picture; it becomes unavailable here only when every
    // level tried so far has failed.
    if (!asset.levels.empty() &&
        std::all_of(asset.levels.begin(), asset.levels.end(), [](const auto& l) { return l.second->failed; }))
        asset.unavailable = true;
    return false;
}

void SlideImages::enqueue(const QString& assetId, const std::shared_ptr<AssetEntry>& asset, ImageLevel level,
                          const std::shared_ptr<LevelEntry>& entry)
{
    if (asset->meta) {
        const ImageMeta scaled = scaledSize(*asset->meta, level);
        entry->estimate = estimatedBytes(scaled.width, scaled.height);
    }
    entry->loading = true;
    // Newest first, so what was asked for last loads before older requests that may have left the
    // screen.
    m_queue.push_front(LoadRequest{assetId, asset, level, entry});
    pump();
}

std::optional<SlideImages::LoadRequest> SlideImages::nextRequest()
{
    if (m_queue.empty())
        return std::nullopt;
    if (m_bigLoads == 0) {
        LoadRequest request = std::move(m_queue.front());
        m_queue.pop_front();
        return request;
    }
    // While a big load runs, smaller requests overtake queued big ones. If only big ones remain,
    // nothing starts until finishLoad frees the slot and pumps again.
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (!isBig(it->level)) {
            LoadRequest request = std::move(*it);
            m_queue.erase(it);
            return request;
        }
    }
    return std::nullopt;
}

void SlideImages::pump()
{
    while (m_activeLoads < kMaxActiveLoads && !m_queue.empty() && !m_disposed) {
        std::optional<LoadRequest> request = nextRequest();
        if (!request)
            return;
        if (!isCurrent(request->assetId, request->asset)) {
            request->entry->loading = false;
            continue;
        }
        // Makes room for the estimated size before the load starts, while the entry itself has no
        // image yet.
        trim(request->entry.get(), request->entry->estimate);
        // Both counters rise before load is called, because finishLoad lowers them and must find
        // them already raised.
        ++m_activeLoads;
        if (isBig(request->level))
            ++m_bigLoads;
        load(*request);
    }
}

void SlideImages::load(const LoadRequest& request)
{
    m_source.bytes(request.assetId, m_context.get(), [this, request](std::optional<QByteArray> bytes) {
        if (!bytes) {
            if (!m_disposed) {
                request.entry->failed = true;
                request.asset->unavailable = true;
            }
            // Called even without bytes, since only finishLoad gives the load slot back.
            finishLoad(request, PictureResult{});
            return;
        }
        m_decoder(std::move(*bytes), maxSide(request.level), m_context.get(),
                  [this, request](PictureResult result) { finishLoad(request, std::move(result)); });
    });
}

void SlideImages::finishLoad(const LoadRequest& request, PictureResult result)
{
    LevelEntry& entry = *request.entry;
    if (!result.source.isEmpty())
        request.asset->source = result.source;
    if (result.error) {
        try {
            std::rethrow_exception(result.error);
        } catch (const ImageOverPixelLimit&) {
            qDebug().noquote() << QStringLiteral("imagens: não decodificou (acima do teto de dimensões)");
            entry.failed = true;
            // The pixel limit concerns the picture itself, so the whole asset is given up. Other
            // errors fail just this level and leave the rest to be tried.
            if (!m_disposed)
                request.asset->unavailable = true;
        } catch (...) {
            qDebug().noquote() << QStringLiteral("imagens: não decodificou (") +
                                      PictureDecoder::errorTypeName(result.error) + QLatin1Char(')');
            entry.failed = true;
        }
    } else if (result.image.isNull() && !entry.failed) {
        // A decoder that answers neither an image nor an error failed all the same.
        entry.failed = true;
    }
    entry.loading = false;
    if (!m_disposed && isCurrent(request.assetId, request.asset)) {
        if (!result.image.isNull()) {
            ++m_decodeCount;
            release(entry); // a level decoded twice keeps only the newer image
            entry.image = std::move(result.image);
            // Charged from the decoded image's real size, not the estimate. The entry stores the
            // amount, so release later takes off exactly what was added here.
            entry.bytes = estimatedBytes(entry.image.width(), entry.image.height());
            entry.stamp = ++m_useClock;
            m_totalBytes += entry.bytes;
            m_share.add(entry.bytes);
            ++g_heldImages;
            g_heldBytes += entry.bytes;
            m_peakBytes = std::max(m_peakBytes, m_totalBytes);
            // The new image may not have been looked up yet and would itself be a candidate, so it
            // is passed as the one to keep.
            trim(&entry);
        }
        // Sent after failures too, so that the owner looks again and gets a fallback or the
        // unavailable state.
        changed(false);
    }
    // Otherwise the image is simply dropped here.
    --m_activeLoads;
    // The slots are given back for dropped results as well; otherwise stale loads would block the
    // queue for good.
    if (isBig(request.level))
        --m_bigLoads;
    pump();
}

void SlideImages::release(LevelEntry& entry)
{
    // Makes a second release harmless, so callers need not check first. QImage shares its pixels,
    // so a view still holding the image keeps it valid.
    if (entry.image.isNull())
        return;
    entry.image = QImage();
    m_totalBytes -= entry.bytes;
    m_share.remove(entry.bytes);
    --g_heldImages;
    g_heldBytes -= entry.bytes;
    entry.bytes = 0;
}

void SlideImages::trim(const LevelEntry* keep, int64_t reserve)
{
    // Passing the current generation spares every image already used in this frame, even if the
    // budget stays exceeded.
    releaseOldest(keep, reserve, m_generation);
}

void SlideImages::fitBudget()
{
    trim(nullptr);
}

void SlideImages::yieldRoom()
{
    if (m_disposed)
        return;
    for (auto& [id, asset] : m_assets)
        for (auto& [level, entry] : asset->levels)
            if (entry->lastUsedGeneration < m_generation - 1)
                release(*entry);
}

void SlideImages::releaseOldest(const LevelEntry* keep, int64_t reserve, int64_t usedBefore)
{
    const PictureBudget& budget = m_share.budget();
    if (budget.held() + reserve <= budget.bytes())
        return;
    std::vector<LevelEntry*> candidates;
    for (const QString& id : m_assetOrder) {
        // at throws for an unknown id, so m_assetOrder and m_assets must always list the same
        // assets.
        for (const auto& [level, entry] : m_assets.at(id)->levels) {
            if (!entry->image.isNull() && entry->lastUsedGeneration < usedBefore && entry.get() != keep)
                candidates.push_back(entry.get());
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const LevelEntry* a, const LevelEntry* b) { return a->stamp < b->stamp; });
    for (LevelEntry* entry : candidates) {
        // Checked before each release, so eviction stops as soon as the reserve fits. If the
        // candidates run out first, the budget remains exceeded.
        if (budget.held() + reserve <= budget.bytes())
            break;
        release(*entry);
    }
}

void SlideImages::changed(bool structural)
{
    // Calls made before the notice runs merge into one, and a single structural change makes the
    // whole notice structural.
    m_pendingStructural = m_pendingStructural || structural;
    if (m_notifyScheduled || m_disposed)
        return;
    m_notifyScheduled = true;
    queuedOn(m_context.get(), [this] {
        // Both flags are reset before onChanged, so a change made inside the handler schedules a
        // new notice.
        m_notifyScheduled = false;
        const bool pending = m_pendingStructural;
        m_pendingStructural = false;
        if (!m_disposed && onChanged)
            onChanged(pending);
    });
}

void SlideImages::invalidate(const QString& assetId)
{
    if (m_disposed)
        return;
    const auto it = m_assets.find(assetId);
    if (it == m_assets.end())
        return;
    // Released before the entry is erased, or its bytes would stay charged with nothing left to
    // release them.
    for (auto& [level, entry] : it->second->levels)
        release(*entry);
    m_assets.erase(it);
    m_assetOrder.erase(std::find(m_assetOrder.begin(), m_assetOrder.end(), assetId));
    (void)entryFor(assetId);
    changed(true);
}

ImageState SlideImages::stateOf(const QString& assetId) const
{
    const auto it = m_assets.find(assetId);
    // An id not seen yet reads as loading; unlike metaOf and lookup, this does not create an
    // entry.
    if (it == m_assets.end() || it->second->metaPending)
        return ImageState::loading;
    if (it->second->unavailable)
        return ImageState::unavailable;
    for (const auto& [level, entry] : it->second->levels) {
        if (!entry->image.isNull())
            return ImageState::ready;
    }
    return ImageState::loading;
}

int SlideImages::heldImages() const
{
    int count = 0;
    for (const auto& [id, asset] : m_assets) {
        for (const auto& [level, entry] : asset->levels)
            count += entry->image.isNull() ? 0 : 1;
    }
    return count;
}

SlideImagesTotals SlideImages::totals()
{
    // Three separate reads, so the numbers need not belong to the same moment if another thread is
    // changing them.
    return {g_liveCaches.load(), g_heldImages.load(), g_heldBytes.load()};
}

void SlideImages::dispose()
{
    if (m_disposed)
        return;
    --g_liveCaches;
    // Set before anything is cleared. Loads still running reach finishLoad while m_context lives,
    // see this flag and drop their images.
    m_disposed = true;
    onChanged = nullptr;
    m_source.unsubscribe(m_subscription);
    m_queue.clear();
    for (auto& [id, asset] : m_assets) {
        for (auto& [level, entry] : asset->levels)
            release(*entry);
    }
    m_assets.clear();
    m_assetOrder.clear();
}

// ---- SlideImagesResolver

ResolvedPicture SlideImagesResolver::operator()(const QString& assetId, double width, double height)
{
    const std::optional<ImageMeta> meta = m_images.metaOf(assetId);
    // Without meta the level hardly matters, since lookup then finds nothing to show; the asset
    // appears once its record arrives and onChanged prompts another try.
    const ImageLevel level = meta ? SlideImages::levelFor(meta->width, meta->height, width, height)
                                  : ImageLevel::medium;
    if (!m_images.lookup(assetId, level, m_view))
        return {};
    if (!m_view.source.isEmpty())
        return {m_view.image, m_view.source};
    // The recorded size serves only when both dimensions are known; otherwise the size stays empty
    // and the 4096 default does not pass for a real one.
    return {m_view.image, meta && meta->recorded ? QSize(meta->width, meta->height) : QSize()};
}

} // namespace pellavo::render
