// The PDF export's prepass, run on the thread that feeds the writer (an export's
// job thread; it reads the font registry through one reading a page): it plans every picture at the size
// the export needs, rasterises group shadows, and plans every text run glyph by glyph
// (with patches for whatever the embedded fonts cannot carry, and its bars where the
// slide draws them). Its results are plain
// values that the writer consumes on a worker thread.
#pragma once

#include "model/geometry/affine.h"
#include "render/drawlist/draw_op.h"
#include "render/pdf/pdf_prepared.h"
#include "render/pictures/picture_budget.h"
#include "render/pictures/picture_decoder.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QPainter;

namespace pellavo::render {

class DrawGroup;
class DrawText;
class FontRegistry;
class ImageFill;
struct DrawTextRun;
struct OpenTypeInfo;

enum class PdfImageQuality : uint8_t { screen, dpi150, dpi300, original };

// Dots per inch of a quality; none for original (pictures at their own size).
[[nodiscard]] std::optional<int> resolutionOf(PdfImageQuality quality);

// Why a face is not embedded.
enum class PdfFontRefusal : uint8_t { notTrueType, restrictedLicense, noSubsetting, color, symbolCmap };

// The first reason that applies, or none: the face may be embedded as a subset.
[[nodiscard]] std::optional<PdfFontRefusal> pdfFontRefusal(const OpenTypeInfo& info);
[[nodiscard]] bool pdfFontAcceptable(const OpenTypeInfo& info);

// The bytes of a picture by its asset id; none when the session has none.
using PdfPictureSource = std::function<std::optional<QByteArray>(const QString& assetId)>;

// The faces metafile text is drawn with: PictureDecoder::registryFonts(), made on the
// interface thread. Without one, SVG pictures are drawn and metafiles are not.
using PdfDrawnFonts = PictureDecoder::FontMapping;

// A picture decoded for painting coverage, with the pixel size of its file (larger
// than the image's when decoding scaled it down): tiles are sized by the file's.
struct PdfDecodedPicture {
    QImage image;
    QSize source;
};

// The decoded pictures by asset id (null when absent).
using PdfDecodedPictures = std::function<const PdfDecodedPicture*(const QString&)>;

// Paints ops (in their own point space) on a painter already scaled to pixels. Only
// the coverage of what it paints is used: shadows take their colour from the shadow.
using PdfOpsPainter
    = std::function<void(QPainter& painter, const std::vector<DrawOpRef>& ops, const PdfDecodedPictures& pictures)>;

// The default painter: paths, strokes, pictures, picture fills (stretched or tiled,
// through their pixels' alpha), text and nested groups with their transforms, clips
// and opacity.
void paintOpsCoverage(QPainter& painter, const std::vector<DrawOpRef>& ops, const PdfDecodedPictures& pictures);

// The traversal the prepass and the writer agree on: ops in order, a group's shadow
// before its children. Sizes given to onImage are the points at which the whole
// source picture would be shown. A tiled picture fill goes to onTile instead, with
// the scale of the world at it: the whole picture is shown at the fill's tile size,
// which only the picture's pixel size tells.
struct PdfWalk {
    std::function<void(const QString& id, const std::optional<std::vector<double>>& matrix, double width,
                       double height)>
        onImage;
    std::function<void(const DrawText& op, const DrawTextRun& run, const model::Affine& world)> onRun;
    std::function<void(const DrawGroup& group, const model::Affine& world)> onShadow;
    std::function<void(const ImageFill& fill, double scale)> onTile;
};
void walkOps(const std::vector<DrawOpRef>& ops, const model::Affine& world, const PdfWalk& walk);

// "sem sombra": a shadow asked of an op that has none.
class PdfPrepassError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// True when the bytes start like a JPEG file.
[[nodiscard]] bool isJpeg(const QByteArray& bytes);
// Width and height from a PNG or JPEG header; none for anything else or a JPEG whose
// markers end before a frame header.
[[nodiscard]] std::optional<std::pair<int, int>> imagePixelSize(const QByteArray& bytes);
// Straight RGBA to grey in place (Rec. 709 weights), alpha kept.
void toGrey(QByteArray& rgba);

// The plan of one picture at a pixel limit on its long side, decoded and scaled
// (a JPEG file kept as it is where it may pass through); none when the bytes do not
// decode. A value of the bytes and the settings alone, so any thread may make it.
[[nodiscard]] std::optional<PdfImagePlan> planPicture(const QByteArray& bytes,
                                                      const std::optional<std::vector<double>>& matrix, int limit,
                                                      PdfImageQuality quality, bool grayscale,
                                                      std::optional<PdfDecodedPicture>* decoded = nullptr,
                                                      const PdfDrawnFonts* drawnFonts = nullptr);

// Picture plans and group shadows made ahead of the prepass on the threads that draw
// the slides and on idle "pellavo.pdfencode" threads beside them, so that a deck's
// pictures are decoded and scaled, and its shadows rasterised, several at once while
// the prepass, which writes them in order, takes them ready. A shadow is made for the very group and scale the prepass asks, with
// the prepass's own painter, so it is the patch the prepass would have made. A plan is made for the very key and
// pixel limit the prepass will ask (the same need from the same draw list), so a
// taken plan is the one the prepass would have made; one it asks at another limit it
// makes itself. The plans held ready and those being made are counted in the
// program's one picture budget and stay under their cap and the budget: past
// either, the prepass makes the rest. Safe from several threads.
class PdfPicturesAhead {
public:
    // Without a registry no shadow is made ahead.
    PdfPicturesAhead(PdfPictureSource pictures, PdfImageQuality quality, bool grayscale,
                     std::function<bool()> stopped = {}, int64_t cap = PictureBudget::kAheadBytes,
                     const FontRegistry* fonts = nullptr, PictureBudget& budget = PictureBudget::shared());

    // Plans the pictures of one slide's drawing (the slide at `position` in the
    // export, magnified pageScale times on its page) that nobody planned or claimed
    // yet, while the plans held stay under the budget, and makes its shadows: on the
    // calling thread and, beside it, on idle threads of pdfEncoders(), so that the
    // slide costs about its longest piece. Returns once all of it is made; only the
    // calling thread waits for the budget, so a helper never holds a thread the
    // writer may need.
    void offer(int position, const std::vector<DrawOpRef>& ops, double pageScale);
    // The plan made ahead for that key and limit, waited for while it is being made
    // (none inside: its bytes did not decode), and let go. None when there is none
    // to take: not offered, or offered and not begun, which the caller then makes
    // itself (it is claimed, so nobody makes it twice).
    [[nodiscard]] std::optional<std::optional<PdfImagePlan>> take(const QString& key, int limit);
    // The shadow made ahead for that group at that scale, waited for while it is being
    // made, and let go; none when there is none to take (as take()).
    [[nodiscard]] std::optional<std::optional<PdfRasterPatch>> takeShadow(const DrawGroup& group, double scale);
    // The slides up to `position` are prepared: plans offered for them that were not
    // taken (the prepass had a large enough plan already) are let go.
    void passed(int position);
    // The export is over: nothing more is planned, and what is held goes.
    void close();
    // The faces of metafile text, for the plans and shadows made from now on; set
    // before the first offer.
    void setDrawnFonts(PdfDrawnFonts fonts) { m_drawnFonts = std::move(fonts); }

    // A picture decoded whole, as shadows paint it, for a plan and a shadow of one
    // slide at once: the first asker decodes, the other waits for that decode and
    // takes the same pixels. Kept until its second asker comes or its slide (by
    // default the next the prepass prepares) is passed.
    [[nodiscard]] std::optional<PdfDecodedPicture> wholeOnce(const QString& id, const QByteArray& bytes,
                                                             std::optional<int> position = std::nullopt);
    // Whether a shadow of a slide offered paints the picture.
    [[nodiscard]] bool shadowPaints(const QString& id) const;

    // Plans made ahead and taken, for tests and benches.
    [[nodiscard]] int taken() const;
    [[nodiscard]] int64_t heldBytes() const;
    // The most held at once, plans in the making counted with what they hold.
    [[nodiscard]] int64_t peakBytes() const;
    // Pictures decoded ahead, for plans and for shadows, and those wholeOnce decoded.
    [[nodiscard]] int decodes() const;

private:
    enum class State : uint8_t { queued, running, done };
    // A plan or a shadow: made for the slide at `position`, queued until a thread
    // takes it up (or the prepass claims it), then running, then done.
    template <class T>
    struct Made {
        State state = State::queued;
        int position = 0;
        std::optional<T> value;
    };
    using Key = std::pair<QString, int>;
    // By the group's address, which the slide's drawing holds until its slide is
    // prepared (and passed), and the scale.
    using ShadowKey = std::pair<const DrawGroup*, double>;

    template <class K, class T>
    [[nodiscard]] std::optional<std::optional<T>> takeMade(std::map<K, Made<T>>& made, std::set<K>& known,
                                                           const K& key);
    template <class K, class T>
    void dropPassed(std::map<K, Made<T>>& made, int position);
    // Takes up a queued entry (true), or lets it go if the export stopped. Under the lock.
    template <class K, class T>
    [[nodiscard]] bool begin(std::map<K, Made<T>>& made, const K& key);
    // The entry a thread made: kept for the prepass unless it failed, its slide went
    // by meanwhile or the export closed. Under the lock.
    template <class K, class T>
    void settle(std::map<K, Made<T>>& made, const K& key, std::optional<T> value, bool failed);
    [[nodiscard]] bool stopping() const;
    // Counts bytes more as held, or fewer. Under the lock.
    void hold(int64_t bytes);
    void letGo(int64_t bytes);
    // Whether a plan of that estimate may be made now beside what is held. Under the lock.
    [[nodiscard]] bool roomFor(int64_t estimate);
    // One slide's plans, the decodes its shadows need and its shadows, shared by the
    // offering thread and the helpers it asks for.
    struct SlideWork;
    struct PlanWork;
    struct ShadowWork;
    // Takes up and makes the slide's work until none is left that this thread may
    // take: the offering thread waits on the budget and for what shadows need; a
    // helper takes only what can begin at once.
    void work(SlideWork& slide, bool offering);
    // Under the slide's lock: one plan of the picture is over, made or not.
    void planSettled(SlideWork& slide, const QString& id);
    // Makes a plan the work took up; false when it was not begun (claimed by the
    // prepass, or the export stopped). The offering thread waits on the budget first.
    [[nodiscard]] bool makePlan(SlideWork& slide, PlanWork& plan, bool offering);
    // A picture a shadow paints, decoded once for the slide (waiting for its plans,
    // whose decode it may be, and for another thread decoding it).
    [[nodiscard]] const PdfDecodedPicture* sharedPicture(SlideWork& slide, const QString& id);
    void makeShadow(SlideWork& slide, const ShadowWork& shadow);

    PdfPictureSource m_pictures;
    PdfImageQuality m_quality;
    bool m_grayscale;
    std::function<bool()> m_stopped;
    int64_t m_cap;
    PictureBudget::Share m_share;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::map<Key, Made<PdfImagePlan>> m_entries;
    std::set<Key> m_known; // offered or claimed once: never planned ahead again
    const FontRegistry* m_fonts;
    std::map<ShadowKey, Made<PdfRasterPatch>> m_shadows;
    std::set<ShadowKey> m_knownShadows;
    struct Whole {
        std::shared_future<std::optional<PdfDecodedPicture>> decode;
        int position = 0;
    };
    std::map<QString, Whole> m_wholes;
    std::set<QString> m_shadowed;
    int64_t m_held = 0;
    int64_t m_peak = 0;
    int m_passed = -1;
    bool m_closed = false;
    int m_taken = 0;
    std::atomic<int> m_decodes{0};
    PdfDrawnFonts m_drawnFonts;
};

class PdfPrepass {
public:
    PdfPrepass(bool grayscale, PdfPictureSource pictures, PdfImageQuality quality, const FontRegistry& fonts,
               PdfOpsPainter painter = paintOpsCoverage);
    ~PdfPrepass();
    PdfPrepass(const PdfPrepass&) = delete;
    PdfPrepass& operator=(const PdfPrepass&) = delete;

    // The plans of one list of ops. pageScale: how much the ops are magnified on the
    // page at most.
    [[nodiscard]] PdfPrepared prepare(const std::vector<DrawOpRef>& ops, double pageScale = 1.0);

    [[nodiscard]] PdfRunPlan planRun(const DrawTextRun& run, double scale);
    // A DrawGroup with a shadow; throws PdfPrepassError for any other op.
    [[nodiscard]] std::optional<PdfRasterPatch> shadowPatch(const DrawOp& op, double scale);
    void planImages(const std::vector<DrawOpRef>& ops, double pageScale);
    [[nodiscard]] std::optional<PdfImagePlan> planImage(const QString& id, const QByteArray& bytes,
                                                        const std::optional<std::vector<double>>& matrix,
                                                        int limit);

    // Pictures that could not be had or decoded, each once.
    [[nodiscard]] int missingImages() const { return int(m_failed.size()); }
    [[nodiscard]] const std::map<QString, QByteArray>& fonts() const { return m_fonts; }
    [[nodiscard]] const std::map<QString, PdfImagePlan>& imagePlans() const { return m_plans; }
    // The plans made since the last take, with their bytes. The prepass keeps only
    // their sizes, so that a later need of more pixels plans the picture again and
    // a smaller need plans nothing.
    [[nodiscard]] std::map<QString, PdfImagePlan> takeImagePlans();
    // Families refused, in the order met.
    [[nodiscard]] const std::vector<QString>& refusedFamilies() const { return m_refused; }
    [[nodiscard]] int rasterisedRuns() const { return m_rasterisedRuns; }
    // Releases the decoded pictures.
    void dispose();
    // The pictures shadows paint are taken from `pictures` instead of decoded here
    // (prepasses that share a slide's decodes).
    void sharePictures(PdfDecodedPictures pictures);
    // Pictures decoded here, for plans and for shadows (not those wholeOnce decoded).
    [[nodiscard]] int decodes() const { return m_decodeCount; }
    // Plans made ahead, taken where they fit; none (the default): every plan is made here.
    void setAhead(std::shared_ptr<PdfPicturesAhead> ahead) { m_ahead = std::move(ahead); }
    // The slide at that position in the export is prepared (for the plans made ahead).
    void slidePrepared(int position);
    // The faces of metafile text (drawn pictures are drawn as the image export draws them).
    void setDrawnFonts(PdfDrawnFonts fonts) { m_drawnFonts = std::move(fonts); }
    [[nodiscard]] const FontRegistry& registry() const { return m_registry; }

private:
    [[nodiscard]] const PdfDecodedPicture* decodedPicture(const QString& id);

    bool m_grayscale;
    PdfPictureSource m_pictures;
    PdfImageQuality m_quality;
    const FontRegistry& m_registry;
    PdfOpsPainter m_painter;
    std::map<QString, QByteArray> m_fonts;
    std::map<QString, PdfImagePlan> m_plans;
    std::set<QString> m_untaken; // keys of m_plans made since the last take
    // Pictures decoded for painting shadows, by id (none: could not be had).
    std::map<QString, std::optional<PdfDecodedPicture>> m_decoded;
    std::set<QString> m_failed;
    int m_rasterisedRuns = 0;
    int m_decodeCount = 0;
    std::vector<QString> m_refused;
    std::shared_ptr<PdfPicturesAhead> m_ahead;
    PdfDecodedPictures m_shared;
    PdfDrawnFonts m_drawnFonts;
    std::set<QString> m_drawn; // ids of drawn pictures planned
};

} // namespace pellavo::render
