/*
 * Turns model colours into DrawingML elements and numbers into the attribute texts those elements
 * carry. A fixed colour becomes one element, with an alpha child only below full opacity; a theme
 * colour becomes one whose children come from colorAdjustment in list order, null results skipped.
 * Both build their elements through m_names, while the number helpers are static and depend on
 * their argument alone.
 */
#include "formats/pptx/write/pptx_write.h"

#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_names.h"

#include "model/base/text_form.h"
#include "model/style/color.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace pellavo::formats {

using model::ColorAdjustment;
using model::ColorAdjustmentKind;
using model::ColorValue;
using model::FixedColor;
using model::ThemeColor;

namespace {

// A name kept from a file becomes an element name only when it is a plain
// ASCII word: anything else could break the markup or the schema.
bool isPlainColorTransformName(QStringView name)
{
    const auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    if (name.isEmpty() || !letter(name.front()))
        return false;
    for (const QChar c : name)
        if (!letter(c) && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

// These kinds are written as a bare element, without a val attribute; a kind not listed here gets
// its value written.
bool takesNoValue(ColorAdjustmentKind kind)
{
    switch (kind) {
    case ColorAdjustmentKind::comp:
    case ColorAdjustmentKind::inv:
    case ColorAdjustmentKind::gray:
    case ColorAdjustmentKind::gamma:
    case ColorAdjustmentKind::invGamma:
        return true;
    default:
        return false;
    }
}

} // namespace

XElementPtr PptxWrite::color(const ColorValue& color)
{
    switch (color.kind()) {
    case ColorValue::Kind::fixed: {
        const auto& fixed = color.as<FixedColor>();
        std::vector<XNodePtr> children;
        if (fixed.alpha < 1.0) // false for NaN
            children.push_back(m_names.a(u"alpha", {{QStringLiteral("val"), percent(fixed.alpha)}}));
        return m_names.a(u"srgbClr", {{QStringLiteral("val"), hexColor(fixed.rgb)}}, std::move(children));
    }
    case ColorValue::Kind::theme: {
        const auto& theme = color.as<ThemeColor>();
        std::vector<XNodePtr> children;
        for (const auto& adjustment : theme.adjustments)
            if (auto element = colorAdjustment(adjustment))
                children.push_back(std::move(element));
        return m_names.a(u"schemeClr", {{QStringLiteral("val"), PptxColorNames::names(theme.role)}},
                         std::move(children));
    }
    }
    return nullptr;
}

XElementPtr PptxWrite::colorAdjustment(const ColorAdjustment& adjustment)
{
    // An adjustment of unknown kind goes back out under its own name and raw text, and an empty
    // raw text leaves val off instead of writing an empty one.
    if (adjustment.kind == ColorAdjustmentKind::unknown) {
        if (!isPlainColorTransformName(adjustment.name))
            return nullptr;
        XElement::AttributeList attributes;
        if (!adjustment.rawValue.isEmpty())
            attributes.emplace_back(QStringLiteral("val"), adjustment.rawValue);
        return m_names.a(adjustment.name, std::move(attributes));
    }
    const QString name = model::colorAdjustmentKindName(adjustment.kind);
    if (takesNoValue(adjustment.kind))
        return m_names.a(name);
    return m_names.a(name, {{QStringLiteral("val"), model::intText(adjustment.value)}});
}

QString PptxWrite::percent(double fraction)
{
    const double scaled = std::round(fraction * 100000.0);
    // NaN has to leave here: it would pass both comparisons below unchanged, and casting it to an
    // integer is undefined.
    if (std::isnan(scaled))
        return QStringLiteral("0");
    // Clamping before the cast keeps infinities and huge values representable: a fraction of 30000
    // scales to 3000000000 and is written as 2147483647.
    constexpr double low = double(std::numeric_limits<int32_t>::min());
    constexpr double high = double(std::numeric_limits<int32_t>::max());
    return model::intText(int64_t(scaled < low ? low : scaled > high ? high : scaled));
}

QString PptxWrite::hexColor(int64_t rgb)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // The unsigned conversion wraps, so a negative value is well defined too: -1 gives FFFFFF.
    const auto low = uint32_t(uint64_t(rgb) & 0xFFFFFFu);
    QString text(6, u'0');
    // Fills from the right, four bits per digit, so unused high digits stay as leading zeros.
    for (int i = 5, shift = 0; i >= 0; --i, shift += 4)
        text[i] = QChar(digits[(low >> shift) & 0xFu]);
    return text;
}

} // namespace pellavo::formats
