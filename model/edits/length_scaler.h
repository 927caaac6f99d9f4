// Scaling every length of the model by one factor (a slide size change).
//
// A LengthScaler rebuilds property values with their lengths multiplied by the
// factor and rounded to the nearest integer (halves away from zero): EMU
// positions, sizes, insets, margins, widths and shadow offsets, and font sizes,
// letter spacing and point-based paragraph spacing in 1/100 pt. Colours, fonts,
// flags, percentages, angles and ids stay. An operation handed a value that holds
// nothing it scales returns that very value; otherwise untouched parts are shared.
#pragma once

#include "model/base/ref.h"

#include <cstdint>
#include <optional>

namespace pellavo::model {

class DocumentRoot;
class SlideObject;
class TableModel;
struct AppearanceProps;
struct BodyProps;
struct ParagraphProps;
struct RunProps;
struct SlideSize;
struct StrokeProps;
struct TablePartStyle;
struct TextBody;
struct TextLevelStyle;
struct TextLevels;
struct TextSpacing;

struct LengthScaler {
    double factor = 1.0;

    [[nodiscard]] int64_t scale(int64_t length) const;
    [[nodiscard]] std::optional<int64_t> scale(std::optional<int64_t> length) const;
    [[nodiscard]] std::optional<int> scale(std::optional<int> length) const;

    // size and a non-zero letter spacing; kerning (a size threshold) stays.
    [[nodiscard]] Ref<RunProps> run(const Ref<RunProps>& props) const;
    // point spacings, margins and indent.
    [[nodiscard]] Ref<ParagraphProps> paragraph(const Ref<ParagraphProps>& props) const;
    // A points spacing scaled (and only its points kept); a percent spacing stays.
    [[nodiscard]] std::optional<TextSpacing> spacing(const std::optional<TextSpacing>& spacing) const;
    // The four insets and the column spacing.
    [[nodiscard]] Ref<BodyProps> body(const Ref<BodyProps>& props) const;
    [[nodiscard]] Ref<TextLevelStyle> levelStyle(const Ref<TextLevelStyle>& style) const;
    [[nodiscard]] Ref<TextLevels> levels(const Ref<TextLevels>& levels) const;
    // Body properties, list style, and every paragraph's and run's properties.
    [[nodiscard]] Ref<TextBody> text(const Ref<TextBody>& body) const;
    // The width.
    [[nodiscard]] Ref<StrokeProps> stroke(const Ref<StrokeProps>& stroke) const;
    // The stroke, the shadow's offsets and blur, the corner radius.
    [[nodiscard]] Ref<AppearanceProps> appearance(const Ref<AppearanceProps>& appearance) const;
    // Column widths, row heights, cell texts and borders, and the border strokes of
    // the table style's parts.
    [[nodiscard]] Ref<TableModel> table(const Ref<TableModel>& model) const;
    // The six border strokes; everything else copied.
    [[nodiscard]] TablePartStyle tablePart(const TablePartStyle& part) const;

    // The object's appearance, a shape's text and a table's model scaled; an object
    // not inside another object also has its frame scaled and moved by the offsets.
    // Members of groups and diagrams keep their frames.
    [[nodiscard]] Ref<SlideObject> object(const Ref<SlideObject>& object, bool parentIsObject, double offsetX,
                                          double offsetY) const;
    // The document defaults scaled, with what they leave unset made explicit at the
    // scaled format default (stroke width, body insets, run size of the default
    // level), and the new slide size. Format defaults and everything else stay.
    [[nodiscard]] Ref<DocumentRoot> root(const Ref<DocumentRoot>& root, const SlideSize& newSize) const;
};

} // namespace pellavo::model
