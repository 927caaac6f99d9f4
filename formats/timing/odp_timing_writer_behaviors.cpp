// The SMIL elements that play one behaviour of an ODP effect.
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_xml.h"
#include "formats/timing/odp_timing_writer.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/behavior.h"
#include "model/animation/effect_recipe.h"
#include "model/animation/motion_path.h"

#include <algorithm>

namespace pellavo::formats {

namespace {

// Turns one behaviour into elements and is then thrown away. It stores references, so the names,
// the behaviour and the common attributes must outlive the call to nodes(). Each case of nodes()
// picks only what is special to its kind; timing() supplies what the elements share and element()
// joins the two.
class OdpBehaviorBuilder {
public:
    OdpBehaviorBuilder(OdfNames& names, const model::Behavior& behavior, const OdpTimingWriter::Attributes& common)
        : m_names(names), m_behavior(behavior), m_common(common)
    {
    }

    // A behaviour can need several elements: a move without a path, a scale that does not start at
    // 1 and a fill colour each give two. A kind without a case would give an empty list. Values
    // the model leaves out are replaced case by case before use.
    std::vector<XElementPtr> nodes()
    {
        const model::Behavior& b = m_behavior;
        std::vector<XElementPtr> out;
        switch (b.kind) {
        case model::BehaviorKind::visibility:
            out.push_back(element(u"set", timing(), {{smil(u"attributeName"), QStringLiteral("visibility")},
                                                      {smil(u"to"), b.visible.value_or(true) ? QStringLiteral("visible")
                                                                                             : QStringLiteral("hidden")}}));
            break;
        case model::BehaviorKind::opacity: {
            const double from = b.from.value_or(1.0);
            const double to = b.to.value_or(1.0);
            // The comparison is exact, so only a full fade becomes a transition filter: 0 to 1
            // plays it forward, 1 to 0 adds mode "out". 0.2 to 0.8 falls through to animate, and
            // 0.5 to 0.5 has nothing to interpolate and is set once. A missing end counts as 1, so
            // a behaviour with only to = 0 is a full fade out.
            if ((from == 0.0 && to == 1.0) || (from == 1.0 && to == 0.0)) {
                OdpTimingWriter::Attributes own{{smil(u"type"), QStringLiteral("fade")},
                                                {smil(u"subtype"), QStringLiteral("crossfade")}};
                if (to == 0.0)
                    own.emplace_back(smil(u"mode"), QStringLiteral("out"));
                out.push_back(element(u"transitionFilter", timing(false), std::move(own)));
            } else if (from == to) {
                out.push_back(element(u"set", timing(), {{smil(u"attributeName"), QStringLiteral("opacity")},
                                                          {smil(u"to"), model::formatPathNumber(to)}}));
            } else {
                out.push_back(animate(QStringLiteral("opacity"), model::formatPathNumber(from), model::formatPathNumber(to)));
            }
            break;
        }
        case model::BehaviorKind::move:
            if (b.path) {
                out.push_back(element(u"animateMotion", timing(),
                                      {{m_names.svgName(u"path"), model::MotionPath::toPathString(*b.path)}}));
            } else {
                // The formula text is shared with the PPTX writer, which converts it afterwards;
                // here it is written as it comes. A given position wins over an offset: without
                // one, an offset of 0.25 on x gives "x+0.25".
                const auto text = [](const std::optional<model::AnimPosition>& position, std::optional<double> offset,
                                     QStringView axis) { return PptxTimingWriter::positionFormula(position, offset, axis); };
                // One animate names one attribute, so a straight move is a pair. Both take begin
                // and dur from timing() and so run in step.
                out.push_back(animate(QStringLiteral("x"), text(b.fromPosition, b.from, u"x"), text(b.toPosition, b.to, u"x")));
                out.push_back(
                    animate(QStringLiteral("y"), text(b.fromPosition, b.fromY, u"y"), text(b.toPosition, b.toY, u"y")));
            }
            break;
        case model::BehaviorKind::scale: {
            const double fromX = b.from.value_or(1.0);
            const double fromY = b.fromY.value_or(1.0);
            const double toX = b.to.value_or(1.0);
            const double toY = b.toY.value_or(1.0);
            // From the natural size the change is a single factor pair, such as "1.5,2". Any other
            // start must be written out too, which "by" cannot do, so width and height are then
            // animated between formulas like "0.5*width" and "width".
            if (fromX == 1.0 && fromY == 1.0) {
                out.push_back(element(u"animateTransform", timing(),
                                      {{m_names.svgName(u"type"), QStringLiteral("scale")},
                                       {smil(u"by"), model::formatPathNumber(toX) + u',' + model::formatPathNumber(toY)}}));
            } else {
                const auto text = [](const char* variable, double factor) {
                    return PptxTimingWriter::scaleFormula(QString::fromLatin1(variable), factor);
                };
                out.push_back(animate(QStringLiteral("width"), text("width", fromX), text("width", toX)));
                out.push_back(animate(QStringLiteral("height"), text("height", fromY), text("height", toY)));
            }
            break;
        }
        case model::BehaviorKind::rotate: {
            const double to = b.to.value_or(0.0);
            // With no start angle, or a start of 0, the end angle equals the amount turned, so
            // "by" is enough. A turn from 45 to 90 needs both ends and becomes the values "45;90".
            if (!b.from || *b.from == 0.0)
                out.push_back(element(u"animateTransform", timing(),
                                      {{m_names.svgName(u"type"), QStringLiteral("rotate")},
                                       {smil(u"by"), model::formatPathNumber(to)}}));
            else
                out.push_back(animate(QStringLiteral("rotate"), model::formatPathNumber(*b.from), model::formatPathNumber(to)));
            break;
        }
        case model::BehaviorKind::reveal: {
            // A reveal without a matching filter, such as a wipe with no direction, still plays,
            // as a fade. writtenWithLoss is the place to ask whether an effect is written with
            // less than it holds.
            const OdpRevealFilter filter = OdpTimingWriter::filterOf(b.reveal, b.revealDirection)
                                               .value_or(OdpRevealFilter{QStringLiteral("fade"), QStringLiteral("crossfade")});
            OdpTimingWriter::Attributes own{{smil(u"type"), filter.type}, {smil(u"subtype"), filter.subtype}};
            if (filter.reverse)
                own.emplace_back(smil(u"direction"), QStringLiteral("reverse"));
            if (!b.revealIn.value_or(true))
                own.emplace_back(smil(u"mode"), QStringLiteral("out"));
            out.push_back(element(u"transitionFilter", timing(false), std::move(own)));
            break;
        }
        case model::BehaviorKind::color: {
            // Without an end colour there is nothing to animate towards. The throw leaves
            // behaviorNodes as well, so its callers must be ready for it.
            if (!b.toColor)
                throw OdpTimingUnsupported(QStringLiteral("a mudança de cor não tem cor final"));
            const model::ColorTarget target = b.colorTarget.value_or(model::ColorTarget::fill);
            const QString attribute = target == model::ColorTarget::fill     ? QStringLiteral("fill-color")
                                      : target == model::ColorTarget::stroke ? QStringLiteral("line-color")
                                                                             : QStringLiteral("color");
            OdpTimingWriter::Attributes own{{smil(u"attributeName"), attribute}};
            if (b.fromColor)
                own.emplace_back(smil(u"from"), QStringLiteral("#") + model::fixedColorHex(*b.fromColor));
            own.emplace_back(smil(u"to"), QStringLiteral("#") + model::fixedColorHex(*b.toColor));
            own.emplace_back(m_names.qualify(kOdfAnimNs, u"color-interpolation"), QStringLiteral("rgb"));
            own.emplace_back(m_names.qualify(kOdfAnimNs, u"color-interpolation-direction"), QStringLiteral("clockwise"));
            out.push_back(element(u"animateColor", timing(), std::move(own)));
            // An animated fill colour shows only on a solid fill, so the fill style is set over
            // the same time. Line and text colours need no such companion.
            if (target == model::ColorTarget::fill)
                out.push_back(element(u"set", timing(), {{smil(u"attributeName"), QStringLiteral("fill")},
                                                          {smil(u"to"), QStringLiteral("solid")}}));
            break;
        }
        }
        return out;
    }

private:
    QString smil(QStringView name) { return m_names.qualify(kOdfSmilNs, name); }

    // begin, dur and (held) fill, then the attributes naming the target.
    OdpTimingWriter::Attributes timing(bool hold = true)
    {
        // A duration of 0 or less is raised to 1 ms, so dur is at least "0.001s". The offset is
        // passed on as it is; 0 gives "0s".
        OdpTimingWriter::Attributes attributes{{smil(u"begin"), OdpTimingWriter::timeText(m_behavior.offsetMs)},
                                               {smil(u"dur"), OdpTimingWriter::timeText(std::max(m_behavior.durationMs, 1))}};
        // Holding keeps the end value once the time is over. The transition filters pass false and
        // go without it.
        if (hold)
            attributes.emplace_back(smil(u"fill"), QStringLiteral("hold"));
        attributes.insert(attributes.end(), m_common.begin(), m_common.end());
        return attributes;
    }

    // Takes both lists by value, so callers can move theirs in. The shared attributes come first
    // and own follows; names are not checked for duplicates, so own must not repeat one from
    // timing() or the common list.
    XElementPtr element(QStringView localName, OdpTimingWriter::Attributes attributes, OdpTimingWriter::Attributes own)
    {
        attributes.insert(attributes.end(), own.begin(), own.end());
        return m_names.element(kOdfAnimNs, localName, std::move(attributes));
    }

    XElementPtr animate(const QString& attribute, const QString& from, const QString& to)
    {
        // Values and key times pair up one to one: the first value holds at 0, the second at 1,
        // the end of the duration. Formulas and plain numbers both go through here as text.
        return element(u"animate", timing(),
                       {{smil(u"attributeName"), attribute},
                        {smil(u"values"), from + u';' + to},
                        {smil(u"keyTimes"), QStringLiteral("0;1")}});
    }

    OdfNames& m_names;
    const model::Behavior& m_behavior;
    const OdpTimingWriter::Attributes& m_common;
};

} // namespace

std::vector<XElementPtr> OdpTimingWriter::behaviorNodes(const model::Behavior& behavior, const Attributes& common)
{
    return OdpBehaviorBuilder(m_names, behavior, common).nodes();
}

// Works on the model's names alone and needs no writer. None means the caller must choose a
// substitute, as nodes() does with a fade.
std::optional<OdpRevealFilter> OdpTimingWriter::filterOf(const std::optional<QString>& filter,
                                                         const std::optional<QString>& direction)
{
    if (!filter)
        return std::nullopt;
    // A missing direction becomes empty text and matches no name below: wipe and split then give
    // none, while box and circle still give a filter that is not reversed.
    const QString way = direction.value_or(QString());
    const auto row = [](const char* type, const char* subtype, bool reverse) {
        return OdpRevealFilter{QString::fromLatin1(type), QString::fromLatin1(subtype), reverse};
    };
    if (*filter == u"wipe") {
        // Opposite directions share one subtype and differ in reverse: "down" is topToBottom as it
        // stands, "up" the same one reversed.
        if (way == u"down" || way == u"up")
            return row("barWipe", "topToBottom", way == u"up");
        if (way == u"right" || way == u"left")
            return row("barWipe", "leftToRight", way == u"left");
        return std::nullopt;
    }
    if (*filter == u"box")
        return row("irisWipe", "rectangle", way == u"in");
    if (*filter == u"circle")
        return row("ellipseWipe", "horizontal", way == u"in");
    if (*filter == u"split") {
        if (way == u"horizontalIn" || way == u"horizontalOut")
            return row("barnDoorWipe", "horizontal", way == u"horizontalIn");
        if (way == u"verticalIn" || way == u"verticalOut")
            return row("barnDoorWipe", "vertical", way == u"verticalIn");
        return std::nullopt;
    }
    // A filter kept under its SMIL names, as "odp:type/subtype" with an optional "/reverse".
    // "odp:barWipe/topToBottom/reverse" gives barWipe, topToBottom and reverse = true. The
    // direction argument is not used, and a text without a subtype gives none.
    if (filter->startsWith(u"odp:")) {
        const QStringList parts = filter->mid(4).split(u'/');
        if (parts.size() < 2)
            return std::nullopt;
        return OdpRevealFilter{parts[0], parts[1], parts.size() > 2 && parts[2] == u"reverse"};
    }
    return std::nullopt;
}

} // namespace pellavo::formats
