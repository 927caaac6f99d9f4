#include "model/table/table_ops.h"

#include "model/table/table_lengths.h"

namespace pellavo::model {

std::vector<int64_t> TableOps::evenWidths(int64_t total, int count)
{
    return spreadEvenly(total, count);
}

} // namespace pellavo::model
