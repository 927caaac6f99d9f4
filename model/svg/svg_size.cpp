/*
 * Finds the size of an SVG with regular expressions instead of an XML parser. SvgSize::of cuts out
 * the root tag, collects its attributes into a hash, turns width and height into CSS pixels and
 * falls back on the viewBox for what is missing. SvgSize::pixels runs the same path and rounds the
 * result. Failure at a step travels as an empty optional, and the only state kept between calls is
 * the compiled patterns.
 */
#include "model/svg/svg_size.h"

#include "model/svg/decimal_value.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>

#include <climits>
#include <cmath>
#include <vector>

namespace pellavo::model {

namespace {

// Compiled once and used read-only from any thread; the first match compiles it while
// the static is initialised, which C++ serialises.
QRegularExpression compiled(const QString& pattern, QRegularExpression::PatternOptions options = {})
{
    QRegularExpression re(pattern, options);
    (void)re.match(QString());
    return re;
}

const QRegularExpression& rootPattern()
{
    static const QRegularExpression re =
        compiled(QStringLiteral("<svg\\b([^>]*)>"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Group 1 is the whole name, hyphens and prefix included, so stroke-width is never taken for
// width. Group 3 holds a double-quoted value and group 4 a single-quoted one.
const QRegularExpression& attrPattern()
{
    static const QRegularExpression re =
        compiled(QStringLiteral("([A-Za-z:_-]+)\\s*=\\s*(\"([^\"]*)\"|'([^']*)')"));
    return re;
}

// Anchored at both ends, so 50% or 2em fails as a whole instead of yielding its leading number.
// Group 1 is the number and group 2 the unit, which must be lower case.
const QRegularExpression& lengthPattern()
{
    static const QRegularExpression re = compiled(QStringLiteral(
        "^\\s*([+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?)\\s*(px|pt|pc|mm|cm|in)?\\s*$"));
    return re;
}

const QRegularExpression& viewBoxSeparator()
{
    static const QRegularExpression re = compiled(QStringLiteral("[\\s,]+"));
    return re;
}

// CSS pixels per unit, from 96 pixels to the inch: a point is 96/72, so 12pt gives 16.
double unitFactor(QStringView unit)
{
    if (unit == u"pt")
        return 1.3333333333333333;
    if (unit == u"pc")
        return 16;
    if (unit == u"mm")
        return 3.7795275590551185;
    if (unit == u"cm")
        return 37.79527559055118;
    if (unit == u"in")
        return 96;
    return 1; // px or no unit
}

double plainNumber(QStringView text)
{
    if (text.startsWith(u'+'))
        text = text.mid(1);
    return decimalValue(text);
}

// One width or height in CSS pixels; none when absent, not a plain length (a
// percentage, em) or not above 0.
std::optional<double> length(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QRegularExpressionMatch m = lengthPattern().match(*text);
    if (!m.hasMatch())
        return std::nullopt;
    const double value = plainNumber(m.capturedView(1)) * unitFactor(m.capturedView(2));
    // A huge exponent can end as infinity, which must not reach the proportion arithmetic in
    // SvgSize::of.
    if (!std::isfinite(value) || !(value > 0))
        return std::nullopt;
    return value;
}

bool positive(double v)
{
    return std::isfinite(v) && v > 0;
}

} // namespace

std::optional<std::pair<double, double>> SvgSize::of(const QByteArray& bytes)
{
    // Latin-1 maps each byte to one character, so a multi-byte character cut at the window's edge
    // cannot make the conversion fail.
    const QString text = QString::fromLatin1(bytes.left(kWindow));
    const QRegularExpressionMatch root = rootPattern().match(text);
    if (!root.hasMatch())
        return std::nullopt;

    QHash<QString, QString> attrs;
    const QString attrText = root.captured(1);
    auto it = attrPattern().globalMatch(attrText);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // An empty double-quoted value still has a start position, while a group that took no part
        // reports -1. Testing the length would confuse the two. A repeated name keeps its last
        // value.
        attrs.insert(m.captured(1), m.capturedStart(3) >= 0 ? m.captured(3) : m.captured(4));
    }
    const auto attr = [&](const QString& name) -> std::optional<QString> {
        const auto found = attrs.constFind(name);
        if (found == attrs.constEnd())
            return std::nullopt;
        return *found;
    };

    std::optional<double> width = length(attr(QStringLiteral("width")));
    std::optional<double> height = length(attr(QStringLiteral("height")));

    std::optional<std::pair<double, double>> viewBox;
    if (const auto box = attr(QStringLiteral("viewBox"))) {
        std::vector<double> numbers;
        for (const QString& part : box->trimmed().split(viewBoxSeparator())) {
            const double v = plainNumber(part);
            if (!std::isnan(v))
                numbers.push_back(v);
        }
        // The first two numbers are the box's origin and play no part in the size.
        if (numbers.size() == 4 && positive(numbers[2]) && positive(numbers[3]))
            viewBox = std::pair(numbers[2], numbers[3]);
    }

    if (width || height) {
        // With height 50 and a viewBox of 200 by 100 the width becomes 50 * 200 / 100 = 100.
        // Without a viewBox the picture is taken as square.
        if (!width)
            width = viewBox ? *height * viewBox->first / viewBox->second : *height;
        if (!height)
            height = viewBox ? *width * viewBox->second / viewBox->first : *width;
        // Completing a side can overflow to infinity or underflow to 0, so both are tested again.
        if (positive(*width) && positive(*height))
            return std::pair(*width, *height);
        return std::nullopt;
    }
    return viewBox;
}

std::optional<std::pair<int, int>> SvgSize::pixels(const QByteArray& bytes)
{
    const auto size = of(bytes);
    if (!size)
        return std::nullopt;
    const auto whole = [](double v) {
        const double r = std::round(v);
        // The limits are applied before the cast, because converting a double outside the range of
        // int is undefined. A side of 0.4 rounds to 0 and comes out as 1.
        if (r < 1)
            return 1;
        if (r > double(INT_MAX))
            return INT_MAX;
        return static_cast<int>(r);
    };
    return std::pair(whole(size->first), whole(size->second));
}

} // namespace pellavo::model
