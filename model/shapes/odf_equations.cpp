/*
 * Computes named formulas on demand, each parsed and evaluated in a single pass straight from its
 * text. equation() starts a Parser for a name; when the Parser meets a reference it calls
 * parameter(), which reads a modifier or goes back into equation(), so formulas recurse into each
 * other through the shared OdfEquations object. That object holds the finished values, the names
 * in progress and the depth budget, which together end cycles and runaway recursion with 0.
 * Malformed text also yields numbers, not errors.
 */
#include "model/shapes/odf_equations.h"

#include "model/shapes/guide_evaluator.h"
#include "model/svg/decimal_value.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo::model {

namespace {

// ASCII digits only, unlike QChar::isDigit, which accepts those of other scripts; parameter()
// relies on this when it subtracts '0'.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

namespace odf_detail {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isNameChar(QChar c)
{
    return isAsciiLetter(c) || isDigit(c) || c.unicode() == u'_';
}

// Takes no sign and leaves out an unfinished fraction or exponent: "3.5e-2x" gives 6, "12." gives
// 2, "2em" gives 1 and ".5" gives 2. A result of 0 means that no number starts at pos.
qsizetype numberLength(QStringView text, qsizetype pos)
{
    const qsizetype n = text.size();
    qsizetype i = pos;
    while (i < n && isDigit(text[i]))
        ++i;
    qsizetype end = i > pos ? i : pos; // "\d+" alone, when no fraction follows
    if (i < n && text[i] == u'.' && i + 1 < n && isDigit(text[i + 1])) {
        i += 2;
        while (i < n && isDigit(text[i]))
            ++i;
        end = i;
    }
    if (end == pos)
        return 0;
    if (end < n && (text[end] == u'e' || text[end] == u'E')) {
        qsizetype j = end + 1;
        if (j < n && (text[j] == u'-' || text[j] == u'+'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            end = j;
        }
    }
    return end - pos;
}

} // namespace odf_detail

namespace {

// Calls f with each token of text split at runs of white space and commas.
template <class F>
void forEachToken(QStringView text, F&& f)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (text[i].isSpace() || text[i] == u','))
            ++i;
        const qsizetype start = i;
        while (i < n && !(text[i].isSpace() || text[i] == u','))
            ++i;
        if (i > start)
            f(text.mid(start, i - start));
    }
}

} // namespace

std::vector<double> numberList(QStringView text)
{
    std::vector<double> out;
    forEachToken(text, [&](QStringView token) {
        const double v = decimalValue(token);
        // A token without a finite value is dropped, so the list can be shorter than the number of
        // tokens; values() keeps one entry per token instead.
        if (std::isfinite(v))
            out.push_back(v);
    });
    return out;
}

// One formula being computed: recursive descent over the text, with the nesting
// depth of this formula and the shared depth budget of the whole evaluation.
class OdfEquations::Parser {
public:
    Parser(QStringView text, OdfEquations& equations) : m_text(text), m_eq(equations) {}

    // expression: term (("+" | "-") term)*
    double expression()
    {
        double v = term();
        // Terms are folded in as they are read, so 10-4-3 goes 10, 6, 3. Once the budget is gone
        // the remaining text is left unread.
        while (!m_eq.m_exhausted) {
            skipBlanks();
            if (at(u'+')) {
                ++m_pos;
                v += term();
            } else if (at(u'-')) {
                ++m_pos;
                v -= term();
            } else {
                break;
            }
        }
        return m_eq.m_exhausted ? 0.0 : v;
    }

private:
    // Holds one unit of the shared budget while a unary or primary is active.
    class Budget {
    public:
        explicit Budget(OdfEquations& eq) : m_eq(eq)
        {
            // The unit counts even when it trips the limit, because the destructor gives it back
            // in any case. Unary and primary take one each: "5" holds two at its deepest, "--5"
            // four.
            if (++m_eq.m_depth > kDepthBudget)
                m_eq.m_exhausted = true;
        }
        ~Budget() { --m_eq.m_depth; }
        Budget(const Budget&) = delete;
        Budget& operator=(const Budget&) = delete;

    private:
        OdfEquations& m_eq;
    };

    // Counts the primaries open in one formula. A referenced equation gets its own Parser and
    // starts again from 0, so a chain of references is bounded by Budget, not by this.
    class Nesting {
    public:
        explicit Nesting(int& depth) : m_depth(depth) { ++m_depth; }
        ~Nesting() { --m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        int& m_depth;
    };

    // term: unary (("*" | "/") unary)*; a division by exactly 0 makes the term 0
    double term()
    {
        double v = unary();
        while (!m_eq.m_exhausted) {
            skipBlanks();
            if (at(u'*')) {
                ++m_pos;
                v *= unary();
            } else if (at(u'/')) {
                ++m_pos;
                const double d = unary();
                // In "6/0*2+1" the quotient becomes 0, the multiplication keeps it 0 and the sum
                // is 1.
                v = d == 0 ? 0.0 : v / d;
            } else {
                break;
            }
        }
        return v;
    }

    // unary: "-" unary | "+" unary | primary
    double unary()
    {
        const Budget budget(m_eq);
        if (m_eq.m_exhausted)
            return 0;
        skipBlanks();
        if (at(u'-')) {
            ++m_pos;
            return -unary();
        }
        if (at(u'+')) {
            ++m_pos;
            return unary();
        }
        return primary();
    }

    double primary()
    {
        const Nesting nesting(m_nesting);
        // Returns without moving m_pos; the callers go on only if an operator or delimiter they
        // expect comes next.
        if (m_nesting > kMaxNesting)
            return 0;
        const Budget budget(m_eq);
        if (m_eq.m_exhausted)
            return 0;
        skipBlanks();
        if (m_pos >= m_text.size())
            return 0;

        const QChar c = m_text[m_pos];
        if (c == u'(') {
            ++m_pos;
            const double v = expression();
            skipBlanks();
            if (at(u')'))
                ++m_pos;
            return v;
        }
        if (c == u'$' || c == u'?') {
            const qsizetype start = m_pos++;
            while (m_pos < m_text.size() && odf_detail::isNameChar(m_text[m_pos]))
                ++m_pos;
            return m_eq.parameter(m_text.mid(start, m_pos - start));
        }
        if (const qsizetype n = odf_detail::numberLength(m_text, m_pos); n > 0) {
            const double v = decimalValue(m_text.mid(m_pos, n));
            m_pos += n;
            // Only NaN is replaced here; an infinity may pass through the arithmetic, and
            // equation() turns a non-finite end result into 0.
            return std::isnan(v) ? 0.0 : v;
        }
        if (!odf_detail::isAsciiLetter(c)) {
            // The character stands for a value of 0, so "2*#+3" is 3.
            ++m_pos; // unreadable: skipped
            return 0;
        }
        const qsizetype start = m_pos++;
        while (m_pos < m_text.size()
               && (odf_detail::isAsciiLetter(m_text[m_pos]) || isDigit(m_text[m_pos])))
            ++m_pos;
        // Function and constant names match in any case, whereas names after "?" are looked up as
        // written.
        const QString word = m_text.mid(start, m_pos - start).toString().toLower();
        skipBlanks();
        if (at(u'('))
            return call(word);
        return constant(word);
    }

    double constant(const QString& word) const
    {
        const Frame& f = m_eq.m_frame;
        if (word == u"pi")
            return std::numbers::pi;
        if (word == u"left")
            return f.left;
        if (word == u"top")
            return f.top;
        if (word == u"right")
            return f.left + f.width;
        if (word == u"bottom")
            return f.top + f.height;
        if (word == u"width")
            return f.width;
        if (word == u"height")
            return f.height;
        if (word == u"logwidth")
            return f.logwidth;
        if (word == u"logheight")
            return f.logheight;
        if (word == u"xstretch")
            return f.xstretch;
        if (word == u"ystretch")
            return f.ystretch;
        if (word == u"hasstroke" || word == u"hasfill")
            return 1;
        return 0;
    }

    // At "(": the arguments, expressions separated by "," up to ")" (a missing ")" is
    // tolerated); only the first three matter.
    double call(const QString& name)
    {
        ++m_pos;
        double a[3] = {0, 0, 0};
        int count = 0;
        skipBlanks();
        // An empty list has to be caught first, as expression() would swallow the ")" as an
        // unreadable character.
        if (at(u')')) {
            ++m_pos;
        } else {
            for (;;) {
                const double v = expression();
                if (m_eq.m_exhausted)
                    return 0;
                // Further arguments are still evaluated, to move past them. Those not given stay
                // 0, so "max(-3)" is 0.
                if (count < 3)
                    a[count] = v;
                ++count;
                skipBlanks();
                if (at(u',')) {
                    ++m_pos;
                    continue;
                }
                if (at(u')'))
                    ++m_pos;
                break;
            }
        }
        if (name == u"abs")
            return std::fabs(a[0]);
        if (name == u"sqrt")
            return a[0] < 0 ? 0.0 : std::sqrt(a[0]);
        if (name == u"sin")
            return std::sin(a[0]);
        if (name == u"cos")
            return std::cos(a[0]);
        if (name == u"tan")
            return std::tan(a[0]);
        if (name == u"atan")
            return std::atan(a[0]);
        if (name == u"atan2")
            return std::atan2(a[0], a[1]);
        if (name == u"min")
            return std::min(a[0], a[1]);
        if (name == u"max")
            return std::max(a[0], a[1]);
        // Both arms have been computed by now, including the equations they refer to; the
        // condition only picks a value. "if(0,7,9)" is 9.
        if (name == u"if")
            return a[0] > 0 ? a[1] : a[2];
        return 0;
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].unicode() <= 32)
            ++m_pos;
    }

    [[nodiscard]] bool at(char16_t c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }

    QStringView m_text;
    OdfEquations& m_eq;
    qsizetype m_pos = 0;
    int m_nesting = 0;
};

OdfEquations::OdfEquations(Frame frame, const std::vector<GuideDef>& equations) : m_frame(std::move(frame))
{
    for (const GuideDef& e : equations)
        m_equations.insert(e.name, e.formula);
}

double OdfEquations::parameter(QStringView token)
{
    if (token.startsWith(u'$')) {
        const QStringView rest = token.mid(1);
        if (rest.isEmpty())
            return 0;
        size_t n = 0;
        for (QChar c : rest) {
            if (!isDigit(c))
                return 0;
            n = n * 10 + size_t(c.unicode() - u'0');
            // With five modifiers "$12" reads 1, then 12, and stops with 0; with none, even "$0"
            // is out of range.
            if (n >= m_frame.modifiers.size())
                return 0; // out of range; also stops any overflow
        }
        return m_frame.modifiers[n];
    }
    if (token.startsWith(u'?'))
        return equation(token.mid(1).toString());
    return finiteOrZero(decimalValue(token));
}

std::vector<double> OdfEquations::values(QStringView text)
{
    std::vector<double> out;
    forEachToken(text, [&](QStringView token) { out.push_back(parameter(token)); });
    return out;
}

double OdfEquations::equation(const QString& name)
{
    if (const auto cached = m_values.constFind(name); cached != m_values.constEnd())
        return *cached;
    const auto found = m_equations.constFind(name);
    // A name still in progress gives 0, which breaks cycles: with f0 = "?f1" and f1 = "?f0+1",
    // asking for f0 computes f1 as 0+1 and then f0 as 1. Asking for f1 first makes f0 0, so the
    // order of requests matters.
    if (found == m_equations.constEnd() || m_visiting.contains(name) || m_exhausted)
        return 0;

    // The Parser holds only a view, so this string must live until expression() returns.
    const QString formula = *found;
    m_visiting.insert(name);
    double value = finiteOrZero(Parser(formula, *this).expression());
    // Out of budget: this equation and every one around it being computed is 0. They
    // are cached like any value, so none is tried again.
    if (m_exhausted)
        value = 0;
    m_visiting.remove(name);
    m_values.insert(name, value);
    // Only the outermost equation clears the flag. Clearing it sooner would let the formulas still
    // on the stack carry on reading instead of unwinding to 0.
    if (m_visiting.isEmpty())
        m_exhausted = false;
    return value;
}

} // namespace pellavo::model
