/*
 * Reads a number with std::from_chars, which does not depend on the locale, and accepts it only
 * when the whole text was used. When the number does not fit a double, the text is scanned a
 * second time to choose between infinity and zero.
 */
#include "model/svg/decimal_value.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace pellavo::model {

namespace {

// Whether a decimal text that a double cannot hold is too large (rather than too
// small): its decimal exponent, counted from its first significant digit, is positive.
bool beyondLargest(const QByteArray& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
    while (i < n && text[i] == '0')
        ++i;
    int64_t magnitude = 0;
    qsizetype intDigits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        ++intDigits;
        ++i;
    }
    // "123.4e400" has three integer digits, so magnitude starts at 2 and ends at 402: too large.
    // "0.001e-400" has two zeros after the point, so it starts at -3 and ends at -403: too small.
    if (intDigits > 0) {
        magnitude = intDigits - 1;
        if (i < n && text[i] == '.')
            ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
    } else {
        if (i < n && text[i] == '.')
            ++i;
        int64_t zeros = 0;
        while (i < n && text[i] == '0') {
            ++zeros;
            ++i;
        }
        magnitude = -(zeros + 1);
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            negative = text[i++] == '-';
        int64_t exponent = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            // The cap keeps a very long run of exponent digits from overflowing the integer.
            exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), 100'000'000);
            ++i;
        }
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

} // namespace

double decimalValue(QStringView text)
{
    const QByteArray latin = text.toLatin1();
    if (latin.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    const char* first = latin.constData();
    const char* last = first + latin.size();
    double value = 0;
    const auto result = std::from_chars(first, last, value);
    // This comes before the error code is looked at, so "1.5px" and "1e999x" both give NaN. Text
    // with no number at all leaves ptr at first and ends here too.
    if (result.ptr != last)
        return std::numeric_limits<double>::quiet_NaN();
    if (result.ec == std::errc())
        return value;
    // from_chars leaves value untouched in this case, so the result has to come from the text.
    // "-1e-999" gives negative zero.
    if (result.ec == std::errc::result_out_of_range) {
        const double magnitude = beyondLargest(latin) ? std::numeric_limits<double>::infinity() : 0.0;
        return latin[0] == '-' ? -magnitude : magnitude;
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace pellavo::model
