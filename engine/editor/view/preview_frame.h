// The live preview of the chart and diagram dialogs: the edited object's draw list
// fitted into a box of the object's proportions (at least 0.2 wide per high, 16 : 9
// for an object without height), 8 pixels inside a rounded frame with the kit's
// border, on the background of the slide that holds the object (white off a slide).
// A preview with no object is an empty area of no size.
//
// The frame keeps what it painted: a new list that differs from the last one in a few
// ops (one value typed into a chart's grid) repaints only where those ops draw. What
// it kept without some heavy paths is painted again at its next paint, their rasters
// kept for it meanwhile (HeavyPathHold), so that it comes to show all of them.
#pragma once

#include "model/geometry/box.h"
#include "render/canvas/heavy_path_jobs.h"

#include <QImage>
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
    // Paints of the kept picture: all of it, or only where a new list changed it.
    [[nodiscard]] int wholePaints() const { return m_wholePaints; }
    [[nodiscard]] int partPaints() const { return m_partPaints; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Paints the frame and, under a clip to the given area of the list's space, the
    // content into the kept picture; the whole picture without an area.
    void paintKept(const std::optional<model::Box>& area);
    // Lets go of the list shown until now, dropped after the next frame.
    void retire(std::shared_ptr<const render::DrawList> list);

    std::unique_ptr<render::EditorPreviewPainter> m_painter;
    model::Box m_box{};
    uint32_t m_background = 0xFFFFFFFF;
    int m_repaintRequests = 0;
    int m_wholePaints = 0;
    int m_partPaints = 0;
    QImage m_kept;                         // the frame as last painted; null: paint it whole
    std::optional<model::Box> m_changed;   // where the kept picture is out of date
    std::shared_ptr<const render::DrawList> m_keptList;  // the list the kept picture shows, with m_changed
    int m_keptLeftOut = 0;                 // heavy paths the kept picture's last paint left out
    render::HeavyPathHold m_heavyPaths;
};

} // namespace pellavo::engine
