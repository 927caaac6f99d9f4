// The draw operation that fills and strokes one path, and the stroke it carries.
//
// Like every draw-list value these hold no model styling: widths are points,
// colours 32-bit ARGB. A DrawPath is immutable and shared as Ref<DrawPath>.
#pragma once

#include "model/base/once_memo.h"
#include "model/base/ref.h"
#include "model/geometry/box.h"
#include "model/geometry/path_data.h"
#include "render/drawlist/draw_fill.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::render {

enum class DrawCap : uint8_t { butt, round, square };
enum class DrawJoin : uint8_t { miter, round, bevel };
enum class DrawStrokeAlign : uint8_t { center, inside, outside };

struct DrawStroke {
    double width = 1;  // points
    uint32_t argb = 0; // an alpha of 0 is never drawn
    // Dash and gap lengths in points, alternating; none for a solid line.
    std::optional<std::vector<double>> dashes{};
    DrawCap cap = DrawCap::butt;
    DrawJoin join = DrawJoin::miter;
    DrawStrokeAlign alignment = DrawStrokeAlign::center;

    bool operator==(const DrawStroke&) const = default;
    [[nodiscard]] size_t hash() const;
};

class DrawPath {
public:
    DrawPath(QString ownerId, model::PathData path, model::Ref<DrawFill> fill = nullptr,
             std::optional<DrawStroke> stroke = std::nullopt)
        : ownerId(std::move(ownerId)), path(std::move(path)), fill(std::move(fill)), stroke(std::move(stroke))
    {
    }
    [[nodiscard]] static model::Ref<DrawPath> make(QString ownerId, model::PathData path,
                                                   model::Ref<DrawFill> fill = nullptr,
                                                   std::optional<DrawStroke> stroke = std::nullopt)
    {
        return model::makeRef<DrawPath>(std::move(ownerId), std::move(path), std::move(fill), std::move(stroke));
    }

    const QString ownerId;
    const model::PathData path;
    const model::Ref<DrawFill> fill;          // null: not filled
    const std::optional<DrawStroke> stroke;   // none: not stroked

    // The tight box of the path (without the stroke's width), computed on first use;
    // none for a path that draws nothing.
    [[nodiscard]] const std::optional<model::Box>& bounds() const;

private:
    model::OnceMemo<std::optional<model::Box>> m_bounds;
};

} // namespace pellavo::render
