/*
 * Turns typed text into a tree of nodes, computes that tree for a present value, and clamps and
 * rounds the outcome. parse cleans the text, marks a leading operator as relative and hands it to
 * a recursive-descent Parser, whose functions call one another from the weakest binding (sum) down
 * to the strongest (primary). Bad text leaves the Parser as a FormatError, which parse catches and
 * turns into none. The nodes are immutable and shared, so one tree can be evaluated again and
 * again with different present values.
 */
#include "ux_kit/values/ux_number_expression.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace pellavo::ux {

// The present value is handed down on each call instead of being stored, so evaluating changes
// nothing in the tree.
class UxNumberExpression::Node {
public:
    virtual ~Node() = default;
    [[nodiscard]] virtual double evaluate(double current) const = 0;
};

namespace {

using Node = UxNumberExpression::Node;
using NodeRef = std::shared_ptr<const Node>;

class Number final : public Node {
public:
    explicit Number(double value) : m_value(value) {}
    double evaluate(double) const override { return m_value; }

private:
    double m_value;
};

class Current final : public Node {
public:
    double evaluate(double current) const override { return current; }
};

class Negate final : public Node {
public:
    explicit Negate(NodeRef operand) : m_operand(std::move(operand)) {}
    double evaluate(double current) const override { return -m_operand->evaluate(current); }

private:
    NodeRef m_operand;
};

// Chains nest to the left: 1+1+1 is held as (1+1)+1, so evaluate recurses as deep as the chain is
// long. kMaxDepth does not count that; the cap on the text's length bounds it.
class Binary final : public Node {
public:
    Binary(char op, NodeRef left, NodeRef right) : m_op(op), m_left(std::move(left)), m_right(std::move(right)) {}
    double evaluate(double current) const override
    {
        const double l = m_left->evaluate(current);
        const double r = m_right->evaluate(current);
        switch (m_op) {
        case '+':
            return l + r;
        case '-':
            return l - r;
        case '*':
            return l * r;
        case '/':
            // A division by zero of either sign is no number, not an infinity.
            return r == 0 ? std::numeric_limits<double>::quiet_NaN() : l / r;
        default:
            // The parser builds this node with no other operator than '^' here. A negative base
            // with a fractional exponent gives NaN.
            return std::pow(l, r);
        }
    }

private:
    char m_op;
    NodeRef m_left;
    NodeRef m_right;
};

// The reader's failures: "sobra", "fim", "parêntese", "número", and the caps.
struct FormatError {
    const char* reason;
};

class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) {}

    NodeRef expression()
    {
        NodeRef root = sum();
        skipSpaces();
        // In 1.2.3 the number ends before the second point, so .3 is left over and the whole text
        // is refused.
        if (m_pos < m_text.size()) {
            throw FormatError{"sobra"};
        }
        return root;
    }

private:
    void skipSpaces()
    {
        // Only the plain space is skipped. A tab between two tokens makes the text unreadable.
        while (m_pos < m_text.size() && m_text[m_pos] == u' ') {
            ++m_pos;
        }
    }
    // The next character after spaces, or 0 at the end.
    char16_t peek()
    {
        skipSpaces();
        return m_pos < m_text.size() ? m_text[m_pos].unicode() : u'\0';
    }

    NodeRef sum()
    {
        NodeRef left = product();
        for (char16_t c = peek(); c == u'+' || c == u'-'; c = peek()) {
            ++m_pos;
            // What was read so far becomes the left operand, so 8-3-2 is (8-3)-2 = 3.
            left = std::make_shared<Binary>(static_cast<char>(c), std::move(left), product());
        }
        return left;
    }

    NodeRef product()
    {
        NodeRef left = unary();
        for (char16_t c = peek(); c == u'*' || c == u'/'; c = peek()) {
            ++m_pos;
            left = std::make_shared<Binary>(static_cast<char>(c), std::move(left), unary());
        }
        return left;
    }

    // Every path of recursion passes here, so the depth is counted once.
    NodeRef unary()
    {
        struct Depth {
            int& d;
            explicit Depth(int& depth) : d(depth)
            {
                // With a limit of 100, a number inside 99 parentheses still reads: one level for
                // each parenthesis and one for the number.
                if (++d > UxNumberExpression::kMaxDepth) {
                    throw FormatError{"profundidade"};
                }
            }
            ~Depth() { --d; }
        } guard(m_depth);
        const char16_t c = peek();
        if (c == u'-') {
            ++m_pos;
            // The sign takes in a whole power, so -2^2 is -(2^2) = -4.
            return std::make_shared<Negate>(unary());
        }
        if (c == u'+') {
            ++m_pos;
            return unary();
        }
        return power();
    }

    NodeRef power()
    {
        NodeRef base = primary();
        if (peek() == u'^') {
            ++m_pos;
            // Reading the exponent through unary allows a sign, as in 2^-1 = 0.5, and groups to
            // the right: 2^3^2 is 2^9 = 512.
            return std::make_shared<Binary>('^', std::move(base), unary());
        }
        return base;
    }

    NodeRef primary()
    {
        const char16_t c = peek();
        // The position is tested, not c, because a NUL character inside the text also reads as 0.
        if (m_pos >= m_text.size()) {
            throw FormatError{"fim"};
        }
        if (c == u'x') {
            ++m_pos;
            return std::make_shared<Current>();
        }
        if (c == u'(') {
            ++m_pos;
            NodeRef inner = sum();
            if (peek() != u')') {
                throw FormatError{"parêntese"};
            }
            ++m_pos;
            return inner;
        }
        return number();
    }

    NodeRef number()
    {
        // The longest run of digits with at most one point; the text is short (capped).
        std::array<char, UxNumberExpression::kMaxLength + 1> run{};
        int n = 0;
        bool point = false;
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c >= u'0' && c <= u'9') {
                run[n++] = static_cast<char>(c);
            } else if (c == u'.' && !point) {
                point = true;
                run[n++] = '.';
            } else {
                break;
            }
            ++m_pos;
        }
        if (n == 0 || (n == 1 && point)) {
            throw FormatError{"número"};
        }
        double value = 0;
        // On an error from_chars leaves value untouched, so a number out of range would stay 0
        // without the branch below.
        const auto [end, ec] = std::from_chars(run.data(), run.data() + n, value);
        if (ec == std::errc::result_out_of_range) {
            // Too many digits for a double: an infinity, which evaluates to none.
            value = std::numeric_limits<double>::infinity();
        } else if (ec != std::errc() || end != run.data() + n) {
            throw FormatError{"número"};
        }
        return std::make_shared<Number>(value);
    }

    // Only a reference: the text must outlive the parser. The nodes keep nothing of it.
    const QString& m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// Each typographic sign is swapped for one plain character, so the text never grows past the
// length parse has checked. The owner's unit is tried before the general suffixes and at most one
// suffix goes: "12,5 px" becomes "12.5". A percent sign is dropped without dividing, so "50%" is
// 50.
QString normalized(const QString& typed, const std::optional<QString>& unit)
{
    QString text = typed.trimmed();
    text.replace(QChar(0x2212), u'-').replace(QChar(0x00D7), u'*').replace(QChar(0x00F7), u'/').replace(u',', u'.');
    std::array<QString, 4> suffixes{unit.value_or(QString()), QStringLiteral("%"), QString(QChar(0x00B0)),
                                    QStringLiteral("px")};
    for (const QString& suffix : suffixes) {
        if (!suffix.isEmpty() && text.endsWith(suffix)) {
            text.chop(suffix.size());
            while (!text.isEmpty() && text.back().isSpace()) {
                text.chop(1);
            }
            break;
        }
    }
    return text;
}

} // namespace

UxNumberExpression::UxNumberExpression(std::shared_ptr<const Node> root, bool relative)
    : m_root(std::move(root)), m_relative(relative)
{
}

std::optional<UxNumberExpression> UxNumberExpression::parse(const QString& typed, const std::optional<QString>& unit)
{
    if (typed.size() > kMaxLength) {
        return std::nullopt;
    }
    QString text = normalized(typed, unit);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const char16_t first = text[0].unicode();
    // A leading minus is left out because "-3" has to mean the number minus three. "+5" becomes
    // "x+5" and gives 15 for a present value of 10.
    const bool relative = first == u'+' || first == u'*' || first == u'/' || first == u'^';
    if (relative) {
        text.prepend(u'x');
    }
    try {
        return UxNumberExpression(Parser(text).expression(), relative);
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

std::optional<double> UxNumberExpression::evaluate(double current) const
{
    const double v = m_root->evaluate(current);
    if (!std::isfinite(v)) {
        return std::nullopt;
    }
    return v == 0 ? 0.0 : v;
}

double UxNumberChange::apply(double current) const
{
    // The first one set wins, in the order value, delta, expression. With delta 5 and max 12, a
    // current value of 10 gives 12.
    double result = current;
    if (value) {
        result = *value;
    } else if (delta) {
        result = current + *delta;
    } else if (expression) {
        result = expression->evaluate(current).value_or(current);
    }
    if (min && result < *min) {
        result = *min;
    }
    if (max && result > *max) {
        result = *max;
    }
    return uxRoundTo(decimals, result);
}

double uxRoundTo(int decimals, double x)
{
    if (decimals < 0 || decimals > 20) {
        throw std::out_of_range("uxRoundTo: decimals outside 0..20");
    }
    if (std::isnan(x) || std::fabs(x) >= 1e21) {
        return x;
    }
    // The exact decimal expansion needs as many fraction digits as the lowest set
    // bit lies below the point; one more than `decimals` tells where the cut falls.
    int exponent = 0;
    std::frexp(x, &exponent);
    const int exact = std::max(0, 53 - exponent);
    // to_chars rounds by itself when given too few digits: 1.005 is stored slightly below that,
    // yet three digits would print 1.005 and wrongly round up to 1.01. The full expansion shows
    // 1.00499…, which gives 1.00. At least decimals + 1 digits are asked for, so the point and the
    // deciding digit exist.
    const int digits = std::max(decimals + 1, std::min(exact, 1100));
    std::string text(32 + 1100 + 2, '\0');
    const auto res = std::to_chars(text.data(), text.data() + text.size(), std::fabs(x), std::chars_format::fixed, digits);
    text.resize(res.ptr - text.data());
    const auto point = text.find('.');
    const char next = text[point + decimals + 1];
    text.resize(decimals == 0 ? point : point + decimals + 1);
    if (next >= '5') {
        // Add one unit in the last kept place, carrying leftwards.
        int i = static_cast<int>(text.size()) - 1;
        for (; i >= 0; --i) {
            if (text[i] == '.') {
                continue;
            }
            // A nine turns to zero and passes the unit on: 9.96 to one decimal is cut to 9.9,
            // becomes 0.0 and then gets a leading 1, giving 10.0.
            if (text[i] == '9') {
                text[i] = '0';
            } else {
                ++text[i];
                break;
            }
        }
        if (i < 0) {
            text.insert(text.begin(), '1');
        }
    }
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    // The digits were taken from the magnitude, so -2.5 goes to -3 just as 2.5 goes to 3.
    if (x < 0) {
        out = -out;
    }
    return out == 0 ? 0.0 : out;
}

} // namespace pellavo::ux
