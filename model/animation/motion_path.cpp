/*
 * Turns path text into absolute move, line, cubic and close commands, writes such commands back as
 * text, and flattens them into a polyline that can be sampled by distance. Parsing is one
 * left-to-right pass of a Tokens cursor that carries the current point, the subpath start and the
 * last cubic control point from command to command; a malformed piece rejects the whole text, so
 * no partial path comes out. The walker keeps its points and running lengths as parallel arrays,
 * and the lookup by fraction relies on that pairing.
 */
#include "model/animation/motion_path.h"

#include "model/geometry/path_command.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace pellavo::model {

namespace {

bool isSeparator(QChar c)
{
    return c == u' ' || c == u',' || c == u'\t' || c == u'\n' || c == u'\r';
}

// ASCII digits only, unlike QChar::isDigit(), so the later conversion to Latin-1 loses nothing.
bool isPathDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isPathLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A cursor over text it does not own: the viewed string must outlive it. peek() and advance() do
// no bounds check, so atEnd() has to be ruled out first.
class Tokens {
public:
    explicit Tokens(QStringView text) : m_text(text) {}

    void skipSeparators()
    {
        while (m_pos < m_text.size() && isSeparator(m_text[m_pos]))
            ++m_pos;
    }
    [[nodiscard]] bool atEnd() const { return m_pos >= m_text.size(); }
    [[nodiscard]] QChar peek() const { return m_text[m_pos]; }
    void advance() { ++m_pos; }

    // The next number, or none (the cursor back where it was) when there is none.
    std::optional<double> number()
    {
        const qsizetype begin = m_pos;
        skipSeparators();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && (m_text[m_pos] == u'-' || m_text[m_pos] == u'+'))
            ++m_pos;
        const qsizetype digits = m_pos;
        while (m_pos < m_text.size() && (isPathDigit(m_text[m_pos]) || m_text[m_pos] == u'.'))
            ++m_pos;
        // Neither a digit nor a point followed the optional sign. Going back to begin also undoes
        // the skipped separators.
        if (m_pos == digits) {
            m_pos = begin;
            return std::nullopt;
        }
        // An "e" belongs to the number only when a digit or sign follows. In "1e-3" it is an
        // exponent, while in "0 0E" it stays unread and becomes the end marker command.
        if (m_pos + 1 < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            const QChar next = m_text[m_pos + 1];
            if (isPathDigit(next) || next == u'-' || next == u'+') {
                m_pos += 2;
                while (m_pos < m_text.size() && isPathDigit(m_text[m_pos]))
                    ++m_pos;
            }
        }
        // from_chars takes no leading "+".
        const qsizetype from = m_text[start] == u'+' ? start + 1 : start;
        const std::string token = m_text.sliced(from, m_pos - from).toLatin1().toStdString();
        double value = 0;
        const char* first = token.data();
        const char* last = first + token.size();
        auto [ptr, ec] = std::from_chars(first, last, value);
        // The scan above is loose and takes "1.2.3" or "1e-" as one token. from_chars stops early
        // on these, so ptr differs from last and the token is refused; a value out of range such
        // as 1e999 fails through ec.
        if (ec != std::errc() || ptr != last || !std::isfinite(value)) {
            m_pos = begin;
            return std::nullopt;
        }
        return value;
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// How many numbers each command letter reads.
int numberCount(char16_t upper)
{
    switch (upper) {
    case u'M':
    case u'L':
    case u'T': return 2;
    case u'H':
    case u'V': return 1;
    case u'C': return 6;
    case u'S':
    case u'Q': return 4;
    case u'Z':
    case u'E': return 0;
    default: return -1;
    }
}

} // namespace

std::optional<PathData> MotionPath::parse(QStringView text)
{
    if (text.size() > kMaxTextLength)
        return std::nullopt;
    Tokens tokens(text);
    PathCommands commands;
    Vec2 current{0, 0};
    Vec2 start{0, 0};
    // Plain values with flags rather than optionals: the compiler cannot follow the
    // optionals through the loop and warns about them.
    Vec2 remembered{0, 0}; // second control point of the last cubic
    bool hasRemembered = false;
    // The command assumed when a number stands where a letter could be, so "L 1 1 2 2" gives two
    // lines.
    char16_t repeat = 0; // 0: a letter is required

    for (;;) {
        tokens.skipSeparators();
        if (tokens.atEnd())
            break;
        // Checked only when more text follows: 4097 commands are accepted if the text ends there,
        // and a further one is refused. An end marker adds no command and so does not count.
        if (commands.size() > size_t(kMaxCommands))
            return std::nullopt;

        char16_t letter = 0;
        if (isPathLetter(tokens.peek())) {
            letter = tokens.peek().unicode();
            tokens.advance();
        } else if (repeat != 0) {
            letter = repeat;
        } else {
            return std::nullopt;
        }
        const bool relative = letter >= u'a' && letter <= u'z';
        const char16_t upper = relative ? char16_t(letter - u'a' + u'A') : letter;
        const int count = numberCount(upper);
        if (count < 0)
            return std::nullopt;
        double n[6] = {};
        for (int i = 0; i < count; ++i) {
            auto v = tokens.number();
            if (!v)
                return std::nullopt;
            n[i] = *v;
        }
        // Relative coordinates all start from the point before the command, including both control
        // points of a curve, so current must not change until every point has been computed.
        const Vec2 origin = relative ? current : Vec2{0, 0};
        auto point = [&](int i) { return Vec2{origin.x + n[i], origin.y + n[i + 1]}; };

        switch (upper) {
        case u'M': {
            const Vec2 p = point(0);
            commands.push_back(MoveTo::make(p));
            current = start = p;
            hasRemembered = false;
            // Further pairs after a move are lines, not moves: "M 0 0 1 1" is a move to (0, 0) and
            // a line to (1, 1). The case is kept, so pairs after "m" stay relative.
            repeat = relative ? u'l' : u'L';
            break;
        }
        case u'L':
        case u'T': {
            const Vec2 p = point(0);
            commands.push_back(LineTo::make(p));
            current = p;
            hasRemembered = false;
            repeat = letter;
            break;
        }
        case u'H': {
            // One axis is read and the other is taken from current, not from origin, which is zero
            // for an absolute command.
            const Vec2 p{origin.x + n[0], current.y};
            commands.push_back(LineTo::make(p));
            current = p;
            hasRemembered = false;
            repeat = letter;
            break;
        }
        case u'V': {
            const Vec2 p{current.x, origin.y + n[0]};
            commands.push_back(LineTo::make(p));
            current = p;
            hasRemembered = false;
            repeat = letter;
            break;
        }
        case u'C': {
            const Vec2 c1 = point(0), c2 = point(2), p = point(4);
            commands.push_back(CubicTo::make(c1, c2, p));
            current = p;
            remembered = c2;
            hasRemembered = true;
            repeat = letter;
            break;
        }
        case u'S': {
            // Mirrors the last control point about the current point: at (3, 0) with (2, 1)
            // remembered, c1 becomes (4, -1). Unless the previous drawing command was a cubic, c1
            // is the current point itself.
            const Vec2 c1 = hasRemembered ? current * 2.0 - remembered : current;
            const Vec2 c2 = point(0), p = point(2);
            commands.push_back(CubicTo::make(c1, c2, p));
            current = p;
            remembered = c2;
            hasRemembered = true;
            repeat = letter;
            break;
        }
        case u'Q': {
            const Vec2 q = point(0), p = point(2);
            // Raises the quadratic to an equal cubic by moving each end two thirds of the way to
            // q. From (0, 0) with q (3, 3) and p (6, 0), the controls are (2, 2) and (4, 2).
            const Vec2 c1 = current + (q - current) * (2.0 / 3.0);
            const Vec2 c2 = p + (q - p) * (2.0 / 3.0);
            commands.push_back(CubicTo::make(c1, c2, p));
            current = p;
            hasRemembered = false;
            repeat = letter;
            break;
        }
        case u'Z':
            commands.push_back(ClosePath::instance());
            // Closing returns the pen to the subpath start, so a relative command after it counts
            // from there. No repeat is left, so a number right after "Z" is an error.
            current = start;
            hasRemembered = false;
            repeat = 0;
            break;
        case u'E':
            // Adds no command and does not stop the loop; the current point stays, and a new
            // letter may follow.
            repeat = 0;
            break;
        default: return std::nullopt;
        }
    }
    // Reached for blank text and also for text that holds nothing but end markers.
    if (commands.empty())
        return std::nullopt;
    // The pen began at (0, 0), so this move spells out the start already used and shifts no point.
    if (!commands.front()->is<MoveTo>())
        commands.insert(commands.begin(), MoveTo::make(Vec2{0, 0}));
    return PathData(std::move(commands));
}

QString MotionPath::toPathString(const PathData& path)
{
    QStringList items;
    items.reserve(qsizetype(path.size()));
    for (const auto& command : path.commands()) {
        QString item;
        auto add = [&item](Vec2 p) {
            // Each number brings its own leading space, so the letter and its coordinates need no
            // other joining.
            item += u' ' + formatPathNumber(p.x) + u' ' + formatPathNumber(p.y);
        };
        switch (command->kind()) {
        case PathCommandKind::moveTo:
            item = QStringLiteral("M");
            add(command->as<MoveTo>().point);
            break;
        case PathCommandKind::lineTo:
            item = QStringLiteral("L");
            add(command->as<LineTo>().point);
            break;
        case PathCommandKind::cubicTo: {
            const auto& c = command->as<CubicTo>();
            item = QStringLiteral("C");
            add(c.control1);
            add(c.control2);
            add(c.end);
            break;
        }
        case PathCommandKind::closePath: item = QStringLiteral("Z"); break;
        }
        items.push_back(item);
    }
    return items.join(u' ');
}

QString formatPathNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Scales, rounds and scales back: 0.12345678 becomes 123456.78, then 123457, then 0.123457.
    // The scaling can overflow to infinity for huge values, which the next check catches.
    double r = std::round(value * 1000000.0) / 1000000.0;
    if (!std::isfinite(r)) // so large that six decimals change nothing
        r = value;
    // Large enough for any finite double: up to 309 digits before the point, six after it, a point
    // and a sign.
    char buf[400];
    // The bound keeps the cast well inside int64_t. Going through an integer also turns negative
    // zero into "0", so -0.0000001 does not print as "-0".
    if (r == std::trunc(r) && std::fabs(r) < 1e15) {
        auto res = std::to_chars(buf, buf + sizeof buf, int64_t(r));
        return QString::fromLatin1(buf, res.ptr - buf);
    }
    auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 6);
    qsizetype length = res.ptr - buf;
    while (length > 0 && buf[length - 1] == '0')
        --length;
    return QString::fromLatin1(buf, length);
}

PathWalker PathWalker::of(const PathData& path)
{
    PathWalker walker;
    auto& points = walker.points;
    Vec2 current{0, 0};
    Vec2 start{0, 0};
    for (const auto& command : path.commands()) {
        switch (command->kind()) {
        case PathCommandKind::moveTo: {
            const Vec2 p = command->as<MoveTo>().point;
            // Only the first move adds a point; a later one just changes where the next curve
            // starts and where a close returns to.
            if (points.empty())
                points.push_back(p);
            current = start = p;
            break;
        }
        case PathCommandKind::lineTo: {
            const Vec2 p = command->as<LineTo>().point;
            // A path may begin without a move; the pen position is then added first so that the
            // segment has a start.
            if (points.empty())
                points.push_back(current);
            points.push_back(p);
            current = p;
            break;
        }
        case PathCommandKind::cubicTo: {
            const auto& c = command->as<CubicTo>();
            if (points.empty())
                points.push_back(current);
            // Starts at 1 because the point for t = 0 is the pen position already reached. At j =
            // 24, u is 0 and the point is exactly c.end, so no gap opens before the next segment.
            for (int j = 1; j <= 24; ++j) {
                const double t = j / 24.0;
                const double u = 1 - t;
                points.push_back(current * (u * u * u) + c.control1 * (3 * u * u * t) + c.control2 * (3 * u * t * t)
                                 + c.end * (t * t * t));
            }
            current = c.end;
            break;
        }
        case PathCommandKind::closePath:
            if (!points.empty())
                points.push_back(start);
            current = start;
            break;
        }
    }
    // Keeps the promise of at least one point, for an empty path or one that holds only a close.
    if (points.empty())
        points.push_back(Vec2{0, 0});
    walker.lengths.reserve(points.size());
    walker.lengths.push_back(0);
    for (size_t i = 1; i < points.size(); ++i)
        walker.lengths.push_back(walker.lengths.back() + points[i - 1].distanceTo(points[i]));
    return walker;
}

Vec2 PathWalker::pointAt(double f) const
{
    // Written as a negated comparison so that a NaN total also ends here and is never used for
    // dividing.
    if (points.size() < 2 || !(totalLength() > 0))
        return points.empty() ? Vec2{0, 0} : points.front();
    const double total = totalLength();
    // NaN is replaced first because std::clamp would pass it through.
    const double s = std::clamp(std::isnan(f) ? 0.0 : f, 0.0, 1.0) * total;
    size_t lo = 0;
    size_t hi = points.size() - 1;
    // Narrows to neighbouring points with lengths[lo] <= s. For lengths 0, 3, 7 and f = 0.5, s is
    // 3.5, lo ends at 1 and hi at 2, and u is 0.5 / 4 = 0.125. At f = 1, hi stays the last point
    // and u is 1.
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (s < lengths[mid])
            hi = mid;
        else
            lo = mid;
    }
    const double span = lengths[hi] - lengths[lo];
    // Repeated points give a segment of length zero, which must not be divided by.
    const double u = span > 0 ? (s - lengths[lo]) / span : 0.0;
    return points[lo] + (points[hi] - points[lo]) * u;
}

} // namespace pellavo::model
