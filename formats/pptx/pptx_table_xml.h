// Table markup helpers shared by PPTX table reading, writing and patching.
//
// Reading keeps whatever table markup the model cannot hold as extras items;
// writing and patching put it back. They agree here on three things: the
// schema order of the children of a:tc, a:tcPr, a:tbl and a:tblPr, the grid
// record that remembers which row and column items came from which source row
// and column, and the standalone text of a kept element (which must declare
// every prefix it uses, since it leaves the document that bound them).
#pragma once

#include "formats/xml/xml_tree.h"
#include "model/entity/extras.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::formats {

class PptxTableXml {
public:
    // Schema orders of the children (all DrawingML main).
    // txBody, tcPr, extLst
    [[nodiscard]] static XOrder tc();
    // lnL, lnR, lnT, lnB, lnTlToBr, lnBlToTr, cell3D, the six fills, headers, extLst
    [[nodiscard]] static XOrder tcPr();
    // tblPr, tblGrid, tr
    [[nodiscard]] static XOrder tbl();
    // the six fills, effectLst, effectDag, tableStyle, tableStyleId, extLst
    [[nodiscard]] static XOrder tblPr();

    // The grid record ("grade" items): empty when no row and no column has an
    // item; else "linhas" (row count), "colunas" (column count), then each
    // row's items named "tr|<i>|<key>|<name>", then each column's named
    // "gridCol|<i>|<key>|<name>", values as they were.
    [[nodiscard]] static std::vector<model::ExtraItem>
    gridExtras(const std::vector<std::vector<model::ExtraItem>>& rowItems,
               const std::vector<std::vector<model::ExtraItem>>& columnItems);
    // The writers' name for gridExtras.
    [[nodiscard]] static std::vector<model::ExtraItem>
    packGrid(const std::vector<std::vector<model::ExtraItem>>& rowItems,
             const std::vector<std::vector<model::ExtraItem>>& columnItems)
    {
        return gridExtras(rowItems, columnItems);
    }
    // The per-line items the grid record holds for kind "tr" (rows) or
    // "gridCol" (columns): none when the extras are not of PPTX origin or the
    // record's line count is missing or differs from count. Items whose name
    // is malformed or whose index lies outside the grid are passed over.
    [[nodiscard]] static std::optional<std::vector<std::vector<model::ExtraItem>>>
    unpackGrid(const model::Extras& extras, QStringView kind, int count);

    // The element as a standalone fragment: a copy that declares, on its own
    // root, every prefix it or its descendants use (attribute prefixes
    // included), bound as they are in scope at the element in its document.
    [[nodiscard]] static QString outerXml(const XElement& element);

    // Kept items as PPTX extras; none for no items.
    [[nodiscard]] static model::Extras extrasOf(std::vector<model::ExtraItem> items);

    // The element children of an element, in document order (none for null).
    [[nodiscard]] static std::vector<const XElement*> elementChildren(const XElement* element);

    // A DrawingML solidFill, gradFill, blipFill, pattFill or grpFill (noFill
    // paints nothing, so it is no visible fill).
    [[nodiscard]] static bool isVisibleFill(const XElement& element);
};

} // namespace pellavo::formats
