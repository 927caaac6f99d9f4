/*
 * Shows the first slide of a session's document as a centred picture, rasterised in bands between
 * turns of the event loop. Painting drives the work: paintEvent compares the finished picture with
 * the session's revision and the widget's size and, when they differ, queues startDrawing. That
 * sets up a Drawing, and drawBand fills it, requeueing itself until the last row is done. Only
 * then does the result replace m_image and trigger a repaint, so the previous picture stays
 * visible meanwhile.
 */
#include "desktop/app/slide_preview.h"

#include "core/documents/document_session.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/backends/draw_list_painter.h"
#include "render/fonts/font_registry.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace pellavo::desktop {

namespace {
constexpr int kMargin = 32;
// Rows drawn per turn of the event loop, so a large slide never holds the
// window for long.
constexpr int kBandRows = 96;
} // namespace

// One picture in progress, with the revision and widget size it was begun for. Queued timers share
// ownership, so a replaced drawing lives until its last pending band has run.
struct SlidePreview::Drawing {
    render::DrawListRef list;
    QImage image;
    int nextRow = 0;
    qreal dpr = 1;
    int64_t revision = -1;
    QSize forSize;
};

SlidePreview::SlidePreview(std::shared_ptr<core::DocumentSession> session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("slide-preview"));
    if (session)
        m_listener = session->addListener([this] { update(); });
}

SlidePreview::~SlidePreview()
{
    // The listener captures this widget, so it must be removed if the session outlives it.
    if (auto session = m_session.lock())
        session->removeListener(m_listener);
}

void SlidePreview::startDrawing()
{
    auto session = m_session.lock();
    if (!session || session->closed())
        return;
    const model::DocumentState& state = session->state();
    const model::Presentation& deck = state.presentation();
    const auto slides = deck.slides();
    const QSize area = size() - QSize(2 * kMargin, 2 * kMargin);
    if (slides.empty() || area.width() < 8 || area.height() < 8)
        return;
    render::SlideTextLayouter layouter(render::FontRegistry::shared());
    render::SlideRenderer renderer({}, layouter);
    auto drawing = std::make_shared<Drawing>();
    drawing->list = renderer.renderSlide(deck, slides.front()->id());
    // The smaller ratio fits the whole slide. A 1024 by 640 widget leaves 960 by 576; a 1920 by
    // 1080 slide then scales by 0.5, and at a pixel ratio of 2 the image is 1920 by 1080 pixels.
    const double scale = std::min(area.width() / drawing->list->box.width, area.height() / drawing->list->box.height);
    const qreal dpr = devicePixelRatioF();
    const int w = std::max(1, int(std::lround(drawing->list->box.width * scale * dpr)));
    const int h = std::max(1, int(std::lround(drawing->list->box.height * scale * dpr)));
    drawing->image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    drawing->dpr = dpr;
    drawing->revision = state.revision();
    drawing->forSize = size();
    m_drawing = drawing;
    QTimer::singleShot(0, this, [this, drawing] { drawBand(drawing); });
}

void SlidePreview::drawBand(const std::shared_ptr<Drawing>& drawing)
{
    if (drawing != m_drawing)
        return; // a newer drawing replaced it
    // The last band may be shorter: 700 rows make seven bands of 96 and one of 28.
    const int rows = std::min(kBandRows, drawing->image.height() - drawing->nextRow);
    const QImage band = render::rasterise(*drawing->list, render::DrawListPainter(), drawing->image.width(), rows,
                                          drawing->image.width(), 0, drawing->nextRow);
    QPainter p(&drawing->image);
    // The new image's pixels start uninitialised, so the band must overwrite them, not blend with
    // them.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, drawing->nextRow), band);
    p.end();
    drawing->nextRow += rows;
    if (drawing->nextRow < drawing->image.height()) {
        QTimer::singleShot(0, this, [this, drawing] { drawBand(drawing); });
        return;
    }
    m_image = drawing->image;
    // Set only now, because the bands above are placed in device pixels.
    m_image.setDevicePixelRatio(drawing->dpr);
    m_drawnRevision = drawing->revision;
    m_drawnFor = drawing->forSize;
    m_drawing.reset();
    update();
}

void SlidePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ox::OxThemePalette::of(this).surfaceMuted.toQColor());
    auto session = m_session.lock();
    if (!session || session->closed())
        return;
    const bool stale = m_image.isNull() || m_drawnRevision != session->state().revision() || m_drawnFor != size();
    // Without this check, a repaint during drawing would start it over.
    const bool drawingCurrent = m_drawing && m_drawing->revision == session->state().revision()
        && m_drawing->forSize == size();
    if (stale && !drawingCurrent)
        QTimer::singleShot(0, this, [this] { startDrawing(); });
    if (m_image.isNull())
        return;
    // The last finished picture, centred, until the new one is complete.
    const QSizeF shown = m_image.deviceIndependentSize();
    const QPointF at((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    p.fillRect(QRectF(at + QPointF(0, 2), shown), QColor(0, 0, 0, 40));
    p.drawImage(at, m_image);
}

} // namespace pellavo::desktop
