// The dash budget of an SVG picture.
//
// A dashed stroke is drawn as one piece per dash and per gap, so a tiny pattern
// along a long outline, or one repeated through many <use> references, costs
// millions of pieces. The budget estimates the pieces from the tree (outline
// lengths from above, scaled by transforms and view boxes, times dashes per unit
// length) and, when the estimate is over budget or cannot be made, removes every
// dash declaration so that all strokes draw solid. The picture itself always stays.
//
// Cost: one pass over the elements when nothing is dashed; otherwise a walk that
// follows <use> references and stops at the first moment it is over budget or
// past kMaxSteps element visits. What an element contributes (its dash list,
// transform and outline length) is read once per element, however often the walk
// reaches it.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::render {

class SvgXmlDocument;
using SvgNodeId = int32_t;

class SvgDashBudget {
public:
    // The estimate may reach the budget but not exceed it.
    static constexpr double kBudget = 100000;
    static constexpr int64_t kMaxSteps = 1000000;
    static constexpr double kMinReferenceSize = 1000;

    // Strips the dashing of the whole tree when `measure` is over budget; the number
    // of declarations removed (0 when it stays).
    static int apply(SvgXmlDocument& document);
    // Estimated dash pieces: 0 when nothing is dashed, infinity when the estimate
    // cannot be made or passes the budget on the way.
    [[nodiscard]] static double measure(const SvgXmlDocument& document);
    // Removes every "stroke-dasharray" attribute and CSS declaration in the
    // document; the number removed.
    static int strip(SvgXmlDocument& document);

    // Dash pieces per unit length of a dash list: 0 for none or an empty list, none
    // for an unreadable item, a percentage or a negative length.
    [[nodiscard]] static std::optional<double> dashDensity(QStringView list);
    // The element's own dash density from its attribute or its style (the style's
    // last declaration wins): none when it sets no dash, infinity when its list is
    // unreadable.
    [[nodiscard]] static std::optional<double> dashDensityOf(const SvgXmlDocument& document, SvgNodeId element);
    // A length in pixels; "%" relative to `referenceSize`; absolute unless `isSigned`.
    [[nodiscard]] static std::optional<double> lengthValue(const QStringView* text, double referenceSize,
                                                           bool isSigned = false);
    // The largest of the root's view-box size, its width and height numbers and
    // kMinReferenceSize; infinity when that is not finite.
    [[nodiscard]] static double referenceSize(const SvgXmlDocument& document);
    // The largest factor by which a transform list can stretch a length (1 for none).
    [[nodiscard]] static double transformScale(const QStringView* text);
    // The stretch of an <svg> or <symbol> viewport over its view box; sizes from the
    // <use> that reaches it (kSvgNoNode for none) where set there.
    [[nodiscard]] static double viewportScale(const SvgXmlDocument& document, SvgNodeId element, SvgNodeId use,
                                              double referenceSize);
    // The outline length of a basic shape or path (0 for other elements).
    [[nodiscard]] static double shapeLength(const SvgXmlDocument& document, SvgNodeId element,
                                            double referenceSize);
    // An estimate from above of the drawn length of path data; infinity when it is
    // malformed.
    [[nodiscard]] static double pathLength(QStringView data);
};

} // namespace pellavo::render
