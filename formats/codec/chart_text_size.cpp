#include "formats/codec/chart_text_size.h"

#include <algorithm>

namespace pellavo::formats {

namespace {
const QString kKey = QStringLiteral("chartTextSize");
} // namespace

model::Extras ChartTextSize::extras(model::SourceFormat format, int hundredthsPt)
{
    return model::Extras(format, {model::ExtraItem{kKey, QStringLiteral("size"),
                                                   QString::number(std::clamp(hundredthsPt, 100, 400000))}});
}

std::optional<int> ChartTextSize::of(const model::ChartModel& chart)
{
    for (const model::ExtraItem& item : chart.extras.itemsFor(kKey)) {
        bool ok = false;
        const int value = item.xml.toInt(&ok);
        if (ok && value >= 100 && value <= 400000)
            return value;
    }
    return std::nullopt;
}

} // namespace pellavo::formats
