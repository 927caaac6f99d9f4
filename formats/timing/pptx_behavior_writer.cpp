/*
 * Turns one behaviour of an effect into the PresentationML elements that play it, and holds the
 * formula helpers that the ODP writer shares. behaviorNodes hands the behaviour to a short-lived
 * builder, whose nodes() chooses elements by kind. Each of these wraps a cBhvr from bhvr(), which
 * carries the timing, the target and the animated attribute names. Positions and sizes are first
 * written as formulas in the model's own variables and only then converted by pptxFormula, so that
 * the ODP side can take the same text unconverted.
 */
#include "formats/pptx/pptx_names.h"
#include "formats/timing/pptx_timing.h"
#include "formats/timing/pptx_timing_writer.h"

#include "model/animation/anim_formula.h"
#include "model/animation/behavior.h"
#include "model/animation/effect_recipe.h"
#include "model/animation/motion_path.h"

#include <cmath>

namespace pellavo::formats {

namespace {

using Attributes = XElement::AttributeList;

// Writes a value as a whole number of smaller units: 1.5 at 100000 gives "150000", 90 at 60000
// gives "5400000".
QString scaledText(double value, double unit)
{
    // The bounds matter because converting a double outside the int64 range is undefined
    // behaviour. Infinities and NaN are caught before the clamp and become "0".
    const double scaled = std::round(value * unit);
    return std::isfinite(scaled) ? QString::number(int64_t(std::clamp(scaled, -9e15, 9e15))) : QStringLiteral("0");
}

QString upperHex(const model::FixedColor& color)
{
    return model::fixedColorHex(color).toUpper();
}

// Builds the elements of one behaviour.
class PptxBehaviorBuilder {
public:
    PptxBehaviorBuilder(PptxNames& names, const model::Behavior& behavior, const PptxTimingWriter::TargetElement& target)
        : m_names(names), m_behavior(behavior), m_target(target)
    {
    }

    // The child order cTn, target, attrNameLst is fixed by the schema, so new children must go in
    // at the right place. An empty name list leaves attrNameLst out altogether, as effect() and
    // the plain scale need.
    XElementPtr bhvr(const QStringList& attributeNames, const std::optional<QString>& additive = std::nullopt,
                     bool hold = true, const std::optional<QString>& override_ = std::nullopt)
    {
        // No ids are handed out here: each cTn gets "0". A duration of 0 or less is raised to 1
        // ms.
        Attributes nodeAttributes{{QStringLiteral("id"), QStringLiteral("0")},
                                  {QStringLiteral("dur"), QString::number(std::max(m_behavior.durationMs, 1))}};
        if (hold)
            nodeAttributes.emplace_back(QStringLiteral("fill"), QStringLiteral("hold"));
        std::vector<XNodePtr> nodeChildren;
        // A start condition is written for a real delay, and for visibility even when the delay is
        // 0. Other kinds with no offset get a cTn without children.
        if (m_behavior.offsetMs > 0 || m_behavior.kind == model::BehaviorKind::visibility) {
            std::vector<XNodePtr> conditions;
            conditions.push_back(
                m_names.p(u"cond", {{QStringLiteral("delay"), QString::number(m_behavior.offsetMs)}}));
            nodeChildren.push_back(m_names.p(u"stCondLst", {}, std::move(conditions)));
        }
        std::vector<XNodePtr> children;
        children.push_back(m_names.p(u"cTn", std::move(nodeAttributes), std::move(nodeChildren)));
        // The target is asked for anew on each call, because a behaviour with two or three
        // elements needs a target node in each of them.
        children.push_back(m_target());
        if (!attributeNames.isEmpty()) {
            std::vector<XNodePtr> names;
            for (const QString& name : attributeNames) {
                std::vector<XNodePtr> text;
                text.push_back(makeNode<XText>(name));
                names.push_back(m_names.p(u"attrName", {}, std::move(text)));
            }
            children.push_back(m_names.p(u"attrNameLst", {}, std::move(names)));
        }
        Attributes attributes;
        if (additive)
            attributes.emplace_back(QStringLiteral("additive"), *additive);
        if (override_)
            attributes.emplace_back(QStringLiteral("override"), *override_);
        return m_names.p(u"cBhvr", std::move(attributes), std::move(children));
    }

    // Gives the attribute one value, held afterwards through bhvr()'s default. The value is always
    // a strVal, even for numbers such as an opacity.
    XElementPtr set(const QString& attribute, const QString& value)
    {
        std::vector<XNodePtr> to;
        to.push_back(m_names.p(u"strVal", {{QStringLiteral("val"), value}}));
        std::vector<XNodePtr> children;
        children.push_back(bhvr({attribute}));
        children.push_back(m_names.p(u"to", {}, std::move(to)));
        return m_names.p(u"set", {}, std::move(children));
    }

    // Animates between two keys, at time 0 and at 100000, the end of the duration. With numeric
    // the values are written as fltVal and additive is left out; otherwise they are formula
    // strings in strVal with additive "base".
    XElementPtr anim(const QString& attribute, const QString& from, const QString& to, bool numeric = false)
    {
        const auto key = [this, numeric](const QString& time, const QString& value) {
            std::vector<XNodePtr> val;
            val.push_back(m_names.p(numeric ? u"fltVal" : u"strVal", {{QStringLiteral("val"), value}}));
            std::vector<XNodePtr> holder;
            holder.push_back(m_names.p(u"val", {}, std::move(val)));
            return m_names.p(u"tav", {{QStringLiteral("tm"), time}}, std::move(holder));
        };
        std::vector<XNodePtr> keys;
        keys.push_back(key(QStringLiteral("0"), from));
        keys.push_back(key(QStringLiteral("100000"), to));
        std::vector<XNodePtr> children;
        children.push_back(bhvr({attribute}, numeric ? std::nullopt : std::optional(QStringLiteral("base"))));
        children.push_back(m_names.p(u"tavLst", {}, std::move(keys)));
        return m_names.p(u"anim", {{QStringLiteral("calcmode"), QStringLiteral("lin")}, {QStringLiteral("valueType"), QStringLiteral("num")}},
                         std::move(children));
    }

    // The filter names no attribute and is not held, hence the empty list and the false. The
    // transition must be "in" or "out".
    XElementPtr effect(const QString& transition, const QString& filter)
    {
        std::vector<XNodePtr> children;
        children.push_back(bhvr({}, std::nullopt, false));
        return m_names.p(u"animEffect", {{QStringLiteral("transition"), transition}, {QStringLiteral("filter"), filter}},
                         std::move(children));
    }

    // The cases follow those of the ODP builder, with the same defaults for missing values, so a
    // change to one usually concerns the other. A fill colour gives three elements, a move without
    // a path or a scale from another size than 1 gives two.
    std::vector<XElementPtr> nodes()
    {
        const model::Behavior& b = m_behavior;
        std::vector<XElementPtr> out;
        switch (b.kind) {
        case model::BehaviorKind::visibility:
            out.push_back(set(QStringLiteral("style.visibility"),
                              b.visible.value_or(true) ? QStringLiteral("visible") : QStringLiteral("hidden")));
            break;
        case model::BehaviorKind::opacity: {
            const double from = b.from.value_or(1.0);
            const double to = b.to.value_or(1.0);
            // Only an exact 0 to 1 or 1 to 0 is a fade; 0 to 1 is "in". Equal ends become a set,
            // and something like 0.2 to 0.8 a numeric animation of the opacity.
            if ((from == 0.0 && to == 1.0) || (from == 1.0 && to == 0.0))
                out.push_back(effect(to == 1.0 ? QStringLiteral("in") : QStringLiteral("out"), QStringLiteral("fade")));
            else if (from == to)
                out.push_back(set(QStringLiteral("style.opacity"), model::formatPathNumber(from)));
            else
                out.push_back(anim(QStringLiteral("style.opacity"), model::formatPathNumber(from),
                                   model::formatPathNumber(to), true));
            break;
        }
        case model::BehaviorKind::move:
            if (b.path) {
                std::vector<XNodePtr> children;
                // A path moves both coordinates at once, so a single element names the two
                // attributes. Without a path each axis gets an anim of its own.
                children.push_back(bhvr({QStringLiteral("ppt_x"), QStringLiteral("ppt_y")}));
                out.push_back(m_names.p(u"animMotion",
                                        {{QStringLiteral("origin"), QStringLiteral("layout")},
                                         {QStringLiteral("path"), PptxTimingWriter::motionPathText(*b.path)},
                                         {QStringLiteral("pathEditMode"), QStringLiteral("relative")}},
                                        std::move(children)));
            } else {
                const auto text = [](const std::optional<model::AnimPosition>& position, std::optional<double> offset,
                                     QStringView axis) {
                    return PptxTimingWriter::pptxFormula(PptxTimingWriter::positionFormula(position, offset, axis));
                };
                out.push_back(anim(QStringLiteral("ppt_x"), text(b.fromPosition, b.from, u"x"),
                                   text(b.toPosition, b.to, u"x")));
                out.push_back(anim(QStringLiteral("ppt_y"), text(b.fromPosition, b.fromY, u"y"),
                                   text(b.toPosition, b.toY, u"y")));
            }
            break;
        case model::BehaviorKind::scale: {
            const double fromX = b.from.value_or(1.0);
            const double fromY = b.fromY.value_or(1.0);
            const double toX = b.to.value_or(1.0);
            const double toY = b.toY.value_or(1.0);
            // animScale is used only from the natural size, where the end factors say everything:
            // 1.5 and 2 give x "150000" and y "200000". Any other start goes into formulas for
            // width and height.
            if (fromX == 1.0 && fromY == 1.0) {
                std::vector<XNodePtr> children;
                children.push_back(bhvr({}));
                children.push_back(m_names.p(u"by", {{QStringLiteral("x"), scaledText(toX, 100000)},
                                                     {QStringLiteral("y"), scaledText(toY, 100000)}}));
                out.push_back(m_names.p(u"animScale", {}, std::move(children)));
            } else {
                const auto text = [](const char* variable, double factor) {
                    return PptxTimingWriter::pptxFormula(
                        PptxTimingWriter::scaleFormula(QString::fromLatin1(variable), factor));
                };
                out.push_back(anim(QStringLiteral("ppt_w"), text("width", fromX), text("width", toX)));
                out.push_back(anim(QStringLiteral("ppt_h"), text("height", fromY), text("height", toY)));
            }
            break;
        }
        case model::BehaviorKind::rotate: {
            const double to = b.to.value_or(0.0);
            Attributes attributes;
            // A start angle other than 0 needs from and to. Otherwise the end angle is the whole
            // turn and goes into "by", so a missing start and a start of 0 are written alike.
            if (b.from && *b.from != 0.0) {
                attributes.emplace_back(QStringLiteral("from"), scaledText(*b.from, 60000));
                attributes.emplace_back(QStringLiteral("to"), scaledText(to, 60000));
            } else {
                attributes.emplace_back(QStringLiteral("by"), scaledText(to, 60000));
            }
            std::vector<XNodePtr> children;
            children.push_back(bhvr({QStringLiteral("r")}));
            out.push_back(m_names.p(u"animRot", std::move(attributes), std::move(children)));
            break;
        }
        case model::BehaviorKind::reveal:
            // A reveal without a PPTX filter is played as a fade but keeps its direction in or
            // out.
            out.push_back(effect(b.revealIn.value_or(true) ? QStringLiteral("in") : QStringLiteral("out"),
                                 PptxTiming::revealFilter(b.reveal, b.revealDirection).value_or(QStringLiteral("fade"))));
            break;
        case model::BehaviorKind::color: {
            // Checked before any element is built. The exception passes through behaviorNodes to
            // its caller.
            if (!b.toColor)
                throw PptxTimingUnsupported(QStringLiteral("a mudança de cor não tem cor final"));
            const model::ColorTarget target = b.colorTarget.value_or(model::ColorTarget::fill);
            const QString attribute = target == model::ColorTarget::fill     ? QStringLiteral("fillcolor")
                                      : target == model::ColorTarget::stroke ? QStringLiteral("stroke.color")
                                                                             : QStringLiteral("style.color");
            const auto colorElement = [this](QStringView name, const model::FixedColor& color) {
                std::vector<XNodePtr> children;
                children.push_back(m_names.a(u"srgbClr", {{QStringLiteral("val"), upperHex(color)}}));
                return m_names.p(name, {}, std::move(children));
            };
            std::vector<XNodePtr> children;
            children.push_back(bhvr({attribute}, std::nullopt, true, QStringLiteral("childStyle")));
            // The start colour is optional, but when present it must stand before "to", as the
            // schema orders them.
            if (b.fromColor)
                children.push_back(colorElement(u"from", *b.fromColor));
            children.push_back(colorElement(u"to", *b.toColor));
            out.push_back(m_names.p(u"animClr", {{QStringLiteral("clrSpc"), QStringLiteral("rgb")}, {QStringLiteral("dir"), QStringLiteral("cw")}},
                                    std::move(children)));
            // The fill must be solid and switched on for its animated colour to show, so two sets
            // go along with the animClr. Stroke and text colours are written alone.
            if (target == model::ColorTarget::fill) {
                out.push_back(set(QStringLiteral("fill.type"), QStringLiteral("solid")));
                out.push_back(set(QStringLiteral("fill.on"), QStringLiteral("true")));
            }
            break;
        }
        }
        return out;
    }

private:
    PptxNames& m_names;
    const model::Behavior& m_behavior;
    const PptxTimingWriter::TargetElement& m_target;
};

} // namespace

// The builder keeps references to both arguments, which is fine because it lives only for this
// expression. Throws PptxTimingUnsupported for a colour change without an end colour.
std::vector<XElementPtr> PptxTimingWriter::behaviorNodes(const model::Behavior& behavior, const TargetElement& target)
{
    return PptxBehaviorBuilder(m_names, behavior, target).nodes();
}

QString PptxTimingWriter::positionFormula(const std::optional<model::AnimPosition>& position,
                                          std::optional<double> offset, QStringView axis)
{
    // A position already holds a formula for each axis and makes the offset irrelevant. Any axis
    // other than "x" is taken as y.
    if (position)
        return axis == u"x" ? position->x : position->y;
    // With neither position nor offset the result is the bare variable, that is, the object's own
    // place.
    return offsetFormula(axis.toString(), offset.value_or(0.0));
}

QString PptxTimingWriter::offsetFormula(const QString& variable, double offset)
{
    // Offsets this close to 0 are dropped, so that rounding noise does not end up in the formula
    // as a term.
    if (std::abs(offset) <= 1e-9)
        return variable;
    // The sign becomes the operator and the number is written positive: -0.25 on x gives "x-0.25",
    // not "x+-0.25".
    if (offset < 0)
        return variable + u'-' + model::formatPathNumber(-offset);
    return variable + u'+' + model::formatPathNumber(offset);
}

QString PptxTimingWriter::scaleFormula(const QString& variable, double factor)
{
    // Exactly 0 needs no variable, so the formula is the constant "0". A factor within 1e-9 of 1
    // leaves the variable alone, and 0.5 on width gives "0.5*width".
    if (factor == 0.0)
        return QStringLiteral("0");
    if (std::abs(factor - 1.0) <= 1e-9)
        return variable;
    return model::formatPathNumber(factor) + u'*' + variable;
}

QString PptxTimingWriter::pptxFormula(const QString& text)
{
    // Expects text in the model's variables, as the helpers above produce it. Text that has
    // already been converted should not be passed in again.
    return model::AnimFormula::toPptx(text);
}

QString PptxTimingWriter::motionPathText(const model::PathData& path)
{
    // The closing E marks the end of the path in PowerPoint's path text. The ODP builder writes
    // the same path string without it.
    return model::MotionPath::toPathString(path) + QStringLiteral(" E");
}

} // namespace pellavo::formats
