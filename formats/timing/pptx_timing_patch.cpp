// Saving a slide's timeline into the p:timing it was read from.
//
// The file's effect nodes are the best copy of an effect the model only
// partly describes, so an effect that changed at most in timing keeps its
// node: it is moved into the new click layout and retimed. Only the group
// and step nodes around them are made anew, and whatever else the timing
// holds (interactive sequences, other root nodes, build entries of other
// shapes) stays where it was.
#include "formats/timing/pptx_timing_writer.h"

#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/timing/pptx_timing.h"

#include "model/animation/animation_timeline.h"

#include <algorithm>
#include <cmath>

namespace pellavo::formats {

namespace {

// One day in milliseconds (24 × 3600 × 1000). It bounds both the times read from the file and the
// ones written back after scaling.
constexpr int64_t kInPlaceMaxMs = 86400000;

// The timing lookups hand out const pointers into the tree. The cast is legitimate only because
// patch holds that same tree through a non-const slideRoot, so don't use it on elements of a tree
// that is really const. Null passes through unchanged.
XElement* inPlaceMutable(const XElement* element)
{
    return const_cast<XElement*>(element);
}

// Fractions are written in hundred-thousandths: 0.25 becomes "25000", and 1.7 is clamped to 1 and
// becomes "100000". Zero gives no value instead of "0", and the negated comparison sends NaN the
// same way.
std::optional<QString> inPlaceEasing(double fraction)
{
    const double scaled = std::round(std::clamp(fraction, 0.0, 1.0) * 100000);
    if (!(scaled > 0))
        return std::nullopt;
    return QString::number(int64_t(scaled));
}

// A time value read loosely, clamped to a day; none when it is no number.
std::optional<int64_t> inPlaceTime(const std::optional<QString>& text)
{
    const auto value = parseLooseInt(text);
    if (!value)
        return std::nullopt;
    return std::clamp<int64_t>(*value, 0, kInPlaceMaxMs);
}

// Scales a time and keeps the result within 0 and a day: 500 at ratio 1.5 gives "750". A
// non-finite product is replaced by the maximum first, because converting infinity or NaN to an
// integer is undefined.
QString inPlaceScaled(int64_t value, double ratio)
{
    const double scaled = std::round(double(value) * ratio);
    return QString::number(int64_t(std::clamp(std::isfinite(scaled) ? scaled : double(kInPlaceMaxMs), 0.0,
                                               double(kInPlaceMaxMs))));
}

// The paragraph positions an effect's range has in the new text, or none.
std::optional<std::pair<int, int>> inPlaceRange(const model::Effect& effect, const PptxModelTargets& targets)
{
    // No paragraph key means the effect addresses the object as a whole. That gives none, just as
    // a lost paragraph does, so lostParagraphs checks the key itself to tell the two apart.
    if (!effect.target.firstParagraphKey)
        return std::nullopt;
    const auto first = targets.paragraphIndex(effect.target.objectId, *effect.target.firstParagraphKey);
    const auto last = targets.paragraphIndex(effect.target.objectId, *effect.target.lastKeyOrFirst());
    // Both ends must still exist. A range that lost just one of them counts as lost and is not
    // shortened to what remains.
    if (!first || !last)
        return std::nullopt;
    return std::pair(*first, *last);
}

// A timing of nothing but the timing root's own nodes (or nothing at all).
bool inPlaceBareRoot(const XElement& timing)
{
    for (const XElement* e : timing.descendants()) {
        // Only p:tnLst, p:par and the tmRoot p:cTn are let through. A p:bldLst, for example, makes
        // the timing not bare, so patch throws instead of replacing it.
        const bool root = isP(e, u"cTn") && e->attr(u"nodeType") == u"tmRoot";
        if (!(isP(e, u"tnLst") || isP(e, u"par") || root))
            return false;
    }
    return true;
}

} // namespace

// Reasons given when patch refuses a timing: nodes in the main sequence that match no effect or
// are media calls, a node count that differs from the baseline, and a root list missing from a
// timing that holds other content.
const QString PptxTimingWriter::kPreservedOnly = QStringLiteral("a sequência tem efeitos que o Pellavo só preserva");
const QString PptxTimingWriter::kNotBaseline = QStringLiteral("a sequência do arquivo não é a da linha de base");
const QString PptxTimingWriter::kNoRootList = QStringLiteral("a temporização do arquivo não tem nó raiz");

// Pairs the baseline's effects with the file's nodes, lets arrange build new groups from them,
// swaps the content of the main sequence, then brings the build list and the node ids into line.
// The checks that throw come before arrange and before the edits here, so a refused timing is left
// as it was.
void PptxTimingWriter::patch(XElement& slideRoot, const model::AnimationTimeline& baseline,
                             const model::AnimationTimeline& timeline, const PptxModelTargets& targets,
                             const PptxTargetIndex& index, const AnchoredTest& anchored)
{
    XElement* timing = pChild(&slideRoot, u"timing");
    XElement* main = inPlaceMutable(PptxTiming::mainSequence(slideRoot));
    XElement* rootList = timing ? inPlaceMutable(PptxTiming::rootChildren(*timing)) : nullptr;
    // Without its root list the timing cannot be rewritten around what it
    // holds, and replacing it would throw that away; a bare root holds nothing.
    if (timing && !rootList && !inPlaceBareRoot(*timing))
        throw PptxTimingUnsupported(kNoRootList);

    PptxTiming::NodesByTarget nodes;
    if (main) {
        nodes = PptxTiming::effectNodesByTarget(index, *main);
        // The main sequence's child list is emptied further down, so a node that no model effect
        // stands for would be lost there. Refusing now prevents that.
        if (!nodes.unresolved.empty() || !PptxTiming::strayClickNodes(*main).empty())
            throw PptxTimingUnsupported(kPreservedOnly);
        for (const XElement* e : main->descendants())
            if (PptxMediaTiming::isCall(*e))
                throw PptxTimingUnsupported(kPreservedOnly);
    }
    std::vector<const model::Effect*> known;
    for (const model::Effect& effect : baseline.effects)
        if (!anchored || anchored(effect.target.objectId))
            known.push_back(&effect);
    // Effects and nodes are paired by position below, so the counts must agree. With fewer nodes
    // than effects the loop would read past the end of the resolved list.
    if (known.size() != nodes.resolved.size())
        throw PptxTimingUnsupported(kNotBaseline);
    ReuseMap reuse;
    // The i-th known effect goes with the i-th resolved node, which relies on both being in
    // sequence order. The entries point into baseline and into the slide's tree, so both must
    // outlive the map.
    for (size_t i = 0; i < known.size(); ++i)
        reuse.emplace(known[i]->id, ReusedNode{known[i], inPlaceMutable(nodes.resolved[i].first)});

    // An existing id of the main sequence is kept. With a root list but no such id, the next free
    // number is taken: if the largest is 14, this gives 15. A root list is only found inside a
    // timing, so timing is not null in that branch.
    QString mainId;
    if (const auto id = main ? main->attr(u"id") : std::nullopt)
        mainId = *id;
    else if (!rootList)
        mainId = QStringLiteral("2");
    else
        mainId = QString::number(maxTimeNodeId(*timing) + 1);

    // This has to run before the old child list is emptied, because reuse holds plain pointers to
    // nodes that still hang in it.
    std::vector<XElementPtr> groups = arrange(timeline.effects, targets, reuse, {}, mainId);

    // What is left in the list by now belongs to the old layout and makes room for the new groups.
    if (XElement* list = main ? pChild(main, u"childTnLst") : nullptr)
        list->removeWhere([](const XElement&) { return true; });

    if (!groups.empty()) {
        if (!rootList) {
            // Only a bare timing gets this far without a root list. It is taken out first so that
            // the slide doesn't end up with two p:timing elements.
            if (timing)
                (void)slideRoot.remove(*timing);
            XElementPtr fresh = timingElement(std::move(groups), mainId);
            // The pointer is taken before ownership moves into the tree; the build list and
            // renumbering steps below still need it.
            timing = fresh.get();
            slideRoot.insertOrdered(std::move(fresh), PptxOrder::slide());
        } else if (!main) {
            // A new main sequence goes ahead of the other root nodes, which keep their order.
            rootList->insert(0, mainSequence(std::move(groups), mainId));
        } else {
            XElement* list = pChild(main, u"childTnLst");
            if (!list) {
                XElementPtr made = m_names.p(u"childTnLst");
                list = made.get();
                const XElement* sub = pChild(main, u"subTnLst");
                // The schema wants p:childTnLst before p:subTnLst, so it goes in at that element's
                // index, or at the end when there is none.
                main->insert(sub ? *main->indexOf(*sub) : main->childCount(), std::move(made));
            }
            for (XElementPtr& group : groups)
                list->append(std::move(group));
        }
    } else {
        if (!timing)
            return;
        // With no groups left, the timing stays only if the root list holds something besides the
        // main sequence.
        if (!keepsOtherTiming(slideRoot, *timing, main)) {
            (void)slideRoot.remove(*timing);
            return;
        }
        // The schema doesn't allow an empty p:childTnLst, so the emptied list is removed as a
        // whole.
        if (XElement* list = main ? pChild(main, u"childTnLst") : nullptr)
            (void)main->remove(*list);
    }
    // Effects left out for want of their paragraphs build nothing.
    std::vector<model::Effect> written;
    for (const model::Effect& effect : timeline.effects)
        if (!lostParagraphs(effect, targets))
            written.push_back(effect);
    updateBuildList(*timing, written, targets);
    // Numbering comes last, once the tree has its final set of time nodes.
    renumberTimeNodes(*timing);
}

// Writes only the values that differ between the two effects, so attributes the user didn't touch
// keep the file's own spelling.
void PptxTimingWriter::retime(XElement& effectNode, const model::Effect& old, const model::Effect& now)
{
    XElement* cTn = pChild(&effectNode, u"cTn");
    if (!cTn)
        return;
    if (old.trigger != now.trigger) {
        cTn->putAttr(u"nodeType", now.trigger == model::EffectTrigger::withPrevious    ? QStringLiteral("withEffect")
                                  : now.trigger == model::EffectTrigger::afterPrevious ? QStringLiteral("afterEffect")
                                                                                       : QStringLiteral("clickEffect"));
    }
    if (old.delayMs != now.delayMs)
        writeDelay(*cTn, now.delayMs);
    if (old.accelerate != now.accelerate)
        cTn->putAttr(u"accel", inPlaceEasing(now.accelerate));
    if (old.decelerate != now.decelerate)
        cTn->putAttr(u"decel", inPlaceEasing(now.decelerate));
    if (old.autoReverse != now.autoReverse)
        cTn->putAttr(u"autoRev", now.autoReverse ? std::optional(QStringLiteral("1")) : std::nullopt);
    if (!(old.repeat == now.repeat))
        writeRepeat(*cTn, now.repeat);
    // The old duration is the divisor, so zero is ruled out. Going from 500 to 750 ms gives a
    // ratio of 1.5 for the nodes inside the effect.
    if (old.durationMs > 0 && old.durationMs != now.durationMs)
        scaleDurations(*cTn, double(now.durationMs) / double(old.durationMs));
}

// Changes the first p:cond only, which is also the one the reader takes the delay from. A missing
// p:stCondLst is put in front because the schema has it as the first child of p:cTn.
void PptxTimingWriter::writeDelay(XElement& cTn, int delayMs)
{
    XElement* start = pChild(&cTn, u"stCondLst");
    if (!start) {
        XElementPtr made = m_names.p(u"stCondLst");
        start = made.get();
        cTn.insert(0, std::move(made));
    }
    const QString text = QString::number(delayMs);
    if (XElement* cond = pChild(start, u"cond"))
        cond->putAttr(u"delay", text);
    else
        start->append(m_names.p(u"cond", {{QStringLiteral("delay"), text}}));
}

// Stretches the durations and delays below the effect's child list. With ratio 1.5 an inner
// duration of 500 becomes 750 and an inner delay of 200 becomes 300. The effect's own p:cTn is
// outside that list, so the delay set by writeDelay is not scaled.
void PptxTimingWriter::scaleDurations(XElement& cTn, double ratio)
{
    XElement* list = pChild(&cTn, u"childTnLst");
    if (!list)
        return;
    for (XElement* e : list->descendants()) {
        if (isP(e, u"cTn")) {
            // A duration of 1 ms or less stays, since it marks an instant step and not a stretch
            // of time. Values that are no number stay too.
            if (const auto dur = inPlaceTime(e->attr(u"dur")); dur && *dur > 1)
                e->putAttr(u"dur", inPlaceScaled(*dur, ratio));
        } else if (isP(e, u"cond")) {
            if (const auto delay = inPlaceTime(e->attr(u"delay")); delay && *delay > 0)
                e->putAttr(u"delay", inPlaceScaled(*delay, ratio));
        }
    }
}

// Points each p:pRg under the node at the paragraphs' present positions: if the first and last now
// sit at 2 and 4, it writes st="2" end="4". An effect with no range, or with a lost one, is left
// alone.
void PptxTimingWriter::moveParagraphs(XElement& effectNode, const model::Effect& effect,
                                      const PptxModelTargets& targets)
{
    const auto range = inPlaceRange(effect, targets);
    if (!range)
        return;
    const QString first = QString::number(range->first);
    const QString last = QString::number(range->second);
    for (XElement* e : effectNode.descendants()) {
        if (!isP(e, u"pRg"))
            continue;
        e->putAttr(u"st", first);
        e->putAttr(u"end", last);
    }
}

// Trigger, delay, easing, reversal and repeat are not compared, because retime can write those
// into the old node. A changed duration is accepted only for effects of class file; for other
// classes it makes the effects differ.
bool PptxTimingWriter::sameButTiming(const model::Effect& old, const model::Effect& now)
{
    if (!(old.target == now.target) || old.effectClass != now.effectClass || old.preset != now.preset
        || old.params != now.params || !sameBehaviors(old.behaviors, now.behaviors))
        return false;
    return old.effectClass == model::EffectClass::file || old.durationMs == now.durationMs;
}

bool PptxTimingWriter::sameBehaviors(const std::vector<model::Behavior>& old, const std::vector<model::Behavior>& now)
{
    // Order counts: the same behaviours in another order are not the same.
    return old == now;
}

// True only for an effect that names paragraphs which can't be found any more. An effect on a
// whole object is never lost in this sense.
bool PptxTimingWriter::lostParagraphs(const model::Effect& effect, const PptxModelTargets& targets)
{
    return effect.target.firstParagraphKey && !inPlaceRange(effect, targets);
}

bool PptxTimingWriter::keepsOtherTiming(const XElement& slideRoot, const XElement& timing, const XElement* mainSequence)
{
    const XElement* list = PptxTiming::rootChildren(timing);
    if (!list)
        return PptxTiming::hasForeignInteractive(slideRoot);
    // mainSequence is the p:cTn inside the p:seq, while the root list holds the p:seq itself, so
    // the parent is what has to be compared.
    const XParent* mainSeq = mainSequence ? mainSequence->parent() : nullptr;
    for (const auto& child : list->childNodes())
        if (const XElement* e = child->tryAs<XElement>(); e && e != mainSeq)
            return true;
    return false;
}

int64_t PptxTimingWriter::maxTimeNodeId(const XElement& element)
{
    // Starting at 1 means a caller adding one gets at least 2, even when no node has a readable
    // id.
    int64_t largest = 1;
    for (const XElement* e : element.descendants())
        if (isP(e, u"cTn"))
            if (const auto id = parseLooseInt(e->attrView(u"id")))
                largest = std::max(largest, *id);
    return largest;
}

} // namespace pellavo::formats
