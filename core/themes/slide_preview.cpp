/*
 * Shows one page as a widget that keeps its own presentation and paints it through a shared
 * renderer. Each paint fits the page's aspect into the widget, paints the slide, then the editor's
 * marks if prompts are on, and the outline last. The setters only store a value and ask for a
 * repaint. The marks are worked out during painting and kept until the prompts are set again.
 */
#include "core/themes/slide_preview.h"

#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/view/editor_draw_list.h"
#include "engine/editor/view/editor_labels.h"
#include "model/document/document_root.h"
#include "model/resolve/resolver.h"
#include "render/backends/draw_list_painter.h"
#include "render/backends/preview_painters.h"
#include "render/canvas/canvas.h"
#include "render/slide/slide_renderer.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pellavo::core {

namespace {

// The result is never zero, because heightForWidth and the painting divide by it. A missing root,
// a zero height or a zero width gives 16:9.
double aspectOf(const model::Presentation& presentation)
{
    constexpr double kWide = 16.0 / 9.0;
    const auto root = presentation.find<model::DocumentRoot>(model::Presentation::rootId());
    if (!root || root->slideSize().height == 0)
        return kWide;
    const double ratio = double(root->slideSize().width) / double(root->slideSize().height);
    return ratio == 0 ? kWide : ratio;
}

} // namespace

std::shared_ptr<const render::DrawList> pageMarks(const model::Presentation& presentation, const QString& pageId,
                                                  render::SlidePainter& renderer, const engine::EditorLabels& labels)
{
    // The marks need the text layouter, which is reached through SlideRenderer; with another
    // painter there are none.
    auto* slides = dynamic_cast<render::SlideRenderer*>(&renderer);
    if (!slides)
        return nullptr;
    const engine::EditorScene scene(presentation, pageId, std::make_shared<model::ResolveCache>());
    return engine::editorDrawList(scene, labels, slides->layouter());
}

void paintPageMarks(render::Canvas& canvas, const render::DrawList& marks, QSizeF size, double devicePixelRatio)
{
    const double pageWidth = marks.box.width;
    // A page 1280 wide shown at 320 gives 0.25. At a device pixel ratio of 2 the painter is told
    // 0.5, the true scale in device pixels.
    const double c = pageWidth == 0 ? 1 : size.width() / pageWidth;
    canvas.save();
    canvas.clipRect(QRectF(QPointF(0, 0), size));
    canvas.scale(c, c);
    render::DrawListPainter::previews().paintList(canvas, marks, false, c * devicePixelRatio);
    canvas.restore();
}

// The renderer is held by reference and must outlive the widget. The aspect is taken from the
// member, which is declared earlier and so already filled, and not from the moved-from parameter.
SlidePreview::SlidePreview(model::Presentation presentation, QString slideId, render::SlidePainter& renderer,
                           const QString& label, QWidget* parent)
    : QWidget(parent), m_presentation(std::move(presentation)), m_slideId(std::move(slideId)), m_renderer(renderer),
      m_aspect(aspectOf(m_presentation))
{
    if (!label.isEmpty())
        setAccessibleName(label);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Qt's layouts ask for heightForWidth only when the size policy carries this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

SlidePreview::~SlidePreview() = default;

int SlidePreview::heightForWidth(int width) const
{
    return int(std::lround(double(width) / m_aspect));
}

QSize SlidePreview::sizeHint() const
{
    return QSize(192, heightForWidth(192));
}

void SlidePreview::paintEvent(QPaintEvent*)
{
    // The largest box of the slide's aspect inside the widget, at its top left.
    double w = double(width());
    double h = w / m_aspect;
    // A 16:9 page in a widget of 320 by 100 would need a height of 180, so the height becomes 100
    // and the width about 177.8.
    if (h > double(height())) {
        h = double(height());
        w = h * m_aspect;
    }
    // No slide yet: the place is kept at the deck's aspect until the preview comes.
    if (m_slideId.isEmpty())
        return;
    const auto list = m_renderer.renderSlide(m_presentation, m_slideId);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath corners;
        corners.addRoundedRect(QRectF(0, 0, w, h), m_radius, m_radius);
        painter.setClipPath(corners);
    }
    // Lives until the end of the paint, so it spans both the slide and its marks.
    const render::HeavyPathHold::Pass pass(m_heavyPaths);
    render::Canvas canvas(painter);
    render::SlidePreviewPainter(list, devicePixelRatioF(),
                                m_pictures ? render::DrawListPainter(m_pictures) : render::DrawListPainter::previews())
        .paint(canvas, QSizeF(w, h));
    // Later paints reuse the result; a null one is tried again at the next paint.
    if (m_labels && !m_marks)
        m_marks = pageMarks(m_presentation, m_slideId, m_renderer, *m_labels);
    if (m_marks)
        paintPageMarks(canvas, *m_marks, QSizeF(w, h), devicePixelRatioF());
    if (m_outline) {
        // The rounded clip would shave the line's outer edge. The half-pixel inset keeps the
        // one-unit pen, centred on its path, wholly inside the page box.
        painter.setClipping(false);
        painter.setPen(QPen(*m_outline, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), m_radius, m_radius);
    }
}

void SlidePreview::showPictures(render::PictureResolver pictures)
{
    m_pictures = std::move(pictures);
    update();
}

void SlidePreview::setOutline(std::optional<QColor> colour)
{
    m_outline = colour;
    update();
}

void SlidePreview::setCornerRadius(double radius)
{
    m_radius = radius;
    update();
}

void SlidePreview::showPrompts(std::shared_ptr<const engine::EditorLabels> labels)
{
    m_labels = std::move(labels);
    // Marks made with the former words are dropped so that the next paint builds new ones; null
    // labels thus turn the prompts off.
    m_marks = nullptr;
    update();
}

} // namespace pellavo::core
