// One page of any presentation as a static picture at the page's aspect: the
// theme picker's and the dialogs' previews, and the master view's pages. The heavy
// paths its latest paint asked for are kept for it while it lives, however many
// the page has, so that it comes to be painted whole as their rasters arrive.
#pragma once

#include "model/document/presentation.h"
#include "render/backends/resolved_picture.h"
#include "render/canvas/heavy_path_jobs.h"

#include <QString>
#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

namespace pellavo::render {
class Canvas;
class DrawList;
class SlidePainter;
} // namespace pellavo::render

namespace pellavo::engine {
class EditorLabels;
}

namespace pellavo::core {

// What the editor draws over a page and a show never does: the prompts of empty
// placeholders and, on layouts and masters, a dashed outline around each
// placeholder. A layout's placeholders are empty, so without these its preview is
// a blank page. Null when the page is missing or the painter lays out no text.
[[nodiscard]] std::shared_ptr<const render::DrawList> pageMarks(const model::Presentation& presentation,
                                                                const QString& pageId, render::SlidePainter& renderer,
                                                                const engine::EditorLabels& labels);
// Paints marks over a page painted at `size` (its width spans the page).
void paintPageMarks(render::Canvas& canvas, const render::DrawList& marks, QSizeF size, double devicePixelRatio);

class SlidePreview : public QWidget {
public:
    // A non-empty label names the picture for screen readers.
    SlidePreview(model::Presentation presentation, QString slideId, render::SlidePainter& renderer,
                 const QString& label = {}, QWidget* parent = nullptr);
    ~SlidePreview() override;

    // Width over height of the slide; 16:9 for a slide without height.
    [[nodiscard]] double aspectRatio() const { return m_aspect; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

    // Draws the page's prompts and placeholder outlines over it, in these words;
    // they are worked out once, at the first paint.
    void showPrompts(std::shared_ptr<const engine::EditorLabels> labels);
    // Shows the page's pictures from pictures instead of placeholders.
    void showPictures(render::PictureResolver pictures);
    // Rounds the picture's corners (0: square).
    void setCornerRadius(double radius);
    // A hairline round the page, so that a white page shows on a white dialog; none by default.
    void setOutline(std::optional<QColor> colour);
    [[nodiscard]] double cornerRadius() const { return m_radius; }
    // The marks painted, once painted with prompts on; null before.
    [[nodiscard]] const std::shared_ptr<const render::DrawList>& marks() const { return m_marks; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    model::Presentation m_presentation;
    QString m_slideId;
    render::SlidePainter& m_renderer;
    double m_aspect;
    double m_radius = 0;
    std::optional<QColor> m_outline;
    std::shared_ptr<const engine::EditorLabels> m_labels;
    std::shared_ptr<const render::DrawList> m_marks;
    render::PictureResolver m_pictures;
    render::HeavyPathHold m_heavyPaths;
};

} // namespace pellavo::core
