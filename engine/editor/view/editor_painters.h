// The three layers of the editor area, bottom to top: the background (area, slide
// shadow, the recorded slide, the dot grid), the objects under a running gesture
// drawn live from pictures recorded once, and the marks (placeholder outlines,
// guides, selection frame and handles, snap marks, marquee, rulers). Each paints on
// a QPainter in view pixels over the whole area and names what makes it repaint;
// the area keeps each in its own cached layer.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/editor/view/editor_area_style.h"
#include "model/geometry/affine.h"
#include "model/objects/slide_object.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace pellavo::render {
class CanvasPicture;
class DrawList;
class ShadowCache;
class SlidePainter;
class SlidePictures;
} // namespace pellavo::render

namespace pellavo::engine {

class EditorBackdrop;
class EditorController;
class EditorScene;

// The dot grid's step in EMU: spacing doubled until dots lie 6 view pixels apart,
// at most 1024 times.
[[nodiscard]] double gridStep(double spacing, double zoom);
// The grid's dots in view pixels over the slide's part of a view of size; empty
// above 200000 dots.
[[nodiscard]] std::vector<QPointF> gridDots(const EditorController& controller, QSizeF size);

// Repaints on the camera, the backdrop and the view options.
class EditorBackgroundPainter {
public:
    EditorBackgroundPainter(EditorController& controller, EditorBackdrop& backdrop, const EditorAreaStyle& style)
        : m_controller(controller), m_backdrop(backdrop), m_style(style)
    {
    }
    void paint(QPainter& painter, QSizeF size) const;
    // Paints served by the raster alone (grid aside).
    [[nodiscard]] int64_t rasterPaints() const { return m_rasterPaints; }

private:
    EditorController& m_controller;
    EditorBackdrop& m_backdrop;
    EditorAreaStyle m_style;
    mutable int64_t m_rasterPaints = 0;
};

// The objects under a gesture, one picture each, moved by a transform while only
// their placement changes. Repaints on the camera, the revision and the active ids.
class EditorActivePainter {
public:
    EditorActivePainter(EditorController& controller, render::SlidePainter& renderer,
                        render::SlidePictures& pictures);
    ~EditorActivePainter();
    EditorActivePainter(const EditorActivePainter&) = delete;
    EditorActivePainter& operator=(const EditorActivePainter&) = delete;

    void paint(QPainter& painter, QSizeF size);
    // Lets go of every recording.
    void release();
    // When the active objects stand where the last paint drew them and only some of
    // their ops changed (the text typed into a box): the view pixels those ops drew
    // and draw now, which a paint under a clip to them repaints with the very pixels
    // of a whole paint (a shadow is blurred there only). None when the next paint
    // has to draw them whole. The new lists are kept for that paint.
    [[nodiscard]] std::optional<QRectF> changedPart();

    // Paints that drew an object anew from its list (recorded, or straight under the
    // clip of what changed), and paints that took its picture.
    [[nodiscard]] int64_t recorded() const { return m_recorded; } // "ativaRegravou"
    [[nodiscard]] int64_t reused() const { return m_reused; }     // "ativaReusou"
    [[nodiscard]] size_t recordingCount() const { return m_recordings.size(); }
    // The view pixels the last paint may have touched; empty when it drew nothing.
    [[nodiscard]] const QRectF& lastBounds() const { return m_lastBounds; }
    // The view pixels a paint of the controller's active objects may touch now, as
    // lastBounds will say after it: what an edit of them has to repaint.
    [[nodiscard]] static QRectF coverage(EditorController& controller);

private:
    struct Recording {
        std::shared_ptr<const render::DrawList> list;
        std::shared_ptr<const render::CanvasPicture> picture;
        model::Ref<model::SlideObject> object;
        model::Affine placement; // local box to slide EMU when recorded
        bool clippedGroup = false;
        QRectF bounds; // points, the visual bounds when recorded
        // The picture played once into pixels, for moves that only translate it:
        // blurred shadows and glows are not worked out again on every frame.
        QImage sprite;
        QRectF spriteBox; // points
        double spriteScale = 0;
    };
    static bool ensureSprite(Recording& recording, double scale);
    // The list played into a picture at zoom; clippedGroup tells whether it clips a group.
    [[nodiscard]] std::shared_ptr<const render::CanvasPicture> record(const std::shared_ptr<const render::DrawList>& list,
                                                                      double zoom, bool& clippedGroup) const;

    EditorController& m_controller;
    render::SlidePainter& m_renderer;
    render::SlidePictures& m_pictures;
    std::unordered_map<QString, Recording> m_recordings;
    // Lists changedPart built for the next paint, by object, and the scene they show.
    std::unordered_map<QString, std::shared_ptr<const render::DrawList>> m_next;
    std::shared_ptr<const EditorScene> m_nextScene;
    // The shadows of the objects as a paint under a clip blurred them whole, for the
    // next keys' paints at the same place: a key does not blur them again.
    std::shared_ptr<render::ShadowCache> m_shadows;
    QRectF m_lastBounds;
    int64_t m_recorded = 0;
    int64_t m_reused = 0;
};

// Marks in view pixels, the same size at every zoom. Repaints on the camera, the
// overlay, the selection, the revision, the view options, the guides and the slide.
class EditorOverlayPainter {
public:
    EditorOverlayPainter(EditorController& controller, const EditorAreaStyle& style)
        : m_controller(controller), m_style(style)
    {
    }
    void paint(QPainter& painter, QSizeF size) const;
    // Ruler ticks drawn by the last paint (0 with rulers hidden).
    [[nodiscard]] int lastRulerTicks() const { return m_lastRulerTicks; }

private:
    void paintRulers(QPainter& painter, QSizeF size) const;

    EditorController& m_controller;
    EditorAreaStyle m_style;
    mutable int m_lastRulerTicks = 0;
};

} // namespace pellavo::engine
