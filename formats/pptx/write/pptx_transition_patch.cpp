// Writing a changed transition into an existing slide root with the least
// change: the file's holders stay where they can carry the model, and only
// their timing attributes and effect elements are touched; a holder is built
// anew only where its form cannot carry the model.
#include "formats/pptx/pptx_transitions.h"

#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/base/text_form.h"
#include "model/transition/transition_catalog.h"
#include "model/transition/transition_kind.h"

#include <algorithm>

namespace pellavo::formats {

using model::DeckTransition;

namespace {

// An empty value removes the attribute, so a setting that the model has dropped does not survive
// from the file.
void transitionPatchSetOrDrop(XElement& transition, QStringView name, const std::optional<QString>& value)
{
    if (value)
        transition.setAttribute(u"", name, *value);
    else
        transition.removeAttribute(u"", name);
}

// spd, advClick and advTm of one p:transition.
void transitionPatchCommonTiming(XElement& transition, const DeckTransition& model)
{
    transition.setAttribute(u"", u"spd", PptxTransitions::speedName(model.durationMs));
    // Advancing on click is the schema's default, so it is expressed by the attribute's absence
    // and only the disabled state is written.
    transitionPatchSetOrDrop(transition, u"advClick",
                             model.advanceOnClick ? std::nullopt : std::optional<QString>(QStringLiteral("0")));
    // The test is whether a delay is present, not whether it is above zero: a delay of 0 ms is
    // written as advTm 0, while no delay removes the attribute.
    transitionPatchSetOrDrop(transition, u"advTm",
                             model.advanceAfterMs ? std::optional<QString>(model::intText(*model.advanceAfterMs))
                                                  : std::nullopt);
}

// Writes the duration in milliseconds, which spd cannot express: 500 and 600 ms both give "fast"
// there. The attribute belongs to the p14 namespace, so callers pick the transitions that may
// carry it.
void transitionPatchExactDuration(XElement& transition, const DeckTransition& model)
{
    transition.setAttribute(PptxNamespaces::p14, u"dur", model::intText(model.durationMs), u"p14");
}

// Sound and extension list are the children that outlive a rebuild; effect elements are left out
// because the new holder brings its own. The test uses the namespace URI, since a file may bind
// PresentationML to another prefix.
bool transitionPatchKept(const XElement& child)
{
    return child.namespaceUri() == PptxNamespaces::p
        && (child.localName() == u"sndAc" || child.localName() == u"extLst");
}

// The pointers returned are borrowed from the transition and must not be used once it has been
// removed from the tree.
std::vector<XElement*> transitionPatchKeptOf(const XElement& transition)
{
    std::vector<XElement*> kept;
    for (const XNodePtr& node : transition.childNodes()) {
        auto* child = dynamic_cast<XElement*>(node.get());
        if (child && transitionPatchKept(*child))
            kept.push_back(child);
    }
    return kept;
}

// Puts the new holder in place of the old ones, with copies of the kept
// sound and extension children in each of its transitions.
void transitionPatchRebuild(XElement& root, const std::vector<XElement*>& holders, XElementPtr fresh,
                            const std::vector<XElement*>& kept, XOrder order)
{
    for (XElement* transition : PptxTransitions::transitionsIn(*fresh)) {
        for (const XElement* element : kept)
            transition->append(element->copy());
    }
    // The kept elements sit inside these old holders, so removal has to wait until the copies
    // above have been made.
    for (XElement* holder : holders)
        root.remove(*holder);
    if (fresh)
        root.insertOrdered(std::move(fresh), order);
}

} // namespace

// Every transition of the holder gets the common timing. The exact duration goes only to those
// inside an mc:Choice or already carrying p14:dur, so a plain fallback keeps just the rounded
// speed. With 700 ms, the choice gets spd "med" and p14:dur 700, the fallback only "med".
void PptxTransitions::patchTiming(XElement& holder, const DeckTransition& transition)
{
    for (XElement* t : transitionsIn(holder)) {
        transitionPatchCommonTiming(*t, transition);
        if (inChoice(*t) || t->attribute(PptxNamespaces::p14, u"dur"))
            transitionPatchExactDuration(*t, transition);
    }
}

// Morph is tried first, because it needs a different holder form; a true result means that the
// root is already done. After that come removal, timing alone, a rebuild, and last the edit in
// place.
void PptxTransitions::patch(XElement& root, const std::optional<DeckTransition>& transition, PptxNames& names,
                            XOrder order)
{
    if (PptxMorph::patch(root, transition, names, order))
        return;
    const std::vector<XElement*> holders = candidates(root);
    if (!transition) {
        for (XElement* holder : holders)
            root.remove(*holder);
        return;
    }
    // Type "file" marks an effect that the model does not know. The effect element in the file is
    // the only record of it, so just the timing is changed.
    if (transition->type == u"file" && !holders.empty()) {
        for (XElement* holder : holders)
            patchTiming(*holder, *transition);
        return;
    }
    const bool named = model::transitionSpeedOf(transition->durationMs).has_value();
    const bool allPlain = std::all_of(holders.begin(), holders.end(), [](const XElement* h) { return isTransition(h); });
    // A duration without a named speed needs p14:dur, and write() wraps that in alternate content,
    // so a root with only plain transitions gets a new holder. If at least one holder is already
    // alternate content, the holders are edited in place. With no holder at all, the kept list
    // stays empty and a new one is simply inserted.
    if (holders.empty() || (!named && allPlain)) {
        std::vector<XElement*> kept;
        for (XElement* holder : holders) {
            for (XElement* t : transitionsIn(*holder)) {
                const std::vector<XElement*> own = transitionPatchKeptOf(*t);
                kept.insert(kept.end(), own.begin(), own.end());
            }
        }
        transitionPatchRebuild(root, holders, write(*transition, names), kept, order);
        return;
    }
    const DeckTransition normal = model::TransitionCatalog::normalized(*transition);
    // The direction comes from the normalized transition, as it does in effect(), so the
    // comparison below uses the direction that would be written.
    const PptxTransitionEffect wantedKind{transition->type, normal.direction};
    for (XElement* holder : holders) {
        patchTiming(*holder, *transition);
        for (XElement* t : transitionsIn(*holder)) {
            XElement* current = nullptr;
            for (const XNodePtr& node : t->childNodes()) {
                auto* child = dynamic_cast<XElement*>(node.get());
                if (child && isEffect(*child)) {
                    current = child;
                    break;
                }
            }
            XElementPtr wanted = effect(*transition, names);
            // A PresentationML effect that already reads as the wanted kind and direction stays as
            // it is, with its own markup. An effect from another namespace is replaced even if it
            // looks similar.
            if (current && wanted && current->namespaceUri() == PptxNamespaces::p
                && readClassicEffect(*current) == wantedKind)
                continue;
            if (current)
                t->remove(*current);
            // The effect goes in at the front because the schema places it before the sound and
            // the extension list. When there is no element for the type, the old effect is gone
            // and the transition stays without one.
            if (wanted)
                t->insert(0, std::move(wanted));
            t->markChanged();
        }
    }
}

// Returns false, with nothing changed, only when neither the file nor the model has a morph; the
// caller then carries on. If both have one, the holders are edited in place. If just one has, the
// holders are replaced or removed.
bool PptxMorph::patch(XElement& root, const std::optional<DeckTransition>& transition, PptxNames& names,
                      XOrder order)
{
    const std::vector<XElement*> holders = PptxTransitions::candidates(root);
    const bool fileMorph = std::any_of(holders.begin(), holders.end(), [](const XElement* h) { return carries(*h); });
    const bool modelMorph = transition && transition->type == u"morph";
    if (!fileMorph && !modelMorph)
        return false;
    if (fileMorph && modelMorph) {
        const QString option = PptxTransitions::morphOption(*transition);
        for (XElement* holder : holders) {
            for (XElement* t : PptxTransitions::transitionsIn(*holder)) {
                transitionPatchCommonTiming(*t, *transition);
                XElement* morph = nullptr;
                for (const XNodePtr& node : t->childNodes()) {
                    auto* child = dynamic_cast<XElement*>(node.get());
                    if (isMorph(child)) {
                        morph = child;
                        break;
                    }
                }
                // A transition without a morph element, such as the fallback's fade, has its
                // common timing by now and needs neither the exact duration nor the option.
                if (!morph)
                    continue;
                transitionPatchExactDuration(*t, *transition);
                // A missing option counts as "byObject", so a file that relies on this default
                // does not gain an attribute when the model agrees.
                if (morph->attr(u"option").value_or(QStringLiteral("byObject")) != option)
                    morph->setAttribute(u"", u"option", option);
            }
        }
        return true;
    }
    std::vector<XElement*> all;
    for (XElement* holder : holders) {
        const std::vector<XElement*> inside = PptxTransitions::transitionsIn(*holder);
        all.insert(all.end(), inside.begin(), inside.end());
    }
    // Sound and extensions are taken from one transition only, preferably one inside an mc:Choice,
    // else the first. Choice and fallback may each hold the same sound; collecting from both would
    // put two sounds into every transition of the new holder.
    const XElement* source = nullptr;
    for (const XElement* t : all) {
        if (inChoice(*t)) {
            source = t;
            break;
        }
    }
    if (!source && !all.empty())
        source = all.front();
    const std::vector<XElement*> kept = source ? transitionPatchKeptOf(*source) : std::vector<XElement*>{};
    if (!transition) {
        for (XElement* holder : holders)
            root.remove(*holder);
        return true;
    }
    // Reached when the morph is on one side only: either a morph replaces the file's ordinary
    // transition, or an ordinary one replaces the file's morph.
    XElementPtr fresh = modelMorph ? PptxTransitions::writeMorph(*transition, names)
                                   : PptxTransitions::write(*transition, names);
    transitionPatchRebuild(root, holders, std::move(fresh), kept, order);
    return true;
}

} // namespace pellavo::formats
