/*
 * Reads a page's SMIL animation tree into a timeline and flags what the timeline cannot hold. An
 * index first maps the ids in the file to objects and paragraphs; the main sequence is then walked
 * for effect nodes, which are split by whether their target is known, and the resolved ones become
 * effects. Finding something unsupported does not stop the reading: the flag travels beside the
 * effects that could be read. The static tree queries also serve the patching code, so both sides
 * agree on what counts as an effect and in which order.
 */
#include "formats/timing/odp_timing.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_xml.h"
#include "formats/timing/effect_reading.h"
#include "formats/timing/odf_clock.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/effect_recipe.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pellavo::formats {

namespace {

// The strict lookup: the attribute must carry the namespace, as one parsed from a file does.
std::optional<QString> odpExact(const XElement& e, const QString& ns, QStringView name)
{
    return e.attribute(ns, name);
}

// The lenient lookup, which also accepts an attribute made in memory without a namespace. The
// media checks use it because calls can be added to a page after it was read.
std::optional<QString> odpLoose(const XElement& e, const QString& ns, QStringView name)
{
    return e.odfAttr(ns, name);
}

bool odpIsAnim(const XElement& e)
{
    return e.namespaceUri() == kOdfAnimNs;
}

bool odpIsEffectType(const std::optional<QString>& type)
{
    return type == u"on-click" || type == u"with-previous" || type == u"after-previous";
}

// Gathers effect nodes in document order. The walk does not enter an effect once found, so an
// effect nested in another is not listed apart. Elements outside the anim namespace are skipped
// with their whole subtree.
void odpCollectEffects(const XElement& node, std::vector<const XElement*>& out)
{
    for (const auto& child : node.childNodes()) {
        const XElement* e = child->tryAs<XElement>();
        if (!e || !odpIsAnim(*e))
            continue;
        if (OdpTiming::isEffectNode(*e))
            out.push_back(e);
        else
            odpCollectEffects(*e, out);
    }
}

// Other words, "custom" among them, give no class, and recognizeEffect is then called without one.
std::optional<model::EffectClass> odpPresetClass(const std::optional<QString>& text)
{
    if (text == u"entrance")
        return model::EffectClass::entrance;
    if (text == u"exit")
        return model::EffectClass::exit;
    if (text == u"emphasis")
        return model::EffectClass::emphasis;
    if (text == u"motion-path")
        return model::EffectClass::motionPath;
    return std::nullopt;
}

// Accepts a number only if the whole trimmed text is one. "1.5" gives 1.5, while "1,5" and "1.5s"
// stop the parser early and give nothing, as do an empty text and "inf". The parser ignores the
// locale, so the decimal mark is a point.
std::optional<double> odpDecimal(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QByteArray bytes = text->trimmed().toLatin1();
    double value = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value);
    if (ec != std::errc() || ptr != end || bytes.isEmpty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// ---------------------------------------------------------------- targets

OdpTargetIndex::OdpTargetIndex(const OdpAnchors& anchors)
{
    // The first owner of an id keeps it. Objects are entered before paragraphs, so an id found on
    // both resolves to the object.
    const auto put = [this](const std::optional<QString>& id, const QString& modelId, std::optional<int> key) {
        if (id && !m_ids.contains(*id))
            m_ids.insert(*id, {modelId, key});
    };
    for (const auto& [modelId, element] : anchors.elements) {
        if (!element)
            continue;
        // A target may be named by either attribute, so both are entered. They are read strictly,
        // which means ids that were just made in memory are not picked up here.
        put(element->attribute(kXmlNamespace, u"id"), modelId, std::nullopt);
        put(element->attribute(kOdfDrawNs, u"id"), modelId, std::nullopt);
    }
    for (const auto& [objectId, paragraphs] : anchors.paragraphs) {
        for (const auto& [key, element] : paragraphs) {
            if (!element)
                continue;
            put(element->attribute(kXmlNamespace, u"id"), objectId, key);
            put(element->attribute(kOdfTextNs, u"id"), objectId, key);
        }
    }
}

// An object's id gives a target with both paragraph keys empty, and a paragraph's id sets both to
// the same key. The result therefore covers a whole object or one paragraph, not a longer range.
std::optional<model::EffectTarget> OdpTargetIndex::targetOf(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    const auto found = m_ids.constFind(*id);
    if (found == m_ids.cend())
        return std::nullopt;
    model::EffectTarget target;
    target.objectId = found->first;
    target.firstParagraphKey = found->second;
    target.lastParagraphKey = found->second;
    return target;
}

// ---------------------------------------------------------------- trees

const XElement* OdpTiming::timingRoot(const XElement& page)
{
    for (const auto& child : page.childNodes())
        if (const XElement* e = child->tryAs<XElement>();
            e && odpIsAnim(*e) && odpExact(*e, kOdfPresentationNs, u"node-type") == u"timing-root")
            return e;
    return nullptr;
}

// Looks just among the root's direct children and takes the first match; a sequence nested deeper
// does not count.
const XElement* OdpTiming::mainSequence(const XElement& page)
{
    const XElement* root = timingRoot(page);
    if (!root)
        return nullptr;
    for (const auto& child : root->childNodes())
        if (const XElement* e = child->tryAs<XElement>();
            e && odpIsAnim(*e) && odpExact(*e, kOdfPresentationNs, u"node-type") == u"main-sequence")
            return e;
    return nullptr;
}

std::vector<const XElement*> OdpTiming::effectNodes(const XElement& sequence)
{
    std::vector<const XElement*> out;
    odpCollectEffects(sequence, out);
    return out;
}

// The node's own target wins; otherwise the first one among its descendants in document order is
// taken. An effect whose behaviors name different targets is thus filed under the first.
std::optional<QString> OdpTiming::targetIdOf(const XElement& effectNode)
{
    if (auto id = odpExact(effectNode, kOdfSmilNs, u"targetElement"))
        return id;
    for (const XElement* e : effectNode.descendants())
        if (auto id = odpExact(*e, kOdfSmilNs, u"targetElement"))
            return id;
    return std::nullopt;
}

// Both lists keep document order. OdpTimingWriter::patch depends on this, since it pairs the
// resolved nodes with the old effects by index.
OdpTiming::NodesByTarget OdpTiming::effectNodesByTarget(const OdpTargetIndex& index, const XElement& sequence)
{
    NodesByTarget split;
    for (const XElement* node : effectNodes(sequence)) {
        if (auto target = index.targetOf(targetIdOf(*node)))
            split.resolved.emplace_back(node, std::move(*target));
        else
            split.unresolved.push_back(node);
    }
    return split;
}

// Either sign is enough: a trigger as node type, or a preset class of whatever value. A plain
// grouping par has neither, so the collecting walk goes on into it.
bool OdpTiming::isEffectNode(const XElement& element)
{
    if (!odpIsAnim(element))
        return false;
    if (!odpIsEffectType(odpExact(element, kOdfPresentationNs, u"node-type"))
        && !odpExact(element, kOdfPresentationNs, u"preset-class"))
        return false;
    // A media call carries a preset class too and would pass the tests above, so it is ruled out
    // here.
    return !isMediaCall(element);
}

bool OdpTiming::isMediaCall(const XElement& element)
{
    return odpIsAnim(element) && odpLoose(element, kOdfPresentationNs, u"preset-class") == u"media-call";
}

// Tells whether an interactive sequence does nothing but run media calls. One effect outside a
// call makes it false, and so does the absence of calls.
bool OdpTiming::isMediaOnlySequence(const XElement& element)
{
    if (!odpIsAnim(element) || odpLoose(element, kOdfPresentationNs, u"node-type") != u"interactive-sequence")
        return false;
    bool anyCall = false;
    for (const XElement* e : element.descendants()) {
        if (!odpIsAnim(*e))
            continue;
        if (isMediaCall(*e)) {
            anyCall = true;
            continue;
        }
        // Neither a preset class nor a trigger type means a grouping node or a behavior, which
        // does not count against the sequence.
        if (!odpLoose(*e, kOdfPresentationNs, u"preset-class")
            && !odpIsEffectType(odpLoose(*e, kOdfPresentationNs, u"node-type")))
            continue;
        bool insideCall = false;
        // An effect below a call belongs to that call, so the ancestors are climbed until one
        // turns out to be a call.
        for (XParent* up = e->parent(); up && !insideCall; up = up->parent())
            if (const XElement* ancestor = up->tryAs<XElement>())
                insideCall = isMediaCall(*ancestor);
        if (!insideCall)
            return false;
    }
    return anyCall;
}

// For example, a node beginning at "id3.begin" and without a node type qualifies; one beginning at
// "0s" does not.
bool OdpTiming::isSyncNode(const XElement& element)
{
    return odpIsAnim(element) && odpExact(element, kOdfSmilNs, u"begin").value_or(QString()).endsWith(u".begin")
        && !odpExact(element, kOdfPresentationNs, u"node-type");
}

bool OdpTiming::isBareAudio(const XElement& element)
{
    return odpIsAnim(element) && element.localName() == u"audio" && !odpLoose(element, kOdfXlinkNs, u"href")
        && !odpLoose(element, kOdfSmilNs, u"targetElement") && !element.firstElement();
}

// An interactive sequence without a media call counts as foreign as well, even when it is empty.
bool OdpTiming::hasForeignInteractive(const XElement& page)
{
    const XElement* root = timingRoot(page);
    if (!root)
        return false;
    for (const auto& child : root->childNodes())
        if (const XElement* e = child->tryAs<XElement>();
            e && odpExact(*e, kOdfPresentationNs, u"node-type") == u"interactive-sequence"
            && !isMediaOnlySequence(*e))
            return true;
    return false;
}

// ---------------------------------------------------------------- reading

OdpTimingReader::OdpTimingReader(const OdpAnchors& anchors, std::function<QString()> newEffectId,
                                 const model::AnimationCatalog& catalog)
    : m_anchors(anchors), m_newEffectId(std::move(newEffectId)), m_catalog(catalog)
{
}

// Judges the page's structure first, then reads the main sequence. Without one, the timeline stays
// empty but the flag still tells whether other animation was found.
OdpTimingRead OdpTimingReader::read(const XElement& page) const
{
    OdpTimingRead result;
    const XElement* root = OdpTiming::timingRoot(page);
    bool flag = OdpTiming::hasForeignInteractive(page);
    // A second timing root is flagged here too, since just the first is used. When there is no
    // root, an anim child of the page is enough to set the flag.
    for (const auto& child : page.childNodes())
        if (const XElement* e = child->tryAs<XElement>(); e && odpIsAnim(*e) && e != root)
            flag = true;
    if (root) {
        for (const auto& child : root->childNodes()) {
            const XElement* e = child->tryAs<XElement>();
            if (!e)
                continue;
            const auto type = odpExact(*e, kOdfPresentationNs, u"node-type");
            // Interactive sequences pass this test because those holding more than media calls
            // have already set the flag through hasForeignInteractive.
            const bool acceptable = type == u"main-sequence" || type == u"interactive-sequence"
                || OdpTiming::isSyncNode(*e) || OdpTiming::isBareAudio(*e);
            flag = flag || !acceptable;
        }
    }
    result.unsupported = flag;
    const XElement* main = OdpTiming::mainSequence(page);
    if (!main)
        return result;
    const OdpTargetIndex index(m_anchors);
    const auto nodes = OdpTiming::effectNodesByTarget(index, *main);
    result.unsupported = result.unsupported || !nodes.unresolved.empty();
    for (const auto& [node, target] : nodes.resolved) {
        // At the limit the effects read so far are kept and the flag records that the rest were
        // left out.
        if (result.timeline.effects.size() >= size_t(kMaxEffects)) {
            result.unsupported = true;
            break;
        }
        auto [effect, unread] = readEffect(*node, target);
        result.timeline.effects.push_back(std::move(effect));
        result.unsupported = result.unsupported || unread;
    }
    return result;
}

// Builds one effect from its node: behaviors first, then the preset match, then the timing
// attributes. The second value of the pair reports whether the behavior reader met something it
// does not support.
std::pair<model::Effect, bool> OdpTimingReader::readEffect(const XElement& effectNode,
                                                           const model::EffectTarget& target) const
{
    OdpBehaviorReader collector;
    collector.read(effectNode, 0);
    const auto effectClass = odpPresetClass(odpExact(effectNode, kOdfPresentationNs, u"preset-class"));
    const auto presetId = odpExact(effectNode, kOdfPresentationNs, u"preset-id");
    const auto subtype = odpExact(effectNode, kOdfPresentationNs, u"preset-sub-type");
    const int span = model::EffectTiming::spanMs(collector.behaviors);

    model::EffectRepeat repeat;
    const auto repeatCount = odpExact(effectNode, kOdfSmilNs, u"repeatCount");
    // An end containing "next" means the repetition lasts until the next click; otherwise it lasts
    // until the slide ends. The count is then a plain 1, and writeRepeat turns the two flags back
    // into the same attributes.
    if (repeatCount == u"indefinite") {
        repeat.count = 1.0;
        const bool next = odpExact(effectNode, kOdfSmilNs, u"end").value_or(QString()).contains(u"next");
        repeat.untilNextClick = next;
        repeat.untilEndOfSlide = !next;
    } else {
        // A missing or unreadable count plays once. Readable ones are held between 0.01 and 1000,
        // so "3" stays 3, "0" becomes 0.01 and "5000" becomes 1000.
        repeat.count = std::clamp(odpDecimal(repeatCount).value_or(1.0), 0.01, 1000.0);
    }

    model::Effect effect;
    effect.id = m_newEffectId();
    effect.target = target;
    model::EffectFileFacts facts;
    facts.odpPresetId = presetId;
    facts.odpSubtype = subtype;
    // Copied, not moved, because the collected behaviors are needed again below when no preset
    // matches.
    facts.behaviors = collector.behaviors;
    const bool match = recognizeEffect(effect, m_catalog, effectClass, std::move(facts),
                                       {{model::FileEffectParams::kOdpPresetId.toString(), presetId},
                                        {model::FileEffectParams::kOdpSubtype.toString(), subtype}});
    const auto nodeType = odpExact(effectNode, kOdfPresentationNs, u"node-type");
    // Other types and a missing one fall to onClick, which covers nodes that count as effects
    // through their preset class alone.
    effect.trigger = nodeType == u"with-previous"    ? model::EffectTrigger::withPrevious
                     : nodeType == u"after-previous" ? model::EffectTrigger::afterPrevious
                                                     : model::EffectTrigger::onClick;
    effect.delayMs = OdfClock::parse(odpExact(effectNode, kOdfSmilNs, u"begin")).value_or(0);
    // The duration is the span of the behaviors, kept at 1 ms or more. A positive value matters
    // later: retime scales by the ratio to the old duration and skips the scaling when that is
    // zero.
    effect.durationMs = span > 0 ? span : 1;
    effect.repeat = repeat;
    effect.autoReverse = odpExact(effectNode, kOdfSmilNs, u"autoReverse") == u"true";
    effect.accelerate = std::clamp(odpDecimal(odpExact(effectNode, kOdfSmilNs, u"accelerate")).value_or(0.0), 0.0, 1.0);
    effect.decelerate = std::clamp(odpDecimal(odpExact(effectNode, kOdfSmilNs, u"decelerate")).value_or(0.0), 0.0, 1.0);
    // Without a preset match the effect must carry its own behaviors, or what the file made it do
    // would be lost.
    if (!match)
        effect.behaviors = std::move(collector.behaviors);
    return {std::move(effect), collector.unsupported};
}

} // namespace pellavo::formats
