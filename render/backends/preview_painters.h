// The small drawings of panels and dialogs: each painter holds what it shows and
// paints it on a canvas of the size the toolkit gives, whenever asked.
//
// Draw lists go through the shared painter without a picture resolver (pictures show
// as placeholders), except the master view's page, which shows the document's
// pictures.
#pragma once

#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"
#include "render/backends/draw_list_painter.h"
#include "render/drawlist/draw_op.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::render {

class BodyLayout;
class Canvas;
class DrawList;

// A slide fitted to the canvas width from its top-left corner. The master view's page
// passes the document's painter so that its pictures show.
class SlidePreviewPainter {
public:
    SlidePreviewPainter(std::shared_ptr<const DrawList> list, double devicePixelRatio,
                        DrawListPainter painter = DrawListPainter::previews())
        : m_list(std::move(list)), m_devicePixelRatio(devicePixelRatio), m_painter(std::move(painter))
    {
    }
    void paint(Canvas& canvas, QSizeF size) const;

private:
    std::shared_ptr<const DrawList> m_list;
    double m_devicePixelRatio;
    DrawListPainter m_painter;
};

// An object's ops fitted into the canvas by the box shown, at the top-left corner.
class EditorPreviewPainter {
public:
    EditorPreviewPainter(std::shared_ptr<const DrawList> list, model::Box box) : m_list(std::move(list)), m_box(box) {}
    void paint(Canvas& canvas, QSizeF size) const;
    // Unless previous holds the very same list and an equal box.
    [[nodiscard]] bool shouldRepaint(const EditorPreviewPainter& previous) const
    {
        return m_list != previous.m_list || m_box.x != previous.m_box.x || m_box.y != previous.m_box.y
            || m_box.width != previous.m_box.width || m_box.height != previous.m_box.height;
    }

private:
    std::shared_ptr<const DrawList> m_list;
    model::Box m_box;
};

// One page of an export as the export dialog shows it: the page centred with an
// 8-pixel margin, a soft shadow, the slides in their slots, then the page's own ops
// (rule lines, notes), all in grey when asked.
struct ExportPageSlot {
    int slideIndex = 0;
    model::Box box{}; // on the page, in points
};

class ExportPagePainter {
public:
    struct Page {
        double width = 0;  // points
        double height = 0;
        std::vector<ExportPageSlot> slideSlots; // "slots" is taken by Qt
        std::vector<DrawOpRef> pageOps; // rule lines and notes, in page points
    };
    // The draw list of a slide index, built once and kept by the caller's model.
    using SlideLists = std::function<std::shared_ptr<const DrawList>(int slideIndex)>;

    // Slides' pictures come from `pictures`; without one they are placeholders.
    ExportPagePainter(SlideLists slides, Page page, bool greyscale, bool frames, uint32_t shadowArgb,
                      double devicePixelRatio, PictureResolver pictures = {})
        : m_slides(std::move(slides)), m_page(std::move(page)), m_greyscale(greyscale), m_frames(frames),
          m_shadowArgb(shadowArgb), m_devicePixelRatio(devicePixelRatio), m_pictures(std::move(pictures))
    {
    }
    void paint(Canvas& canvas, QSizeF size) const;

    // Pixels per point of the page in a canvas of size: the page fitted with 8 pixels
    // on each side, 0.01 to 100.
    [[nodiscard]] static double pageScale(double pageWidth, double pageHeight, QSizeF size);

private:
    SlideLists m_slides;
    Page m_page;
    bool m_greyscale;
    bool m_frames;
    uint32_t m_shadowArgb;
    double m_devicePixelRatio;
    PictureResolver m_pictures;
};

// An icon of the picker: its path on a 24-unit grid stroked 2 units wide, round.
class IconPainter {
public:
    IconPainter(model::PathData icon, uint32_t argb) : m_icon(std::move(icon)), m_argb(argb) {}
    void paint(Canvas& canvas, QSizeF size) const;

private:
    model::PathData m_icon;
    uint32_t m_argb;
};

// The text of the body being edited, from its current layout's runs.
class BodyTextPainter {
public:
    BodyTextPainter(std::shared_ptr<const BodyLayout> layout, model::Affine toCanvas)
        : m_layout(std::move(layout)), m_toCanvas(toCanvas)
    {
    }
    void paint(Canvas& canvas, QSizeF size) const;

private:
    std::shared_ptr<const BodyLayout> m_layout;
    model::Affine m_toCanvas;
};

// The time ruler of the animation timeline: ticks every half second, labels every
// second (every two when seconds are closer than 28 pixels), the playhead.
class RulerPainter {
public:
    struct LabelStyle {
        QString family; // engine family name
        double size = 11;
        uint32_t argb = 0xFF000000;
    };
    struct Spec {
        double pixelsPerMs = 0.1;
        double spare = 0; // carried for the view, not used when painting
        std::optional<double> playheadMs{};
        uint32_t tickArgb = 0xFF000000;
        uint32_t playheadArgb = 0xFFFF0000;
        LabelStyle labelStyle{};
        std::function<QString(int ms)> label{};
        bool highlight = false;
    };

    explicit RulerPainter(Spec spec) : m_spec(std::move(spec)) {}
    void paint(Canvas& canvas, QSizeF size) const;

    // 1000 when a second is at least 28 pixels (or the scale is not a number), else 2000.
    [[nodiscard]] static int labelStepMs(double pixelsPerMs);

private:
    Spec m_spec;
};

// The slide-size dialog's sketch: the new slide, and the old content on it, scaled to
// fit or kept at its size from the top-left corner.
class SizePreviewPainter {
public:
    struct Colors {
        uint32_t slideArea = 0xFFFFFFFF;
        uint32_t outline = 0xFF000000;
        uint32_t content = 0xFF3060C0;
    };

    SizePreviewPainter(model::Vec2 currentEmu, model::Vec2 newEmu, bool scaleContent, Colors colors)
        : m_current(currentEmu), m_new(newEmu), m_scaleContent(scaleContent), m_colors(colors)
    {
    }
    void paint(Canvas& canvas, QSizeF size) const;

    // The slide rectangle and the content rectangle in a canvas of size; none when a
    // size is not positive.
    struct Layout {
        QRectF slide;
        QRectF content;
    };
    [[nodiscard]] std::optional<Layout> layout(QSizeF size) const;

private:
    model::Vec2 m_current;
    model::Vec2 m_new;
    bool m_scaleContent;
    Colors m_colors;
};

} // namespace pellavo::render
