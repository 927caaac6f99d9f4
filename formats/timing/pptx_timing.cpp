/*
 * Sorts the nodes of a slide's p:timing tree into effects, media parts and strays, maps effect
 * targets to model objects and paragraph keys, and works out when model effects start. The tree
 * lookups rest on two tests, isEffectNode here and PptxMediaTiming::isCall, which exclude each
 * other, so a change to either shifts what the collecting functions return. effectNodesByTarget
 * joins the collected nodes with PptxTargetIndex::targetOf, and paragraphIndex goes the opposite
 * way, from key to position. effectSlots works on model effects alone and depends on their order
 * in the list.
 */
#include "formats/timing/pptx_timing.h"

#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/animation_catalog.h"
#include "model/document/presentation.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <array>

namespace pellavo::formats {

namespace {

bool isEffectNodeType(const std::optional<QString>& type)
{
    return type == u"clickEffect" || type == u"withEffect" || type == u"afterEffect";
}

// Stops at an effect node, so effects nested in it are not reported separately, but descends
// through everything else in the p namespace, media calls included. An element of another
// namespace is skipped with its whole subtree.
void collectEffectNodes(const XElement& node, std::vector<const XElement*>& out)
{
    for (const auto& child : node.childNodes()) {
        const XElement* e = child->tryAs<XElement>();
        if (!e || e->namespaceUri() != PptxNamespaces::p)
            continue;
        if (PptxTiming::isEffectNode(*e))
            out.push_back(e);
        else
            collectEffectNodes(*e, out);
    }
}

bool timingIsCondition(const XElement& e)
{
    return isP(&e, u"stCondLst") || isP(&e, u"endCondLst") || isP(&e, u"endSync");
}

// depth 0: the click groups, 1: their steps, 2: the effect nodes.
void timingStrayNodes(const XElement& list, int depth, std::vector<const XElement*>& out)
{
    for (const auto& child : list.childNodes()) {
        const XElement* e = child->tryAs<XElement>();
        if (!e)
            continue;
        // The last level examined: what lies inside an effect or a call is not looked at.
        if (depth == 2) {
            // Clip calls belong to the media timing, which takes them out
            // and puts them back around a rewrite.
            if (!PptxTiming::isEffectNode(*e) && !PptxMediaTiming::isCall(*e))
                out.push_back(e);
            continue;
        }
        const XElement* cTn = isP(e, u"par") ? pChild(e, u"cTn") : nullptr;
        // An effect or call found here sits too high in the tree, at group or step level, and is
        // stray despite its kind. It is reported whole, without descending into it.
        if (!cTn || PptxTiming::isEffectNode(*e) || PptxMediaTiming::isCall(*e)) {
            out.push_back(e);
            continue;
        }
        // Elements next to the cTn in a group or step par are strays too, and they are added
        // before those found inside the cTn.
        for (const auto& parChild : e->childNodes())
            if (const XElement* other = parChild->tryAs<XElement>(); other && other != cTn)
                out.push_back(other);
        for (const auto& nodeChild : cTn->childNodes()) {
            const XElement* part = nodeChild->tryAs<XElement>();
            // Start and end conditions belong to the group or step itself. Other parts of the cTn
            // except its child list are reported.
            if (!part || timingIsCondition(*part))
                continue;
            if (isP(part, u"childTnLst"))
                timingStrayNodes(*part, depth + 1, out);
            else
                out.push_back(part);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- sequences

const XElement* PptxTiming::mainSequence(const XElement& slideRoot)
{
    const XElement* timing = pChild(&slideRoot, u"timing");
    if (!timing)
        return nullptr;
    for (const XElement* e : timing->descendants())
        if (isP(e, u"cTn") && e->attr(u"nodeType") == u"mainSeq")
            return e;
    return nullptr;
}

const XElement* PptxTiming::rootChildren(const XElement& timing)
{
    // Follows one fixed path instead of searching, so a tmRoot node elsewhere in the tree is not
    // found.
    const XElement* cTn = pChild(pChild(pChild(&timing, u"tnLst"), u"par"), u"cTn");
    if (!cTn || cTn->attr(u"nodeType") != u"tmRoot")
        return nullptr;
    return pChild(cTn, u"childTnLst");
}

bool PptxTiming::isEffectNode(const XElement& element)
{
    if (!isP(&element, u"par"))
        return false;
    const XElement* cTn = pChild(&element, u"cTn");
    // Either mark is enough, so a par with a presetClass but no nodeType still counts. Media calls
    // carry a presetClass as well, which is why they have to be ruled out last.
    if (!cTn || !(isEffectNodeType(cTn->attr(u"nodeType")) || cTn->attr(u"presetClass")))
        return false;
    return !PptxMediaTiming::isCall(element);
}

std::vector<const XElement*> PptxTiming::effectNodes(const XElement& node)
{
    std::vector<const XElement*> out;
    collectEffectNodes(node, out);
    return out;
}

PptxTiming::NodesByTarget PptxTiming::effectNodesByTarget(const PptxTargetIndex& index, const XElement& mainSequence)
{
    NodesByTarget split;
    for (const XElement* node : effectNodes(mainSequence)) {
        // The target is empty when the shape is unknown or the paragraph range does not fit its
        // text; such a node is kept in unresolved, not dropped.
        if (auto target = index.targetOf(*node))
            split.resolved.emplace_back(node, std::move(*target));
        else
            split.unresolved.push_back(node);
    }
    return split;
}

std::vector<const XElement*> PptxTiming::strayClickNodes(const XElement& mainSequence)
{
    std::vector<const XElement*> out;
    if (const XElement* list = pChild(&mainSequence, u"childTnLst"))
        timingStrayNodes(*list, 0, out);
    return out;
}

bool PptxTiming::isMediaNode(const XElement& element)
{
    if (!isP(&element, u"video") && !isP(&element, u"audio"))
        return false;
    return pChild(pChild(pChild(&element, u"cMediaNode"), u"tgtEl"), u"spTgt") != nullptr;
}

bool PptxTiming::isMediaSequence(const XElement& element)
{
    const XElement* cTn = isP(&element, u"seq") ? pChild(&element, u"cTn") : &element;
    if (!isP(cTn, u"cTn") || cTn->attr(u"nodeType") != u"interactiveSeq")
        return false;
    // isEffectNode would not do here because it leaves out media calls, and these have to be
    // counted.
    const auto isEffect = [](const XElement& par) {
        const XElement* node = pChild(&par, u"cTn");
        return node && (node->attr(u"presetClass") || isEffectNodeType(node->attr(u"nodeType")));
    };
    // An effect nested in a call is tolerated as part of it. The climb ends at the sequence's own
    // cTn, so calls outside the sequence have no influence.
    const auto insideCall = [cTn](const XElement& par) {
        for (XParent* p = par.parent(); p && p != cTn; p = p->parent()) {
            const XElement* e = p->tryAs<XElement>();
            if (!e)
                break;
            if (PptxMediaTiming::isCall(*e))
                return true;
        }
        return false;
    };
    // Stays false for a sequence without any effects, so an empty interactive sequence is not a
    // media sequence and hasForeignInteractive reports it.
    bool anyCall = false;
    for (const XElement* e : cTn->descendants()) {
        if (!isP(e, u"par") || !isEffect(*e))
            continue;
        if (PptxMediaTiming::isCall(*e))
            anyCall = true;
        else if (!insideCall(*e))
            return false;
    }
    return anyCall;
}

bool PptxTiming::hasForeignInteractive(const XElement& slideRoot)
{
    const XElement* timing = pChild(&slideRoot, u"timing");
    if (!timing)
        return false;
    for (const XElement* e : timing->descendants())
        if (isP(e, u"cTn") && e->attr(u"nodeType") == u"interactiveSeq" && !isMediaSequence(*e))
            return true;
    return false;
}

bool PptxTiming::isMediaRelated(const XElement& element)
{
    if (isMediaNode(element) || PptxMediaTiming::isCall(element))
        return true;
    // Sequences are tested only among the ancestors, so the seq element of a media-only sequence
    // is not itself media-related, while its contents are.
    for (XParent* p = element.parent(); p; p = p->parent()) {
        const XElement* up = p->tryAs<XElement>();
        if (!up)
            break;
        if (isMediaNode(*up) || PptxMediaTiming::isCall(*up) || (isP(up, u"seq") && isMediaSequence(*up)))
            return true;
    }
    return false;
}

bool PptxTiming::isBehaviorElement(const XElement& element)
{
    static constexpr std::array<QStringView, 10> kNames{u"set",     u"anim",      u"animEffect", u"animMotion",
                                                        u"animScale", u"animRot", u"animClr",    u"cmd",
                                                        u"audio",   u"video"};
    return element.namespaceUri() == PptxNamespaces::p
        && std::find(kNames.begin(), kNames.end(), element.localName()) != kNames.end();
}

std::optional<QString> PptxTiming::revealFilter(const std::optional<QString>& reveal,
                                                const std::optional<QString>& direction)
{
    if (!reveal)
        return std::nullopt;
    // A kept filter is returned verbatim after the five-character prefix:
    // "pptx:blinds(horizontal)" gives "blinds(horizontal)". The direction is ignored.
    if (reveal->startsWith(u"pptx:"))
        return reveal->mid(5);
    if (*reveal == u"wipe" || *reveal == u"box" || *reveal == u"circle") {
        if (!direction)
            return std::nullopt;
        return *reveal + u'(' + *direction + u')';
    }
    // The direction's two words swap places in the filter, so these are spelled out. A split with
    // another direction, or none, has no filter.
    if (*reveal == u"split" && direction) {
        if (*direction == u"verticalIn")
            return QStringLiteral("barn(inVertical)");
        if (*direction == u"verticalOut")
            return QStringLiteral("barn(outVertical)");
        if (*direction == u"horizontalIn")
            return QStringLiteral("barn(inHorizontal)");
        if (*direction == u"horizontalOut")
            return QStringLiteral("barn(outHorizontal)");
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- targets

std::optional<model::EffectTarget> PptxTargetIndex::targetOf(const XElement& effectNode) const
{
    const XElement* spTgt = nullptr;
    // Takes the first spTgt that has a spid, which also makes the dereference of that attribute
    // further down valid.
    for (const XElement* e : effectNode.descendants())
        if (isP(e, u"spTgt") && e->attr(u"spid")) {
            spTgt = e;
            break;
        }
    if (!spTgt)
        return std::nullopt;
    const XElement* range = pChild(pChild(spTgt, u"txEl"), u"pRg");
    const auto first = range ? parseLooseInt(range->attrView(u"st")) : std::nullopt;
    const auto last = range ? parseLooseInt(range->attrView(u"end")) : std::nullopt;
    const auto objectId = objectOf(*spTgt->attr(u"spid"));
    if (!objectId)
        return std::nullopt;
    model::EffectTarget target;
    target.objectId = *objectId;
    // Without a readable start the effect targets the whole object, even if an end is given.
    if (!first)
        return target;
    const std::vector<int> keys = paragraphsOf(*objectId);
    const int64_t st = *first;
    const int64_t end = last.value_or(st);
    // A missing end means a single paragraph. With keys {10, 11, 14}, st=1 and end=2 give the keys
    // 11 and 14, while end=3 lies past the last paragraph and leaves the target unresolved.
    if (st < 0 || st > end || end >= int64_t(keys.size()))
        return std::nullopt;
    target.firstParagraphKey = keys[size_t(st)];
    target.lastParagraphKey = keys[size_t(end)];
    return target;
}

std::optional<int> PptxModelTargets::paragraphIndex(const QString& objectId, int key) const
{
    if (!presentation)
        return std::nullopt;
    const auto object = presentation->find<model::SlideObject>(objectId);
    const auto body = object ? object->text() : nullptr;
    if (!body)
        return std::nullopt;
    const auto& paragraphs = body->paragraphs();
    // Keys are compared one by one because a key identifies a paragraph and is not its position.
    for (size_t i = 0; i < paragraphs.size(); ++i)
        if (paragraphs[i]->props->key == key)
            return int(i);
    return std::nullopt;
}

// ---------------------------------------------------------------- click layout

std::vector<EffectSlot> effectSlots(const std::vector<model::Effect>& effects, const model::AnimationCatalog& catalog)
{
    // Example: a click effect of 500 ms, a withPrevious of 1000 ms delayed by 200, then an
    // afterPrevious. The first two share step 0 at 0 ms and push groupEnd to 1200, so the third
    // gets step 1 with startMs 1200.
    std::vector<EffectSlot> layout;
    layout.reserve(effects.size());
    int64_t groupEnd = 0;
    int64_t stepStart = 0;
    // Marks a slide start with no step yet: a leading withPrevious or afterPrevious effect both
    // land on step 0 of group 0.
    int step = -1;
    int group = 0;
    for (const model::Effect& effect : effects) {
        switch (effect.trigger) {
        case model::EffectTrigger::onClick:
            ++group;
            groupEnd = 0;
            stepStart = 0;
            step = 0;
            break;
        case model::EffectTrigger::withPrevious:
            if (step < 0)
                step = 0;
            break;
        case model::EffectTrigger::afterPrevious:
            // Waits for the latest end in the group so far, not just for the end of the preceding
            // effect.
            stepStart = groupEnd;
            ++step;
            break;
        }
        int length = model::EffectTiming::spanMs(catalog.resolvedBehaviors(effect));
        // The effect's own duration replaces the behaviors' span only when the catalog has no
        // recipe for it. The minimum of 1 below keeps the length positive.
        if (!catalog.recipeFor(effect) && effect.durationMs > 0)
            length = effect.durationMs;
        length = std::max(length, 1);
        const int active = effect.activeMs(length);
        // startMs is the start of the step and leaves out the effect's own delay, which stays in
        // the copied effect. The running times are 64-bit and are capped to int only here.
        layout.push_back(EffectSlot{effect, group, step, int(std::min<int64_t>(stepStart, INT32_MAX))});
        int64_t end = stepStart;
        if (effect.delayMs > 0)
            end += effect.delayMs;
        // An unbounded effect counts with a single pass, otherwise the steps after it would have
        // no usable start time.
        end += active < model::EffectTiming::kUnboundedMs ? active : length;
        groupEnd = std::max(groupEnd, end);
    }
    return layout;
}

} // namespace pellavo::formats
