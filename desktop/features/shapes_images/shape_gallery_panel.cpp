#include "desktop/features/shapes_images/shape_gallery_panel.h"

#include "core/l10n/model_labels.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/hit_paths.h"
#include "model/shapes/shape_geometry.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/popovers/ux_popover.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellavo::desktop {

std::vector<ShapePreviewPath> shapePreviewPaths(const core::GalleryShape& shape, const QSizeF& size)
{
    const QString preset = shape.preset == QLatin1String("line") ? QStringLiteral("straightConnector1") : shape.preset;
    const auto geometry = model::PresetGeometry::make(preset);
    const model::ShapeOutline outline = geometry->outline(size.width(), size.height());
    const bool line = shape.category == core::ShapeCategory::lines;
    std::vector<ShapePreviewPath> out;
    for (const auto& part : outline.paths)
        out.push_back({engine::toPainterPath(part.path), !line && part.fillMode != model::PathFillMode::none,
                       part.stroke});
    return out;
}

ShapeTile::ShapeTile(core::GalleryShape shape, QString label, bool selected, std::function<void()> onTap,
                     QWidget* parent)
    : QWidget(parent), m_shape(std::move(shape)), m_selected(selected), m_onTap(std::move(onTap))
{
    setFixedSize(kSize, kSize);
    setObjectName(QStringLiteral("shape-tile:") + m_shape.preset);
    setToolTip(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
}

void ShapeTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto palette = ox::OxThemePalette::of(this);
    const QColor colour = palette.foreground.toQColor();
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_hover || hasFocus() || m_selected) {
        QColor light = colour;
        light.setAlphaF(0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(light);
        painter.drawRoundedRect(box, 4, 4);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette.accent.toQColor(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 4, 4);
    }
    const QSize area(kSize - 2 * kInset, kSize - 2 * kInset);
    if (m_pathsFor != area) {
        m_paths = shapePreviewPaths(m_shape, area);
        m_pathsFor = area;
    }
    painter.translate(kInset, kInset);
    QColor fill = colour;
    fill.setAlphaF(0.18);
    for (const auto& part : m_paths) {
        if (part.fill)
            painter.fillPath(part.path, fill);
        if (part.stroke)
            painter.strokePath(part.path, QPen(colour, 1.2));
    }
}

void ShapeTile::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ShapeTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void ShapeTile::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShapeTile::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void ShapeTile::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

ShapeGalleryPanel::ShapeGalleryPanel(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    setObjectName(QStringLiteral("shape-gallery"));
    const auto core = coreTextsOf(parent);
    const std::vector<core::GalleryShape>& shapes = m_props.shapes ? *m_props.shapes : core::ShapeGallery::all();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Tab goes from tile to tile; the column scrolls to each itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);
    for (int c = 0; c <= int(core::ShapeCategory::lines); ++c) {
        const auto category = core::ShapeCategory(c);
        std::vector<core::GalleryShape> members;
        for (const auto& shape : shapes)
            if (shape.category == category)
                members.push_back(shape);
        if (members.empty())
            continue;
        m_sections.push_back(category);
        auto* heading = new QLabel(core::shapeCategoryLabel(*core, model::ShapeCategory(c)), column);
        heading->setObjectName(QStringLiteral("shape-heading"));
        heading->setAccessibleDescription(QStringLiteral("heading"));
        layout->addWidget(heading);
        auto* grid = new QGridLayout();
        grid->setSpacing(4);
        grid->setAlignment(Qt::AlignLeft);
        for (size_t i = 0; i < members.size(); ++i) {
            const core::GalleryShape shape = members[i];
            auto* tile = new ShapeTile(shape, core::presetShapeName(*core, shape.preset),
                                       m_props.selected && *m_props.selected == shape.preset,
                                       [this, shape] {
                                           if (m_props.onPick)
                                               m_props.onPick(shape);
                                       },
                                       column);
            grid->addWidget(tile, int(i) / kColumns, int(i) % kColumns);
        }
        layout->addLayout(grid);
    }
    layout->addStretch(1);
    scroll->setWidget(column);
    outer->addWidget(scroll);
}

std::vector<ShapeTile*> ShapeGalleryPanel::tiles() const
{
    const auto found = findChildren<ShapeTile*>();
    return {found.begin(), found.end()};
}

model::Future<std::optional<core::GalleryShape>> showShapeGallery(QWidget* context, const std::optional<QString>& selected,
                                                                 const QString& title,
                                                                 std::optional<std::vector<core::GalleryShape>> shapes)
{
    auto picked = std::make_shared<std::optional<core::GalleryShape>>();
    return ux::showUxPopover(
               context,
               [=](QWidget* parent) -> QWidget* {
                   auto shown = std::make_shared<QPointer<ShapeGalleryPanel>>();
                   *shown = new ShapeGalleryPanel({.onPick =
                                                       [shown, picked](const core::GalleryShape& shape) {
                                                           *picked = shape;
                                                           if (*shown)
                                                               ux::uxPopRoute(*shown, QVariant(shape.preset));
                                                       },
                                                   .shapes = shapes,
                                                   .selected = selected},
                                                  parent);
                   (*shown)->setMinimumHeight(360);
                   return *shown;
               },
               title, 312)
        .then(context, [picked](const ox::RouteResult& result) -> std::optional<core::GalleryShape> {
            return result ? *picked : std::nullopt;
        });
}

} // namespace pellavo::desktop
