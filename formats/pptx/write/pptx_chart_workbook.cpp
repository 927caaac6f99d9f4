// The sheet layout a written chart's formulas point into, shared by the chart
// part and its embedded workbook.
#include "formats/pptx/pptx_chart.h"

#include <algorithm>
#include <climits>

namespace pellavo::formats {

int chartPointCount(const model::ChartModel& model)
{
    size_t count = model.categories.size();
    for (const model::ChartSeries& s : model.series)
        count = std::max(count, s.values.size());
    // The last row, count + 1, must stay an int too.
    return int(std::min<size_t>(count, INT_MAX - 1));
}

QString sheetColumn(int column)
{
    QString letters;
    for (int64_t n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + int((n - 1) % 26)));
    return letters;
}

} // namespace pellavo::formats
