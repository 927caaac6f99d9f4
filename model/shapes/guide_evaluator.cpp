/*
 * Compiles a shape definition's formulas into a program of numbered slots and evaluates that
 * program at a given size. compileGuides gives names their slots and turns texts into operands;
 * Guides then holds the values of one evaluation, so the program itself stays unchanged. Order
 * matters: names are defined before formulas are compiled, and run must settle adjust values and
 * guides before an outline or the values are read. Arcs and quadratic curves leave as cubics, and
 * angles count in 60000ths of a degree until they reach the geometry code.
 */
#include "model/shapes/guide_evaluator.h"

#include "model/base/text_form.h"
#include "model/geometry/affine.h"
#include "model/geometry/path_builder.h"
#include "model/shapes/shape_definition.h"

#include <QHash>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace pellavo::model {

using geometry_detail::kPi;
using geometry_detail::nanMax;
using geometry_detail::nanMin;
using geometry_detail::toDegrees;
using geometry_detail::toRadians;

// Applied to formula results and to parts of a side, so a division by zero or the root of a
// negative number becomes 0 there instead of spreading through later guides.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

namespace {

// The parametric angle of an ellipse point whose direction from the centre is
// theta, kept in the same turn as theta.
double ellipseAngle(double theta, double wR, double hR)
{
    // On a circle both angles agree, and with a zero radius the direction does not determine a
    // parametric angle, so theta is used as it is.
    if (wR == hR || wR == 0 || hR == 0)
        return theta;
    const double s = std::sin(theta), c = std::cos(theta);
    // Both atan2 results lie within one turn, so their difference is a small correction that can
    // be added to an angle of many turns. Example: radii 200 and 100 turn 45° into about 63.4°,
    // and 405° into about 423.4°.
    return theta + std::atan2(wR * s, hR * c) - std::atan2(s, c);
}

} // namespace

// Appends an elliptical arc that begins at current and returns the point where it ends. The centre
// is not given but follows from current and the start angle. Non-finite input or a zero sweep adds
// nothing and returns current, so the caller can go on from there.
Vec2 arcToCubics(PathBuilder& builder, Vec2 current, double wR, double hR, double startDegrees,
                 double sweepDegrees)
{
    if (!std::isfinite(wR) || !std::isfinite(hR) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees)
        || sweepDegrees == 0)
        return current;
    constexpr double kMaxSweep = 360.0 * kMaxArcTurns;
    if (std::abs(sweepDegrees) > kMaxSweep) {
        // Whole turns redraw the same ellipse; keep the last angle exactly.
        const double rest = std::fmod(std::abs(sweepDegrees), 360.0);
        // Bounds the number of cubics a huge sweep can produce. One turn fewer than the limit plus
        // the remainder ends at the same angle, and copysign keeps the direction.
        sweepDegrees = std::copysign(360.0 * (kMaxArcTurns - 1) + rest, sweepDegrees);
    }
    const double t0 = ellipseAngle(toRadians(startDegrees), wR, hR);
    const double t1 = ellipseAngle(toRadians(startDegrees + sweepDegrees), wR, hR);
    const Vec2 centre{current.x - wR * std::cos(t0), current.y - hR * std::sin(t0)};
    const double sweep = t1 - t0;
    // One cubic per quarter turn or less: 270° on a circle gives 3. The 1e-9 stops rounding noise
    // on an exact quarter from adding a fourth, and the minimum of 1 avoids dividing by zero when
    // a tiny sweep vanishes in rounding.
    const int n = std::max(1, int(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / n;
    // Handle length for a unit circle, about 0.5523 for a quarter turn. It takes the sign of step,
    // so the handles also point the right way on a backward sweep.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    double a = t0;
    Vec2 q0 = current;
    for (int i = 0; i < n; ++i) {
        const double b = a + step;
        const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
        const Vec2 end{centre.x + wR * cb, centre.y + hR * sb};
        builder.cubicTo(q0.x - k * wR * sa, q0.y + k * hR * ca, end.x + k * wR * sb, end.y - k * hR * cb, end.x,
                        end.y);
        q0 = end;
        a = b;
    }
    return q0;
}

namespace detail {

namespace {

enum class Op : uint8_t {
    val, mulDiv, addSub, addDiv, ifElse, abs, at2, cat2, sat2, cos, sin, tan, max, min, mod, pin, sqrt, unknown
};

Op opOf(QStringView name)
{
    static const QHash<QString, Op> ops{
        {QStringLiteral("val"), Op::val},   {QStringLiteral("*/"), Op::mulDiv},  {QStringLiteral("+-"), Op::addSub},
        {QStringLiteral("+/"), Op::addDiv}, {QStringLiteral("?:"), Op::ifElse}, {QStringLiteral("abs"), Op::abs},
        {QStringLiteral("at2"), Op::at2},   {QStringLiteral("cat2"), Op::cat2},  {QStringLiteral("sat2"), Op::sat2},
        {QStringLiteral("cos"), Op::cos},   {QStringLiteral("sin"), Op::sin},    {QStringLiteral("tan"), Op::tan},
        {QStringLiteral("max"), Op::max},   {QStringLiteral("min"), Op::min},    {QStringLiteral("mod"), Op::mod},
        {QStringLiteral("pin"), Op::pin},   {QStringLiteral("sqrt"), Op::sqrt},
    };
    // An unrecognised operator is not an error: its formula evaluates to 0.
    return ops.value(name.toString(), Op::unknown);
}

// What a name means when no adjust value or guide has given it a value yet.
enum class Builtin : uint8_t { width, height, zero, hc, vc, ss, ls, widthPart, heightPart, ssPart, constant };

// A name's place in the program. Its index is what operands carry and also selects its value in an
// evaluation.
struct Slot {
    QString name;
    Builtin builtin = Builtin::zero;
    double parameter = 0; // the divisor of a part, the value of a constant
    // A defined name that also reads as a number stands for that number until it
    // is defined.
    bool numeric = false;
    double number = 0;
};

// A literal (slot < 0) or a named value.
struct Operand {
    int32_t slot = -1;
    double literal = 0;
};

struct Formula {
    Op op = Op::val;
    std::array<Operand, 3> args;
};

struct Assignment {
    int32_t slot = 0;
    Formula formula;
};

struct Command {
    PathCommandDefKind kind = PathCommandDefKind::close;
    std::array<Operand, 6> args; // missing arguments are 0
};

struct Path {
    // Width of the path's own coordinate space; when unset or not positive, x is not scaled.
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    PathFillMode fill = PathFillMode::norm;
    bool stroke = true;
    std::vector<Command> commands;
};

bool readNumber(QStringView token, double& out)
{
    if (token.isEmpty())
        return false;
    // Only decimal notation: "inf" or "nan" are names here.
    const QChar first = token.front();
    if (!(first.isDigit() || first == u'-' || first == u'+' || first == u'.'))
        return false;
    // std::from_chars accepts no leading plus, so it is dropped here. A minus after it is refused,
    // otherwise "+-5" would read as -5.
    if (first == u'+') {
        token = token.mid(1);
        if (token.isEmpty() || token.front() == u'-')
            return false;
    }
    if (parseDouble(token, out))
        return true;
    // Beyond the range of a double, a number still is one: "1e400" is infinite and
    // "1e-400" is 0, as the arithmetic would make them.
    const QByteArray latin = token.toLatin1();
    long double wide = 0;
    const auto [end, error] = std::from_chars(latin.data(), latin.data() + latin.size(), wide);
    // The whole token must be consumed: "12abc" is not a number and is treated as a name by the
    // compiler.
    if (error != std::errc() || end != latin.data() + latin.size())
        return false;
    out = double(wide);
    return true;
}

// Reads "<digits>" fully; the value as a double, so long digit runs cannot overflow.
bool readDigits(QStringView text, double& out)
{
    // Without digits there is no divisor, so a bare "wd" is not taken as a part of the width.
    if (text.isEmpty())
        return false;
    double v = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    out = v;
    return true;
}

// Gives a name its built-in meaning. A name that fits no pattern stays zero, so a reference to
// something undefined evaluates to 0. Divisors are kept as parsed: "wd2" is half the width, while
// "wd0" becomes 0 when it is evaluated.
Slot builtinSlot(const QString& name)
{
    Slot slot;
    slot.name = name;
    if (name == u"w" || name == u"r") {
        slot.builtin = Builtin::width;
    } else if (name == u"h" || name == u"b") {
        slot.builtin = Builtin::height;
    } else if (name == u"l" || name == u"t") {
        slot.builtin = Builtin::zero;
    } else if (name == u"hc") {
        slot.builtin = Builtin::hc;
    } else if (name == u"vc") {
        slot.builtin = Builtin::vc;
    } else if (name == u"ss") {
        slot.builtin = Builtin::ss;
    } else if (name == u"ls") {
        slot.builtin = Builtin::ls;
    } else {
        slot.builtin = Builtin::zero;
        const QStringView view(name);
        double divisor = 0;
        // (w|h|ss)d<digits>: a fraction of a side.
        if (view.startsWith(u"wd") && readDigits(view.mid(2), divisor)) {
            slot.builtin = Builtin::widthPart;
            slot.parameter = divisor;
        } else if (view.startsWith(u"hd") && readDigits(view.mid(2), divisor)) {
            slot.builtin = Builtin::heightPart;
            slot.parameter = divisor;
        } else if (view.startsWith(u"ssd") && readDigits(view.mid(3), divisor)) {
            slot.builtin = Builtin::ssPart;
            slot.parameter = divisor;
        } else if (const qsizetype cd = view.indexOf(u"cd"); cd >= 0) {
            // <digits?>cd<digits>: a fraction of a full turn (21600000).
            double turns = 1;
            // Text before "cd" must be all digits or absent, in which case turns stays 1. Example:
            // "3cd4" is 3 × 21600000 / 4 = 16200000, or 270°, and "cd2" is 10800000; a divisor of
            // 0 gives 0.
            if ((cd == 0 || readDigits(view.first(cd), turns)) && readDigits(view.mid(cd + 2), divisor)) {
                slot.builtin = Builtin::constant;
                slot.parameter = finiteOrZero(turns * 21600000.0 / divisor);
            }
        }
    }
    return slot;
}

} // namespace

// The compiled form, holding no size and no results. names and slotOf mirror each other: slotOf
// maps a name to its index in names. Adjusts and guides keep the definition's order, which is also
// their order of evaluation.
struct GuideProgram {
    std::vector<Slot> names;
    QHash<QString, int32_t> slotOf;
    std::vector<Assignment> adjusts;
    std::vector<Assignment> guides;
    std::vector<Path> paths;
    std::optional<std::array<Operand, 4>> textRect;
    std::vector<std::array<Operand, 3>> sites;
};

namespace {

class Compiler {
public:
    explicit Compiler(GuideProgram& program) : m_program(program) {}

    // Names that adjust values or guides define, before any formula is compiled, so
    // that a token reading as a number still finds a guide of that name.
    void define(const QString& name)
    {
        // A repeated name keeps one slot. Its assignments still run in order, so each overwrites
        // the one before, and a formula in between sees the value current at that point.
        if (m_program.slotOf.contains(name))
            return;
        Slot slot = builtinSlot(name);
        slot.numeric = readNumber(name, slot.number);
        add(std::move(slot));
    }

    // A defined name wins over a number, so with a guide called "10" the token "10" reads that
    // guide, otherwise the literal 10. Any other token gets a slot with its built-in meaning,
    // which later uses of the same name find again.
    Operand operand(QStringView token)
    {
        if (const auto it = m_program.slotOf.constFind(token.toString()); it != m_program.slotOf.constEnd())
            return {it.value(), 0};
        double number = 0;
        if (readNumber(token, number))
            return {-1, number};
        return {add(builtinSlot(token.toString())), 0};
    }

    int32_t slotFor(const QString& name) { return m_program.slotOf.value(name, -1); }

    Formula formula(QStringView text)
    {
        // Runs of white space separate the parts, as a file may not be tidy.
        Formula f;
        qsizetype index = 0, pos = 0;
        const qsizetype length = text.size();
        while (pos < length && index < 4) {
            while (pos < length && text[pos].isSpace())
                ++pos;
            if (pos == length)
                break;
            const qsizetype start = pos;
            while (pos < length && !text[pos].isSpace())
                ++pos;
            const QStringView part = text.mid(start, pos - start);
            if (index == 0)
                f.op = opOf(part);
            else
                f.args[size_t(index - 1)] = operand(part);
            ++index;
        }
        return f;
    }

private:
    int32_t add(Slot slot)
    {
        const auto index = int32_t(m_program.names.size());
        // The name is copied into the map before the slot is moved into the list.
        m_program.slotOf.insert(slot.name, index);
        m_program.names.push_back(std::move(slot));
        return index;
    }

    GuideProgram& m_program;
};

// One evaluation of a program at one size.
class Guides {
public:
    // The value tables are sized from the names here, so the program must be fully compiled before
    // an evaluation starts.
    Guides(const GuideProgram& program, double width, double height)
        : m_program(program), m_width(width), m_height(height), m_values(program.names.size(), 0),
          m_known(program.names.size(), 0)
    {
    }

    // Looks for a value already set, then the number the name reads as, then its built-in meaning.
    // A guide named "w" therefore reads as the shape's width until its own assignment has run.
    // Built-in results are stored and so count as known afterwards; the numeric reading is not
    // stored.
    double value(const Operand& operand)
    {
        if (operand.slot < 0)
            return operand.literal;
        const auto i = size_t(operand.slot);
        if (m_known[i])
            return m_values[i];
        const Slot& slot = m_program.names[i];
        if (slot.numeric)
            return slot.number;
        const double v = builtin(slot);
        set(operand.slot, v);
        return v;
    }

    void set(int32_t slot, double v)
    {
        m_values[size_t(slot)] = v;
        m_known[size_t(slot)] = 1;
    }

    double evaluate(const Formula& f)
    {
        // All three arguments are read whatever the operator needs, which also marks the built-in
        // names among them as known.
        const double x = value(f.args[0]);
        const double y = value(f.args[1]);
        const double z = value(f.args[2]);
        double r = 0;
        switch (f.op) {
        case Op::val: r = x; break;
        case Op::mulDiv: r = x * y / z; break;
        case Op::addSub: r = x + y - z; break;
        case Op::addDiv: r = (x + y) / z; break;
        // Only a value above 0 chooses y; 0 itself chooses z.
        case Op::ifElse: r = x > 0 ? y : z; break;
        case Op::abs: r = std::abs(x); break;
        // The x part comes first in the formula, unlike in std::atan2: "at2 1 1" is 45° and gives
        // 2700000.
        case Op::at2: r = toDegrees(std::atan2(y, x)) * 60000; break;
        // Scales x by the cosine of the angle whose adjacent side is y and opposite side z: 10, 3,
        // 4 gives 6, and the sine form below gives 8.
        case Op::cat2: r = x * std::cos(std::atan2(z, y)); break;
        case Op::sat2: r = x * std::sin(std::atan2(z, y)); break;
        // The angle is the second argument: "cos 100 3600000" is 100 × cos 60° = 50.
        case Op::cos: r = x * std::cos(toRadians(y / 60000)); break;
        case Op::sin: r = x * std::sin(toRadians(y / 60000)); break;
        case Op::tan: r = x * std::tan(toRadians(y / 60000)); break;
        case Op::max: r = nanMax(x, y); break;
        case Op::min: r = nanMin(x, y); break;
        // The length of a vector, not a remainder: 3, 4, 0 gives 5.
        case Op::mod: r = std::sqrt(x * x + y * y + z * z); break;
        // The value to hold is the middle argument, between x and z: 0, 70000, 50000 gives 50000.
        // The lower bound is tested first.
        case Op::pin: r = y < x ? x : (y > z ? z : y); break;
        case Op::sqrt: r = std::sqrt(x); break;
        case Op::unknown: r = 0; break;
        }
        return finiteOrZero(r);
    }

    // Settles the adjust values, then the guides, each list in order, because a formula sees only
    // what was set before it. An override replaces the adjust value's formula, which is then not
    // evaluated. Overrides are looked up by adjust name, so one that names a guide or nothing at
    // all has no effect.
    void run(const AdjustValues& overrides)
    {
        for (const Assignment& a : m_program.adjusts) {
            const auto it = overrides.find(m_program.names[size_t(a.slot)].name);
            set(a.slot, it != overrides.end() ? double(it->second) : evaluate(a.formula));
        }
        for (const Assignment& g : m_program.guides)
            set(g.slot, evaluate(g.formula));
    }

    // Turns one path's commands into an outline path. current follows the pen because arcs and
    // quadratic curves start from it without naming it, and start remembers the last move so that
    // a close can bring the pen back.
    OutlinePath path(const Path& def)
    {
        PathBuilder builder;
        Vec2 current, start;
        for (const Command& c : def.commands) {
            const auto arg = [&](size_t i) { return value(c.args[i]); };
            switch (c.kind) {
            case PathCommandDefKind::moveTo:
                current = start = {arg(0), arg(1)};
                builder.moveTo(current.x, current.y);
                break;
            case PathCommandDefKind::lineTo:
                current = {arg(0), arg(1)};
                builder.lineTo(current.x, current.y);
                break;
            case PathCommandDefKind::arcTo: {
                const double wR = arg(0), hR = arg(1), st = arg(2), sw = arg(3);
                current = arcToCubics(builder, current, wR, hR, st / 60000, sw / 60000);
                break;
            }
            case PathCommandDefKind::quadTo: {
                const Vec2 q{arg(0), arg(1)}, e{arg(2), arg(3)};
                // Raises a quadratic curve to an equal cubic: each handle lies two thirds of the
                // way from an end to the control point. Example: from 0 over 30 to 60 gives
                // handles at 20 and 40.
                const Vec2 c1 = current + (q - current) * (2.0 / 3.0);
                const Vec2 c2 = e + (q - e) * (2.0 / 3.0);
                builder.cubicTo(c1.x, c1.y, c2.x, c2.y, e.x, e.y);
                current = e;
                break;
            }
            case PathCommandDefKind::cubicTo: {
                const double x1 = arg(0), y1 = arg(1), x2 = arg(2), y2 = arg(3), x3 = arg(4), y3 = arg(5);
                builder.cubicTo(x1, y1, x2, y2, x3, y3);
                current = {x3, y3};
                break;
            }
            case PathCommandDefKind::close:
                builder.close();
                current = start;
                break;
            }
        }
        PathData data = builder.build();
        const bool ownWidth = def.width && *def.width > 0, ownHeight = def.height && *def.height > 0;
        if (ownWidth || ownHeight) {
            // Guides are still computed at the shape's size; only the points scale.
            const double sx = def.width && *def.width >= 1 ? m_width / double(*def.width) : 1;
            const double sy = def.height && *def.height >= 1 ? m_height / double(*def.height) : 1;
            data = data.transform(Affine::scale(sx, sy));
        }
        return {std::move(data), def.fill, def.stroke};
    }

    // Needs run first: before it, names would still give their built-in or numeric readings
    // instead of the guides' results.
    ShapeOutline outline()
    {
        ShapeOutline result;
        result.paths.reserve(m_program.paths.size());
        for (const Path& p : m_program.paths)
            result.paths.push_back(path(p));
        if (m_program.textRect) {
            const auto& r = *m_program.textRect;
            const double l = value(r[0]), t = value(r[1]), rr = value(r[2]), b = value(r[3]);
            result.textBox = Box::fromPoints({l, t}, {rr, b});
        } else {
            // Without a text rectangle of its own, the shape offers its whole area to text.
            result.textBox = Box{0, 0, m_width, m_height};
        }
        result.sites.reserve(m_program.sites.size());
        for (const auto& s : m_program.sites) {
            const double angle = value(s[0]);
            const double x = value(s[1]), y = value(s[2]);
            result.sites.push_back({{x, y}, angle / 60000});
        }
        return result;
    }

    // Every known value by name, plus the built-ins among the extra names.
    GuideValues values(const QStringList& extraNames)
    {
        GuideValues result;
        for (const QString& name : extraNames) {
            if (const auto it = m_program.slotOf.constFind(name); it != m_program.slotOf.constEnd()) {
                // Called for its side effect: a built-in name becomes known and is then collected
                // by the loop below, so this step must come first. The returned value is not
                // needed.
                value({it.value(), 0});
            } else {
                double number = 0;
                // Tokens that read as numbers are not names and are left out; a name without any
                // meaning is reported as 0.
                if (!readNumber(name, number))
                    result.insert_or_assign(name, builtin(builtinSlot(name)));
            }
        }
        for (size_t i = 0; i < m_program.names.size(); ++i)
            if (m_known[i])
                result.insert_or_assign(m_program.names[i].name, m_values[i]);
        return result;
    }

private:
    double builtin(const Slot& slot) const
    {
        switch (slot.builtin) {
        case Builtin::width: return m_width;
        case Builtin::height: return m_height;
        case Builtin::zero: return 0;
        case Builtin::hc: return m_width / 2;
        case Builtin::vc: return m_height / 2;
        case Builtin::ss: return nanMin(m_width, m_height);
        case Builtin::ls: return nanMax(m_width, m_height);
        case Builtin::widthPart: return finiteOrZero(m_width / slot.parameter);
        case Builtin::heightPart: return finiteOrZero(m_height / slot.parameter);
        case Builtin::ssPart: return finiteOrZero(nanMin(m_width, m_height) / slot.parameter);
        case Builtin::constant: return slot.parameter;
        }
        return 0;
    }

    // Held by reference, so the caller must keep the program alive for the whole evaluation.
    const GuideProgram& m_program;
    const double m_width;
    const double m_height;
    std::vector<double> m_values;
    // Marks the slots that hold a value, since 0 in m_values may be a real result.
    std::vector<uint8_t> m_known;
};

// Uses the program stored with the definition when there is one; otherwise it compiles a new one
// on each call and keeps it nowhere.
std::shared_ptr<const GuideProgram> programOf(const ShapeDefinition& definition)
{
    if (definition.catalogueProgram.isFilled())
        return definition.catalogueProgram.get([] { return std::shared_ptr<const GuideProgram>(); });
    return compileGuides(definition);
}

} // namespace

bool readFormulaNumber(QStringView token, double& out)
{
    return readNumber(token, out);
}

std::shared_ptr<const GuideProgram> compileGuides(const ShapeDefinition& definition)
{
    auto program = std::make_shared<GuideProgram>();
    Compiler compiler(*program);
    // Both lists are defined before the first formula is compiled, so an adjust formula or an
    // early guide can refer to a guide that comes later and share its slot.
    for (const GuideDef& a : definition.adjusts)
        compiler.define(a.name);
    for (const GuideDef& g : definition.guides)
        compiler.define(g.name);
    program->adjusts.reserve(definition.adjusts.size());
    for (const GuideDef& a : definition.adjusts)
        program->adjusts.push_back({compiler.slotFor(a.name), compiler.formula(a.formula)});
    program->guides.reserve(definition.guides.size());
    for (const GuideDef& g : definition.guides)
        program->guides.push_back({compiler.slotFor(g.name), compiler.formula(g.formula)});
    program->paths.reserve(definition.paths.size());
    for (const ShapePathDef& p : definition.paths) {
        Path path{p.width, p.height, p.fill, p.stroke, {}};
        path.commands.reserve(p.commands.size());
        for (const PathCommandDef& c : p.commands) {
            Command command{c.kind, {}};
            // Arguments beyond the sixth are dropped, and missing ones stay literal 0.
            for (qsizetype i = 0; i < c.args.size() && i < qsizetype(command.args.size()); ++i)
                command.args[size_t(i)] = compiler.operand(c.args[i]);
            path.commands.push_back(command);
        }
        program->paths.push_back(std::move(path));
    }
    if (const auto& r = definition.textRect)
        program->textRect = std::array<Operand, 4>{compiler.operand(r->l), compiler.operand(r->t),
                                                   compiler.operand(r->r), compiler.operand(r->b)};
    program->sites.reserve(definition.sites.size());
    for (const ConnectionSiteDef& s : definition.sites)
        program->sites.push_back({compiler.operand(s.angle), compiler.operand(s.x), compiler.operand(s.y)});
    return program;
}

ShapeOutline outlineOf(const GuideProgram& program, double width, double height, const AdjustValues& overrides)
{
    Guides guides(program, width, height);
    guides.run(overrides);
    return guides.outline();
}

} // namespace detail

ShapeOutline ShapeDefinition::outline(double width, double height, const AdjustValues& overrides) const
{
    // The temporary pointer lives until the whole expression ends, which keeps a freshly compiled
    // program alive during the evaluation.
    return detail::outlineOf(*detail::programOf(*this), width, height, overrides);
}

AdjustValues ShapeDefinition::adjustDefaults() const
{
    const auto program = detail::programOf(*this);
    // Defaults are taken at size 0 × 0, so a formula that uses the width or height reads 0 for it;
    // a plain "val 16667" gives 16667.
    detail::Guides guides(*program, 0, 0);
    AdjustValues result;
    for (const auto& a : program->adjusts) {
        const double v = std::round(guides.evaluate(a.formula));
        // Saturate: a file may give any number, and the cast must stay defined.
        constexpr double kLimit = 9.2233720368547748e18; // 2^63
        // evaluate returns finite numbers only, so no NaN reaches the cast and just the two ends
        // need holding.
        const int64_t n = v >= kLimit ? std::numeric_limits<int64_t>::max()
            : v <= -kLimit            ? std::numeric_limits<int64_t>::min()
                                      : int64_t(v);
        result.insert_or_assign(program->names[size_t(a.slot)].name, n);
    }
    return result;
}

GuideValues ShapeDefinition::guideValues(const AdjustValues& overrides, double width, double height,
                                         const QStringList& extraNames) const
{
    const auto program = detail::programOf(*this);
    detail::Guides guides(*program, width, height);
    // run makes every adjust value and guide known, so all of them appear in the result along with
    // the requested extra names and the built-ins that formulas read.
    guides.run(overrides);
    return guides.values(extraNames);
}

} // namespace pellavo::model
