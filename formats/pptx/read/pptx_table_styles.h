// DrawingML table styles to the model's TableStyleDef.
//
// A PPTX table names its style by a GUID that the package's table-styles part
// defines, or carries the style inline. One style, medium style 2 in accent 1,
// is built in as markup: decks often name it without defining it. Fills, lines
// and scheme colours of a style depend on the theme, so a style is resolved
// once per theme part (PptxReader::tableStyleById keeps the cache).
#pragma once

#include "formats/pptx/read/pptx_reader.h"
#include "model/base/ref.h"
#include "model/table/table_style_def.h"
#include "model/text/run_props.h"

#include <QString>

#include <map>
#include <optional>

namespace pellavo::formats {

class XElement;

// The table-style cache of one read.
struct PptxReader::TableState {
    // styleId to a:tblStyle; none until first built.
    std::optional<std::map<QString, const XElement*>> styleElements;
    // theme part, U+0000, style id to the style read; null records that
    // nothing was found.
    std::map<QString, model::Ref<model::TableStyleDef>> resolvedStyles;
};

struct PptxTableStyles {
    // The style built into the program ("Medium Style 2 - Accent 1").
    static inline const QString builtInId = QStringLiteral("{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}");
    // The style of a table that names none, or one nobody defines.
    static inline const QString noStyleId = QStringLiteral("pptx:sem-estilo");
    // The id given to a style written inline in a:tblPr.
    static inline const QString inlineId = QStringLiteral("pptx:em-linha");

    // The built-in style as the markup of one a:tblStyle.
    [[nodiscard]] static const QString& builtInXml();
    // The no-style default: a whole-table part with thin black lines on every
    // side and nothing else. One shared instance.
    [[nodiscard]] static const model::Ref<model::TableStyleDef>& noStyle();
};

// An a:tblStyle (or an inline a:tableStyle). Its id is the given one, else its
// styleId attribute, else "". Fills and lines read against the theme's part
// when the context has a theme format, else against the context's part.
[[nodiscard]] model::Ref<model::TableStyleDef> readTableStyle(const XElement& tblStyle, const PptxReadContext& ctx,
                                                              std::optional<QString> id = std::nullopt);

// The run properties of an a:tcTxStyle: fonts, bold, italic and colour; the
// empty properties for null.
[[nodiscard]] model::Ref<model::RunProps> readTableTextStyle(const XElement* tcTxStyle);

} // namespace pellavo::formats
