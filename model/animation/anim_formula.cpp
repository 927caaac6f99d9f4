/*
 * Turns formula text into an immutable tree of nodes and evaluates that tree against a set of
 * variable values. AnimFormula::parse first asks a shared cache; on a miss a recursive-descent
 * parser builds the tree, and the outcome, failure included, is stored for the next caller. Syntax
 * errors travel as exceptions from the parser up to parse, which turns them into an empty result.
 * Evaluation recurses from the root and takes no lock, since nodes do not change and copies of a
 * formula share them. Apart from this, two regular expressions translate variable names between
 * the PPTX and the neutral spelling on plain text, without parsing it.
 */
#include "model/animation/anim_formula.h"

#include "model/base/hash.h"

#include <QHash>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

namespace pellavo::model {

namespace detail {

// Nodes are immutable once built; evaluation only reads them, so a tree may be
// shared between threads.
struct AnimFormulaNode {
    virtual ~AnimFormulaNode() = default;
    [[nodiscard]] virtual double evaluate(const AnimVariables& v) const = 0;
    // Answered from the shape of the tree, not from computed values: 0*$ reports true.
    [[nodiscard]] virtual bool usesProgress() const = 0;
};

} // namespace detail

namespace {

using Node = detail::AnimFormulaNode;
using NodeRef = std::shared_ptr<const Node>;

struct ConstNode final : Node {
    explicit ConstNode(double value) : value(value) {}
    double value;
    double evaluate(const AnimVariables&) const override { return value; }
    bool usesProgress() const override { return false; }
};

enum class Variable : uint8_t { x, y, width, height, progress };

struct VarNode final : Node {
    explicit VarNode(Variable name) : name(name) {}
    Variable name;
    double evaluate(const AnimVariables& v) const override
    {
        switch (name) {
        case Variable::x: return v.x;
        case Variable::y: return v.y;
        case Variable::width: return v.width;
        case Variable::height: return v.height;
        case Variable::progress: return v.progress;
        }
        // Reached only by a value outside the enumeration; the named variables all return above.
        return 0;
    }
    bool usesProgress() const override { return name == Variable::progress; }
};

// Negation only. The parser consumes a unary plus without building a node for it.
struct UnaryNode final : Node {
    explicit UnaryNode(NodeRef operand) : operand(std::move(operand)) {}
    NodeRef operand;
    double evaluate(const AnimVariables& v) const override { return -operand->evaluate(v); }
    bool usesProgress() const override { return operand->usesProgress(); }
};

// The parser passes only + - * / and ^ as op, so the default branch of evaluate stands for ^.
struct BinaryNode final : Node {
    BinaryNode(char16_t op, NodeRef left, NodeRef right) : op(op), left(std::move(left)), right(std::move(right)) {}
    char16_t op;
    NodeRef left;
    NodeRef right;
    double evaluate(const AnimVariables& v) const override
    {
        const double a = left->evaluate(v);
        const double b = right->evaluate(v);
        switch (op) {
        case u'+': return a + b;
        case u'-': return a - b;
        case u'*': return a * b;
        case u'/': return a / b;
        default: return std::pow(a, b);
        }
    }
    bool usesProgress() const override { return left->usesProgress() || right->usesProgress(); }
};

enum class Function : uint8_t {
    abs, acos, asin, atan, ceil, floor, cos, sin, tan, deg, rad, exp, ln, log, max, min, sqrt
};

struct FunctionInfo {
    QStringView name;
    Function function;
    // Exact argument count, enforced by parseCall. CallNode::evaluate reads two arguments at most,
    // so a function with three needs a change there as well.
    int arity;
};

// A new function needs an enumerator, a row here and a case in CallNode::evaluate; without the
// case its calls evaluate to 0.
constexpr FunctionInfo kFunctions[] = {
    {u"abs", Function::abs, 1},     {u"acos", Function::acos, 1},   {u"asin", Function::asin, 1},
    {u"atan", Function::atan, 1},   {u"ceil", Function::ceil, 1},   {u"floor", Function::floor, 1},
    {u"cos", Function::cos, 1},     {u"sin", Function::sin, 1},     {u"tan", Function::tan, 1},
    {u"deg", Function::deg, 1},     {u"rad", Function::rad, 1},     {u"exp", Function::exp, 1},
    {u"ln", Function::ln, 1},       {u"log", Function::log, 1},     {u"max", Function::max, 2},
    {u"min", Function::min, 2},     {u"sqrt", Function::sqrt, 1},
};

// Exact, case-sensitive comparison: max is found, Max gives null.
const FunctionInfo* findFunction(QStringView name)
{
    for (const auto& f : kFunctions) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

// A NaN in either argument decides the result, whereas std::fmax would return the other number.
double maxOf(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::nan("");
    if (a == b) // only the zeros can differ here: +0 beats -0
        return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

// Mirror of maxOf: NaN spreads, and of two equal zeros the negative one wins. The sign can show
// later in a formula, because 1/-0 is negative infinity and 1/0 positive infinity.
double minOf(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::nan("");
    if (a == b)
        return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

struct CallNode final : Node {
    CallNode(Function function, std::vector<NodeRef> args) : function(function), args(std::move(args)) {}
    Function function;
    std::vector<NodeRef> args;
    double evaluate(const AnimVariables& v) const override
    {
        // At most two arguments: no allocation per call.
        const double a = args[0]->evaluate(v);
        // parseCall has pushed at least one argument, so args[0] exists. The 0.0 is a filler that
        // one-argument functions do not read.
        const double b = args.size() > 1 ? args[1]->evaluate(v) : 0.0;
        constexpr double pi = std::numbers::pi;
        switch (function) {
        case Function::abs: return std::fabs(a);
        case Function::acos: return std::acos(a);
        case Function::asin: return std::asin(a);
        case Function::atan: return std::atan(a);
        case Function::ceil: return std::ceil(a);
        case Function::floor: return std::floor(a);
        case Function::cos: return std::cos(a);
        case Function::sin: return std::sin(a);
        case Function::tan: return std::tan(a);
        case Function::deg: return a * 180.0 / pi;
        case Function::rad: return a * pi / 180.0;
        case Function::exp: return std::exp(a);
        // Both names mean the natural logarithm: log(100) is about 4.6, not 2.
        case Function::ln:
        case Function::log: return std::log(a);
        case Function::max: return maxOf(a, b);
        case Function::min: return minOf(a, b);
        case Function::sqrt: return std::sqrt(a);
        }
        return 0;
    }
    bool usesProgress() const override
    {
        for (const auto& a : args) {
            if (a->usesProgress())
                return true;
        }
        return false;
    }
};

// A syntax error inside the parser; parse turns it into none. The messages name
// the failure for debugging.
struct FormulaError {
    QString message;
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Recursive descent with one method per precedence level, from parseSum (loosest) down to
// parsePrimary (tightest). m_pos is the next unread character, and each method leaves it just past
// what it consumed. After a FormulaError m_pos and m_depth stay where they were, so a Parser
// serves for one parse only.
class Parser {
public:
    explicit Parser(QStringView text) : m_text(text) {}

    NodeRef parseFormula()
    {
        NodeRef root = parseSum();
        skipSpaces();
        // parseSum stops quietly at the first character it cannot use, so this check is what
        // rejects trailing text. There is no implied multiplication: 2x reads 2 and fails here on
        // the x.
        if (m_pos < m_text.size())
            throw FormulaError{QStringLiteral("sobra")};
        return root;
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
            ++m_pos;
    }

    // Consumes c (after spaces) when it is next.
    bool take(char16_t c)
    {
        skipSpaces();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Counts the open levels; each enter is paired with a leave on the success path. The outermost
    // sum already takes one level, so 31 nested parentheses pass and 32 fail. A call takes two,
    // one for its argument list and one for the sum inside it, so 15 nested calls pass and 16
    // fail.
    void enter()
    {
        if (++m_depth > AnimFormula::kMaxDepth)
            throw FormulaError{QStringLiteral("fundo demais")};
    }
    void leave() { --m_depth; }

    NodeRef parseSum()
    {
        enter();
        NodeRef left = parseProduct();
        for (;;) {
            skipSpaces();
            if (m_pos >= m_text.size())
                break;
            const char16_t op = m_text[m_pos].unicode();
            if (op != u'+' && op != u'-')
                break;
            ++m_pos;
            // The tree so far becomes the left operand, which groups from the left: 7-2-1 is built
            // as (7-2)-1 and gives 4.
            left = std::make_shared<BinaryNode>(op, left, parseProduct());
        }
        leave();
        // Fold a constant outermost operation; the value is the same either way.
        if (const auto* binary = dynamic_cast<const BinaryNode*>(left.get())) {
            // Only direct constant operands count. 2*3 folds to 6, while 1+2+3 stays a tree
            // because its left operand is itself a BinaryNode. Neither operand is a variable, so
            // the default AnimVariables cannot affect the value.
            if (dynamic_cast<const ConstNode*>(binary->left.get()) && dynamic_cast<const ConstNode*>(binary->right.get()))
                return std::make_shared<ConstNode>(binary->evaluate(AnimVariables{}));
        }
        return left;
    }

    NodeRef parseProduct()
    {
        NodeRef left = parsePower();
        for (;;) {
            skipSpaces();
            if (m_pos >= m_text.size())
                break;
            const char16_t op = m_text[m_pos].unicode();
            if (op != u'*' && op != u'/')
                break;
            ++m_pos;
            left = std::make_shared<BinaryNode>(op, left, parsePower());
        }
        return left;
    }

    // Recursing for the exponent groups from the right: 2^3^2 is 2^9 = 512. The base comes from
    // parseUnary, so a sign binds tighter than ^ and -2^2 is (-2)^2 = 4. The exponent may carry a
    // sign too, as in 2^-1.
    NodeRef parsePower()
    {
        NodeRef base = parseUnary();
        if (take(u'^'))
            return std::make_shared<BinaryNode>(u'^', base, parsePower());
        return base;
    }

    NodeRef parseUnary()
    {
        if (take(u'-')) {
            // Each minus sign adds a level of recursion here and another in evaluate, so it counts
            // toward the depth limit.
            enter();
            NodeRef operand = parseUnary();
            leave();
            return std::make_shared<UnaryNode>(operand);
        }
        if (take(u'+'))
            return parseUnary();
        return parsePrimary();
    }

    NodeRef parsePrimary()
    {
        skipSpaces();
        if (m_pos >= m_text.size())
            throw FormulaError{QStringLiteral("fim")};
        const QChar c = m_text[m_pos];
        if (c == u'(') {
            ++m_pos;
            // A group starts again at the loosest level and adds no node of its own; parseSum does
            // the depth counting.
            NodeRef inner = parseSum();
            if (!take(u')'))
                throw FormulaError{QStringLiteral("parêntese")};
            return inner;
        }
        if (c == u'$') {
            ++m_pos;
            return std::make_shared<VarNode>(Variable::progress);
        }
        if (isDigit(c) || c == u'.')
            return parseNumber();
        if (isAsciiLetter(c))
            return parseName();
        throw FormulaError{QStringLiteral("caractere")};
    }

    // Collects the longest run that looks like a number and leaves the verdict to from_chars. A
    // run such as 1.2.3 is taken whole and then rejected, because from_chars stops before its
    // second point.
    NodeRef parseNumber()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (isDigit(m_text[m_pos]) || m_text[m_pos] == u'.'))
            ++m_pos;
        // An e belongs to the number only when a digit or sign follows. The sign must be taken
        // here, or 1e-3 would be split at the minus and read as a subtraction.
        if (m_pos + 1 < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            const QChar next = m_text[m_pos + 1];
            if (isDigit(next) || next == u'-' || next == u'+') {
                m_pos += 2;
                while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
                    ++m_pos;
            }
        }
        // The token holds only digits, points, e or E and signs, so the Latin-1 conversion loses
        // nothing.
        const std::string token = m_text.sliced(start, m_pos - start).toLatin1().toStdString();
        double value = 0;
        const char* first = token.data();
        const char* last = first + token.size();
        // from_chars ignores the locale, so the decimal separator is a point on every system. When
        // the number is out of range it still moves ptr past the number but leaves value
        // untouched, which is why that case sets value itself below.
        auto [ptr, ec] = std::from_chars(first, last, value);
        if (ptr != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
            throw FormulaError{QStringLiteral("número")};
        if (ec == std::errc::result_out_of_range) {
            // A decimal number beyond the double range: tiny ones are 0, huge ones
            // infinite, as reading decimal text into a double rounds them.
            const auto e = token.find_first_of("eE");
            // The sign of the exponent decides: 1e-999 becomes 0 and 1e999 infinity.
            const bool tiny = e != std::string::npos && e + 1 < token.size() && token[e + 1] == '-';
            value = tiny ? 0.0 : HUGE_VAL;
        }
        return std::make_shared<ConstNode>(value);
    }

    // Reads the whole word before comparing, so exp is not mistaken for the constant e. Names are
    // case-sensitive.
    NodeRef parseName()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size()
               && (isAsciiLetter(m_text[m_pos]) || isDigit(m_text[m_pos]) || m_text[m_pos] == u'_'))
            ++m_pos;
        const QStringView name = m_text.sliced(start, m_pos - start);
        if (name == u"x")
            return std::make_shared<VarNode>(Variable::x);
        if (name == u"y")
            return std::make_shared<VarNode>(Variable::y);
        if (name == u"width")
            return std::make_shared<VarNode>(Variable::width);
        if (name == u"height")
            return std::make_shared<VarNode>(Variable::height);
        if (name == u"pi")
            return std::make_shared<ConstNode>(3.141592653589793);
        if (name == u"e")
            return std::make_shared<ConstNode>(2.718281828459045);
        const FunctionInfo* function = findFunction(name);
        // A function name counts only with an opening parenthesis after it, and spaces may stand
        // between: max (1, 2) is accepted, a bare max is an error.
        if (function && take(u'('))
            return parseCall(*function);
        throw FormulaError{QStringLiteral("nome ") + name.toString()};
    }

    // Entered with the opening parenthesis already consumed. At least one argument is parsed, so
    // abs() fails inside parseSum, and max(1) fails on the count.
    NodeRef parseCall(const FunctionInfo& function)
    {
        enter();
        std::vector<NodeRef> args;
        args.push_back(parseSum());
        while (take(u','))
            args.push_back(parseSum());
        if (!take(u')') || int(args.size()) != function.arity)
            throw FormulaError{QStringLiteral("argumentos")};
        leave();
        return std::make_shared<CallNode>(function.function, std::move(args));
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// Parsed formulas by text. Bounded: when full it is emptied and starts over, which
// keeps the memory small and costs only re-parsing of the formulas still in use.
class FormulaCache {
public:
    static constexpr qsizetype kCapacity = 1024;

    // The outer optional tells whether the text is cached, the inner one whether it is a valid
    // formula. The result is a copy that shares the tree, so a later clear() cannot destroy a
    // formula in use.
    std::optional<std::optional<AnimFormula>> find(QStringView text)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.constFind(text.toString());
        if (it == m_entries.constEnd())
            return std::nullopt;
        return *it;
    }

    // The lock covers the map only, not the parsing. Two threads that miss on the same text both
    // parse it, and the later store replaces an equal result.
    void store(QStringView text, const std::optional<AnimFormula>& formula)
    {
        std::lock_guard lock(m_mutex);
        if (m_entries.size() >= kCapacity)
            m_entries.clear();
        m_entries.insert(text.toString(), formula);
    }

private:
    std::mutex m_mutex;
    QHash<QString, std::optional<AnimFormula>> m_entries;
};

FormulaCache& formulaCache()
{
    static FormulaCache cache;
    return cache;
}

// Compiled once, at first use (function-local statics initialise thread-safely).
// optimize() compiles the pattern at once, so later matches from any thread only
// read it.
const QRegularExpression& pptxVarPattern()
{
    static const QRegularExpression pattern = [] {
        // The optional # is part of the match, so it disappears with the name. The closing \b
        // keeps longer words intact: ppt_width does not match as ppt_w.
        QRegularExpression re(QStringLiteral("#?ppt_([xywh])\\b"));
        re.optimize();
        return re;
    }();
    return pattern;
}

const QRegularExpression& neutralVarPattern()
{
    static const QRegularExpression pattern = [] {
        // An underscore is a word character, so the x in #ppt_x has no boundary before it and
        // names already in PPTX form are not converted twice.
        QRegularExpression re(QStringLiteral("\\b(x|y|width|height)\\b"));
        re.optimize();
        return re;
    }();
    return pattern;
}

// Copies the text between matches unchanged and passes capture group 1 to replace, while the whole
// match is cut out. With #ppt_x+1 the match spans 0 to 6, group 1 is x, and +1 is appended after
// the loop. The output is not scanned again.
template <class Replace>
QString replaceMatches(QStringView text, const QRegularExpression& pattern, Replace replace)
{
    QString out;
    qsizetype last = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.sliced(last, m.capturedStart() - last);
        out += replace(m.capturedView(1));
        last = m.capturedEnd();
    }
    out += text.sliced(last);
    return out;
}

} // namespace

AnimFormula::AnimFormula(QString source, std::shared_ptr<const detail::AnimFormulaNode> root)
    : m_source(std::move(source)), m_root(std::move(root))
{
}

std::optional<AnimFormula> AnimFormula::parse(QStringView text)
{
    // Checked before the cache, so overlong text is neither stored nor parsed. This limit also
    // bounds the recursion of ^ chains and unary plus signs, which the depth count leaves out.
    if (text.size() > kMaxLength)
        return std::nullopt;
    // A hit may hold an empty inner optional: the text is known to be invalid and is not parsed
    // again.
    if (auto cached = formulaCache().find(text))
        return *cached;
    std::optional<AnimFormula> result;
    try {
        NodeRef root = Parser(text).parseFormula();
        result = AnimFormula(text.trimmed().toString(), std::move(root));
    } catch (const FormulaError&) {
        result = std::nullopt;
    }
    // The key is the text as given, not the trimmed source, so the same formula with and without
    // outer spaces takes two entries that compare equal.
    formulaCache().store(text, result);
    return result;
}

double AnimFormula::evaluate(const AnimVariables& variables) const
{
    // Needs a tree: parse always supplies one, but a moved-from formula has lost it and must not
    // be evaluated.
    return m_root->evaluate(variables);
}

bool AnimFormula::usesProgress() const
{
    return m_root->usesProgress();
}

QString AnimFormula::fromPptx(QStringView text)
{
    return replaceMatches(text, pptxVarPattern(), [](QStringView letter) {
        if (letter == u"x")
            return QStringLiteral("x");
        if (letter == u"y")
            return QStringLiteral("y");
        if (letter == u"w")
            return QStringLiteral("width");
        // The pattern captures only x, y, w or h, so h is what remains.
        return QStringLiteral("height");
    });
}

QString AnimFormula::toPptx(QStringView text)
{
    return replaceMatches(text, neutralVarPattern(), [](QStringView name) {
        if (name == u"x")
            return QStringLiteral("#ppt_x");
        if (name == u"y")
            return QStringLiteral("#ppt_y");
        if (name == u"width")
            return QStringLiteral("#ppt_w");
        return QStringLiteral("#ppt_h");
    });
}

size_t AnimFormula::hash() const
{
    // Hashes the field that operator== compares, so equal formulas hash alike. Inner spaces count:
    // x+1 and x + 1 are different values.
    return hashOf(m_source);
}

QString AnimFormula::toString() const
{
    return QStringLiteral("AnimFormula(") + m_source + u')';
}

} // namespace pellavo::model
