// Fills of shapes, lines, backgrounds and table cells.
//
// A null Ref<Fill> means "inherit"; NoFill means "paint nothing" and stops
// inheritance. Fills are immutable and shared; the operations that rewrite colours
// or media ids return the very same pointer when nothing changes. These are model
// fills; draw lists have their own settled fill types.
#pragma once

#include "model/base/ref.h"
#include "model/style/color.h"
#include "model/style/image_crop.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pellavo::model {

class ColorMap;
class ThemeColors;

// Maps the media id of a picture to another id (pasting into another document).
using MediaIdMap = std::function<QString(const QString&)>;

enum class GradientKind : uint8_t { linear, radial };
enum class PictureFillMode : uint8_t { stretch, tile };

[[nodiscard]] QString gradientKindName(GradientKind kind);
[[nodiscard]] QString pictureFillModeName(PictureFillMode mode);
[[nodiscard]] std::optional<GradientKind> gradientKindFromName(QStringView name);
[[nodiscard]] std::optional<PictureFillMode> pictureFillModeFromName(QStringView name);
[[nodiscard]] QString toString(GradientKind kind);     // "GradientKind.linear"
[[nodiscard]] QString toString(PictureFillMode mode); // "PictureFillMode.tile"

class NoFill;
class ColorFill;
class GradientFill;
class PictureFill;

class Fill {
public:
    enum class Kind : uint8_t { noFill, color, gradient, picture };

    virtual ~Fill() = default;

    [[nodiscard]] virtual Kind kind() const = 0;

    template <class T>
    [[nodiscard]] bool is() const { return kind() == T::kKind; }

    // Checked downcast; throws std::logic_error on a kind mismatch.
    template <class T>
    [[nodiscard]] const T& as() const
    {
        if (kind() != T::kKind)
            throw std::logic_error("fill kind mismatch");
        return static_cast<const T&>(*this);
    }

    // The media items the fill shows: a picture fill's id, nothing for the others.
    [[nodiscard]] virtual QStringList mediaIds() const { return {}; }

    // A picture fill with its media id passed through mapId; the same pointer for
    // every other fill, for null, and when the id maps to itself.
    [[nodiscard]] static Ref<Fill> withMediaId(const Ref<Fill>& fill, const MediaIdMap& mapId);

    // Theme colours replaced by the fixed colours they stand for. A colour fill
    // that is already fixed, a picture fill, NoFill and null come back as they are;
    // a gradient always comes back new.
    [[nodiscard]] static Ref<Fill> withFixedColors(const Ref<Fill>& fill, const ThemeColors& colors,
                                                   const ColorMap& map);

    // Same kind and equal fields; every NoFill equals every other.
    [[nodiscard]] bool operator==(const Fill& other) const;
    [[nodiscard]] virtual size_t hash() const = 0;
    [[nodiscard]] virtual QString toString() const = 0;

protected:
    Fill() = default;
    Fill(const Fill&) = default;
    Fill& operator=(const Fill&) = default;
};

// Equality of two possibly absent fills, by value.
[[nodiscard]] inline bool fillEquals(const Ref<Fill>& a, const Ref<Fill>& b)
{
    return refEquals(a, b);
}

// No paint at all.
class NoFill final : public Fill {
public:
    static constexpr Kind kKind = Kind::noFill;

    // The shared instance; other instances are equal to it.
    [[nodiscard]] static const Ref<NoFill>& instance();

    [[nodiscard]] Kind kind() const override { return kKind; }
    bool operator==(const NoFill&) const { return true; }
    [[nodiscard]] size_t hash() const override; // a fixed constant
    [[nodiscard]] QString toString() const override { return QStringLiteral("NoFill"); }
};

class ColorFill final : public Fill {
public:
    static constexpr Kind kKind = Kind::color;

    explicit ColorFill(Ref<ColorValue> color) : color(std::move(color)) {}
    [[nodiscard]] static Ref<ColorFill> make(Ref<ColorValue> color)
    {
        return makeRef<ColorFill>(std::move(color));
    }

    [[nodiscard]] Kind kind() const override { return kKind; }
    bool operator==(const ColorFill& o) const { return colorEquals(color, o.color); }
    // The colour's hash alone.
    [[nodiscard]] size_t hash() const override;
    // "ColorFill(FixedColor(#ff0000))"
    [[nodiscard]] QString toString() const override;

    Ref<ColorValue> color;
};

// One colour of a gradient at a position 0..1 along it.
struct ColorStop {
    double position = 0.0;
    Ref<ColorValue> color = nullptr;

    bool operator==(const ColorStop& o) const { return position == o.position && colorEquals(color, o.color); }
    [[nodiscard]] size_t hash() const;
    // "ColorStop(0.5, FixedColor(#ff0000))"
    [[nodiscard]] QString toString() const;
};

class GradientFill final : public Fill {
public:
    static constexpr Kind kKind = Kind::gradient;

    // angle: degrees in [0, 360), direction of a linear gradient (0 for radial);
    // centerX/centerY: fractions of the filled box, centre of a radial gradient
    // (0.5 for linear); elliptical: a radial gradient drawn on ellipses of the
    // box's proportions rather than on circles.
    GradientFill(GradientKind kind, std::vector<ColorStop> stops, double angle, double centerX, double centerY,
                 bool elliptical = false)
        : gradientKind(kind), stops(std::move(stops)), angle(angle), centerX(centerX), centerY(centerY),
          elliptical(elliptical && kind == GradientKind::radial)
    {
    }
    [[nodiscard]] static Ref<GradientFill> make(GradientKind kind, std::vector<ColorStop> stops, double angle = 0.0,
                                                double centerX = 0.5, double centerY = 0.5, bool elliptical = false)
    {
        return makeRef<GradientFill>(kind, std::move(stops), angle, centerX, centerY, elliptical);
    }

    [[nodiscard]] Kind kind() const override { return kKind; }

    // The same gradient (kind, angle, centre and stop positions kept) with every
    // stop colour fixed; always a new gradient.
    [[nodiscard]] Ref<GradientFill> withFixedColors(const ThemeColors& colors, const ColorMap& map) const;

    bool operator==(const GradientFill& o) const
    {
        return gradientKind == o.gradientKind && stops == o.stops && angle == o.angle && centerX == o.centerX
            && centerY == o.centerY && elliptical == o.elliptical;
    }
    [[nodiscard]] size_t hash() const override;
    // "GradientFill(linear, 2 pontos)"
    [[nodiscard]] QString toString() const override;

    GradientKind gradientKind;
    std::vector<ColorStop> stops;
    double angle;
    double centerX;
    double centerY;
    // The other office program's ellipsoid gradient: the outer ellipse has half
    // axes of √2 times half the box's sides around the centre, and each inner one
    // is that ellipse with both half axes shortened by the same length, so a wide
    // box gets a bright line at its core rather than a point.
    bool elliptical = false;
};

class PictureFill final : public Fill {
public:
    static constexpr Kind kKind = Kind::picture;

    // alpha: 1 opaque .. 0 transparent.
    PictureFill(QString mediaId, PictureFillMode mode, ImageCrop crop, double alpha)
        : mediaId(std::move(mediaId)), mode(mode), crop(crop), alpha(alpha)
    {
    }
    [[nodiscard]] static Ref<PictureFill> make(QString mediaId, PictureFillMode mode = PictureFillMode::stretch,
                                               ImageCrop crop = ImageCrop::whole(), double alpha = 1.0)
    {
        return makeRef<PictureFill>(std::move(mediaId), mode, crop, alpha);
    }

    [[nodiscard]] Kind kind() const override { return kKind; }
    [[nodiscard]] QStringList mediaIds() const override { return {mediaId}; }

    bool operator==(const PictureFill& o) const
    {
        return mediaId == o.mediaId && mode == o.mode && crop == o.crop && alpha == o.alpha;
    }
    [[nodiscard]] size_t hash() const override;
    // "PictureFill(media-1)"
    [[nodiscard]] QString toString() const override;

    QString mediaId;
    PictureFillMode mode;
    ImageCrop crop;
    double alpha;
};

} // namespace pellavo::model
