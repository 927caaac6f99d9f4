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
// null image is ever kept. Interface thread only.
#pragma once

#include "model/geometry/box.h"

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

    [[nodiscard]] size_t preparedCount() const { return m_prepared.size(); }
    // Preparations attempted (reuses and remembered failures not counted).
    [[nodiscard]] int attempts() const { return m_attempts; }

private:
    [[nodiscard]] StagePreparedRef prepareSlide(const model::Presentation& presentation, const QString& slideId,
                                                double scale);

    render::SlidePainter& m_renderer;
    render::SlidePictures& m_pictures;
    model::StageAnimationSource& m_animations;
    std::map<QString, StagePreparedRef> m_prepared;
    std::map<QString, QString> m_failures;
    std::map<QString, double> m_failedScales;
    std::unique_ptr<model::Presentation> m_presentation; // held: its identity is never reused
    int m_attempts = 0;
    PreparationListener m_listener;
};

} // namespace pellavo::engine
