// A group of ops composited as one layer: transformed, faded, clipped, shadowed.
#pragma once

#include "model/geometry/affine.h"
#include "model/geometry/path_data.h"
#include "render/drawlist/draw_op.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::render {

// The silhouette of the group's children in one colour, blurred and offset.
struct DrawShadow {
    uint32_t argb = 0;  // alpha already multiplied by the object's opacity
    double blur = 0;    // radius in points; 0 is sharp
    double dx = 0;
    double dy = 0;

    bool operator==(const DrawShadow&) const = default;
};

class DrawGroup final : public DrawOp {
public:
    static constexpr Kind kKind = Kind::group;

    DrawGroup(std::optional<QString> sourceId, std::vector<DrawOpRef> ops,
              std::optional<model::Affine> transform = std::nullopt, double opacity = 1,
              std::optional<model::PathData> clip = std::nullopt, std::optional<DrawShadow> shadow = std::nullopt)
        : DrawOp(std::move(sourceId)), ops(std::move(ops)), transform(transform), opacity(opacity),
          clip(std::move(clip)), shadow(shadow)
    {
    }
    template <class... Args>
    [[nodiscard]] static model::Ref<DrawGroup> make(Args&&... args)
    {
        return model::makeRef<DrawGroup>(std::forward<Args>(args)...);
    }

    const std::vector<DrawOpRef> ops;             // painter's order
    const std::optional<model::Affine> transform; // group space to parent; none is the identity
    const double opacity;                         // the children composited as one layer
    const std::optional<model::PathData> clip;    // in the group's space
    const std::optional<DrawShadow> shadow;       // drawn under the children

    [[nodiscard]] Kind kind() const override { return kKind; }

protected:
    [[nodiscard]] model::Box computeBounds() const override;
};

} // namespace pellavo::render
