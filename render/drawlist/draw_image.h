// A picture drawn into the rectangle (0, 0, width, height) of its own space.
#pragma once

#include "model/geometry/affine.h"
#include "model/geometry/path_data.h"
#include "model/style/image_crop.h"
#include "render/drawlist/draw_op.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::render {

struct DrawImageSpec {
    QString assetId{};
    std::optional<QString> fallback{}; // asked when assetId cannot be supplied
    model::ImageCrop crop{};
    double width = 0;  // points
    double height = 0; // points
    model::Affine transform = model::Affine::identity; // own space to parent space
    double opacity = 1; // at 0 or below nothing is drawn
    std::optional<model::PathData> mask{};             // clip in the image's own space
    std::optional<std::vector<double>> colorMatrix{};  // 4 rows of 5, offsets in 0..255 units
};

class DrawImage final : public DrawOp {
public:
    static constexpr Kind kKind = Kind::image;

    DrawImage(std::optional<QString> sourceId, DrawImageSpec spec)
        : DrawOp(std::move(sourceId)), assetId(std::move(spec.assetId)), fallback(std::move(spec.fallback)),
          crop(spec.crop), width(spec.width), height(spec.height), transform(spec.transform),
          opacity(spec.opacity), mask(std::move(spec.mask)), colorMatrix(std::move(spec.colorMatrix))
    {
    }
    [[nodiscard]] static model::Ref<DrawImage> make(std::optional<QString> sourceId, DrawImageSpec spec)
    {
        return model::makeRef<DrawImage>(std::move(sourceId), std::move(spec));
    }

    const QString assetId;
    const std::optional<QString> fallback;
    const model::ImageCrop crop;
    const double width;
    const double height;
    const model::Affine transform;
    const double opacity;
    const std::optional<model::PathData> mask;
    const std::optional<std::vector<double>> colorMatrix;

    [[nodiscard]] Kind kind() const override { return kKind; }

protected:
    [[nodiscard]] model::Box computeBounds() const override;
};

} // namespace pellavo::render
