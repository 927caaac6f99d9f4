// How a draw-list path is filled: one colour, or a gradient laid out in a box.
//
// Draw lists carry no model values: colours are 32-bit ARGB integers (alpha in the
// top byte; an alpha of 0 is never drawn), lengths are points, and a gradient names
// its geometry through an angle or a centre relative to a box. Every backend (the
// canvas, the PDF writer) turns a fill into its own paint; the fills themselves are
// immutable and shared as Ref<DrawFill>.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/style/image_crop.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pellavo::render {

// One colour of a gradient. Stops keep the order their builder made them in; a
// backend sorts them by position before use, and equal positions in a row give a
// hard colour edge.
struct GradientStop {
    double position = 0; // nominally 0..1
    uint32_t argb = 0;

    bool operator==(const GradientStop&) const = default;
    [[nodiscard]] size_t hash() const;
};

// The space a fill is laid out in: the shape's own unrotated box, and the transform
// from that box's space to the path's space (so a rotated shape turns its gradient
// with it). A page background uses the page box and the identity.
struct FillSpace {
    model::Box box{};
    model::Affine transform = model::Affine::identity;

    bool operator==(const FillSpace&) const = default;
    [[nodiscard]] size_t hash() const;
};

class DrawFill {
public:
    enum class Kind : uint8_t { solid, linearGradient, radialGradient, image };

    virtual ~DrawFill() = default;
    DrawFill(const DrawFill&) = delete;
    DrawFill& operator=(const DrawFill&) = delete;

    [[nodiscard]] virtual Kind kind() const = 0;

    template <class T>
    [[nodiscard]] bool is() const { return kind() == T::kKind; }

    // Checked downcast; throws std::logic_error on a kind mismatch.
    template <class T>
    [[nodiscard]] const T& as() const
    {
        if (kind() != T::kKind)
            throw std::logic_error("draw fill kind mismatch");
        return static_cast<const T&>(*this);
    }

    // Same kind and equal fields (doubles compare as doubles: NaN is unequal).
    [[nodiscard]] bool operator==(const DrawFill& other) const;
    [[nodiscard]] virtual size_t hash() const = 0;

protected:
    DrawFill() = default;
    // other is of this kind.
    [[nodiscard]] virtual bool equalsSameKind(const DrawFill& other) const = 0;
};

class SolidFill final : public DrawFill {
public:
    static constexpr Kind kKind = Kind::solid;

    explicit SolidFill(uint32_t argb) : argb(argb) {}
    [[nodiscard]] static model::Ref<SolidFill> make(uint32_t argb) { return model::makeRef<SolidFill>(argb); }

    const uint32_t argb;

    [[nodiscard]] Kind kind() const override { return kKind; }
    [[nodiscard]] size_t hash() const override;

protected:
    [[nodiscard]] bool equalsSameKind(const DrawFill& other) const override;
};

// Colour changes along the direction (cos angle, sin angle) through the centre of
// the box, across the box's whole projected extent; the end colours continue beyond.
class LinearGradientFill final : public DrawFill {
public:
    static constexpr Kind kKind = Kind::linearGradient;

    LinearGradientFill(std::vector<GradientStop> stops, double angle, std::optional<FillSpace> space = std::nullopt)
        : stops(std::move(stops)), angle(angle), space(std::move(space))
    {
    }
    [[nodiscard]] static model::Ref<LinearGradientFill> make(std::vector<GradientStop> stops, double angle,
                                                             std::optional<FillSpace> space = std::nullopt)
    {
        return model::makeRef<LinearGradientFill>(std::move(stops), angle, std::move(space));
    }

    const std::vector<GradientStop> stops;
    const double angle; // degrees: 0 left to right, 90 top to bottom on screen
    const std::optional<FillSpace> space; // absent: the bounds of the filled path

    [[nodiscard]] Kind kind() const override { return kKind; }
    [[nodiscard]] size_t hash() const override;

protected:
    [[nodiscard]] bool equalsSameKind(const DrawFill& other) const override;
};

// Circles around (box x + width · centerX, box y + height · centerY); position 1 lies
// on the circle through the box corner farthest from the centre.
//
// Elliptical: position 1 lies on the ellipse around that centre with half axes of
// √2 · width / 2 and √2 · height / 2; the ellipses inside it have both half axes
// shortened by one length, down to the shorter axis's zero, which is position 0
// (a line across a wide box).
class RadialGradientFill final : public DrawFill {
public:
    static constexpr Kind kKind = Kind::radialGradient;

    RadialGradientFill(std::vector<GradientStop> stops, double centerX, double centerY,
                       std::optional<FillSpace> space = std::nullopt, bool elliptical = false)
        : stops(std::move(stops)), centerX(centerX), centerY(centerY), space(std::move(space)),
          elliptical(elliptical)
    {
    }
    [[nodiscard]] static model::Ref<RadialGradientFill> make(std::vector<GradientStop> stops, double centerX,
                                                             double centerY,
                                                             std::optional<FillSpace> space = std::nullopt,
                                                             bool elliptical = false)
    {
        return model::makeRef<RadialGradientFill>(std::move(stops), centerX, centerY, std::move(space), elliptical);
    }

    const std::vector<GradientStop> stops;
    const double centerX; // fractions of the box
    const double centerY;
    const std::optional<FillSpace> space; // absent: the bounds of the filled path
    const bool elliptical;

    [[nodiscard]] Kind kind() const override { return kKind; }
    [[nodiscard]] size_t hash() const override;

protected:
    [[nodiscard]] bool equalsSameKind(const DrawFill& other) const override;
};

// A picture cut to `crop`, stretched over the space box or tiled from its origin at
// `tileScale` points per source pixel, drawn at `opacity` and clipped to the path.
class ImageFill final : public DrawFill {
public:
    static constexpr Kind kKind = Kind::image;

    ImageFill(QString assetId, model::ImageCrop crop, bool tile, double tileScale, double opacity,
              std::optional<FillSpace> space = std::nullopt)
        : assetId(std::move(assetId)), crop(crop), tile(tile), tileScale(tileScale), opacity(opacity),
          space(std::move(space))
    {
    }
    [[nodiscard]] static model::Ref<ImageFill> make(QString assetId, model::ImageCrop crop, bool tile,
                                                    double tileScale, double opacity,
                                                    std::optional<FillSpace> space = std::nullopt)
    {
        return model::makeRef<ImageFill>(std::move(assetId), crop, tile, tileScale, opacity, std::move(space));
    }

    const QString assetId;
    const model::ImageCrop crop;
    const bool tile;
    const double tileScale; // points per source pixel when tiled
    const double opacity;   // 0..1
    const std::optional<FillSpace> space; // absent: the bounds of the filled path

    // The points one tile covers, width and height, for a picture of the given source
    // pixels: tileScale points a pixel, 0.75 (96 pixels an inch) when the fill gives
    // none, and never less than a thousandth of a point.
    [[nodiscard]] std::pair<double, double> tileSize(double sourceWidth, double sourceHeight) const;

    [[nodiscard]] Kind kind() const override { return kKind; }
    [[nodiscard]] size_t hash() const override;

protected:
    [[nodiscard]] bool equalsSameKind(const DrawFill& other) const override;
};

} // namespace pellavo::render
