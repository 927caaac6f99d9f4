/*
 * Turns what an ODP page says about its slide change into a model transition. The page's style
 * properties arrive through a lookup callback, and the SMIL filter is found by walking from the
 * page's timing root to its transition par. read takes type, subtype and direction from one of
 * these two sources, lets fromSmil map them to a model type and direction, and keeps what has no
 * counterpart as extras under the type "file". Times go through two parsers, one for SMIL clock
 * values and one for ISO durations. The functions share no mutable state, and a value that can't
 * be read becomes an empty optional, not an error.
 */
#include "formats/odp/odp_transitions.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/entity/extras.h"
#include "model/transition/deck_transition.h"
#include "model/transition/transition_catalog.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace pellavo::formats {

namespace {

// ODF subtypes name where the new slide comes from; the model names where it moves.
std::optional<QString> transitionMotionForFrom(QStringView subtype)
{
    // A slide that comes in from the right moves left, so each pair is the opposite side. Corners
    // flip on both axes: fromBottomRight gives leftUp. A subtype outside the table gives no
    // motion, and fromSmil then reports no mapping.
    static const std::pair<QStringView, QStringView> table[] = {
        {u"fromRight", u"left"},         {u"fromLeft", u"right"},        {u"fromBottom", u"up"},
        {u"fromTop", u"down"},           {u"fromBottomRight", u"leftUp"}, {u"fromBottomLeft", u"rightUp"},
        {u"fromTopRight", u"leftDown"}, {u"fromTopLeft", u"rightDown"},
    };
    for (const auto& [from, motion] : table)
        if (from == subtype)
            return motion.toString();
    return std::nullopt;
}

// Reads the whole text as one number or gives nothing. from_chars ignores the locale and stops at
// the first character it can't use, so the end check is what turns down "1.5x". It also accepts
// "inf" and "nan", which the finite check removes.
std::optional<double> transitionNumber(QStringView text)
{
    const QByteArray bytes = text.toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (error != std::errc() || end != bytes.constData() + bytes.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Converting a double outside the int64_t range is undefined, so the size is checked first. The
// limit of half the range keeps clear of the point where double can no longer hold the maximum
// exactly. Halves round away from zero: 1234.5 becomes 1235.
std::optional<int64_t> transitionRoundedMs(double ms)
{
    if (!std::isfinite(ms) || std::abs(ms) > double(std::numeric_limits<int64_t>::max() / 2))
        return std::nullopt;
    return int64_t(std::round(ms));
}

model::ExtraItem transitionItem(const QString& key, const QString& name, const QString& value)
{
    return model::ExtraItem{key, name, value};
}

} // namespace

// Tries the proper namespace first. Failing that, it accepts an attribute that has no namespace
// but still carries a prefix in its name, so "smil:dur" is found by its local name even when the
// prefix was not resolved. A null element gives nothing, which lets callers pass the result of
// filterOf without a check.
std::optional<QString> OdpTransitions::looseAttr(const XElement* element, const QString& namespaceUri,
                                                 QStringView localName)
{
    if (!element)
        return std::nullopt;
    if (auto value = element->attribute(namespaceUri, localName))
        return value;
    for (const XAttribute& attribute : element->attributes()) {
        if (!attribute.namespaceUri().isEmpty())
            continue;
        const QStringView qualified = attribute.name();
        const qsizetype colon = qualified.indexOf(u':');
        // Covers both no colon (-1) and a leading colon (0). A bare "dur" is therefore not taken
        // for the SMIL attribute.
        if (colon <= 0)
            continue;
        const QStringView prefix = qualified.first(colon);
        // "xmlns:type" would otherwise match the local name "type" and hand back a namespace URI
        // as the value. Any other prefix is accepted, since only the local name is compared.
        if (prefix != u"xmlns" && qualified.mid(colon + 1) == localName)
            return attribute.currentValue().toString();
    }
    return std::nullopt;
}

// The node type is read loosely, so a timing root still counts when its prefix was not resolved.
// The first match wins.
const XElement* OdpTransitions::timingRoot(const XElement& page)
{
    for (const XElement* par : page.elements(kOdfAnimNs, u"par"))
        if (looseAttr(par, kOdfPresentationNs, u"node-type") == u"timing-root")
            return par;
    return nullptr;
}

const XElement* OdpTransitions::transitionPar(const XElement& page)
{
    const XElement* root = timingRoot(page);
    if (!root)
        return nullptr;
    // Two things mark the transition's par: a begin time that ends in ".begin", such as
    // "id1.begin", and a transitionFilter child. Both are needed, because a par that starts on
    // another event, or one without a filter, is not the slide change.
    for (const XElement* par : root->elements(kOdfAnimNs, u"par"))
        if (looseAttr(par, kOdfSmilNs, u"begin").value_or(QString()).endsWith(u".begin")
            && par->element(kOdfAnimNs, u"transitionFilter"))
            return par;
    return nullptr;
}

const XElement* OdpTransitions::filterOf(const XElement& page)
{
    const XElement* par = transitionPar(page);
    return par ? par->element(kOdfAnimNs, u"transitionFilter") : nullptr;
}

// Accepts a number with an optional unit, or a clock with optional hours. "1.5s" gives 1500,
// "2min" 120000, "250ms" 250 and a bare "3" counts as seconds, so 3000. "1:30" gives 90000 and
// "01:02:03.5" gives 3723500. Neither pattern allows a sign, so a result is never negative.
std::optional<int64_t> OdpTransitions::clockMs(QStringView text)
{
    static const QRegularExpression plain(QStringLiteral("^(\\d+(?:\\.\\d+)?|\\.\\d+)(h|min|s|ms)?$"));
    static const QRegularExpression clock(QStringLiteral("^(?:(\\d+):)?(\\d{1,2}):(\\d{1,2}(?:\\.\\d+)?)$"));
    const QString trimmed = text.trimmed().toString();
    if (const auto match = plain.match(trimmed); match.hasMatch()) {
        const auto number = transitionNumber(match.capturedView(1));
        if (!number)
            return std::nullopt;
        const QStringView unit = match.capturedView(2);
        const double scale = unit == u"h" ? 3600000.0 : unit == u"min" ? 60000.0 : unit == u"ms" ? 1.0 : 1000.0;
        return transitionRoundedMs(*number * scale);
    }
    if (const auto match = clock.match(trimmed); match.hasMatch()) {
        // Hours too long for any number give none, so the speed applies.
        const auto hours = match.capturedView(1).isEmpty() ? std::optional<double>(0.0)
                                                          : transitionNumber(match.capturedView(1));
        // Minutes and seconds have one or two digits but no upper limit of 59: "0:75" gives 75000.
        const auto minutes = transitionNumber(match.capturedView(2));
        const auto seconds = transitionNumber(match.capturedView(3));
        if (!hours || !minutes || !seconds)
            return std::nullopt;
        return transitionRoundedMs((*hours * 3600.0 + *minutes * 60.0 + *seconds) * 1000.0);
    }
    return std::nullopt;
}

// Handles days, hours, minutes and seconds; years, months and weeks don't match and give nothing.
// "P1DT2H" is 86400 + 7200 seconds, so 93600000. Every part is optional, so "PT" matches and gives
// 0.
std::optional<int64_t> OdpTransitions::isoDurationMs(QStringView text)
{
    static const QRegularExpression iso(
        QStringLiteral("^P(?:(\\d+)D)?(?:T(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+(?:\\.\\d+)?)S)?)?$"));
    const auto match = iso.match(text.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    // A part too large for an integer counts as absent.
    const auto whole = [&match](int group) -> double {
        const QByteArray bytes = match.capturedView(group).toLatin1();
        int64_t value = 0;
        const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
        return error == std::errc() && end == bytes.constData() + bytes.size() ? double(value) : 0.0;
    };
    const double seconds = match.capturedView(4).isEmpty() ? 0.0 : transitionNumber(match.capturedView(4)).value_or(0.0);
    return transitionRoundedMs((whole(1) * 86400.0 + whole(2) * 3600.0 + whole(3) * 60.0 + seconds) * 1000.0);
}

// Gives the model's type and direction, or nothing when the model has no equal for the effect.
// Nothing is an ordinary answer here: read then stores the raw SMIL values, so a subtype must not
// be mapped to something merely similar.
std::optional<std::pair<QString, std::optional<QString>>>
OdpTransitions::fromSmil(const QString& type, const std::optional<QString>& subtypeText,
                         const std::optional<QString>& fadeColor, bool reverse)
{
    using Result = std::pair<QString, std::optional<QString>>;
    std::optional<QString> subtype = subtypeText;
    // Fills in the subtype a wipe has when none is written. The push and slide branch below
    // dereferences subtype without a check and relies on this step. Fade is left out on purpose of
    // this block, since its branch tests for a missing subtype itself.
    if (!subtype) {
        if (type == u"pushWipe" || type == u"slideWipe")
            subtype = QStringLiteral("fromLeft");
        else if (type == u"barWipe")
            subtype = QStringLiteral("leftToRight");
        else if (type == u"barnDoorWipe")
            subtype = QStringLiteral("vertical");
    }
    const auto is = [&subtype](QStringView name) { return subtype == name; };
    // Only two fades map: over black, where a missing colour counts as black, and the plain
    // crossfade. A fade over "#ff0000" or a reversed one gives nothing.
    if (type == u"fade") {
        if (is(u"fadeOverColor") && !reverse && (!fadeColor || fadeColor->toLower() == u"#000000"))
            return Result{QStringLiteral("fade"), QStringLiteral("black")};
        if ((!subtype || is(u"crossfade")) && !reverse)
            return Result{QStringLiteral("fade"), std::nullopt};
        return std::nullopt;
    }
    if (type == u"pushWipe" || type == u"slideWipe") {
        const auto motion = transitionMotionForFrom(*subtype);
        if (!motion)
            return std::nullopt;
        // A push maps only along the four straight directions and only forwards. A slide also
        // takes corners, so slideWipe with fromTopRight gives cover and leftDown, while pushWipe
        // with the same subtype gives nothing.
        if (type == u"pushWipe") {
            const bool straight = *motion == u"left" || *motion == u"right" || *motion == u"up" || *motion == u"down";
            if (reverse || !straight)
                return std::nullopt;
            return Result{QStringLiteral("push"), motion};
        }
        return Result{reverse ? QStringLiteral("reveal") : QStringLiteral("cover"), motion};
    }
    // The bar's path names the direction: leftToRight gives wipe right, and reversed it gives wipe
    // left.
    if (type == u"barWipe") {
        if (is(u"leftToRight"))
            return Result{QStringLiteral("wipe"), reverse ? QStringLiteral("left") : QStringLiteral("right")};
        if (is(u"topToBottom"))
            return Result{QStringLiteral("wipe"), reverse ? QStringLiteral("up") : QStringLiteral("down")};
        return std::nullopt;
    }
    if (type == u"barnDoorWipe") {
        if (is(u"horizontal"))
            return Result{QStringLiteral("split"),
                          reverse ? QStringLiteral("horizontalIn") : QStringLiteral("horizontalOut")};
        if (is(u"vertical"))
            return Result{QStringLiteral("split"), reverse ? QStringLiteral("verticalIn") : QStringLiteral("verticalOut")};
    }
    return std::nullopt;
}

// The lookup answers for the page's style properties; the page element itself is used only to find
// the filter. Gives nothing when no transition setting is found, which differs from a transition
// of type "none".
std::optional<model::DeckTransition> OdpTransitions::read(const XElement& page, const PropertyLookup& lookup)
{
    const XElement* filter = filterOf(page);
    const auto property = [&lookup](const QString& ns, QStringView name) { return lookup(ns, name); };
    const auto pageType = property(kOdfSmilNs, u"type");
    // Whichever source supplies the type also supplies subtype and direction. Mixing them could
    // pair a page property type with a subtype meant for the filter's effect.
    const std::optional<QString> type = pageType ? pageType : looseAttr(filter, kOdfSmilNs, u"type");
    const std::optional<QString> subtype =
        pageType ? property(kOdfSmilNs, u"subtype") : looseAttr(filter, kOdfSmilNs, u"subtype");
    const std::optional<QString> direction =
        pageType ? property(kOdfSmilNs, u"direction") : looseAttr(filter, kOdfSmilNs, u"direction");
    const bool reverse = direction == u"reverse";
    const auto fadeColor = property(kOdfSmilNs, u"fadeColor");
    const auto style = property(kOdfPresentationNs, u"transition-style");
    const auto transitionType = property(kOdfPresentationNs, u"transition-type");
    const auto speed = property(kOdfPresentationNs, u"transition-speed");
    // The exact length comes from the filter alone. A text clockMs can't read leaves duration
    // empty, and the speed decides below.
    const auto dur = looseAttr(filter, kOdfSmilNs, u"dur");
    const std::optional<int64_t> duration = dur ? clockMs(*dur) : std::nullopt;
    // The sound is a sibling of the filter, so it is looked up through the filter's parent.
    // Without a filter no sound is noticed.
    const bool sound = filter && filter->parent() && filter->parent()->element(kOdfAnimNs, u"audio");
    const auto advanceOnClick = property(kOdfOwnNs, u"advance-on-click");
    // Sound and fade colour are not in this test, so neither makes a transition by itself.
    if (!type && !style && !transitionType && !speed && !duration && !advanceOnClick)
        return std::nullopt;

    model::DeckTransition transition;
    std::vector<model::ExtraItem> items;
    const QString key = QStringLiteral("transition");
    // Without a usable SMIL type the older presentation style still counts: a style other than
    // "none" becomes "file" with the style kept as an extra.
    if (!type || *type == u"none") {
        if (!style || *style == u"none") {
            transition.type = QStringLiteral("none");
        } else {
            transition.type = QStringLiteral("file");
            items.push_back(transitionItem(key, QStringLiteral("presentation:transition-style"), *style));
        }
    } else if (const auto mapped = fromSmil(*type, subtype, fadeColor, reverse)) {
        transition.type = mapped->first;
        transition.direction = mapped->second;
        // Morph is stored as a plain crossfade plus a marker in the own namespace. The marker is
        // honoured only when the fade has no direction, so a fade over black stays a fade.
        if (transition.type == u"fade" && !transition.direction && property(kOdfOwnNs, u"transition") == u"morph")
            transition.type = QStringLiteral("morph");
    } else {
        transition.type = QStringLiteral("file");
        items.push_back(transitionItem(key, QStringLiteral("smil:type"), *type));
        if (subtype)
            items.push_back(transitionItem(key, QStringLiteral("smil:subtype"), *subtype));
        if (reverse)
            items.push_back(transitionItem(key, QStringLiteral("smil:direction"), QStringLiteral("reverse")));
    }
    if (sound)
        items.push_back(transitionItem(QStringLiteral("sound"), QStringLiteral("anim:audio"), QString()));

    // Held to the model's bounds before narrowing; normalising bounds them again.
    const auto bounded = [](int64_t ms) { return int(std::clamp<int64_t>(ms, -1, 100000000)); };
    // A readable duration wins over the speed. Slow is 3000 and fast 1000; medium, unknown and
    // missing speeds all give 2000.
    if (duration)
        transition.durationMs = bounded(*duration);
    else
        transition.durationMs = speed == u"slow" ? 3000 : speed == u"fast" ? 1000 : 2000;
    // The page's duration matters only for automatic pages. "PT5S" gives 5000, and a missing or
    // unreadable one gives 0.
    if (transitionType == u"automatic") {
        const auto after = property(kOdfPresentationNs, u"duration");
        transition.advanceAfterMs = bounded(after ? isoDurationMs(*after).value_or(0) : 0);
    }
    // Only the exact text "false" turns clicking off; a missing attribute leaves it on.
    transition.advanceOnClick = advanceOnClick != u"false";
    if (!items.empty())
        transition.extras = model::Extras(model::SourceFormat::odp, std::move(items));
    return model::TransitionCatalog::normalized(transition);
}

} // namespace pellavo::formats
