// Tables in the form the PPTX table writer takes one to one.
//
// A table model can hold more than a:tbl can: a style the written package will
// not define, extras of another format, paragraph-wide run properties, frame
// properties a cell cannot take, row and column items spread over the cells.
// The form bakes a style that cannot stay referenced into the cells (the table
// then carries the no-style marker and every unset border becomes an explicit
// "no line", so nothing is left to a style the file does not name), keeps only
// what a cell can hold, and makes the row and column items and their grid
// record agree. The writer, the normaliser and the in-place patcher all put
// tables through it, so they compare and write the same values.
//
// Pure functions over immutable values; each returns the very object it was
// given when it has nothing to change, so a table already in form costs one
// pass and no allocation.
#pragma once

#include "model/base/ref.h"
#include "model/entity/extras.h"
#include "model/text/text_body.h"

#include <QStringView>

#include <optional>
#include <vector>

namespace pellavo::model {
class TableModel;
class TableObject;
class TableOwners;
struct TableCellData;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxTableForm {
public:
    // The object's model scaled to its frame, in PPTX form.
    [[nodiscard]] static model::Ref<model::TableModel> of(const model::TableObject& object);

    // Whether the style must be baked into the cells before writing in format:
    // false without a style; else true unless keepRef is set, the style came
    // from format and the model names it (an empty name counts).
    [[nodiscard]] static bool needsBaking(const model::TableModel& model, model::SourceFormat format,
                                          bool keepRef = true);
    // The model with its style applied to every cell, and no style or style
    // name left; the model itself when it has no style.
    [[nodiscard]] static model::Ref<model::TableModel> bakeStyle(const model::Ref<model::TableModel>& model);
    // One cell of a normalised model with the style applied: text properties
    // (not for covered cells), fill (an explicit no fill when none applies)
    // and borders taken at the owner position over the whole merged block.
    [[nodiscard]] static model::Ref<model::TableCellData>
    bakedCell(const model::TableModel& model, int row, int column, const model::TableOwners& owners);

    // A cell as a:tc holds it: its body fitted, only PPTX extras, and with
    // explicitNoLines every unset border an explicit no line.
    [[nodiscard]] static model::Ref<model::TableCellData> fitCell(const model::Ref<model::TableCellData>& cell,
                                                                  bool explicitNoLines);
    // A cell body as a:tc holds it: only the anchor and insets, paragraph-end
    // run properties moved into the runs, at least one paragraph.
    [[nodiscard]] static model::Ref<model::TextBody> fitBody(const model::Ref<model::TextBody>& body);
    // Empty runs dropped, neighbours of equal run properties joined.
    [[nodiscard]] static model::Paragraph::RunList mergeRuns(const model::Paragraph::RunList& runs);

    // The items with either key of the first cell (of PPTX origin) that has
    // any; else the fallback when given, else none.
    [[nodiscard]] static std::vector<model::ExtraItem>
    lineExtras(const std::vector<model::Ref<model::TableCellData>>& cells, QStringView attributeKey,
               QStringView elementKey, const std::vector<model::ExtraItem>* fallback = nullptr);
};

// The model in PPTX form; the very object given when it already is.
[[nodiscard]] model::Ref<model::TableModel> pptxPrepareTable(const model::Ref<model::TableModel>& model);

// The extras when they are of PPTX origin or empty, else the empty extras.
[[nodiscard]] model::Extras pptxOnlyExtras(const model::Extras& extras);
// PPTX extras holding the items; the empty extras for none.
[[nodiscard]] model::Extras pptxExtras(std::vector<model::ExtraItem> items);
// Same length and, position by position, equal key, name and value.
[[nodiscard]] bool sameExtraItems(const std::vector<model::ExtraItem>& a, const std::vector<model::ExtraItem>& b);

} // namespace pellavo::formats
