// The canvas backend of draw lists: paints a list's background and ops on a Canvas.
//
// Groups go through canvas layers (opacity, shadows), text is drawn from the shaped
// glyphs of each positioned run, paths from engine paths kept per command list, and
// pictures come from the painter's resolver at the pixel size they will cover; a
// painter without one, or a picture the resolver cannot give yet, shows a
// translucent grey placeholder. Painting never waits for a picture.
//
// The gradient geometry is worked out into a GradientPaint first, so that it can be
// checked without drawing.
#pragma once

#include "render/backends/gradient_paint.h"
#include "render/backends/resolved_picture.h"
#include "render/drawlist/draw_op.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBrush;
class QPainterPath;
class QRectF;

namespace pellavo::model {
struct Affine;
struct Box;
struct ImageCrop;
class PathData;
} // namespace pellavo::model

namespace pellavo::render {

class Canvas;
class DrawFill;
class DrawImage;
class DrawList;
class DrawPath;
class DrawText;
class DrawGroup;
class ImageFill;
class ShadowCache;
class ShapedTextCache;

// The alpha byte of an opacity: clamped to 0..1, times 255, rounded half away from
// zero (NaN gives 0).
[[nodiscard]] int opacityAlpha(double opacity);

// The dashed version of path: the entries above 0 in order, an odd count repeated
// once, alternate dash and gap from the start of every contour (a closed contour
// includes its closing side); fewer than two entries give the path itself. At most
// 200000 entries per contour.
[[nodiscard]] QPainterPath dashedUiPath(const QPainterPath& path, const std::vector<double>& dashes);

class DrawListPainter {
public:
    // Drawn in place of a picture that cannot be shown.
    static constexpr uint32_t kPlaceholderArgb = 0x1F808080;

    // Whether the engine paths of a list are kept for its next paint (uiPathOf) or
    // built afresh in one reused path for every op. A list painted once, as a live
    // preview rebuilt at every edit is, would only fill the table with paths that
    // die with it; building in place draws the same pixels.
    enum class Paths { kept, perPaint };

    DrawListPainter() = default;
    explicit DrawListPainter(PictureResolver resolver, Paths paths = Paths::kept)
        : m_resolver(std::move(resolver)), m_paths(paths)
    {
    }

    // The painter without resolver that previews share.
    [[nodiscard]] static const DrawListPainter& previews();
    // The same for previews whose list changes at nearly every paint.
    [[nodiscard]] static const DrawListPainter& livePreviews();

    [[nodiscard]] bool hasResolver() const { return bool(m_resolver); }

    // Shadows are taken from and kept in shadows (see ShadowCache): for a show's
    // frames only, as a reused shadow may lie up to a quarter pixel off. Null draws
    // every shadow afresh, as painters do by default.
    void setShadowCache(std::shared_ptr<ShadowCache> shadows) { m_shadows = std::move(shadows); }
    // Texts are shaped once per op and kept in texts (see ShapedTextCache), for paints
    // that draw the same ops again; null shapes every run at every paint.
    void setShapedTextCache(std::shared_ptr<ShapedTextCache> texts) { m_texts = std::move(texts); }
    // The sizes the resolver's answers will have: a tiled picture fill then asks at
    // once for the size its tile needs, where the fill's own size would answer less,
    // instead of decoding the picture at that size first to learn its source's. The
    // pixels are those drawn without.
    void setPictureSizer(PictureSizer sizes) { m_sizes = std::move(sizes); }

    // pixelScale is the device pixels per list unit where the list is drawn; it only
    // decides the picture sizes asked for. The background fills the list's box when
    // asked for and not fully transparent.
    void paintList(Canvas& canvas, const DrawList& list, bool background = true, double pixelScale = 1) const;
    void paintOps(Canvas& canvas, const std::vector<DrawOpRef>& ops, double pixelScale = 1) const;
    void paintOp(Canvas& canvas, const DrawOpRef& op, double pixelScale) const;
    void paintImage(Canvas& canvas, const DrawImage& image, double pixelScale) const;
    // Fills uiPath, the engine path of path, with fill; gradients without their own
    // box use the path's bounds (the empty box at the origin for a path without points).
    void fillPath(Canvas& canvas, const QPainterPath& uiPath, const model::PathData& path, const DrawFill& fill,
                  double pixelScale) const;
    void fillPicture(Canvas& canvas, const QPainterPath& uiPath, const ImageFill& fill, double pixelScale) const;
    // The crop of picture stretched over target at opacity (nothing at 0 or below),
    // through the colour matrix when it has exactly 20 entries.
    static void drawCroppedImage(Canvas& canvas, const QImage& picture, const model::ImageCrop& crop,
                                 const QRectF& target, const std::optional<std::vector<double>>& colorMatrix,
                                 double opacity);

    // The paint of a gradient fill over box, the bounds of the path being filled
    // (callers pass the empty box at the origin for a path without bounds):
    // - absent for a gradient without stops, and for any fill that is not a gradient;
    // - a PlainPaint of the colour of a gradient with exactly one stop;
    // - otherwise a shader over the fill space's box when the fill has one (else over
    //   box), the stops sorted by position (a stable sort: equal positions keep their
    //   order, a NaN position counts as 0) and clamped to 0..1, and the fill space's
    //   transform as matrix unless it is the identity.
    // A linear gradient runs through the centre of the area along (cos a, sin a), half
    // its projected extent (width·|cos a| + height·|sin a|) / 2 to each side, so the end
    // colours reach the extreme corners at any angle. A radial gradient reaches the
    // farthest corner. Lengths are at least 1e-9. Never fails.
    [[nodiscard]] static std::optional<GradientPaint> gradientPaint(const DrawFill& fill, const model::Box& box);

    // (a, b, c, d, tx, ty) as the column-major 4 × 4 matrix
    // a, b, 0, 0,  c, d, 0, 0,  0, 0, 1, 0,  tx, ty, 0, 1.
    [[nodiscard]] static ShaderMatrix shaderMatrix(const model::Affine& transform);

    // The Qt brush of a paint: a solid brush, or a linear or radial gradient brush that
    // pads its end colours, with the matrix as the brush transform. Qt keeps only one
    // stop per position, so repeated positions (hard edges) are spread to the nearest
    // distinct doubles, keeping every colour in order.
    [[nodiscard]] static QBrush brushOf(const GradientPaint& paint);

    // The Qt path with the same commands in the same order. Kept per command list
    // and thread ("DrawListPainter.uiPath"), so one PathData always yields the same
    // path object on one thread; Qt paths are not safe to paint from two threads at
    // once. Never null.
    [[nodiscard]] static std::shared_ptr<const QPainterPath> uiPathOf(const model::PathData& path);

private:
    void paintPath(Canvas& canvas, const DrawOpRef& op, const DrawPath& path, double pixelScale) const;
    // paintPath for a path made on first use (PathData::mapped) on a canvas that defers
    // heavy paths or records: false when it needs the path made here.
    bool paintLazily(Canvas& canvas, const DrawOpRef& op, const DrawPath& path) const;
    void paintText(Canvas& canvas, const DrawOpRef& op, const DrawText& text) const;
    void paintGroup(Canvas& canvas, const DrawOpRef& op, const DrawGroup& group, double pixelScale) const;
    [[nodiscard]] ResolvedPicture resolve(const QString& assetId, double width, double height) const;

    PictureResolver m_resolver;
    PictureSizer m_sizes;
    Paths m_paths = Paths::kept;
    std::shared_ptr<ShadowCache> m_shadows;
    std::shared_ptr<ShapedTextCache> m_texts;
};

} // namespace pellavo::render
