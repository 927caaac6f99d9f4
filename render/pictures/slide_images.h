// The decoded pictures of one open document, at a resolution that suits where they
// are drawn, under a byte budget.
//
// Each picture asset (a MediaItem of kind image, by entity id) can be decoded at four
// levels of increasing longest side. A lookup never decodes or waits: it answers with
// the level asked for when held, else the nearest held level, else nothing, and
// queues the missing decode. Decodes run on the picture workers, two at a time per
// cache and at most one of them large or full; the newest request starts first, and
// small ones overtake large ones while a large one runs. When decodes or metadata
// arrive the cache calls `onChanged` once per burst, and the caller repaints.
//
// Its images are counted in the program's one picture budget (picture_budget.h)
// beside every other reader's. They are evicted least recently used first while
// the readers hold more than the budget, never while used in the current frame (a
// generation follows FrameCount), so the total may exceed the budget until the
// next frame; when another reader was refused room, the next frame lets go of
// what the last one did not draw. Large and full decodes are downgraded before
// they start when they would not fit beside what the last two generations used
// and what the other readers hold. Interface thread only.
#pragma once

#include "render/backends/resolved_picture.h"
#include "render/pictures/picture_budget.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QObject;

namespace pellavo::model {
class MediaItem;
class Presentation;
} // namespace pellavo::model

namespace pellavo::render {

struct PictureResult;

// Order fixed: ascending sides.
enum class ImageLevel : uint8_t { small, medium, large, full };

inline constexpr std::array<ImageLevel, 4> kImageLevels{ImageLevel::small, ImageLevel::medium, ImageLevel::large,
                                                        ImageLevel::full};

// The longest pixel side of a picture decoded at the level.
[[nodiscard]] constexpr int maxSide(ImageLevel level)
{
    switch (level) {
    case ImageLevel::small: return 256;
    case ImageLevel::medium: return 1024;
    case ImageLevel::large: return 2048;
    case ImageLevel::full: return 8192;
    }
    return 256;
}

enum class ImageState : uint8_t { loading, unavailable, ready };

struct ImageMeta {
    int width = 0;
    int height = 0;
    bool recorded = true; // false: the item records no size and the sides are a guess

    bool operator==(const ImageMeta&) const = default;
};

// The result of a lookup, reused from call to call.
struct ImageView {
    QImage image; // null when nothing was found
    std::optional<ImageLevel> level;
    std::optional<ImageLevel> wanted;
    QSize source; // the picture's own pixel size as its decodes told it; empty before
};

// Where the cache gets natural sizes and bytes of assets, and hears of changed bytes.
class MediaImageSource {
public:
    using PresentationOf = std::function<model::Presentation()>;
    using BytesDone = std::function<void(std::optional<QByteArray>)>;
    // Asynchronous: answers the item's bytes, or none, through the callback.
    using ReadBytes = std::function<void(const model::MediaItem& item, BytesDone done)>;

    MediaImageSource(PresentationOf presentationOf, ReadBytes readBytes);

    // The bytes of the MediaItem of that id, or none when there is no such item.
    // Always answers later, through a queued call on `context`'s thread.
    void bytes(const QString& assetId, QObject* context, BytesDone done) const;
    // The pixel size of a MediaItem of kind image (4096 for a side it does not
    // record, and then not recorded); none for any other entity or no entity.
    // Synchronous; may throw what presentationOf throws.
    [[nodiscard]] std::optional<ImageMeta> meta(const QString& assetId) const;

    // Tells every subscriber that the bytes of an asset changed.
    void announceChanged(const QString& assetId);
    int subscribe(std::function<void(const QString&)> listener);
    void unsubscribe(int id);

private:
    PresentationOf m_presentationOf;
    ReadBytes m_readBytes;
    std::map<int, std::function<void(const QString&)>> m_listeners;
    int m_nextListener = 1;
};

// Process-wide figures for the developer commands.
struct SlideImagesTotals {
    int64_t liveCaches = 0;
    int64_t images = 0;
    int64_t bytes = 0;
};

class SlideImages {
public:
    static constexpr int kMaxActiveLoads = 2;
    static constexpr int kMaxBigLoads = 1;

    // Starts a decode and answers on `context`'s thread (decodePicture by default).
    using Decoder = std::function<void(QByteArray bytes, int side, QObject* context,
                                       std::function<void(PictureResult)> done)>;

    explicit SlideImages(MediaImageSource& source, Decoder decoder = {},
                         PictureBudget& budget = PictureBudget::shared());
    ~SlideImages();
    SlideImages(const SlideImages&) = delete;
    SlideImages& operator=(const SlideImages&) = delete;

    // Called with true when metadata arrived or an asset was dropped, false when
    // decodes finished or failed; one call per burst.
    std::function<void(bool structural)> onChanged;

    // w × h × 16 / 3.
    [[nodiscard]] static int64_t estimatedBytes(int64_t width, int64_t height);
    [[nodiscard]] static ImageMeta scaledSize(const ImageMeta& meta, ImageLevel level);
    // The smallest level whose scaled picture covers 90% of the target on both
    // sides, or holds the picture whole; full when none does.
    [[nodiscard]] static ImageLevel levelFor(int width, int height, double targetWidth, double targetHeight);

    // The metadata of the asset, starting to read it on first use.
    [[nodiscard]] std::optional<ImageMeta> metaOf(const QString& assetId);
    // Fills `view` with the best held image for the level and queues what is missing.
    bool lookup(const QString& assetId, ImageLevel level, ImageView& view);
    [[nodiscard]] ImageState stateOf(const QString& assetId) const;
    // Drops a changed asset; its metadata is read again.
    void invalidate(const QString& assetId);
    // Lets go of images not used in this frame while the readers are over the
    // budget (its size changed).
    void fitBudget();
    void dispose();

    // The budget the images are counted in, shared with the other readers.
    [[nodiscard]] int64_t budget() const { return m_share.budget().bytes(); }
    [[nodiscard]] int64_t totalBytes() const { return m_totalBytes; }
    [[nodiscard]] int64_t peakBytes() const { return m_peakBytes; }
    [[nodiscard]] int64_t decodeCount() const { return m_decodeCount; }
    [[nodiscard]] int activeLoads() const { return m_activeLoads; }
    [[nodiscard]] int heldImages() const;
    [[nodiscard]] static SlideImagesTotals totals();

private:
    struct LevelEntry;
    struct AssetEntry;
    struct LoadRequest;

    AssetEntry& entryFor(const QString& assetId);
    void loadMeta(const QString& assetId, const std::shared_ptr<AssetEntry>& entry);
    void tickGeneration();
    bool fits(const QString& assetId, const AssetEntry& asset, ImageLevel level) const;
    void enqueue(const QString& assetId, const std::shared_ptr<AssetEntry>& asset, ImageLevel level,
                 const std::shared_ptr<LevelEntry>& entry);
    std::optional<LoadRequest> nextRequest();
    void pump();
    void load(const LoadRequest& request);
    void finishLoad(const LoadRequest& request, PictureResult result);
    void trim(const LevelEntry* keep, int64_t reserve = 0);
    // Lets go of the images the last frame did not draw: another reader was
    // refused room.
    void yieldRoom();
    // Releases the images last used before that generation, oldest first, but
    // `keep`, while the readers and `reserve` are over the budget.
    void releaseOldest(const LevelEntry* keep, int64_t reserve, int64_t usedBefore);
    void release(LevelEntry& entry);
    void changed(bool structural);
    [[nodiscard]] bool isCurrent(const QString& assetId, const std::shared_ptr<AssetEntry>& asset) const;

    MediaImageSource& m_source;
    Decoder m_decoder;
    std::unique_ptr<QObject> m_context; // queued answers; they die with the cache
    std::unordered_map<QString, std::shared_ptr<AssetEntry>> m_assets;
    std::vector<QString> m_assetOrder;
    std::deque<LoadRequest> m_queue;
    PictureBudget::Share m_share;
    uint64_t m_refusalsHeard = 0;
    int64_t m_totalBytes = 0;
    int64_t m_peakBytes = 0;
    int64_t m_decodeCount = 0;
    int m_activeLoads = 0;
    int m_bigLoads = 0;
    int64_t m_generation = 0;
    int64_t m_lastFrame = -1;
    int64_t m_useClock = 0;
    bool m_disposed = false;
    bool m_notifyScheduled = false;
    bool m_pendingStructural = false;
    int m_subscription = 0;
};

// The painter's picture lookup over one cache: asset id and the device-pixel size at
// which the whole, uncropped picture is drawn in; the decoded image or a null one,
// with the picture's own pixel size as its decodes told it as its source, or before
// any told it the size the item records.
class SlideImagesResolver {
public:
    explicit SlideImagesResolver(SlideImages& images) : m_images(images) {}
    ResolvedPicture operator()(const QString& assetId, double width, double height);

private:
    SlideImages& m_images;
    ImageView m_view;
};

} // namespace pellavo::render
