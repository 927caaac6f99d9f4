// The popover in which a preset shape is picked, to draw it or to change selected
// shapes into it: every gallery shape drawn as a small preview, by category.
#pragma once

#include "core/format/shape_gallery.h"
#include "model/base/future.h"

#include <QColor>
#include <QPainterPath>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::desktop {

// What a preview draws at a size: each outline path, filled (at 18 % of the
// colour) unless the shape is a line or the path is unfilled, stroked when the
// path is. "line" draws the "straightConnector1" outline.
struct ShapePreviewPath {
    QPainterPath path;
    bool fill = false;
    bool stroke = false;
};
[[nodiscard]] std::vector<ShapePreviewPath> shapePreviewPaths(const core::GalleryShape& shape, const QSizeF& size);

class ShapeTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 32;
    static constexpr int kInset = 6;

    ShapeTile(core::GalleryShape shape, QString label, bool selected, std::function<void()> onTap,
              QWidget* parent = nullptr);
    [[nodiscard]] const core::GalleryShape& shape() const { return m_shape; }
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Taken here, so a press never reaches the popover under the row.
    void mousePressEvent(class QMouseEvent* event) override;
    void mouseReleaseEvent(class QMouseEvent* event) override;
    void keyPressEvent(class QKeyEvent* event) override;
    void enterEvent(class QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    core::GalleryShape m_shape;
    bool m_selected;
    bool m_hover = false;
    std::function<void()> m_onTap;
    // Converted once per size and colour; a tile repaints only when either changes.
    QSize m_pathsFor;
    std::vector<ShapePreviewPath> m_paths;
};

class ShapeGalleryPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;

    struct Props {
        std::function<void(const core::GalleryShape&)> onPick{};
        // None: every gallery shape.
        std::optional<std::vector<core::GalleryShape>> shapes{};
        std::optional<QString> selected{};
    };
    explicit ShapeGalleryPanel(Props props, QWidget* parent = nullptr);

    // The categories shown, in order.
    [[nodiscard]] const std::vector<core::ShapeCategory>& sections() const { return m_sections; }
    [[nodiscard]] std::vector<ShapeTile*> tiles() const;

private:
    Props m_props;
    std::vector<core::ShapeCategory> m_sections;
};

// Opens the gallery in a 312 px popover under the context; the chosen shape, or
// none when it was closed otherwise.
model::Future<std::optional<core::GalleryShape>> showShapeGallery(
    QWidget* context, const std::optional<QString>& selected, const QString& title,
    std::optional<std::vector<core::GalleryShape>> shapes = std::nullopt);

} // namespace pellavo::desktop
