// One slide of any presentation as a static picture at the slide's aspect,
// for the theme picker and the new-presentation dialog.
#pragma once

#include "model/document/presentation.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace pellavo::render {
class DrawList;
class SlidePainter;
} // namespace pellavo::render

namespace pellavo::core {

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    model::Presentation m_presentation;
    QString m_slideId;
    render::SlidePainter& m_renderer;
    double m_aspect;
};

} // namespace pellavo::core
