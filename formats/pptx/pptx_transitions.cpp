/*
 * Turns the p:transition elements of a slide root into one DeckTransition, and holds the finders
 * and tests for transitions and morphs. Reading gathers every transition through candidates and
 * transitionsIn, chooses one, and takes effect, duration and advance settings from it; only the
 * sound is looked for on all of them. Effects pass through the name and code tables of the header,
 * and what those cannot express becomes the type "file". The catalogue normalises the result last.
 */
#include "formats/pptx/pptx_transitions.h"

#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/entity/extras.h"
#include "model/transition/transition_catalog.h"
#include "model/transition/transition_kind.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <limits>

namespace pellavo::formats {

using model::DeckTransition;
using model::ExtraItem;

namespace {

// An absent attribute equals nothing, so a missing thruBlk is not "1" and a missing advClick is
// not "0". The match is exact: "TRUE" does not count as "true".
bool holds(const std::optional<QString>& value, QStringView text)
{
    return value && *value == text;
}

// A whole number as written: trimmed, an optional sign and decimal digits, or
// "0x" and hexadecimal digits. Reals and numbers beyond 64 bits are not read;
// the result is held to the range of int (the model clamps it further).
std::optional<int> wholeNumber(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QStringView s = QStringView(*text).trimmed();
    QStringView digits = s;
    int base = 10;
    // The prefix is cut because from_chars does not take it: "0x1F4" parses "1F4" in base 16 and
    // gives 500. A bare "0x" falls to the decimal branch and fails there on the x.
    if (s.size() > 2 && s.startsWith(u"0x")) {
        digits = s.mid(2);
        base = 16;
        for (QChar c : digits)
            if (!isHexDigit(c))
                return std::nullopt;
    } else {
        const QStringView unsignedPart = (s.startsWith(u'+') || s.startsWith(u'-')) ? s.mid(1) : s;
        if (unsignedPart.isEmpty())
            return std::nullopt;
        for (QChar c : unsignedPart)
            if (!isAsciiDigit(c))
                return std::nullopt;
        // from_chars accepts a leading minus but no plus, so only the plus is removed: "+750"
        // parses as "750", while "-5" goes in whole.
        if (s.startsWith(u'+'))
            digits = unsignedPart;
    }
    const QByteArray latin = digits.toLatin1();
    int64_t value = 0;
    const auto res = std::from_chars(latin.constData(), latin.constData() + latin.size(), value, base);
    if (res.ec != std::errc() || res.ptr != latin.constData() + latin.size())
        return std::nullopt;
    // A value that fits 64 bits but not int is held at the limit rather than dropped: "3000000000"
    // gives 2147483647.
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// p14:dur, also on a transition made in memory with a bare prefixed name.
std::optional<QString> durationAttribute(const XElement& transition)
{
    if (const auto* a = transition.attributeNode(PptxNamespaces::p14, u"dur"))
        return a->currentValue().toString();
    if (const auto* a = transition.findMemoryAttribute(PptxNamespaces::p14, u"dur", u"p14"))
        return a->currentValue().toString();
    return std::nullopt;
}

// These values survive a round trip through the limits stated for speedName: 500 lies below 625
// (fast), 750 below 875 (med), and 1000 above both (slow). An absent speed reads as "fast".
int speedMs(const std::optional<QString>& speed)
{
    const QString name = speed.value_or(QStringLiteral("fast"));
    if (name == u"slow")
        return 1000;
    if (name == u"med")
        return 750;
    return 500; // "fast", and any speed we do not know
}

bool isChoice(const XParent* parent)
{
    const auto* e = parent ? parent->tryAs<XElement>() : nullptr;
    return e && e->isNamed(PptxNamespaces::mc, u"Choice");
}

} // namespace

std::vector<XElement*> PptxTransitions::candidates(const XElement& slideRoot)
{
    std::vector<XElement*> out;
    for (const auto& node : slideRoot.childNodes()) {
        auto* e = node->tryAs<XElement>();
        if (!e)
            continue;
        if (isTransition(e)) {
            out.push_back(e);
        } else if (e->isNamed(PptxNamespaces::mc, u"AlternateContent")) {
            // The wrapper itself is listed, not the transition inside, and the break lists it once
            // even when both Choice and Fallback hold one.
            for (XElement* d : e->descendants())
                if (isTransition(d)) {
                    out.push_back(e);
                    break;
                }
        }
    }
    return out;
}

std::vector<XElement*> PptxTransitions::transitionsIn(const XElement& element)
{
    if (isTransition(&element))
        return {const_cast<XElement*>(&element)};
    std::vector<XElement*> out;
    for (XElement* d : element.descendants())
        if (isTransition(d))
            out.push_back(d);
    return out;
}

bool PptxTransitions::isTransition(const XElement* element)
{
    return isP(element, u"transition");
}

bool PptxTransitions::inChoice(const XElement& element)
{
    return isChoice(element.parent());
}

bool PptxTransitions::isEffect(const XElement& child)
{
    return !isP(&child, u"sndAc") && !isP(&child, u"extLst");
}

// Only exact codes of the table match: "lu" gives "leftUp".
std::optional<QString> PptxTransitions::directionOf(QStringView code)
{
    for (const PptxDirectionCode& entry : kPptxDirectionCodes)
        if (entry.code == code)
            return entry.direction.toString();
    return std::nullopt;
}

std::optional<PptxTransitionEffect> PptxTransitions::readClassicEffect(const XElement& effect)
{
    if (effect.namespaceUri() != PptxNamespaces::p)
        return std::nullopt;
    const QStringView name = effect.localName();
    const PptxEffectName* known = nullptr;
    // Matches the element's name, not the model's kind: p:pull is found here and becomes "reveal".
    for (const PptxEffectName& entry : kPptxEffectNames)
        if (entry.element == name)
            known = &entry;
    if (!known)
        return std::nullopt;
    const QString kind = known->kind.toString();
    if (kind == u"fade") {
        const auto through = effect.attr(u"thruBlk");
        const bool black = holds(through, u"1") || holds(through, u"true");
        return PptxTransitionEffect{kind, black ? std::optional<QString>(QStringLiteral("black")) : std::nullopt};
    }
    if (kind == u"split") {
        // Lenient: anything but "horz" is vertical, anything but "out" inwards.
        const auto orientText = effect.attr(u"orient");
        const auto dirText = effect.attr(u"dir");
        // Absent attributes take the defaults horz and out, so a p:split with only orient="vert"
        // gives "verticalOut".
        const QStringView orient = !orientText || *orientText == u"horz" ? u"horz" : u"vert";
        const QStringView dir = !dirText || *dirText == u"out" ? u"out" : u"in";
        for (const PptxSplitCode& entry : kPptxSplitCodes)
            if (entry.orient == orient && entry.dir == dir)
                return PptxTransitionEffect{kind, entry.direction.toString()};
        return std::nullopt;
    }
    // The sided kinds: the code must be one of the kind's own directions.
    const auto direction = directionOf(effect.attr(u"dir").value_or(QStringLiteral("l")));
    // A code can be in the table and still be wrong for this kind, so the catalogue has the last
    // word. None here makes read store the effect as "file". A missing dir counts as "l", so it
    // reads as "left".
    const model::TransitionKind* catalogued = model::TransitionKind::named(kind);
    if (!direction || !catalogued || !catalogued->directions.contains(*direction))
        return std::nullopt;
    return PptxTransitionEffect{kind, direction};
}

std::optional<PptxTransitionEffect> PptxTransitions::readMorphEffect(const XElement& effect)
{
    if (!PptxMorph::isMorph(&effect))
        return std::nullopt;
    return PptxTransitionEffect{QStringLiteral("morph"), std::nullopt};
}

std::optional<DeckTransition> PptxTransitions::read(const XElement& slideRoot)
{
    std::vector<XElement*> all;
    for (XElement* candidate : candidates(slideRoot))
        for (XElement* t : transitionsIn(*candidate))
            all.push_back(t);
    if (all.empty())
        return std::nullopt;

    // The first transition in document order stands unless one sits directly in an mc:Choice; that
    // one wins even over a plain p:transition placed before it.
    const XElement* chosen = all.front();
    for (const XElement* t : all)
        if (inChoice(*t)) {
            chosen = t;
            break;
        }

    // The first child that is neither sound nor extension list is the effect; later ones are
    // ignored.
    const XElement* effect = nullptr;
    for (const auto& node : chosen->childNodes()) {
        const auto* e = node->tryAs<XElement>();
        if (e && isEffect(*e)) {
            effect = e;
            break;
        }
    }

    DeckTransition out;
    std::vector<ExtraItem> items;
    // A transition without an effect child is still a result: it has type "none" and keeps its
    // timing and sound, unlike a slide with no transition, which returned none above.
    if (!effect) {
        out.type = QStringLiteral("none");
    } else {
        const auto known = effect->namespaceUri() == PptxNamespaces::p ? readClassicEffect(*effect)
                                                                        : readMorphEffect(*effect);
        if (known) {
            out.type = known->type;
            out.direction = known->direction;
            // The option goes into the extras only when it differs from "byObject", the value
            // morphOption falls back to, so nothing is lost by leaving the default out.
            const auto option = known->type == u"morph" ? effect->attr(u"option") : std::nullopt;
            if (option && *option != u"byObject")
                items.push_back({QStringLiteral("morph"), QStringLiteral("option"), *option});
        } else {
            out.type = QStringLiteral("file");
            items.push_back({QStringLiteral("transition"), QStringLiteral("element"), effect->name()});
        }
    }
    // The sound may sit on the Fallback while the Choice is chosen: it still counts.
    for (const XElement* t : all)
        if (pChild(t, u"sndAc")) {
            items.push_back({QStringLiteral("sound"), QStringLiteral("p:sndAc"), QString()});
            break;
        }

    // An exact p14:dur outranks spd: spd="slow" with p14:dur="1200" gives 1200 ms. Without a
    // readable duration the speed name decides, here 1000 ms. Both come from the chosen
    // transition, never from its Fallback.
    const auto duration = wholeNumber(durationAttribute(*chosen));
    out.durationMs = duration ? *duration : speedMs(chosen->attr(u"spd"));
    const auto click = chosen->attr(u"advClick");
    // Only an explicit "0" or "false" turns the click off; an absent or unknown value leaves it
    // on.
    out.advanceOnClick = !(holds(click, u"0") || holds(click, u"false"));
    out.advanceAfterMs = wholeNumber(chosen->attr(u"advTm"));
    if (!items.empty())
        out.extras = model::Extras(model::SourceFormat::pptx, std::move(items));
    // Must come last: the numbers above are as the file states them, held only to the range of
    // int, so a duration may still be negative here.
    return model::TransitionCatalog::normalized(out);
}

bool PptxMorph::isMorph(const XElement* element)
{
    return element && element->isNamed(PptxNamespaces::p159, u"morph");
}

bool PptxMorph::carries(const XElement& element)
{
    // Looks at the direct children of each transition, in Choice and Fallback alike. Nodes that
    // are not elements come as null, which isMorph answers with false.
    for (const XElement* t : PptxTransitions::transitionsIn(element))
        for (const auto& node : t->childNodes())
            if (isMorph(node->tryAs<XElement>()))
                return true;
    return false;
}

bool PptxMorph::inChoice(const XElement& element)
{
    return isChoice(element.parent());
}

} // namespace pellavo::formats
