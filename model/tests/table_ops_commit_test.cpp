/*
 * Turns an edit of a table's model into a document change and checks what that change carries. The
 * edit runs as a function on the current model; getting the same model back yields no change at
 * all, while a new model yields one operation with the table before and after.
 */
#include "model/document/change.h"
#include "model/edits/table_ops.h"
#include "model/objects/table_object.h"
#include "model/style/color.h"

#include <gtest/gtest.h>

namespace table_ops_commit_test {

using namespace pellavo::model;

TEST(TableOpsChangeFor, CommitsARealEditAndNothingOtherwise)
{
    // The width of 144000 is shared by two columns, 72000 each. A third of the same width gives
    // the 216000 expected of the frame at the end.
    const Ref<TableModel> model = TableOps::blank(2, 2, 144000);
    const ObjectBase base{.parentId = u"s1"_qs,
                          .frame = EmuFrame(0, 0, model->totalWidth(), model->totalHeight())};
    const Ref<TableObject> table = makeRef<TableObject>(u"t1"_qs, base, model);

    EXPECT_FALSE(TableOps::changeFor(table, [](const Ref<TableModel>& m) { return m; }, EditName::editTable));

    const auto change = TableOps::changeFor(
        table, [](const Ref<TableModel>& m) { return TableOps::insertColumns(m, 2, 1, 1); }, EditName::editTable);
    ASSERT_TRUE(change);
    ASSERT_EQ(change->ops().size(), 1u);
    EXPECT_EQ(change->ops()[0].id, u"t1"_qs);
    EXPECT_EQ(change->ops()[0].before.get(), table.get());
    EXPECT_EQ(change->name(), ChangeName(EditName::editTable, 1));
    const Ref<TableObject> afterRef = entityCast<TableObject>(change->ops()[0].after);
    ASSERT_TRUE(afterRef);
    const TableObject& after = *afterRef;
    EXPECT_EQ(after.model()->columnCount(), 3);
    EXPECT_EQ(after.base().frame->width(), 216000); // frame follows the model
}

} // namespace table_ops_commit_test
