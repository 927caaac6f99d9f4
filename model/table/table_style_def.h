// Table styles: part styles laid over each other in a fixed order.
//
// A style defines some of thirteen parts (whole table, bands, first/last rows and
// columns, corners). Which parts apply to a cell, and in which order, depends on
// the cell's place and the table's band flags (TableModel::applicableParts); later
// parts win over earlier ones, and the cell's own formatting wins over all of them.
// The program's own styles are built from a look and a theme colour role and carry
// ids "pellavo:<look>:<role>".
#pragma once

#include "model/base/ref.h"
#include "model/entity/extras.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_look.h"
#include "model/table/table_style_part.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace pellavo::model {

// Maps one line of a style to another (scaling widths with the slide size).
using StrokeTransform = std::function<Ref<StrokeProps>(const Ref<StrokeProps>&)>;

struct TablePartStyle {
    Ref<Fill> fill = nullptr; // null: the part sets no fill
    // Lines; never null.
    Ref<StrokeProps> left = StrokeProps::empty();
    Ref<StrokeProps> right = StrokeProps::empty();
    Ref<StrokeProps> top = StrokeProps::empty();
    Ref<StrokeProps> bottom = StrokeProps::empty();
    Ref<StrokeProps> insideH = StrokeProps::empty(); // between rows inside the part's region
    Ref<StrokeProps> insideV = StrokeProps::empty(); // between columns inside the part's region
    // Text properties; never null.
    Ref<RunProps> runProps = RunProps::empty();
    Ref<ParagraphProps> paragraphProps = ParagraphProps::empty();
    Ref<BodyProps> bodyProps = BodyProps::empty();
    // true (ODP): every cell of the part gets left/top/right/bottom; false (PPTX and
    // built-in): those sit on the region's edges and insideH/insideV within it.
    bool bordersPerCell = false;
    Extras extras{};

    // No fill, empty lines and text properties; one shared instance.
    [[nodiscard]] static const TablePartStyle& empty();

    // The same part with its six lines passed through transform, all else kept.
    [[nodiscard]] TablePartStyle withMappedStrokes(const StrokeTransform& transform) const;

    bool operator==(const TablePartStyle& other) const;
    [[nodiscard]] size_t hash() const;
};

using TableStyleParts = std::map<TableStylePart, TablePartStyle>;

class TableStyleDef {
public:
    QString id;   // built-in: "pellavo:" + look + ":" + role
    QString name; // display name; "" for built-in styles
    TableStyleParts parts; // a missing part contributes nothing
    std::optional<SourceFormat> source; // none for built-in styles
    Extras extras{};
    // true (ODP): bands count from the table's first row/column even under header
    // styling; false (PPTX, built-in): a styled first row/column is left out.
    bool bandsIncludeHeaders = false;

    // The program's style of a look in a colour role. Built once per pair and shared:
    // the same pair always gives the same object. Thread-safe.
    [[nodiscard]] static Ref<TableStyleDef> builtIn(TableLook look, ThemeColorRole role);
    // (look, role) when style is one of the program's built-in styles (present, no
    // source, id "pellavo:<look>:<role>"), else none.
    [[nodiscard]] static std::optional<std::pair<TableLook, ThemeColorRole>> builtInLook(const TableStyleDef* style);
    [[nodiscard]] static std::optional<std::pair<TableLook, ThemeColorRole>> builtInLook(const Ref<TableStyleDef>& style)
    {
        return builtInLook(style.get());
    }
    // The id of a built-in style: "pellavo:medium:accent1".
    [[nodiscard]] static QString builtInId(TableLook look, ThemeColorRole role);

    // A new style whose every part has its six lines passed through transform, all
    // else kept (used to scale line widths with the slide size).
    [[nodiscard]] Ref<TableStyleDef> mapStrokes(const StrokeTransform& transform) const;

    // The part, or null when the style does not define it.
    [[nodiscard]] const TablePartStyle* part(TableStylePart which) const;

    bool operator==(const TableStyleDef& other) const = default;
    [[nodiscard]] size_t hash() const;
    // "TableStyleDef(pellavo:medium:accent1)", "TableStyleDef({5C22544A-...}, pptx)"
    [[nodiscard]] QString toString() const;
};

// A solid line: a ColorFill of the colour, the width in EMU, the solid dash.
[[nodiscard]] Ref<StrokeProps> solidStroke(Ref<ColorValue> color, int64_t width);

} // namespace pellavo::model
