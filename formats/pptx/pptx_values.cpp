/*
 * Turns attribute texts into numbers, flags and colours; a missing attribute gives an empty
 * optional just as malformed text does. Percentages and angles rest on parseLooseInt and
 * readDecimalReal, fractions rest on percentages, and positive coordinates on plain ones.
 * Magnitudes are checked while a value is still a double, before it is cast to int64_t. Nothing is
 * kept between calls except one compiled pattern.
 */
#include "formats/pptx/pptx_values.h"

#include "formats/pptx/pptx_xml.h"
#include "model/base/text_form.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace pellavo::formats {

namespace {

const QRegularExpression& measurePattern()
{
    // Compiled on the first call and then reused. Group 1 is the number and group 2 the unit,
    // which stays empty when none is written; a leading plus sign does not match.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(-?(?:\\d+\\.?\\d*|\\.\\d+))\\s*(mm|cm|in|pt|pc|pi)?\\s*$"));
    return pattern;
}

// The value of "-?[0-9]{1,15}", which a double holds exactly; none for any other text.
std::optional<int64_t> plainInteger(QStringView text)
{
    const bool negative = !text.isEmpty() && text.front() == u'-';
    const QStringView digits = negative ? text.mid(1) : text;
    // The cap also keeps the sum below from overflowing; coordinate() hands a longer number to the
    // pattern instead.
    if (digits.isEmpty() || digits.size() > 15)
        return std::nullopt;
    int64_t value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

int64_t emuPerUnit(QStringView unit)
{
    if (unit == u"cm")
        return 360000;
    if (unit == u"mm")
        return 36000;
    if (unit == u"in")
        return 914400;
    if (unit == u"pt")
        return 12700;
    if (unit == u"pc" || unit == u"pi")
        return 152400;
    // From coordinate() only an empty unit gets here, as the pattern admits no unknown one.
    return 1;
}

} // namespace

std::optional<int64_t> parsePercent(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView s = text->trimmed();
    if (s.endsWith(u'%')) {
        // The second trim accepts a blank before the sign, so "50 %" reads like "50%".
        const auto number = readDecimalReal(s.chopped(1).trimmed());
        if (!number || !std::isfinite(*number) || std::fabs(*number) > 1e9)
            return std::nullopt;
        return int64_t(std::round(*number * 1000));
    }
    const auto value = parseLooseInt(s);
    if (!value || *value > 1000000000000 || *value < -1000000000000)
        return std::nullopt;
    return value;
}

std::optional<double> parseFraction(std::optional<QStringView> text)
{
    const auto percent = parsePercent(text);
    if (!percent)
        return std::nullopt;
    // 150% arrives as 150000, becomes 1.5 and is clamped to 1.0.
    return std::clamp(double(*percent) / 100000.0, 0.0, 1.0);
}

std::optional<double> parseAngle(std::optional<QStringView> text)
{
    const auto value = parseLooseInt(text);
    if (!value)
        return std::nullopt;
    constexpr int64_t kFullTurn = 21600000;
    // The remainder takes the sign of the value: -5400000 stays negative, gains a full turn to
    // 16200000 and gives 270 degrees.
    int64_t folded = *value % kFullTurn;
    if (folded < 0)
        folded += kFullTurn;
    return double(folded) / 60000.0;
}

std::optional<bool> onOffValue(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView s = text->trimmed();
    if (s == u"1" || s == u"true" || s == u"on")
        return true;
    if (s == u"0" || s == u"false" || s == u"off")
        return false;
    return std::nullopt;
}

std::optional<int32_t> parseHexColor(std::optional<QStringView> text)
{
    int32_t value = 0;
    if (!text || !model::parseHexRgb(text->trimmed(), value))
        return std::nullopt;
    return value;
}

std::optional<int64_t> PptxUnits::coordinate(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    double product = 0;
    if (const auto whole = plainInteger(*text)) {
        // Nearly every coordinate is a bare integer of EMU: no pattern needed.
        product = double(*whole);
    } else {
        const auto match = measurePattern().match(*text);
        if (!match.hasMatch())
            return std::nullopt;
        const auto number = readDecimalReal(match.capturedView(1));
        if (!number || !std::isfinite(*number))
            return std::nullopt;
        // "2.5cm" becomes 2.5 * 360000 = 900000.
        product = *number * double(emuPerUnit(match.capturedView(2)));
    }
    // The clamp must precede the cast, since converting a double that int64_t cannot hold is
    // undefined.
    if (std::fabs(product) > double(kMaxCoordinate))
        return product < 0 ? -kMaxCoordinate : kMaxCoordinate;
    return int64_t(std::round(product));
}

std::optional<int64_t> PptxUnits::positiveCoordinate(std::optional<QStringView> text)
{
    const auto value = coordinate(text);
    if (!value)
        return std::nullopt;
    return std::max<int64_t>(*value, 0);
}

} // namespace pellavo::formats
