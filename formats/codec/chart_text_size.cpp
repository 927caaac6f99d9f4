/*
 * Stores a chart's text size, and optionally its colour and face, as named text items under one
 * extras key, and reads them back. The writing side brings values into range or leaves them out;
 * the reading side checks them again and reports none, or an empty face, for text that does not
 * fit.
 */
#include "formats/codec/chart_text_size.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace pellavo::formats {

namespace {
const QString kKey = QStringLiteral("chartTextSize");
const QString kSize = QStringLiteral("size");
const QString kColor = QStringLiteral("color");
const QString kFace = QStringLiteral("face");
constexpr qsizetype kMaxFace = 255;

// A copy: the items are handed out as a vector of their own, gone once the loop ends.
std::optional<QString> itemText(const model::ChartModel& chart, const QString& name)
{
    // The first item with the name wins.
    for (const model::ExtraItem& item : chart.extras.itemsFor(kKey))
        if (item.name == name)
            return item.xml;
    return std::nullopt;
}
} // namespace

model::Extras ChartTextSize::extras(model::SourceFormat format, int hundredthsPt)
{
    return extras(format, hundredthsPt, std::nullopt, {});
}

model::Extras ChartTextSize::extras(model::SourceFormat format, int hundredthsPt, std::optional<int32_t> rgb,
                                    const QString& face)
{
    // Sizes out of range are clamped, not refused: 50 is stored as "100", while 1800 (18 pt) stays
    // "1800".
    std::vector<model::ExtraItem> items{
        model::ExtraItem{kKey, kSize, QString::number(std::clamp(hundredthsPt, 100, 400000))}};
    // The mask drops any bits above the colour and the padding restores leading zeros, so 255 is
    // stored as "0000ff"; colorOf accepts exactly six characters.
    if (rgb)
        items.push_back(
            model::ExtraItem{kKey, kColor, QString::number(*rgb & 0xFFFFFF, 16).rightJustified(6, u'0')});
    // A blank or overlong face is left out and not cut short, since a shortened name would be
    // another family's.
    if (const QString trimmed = face.trimmed(); !trimmed.isEmpty() && trimmed.size() <= kMaxFace)
        items.push_back(model::ExtraItem{kKey, kFace, trimmed});
    return model::Extras(format, std::move(items));
}

std::optional<int> ChartTextSize::of(const model::ChartModel& chart)
{
    const std::optional<QString> text = itemText(chart, kSize);
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    if (ok && value >= 100 && value <= 400000)
        return value;
    return std::nullopt;
}

std::optional<int32_t> ChartTextSize::colorOf(const model::ChartModel& chart)
{
    const std::optional<QString> text = itemText(chart, kColor);
    bool ok = false;
    const int value = text && text->size() == 6 ? text->toInt(&ok, 16) : 0;
    // A sign can pass the length test: "-0000f" has six characters and reads as -15.
    if (!ok || value < 0)
        return std::nullopt;
    return int32_t(value);
}

QString ChartTextSize::faceOf(const model::ChartModel& chart)
{
    const std::optional<QString> text = itemText(chart, kFace);
    return text && text->size() <= kMaxFace ? text->trimmed() : QString();
}

} // namespace pellavo::formats
