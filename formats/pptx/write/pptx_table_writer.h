// Tables as PresentationML graphic frames holding a DrawingML a:tbl.
//
// The writer takes a table model in PPTX form (see pptx_table_form.h) one to
// one: grid, rows, cells with spans and merges, cell text, cell properties,
// band flags and the style reference. What the reader kept as extras items
// (attributes and elements the model does not hold) goes back where it came
// from; only items of PPTX origin are read, and an element item whose text no
// longer parses is left out.
//
// The row, cell, grid-column, body, span and band operations depend on their
// arguments and the part writer only, so the in-place patcher can rebuild
// single rows and cells of an existing a:tbl with them. Every element returned
// is new and parentless. Not thread-safe: one part, one run.
#pragma once

#include "formats/xml/xml_tree.h"
#include "model/base/ref.h"

#include <QStringView>

#include <vector>

namespace pellavo::model {
class TableModel;
class TableObject;
class TableOwners;
struct ExtraItem;
struct TableBands;
struct TableCellData;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNames;
class PptxPartWriter;

class PptxTableWriter {
public:
    // writer is the part's own and must outlive this one.
    explicit PptxTableWriter(PptxPartWriter& writer) : m_writer(writer) {}

    // The names of the part written into.
    [[nodiscard]] PptxNames& names() const;

    // p:graphicFrame of a table object: its frame (the zero frame when it has
    // none) sized to the model's total width and height, the locks, the table.
    [[nodiscard]] XElementPtr graphicFrame(const model::TableObject& object);

    // a:tbl: properties, grid, rows, then the kept a:tbl children.
    [[nodiscard]] XElementPtr table(const model::TableModel& model);
    // a:tblPr: band flags, kept attributes and children, the style reference.
    [[nodiscard]] XElementPtr tableProperties(const model::TableModel& model);
    // a:gridCol of one column: its width and the column's kept markup.
    [[nodiscard]] XElementPtr gridColumn(const model::TableModel& model, int column);
    // a:tr of one row; owners is TableGrid::ownersOf(model).
    [[nodiscard]] XElementPtr row(const model::TableModel& model, int row, const model::TableOwners& owners);
    // a:tc of one grid position, covered ones included.
    [[nodiscard]] XElementPtr cell(const model::TableModel& model, int row, int column,
                                   const model::TableOwners& owners);
    // a:txBody: the kept a:bodyPr (else an empty one), the list style, the
    // paragraphs (one empty a:p when there are none).
    [[nodiscard]] XElementPtr cellBody(const model::TableCellData& cell);
    // a:tcPr: margins and anchor, borders, fill and kept markup in schema order.
    [[nodiscard]] XElementPtr cellProperties(const model::TableCellData& cell);

    // Whether a part can carry a kept attribute of this name. Items hold the
    // qualified name only: it must be well-formed, and its prefix bound in the
    // part, whose root is given (null for a part written anew, which binds
    // a, r and p).
    [[nodiscard]] static bool canCarryAttribute(const XElement* root, const QString& name);

    // The elements sorted stably by their rank in order; names not listed go
    // after every listed one, keeping their order among themselves.
    [[nodiscard]] static std::vector<XElementPtr> ordered(std::vector<XElementPtr> elements, XOrder order);

private:
    PptxPartWriter& m_writer;
};

// The span and merge attributes of the a:tc at (row, column): rowSpan and
// gridSpan of an owner spanning more than one, hMerge and vMerge of a covered
// position right of, respectively below, its owner.
[[nodiscard]] XElement::AttributeList pptxCellSpanAttributes(const model::TableModel& model, int row, int column,
                                                             const model::TableOwners& owners);

// The band flag an a:tblPr attribute stands for ("firstRow", "lastRow",
// "firstCol", "lastCol", "bandRow"; any other name: bandColumns).
[[nodiscard]] bool pptxBandFlag(const model::TableBands& bands, QStringView attributeName);

} // namespace pellavo::formats
