// The live preview of the chart and diagram dialogs: the edited object's draw list
// fitted into a box of the object's proportions (at least 0.2 wide per high, 16 : 9
// for an object without height), 8 pixels inside a rounded frame with the kit's
// border, on the background of the slide that holds the object (white off a slide).
// A preview with no object is an empty area of no size.
#pragma once

#include "model/geometry/box.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace pellavo::render {
class DrawList;
class EditorPreviewPainter;
} // namespace pellavo::render

namespace pellavo::engine {

class PreviewFrame final : public QWidget {
public:
    static constexpr double kPadding = 8;
    static constexpr double kRadius = 4;
    static constexpr double kMinAspect = 0.2;

    explicit PreviewFrame(QWidget* parent = nullptr);
    ~PreviewFrame() override;

    // None: no object to show. slideBackground: ARGB of the holding slide's list.
    void setPreview(std::shared_ptr<const render::DrawList> list, model::Box box,
                    std::optional<uint32_t> slideBackground);
    void clearPreview();

    // Width over height of the painted box.
    [[nodiscard]] double aspect() const;
    // Where the object is painted, inside the padding.
    [[nodiscard]] QRectF contentRect() const;
    [[nodiscard]] int repaintRequests() const { return m_repaintRequests; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<render::EditorPreviewPainter> m_painter;
    model::Box m_box{};
    uint32_t m_background = 0xFFFFFFFF;
    int m_repaintRequests = 0;
};

} // namespace pellavo::engine
