// The writing members of PptxTransitions.
//
// The mc, p14 and p159 names are written with their usual prefixes, declared
// on the elements that use them: a generated slide root declares only a, r and
// p, and a patched root may bind those prefixes to something else.
// PresentationML names come from the part's PptxNames, so a patched part keeps
// its own prefix for them.
#include "formats/pptx/pptx_transitions.h"

#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/base/text_form.h"
#include "model/entity/extras.h"
#include "model/transition/transition_catalog.h"
#include "model/transition/transition_kind.h"

namespace pellavo::formats {

using model::DeckTransition;

namespace {

using TransitionAttributes = XElement::AttributeList;

// Takes the prefix as part of the name and declares nothing itself. The caller must bind that
// prefix on this element or on one around it.
XElementPtr transitionMarkup(const QString& qualifiedName, const QString& namespaceUri,
                             TransitionAttributes attributes = {}, std::vector<XNodePtr> children = {})
{
    return makeNode<XElement>(qualifiedName, namespaceUri, std::move(attributes), std::move(children));
}

// A null effect gives an empty list, not a list holding a null node, so a transition without an
// effect element is still written.
std::vector<XNodePtr> transitionChildren(XElementPtr effect)
{
    std::vector<XNodePtr> children;
    if (effect)
        children.push_back(std::move(effect));
    return children;
}

// p:transition with the timing attributes, then extra ones, holding effect.
XElementPtr transitionWith(const DeckTransition& transition, PptxNames& names, const TransitionAttributes& extra,
                           XElementPtr effect)
{
    TransitionAttributes attributes = PptxTransitions::timingAttributes(transition);
    attributes.insert(attributes.end(), extra.begin(), extra.end());
    return names.p(u"transition", std::move(attributes), transitionChildren(std::move(effect)));
}

// The p14 prefix is fixed here, so the result may only be used beneath an element that declares
// xmlns:p14; both callers do this on mc:Choice.
TransitionAttributes transitionExactDuration(const DeckTransition& transition)
{
    return {{QStringLiteral("p14:dur"), model::intText(transition.durationMs)}};
}

// A reader takes the first choice whose required namespaces it understands and otherwise the
// fallback, so the choice has to come first. The mc prefix is bound here for both children, which
// do not declare it themselves.
XElementPtr transitionAlternates(XElementPtr choice, XElementPtr fallback)
{
    return transitionMarkup(QStringLiteral("mc:AlternateContent"), PptxNamespaces::mc,
                            {{QStringLiteral("xmlns:mc"), PptxNamespaces::mc}},
                            {std::move(choice), std::move(fallback)});
}

XElementPtr transitionFallback(XElementPtr transition)
{
    return transitionMarkup(QStringLiteral("mc:Fallback"), PptxNamespaces::mc, {}, {std::move(transition)});
}

} // namespace

// Rounds a duration to one of the three speeds of the spd attribute. The limits belong to the
// slower speed: 624 ms is "fast", 625 and 874 are "med", 875 is "slow". Writing and patching both
// use it, so they agree on spd.
QString PptxTransitions::speedName(int durationMs)
{
    if (durationMs < 625)
        return QStringLiteral("fast");
    if (durationMs < 875)
        return QStringLiteral("med");
    return QStringLiteral("slow");
}

// Gives nothing for a direction that is not in the table; effect() then leaves out dir instead of
// writing an unknown value.
std::optional<QString> PptxTransitions::codeOf(QStringView direction)
{
    for (const PptxDirectionCode& entry : kPptxDirectionCodes)
        if (entry.direction == direction)
            return entry.code.toString();
    return std::nullopt;
}

// Returns the first kept "morph" item, and only if the extras come from a PPTX file; items of
// another format are not read as an option. Without such an item the result is "byObject".
QString PptxTransitions::morphOption(const DeckTransition& transition)
{
    if (transition.extras.format() == model::SourceFormat::pptx)
        for (const model::ExtraItem& item : transition.extras.itemsFor(QStringLiteral("morph")))
            return item.xml;
    return QStringLiteral("byObject");
}

// Attributes that match the defaults are left out: advClick appears only when clicking does not
// advance, advTm only when a delay is set. A transition of 700 ms that advances on click and has
// no delay yields just spd "med".
std::vector<std::pair<QString, QString>> PptxTransitions::timingAttributes(const DeckTransition& transition)
{
    std::vector<std::pair<QString, QString>> out{{QStringLiteral("spd"), speedName(transition.durationMs)}};
    if (!transition.advanceOnClick)
        out.emplace_back(QStringLiteral("advClick"), QStringLiteral("0"));
    if (transition.advanceAfterMs)
        out.emplace_back(QStringLiteral("advTm"), model::intText(*transition.advanceAfterMs));
    return out;
}

// Builds the PresentationML effect element from the normalized transition. Null means that the
// type has no entry in the name table; callers must expect this and write the transition without
// an effect.
XElementPtr PptxTransitions::effect(const DeckTransition& transition, PptxNames& names)
{
    const DeckTransition normal = model::TransitionCatalog::normalized(transition);
    const PptxEffectName* known = nullptr;
    for (const PptxEffectName& entry : kPptxEffectNames)
        if (entry.kind == normal.type)
            known = &entry;
    if (!known)
        return nullptr;

    TransitionAttributes attributes;
    // The three branches exist because direction is expressed differently: for a fade, "black"
    // becomes thruBlk, a split needs both orient and dir, and other types use a single dir code.
    if (normal.type == u"fade") {
        if (normal.direction && *normal.direction == u"black")
            attributes.emplace_back(QStringLiteral("thruBlk"), QStringLiteral("1"));
    } else if (normal.type == u"split") {
        // A split without a direction matches no entry, since an empty optional never equals a
        // value, and so gets neither attribute.
        for (const PptxSplitCode& entry : kPptxSplitCodes)
            if (normal.direction == entry.direction) {
                attributes.emplace_back(QStringLiteral("orient"), entry.orient.toString());
                attributes.emplace_back(QStringLiteral("dir"), entry.dir.toString());
            }
    } else if (normal.direction) {
        if (auto code = codeOf(*normal.direction))
            attributes.emplace_back(QStringLiteral("dir"), std::move(*code));
    }
    return names.p(known->element, std::move(attributes));
}

// Returns a plain p:transition when the duration has a named speed, otherwise alternate content
// with an exact and a rounded version. Morph goes to its own writer before anything else, because
// it always needs alternate content.
XElementPtr PptxTransitions::write(const DeckTransition& transition, PptxNames& names)
{
    if (transition.type == u"morph")
        return writeMorph(transition, names);
    // An effect the model does not know cannot be written back from the model.
    const DeckTransition written =
        transition.type == u"file"
            ? transition.copyWith({.direction = [] { return std::optional<QString>(); },
                                   .type = QStringLiteral("fade")})
            : transition;

    if (model::transitionSpeedOf(written.durationMs))
        return transitionWith(written, names, {}, effect(written, names));

    auto exact = transitionWith(written, names, transitionExactDuration(written), effect(written, names));
    // Requires lists prefixes, not URIs, so p14 must be bound where it is read. Declaring it on
    // this element also covers the p14:dur attribute inside.
    auto choice = transitionMarkup(QStringLiteral("mc:Choice"), PptxNamespaces::mc,
                                   {{QStringLiteral("xmlns:p14"), PptxNamespaces::p14},
                                    {QStringLiteral("Requires"), QStringLiteral("p14")}},
                                   {std::move(exact)});
    // The fallback gets an effect element of its own, as the first was moved into the choice. It
    // carries no p14:dur, so a reader without p14 sees only the rounded speed.
    auto plain = transitionWith(written, names, {}, effect(written, names));
    return transitionAlternates(std::move(choice), transitionFallback(std::move(plain)));
}

// Even a duration with a named speed gets alternate content here, because the morph element itself
// lies outside PresentationML.
XElementPtr PptxTransitions::writeMorph(const DeckTransition& transition, PptxNames& names)
{
    auto morph = transitionMarkup(QStringLiteral("p159:morph"), PptxNamespaces::p159,
                                  {{QStringLiteral("option"), morphOption(transition)}});
    auto exact = transitionWith(transition, names, transitionExactDuration(transition), std::move(morph));
    // Requires names p159, the namespace of the morph element. p14 is declared as well because the
    // transition inside carries p14:dur.
    auto choice = transitionMarkup(QStringLiteral("mc:Choice"), PptxNamespaces::mc,
                                   {{QStringLiteral("xmlns:p159"), PptxNamespaces::p159},
                                    {QStringLiteral("xmlns:p14"), PptxNamespaces::p14},
                                    {QStringLiteral("Requires"), QStringLiteral("p159")}},
                                   {std::move(exact)});
    // Readers that do not know morph get a simple fade with the same advance settings and the
    // rounded speed.
    auto plain = transitionWith(transition, names, {}, names.p(u"fade"));
    return transitionAlternates(std::move(choice), transitionFallback(std::move(plain)));
}

} // namespace pellavo::formats
