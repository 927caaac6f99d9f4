/*
 * Builds the SMIL tree for a timeline and adjusts nodes already in a file. The effects are laid
 * out as click groups holding steps, which hold one par per effect with its behaviors inside.
 * While this happens, missing ids are written onto the page's own elements, so the page and its
 * timing have to be saved together. An effect that cannot be written raises OdpTimingUnsupported,
 * which either reaches the caller or is turned into a report through the lost callback. When a
 * file is patched, a node whose effect differs just in timing keeps its content and has the
 * changed attributes rewritten.
 */
#include "formats/timing/odp_timing_writer.h"

#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_xml.h"
#include "formats/timing/odf_clock.h"
#include "formats/timing/pptx_timing.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/animation/effect_recipe.h"
#include "model/animation/motion_path.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"

#include <QSet>

#include <cmath>
#include <unordered_set>

namespace pellavo::formats {

namespace {

// The inverse of the reader's odpPresetClass, except that an effect of class file is written as
// "custom", which the reader takes as no class.
QString otwPresetClass(model::EffectClass effectClass)
{
    switch (effectClass) {
    case model::EffectClass::entrance:
        return QStringLiteral("entrance");
    case model::EffectClass::exit:
        return QStringLiteral("exit");
    case model::EffectClass::emphasis:
        return QStringLiteral("emphasis");
    case model::EffectClass::motionPath:
        return QStringLiteral("motion-path");
    case model::EffectClass::file:
        break;
    }
    return QStringLiteral("custom");
}

QString otwNodeType(model::EffectTrigger trigger)
{
    switch (trigger) {
    case model::EffectTrigger::withPrevious:
        return QStringLiteral("with-previous");
    case model::EffectTrigger::afterPrevious:
        return QStringLiteral("after-previous");
    case model::EffectTrigger::onClick:
        break;
    }
    return QStringLiteral("on-click");
}

// An empty value counts as missing, so that no empty preset attribute is written.
std::optional<QString> otwParam(const model::Effect& effect, QStringView key)
{
    const auto found = effect.params.find(key.toString());
    if (found == effect.params.end() || found->second.isEmpty())
        return std::nullopt;
    return found->second;
}

// The id attribute of an element in one namespace, as read or made in memory.
std::optional<QString> otwIdOf(const XElement& element, const QString& namespaceUri)
{
    return element.odfAttr(namespaceUri, u"id");
}

// Writes an id under the prefix bound for its namespace, or the standard one.
void otwPutId(XElement& element, const QString& namespaceUri, QStringView prefix, const QString& id)
{
    // With a prefix bound the attribute is set in its namespace. Otherwise it is stored under a
    // plain name such as "draw:id", and otwIdOf finds it in both forms.
    if (element.prefixOf(namespaceUri))
        element.setAttribute(namespaceUri, u"id", id);
    else
        element.putAttr(prefix.toString() + QStringLiteral(":id"), id);
}

// The element at the paragraph's place among the text:p and text:h below
// the object's element, when the object's body has the key.
XElement* otwParagraphByPosition(const model::Presentation* presentation, XElement* objectElement,
                                 const QString& objectId, int key)
{
    if (!presentation || !objectElement)
        return nullptr;
    PptxModelTargets model;
    model.presentation = presentation;
    // The model gives a position counted from 0, which is then matched against paragraphs and
    // headings in document order: position 2 is the third of them.
    const auto position = model.paragraphIndex(objectId, key);
    if (!position)
        return nullptr;
    int index = 0;
    for (XElement* e : objectElement->descendants())
        if (e->namespaceUri() == kOdfTextNs && (e->localName() == u"p" || e->localName() == u"h"))
            if (index++ == *position)
                return e;
    return nullptr;
}

// The object's element; a chain of parents longer than the deck is broken.
XElement* otwElementOf(const model::Presentation& presentation, const std::map<QString, XElement*>& elements,
                       const QString& objectId, size_t depth)
{
    // An object without an entry of its own is found through its parent: the parent's element is
    // located first, by the same method, and the object's rank among the parent's children picks
    // the element inside it.
    if (const auto found = elements.find(objectId); found != elements.end())
        return found->second;
    const auto object = presentation.find<model::SlideObject>(objectId);
    if (!object || depth > presentation.size())
        return nullptr;
    const auto parent = presentation.find(model::EntityFilter::slideObject(), object->base().parentId);
    if (!parent)
        return nullptr;
    // Only groups and diagrams are searched this way; a parent of another kind gives no element.
    const model::EntityKind kind = parent->kind();
    if (kind != model::EntityKind::groupObject && kind != model::EntityKind::diagramObject)
        return nullptr;
    XElement* parentElement = otwElementOf(presentation, elements, parent->id(), depth + 1);
    if (!parentElement)
        return nullptr;
    const qsizetype position = model::childIdsOf(*parent).indexOf(objectId);
    if (position < 0)
        return nullptr;
    // Only drawn children count towards the rank. With svg:title, draw:glue-point, draw:frame and
    // draw:custom-shape inside the group, position 1 is the custom shape.
    qsizetype index = 0;
    for (const XNodePtr& node : parentElement->childNodes()) {
        XElement* child = node->tryAs<XElement>();
        if (!child || child->namespaceUri() != kOdfDrawNs || child->localName() == u"glue-point")
            continue;
        if (index++ == position)
            return child;
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- targets

OdpTimingUnsupported::OdpTimingUnsupported(QString what) : m_what(std::move(what))
{
    // Has to follow the setting of m_what, which toString reads.
    m_text = toString().toStdString();
}

QString OdpTimingUnsupported::toString() const
{
    return QStringLiteral("OdpTimingUnsupported(") + m_what + u')';
}

// Returns the id that the timing can point at, adding one to the element if it has none. Calling
// it again finds the id just written, so several effects on one object share a target. No element
// gives no id.
std::optional<QString> OdpElementTargets::idFor(const QString& objectId) const
{
    XElement* element = elementOf ? elementOf(objectId) : nullptr;
    if (!element)
        return std::nullopt;
    if (auto id = otwIdOf(*element, kXmlNamespace))
        return id;
    if (auto id = otwIdOf(*element, kOdfDrawNs))
        return id;
    const QString base = QStringLiteral("pellavo-") + objectId;
    // Without a freshId function the base is used as it is, so object "a1" becomes "pellavo-a1".
    const QString id = freshId ? freshId(base) : base;
    // Both attributes get the same value, so the object can be found by either one when the file
    // is read again.
    otwPutId(*element, kOdfDrawNs, u"draw", id);
    otwPutId(*element, kXmlNamespace, u"xml", id);
    return id;
}

// Asks the caller's lookup first and falls back to counting paragraphs in the object's element. A
// new id joins the object and the key: key 3 of "a1" gives "pellavo-a1-p3" before freshId.
std::optional<QString> OdpElementTargets::paragraphIdFor(const QString& objectId, int key) const
{
    XElement* paragraph = paragraphOf ? paragraphOf(objectId, key) : nullptr;
    if (!paragraph)
        paragraph = otwParagraphByPosition(presentation, elementOf ? elementOf(objectId) : nullptr, objectId, key);
    if (!paragraph)
        return std::nullopt;
    if (auto id = otwIdOf(*paragraph, kXmlNamespace))
        return id;
    const QString base = QStringLiteral("pellavo-") + objectId + QStringLiteral("-p") + QString::number(key);
    const QString id = freshId ? freshId(base) : base;
    otwPutId(*paragraph, kXmlNamespace, u"xml", id);
    return id;
}

// ---------------------------------------------------------------- the tree

OdpTimingWriter::OdpTimingWriter(OdfNames& names, const model::AnimationCatalog& catalog)
    : m_names(names), m_catalog(catalog)
{
}

// Milliseconds become seconds with a unit: 1500 is written as 1.5 followed by "s".
QString OdpTimingWriter::timeText(int64_t ms)
{
    return model::formatPathNumber(double(ms) / 1000.0) + u's';
}

// Builds a whole new tree, or returns null when there is nothing to write. With a lost callback,
// effects that cannot be written are left out and reported; without one, the first of them throws.
XElementPtr OdpTimingWriter::timingRoot(const model::AnimationTimeline& timeline, const OdpElementTargets& targets,
                                        const LostEffect& lost)
{
    if (timeline.effects.empty())
        return nullptr;
    std::unordered_set<QString> dropped;
    LostEffect dropping;
    // The wrapper notes which effects arrange dropped. It stays empty when the caller gave no
    // callback, because arrange takes an empty one as the order to throw.
    if (lost)
        dropping = [&dropped, &lost](const model::Effect& effect) {
            dropped.insert(effect.id);
            lost(effect);
        };
    std::vector<XElementPtr> groups = arrange(timeline.effects, targets, {}, dropping);
    // Effects that were written, but not in full, are reported here. Skipping the dropped ones
    // keeps a single effect from being reported twice.
    if (lost)
        for (const model::Effect& effect : timeline.effects)
            if (!dropped.count(effect.id) && writtenWithLoss(effect))
                lost(effect);
    if (groups.empty())
        return nullptr;
    std::vector<XNodePtr> groupNodes(groups.begin(), groups.end());
    std::vector<XNodePtr> main;
    main.push_back(m_names.element(kOdfAnimNs, u"seq",
                                   {{m_names.presentationName(u"node-type"), QStringLiteral("main-sequence")}},
                                   std::move(groupNodes)));
    return m_names.element(kOdfAnimNs, u"par", {{m_names.presentationName(u"node-type"), QStringLiteral("timing-root")}},
                           std::move(main));
}

// Turns the ordered slots into nested pars: one per group, in it one per step, in that the effect
// nodes. Slots numbered group 1 step 0, group 1 step 0 and group 1 step 1 give one "next" par with
// two steps, the first holding two effects. The groups are returned unattached.
std::vector<XElementPtr> OdpTimingWriter::arrange(const std::vector<model::Effect>& effects,
                                                  const OdpElementTargets& targets, const ReuseMap& reuse,
                                                  const LostEffect& lost)
{
    const QString begin = m_names.qualify(kOdfSmilNs, u"begin");
    std::vector<XElementPtr> groups;
    std::optional<int> lastGroup;
    std::optional<int> lastStep;
    XElement* step = nullptr;
    QSet<const XElement*> taken; // a node serves one effect, whatever the ids say
    for (const EffectSlot& slot : effectSlots(effects, m_catalog)) {
        XElementPtr node;
        const model::Effect* previous = nullptr;
        // The file's node is kept only if its effect had the same content before and no earlier
        // slot has claimed it. Otherwise a new node is built from the model.
        if (const auto found = reuse.find(slot.effect.id);
            found != reuse.end() && found->second.node && found->second.effect
            && !taken.contains(found->second.node) && sameButTiming(*found->second.effect, slot.effect)) {
            taken.insert(found->second.node);
            node = XElementPtr(found->second.node);
            previous = found->second.effect;
        } else {
            try {
                node = effectNode(slot.effect, targets);
            } catch (const OdpTimingUnsupported&) {
                if (!lost)
                    throw;
                lost(slot.effect);
                // The effect is skipped before its group and step are made, so a dropped effect
                // does not leave an empty par behind.
                continue;
            }
        }
        // Group 0 starts with the page and later ones wait for "next". The step is reset because
        // numbers can repeat across groups: step 0 of group 2 must not join step 0 of group 1.
        if (lastGroup != slot.group) {
            groups.push_back(m_names.element(
                kOdfAnimNs, u"par", {{begin, slot.group == 0 ? QStringLiteral("0s") : QStringLiteral("next")}}));
            lastGroup = slot.group;
            lastStep.reset();
        }
        if (lastStep != slot.step) {
            // A step begins at its offset from the slot; the effect's own delay is written on the
            // effect node.
            XElementPtr made = m_names.element(kOdfAnimNs, u"par", {{begin, timeText(slot.startMs)}});
            step = made.get();
            groups.back()->append(std::move(made));
            lastStep = slot.step;
        }
        // A reused node still hangs in the old sequence and must leave it before it is appended.
        // The handle in node keeps it alive between the two.
        if (previous) {
            if (XParent* parent = node->parent())
                (void)parent->remove(*node);
            retime(*node, *previous, slot.effect);
        }
        step->append(std::move(node));
    }
    return groups;
}

// Writes one effect as a par: timing and preset on the par itself, the target on each of its
// behaviors. It throws when the target has no element in the file.
XElementPtr OdpTimingWriter::effectNode(const model::Effect& effect, const OdpElementTargets& targets)
{
    const auto recipe = m_catalog.recipeFor(effect);
    std::optional<QString> presetId;
    // The recipe's preset id wins, and the one kept from the file serves when there is no recipe
    // or its id is empty. The subtype has no such fallback: an effect with a recipe takes the
    // recipe's subtype or none.
    if (recipe && !recipe->odpPresetIdFor(effect).isEmpty())
        presetId = recipe->odpPresetIdFor(effect);
    else
        presetId = otwParam(effect, model::FileEffectParams::kOdpPresetId);
    const std::optional<QString> subtype =
        recipe ? recipe->odpSubtypeFor(effect) : otwParam(effect, model::FileEffectParams::kOdpSubtype);

    const QString smil = kOdfSmilNs;
    Attributes attributes{{m_names.qualify(smil, u"begin"), timeText(effect.delayMs)},
                          {m_names.qualify(smil, u"fill"), QStringLiteral("hold")}};
    if (effect.accelerate > 0)
        attributes.emplace_back(m_names.qualify(smil, u"accelerate"), model::formatPathNumber(effect.accelerate));
    if (effect.decelerate > 0)
        attributes.emplace_back(m_names.qualify(smil, u"decelerate"), model::formatPathNumber(effect.decelerate));
    if (effect.autoReverse)
        attributes.emplace_back(m_names.qualify(smil, u"autoReverse"), QStringLiteral("true"));
    attributes.emplace_back(m_names.presentationName(u"node-type"), otwNodeType(effect.trigger));
    attributes.emplace_back(m_names.presentationName(u"preset-class"), otwPresetClass(effect.effectiveClass()));
    if (presetId)
        attributes.emplace_back(m_names.presentationName(u"preset-id"), *presetId);
    if (subtype)
        attributes.emplace_back(m_names.presentationName(u"preset-sub-type"), *subtype);
    XElementPtr node = m_names.element(kOdfAnimNs, u"par", std::move(attributes));
    writeRepeat(*node, effect.repeat);

    const QString& objectId = effect.target.objectId;
    const auto& paragraph = effect.target.firstParagraphKey;
    // Only the first paragraph key is used, so a longer range is cut to one paragraph;
    // writtenWithLoss reports such effects.
    const auto id = paragraph ? targets.paragraphIdFor(objectId, *paragraph) : targets.idFor(objectId);
    if (!id)
        throw OdpTimingUnsupported(QStringLiteral("o alvo ") + objectId + QStringLiteral(" não está no arquivo"));
    // Shared by the behavior nodes of this effect, which each name the target themselves. For a
    // paragraph they also say that the text is meant.
    Attributes common{{m_names.qualify(smil, u"targetElement"), *id}};
    if (paragraph)
        common.emplace_back(m_names.qualify(kOdfAnimNs, u"sub-item"), QStringLiteral("text"));
    for (const model::Behavior& behavior : m_catalog.resolvedBehaviors(effect))
        for (XElementPtr& element : behaviorNodes(behavior, common))
            node->append(std::move(element));
    return node;
}

// Sets an attribute, or removes it when there is no value. It has to recognise attributes read
// from a file and ones made in memory, since it works on reused nodes as well as new ones.
void OdpTimingWriter::put(XElement& element, const QString& namespaceUri, QStringView localName,
                          const std::optional<QString>& value)
{
    const QString prefix = OdfNames::standardPrefix(namespaceUri).value_or(QString());
    const XAttribute* existing = element.attributeNode(namespaceUri, localName);
    if (!existing)
        existing = element.findMemoryAttribute(namespaceUri, localName, prefix);
    if (!value) {
        // One made in memory has no namespace: it goes by its local name,
        // which no other attribute of an animation node shares.
        if (!element.removeAttribute(namespaceUri, localName) && existing
            && element.attributeNode(QStringView(), localName) == existing)
            element.removeAttribute(QStringView(), localName);
        return;
    }
    // Updating the one that exists, in whichever form, avoids a second attribute with the same
    // meaning.
    if (existing)
        element.setAttribute(namespaceUri, localName, *value, prefix);
    else
        element.putAttr(m_names.qualify(namespaceUri, localName), *value);
}

// Clears both attributes first, so that going from "until next click" to a count of 3 does not
// leave the old end behind. If both flags are set, the next click wins.
void OdpTimingWriter::writeRepeat(XElement& node, const model::EffectRepeat& repeat)
{
    put(node, kOdfSmilNs, u"repeatCount", std::nullopt);
    put(node, kOdfSmilNs, u"end", std::nullopt);
    if (repeat.untilNextClick || repeat.untilEndOfSlide) {
        put(node, kOdfSmilNs, u"repeatCount", QStringLiteral("indefinite"));
        if (repeat.untilNextClick)
            put(node, kOdfSmilNs, u"end", QStringLiteral("next"));
        return;
    }
    // A count that is not a positive number plays once, as the model says.
    if (repeat.count != 1.0 && std::isfinite(repeat.count) && repeat.count > 0)
        put(node, kOdfSmilNs, u"repeatCount", model::formatPathNumber(repeat.count));
}

// Two things cannot be written in full: a range of paragraphs and a reveal for which filterOf
// finds no filter. Keys 2 to 4 count as a loss, while key 2 alone does not.
bool OdpTimingWriter::writtenWithLoss(const model::Effect& effect) const
{
    const model::EffectTarget& target = effect.target;
    if (target.firstParagraphKey && target.lastKeyOrFirst() != target.firstParagraphKey)
        return true;
    for (const model::Behavior& behavior : m_catalog.resolvedBehaviors(effect))
        if (behavior.kind == model::BehaviorKind::reveal && !filterOf(behavior.reveal, behavior.revealDirection))
            return true;
    return false;
}

// ---------------------------------------------------------------- reuse

bool OdpTimingWriter::sameButTiming(const model::Effect& old, const model::Effect& now)
{
    // Shares the PPTX writer's test, so both formats draw the line between timing and content in
    // the same place.
    return PptxTimingWriter::sameButTiming(old, now);
}

// Compares the old and new effect and touches just the attributes whose value changed. The rest of
// the node stays as the file had it, including details the model does not hold.
void OdpTimingWriter::retime(XElement& node, const model::Effect& old, const model::Effect& now)
{
    const QString smil = kOdfSmilNs;
    if (old.trigger != now.trigger)
        put(node, kOdfPresentationNs, u"node-type", otwNodeType(now.trigger));
    if (old.delayMs != now.delayMs)
        put(node, smil, u"begin", timeText(now.delayMs));
    const auto easing = [&](QStringView name, double before, double after) {
        // Zero is expressed by leaving the attribute out: going from 0.5 to 0 removes it, going
        // from 0 to 0.3 adds it.
        if (before != after)
            put(node, smil, name, after != 0 ? std::optional(model::formatPathNumber(after)) : std::nullopt);
    };
    easing(u"accelerate", old.accelerate, now.accelerate);
    easing(u"decelerate", old.decelerate, now.decelerate);
    if (!(old.repeat == now.repeat))
        writeRepeat(node, now.repeat);
    if (old.autoReverse != now.autoReverse)
        put(node, smil, u"autoReverse", now.autoReverse ? std::optional(QStringLiteral("true")) : std::nullopt);
    // The total is not stored on the node, so the behaviors inside are stretched instead. From 500
    // to 1000 ms the ratio is 2. The test for a positive old duration guards the division.
    if (old.durationMs != now.durationMs && old.durationMs > 0)
        scaleDurations(node, double(now.durationMs) / double(old.durationMs));
}

// Works on the descendants and not on the node itself, whose begin is the effect's delay and must
// not be scaled. With a ratio of 2, a behavior at 0.25s lasting 0.5s moves to 0.5s and lasts 1s.
void OdpTimingWriter::scaleDurations(XElement& node, double ratio)
{
    for (XElement* e : node.descendants())
        for (QStringView name : {QStringView(u"begin"), QStringView(u"dur")}) {
            const auto ms = OdfClock::parse(e->odfAttr(kOdfSmilNs, name));
            // Zero and values that are not times stay as they are. Others are rounded to whole
            // milliseconds: 333 at a ratio of 0.5 is 166.5 and becomes 167.
            if (ms && *ms > 0)
                put(*e, kOdfSmilNs, name, timeText(int64_t(std::round(*ms * ratio))));
        }
}

// ---------------------------------------------------------------- hooks

XElement* OdpTimingHooks::elementOf(const model::Presentation& presentation,
                                    const std::map<QString, XElement*>& elements, const QString& objectId)
{
    return otwElementOf(presentation, elements, objectId, 0);
}

// Gives the timing tree of a slide, or null when it has no effects. The elements must be those of
// the page being saved, because ids are added to them on the way.
XElementPtr OdpTimingHooks::write(const model::Slide& slide, const std::map<QString, XElement*>& elements,
                                  const std::function<void(const model::Effect&)>& lost, OdfNames& names,
                                  const model::Presentation& presentation)
{
    const auto& timeline = slide.timeline();
    if (!timeline || timeline->effects.empty())
        return nullptr;
    // Neither paragraphOf nor freshId is set here, so paragraphs are found by position and new ids
    // keep their "pellavo-" base unchanged.
    OdpElementTargets targets;
    targets.presentation = &presentation;
    targets.elementOf = [&presentation, &elements](const QString& objectId) {
        return elementOf(presentation, elements, objectId);
    };
    OdpTimingWriter writer(names, model::AnimationCatalog::standard());
    // Without a callback a silent one is passed, so an effect that cannot be written is skipped
    // instead of stopping the save with an exception.
    return writer.timingRoot(*timeline, targets, lost ? lost : [](const model::Effect&) {});
}

} // namespace pellavo::formats
