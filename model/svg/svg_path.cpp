/*
 * Cuts the whole text into views of command letters and numbers, then lets Parser walk them and
 * feed a PathBuilder, one command with its parameters per step. Between steps Parser carries the
 * current point, the subpath's start and the last curve's control point, which relative, closing
 * and smooth commands depend on. Curves go through quadTo and arcTo, which keep no state of their
 * own and append cubics to the builder they are given. The tokens point into the caller's text, so
 * it must stay alive until parse returns.
 */
#include "model/svg/svg_path.h"

#include "model/svg/decimal_value.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace pellavo::model {

namespace {

// Only ASCII digits count; QChar::isDigit would also accept digits of other scripts, which
// decimalValue cannot read.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Any other letter is skipped as a separator by tokenize: in "M0 0 B 5 5" the B vanishes and 5 5
// is read as a line.
bool isCommandLetter(QChar c)
{
    switch (c.unicode()) {
    case u'M': case u'm': case u'L': case u'l': case u'H': case u'h': case u'V': case u'v':
    case u'C': case u'c': case u'S': case u's': case u'Q': case u'q': case u'T': case u't':
    case u'A': case u'a': case u'Z': case u'z':
        return true;
    default:
        return false;
    }
}

// The length of "[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?" at pos, 0 for none.
qsizetype numberLength(QStringView text, qsizetype pos)
{
    const qsizetype n = text.size();
    qsizetype i = pos;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    // Marks where digits must begin, so that a lone sign is told apart from a number and yields 0.
    const qsizetype mantissa = i;
    if (i < n && isDigit(text[i])) {
        while (i < n && isDigit(text[i]))
            ++i;
        if (i < n && text[i] == u'.') {
            ++i;
            while (i < n && isDigit(text[i]))
                ++i;
        }
    } else if (i + 1 < n && text[i] == u'.' && isDigit(text[i + 1])) {
        i += 2;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    if (i == mantissa)
        return 0;
    // The exponent is taken only when a digit follows: "2e" has length 1, and its "e" is then
    // skipped as a separator.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'-' || text[j] == u'+'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i - pos;
}

// Numbers need no separator between them: "M10-5.5.5" becomes M, 10, -5.5 and .5. Each round moves
// on by at least one character, so the loop ends.
std::vector<QStringView> tokenize(QStringView text)
{
    std::vector<QStringView> tokens;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (isCommandLetter(text[pos])) {
            tokens.push_back(text.mid(pos, 1));
            ++pos;
        } else if (const qsizetype n = numberLength(text, pos); n > 0) {
            tokens.push_back(text.mid(pos, n));
            pos += n;
        } else {
            ++pos; // a separator
        }
    }
    return tokens;
}

bool isCommand(QStringView token)
{
    if (token.size() != 1)
        return false;
    const char16_t c = token[0].unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A finite number, or none for a number too large for a double or for what is left
// of a token after its first character was read as an arc flag ("e5" of "1e5").
std::optional<double> readNumber(QStringView token)
{
    // decimalValue takes no leading plus, though numberLength lets one into the token.
    if (token.startsWith(u'+'))
        token = token.mid(1);
    const double v = decimalValue(token);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// A single forward pass over the tokens. While m_command is set, numbers may follow without a
// repeated letter and run the same command again.
class Parser {
public:
    explicit Parser(QStringView text) : m_tokens(tokenize(text)) {}

    PathData parse()
    {
        while (m_index < m_tokens.size()) {
            if (isCommand(m_tokens[m_index])) {
                m_command = m_tokens[m_index][0];
                // The letter is consumed before step runs, so step finds its first parameter at
                // m_index.
                ++m_index;
            } else if (!m_command) {
                break;
            }
            if (!step(*m_command))
                break;
        }
        return m_builder.build();
    }

private:
    std::optional<double> number()
    {
        // A command letter is left unread, so a command short of parameters does not swallow the
        // next one.
        if (m_index >= m_tokens.size() || isCommand(m_tokens[m_index]))
            return std::nullopt;
        return readNumber(m_tokens[m_index++]);
    }

    // Arc flags may be written without a gap. In "a5 5 0 0110 10" the token "0110" gives flag 0,
    // then flag 1, and leaves "10" as the x coordinate.
    std::optional<double> flag()
    {
        if (m_index >= m_tokens.size() || isCommand(m_tokens[m_index]))
            return std::nullopt;
        // A reference, because shortening the token has to change the list that the next read
        // looks at.
        QStringView& token = m_tokens[m_index];
        if (token.startsWith(u'0') || token.startsWith(u'1')) {
            const double value = token[0] == u'1' ? 1 : 0;
            if (token.size() == 1)
                ++m_index;
            else
                token = token.mid(1); // the rest is the next token
            return value;
        }
        // Other numbers are accepted as flags, and step treats a nonzero one as set.
        return readNumber(m_tokens[m_index++]);
    }

    // A coordinate pair, relative to the current point when asked; none when either
    // number is missing.
    std::optional<Vec2> pair(bool relative)
    {
        const auto x = number();
        if (!x)
            return std::nullopt;
        const auto y = number();
        if (!y)
            return std::nullopt;
        const Vec2 p{*x, *y};
        return relative ? m_current + p : p;
    }

    // One command with its parameters; false when they are incomplete, which ends
    // the parse.
    bool step(QChar letter)
    {
        const bool relative = letter.isLower();
        const char16_t upper = letter.toUpper().unicode();
        // m_current stays unchanged until all parameters are read, so every pair of a relative
        // curve is measured from the same starting point.
        const Vec2 p = m_current;
        // These start empty and replace the remembered control points at the end, so a smooth
        // curve reflects only the control of a curve of its own kind directly before it.
        std::optional<Vec2> cubicControl;
        std::optional<Vec2> quadControl;

        switch (upper) {
        case u'M': {
            const auto to = pair(relative);
            if (!to)
                return false;
            m_builder.moveTo(to->x, to->y);
            m_current = *to;
            m_subpathStart = *to;
            // Further pairs after a move are lines: "m 1 1 2 2" moves to (1, 1) and draws to (3,
            // 3).
            m_command = relative ? u'l' : u'L';
            break;
        }
        case u'L': {
            const auto to = pair(relative);
            if (!to)
                return false;
            m_builder.lineTo(to->x, to->y);
            m_current = *to;
            break;
        }
        case u'H': {
            const auto x = number();
            if (!x)
                return false;
            m_current = {relative ? p.x + *x : *x, p.y};
            m_builder.lineTo(m_current.x, m_current.y);
            break;
        }
        case u'V': {
            const auto y = number();
            if (!y)
                return false;
            m_current = {p.x, relative ? p.y + *y : *y};
            m_builder.lineTo(m_current.x, m_current.y);
            break;
        }
        case u'C': {
            const auto c1 = pair(relative);
            // Each read waits for the one before, so a value in `to` proves that c1 and c2 are set
            // as well.
            const auto c2 = c1 ? pair(relative) : std::nullopt;
            const auto to = c2 ? pair(relative) : std::nullopt;
            if (!to)
                return false;
            m_builder.cubicTo(c1->x, c1->y, c2->x, c2->y, to->x, to->y);
            m_current = *to;
            cubicControl = *c2;
            break;
        }
        case u'S': {
            const auto c2 = pair(relative);
            const auto to = c2 ? pair(relative) : std::nullopt;
            if (!to)
                return false;
            // The last control point mirrored through the current point: with p (10, 0) and
            // control (8, 3) this is (12, -3). Without a preceding cubic the control is the
            // current point itself.
            const Vec2 c1 = m_lastCubic ? p * 2 - *m_lastCubic : p;
            m_builder.cubicTo(c1.x, c1.y, c2->x, c2->y, to->x, to->y);
            m_current = *to;
            cubicControl = *c2;
            break;
        }
        case u'Q': {
            const auto c = pair(relative);
            const auto to = c ? pair(relative) : std::nullopt;
            if (!to)
                return false;
            SvgPath::quadTo(m_builder, p, *c, *to);
            m_current = *to;
            quadControl = *c;
            break;
        }
        case u'T': {
            const auto to = pair(relative);
            if (!to)
                return false;
            const Vec2 c = m_lastQuad ? p * 2 - *m_lastQuad : p;
            SvgPath::quadTo(m_builder, p, c, *to);
            m_current = *to;
            // The reflected point is remembered, so a run of T commands keeps reflecting from one
            // to the next.
            quadControl = c;
            break;
        }
        case u'A': {
            const auto rx = number();
            const auto ry = rx ? number() : std::nullopt;
            const auto rotation = ry ? number() : std::nullopt;
            const auto large = rotation ? flag() : std::nullopt;
            const auto sweep = large ? flag() : std::nullopt;
            const auto to = sweep ? pair(relative) : std::nullopt;
            if (!to)
                return false;
            SvgPath::arcTo(m_builder, p, *to, *large != 0, *sweep != 0, *rx, *ry, *rotation);
            m_current = *to;
            break;
        }
        case u'Z':
            m_builder.close();
            // Relative commands after a close are measured from the subpath's start.
            m_current = m_subpathStart;
            // Z reads no tokens; if it stayed the current command, a number after it would repeat
            // Z forever. With the reset, parse stops there.
            m_command.reset();
            break;
        default:
            return false;
        }
        m_lastCubic = cubicControl;
        m_lastQuad = quadControl;
        return true;
    }

    std::vector<QStringView> m_tokens;
    size_t m_index = 0;
    PathBuilder m_builder;
    Vec2 m_current;
    Vec2 m_subpathStart;
    std::optional<QChar> m_command;
    std::optional<Vec2> m_lastCubic;
    std::optional<Vec2> m_lastQuad;
};

} // namespace

PathData SvgPath::parse(QStringView text)
{
    return Parser(text).parse();
}

void SvgPath::quadTo(PathBuilder& builder, Vec2 from, Vec2 control, Vec2 to)
{
    constexpr double twoThirds = 0.6666666666666666;
    // With 0, 3 and 6 as the start, control and end on one axis, the cubic's controls are 2 and 4.
    const Vec2 c1 = from + (control - from) * twoThirds;
    const Vec2 c2 = to + (control - to) * twoThirds;
    builder.cubicTo(c1.x, c1.y, c2.x, c2.y, to.x, to.y);
}

void SvgPath::arcTo(PathBuilder& builder, Vec2 from, Vec2 to, bool largeArc, bool sweep, double rx, double ry,
                    double rotation)
{
    // Tested before the radii, so that coinciding ends with a zero radius do not add a line of no
    // length.
    if (from.x == to.x && from.y == to.y)
        return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        builder.lineTo(to.x, to.y);
        return;
    }

    const double phi = rotation * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx = (from.x - to.x) / 2;
    const double dy = (from.y - to.y) / 2;
    // Half the chord, turned into the ellipse's own axes. Seen from the chord's midpoint, the
    // start is (x1, y1) and the end (-x1, -y1).
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;

    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // The ends are too far apart for the radii, so both grow by one factor and keep their ratio. A
    // chord of 20 along x with radii 5 gives lambda 4 and radii 10.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double num = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
    // Radii or coordinates near the limits of a double overflow in these squares. Such
    // an arc has no centre computable in doubles; between ends this close for its
    // radii it is all but straight, so the chord stands in for it.
    if (!std::isfinite(num) || !std::isfinite(den)) {
        builder.lineTo(to.x, to.y);
        return;
    }
    // Rounding can push num slightly below 0 when the radii only just reach, and the square root
    // would then be NaN. A den of 0 would make the division meaningless.
    double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses pass through both ends, with centres on opposite sides of the chord; the pair
    // of flags chooses one.
    if (largeArc == sweep)
        coef = -coef;

    // From (0, 0) to (10, 10) with radii 10, no rotation, largeArc off and sweep on, coef is 1,
    // (cx1, cy1) is (-5, 5) and the centre is (0, 10).
    const double cx1 = coef * rx * y1 / ry;
    const double cy1 = -coef * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x + to.x) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y + to.y) / 2;

    const Vec2 u{(x1 - cx1) / rx, (y1 - cy1) / ry};
    const Vec2 v{(-x1 - cx1) / rx, (-y1 - cy1) / ry};
    const double theta1 = std::atan2(u.y, u.x);
    // atan2 gives the shorter signed turn from u to v; the sweep flag then fixes the direction, so
    // 90 degrees with sweep off becomes -270. In the example above theta1 is -90 degrees and delta
    // 90.
    double delta = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // Whatever else overflowed (coordinates near the limits of a double) leaves no
    // arc to draw either.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(theta1) || !std::isfinite(delta)
        || !std::isfinite(rx) || !std::isfinite(ry)) {
        builder.lineTo(to.x, to.y);
        return;
    }

    // One cubic per quarter turn at most. The small subtraction keeps a quarter turn that rounding
    // made slightly larger from being split in two.
    const double wanted = std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-9);
    // At least one piece, so the division below never has a zero divisor.
    const int n = wanted > 1 ? static_cast<int>(std::min(wanted, 4.0)) : 1;
    const double step = delta / n;
    // The handle length, as a multiple of the derivative, that fits a cubic to an arc of this
    // angle: about 0.5523 for 90 degrees. It is negative for a negative step, which turns the
    // handles to the direction of travel.
    const double k = std::tan(step / 4) * 1.3333333333333333;
    const auto point = [&](double a) {
        return Vec2{cx + rx * std::cos(a) * cosPhi - ry * std::sin(a) * sinPhi,
                    cy + rx * std::cos(a) * sinPhi + ry * std::sin(a) * cosPhi};
    };
    const auto derivative = [&](double a) {
        return Vec2{-rx * std::sin(a) * cosPhi - ry * std::cos(a) * sinPhi,
                    -rx * std::sin(a) * sinPhi + ry * std::cos(a) * cosPhi};
    };
    for (int i = 0; i < n; ++i) {
        const double a0 = theta1 + i * step;
        const double a1 = a0 + step;
        const Vec2 c1 = point(a0) + derivative(a0) * k;
        const Vec2 c2 = point(a1) - derivative(a1) * k;
        // The last piece ends on the given point itself, not on a rounded one, so the next command
        // joins without a gap.
        const Vec2 end = i == n - 1 ? to : point(a1);
        builder.cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    }
}

} // namespace pellavo::model
