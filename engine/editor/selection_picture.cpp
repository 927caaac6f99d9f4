/*
 * Prepares a PNG of selected objects that is rendered when the returned function is called.
 * Bounds, ratio and document revision are taken from the controller up front, and the function
 * captures these instead of the controller, so it draws the objects as they stood at the time of
 * the request. It may be called more than once, and each call renders anew.
 */
#include "engine/editor/selection_picture.h"

#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "render/backends/draw_list_painter.h"
#include "render/canvas/canvas.h"
#include "render/slide/slide_renderer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

namespace {

constexpr double kPictureMargin = 2;     // points around the objects
constexpr double kPictureLongestSide = 4096;

} // namespace

PictureProducer selectionPicture(EditorController& controller, std::shared_ptr<render::SlidePainter> painter,
                                 SelectionPictureResolver resolver, double devicePixelRatio, const QStringList& ids)
{
    const auto bounds = controller.boundsOf(ids);
    // The result is then an empty function, which must be tested before it is called.
    if (!bounds || !painter)
        return nullptr;
    const model::Presentation revision = controller.document().current();
    const double ratio = std::max(2.0, devicePixelRatio);
    // Bounds are in EMU, 12700 to a point: x = 127000 and width = 254000 become x = 8 and width =
    // 24 with the margin.
    const model::Box box{bounds->x / 12700 - kPictureMargin, bounds->y / 12700 - kPictureMargin,
                         bounds->width / 12700 + 2 * kPictureMargin, bounds->height / 12700 + 2 * kPictureMargin};
    return [revision, painter = std::move(painter), resolver = std::move(resolver), ratio, box,
            ids]() -> std::optional<QByteArray> {
        // The negated comparisons also refuse a NaN size.
        if (ids.isEmpty() || !(box.width > 0) || !(box.height > 0))
            return std::nullopt;
        // A box 3000 points wide at ratio 2 would need 6000 pixels, so the scale drops to about
        // 1.37.
        const double scale = std::min(ratio, kPictureLongestSide / std::max(box.width, box.height));
        QImage image(int(std::ceil(box.width * scale)), int(std::ceil(box.height * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return std::nullopt;
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is written.
            QPainter qp(&image);
            qp.scale(scale, scale);
            qp.translate(-box.x, -box.y);
            render::Canvas canvas(qp);
            const render::DrawListPainter lists(resolver);
            for (const QString& id : ids) {
                // An id the revision lacks is skipped and the rest are still drawn.
                if (!revision.object(id))
                    continue;
                if (const auto list = painter->drawObject(revision, id))
                    lists.paintList(canvas, *list, false, scale);
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image) || bytes.isEmpty())
            return std::nullopt;
        return bytes;
    };
}

} // namespace pellavo::engine
