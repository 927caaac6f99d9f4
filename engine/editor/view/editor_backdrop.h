// What the editor area shows beneath its marks: the shown container recorded once
// as pictures (the slide with its background, and the editor's own prompts and
// placeholder outlines), and, while the camera rests, one raster of the whole area
// at device resolution. A drag or a zoom never records the slide again; only a new
// pair of draw lists does.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/viewport/camera_pose.h"
#include "model/geometry/box.h"
#include "render/canvas/heavy_path_jobs.h"
#include "render/canvas/rect_shadow.h"

#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

namespace pellavo::render {
class CanvasPicture;
class DrawList;
class SlidePictures;
} // namespace pellavo::render

namespace pellavo::engine {

struct EditorAreaStyle;
struct EditorViewport;

class EditorBackdrop : public ChangeListeners {
public:
    // Over this many device pixels a side the area is never rasterised (256 MiB).
    static constexpr int kMaxRasterSide = 8192;
    using ImageMaker = std::function<QImage(QSize pixels)>;

    explicit EditorBackdrop(render::SlidePictures& pictures);
    ~EditorBackdrop();
    EditorBackdrop(const EditorBackdrop&) = delete;
    EditorBackdrop& operator=(const EditorBackdrop&) = delete;

    // Records both lists (none: nothing shown); the old pictures and raster go.
    // scale is the pixels per point the pictures are recorded for.
    void setLists(std::shared_ptr<const render::DrawList> slide, std::shared_ptr<const render::DrawList> editor,
                  double scale = 1);

    [[nodiscard]] const std::shared_ptr<const render::CanvasPicture>& slidePicture() const { return m_slidePicture; }
    [[nodiscard]] const std::shared_ptr<const render::CanvasPicture>& editorPicture() const { return m_editorPicture; }
    [[nodiscard]] const std::shared_ptr<const render::DrawList>& slideList() const { return m_slideList; }
    [[nodiscard]] const model::Box& pageBox() const { return m_pageBox; } // points
    [[nodiscard]] uint32_t background() const { return m_background; }
    [[nodiscard]] int64_t revision() const { return m_revision; }
    // Times the backdrop was recorded: each new pair of pictures counts once.
    [[nodiscard]] int64_t recordings() const { return m_recordings; }

    // The rasterised area, if any, with what it was made for.
    [[nodiscard]] const QImage& raster() const { return m_raster; }
    [[nodiscard]] const CameraPose& rasterPose() const { return m_rasterPose; }
    [[nodiscard]] QSizeF rasterSize() const { return m_rasterSize; }
    [[nodiscard]] double rasterRatio() const { return m_rasterRatio; }
    [[nodiscard]] int64_t rasterisations() const { return m_rasterisations; }
    // Heavy paths the raster was made without, their coverages not there yet.
    [[nodiscard]] int rasterLeftOut() const { return m_rasterLeftOut; }
    // Times paintPictures drew the slide's picture.
    [[nodiscard]] int64_t picturePaints() const { return m_picturePaints; }

    // Paints the area as the background painter does without its raster and grid:
    // area colour, shadow, slide and editor pictures at viewport. Answers the heavy
    // paths left out; the coverages it asked for are kept for the backdrop while it
    // lives, however many the slide has, so that the slide comes to be drawn whole.
    int paintPictures(QPainter& painter, const EditorViewport& viewport, QSizeF size,
                      const EditorAreaStyle& style) const;

    // Rasterises the area for pose and size at ratio device pixels per view pixel;
    // false when nothing was made: no slide, an empty or oversized area, or an image
    // that could not be allocated (the area then keeps painting the pictures).
    bool rasterise(const EditorViewport& viewport, QSizeF size, double ratio, const EditorAreaStyle& style);
    void dropRaster();
    // Where raster images come from; tests make allocations fail through it.
    void setImageMaker(ImageMaker maker) { m_makeImage = std::move(maker); }

    void dispose();

private:
    render::SlidePictures& m_pictures;
    std::shared_ptr<const render::DrawList> m_slideList;
    std::shared_ptr<const render::DrawList> m_editorList;
    std::shared_ptr<const render::CanvasPicture> m_slidePicture;
    std::shared_ptr<const render::CanvasPicture> m_editorPicture;
    model::Box m_pageBox{};
    uint32_t m_background = 0xFFFFFFFF;
    int64_t m_revision = 0;
    int64_t m_recordings = 0;
    QImage m_raster;
    CameraPose m_rasterPose{};
    QSizeF m_rasterSize{};
    double m_rasterRatio = 1;
    int64_t m_rasterisations = 0;
    int m_rasterLeftOut = 0;
    mutable int64_t m_picturePaints = 0;
    mutable render::HeavyPathHold m_heavyPaths;
    ImageMaker m_makeImage;
    mutable render::RectShadow m_shadow; // its blurred corner serves the next paints
};

} // namespace pellavo::engine
