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

#include <cmath>

namespace pellavo::desktop {

namespace {
constexpr int kMargin = 32;
}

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
    if (auto session = m_session.lock())
        session->removeListener(m_listener);
}

void SlidePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ox::OxThemePalette::of(this).surfaceMuted.toQColor());
    auto session = m_session.lock();
    if (!session || session->closed())
        return;
    const model::DocumentState& state = session->state();
    const model::Presentation& deck = state.presentation();
    const auto slides = deck.slides();
    if (slides.empty())
        return;
    const QSize area = size() - QSize(2 * kMargin, 2 * kMargin);
    if (area.width() < 8 || area.height() < 8)
        return;
    if (m_image.isNull() || m_drawnRevision != state.revision() || m_drawnFor != size()) {
        render::SlideTextLayouter layouter(render::FontRegistry::shared());
        render::SlideRenderer renderer({}, layouter);
        const render::DrawListRef list = renderer.renderSlide(deck, slides.front()->id());
        const double scale = std::min(area.width() / list->box.width, area.height() / list->box.height);
        const qreal dpr = devicePixelRatioF();
        const int w = std::max(1, int(std::lround(list->box.width * scale * dpr)));
        const int h = std::max(1, int(std::lround(list->box.height * scale * dpr)));
        m_image = render::rasterise(*list, render::DrawListPainter(), w, h);
        m_image.setDevicePixelRatio(dpr);
        m_drawnRevision = state.revision();
        m_drawnFor = size();
    }
    const QSizeF shown = m_image.deviceIndependentSize();
    const QPointF at((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    p.fillRect(QRectF(at + QPointF(0, 2), shown), QColor(0, 0, 0, 40));
    p.drawImage(at, m_image);
}

} // namespace pellavo::desktop
