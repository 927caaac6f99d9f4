// Rewriting the timing of a page saved in place: the main sequence follows the
// new timeline while the file's nodes of effects changed only in timing stay,
// and the media calls (not part of the model's timeline) survive the rewrite.
#include "formats/timing/odp_timing_writer.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_media_timing.h"
#include "formats/timing/odp_timing.h"
#include "formats/xml/xml_tree.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"

namespace pellavo::formats {

namespace {

bool otpIsAnim(const XElement& element)
{
    return element.namespaceUri() == kOdfAnimNs;
}

std::optional<QString> otpNodeType(const XElement& element)
{
    return element.odfAttr(kOdfPresentationNs, u"node-type");
}

// The first anim child of parent with that local name and a node type that
// reads as nodeType, namespaced or not (the media timing's lenient view).
XElement* otpLooseChild(const XElement& parent, QStringView localName, QStringView nodeType)
{
    for (const XNodePtr& node : parent.childNodes())
        if (XElement* child = node->tryAs<XElement>();
            child && otpIsAnim(*child) && child->localName() == localName && otpNodeType(*child) == nodeType)
            return child;
    return nullptr;
}

// Unlike OdpTiming::mainSequence, this also finds a sequence whose node types were set in memory
// without a namespace.
XElement* otpLooseMainSequence(const XElement& page)
{
    const XElement* root = otpLooseChild(page, u"par", u"timing-root");
    return root ? otpLooseChild(*root, u"seq", u"main-sequence") : nullptr;
}

} // namespace

XElementPtr OdpTimingWriter::mediaGroup(OdfNames& names, const QString& begin, std::vector<XNodePtr> children)
{
    return names.element(kOdfAnimNs, u"par",
                         {{names.qualify(kOdfSmilNs, u"begin"), begin}, {names.qualify(kOdfSmilNs, u"fill"), QStringLiteral("hold")}},
                         std::move(children));
}

// Takes the node out, then climbs: a par left with no child element and no node type goes too. For
// a call in a "0s" par in a "next" par, both pars vanish with it, and the climb stops at the main
// sequence because that is not a par.
void OdpTimingWriter::detachPruning(XNode& node)
{
    XNode* current = &node;
    while (true) {
        XParent* parent = current->parent();
        if (!parent)
            return;
        // The parent may hold the last reference, so this handle keeps the node alive until its
        // removal is done.
        XNodePtr keep(current);
        (void)parent->remove(*current);
        XElement* element = parent->tryAs<XElement>();
        if (!element || !element->isNamed(kOdfAnimNs, u"par") || otpNodeType(*element) || element->firstElement())
            return;
        current = element;
    }
}

// Puts the call where it starts with the page, without waiting for a click. Of two automatic calls
// the second lands ahead of the first, both at 0s.
void OdpTimingWriter::insertAutomaticCall(XElement& page, OdfNames& names, XElementPtr call)
{
    XElement& main = OdpMediaTiming::ensureMainSequence(page, names);
    XElement* first = main.firstElement();
    // A first group that begins at "next" waits for a click, so the call needs a "0s" group of its
    // own before it. Otherwise the call joins the existing first group as a new step.
    if (!first || first->odfAttr(kOdfSmilNs, u"begin").value_or(QString()).trimmed() == u"next") {
        std::vector<XNodePtr> inner{std::move(call)};
        main.insert(0, mediaGroup(names, QStringLiteral("0s"),
                                  {mediaGroup(names, QStringLiteral("0s"), std::move(inner))}));
        return;
    }
    first->insert(0, mediaGroup(names, QStringLiteral("0s"), {std::move(call)}));
}

// Lifts the media calls out, runs the rewrite, then puts them back. The order matters because the
// rewrite empties the main sequence and would discard calls still inside it.
void OdpTimingWriter::keepMediaCalls(XElement& page, OdfNames& names, const std::function<void()>& rewrite)
{
    // Each entry owns its call, which has no parent while the rewrite runs. The flag is worked out
    // now because it depends on the call's place in the old sequence.
    std::vector<std::pair<XElementPtr, bool>> calls;
    if (const XElement* main = otpLooseMainSequence(page)) {
        for (XElement* element : main->descendants())
            if (OdpTiming::isMediaCall(*element))
                calls.emplace_back(XElementPtr(element), OdpMediaTiming::startsWithThePage(*element, *main));
        // A call inside another call is carried by its outer one.
        std::erase_if(calls, [&calls](const auto& entry) {
            for (XParent* up = entry.first->parent(); up; up = up->parent())
                for (const auto& other : calls)
                    if (other.first.get() == up)
                        return true;
            return false;
        });
        // Detaching waits until the list is complete, so the tree does not change under the walk
        // over its descendants.
        for (auto& [call, automatic] : calls)
            detachPruning(*call);
    }
    rewrite();
    for (auto& [call, automatic] : calls) {
        if (automatic) {
            insertAutomaticCall(page, names, std::move(call));
            continue;
        }
        // Looked up for each call, since the rewrite may have removed the whole timing root. A
        // call that does not start with the page gets a "next" group at the end, after the
        // effects.
        XElement& main = OdpMediaTiming::ensureMainSequence(page, names);
        main.append(mediaGroup(names, QStringLiteral("next"),
                               {mediaGroup(names, QStringLiteral("0s"), {std::move(call)})}));
    }
}

// Pairs the old timeline's effects with the file's nodes, lets arrange reuse those nodes or build
// new ones, then refills the main sequence. It throws OdpTimingUnsupported when the file's
// sequence cannot be matched to the old timeline.
void OdpTimingWriter::patch(XElement& page, const model::AnimationTimeline& old, const model::AnimationTimeline& now,
                            const OdpElementTargets& targets, const OdpTargetIndex& index,
                            const std::function<bool(const QString&)>& anchored)
{
    XElement* root = const_cast<XElement*>(OdpTiming::timingRoot(page));
    XElement* main = const_cast<XElement*>(OdpTiming::mainSequence(page));
    std::vector<XElement*> fileNodes;
    if (main) {
        const OdpTiming::NodesByTarget split = OdpTiming::effectNodesByTarget(index, *main);
        if (!split.unresolved.empty())
            throw OdpTimingUnsupported(QStringLiteral("a sequência tem efeitos que o Pellavo só preserva"));
        for (const auto& [node, target] : split.resolved)
            fileNodes.push_back(const_cast<XElement*>(node));
    }
    // Old effects whose object has no element in the file can have no resolved node either, so
    // they are left out before counting.
    std::vector<const model::Effect*> baseline;
    for (const model::Effect& effect : old.effects)
        if (!anchored || anchored(effect.target.objectId))
            baseline.push_back(&effect);
    // Pairing goes by position, so the counts must agree: three anchored effects against two nodes
    // is refused. This test and the one for unresolved targets both run before a node is moved.
    if (baseline.size() != fileNodes.size())
        throw OdpTimingUnsupported(QStringLiteral("a sequência do arquivo não é a da linha de base"));
    ReuseMap reuse;
    for (size_t i = 0; i < baseline.size(); ++i)
        reuse.emplace(baseline[i]->id, ReusedNode{baseline[i], fileNodes[i]});

    // Must come before the clearing below. The reuse map holds bare pointers, and arrange moves
    // the reused nodes into the new groups, which own them. What is then left in the sequence is
    // old groups and nodes no longer wanted.
    std::vector<XElementPtr> groups = arrange(now.effects, targets, reuse);
    if (main)
        main->removeWhere([](const XElement&) { return true; });
    // With nothing to play, the root goes only if the main sequence is its sole child element. An
    // interactive sequence or other element beside it keeps the root, with the main sequence left
    // empty.
    if (now.effects.empty() || groups.empty()) {
        if (root && main && root->firstElement() == main) {
            bool only = true;
            for (const XNodePtr& node : root->childNodes())
                if (const XElement* element = node->tryAs<XElement>(); element && element != main)
                    only = false;
            if (only)
                (void)page.remove(*root);
        }
        return;
    }
    if (!root) {
        XElementPtr made = m_names.element(
            kOdfAnimNs, u"par", {{m_names.presentationName(u"node-type"), QStringLiteral("timing-root")}});
        // A new root goes at the end of the page, or just before the notes when there are any,
        // since ODF places animations ahead of presentation:notes.
        size_t at = page.childCount();
        if (const XElement* notes = page.element(kOdfPresentationNs, u"notes"))
            at = *page.indexOf(*notes);
        root = made.get();
        page.insert(at, std::move(made));
    }
    if (!main) {
        XElementPtr made = m_names.element(
            kOdfAnimNs, u"seq", {{m_names.presentationName(u"node-type"), QStringLiteral("main-sequence")}});
        // The new sequence goes right after the last sync node: with a sync node at 0 and an
        // interactive sequence at 1, it is inserted at 1. Without sync nodes it comes first.
        size_t at = 0;
        const XNodeList& children = root->childNodes();
        for (size_t i = 0; i < children.size(); ++i)
            if (const XElement* element = children[i]->tryAs<XElement>(); element && OdpTiming::isSyncNode(*element))
                at = i + 1;
        main = made.get();
        root->insert(at, std::move(made));
    }
    for (XElementPtr& group : groups)
        main->append(std::move(group));
}

void OdpTimingHooks::patch(XElement& page, const model::AnimationTimeline& old, const model::AnimationTimeline& now,
                           const OdpAnchors& anchors, OdfNames& names, const std::function<void()>& onUnsupported,
                           const model::Presentation& presentation,
                           const std::function<QString(const QString&)>& freshId, const OdpTargetIndex* index)
{
    OdpTimingWriter writer(names, model::AnimationCatalog::standard());
    OdpElementTargets targets;
    targets.presentation = &presentation;
    targets.elementOf = [&anchors](const QString& objectId) -> XElement* {
        const XElement* const* found = anchors.elements.find(objectId);
        return found ? const_cast<XElement*>(*found) : nullptr;
    };
    // A null result is not final: paragraphIdFor then looks for the paragraph by its position in
    // the object.
    targets.paragraphOf = [&anchors](const QString& objectId, int key) -> XElement* {
        const auto* map = anchors.paragraphs.find(objectId);
        if (!map)
            return nullptr;
        const auto found = map->find(key);
        return found == map->end() ? nullptr : const_cast<XElement*>(found->second);
    };
    targets.freshId = freshId;
    // Declared outside the if so that an index built here outlives the call to patch, which reads
    // it through the pointer.
    std::optional<OdpTargetIndex> own;
    if (!index)
        index = &own.emplace(anchors);
    // Only the unsupported case is turned into the callback; other exceptions pass through to the
    // caller.
    try {
        writer.patch(page, old, now, targets, *index,
                     [&anchors](const QString& objectId) { return anchors.elements.find(objectId) != nullptr; });
    } catch (const OdpTimingUnsupported&) {
        onUnsupported();
    }
}

} // namespace pellavo::formats
