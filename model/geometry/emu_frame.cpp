/*
 * Implements the integer frame's edits, interpolation, text form and DrawingML attributes. Text is
 * split into tokens by tryParse, each token is read by parseInt64, and the seven values are
 * range-checked before the constructor sees them. Rotation is held in degrees but travels as whole
 * 1/60000-degree units, so tryParse divides by kAngleUnitsPerDegree and xfrmAttributes multiplies
 * by it again.
 */
#include "model/geometry/emu_frame.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/geometry/lerp.h"
#include "model/geometry/object_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::model {

EmuFrame EmuFrame::copyWith(const EmuFrameEdit& e) const
{
    // Starting from a full copy carries the rotation over untouched, without normalising it again.
    EmuFrame copy = *this;
    copy.m_x = e.x.value_or(m_x);
    copy.m_y = e.y.value_or(m_y);
    copy.m_width = e.width.value_or(m_width);
    copy.m_height = e.height.value_or(m_height);
    copy.m_flipH = e.flipH.value_or(m_flipH);
    copy.m_flipV = e.flipV.value_or(m_flipV);
    return copy;
}

EmuFrame EmuFrame::lerp(const EmuFrame& a, const EmuFrame& b, double t)
{
    // Extents are held at 0 or above whatever lerpInt returns, and the constructor puts the
    // interpolated angle back on the grid.
    return EmuFrame(lerpInt(a.x(), b.x(), t), lerpInt(a.y(), b.y(), t),
                    std::max<int64_t>(lerpInt(a.width(), b.width(), t), 0),
                    std::max<int64_t>(lerpInt(a.height(), b.height(), t), 0), lerpAngle(a.rotation(), b.rotation(), t),
                    b.flipH(), b.flipV());
}

ObjectFrame EmuFrame::toFrame() const
{
    return {double(m_x), double(m_y), double(m_width), double(m_height), m_rotation, m_flipH,
            m_flipV};
}

namespace {

constexpr int kMaxFrameTextLength = 200;
// 2^40 lies far below 2^53, so coordinates accepted by tryParse convert to double exactly in
// toFrame.
constexpr int64_t kMaxCoordinate = int64_t(1) << 40;

// Gives 0 to 15 whatever the base, or -1. The caller compares the result with its base, which is
// how the letter a, worth 10, is refused in a decimal number.
int hexDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// An optional sign, then decimal digits or 0x and hexadecimal digits; the value must
// fit in int64.
std::optional<int64_t> parseInt64(QStringView token)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) {
        negative = token[i] == u'-';
        ++i;
    }
    int base = 10;
    // The prefix is looked for after the sign, so -0x10 reads as -16. A lone 0 stays decimal.
    if (i + 1 < token.size() && token[i] == u'0' && (token[i + 1] == u'x' || token[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches an empty token, a lone sign and a bare 0x.
    if (i == token.size())
        return std::nullopt;
    // The magnitude may reach 2^63 for a negative value.
    const uint64_t limit = negative ? uint64_t(1) << 63 : uint64_t(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (; i < token.size(); ++i) {
        const int digit = hexDigit(token[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // Tested before multiplying, because the product itself could wrap. For a positive
        // decimal, 922337203685477580 may still take the digit 7, giving 2^63 - 1, but with 8 the
        // bound drops to 922337203685477579 and the token is refused.
        if (magnitude > (limit - uint64_t(digit)) / uint64_t(base))
            return std::nullopt;
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
    }
    // 2^63 does not fit in int64_t, so the minimum is returned directly instead of being negated
    // from a positive value.
    if (negative)
        return magnitude == uint64_t(1) << 63 ? std::numeric_limits<int64_t>::min()
                                              : -int64_t(magnitude);
    return int64_t(magnitude);
}

} // namespace

std::optional<EmuFrame> EmuFrame::tryParse(QStringView text)
{
    if (text.isNull() || text.size() > kMaxFrameTextLength)
        return std::nullopt;
    int64_t values[7];
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (true) {
        while (i < n && text[i].isSpace())
            ++i;
        // Checked after skipping white space, so trailing blanks do not start an empty token.
        if (i == n)
            break;
        const qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        // An eighth token is refused before it is stored, which keeps the write below within the
        // array.
        if (count == 7)
            return std::nullopt;
        const auto value = parseInt64(text.sliced(start, i - start));
        if (!value)
            return std::nullopt;
        values[count++] = *value;
    }
    if (count != 7)
        return std::nullopt;
    const auto [x, y, width, height, rotation, flipH, flipV] = values;
    const auto inSize = [](int64_t v) { return v > 0 && v <= kMaxCoordinate; };
    // Compared without negation: -INT64_MIN would overflow.
    const auto inCoordinate = [](int64_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; };
    const auto isFlag = [](int64_t v) { return v == 0 || v == 1; };
    if (!inCoordinate(x) || !inCoordinate(y) || !inSize(width) || !inSize(height)
        || rotation < 0 || rotation >= kAngleUnitsPerTurn || !isFlag(flipH) || !isFlag(flipV))
        return std::nullopt;
    // 5400000 units become 90 degrees.
    return EmuFrame(x, y, width, height, double(rotation) / kAngleUnitsPerDegree, flipH == 1,
                    flipV == 1);
}

std::optional<EmuFrame> EmuFrame::tryParse(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // A null QString converts to a null view, which reads as absent; an empty one
    // simply has no tokens.
    return tryParse(text->isNull() ? QStringView(u"") : QStringView(*text));
}

size_t EmuFrame::hash() const
{
    // Covers the same seven fields that operator== compares, so a field added to the class belongs
    // here too.
    return hashAll(m_x, m_y, m_width, m_height, m_rotation, m_flipH, m_flipV);
}

QString EmuFrame::toString() const
{
    QString s = QStringLiteral("EmuFrame(") + intText(m_x) + QStringLiteral(", ") + intText(m_y)
        + QStringLiteral(", ") + intText(m_width) + QStringLiteral(" ") + QChar(0x00D7)
        + QStringLiteral(" ") + intText(m_height);
    if (m_rotation != 0)
        s += QStringLiteral(", ") + doubleText(m_rotation) + QChar(0x00B0);
    if (m_flipH)
        s += QStringLiteral(", flipH");
    if (m_flipV)
        s += QStringLiteral(", flipV");
    return s + QLatin1Char(')');
}

XfrmAttributes xfrmAttributes(const EmuFrame& frame)
{
    XfrmAttributes attributes;
    // The stored degrees are a quotient by 60000 and may not be exact, so the product is rounded
    // before the cast; truncating could lose a unit. A frame built with -90 holds 270 and writes
    // 16200000.
    if (frame.rotation() != 0) {
        // Finite and within one turn after normalising, so the cast is defined.
        const auto units = static_cast<int64_t>(
                               std::round(normalizeDegrees(frame.rotation()) * kAngleUnitsPerDegree))
            % kAngleUnitsPerTurn;
        attributes.emplace_back(QStringLiteral("rot"), intText(units));
    }
    if (frame.flipH())
        attributes.emplace_back(QStringLiteral("flipH"), QStringLiteral("1"));
    if (frame.flipV())
        attributes.emplace_back(QStringLiteral("flipV"), QStringLiteral("1"));
    return attributes;
}

} // namespace pellavo::model
