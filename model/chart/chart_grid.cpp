#include "model/chart/chart_grid.h"

#include "model/base/hash.h"

namespace pellavo::model {

size_t ChartGrid::hash() const
{
    return hashAll(categories, seriesNames, values);
}

} // namespace pellavo::model
