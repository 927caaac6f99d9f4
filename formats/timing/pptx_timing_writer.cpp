/*
 * Turns a slide's animation timeline into a p:timing tree. PptxTimingHooks::write builds a
 * resolver from object ids to shape ids and hands the timeline to the writer, whose arrange sorts
 * the effects into nested group and step nodes, with effectNode building each effect that has no
 * node to reuse. The groups are then wrapped in the main sequence and the root node, the build
 * list is matched to the shapes animated, and the numbering pass runs last. Until that pass new
 * group, step and effect nodes carry the id "0", while the main sequence has a real id because the
 * first group refers to it.
 */
#include "formats/timing/pptx_timing_writer.h"

#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/timing/pptx_timing.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"

#include <QSet>

#include <cmath>

namespace pellavo::formats {

namespace {

using Attributes = XElement::AttributeList;

QString presetClassName(model::EffectClass effectClass)
{
    switch (effectClass) {
    case model::EffectClass::entrance:
        return QStringLiteral("entr");
    case model::EffectClass::exit:
        return QStringLiteral("exit");
    case model::EffectClass::emphasis:
        return QStringLiteral("emph");
    case model::EffectClass::motionPath:
        return QStringLiteral("path");
    case model::EffectClass::file:
        break;
    }
    // File effects leave the switch by break and end here, so "verb" is their class and also the
    // answer for a value outside the enum.
    return QStringLiteral("verb");
}

QString triggerNodeType(model::EffectTrigger trigger)
{
    switch (trigger) {
    case model::EffectTrigger::withPrevious:
        return QStringLiteral("withEffect");
    case model::EffectTrigger::afterPrevious:
        return QStringLiteral("afterEffect");
    case model::EffectTrigger::onClick:
        break;
    }
    return QStringLiteral("clickEffect");
}

// A missing key and a value that toInt rejects both give none, so callers can fall back with
// value_or(0).
std::optional<int> intParam(const model::Effect& effect, QStringView key)
{
    const auto found = effect.params.find(key.toString());
    if (found == effect.params.end())
        return std::nullopt;
    bool ok = false;
    const int value = found->second.toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// A fraction 0..1 in 1/100000, when above 0.
std::optional<QString> easingText(double fraction)
{
    // 0.333333 becomes 33333 and 1.5 is capped at 100000. A fraction of 0.000004 rounds to 0 and
    // gives none, so no attribute is written. The negated test also catches a value that is not a
    // number, which compares false with everything.
    const double scaled = std::round(fraction * 100000);
    if (!(scaled > 0))
        return std::nullopt;
    return QString::number(int64_t(std::min(scaled, 100000.0)));
}

// A time node holding a start condition and a child list.
XElementPtr timeNodePar(PptxNames& names, Attributes attributes, std::vector<XNodePtr> conditions)
{
    // The child list is created empty and filled later through childListOf, so a group or step can
    // be placed in the tree before its contents are known.
    std::vector<XNodePtr> nodeChildren;
    nodeChildren.push_back(names.p(u"stCondLst", {}, std::move(conditions)));
    nodeChildren.push_back(names.p(u"childTnLst"));
    std::vector<XNodePtr> parChildren;
    parChildren.push_back(names.p(u"cTn", std::move(attributes), std::move(nodeChildren)));
    return names.p(u"par", {}, std::move(parChildren));
}

// Both children must exist, since neither lookup is checked; nodes made by timeNodePar meet this.
XElement& childListOf(XElement& par)
{
    return *pChild(pChild(&par, u"cTn"), u"childTnLst");
}

XElementPtr slideCondition(PptxNames& names, const QString& event)
{
    std::vector<XNodePtr> target;
    target.push_back(names.p(u"sldTgt"));
    std::vector<XNodePtr> children;
    children.push_back(names.p(u"tgtEl", {}, std::move(target)));
    return names.p(u"cond", {{QStringLiteral("evt"), event}, {QStringLiteral("delay"), QStringLiteral("0")}},
                   std::move(children));
}

} // namespace

PptxTimingUnsupported::PptxTimingUnsupported(QString what) : m_what(std::move(what))
{
    // what() hands out a pointer into this string, so the text is kept as a member and not built
    // on demand. toString reads m_what, which the initialiser has already filled.
    m_text = toString().toStdString();
}

QString PptxTimingUnsupported::toString() const
{
    return QStringLiteral("PptxTimingUnsupported(") + m_what + u')';
}

PptxTimingWriter::PptxTimingWriter(PptxNames& names, const model::AnimationCatalog& catalog)
    : m_names(names), m_catalog(catalog)
{
}

XElementPtr PptxTimingWriter::timing(const model::AnimationTimeline& timeline, const PptxModelTargets& targets,
                                     const LostEffect& lost)
{
    if (timeline.effects.empty())
        return nullptr;
    std::vector<XElementPtr> groups = arrange(timeline.effects, targets, {}, lost);
    // Effects were given but each was reported lost: a timing with an empty main sequence is not
    // worth writing.
    if (groups.empty())
        return nullptr;
    // This id must equal the mainId that arrange used, here its default "2", because the p:tn in
    // the group 0 node names the main sequence by it.
    XElementPtr element = timingElement(std::move(groups), QStringLiteral("2"));
    updateBuildList(*element, timeline.effects, targets);
    // Runs once the tree is whole, since the numbers follow document order: root 1, main sequence
    // 2, first group 3, its first step 4, and so on.
    renumberTimeNodes(*element);
    return element;
}

// Built from the inside out, because each element takes over a finished child vector: sequence,
// child list, root p:cTn, p:par, p:tnLst, p:timing.
XElementPtr PptxTimingWriter::timingElement(std::vector<XElementPtr> groups, const QString& mainId)
{
    std::vector<XNodePtr> rootList;
    rootList.push_back(mainSequence(std::move(groups), mainId));
    std::vector<XNodePtr> rootNode;
    rootNode.push_back(m_names.p(u"childTnLst", {}, std::move(rootList)));
    std::vector<XNodePtr> rootPar;
    rootPar.push_back(m_names.p(u"cTn",
                                {{QStringLiteral("id"), QStringLiteral("1")},
                                 {QStringLiteral("dur"), QStringLiteral("indefinite")},
                                 {QStringLiteral("restart"), QStringLiteral("never")},
                                 {QStringLiteral("nodeType"), QStringLiteral("tmRoot")}},
                                std::move(rootNode)));
    std::vector<XNodePtr> list;
    list.push_back(m_names.p(u"par", {}, std::move(rootPar)));
    std::vector<XNodePtr> children;
    children.push_back(m_names.p(u"tnLst", {}, std::move(list)));
    return m_names.p(u"timing", {}, std::move(children));
}

std::vector<XElementPtr> PptxTimingWriter::arrange(const std::vector<model::Effect>& effects,
                                                   const PptxModelTargets& targets, const ReuseMap& reuse,
                                                   const LostEffect& lost, const QString& mainId)
{
    // With a lost function, vanished paragraphs are left to effectNode, which throws and so gets
    // the effect reported. Saving in place has nobody to tell, so such effects are skipped quietly
    // below.
    const bool inPlace = !lost && !reuse.empty();
    std::vector<XElementPtr> groups;
    // Both start empty, not at 0, so that the first slot opens a group and a step even when its
    // numbers are 0.
    std::optional<int> lastGroup;
    std::optional<int> lastStep;
    XElement* stepList = nullptr;
    QSet<const XElement*> taken; // a node serves one effect, whatever the ids say
    for (const EffectSlot& slot : effectSlots(effects, m_catalog)) {
        if (inPlace && lostParagraphs(slot.effect, targets))
            continue;
        XElementPtr node;
        const model::Effect* previous = nullptr;
        // A file node is reused only if it is present, not yet taken and its effect differs from
        // the read version at most in timing. Everything else is built anew, including a second
        // effect with the same id.
        if (const auto found = reuse.find(slot.effect.id);
            found != reuse.end() && found->second.node && found->second.effect
            && !taken.contains(found->second.node) && sameButTiming(*found->second.effect, slot.effect)) {
            taken.insert(found->second.node);
            node = XElementPtr(found->second.node);
            previous = found->second.effect;
            moveParagraphs(*node, slot.effect, targets);
        } else {
            try {
                node = effectNode(slot.effect, targets);
            } catch (const PptxTimingUnsupported&) {
                // Nobody to report to, so the caller has to handle it and the groups arranged so
                // far are dropped.
                if (!lost)
                    throw;
                // The effect node is made before its group and step are opened, so a lost effect
                // leaves no empty group or step behind.
                lost(slot.effect);
                continue;
            }
        }
        if (lastGroup != slot.group) {
            std::vector<XNodePtr> conditions;
            conditions.push_back(m_names.p(u"cond", {{QStringLiteral("delay"), QStringLiteral("indefinite")}}));
            // The second condition starts this group as soon as the main sequence begins, without
            // a click. The test is on the slot's group number and not on whether groups is empty:
            // if all of group 0 is lost, group 1 comes first in the file but still waits for its
            // click.
            if (slot.group == 0) {
                std::vector<XNodePtr> reference;
                reference.push_back(m_names.p(u"tn", {{QStringLiteral("val"), mainId}}));
                conditions.push_back(m_names.p(
                    u"cond", {{QStringLiteral("evt"), QStringLiteral("onBegin")}, {QStringLiteral("delay"), QStringLiteral("0")}},
                    std::move(reference)));
            }
            groups.push_back(timeNodePar(
                m_names, {{QStringLiteral("id"), QStringLiteral("0")}, {QStringLiteral("fill"), QStringLiteral("hold")}},
                std::move(conditions)));
            lastGroup = slot.group;
            // Without the reset, a group whose first step has the same number as the previous
            // group's last step would append its effects to that older step.
            lastStep.reset();
        }
        if (lastStep != slot.step) {
            std::vector<XNodePtr> conditions;
            conditions.push_back(m_names.p(u"cond", {{QStringLiteral("delay"), QString::number(slot.startMs)}}));
            XElementPtr step = timeNodePar(
                m_names, {{QStringLiteral("id"), QStringLiteral("0")}, {QStringLiteral("fill"), QStringLiteral("hold")}},
                std::move(conditions));
            // Taken before step is moved into the group. The move passes on the pointer and not
            // the element, so stepList stays valid while the group holds the step.
            stepList = &childListOf(*step);
            childListOf(*groups.back()).append(std::move(step));
            lastStep = slot.step;
        }
        if (previous) {
            // A reused node still hangs in the file's old tree and has to leave it before it joins
            // the new step; node keeps hold of it in between.
            if (XParent* parent = node->parent())
                (void)parent->remove(*node);
            // Only reused nodes need this, as effectNode has already written the current timing
            // into a new one.
            retime(*node, *previous, slot.effect);
        }
        stepList->append(std::move(node));
    }
    return groups;
}

XElementPtr PptxTimingWriter::mainSequence(std::vector<XElementPtr> groups, const QString& id)
{
    std::vector<XNodePtr> groupNodes(groups.begin(), groups.end());
    std::vector<XNodePtr> node;
    node.push_back(m_names.p(u"childTnLst", {}, std::move(groupNodes)));
    std::vector<XNodePtr> children;
    children.push_back(m_names.p(u"cTn",
                                 {{QStringLiteral("id"), id},
                                  {QStringLiteral("dur"), QStringLiteral("indefinite")},
                                  {QStringLiteral("nodeType"), QStringLiteral("mainSeq")}},
                                 std::move(node)));
    // These two conditions, aimed at the slide, let the previous and next actions drive the
    // sequence. They follow the p:cTn, the order the format expects.
    std::vector<XNodePtr> previous;
    previous.push_back(slideCondition(m_names, QStringLiteral("onPrev")));
    children.push_back(m_names.p(u"prevCondLst", {}, std::move(previous)));
    std::vector<XNodePtr> next;
    next.push_back(slideCondition(m_names, QStringLiteral("onNext")));
    children.push_back(m_names.p(u"nextCondLst", {}, std::move(next)));
    return m_names.p(u"seq", {{QStringLiteral("concurrent"), QStringLiteral("1")}, {QStringLiteral("nextAc"), QStringLiteral("seek")}},
                     std::move(children));
}

XElementPtr PptxTimingWriter::effectNode(const model::Effect& effect, const PptxModelTargets& targets)
{
    const auto recipe = m_catalog.recipeFor(effect);
    // The recipe's preset id wins when positive; otherwise the number kept in the effect's params
    // is used, and 0 if there is none. The subtype differs: the params count only when there is no
    // recipe at all, so a recipe's subtype of 0 stands.
    int presetId = recipe ? recipe->pptxPresetIdFor(effect) : 0;
    if (presetId <= 0)
        presetId = intParam(effect, model::FileEffectParams::kPptxPresetId).value_or(0);
    const int subtype =
        recipe ? recipe->pptxSubtypeFor(effect) : intParam(effect, model::FileEffectParams::kPptxSubtype).value_or(0);

    const QString& objectId = effect.target.objectId;
    // An unset spidOf counts the same as an object without a shape.
    const auto spid = targets.spidOf ? targets.spidOf(objectId) : std::nullopt;
    if (!spid)
        throw PptxTimingUnsupported(QStringLiteral("o alvo ") + objectId + QStringLiteral(" não está na parte"));
    std::optional<std::pair<int, int>> range;
    // Both ends must resolve to indices in the text body. Keys found at 2 and 4 give st="2"
    // end="4"; if either is gone the effect is refused, not narrowed.
    if (effect.target.firstParagraphKey) {
        const auto start = targets.paragraphIndex(objectId, *effect.target.firstParagraphKey);
        const auto end = targets.paragraphIndex(objectId, *effect.target.lastKeyOrFirst());
        if (!start || !end)
            throw PptxTimingUnsupported(QStringLiteral("o parágrafo do alvo ") + objectId
                                        + QStringLiteral(" não está no corpo"));
        range = std::pair(*start, *end);
    }
    // A factory and not a finished element, since an element has one place in the tree and several
    // behaviour elements may each need their own target. It captures by value and can be called
    // repeatedly.
    const TargetElement target = [this, spid, range]() {
        std::vector<XNodePtr> shapeChildren;
        if (range) {
            std::vector<XNodePtr> paragraphs;
            paragraphs.push_back(m_names.p(u"pRg", {{QStringLiteral("st"), QString::number(range->first)},
                                                    {QStringLiteral("end"), QString::number(range->second)}}));
            shapeChildren.push_back(m_names.p(u"txEl", {}, std::move(paragraphs)));
        }
        std::vector<XNodePtr> children;
        children.push_back(m_names.p(u"spTgt", {{QStringLiteral("spid"), *spid}}, std::move(shapeChildren)));
        return m_names.p(u"tgtEl", {}, std::move(children));
    };

    std::vector<XNodePtr> behaviorElements;
    // One behaviour may produce several elements; they are flattened into one list in the
    // catalog's order.
    for (const model::Behavior& behavior : m_catalog.resolvedBehaviors(effect))
        for (auto& element : behaviorNodes(behavior, target))
            behaviorElements.push_back(std::move(element));

    Attributes attributes{{QStringLiteral("id"), QStringLiteral("0")},
                          {QStringLiteral("presetID"), QString::number(presetId)},
                          {QStringLiteral("presetClass"), presetClassName(effect.effectiveClass())},
                          {QStringLiteral("presetSubtype"), QString::number(subtype)}};
    // Easing and auto-reverse are written only when they have an effect, leaving the attributes
    // out for plain timing.
    if (const auto accel = easingText(effect.accelerate))
        attributes.emplace_back(QStringLiteral("accel"), *accel);
    if (const auto decel = easingText(effect.decelerate))
        attributes.emplace_back(QStringLiteral("decel"), *decel);
    if (effect.autoReverse)
        attributes.emplace_back(QStringLiteral("autoRev"), QStringLiteral("1"));
    attributes.emplace_back(QStringLiteral("fill"), QStringLiteral("hold"));
    attributes.emplace_back(QStringLiteral("grpId"), QStringLiteral("0"));
    attributes.emplace_back(QStringLiteral("nodeType"), triggerNodeType(effect.trigger));

    std::vector<XNodePtr> start;
    start.push_back(m_names.p(u"cond", {{QStringLiteral("delay"), QString::number(effect.delayMs)}}));
    std::vector<XNodePtr> nodeChildren;
    nodeChildren.push_back(m_names.p(u"stCondLst", {}, std::move(start)));
    nodeChildren.push_back(m_names.p(u"childTnLst", {}, std::move(behaviorElements)));
    XElementPtr cTn = m_names.p(u"cTn", std::move(attributes), std::move(nodeChildren));
    // Comes after the p:cTn has its children, because an end condition is placed relative to the
    // start conditions.
    writeRepeat(*cTn, effect.repeat);
    std::vector<XNodePtr> children;
    children.push_back(std::move(cTn));
    return m_names.p(u"par", {}, std::move(children));
}

void PptxTimingWriter::writeRepeat(XElement& cTn, const model::EffectRepeat& repeat)
{
    // Dropped first so that a node written before does not keep an old end condition, or gain a
    // second one, when its repeat changes.
    if (XElement* ends = pChild(&cTn, u"endCondLst"))
        cTn.remove(*ends);
    if (repeat.untilNextClick || repeat.untilEndOfSlide) {
        cTn.putAttr(u"repeatCount", QStringLiteral("indefinite"));
        // With both flags set the click still ends the repeat. Until the end of the slide alone
        // needs no end condition, only the indefinite count.
        if (repeat.untilNextClick) {
            std::vector<XNodePtr> conditions;
            conditions.push_back(slideCondition(m_names, QStringLiteral("onNext")));
            XElementPtr ends = m_names.p(u"endCondLst", {}, std::move(conditions));
            const XElement* start = pChild(&cTn, u"stCondLst");
            // Directly behind the start conditions: with p:stCondLst at index 0 the new list goes
            // to 1, ahead of the child nodes. Without start conditions it goes first.
            const size_t at = start ? *cTn.indexOf(*start) + 1 : 0;
            cTn.insert(at, std::move(ends));
        }
        return;
    }
    // One play is the format's default, so no count is given.
    if (repeat.count == 1.0) {
        cTn.putAttr(u"repeatCount", std::nullopt);
        return;
    }
    // The file counts in thousandths: 2.5 plays become 2500. Negative counts end at 0 and large
    // ones at 1e9, which is a million plays and keeps the conversion to an integer in range.
    const double thousandths = std::round(repeat.count * 1000);
    // A count the file cannot hold (not a number) plays once.
    cTn.putAttr(u"repeatCount", std::isfinite(thousandths)
                                    ? std::optional(QString::number(int64_t(std::clamp(thousandths, 0.0, 1e9))))
                                    : std::nullopt);
}

void PptxTimingWriter::updateBuildList(XElement& timing, const std::vector<model::Effect>& effects,
                                       const PptxModelTargets& targets)
{
    // Each shape id once, in order of first use: two effects on different paragraphs of shape "5"
    // give one entry.
    QStringList byParagraph;
    for (const model::Effect& effect : effects) {
        if (!effect.target.firstParagraphKey || !targets.spidOf)
            continue;
        if (const auto spid = targets.spidOf(effect.target.objectId); spid && !byParagraph.contains(*spid))
            byParagraph.append(*spid);
    }
    XElement* list = pChild(&timing, u"bldLst");
    if (list) {
        // Only a list already there can name shapes no longer animated.
        QSet<QString> animated;
        // Reads the targets from the tree itself, so the effect nodes must already be in place
        // when this runs, or entries still needed would be removed.
        for (const XElement* e : timing.descendants())
            if (isP(e, u"spTgt"))
                if (const auto spid = e->attr(u"spid"))
                    animated.insert(*spid);
        // Entries without a spid cannot be matched to a shape and are kept.
        list->removeWhere([&animated](const XElement& child) {
            const auto spid = child.attr(u"spid");
            return spid && !animated.contains(*spid);
        });
    }
    for (const QString& spid : byParagraph) {
        bool present = false;
        // Any child naming the shape counts, whatever its other attributes, so an entry from the
        // file keeps its own build settings.
        if (list)
            for (const auto& node : list->childNodes())
                if (const XElement* child = node->tryAs<XElement>(); child && child->attr(u"spid") == spid)
                    present = true;
        if (present)
            continue;
        // Created on first need and looked up again, because append has taken over the pointer.
        if (!list) {
            timing.append(m_names.p(u"bldLst"));
            list = pChild(&timing, u"bldLst");
        }
        list->append(m_names.p(u"bldP", {{QStringLiteral("spid"), spid},
                                         {QStringLiteral("grpId"), QStringLiteral("0")},
                                         {QStringLiteral("build"), QStringLiteral("p")}}));
    }
    // Covers a list emptied by the removal above, so no p:bldLst without entries stays in the
    // file.
    if (list && !list->firstElement())
        timing.remove(*list);
}

XElementPtr PptxTimingHooks::write(const model::Slide& slide, PptxNames& names,
                                   const model::Presentation& presentation,
                                   const std::function<int(const QString& objectId)>& shapeId,
                                   const std::function<void(const model::Effect&)>& lost)
{
    const auto& timeline = slide.timeline();
    if (!timeline || timeline->effects.empty())
        return nullptr;
    PptxModelTargets targets;
    targets.presentation = &presentation;
    // Only the slide's own objects have shapes in its part; numbering any
    // other object would aim the effect at a shape the part does not hold.
    const QString slideId = slide.id();
    // Walks up the parents until it meets the slide, so an object inside a group on the slide is
    // accepted, and numbered by its own id, not the group's. The step limit ends the walk if
    // parent ids form a loop. None makes effectNode refuse the effect. The captured references
    // outlive the lambda, which is used only during this call.
    targets.spidOf = [&presentation, &shapeId, slideId](const QString& objectId) -> std::optional<QString> {
        auto object = presentation.find<model::SlideObject>(objectId);
        for (size_t steps = 0; object && steps < presentation.size(); ++steps) {
            const QString& parent = object->base().parentId;
            if (parent == slideId)
                return QString::number(shapeId(objectId));
            object = presentation.find<model::SlideObject>(parent);
        }
        return std::nullopt;
    };
    PptxTimingWriter writer(names, model::AnimationCatalog::standard());
    // An empty callback is replaced by one that does nothing, so an effect that cannot be written
    // is skipped and does not throw out of the save.
    return writer.timing(*timeline, targets, lost ? lost : [](const model::Effect&) {});
}

} // namespace pellavo::formats
