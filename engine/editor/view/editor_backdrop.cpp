/*
 * Records a slide and its editor overlay as pictures, paints them through a camera, and can keep
 * the painted area as one image. setLists replaces the pictures and clears that image.
 * paintPictures does the drawing for both a direct paint and rasterise, which stores its image
 * together with the pose, size and ratio it was made for.
 */
#include "engine/editor/view/editor_backdrop.h"

#include "engine/editor/editor_viewport.h"
#include "engine/editor/view/editor_area_style.h"
#include "render/backends/slide_pictures.h"
#include "render/canvas/canvas.h"
#include "render/drawlist/draw_list.h"

#include <QPainter>

#include <cmath>

namespace pellavo::engine {

EditorBackdrop::EditorBackdrop(render::SlidePictures& pictures)
    : m_pictures(pictures), m_makeImage([](QSize pixels) { return QImage(pixels, QImage::Format_ARGB32_Premultiplied); })
{
}

EditorBackdrop::~EditorBackdrop() = default;

void EditorBackdrop::setLists(std::shared_ptr<const render::DrawList> slide,
                              std::shared_ptr<const render::DrawList> editor, double scale)
{
    m_slidePicture.reset();
    m_editorPicture.reset();
    m_raster = QImage();
    m_slideList = std::move(slide);
    // An overlay without ops is stored as null, so nothing is recorded for it and paintPictures
    // skips that step.
    m_editorList = editor && !editor->ops.empty() ? std::move(editor) : nullptr;
    if (m_slideList) {
        m_pageBox = m_slideList->box;
        m_background = m_slideList->background;
        const int before = m_pictures.recordings();
        m_slidePicture = m_pictures.recordList(m_slideList, scale);
        if (m_editorList) {
            // The ops object is the key of the recording: hold it as long as the list.
            auto ops = std::shared_ptr<const std::vector<render::DrawOpRef>>(m_editorList, &m_editorList->ops);
            m_editorPicture = m_pictures.recordOps(ops, scale);
        }
        // One recording of the backdrop, however many of its two pictures were new.
        if (m_pictures.recordings() != before)
            ++m_recordings;
        // Rises for each non-null slide, even if the recording count stayed the same; clearing the
        // slide leaves it alone.
        ++m_revision;
    } else {
        m_pageBox = {};
        m_background = 0xFFFFFFFF;
    }
    notifyListeners();
}

int EditorBackdrop::paintPictures(QPainter& painter, const EditorViewport& viewport, QSizeF size,
                                  const EditorAreaStyle& style) const
{
    const render::HeavyPathHold::Pass pass(m_heavyPaths);
    render::Canvas canvas(painter);
    canvas.fillRect(QRectF(QPointF(0, 0), size), style.areaBackground);
    if (!m_slidePicture)
        return 0;
    const double z = viewport.zoom;
    canvas.save();
    // Puts slide point (scrollX, scrollY) at the centre of the area. With a width of 800, scrollX
    // 360 and zoom 2 the shift is 400 - 720 = -320, so x = 360 lands at 720 - 320 = 400.
    canvas.translate(size.width() / 2 - viewport.scrollX * z, size.height() / 2 - viewport.scrollY * z);
    canvas.scale(z, z);
    const QRectF slide(m_pageBox.x, m_pageBox.y, m_pageBox.width, m_pageBox.height);
    // 1.5 px down, blurred by 6 px, at every zoom. A layer blurred at the size of
    // the slide would hold the first paint of a large area for tens of milliseconds.
    // An opaque slide hides the shadow's middle.
    const QRectF shadow = slide.translated(0, 1.5 / z);
    // Lengths are divided by z because the canvas is already scaled by it: at zoom 2, 6 / z is 3
    // points, again 6 px on screen. The layer is the fallback when m_shadow does not paint, and
    // its 20 px margin gives the blur room to fade.
    if (!m_shadow.paint(painter, shadow, 6 / z, style.slideShadow, qAlpha(m_background) < 255)) {
        if (canvas.saveLayer(render::LayerPaint{.blurSigma = 6 / z}, shadow.adjusted(-20 / z, -20 / z, 20 / z, 20 / z)))
            canvas.fillRect(shadow, style.slideShadow);
        canvas.restore();
    }
    canvas.fillRect(slide, m_background);
    canvas.drawPicture(m_slidePicture);
    ++m_picturePaints;
    if (m_editorPicture)
        canvas.drawPicture(m_editorPicture);
    canvas.restore();
    return canvas.heavyPathsLeftOut();
}

bool EditorBackdrop::rasterise(const EditorViewport& viewport, QSizeF size, double ratio, const EditorAreaStyle& style)
{
    // The negated comparisons also reject NaN, which a test for <= 0 would let through.
    if (!m_slidePicture || !(size.width() > 0) || !(size.height() > 0) || !(ratio > 0))
        return false;
    const CameraPose pose{viewport.scrollX, viewport.scrollY, viewport.zoom};
    // Style and left-out heavy paths are not compared, so an image that must change for either
    // reason has to be dropped first.
    if (!m_raster.isNull() && m_rasterPose == pose && m_rasterSize == size && m_rasterRatio == ratio)
        return true;
    const double w = std::ceil(size.width() * ratio);
    const double h = std::ceil(size.height() * ratio);
    // Compared as doubles, so a huge size is refused before the casts to int could overflow.
    if (w < 1 || h < 1 || w > kMaxRasterSide || h > kMaxRasterSide)
        return false;
    QImage image = m_makeImage(QSize(int(w), int(h)));
    if (image.isNull()) {
        // Out of memory for the image: the pictures still paint.
        dropRaster();
        return false;
    }
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is moved into m_raster. The ratio set
        // on the image lets paintPictures work in view pixels.
        QPainter painter(&image);
        m_rasterLeftOut = paintPictures(painter, viewport, size, style);
    }
    m_raster = std::move(image);
    m_rasterPose = pose;
    m_rasterSize = size;
    m_rasterRatio = ratio;
    ++m_rasterisations;
    notifyListeners();
    return true;
}

void EditorBackdrop::dropRaster()
{
    if (m_raster.isNull())
        return;
    m_raster = QImage();
    notifyListeners();
}

void EditorBackdrop::dispose()
{
    m_slidePicture.reset();
    m_editorPicture.reset();
    m_slideList.reset();
    m_editorList.reset();
    m_raster = QImage();
    ChangeListeners::dispose();
}

} // namespace pellavo::engine
