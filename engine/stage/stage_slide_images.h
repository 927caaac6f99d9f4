// Slides prepared for the stage: each slide rendered once at a pixel scale and cut
// into layers in paint order. Every object the slide's animations act on becomes an
// actor with an image of its own, so a frame can move, scale, turn, fade and clip it;
// the operations between actors are merged into bands. A frame then draws a handful
// of images and never walks a draw list.
//
// The store keeps the prepared slides of one document revision, one per slide, and
// the failures of slides that could not be prepared: a failed slide is not tried
// again at the same scale. Preparing allocates a few images of up to the stage's
// pixel size; a failed allocation (a null image) is a failure like any other and no
// null image is ever kept. Given a worker, it prepares slides ahead on it: a
// slide prepared there is kept like one prepared here. Interface thread only.
#pragma once

#include "model/geometry/box.h"
#include "render/build/slide_fields.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
class StageAnimationSource;
} // namespace pellavo::model

namespace pellavo::render {
class FontRegistry;
class HeavyPathHold;
class SlidePainter;
class SlidePictures;
} // namespace pellavo::render

namespace pellavo::engine {

// A band (objectId empty) or an actor. rect and box are in the prepared slide's
// pixel space: origin at the slide's top-left corner, one unit per device pixel.
struct StageLayer {
    QImage image;
    QRect rect;
    QString objectId{}; // actors: the animated top-level object
    QRectF box{};       // actors: the object's rotated frame, the reference of clips and pivots

    [[nodiscard]] bool isActor() const { return !objectId.isEmpty(); }
};

// Which side, step and frozen time a transition composite was made for.
struct StageCompositeKey {
    QString side; // "out" or "in"
    int step = 0;
    std::optional<std::chrono::microseconds> frozen{};

    bool operator==(const StageCompositeKey&) const = default;
};

class StagePreparedSlide {
public:
    StagePreparedSlide(QString slideId, double scale, int pixelWidth, int pixelHeight, std::vector<StageLayer> layers);

    [[nodiscard]] const QString& slideId() const { return m_slideId; }
    [[nodiscard]] double scale() const { return m_scale; }
    [[nodiscard]] int pixelWidth() const { return m_pixelWidth; }
    [[nodiscard]] int pixelHeight() const { return m_pixelHeight; }
    // Never empty; the first is a band over the whole slide with its background.
    [[nodiscard]] const std::vector<StageLayer>& layers() const { return m_layers; }
    [[nodiscard]] bool isSingleBand() const { return m_layers.size() == 1 && !m_layers.front().isActor(); }

    // The whole-slide image kept for a transition side, when made for key.
    [[nodiscard]] const QImage* compositeFor(const StageCompositeKey& key) const;
    void setComposite(QImage image, StageCompositeKey key);
    // Composites made so far (a transition should make one per side).
    [[nodiscard]] int compositions() const { return m_compositions; }

    // Heavy paths left out because they were being rastered elsewhere (prepared on
    // the interface thread): the slide is shown for now and prepared again.
    [[nodiscard]] int heavyPathsLeftOut() const { return m_heavyLeftOut; }
    void setHeavyPathsLeftOut(int count) { m_heavyLeftOut = count; }

    // Releases the images once; a disposed slide is never drawn again.
    void dispose();
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

private:
    QString m_slideId;
    double m_scale;
    int m_pixelWidth;
    int m_pixelHeight;
    std::vector<StageLayer> m_layers;
    QImage m_composite;
    std::optional<StageCompositeKey> m_compositeKey;
    int m_compositions = 0;
    int m_heavyLeftOut = 0;
    bool m_disposed = false;
};

using StagePreparedRef = std::shared_ptr<StagePreparedSlide>;

// The rectangle of device pixels that covers box (points) on a slide at slideBox,
// at least one pixel each way.
[[nodiscard]] QRect pixelRectOf(const model::Box& box, const model::Box& slideBox, double scale);
// The object's rotated and flipped frame on the slide, in points; none when it
// cannot be resolved or placed.
[[nodiscard]] std::optional<model::Box> stageObjectBox(const model::Presentation& presentation,
                                                       const QString& objectId);

// The slide prepared at scale with renderer and pictures, every slide child that
// holds one of animatedIds cut out as an actor; throws when it cannot be prepared.
// Safe on any thread whose renderer and pictures are its own.
[[nodiscard]] StagePreparedRef prepareStageSlide(const model::Presentation& presentation, const QString& slideId,
                                                 double scale, const QSet<QString>& animatedIds,
                                                 render::SlidePainter& renderer, render::SlidePictures& pictures);

class StageSlideWorker;

class StageSlideImages {
public:
    // All three must outlive the store.
    StageSlideImages(render::SlidePainter& renderer, render::SlidePictures& pictures,
                     model::StageAnimationSource& animations);
    ~StageSlideImages();
    StageSlideImages(const StageSlideImages&) = delete;
    StageSlideImages& operator=(const StageSlideImages&) = delete;

    // The slide prepared at scale (scales within 1e-9 reuse it), prepared now when
    // needed; null when it fails now or failed before at exactly this scale. A new
    // revision clears everything first.
    [[nodiscard]] StagePreparedRef preparedFor(const model::Presentation& presentation, const QString& slideId,
                                               double scale);
    // The error of the slide's last failed preparation.
    [[nodiscard]] std::optional<QString> failureOf(const QString& slideId) const;
    // The prepared slide, without preparing.
    [[nodiscard]] StagePreparedRef find(const QString& slideId) const;
    // Disposes every prepared slide not kept.
    void prune(const QSet<QString>& keep);
    // Disposes everything and forgets every failure.
    void clear();

    // Told after every preparation attempt with the time it took (developer meters,
    // benches).
    using PreparationListener = std::function<void(const QString& slideId, std::chrono::microseconds took, bool ok)>;
    void setPreparationListener(PreparationListener listener) { m_listener = std::move(listener); }

    // Prepares slides ahead on a thread of its own that draws with these field texts
    // and registry (the interface thread's renderer's); registry outlives the store.
    void useWorker(render::FieldValues fieldValues, const render::FontRegistry& registry);
    [[nodiscard]] bool hasWorker() const { return bool(m_worker); }
    // Starts preparing the slide on the worker unless it is prepared at scale, on
    // its way at scale, or failed at exactly this scale; false without a worker.
    bool prepareAhead(const model::Presentation& presentation, const QString& slideId, double scale);
    // Whether the slide is on its way from the worker at scale.
    [[nodiscard]] bool isComing(const QString& slideId, double scale) const;
    // Told on the interface thread when a slide from the worker was kept or failed.
    void setArrivalListener(std::function<void(const QString& slideId)> listener) { m_arrived = std::move(listener); }

    [[nodiscard]] size_t preparedCount() const { return m_prepared.size(); }
    // Preparations attempted here (reuses, remembered failures and the worker's not counted).
    [[nodiscard]] int attempts() const { return m_attempts; }
    // Slides the worker prepared that were kept.
    [[nodiscard]] int preparedAhead() const { return m_preparedAhead; }

private:
    void keep(const QString& slideId, StagePreparedRef prepared);
    void fail(const QString& slideId, double scale, const QString& error);
    void arrived(const QString& slideId, double scale, uint64_t generation, StagePreparedRef prepared,
                 const std::optional<QString>& error, std::chrono::microseconds took);
    void adopt(const model::Presentation& presentation);
    void noteLeftOut(const model::Presentation& presentation, const QString& slideId, double scale);
    void listenForHeavyPaths();
    void heavyPathsArrived();

    render::SlidePainter& m_renderer;
    render::SlidePictures& m_pictures;
    model::StageAnimationSource& m_animations;
    std::map<QString, StagePreparedRef> m_prepared;
    std::map<QString, QString> m_failures;
    std::map<QString, double> m_failedScales;
    std::unique_ptr<model::Presentation> m_presentation; // held: its identity is never reused
    int m_attempts = 0;
    int m_preparedAhead = 0;
    PreparationListener m_listener;
    std::function<void(const QString&)> m_arrived;
    uint64_t m_generation = 1; // raised by clear(): the worker's older answers are dropped
    std::map<QString, double> m_coming;
    // The heavy paths of the slides prepared here without some, kept for them as they come.
    std::map<QString, std::unique_ptr<render::HeavyPathHold>> m_heavyHolds;
    std::optional<int> m_heavyListener;
    std::unique_ptr<StageSlideWorker> m_worker; // last: joined before the rest goes
};

} // namespace pellavo::engine
