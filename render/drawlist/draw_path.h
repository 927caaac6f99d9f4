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
#include "render/drawlist/draw_op.h"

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

class DrawPath final : public DrawOp {
public:
    static constexpr Kind kKind = Kind::path;

    // An empty ownerId means the op has no source object.
    DrawPath(const QString& ownerId, model::PathData path, model::Ref<DrawFill> fill = nullptr,
             std::optional<DrawStroke> stroke = std::nullopt)
        : DrawOp(ownerId.isEmpty() ? std::nullopt : std::optional<QString>(ownerId)), path(std::move(path)),
          fill(std::move(fill)), stroke(std::move(stroke))
    {
    }
    [[nodiscard]] static model::Ref<DrawPath> make(const QString& ownerId, model::PathData path,
                                                   model::Ref<DrawFill> fill = nullptr,
                                                   std::optional<DrawStroke> stroke = std::nullopt)
    {
        return model::makeRef<DrawPath>(ownerId, std::move(path), std::move(fill), std::move(stroke));
    }

    const model::PathData path;
    const model::Ref<DrawFill> fill;          // null: not filled
    const std::optional<DrawStroke> stroke;   // none: not stroked

    [[nodiscard]] Kind kind() const override { return kKind; }

    // The tight box of the path (without the stroke's width), computed on first use;
    // none for a path that draws nothing.
    [[nodiscard]] const std::optional<model::Box>& pathBounds() const;

protected:
    // The path's tight box (the empty box without points), grown by the part of the
    // stroke outside the path plus one point of anti-aliasing.
    [[nodiscard]] model::Box computeBounds() const override;

private:
    model::OnceMemo<std::optional<model::Box>> m_pathBounds;
};

} // namespace pellavo::render
