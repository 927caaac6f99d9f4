// Tables of ODP frames: what reading keeps of their source elements for a
// later save in place, and the border and template part rules that writing
// shares.
#pragma once

#include "model/base/ref.h"
#include "model/table/table_style_def.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::model {
struct StrokeProps;
}

namespace pellavo::formats {

class XElement;

struct OdpTableAnchor {
    const XElement* table = nullptr;
    std::vector<const XElement*> rows;                        // in grid order
    std::vector<std::vector<const XElement*>> cells;          // per row, by grid column; null past a short row
    std::vector<std::vector<std::optional<QString>>> styles;  // the automatic cell style applied, per cell
};

class OdpTableBorders {
public:
    // One ODF border value ("0.06pt solid #000000"): unset without tokens,
    // explicitly no line for none, hidden or a zero width.
    [[nodiscard]] static model::Ref<model::StrokeProps> stroke(const std::optional<QString>& value);
    // A template part completed against all parts of its template, so that
    // parts laid over each other do not leak properties.
    [[nodiscard]] static model::TablePartStyle completePart(const model::TablePartStyle& part,
                                                            const std::vector<model::TablePartStyle>& all);
};

} // namespace pellavo::formats
