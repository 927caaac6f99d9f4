/*
 * Turns one time text into whole milliseconds. Three patterns are tried in turn (plain number with
 * unit, colon clock, ISO duration); the first that matches yields a double, which is clamped and
 * rounded at the single exit. An absent text or one that fits no pattern gives no value, so
 * callers choose their own default.
 */
#include "formats/timing/odf_clock.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pellavo::formats {

namespace {

const QRegularExpression& clockPlainPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(-?(?:[0-9]+\.?[0-9]*|\.[0-9]+))\s*(h|min|s|ms)?\s*$)"));
    return pattern;
}

const QRegularExpression& clockColonPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(?:([0-9]+):)?([0-9]+):([0-9]+(?:\.[0-9]+)?)\s*$)"));
    return pattern;
}

const QRegularExpression& clockIsoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*P(?:T)?(?:([0-9]+(?:\.[0-9]+)?)H)?(?:([0-9]+(?:\.[0-9]+)?)M)?(?:([0-9]+(?:\.[0-9]+)?)S)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The patterns take ASCII digits only, so from_chars reads every captured
// group; overlong digit runs give infinity and then the clamp.
double clockNumber(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // A leading point ("." then digits) is fine for from_chars; a trailing
    // one ("5.") is not, and means the same as without it.
    if (text.endsWith(u'.'))
        text.chop(1);
    const QByteArray bytes = text.toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (error == std::errc::result_out_of_range)
        return bytes.startsWith('-') ? -HUGE_VAL : HUGE_VAL;
    return error == std::errc() ? value : 0;
}

} // namespace

std::optional<int> OdfClock::parse(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    double ms = 0;
    if (const auto plain = clockPlainPattern().match(*text); plain.hasMatch()) {
        const QStringView unit = plain.capturedView(2);
        // A missing unit captures as empty and falls through to seconds: "2" gives 2000 and
        // "1.5min" gives 90000.
        const double factor = unit == u"h" ? 3600000 : unit == u"min" ? 60000 : unit == u"ms" ? 1 : 1000;
        ms = clockNumber(plain.capturedView(1)) * factor;
    } else if (const auto clock = clockColonPattern().match(*text); clock.hasMatch()) {
        // Without hours the first group is empty and counts as 0, so "1:30" is 90000. Minutes and
        // seconds may exceed 59: "0:90" gives the same.
        ms = (clockNumber(clock.capturedView(1)) * 3600 + clockNumber(clock.capturedView(2)) * 60
              + clockNumber(clock.capturedView(3)))
             * 1000;
    } else if (const auto iso = clockIsoPattern().match(*text); iso.hasMatch()) {
        // Each part of the pattern is optional, so a bare "P" or "PT" matches too; without this
        // check it would read as 0 instead of no value.
        if (!iso.hasCaptured(1) && !iso.hasCaptured(2) && !iso.hasCaptured(3))
            return std::nullopt;
        ms = (clockNumber(iso.capturedView(1)) * 3600 + clockNumber(iso.capturedView(2)) * 60
              + clockNumber(iso.capturedView(3)))
             * 1000;
    } else {
        return std::nullopt;
    }
    if (std::isnan(ms))
        return std::nullopt;
    // The clamp has to come before the conversion, since an infinite or huge double does not fit
    // an int. Negative times become 0.
    return int(std::round(std::clamp(ms, 0.0, 86400000.0)));
}

} // namespace pellavo::formats
