/*
 * Builds and edits the p:timing tree of a slide so that a media clip has a media node in the root
 * child list and a play command in the main sequence. forSlide gathers the clips whose shapes were
 * written and hands them to sync, which drops what points at missing shapes and then aligns
 * volume, looping and start with the model. carryOver lifts the media parts out of the tree, lets
 * a callback rewrite the rest and puts them back. Nodes made by the builders carry the id "0"
 * until renumberTimeNodes gives the finished tree its numbers, so renumbering has to come last.
 */
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/timing/pptx_timing.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_tree.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace pellavo::formats {

namespace {

using Attributes = XElement::AttributeList;

// Takes the first p:spTgt among the descendants, at whatever depth, so it serves media nodes and
// play calls alike. Null when the element targets no shape, which sync treats like a shape that is
// gone.
const XElement* mediaTimingTarget(const XElement& element)
{
    for (const XElement* e : element.descendants())
        if (isP(e, u"spTgt"))
            return e;
    return nullptr;
}

// The child of a p:cTn with that name, made and put in time node order when
// missing.
XElement& mediaTimingChildList(XElement& cTn, PptxNames& names)
{
    if (XElement* list = pChild(&cTn, u"childTnLst"))
        return *list;
    auto list = names.p(u"childTnLst");
    // The reference is taken before the pointer is moved into the tree; afterwards the list is
    // reached through the tree that holds it.
    XElement& made = *list;
    cTn.insertOrdered(std::move(list), PptxMediaTiming::timeNodeOrder());
    return made;
}

// Shared by timing and rootList, so a root made whole and a root repaired step by step come out
// alike. The nodeType matters here too: prune stops at a time node that has one.
Attributes rootTimeNodeAttributes()
{
    return {{QStringLiteral("id"), QStringLiteral("1")},
            {QStringLiteral("dur"), QStringLiteral("indefinite")},
            {QStringLiteral("restart"), QStringLiteral("never")},
            {QStringLiteral("nodeType"), QStringLiteral("tmRoot")}};
}

// p:cond of an event on the slide itself.
XElementPtr slideEventCondition(PptxNames& names, const QString& event, const QString& delay)
{
    return names.p(u"cond", {{QStringLiteral("evt"), event}, {QStringLiteral("delay"), delay}},
                   {names.p(u"tgtEl", {}, {names.p(u"sldTgt")})});
}

// The root list when every step of it exists; never makes one.
XElement* existingRootList(const XElement& root)
{
    return pChild(pChild(pChild(pChild(pChild(&root, u"timing"), u"tnLst"), u"par"), u"cTn"), u"childTnLst");
}

XElement* existingMainSequence(const XElement& root)
{
    // The tree is the caller's to edit; the lookup is only shared with the reader.
    return const_cast<XElement*>(PptxTiming::mainSequence(root));
}

// The cNvPr ids of the part's shapes.
QSet<QString> mediaTimingShapeIds(const XElement& root)
{
    // Taken from p:cSld alone, so an id that appears inside p:timing cannot vouch for itself. The
    // ids stay text, since they are compared with spid attributes.
    QSet<QString> ids;
    if (const XElement* commonData = pChild(&root, u"cSld"))
        for (const XElement* e : commonData->descendants())
            if (isP(e, u"cNvPr"))
                if (const auto id = e->attr(u"id"))
                    ids.insert(*id);
    return ids;
}

} // namespace

// ---------------------------------------------------------------- values

PptxMediaVolume PptxMediaTiming::volumeAttribute(double volume)
{
    // NaN counts as full volume, and std::clamp must not be reached with it. For example, 0.5
    // gives vol 50000 without mute, 1.7 gives 100000, and 0 or less gives 0 with mute set.
    const double v = std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 1.0);
    return PptxMediaVolume{int(std::round(v * 100000)), v == 0.0};
}

XOrder PptxMediaTiming::timeNodeOrder()
{
    // Static, so the list is built on the first call and outlives the calls that hand it out.
    // insertOrdered uses it to put a new childTnLst after the conditions of a p:cTn and before its
    // subTnLst.
    static const std::vector<XName> names = PptxOrder::presentationNames(
        {u"stCondLst", u"endCondLst", u"endSync", u"iterate", u"childTnLst", u"subTnLst"});
    return names;
}

// ---------------------------------------------------------------- builders

XElementPtr PptxMediaTiming::mediaNode(PptxNames& names, const QString& shapeId, const model::MediaObject& object,
                                       bool video)
{
    // Builds the p:video or p:audio node of the clip. It holds volume and looping but starts
    // nothing: its start condition has an indefinite delay, and the command made by call is what
    // plays the shape.
    const PptxMediaVolume volume = volumeAttribute(object.volume());
    Attributes timeNode{{QStringLiteral("id"), QStringLiteral("0")}};
    if (object.loop())
        timeNode.emplace_back(QStringLiteral("repeatCount"), QStringLiteral("indefinite"));
    timeNode.emplace_back(QStringLiteral("fill"), QStringLiteral("hold"));
    timeNode.emplace_back(QStringLiteral("display"), QStringLiteral("0"));
    auto cTn = names.p(u"cTn", std::move(timeNode),
                       {names.p(u"stCondLst", {}, {names.p(u"cond", {{QStringLiteral("delay"), QStringLiteral("indefinite")}})})});
    // Audio also ends on the slide's onStopAudio event; a video node gets no end condition. This
    // has to be appended before cTn is moved into the media node below.
    if (!video)
        cTn->append(names.p(u"endCondLst", {},
                            {slideEventCondition(names, QStringLiteral("onStopAudio"), QStringLiteral("0"))}));
    // Either mute or vol is written, not both. A volume of 0.25 gives vol="25000", a volume of 0
    // gives mute="1".
    const Attributes level = volume.mute ? Attributes{{QStringLiteral("mute"), QStringLiteral("1")}}
                                         : Attributes{{QStringLiteral("vol"), QString::number(volume.vol)}};
    return names.p(video ? u"video" : u"audio", {},
                   {names.p(u"cMediaNode", level,
                            {std::move(cTn),
                             names.p(u"tgtEl", {}, {names.p(u"spTgt", {{QStringLiteral("spid"), shapeId}})})})});
}

// The innermost of three nested groups: a media call effect holding the command that plays the
// shape from its beginning. The after flag sets just the nodeType, afterEffect or clickEffect;
// whether the call really starts without a click also depends on the click group around it.
XElementPtr PptxMediaTiming::call(PptxNames& names, const QString& shapeId, bool after)
{
    auto command = names.p(
        u"cmd", {{QStringLiteral("type"), QStringLiteral("call")}, {QStringLiteral("cmd"), QStringLiteral("playFrom(0.0)")}},
        {names.p(u"cBhvr", {},
                 {names.p(u"cTn", {{QStringLiteral("id"), QStringLiteral("0")},
                                   {QStringLiteral("dur"), QStringLiteral("1")},
                                   {QStringLiteral("fill"), QStringLiteral("hold")}}),
                  names.p(u"tgtEl", {}, {names.p(u"spTgt", {{QStringLiteral("spid"), shapeId}})})})});
    return names.p(
        u"par", {},
        {names.p(u"cTn",
                 {{QStringLiteral("id"), QStringLiteral("0")},
                  {QStringLiteral("presetID"), QStringLiteral("1")},
                  {QStringLiteral("presetClass"), QStringLiteral("mediacall")},
                  {QStringLiteral("presetSubtype"), QStringLiteral("0")},
                  {QStringLiteral("fill"), QStringLiteral("hold")},
                  {QStringLiteral("nodeType"), after ? QStringLiteral("afterEffect") : QStringLiteral("clickEffect")}},
                 {names.p(u"stCondLst", {}, {names.p(u"cond", {{QStringLiteral("delay"), QStringLiteral("0")}})}),
                  names.p(u"childTnLst", {}, {std::move(command)})})});
}

// The middle level: wraps an effect in a p:par that starts with no delay inside its click group.
// The result goes into a click group, either a new one from clickGroup or an existing one in
// addAutoCall.
XElementPtr PptxMediaTiming::stepGroup(PptxNames& names, XElementPtr node)
{
    return names.p(
        u"par", {},
        {names.p(u"cTn", {{QStringLiteral("id"), QStringLiteral("0")}, {QStringLiteral("fill"), QStringLiteral("hold")}},
                 {names.p(u"stCondLst", {}, {names.p(u"cond", {{QStringLiteral("delay"), QStringLiteral("0")}})}),
                  names.p(u"childTnLst", {}, {std::move(node)})})});
}

// The outer level, a direct child of the main sequence's list. Its indefinite delay waits for a
// click. With beginWith a second condition is added that fires when the time node of that id
// begins: beginWith "2" makes the group start together with node 2, without a click.
XElementPtr PptxMediaTiming::clickGroup(PptxNames& names, XElementPtr node, const std::optional<QString>& beginWith)
{
    auto conditions = names.p(u"stCondLst", {}, {names.p(u"cond", {{QStringLiteral("delay"), QStringLiteral("indefinite")}})});
    if (beginWith)
        conditions->append(names.p(u"cond", {{QStringLiteral("evt"), QStringLiteral("onBegin")},
                                             {QStringLiteral("delay"), QStringLiteral("0")}},
                                   {names.p(u"tn", {{QStringLiteral("val"), *beginWith}})}));
    return names.p(
        u"par", {},
        {names.p(u"cTn", {{QStringLiteral("id"), QStringLiteral("0")}, {QStringLiteral("fill"), QStringLiteral("hold")}},
                 {std::move(conditions), names.p(u"childTnLst", {}, {std::move(node)})})});
}

// ---------------------------------------------------------------- tree helpers

XElement& PptxMediaTiming::timing(XElement& root, PptxNames& names)
{
    // An existing element is returned as it stands, even when its inner steps are missing;
    // rootList fills those in.
    if (XElement* timing = pChild(&root, u"timing"))
        return *timing;
    auto timing = names.p(
        u"timing", {},
        {names.p(u"tnLst", {},
                 {names.p(u"par", {}, {names.p(u"cTn", rootTimeNodeAttributes(), {names.p(u"childTnLst")})})})});
    XElement& made = *timing;
    // Placed by the slide's child order, because p:timing has a fixed place among the children of
    // p:sld and extensions may already follow it.
    root.insertOrdered(std::move(timing), PptxOrder::slide());
    return made;
}

// Returns the child list of the root time node and makes whichever steps on the way are missing,
// one at a time, so that a partly built tree keeps what it has.
XElement& PptxMediaTiming::rootList(XElement& root, PptxNames& names)
{
    XElement& timingElement = timing(root, names);
    XElement* tnLst = pChild(&timingElement, u"tnLst");
    if (!tnLst) {
        auto made = names.p(u"tnLst");
        tnLst = made.get();
        // Put first, since the schema has p:tnLst before the build list in p:timing.
        timingElement.insert(0, std::move(made));
    }
    XElement* par = pChild(tnLst, u"par");
    if (!par) {
        auto made = names.p(u"par", {}, {names.p(u"cTn", rootTimeNodeAttributes())});
        par = made.get();
        tnLst->append(std::move(made));
    }
    XElement* cTn = pChild(par, u"cTn");
    if (!cTn) {
        auto made = names.p(u"cTn", rootTimeNodeAttributes());
        cTn = made.get();
        par->append(std::move(made));
    }
    return mediaTimingChildList(*cTn, names);
}

// Returns the p:cTn of the main sequence, not the p:seq around it. On both paths the time node has
// a childTnLst when this returns, and callers dereference that list without a test.
XElement& PptxMediaTiming::mainSequence(XElement& root, PptxNames& names)
{
    if (XElement* existing = existingMainSequence(root)) {
        mediaTimingChildList(*existing, names);
        return *existing;
    }
    // The ids 1 for the root and 2 for the sequence are set at once, so a group made before
    // renumbering can name the sequence as the node it begins with.
    auto cTn = names.p(u"cTn",
                       {{QStringLiteral("id"), QStringLiteral("2")},
                        {QStringLiteral("dur"), QStringLiteral("indefinite")},
                        {QStringLiteral("nodeType"), QStringLiteral("mainSeq")}},
                       {names.p(u"childTnLst")});
    XElement& made = *cTn;
    auto sequence = names.p(
        u"seq", {{QStringLiteral("concurrent"), QStringLiteral("1")}, {QStringLiteral("nextAc"), QStringLiteral("seek")}},
        {std::move(cTn),
         names.p(u"prevCondLst", {}, {slideEventCondition(names, QStringLiteral("onPrev"), QStringLiteral("0"))}),
         names.p(u"nextCondLst", {}, {slideEventCondition(names, QStringLiteral("onNext"), QStringLiteral("0"))})});
    // Goes ahead of the media nodes, which sync appends to the same list.
    rootList(root, names).insert(0, std::move(sequence));
    return made;
}

// Makes the call play when the slide is entered. If the first group of the sequence already starts
// by itself, the call becomes a step at its front; otherwise a new group that begins with the
// sequence is put before the others, so no click is spent on it.
void PptxMediaTiming::addAutoCall(XElement& root, PptxNames& names, XElementPtr call)
{
    XElement& sequence = mainSequence(root, names);
    XElement& list = *pChild(&sequence, u"childTnLst");
    if (XElement* first = list.firstElement(); first && groupStartsAutomatically(*first)) {
        if (XElement* groupNode = pChild(first, u"cTn")) {
            mediaTimingChildList(*groupNode, names).insert(0, stepGroup(names, std::move(call)));
            return;
        }
    }
    // The id is read from the tree because a sequence that came from a file can have another
    // number; "2" is what mainSequence gives a new one.
    const QString beginWith = sequence.attr(u"id").value_or(QStringLiteral("2"));
    list.insert(0, clickGroup(names, stepGroup(names, std::move(call)), beginWith));
}

// Removes the node and then each plain group this leaves empty. Taking out the sole call of a
// click group removes the call, its step group and the click group, and stops at the main
// sequence, whose time node has a nodeType.
void PptxMediaTiming::prune(XElement& node)
{
    XElement* current = &node;
    while (true) {
        XElement* parent = current->parent() ? current->parent()->tryAs<XElement>() : nullptr;
        // A node without a parent element is already out of the tree or is its top, so there is
        // nothing to remove it from.
        if (!parent)
            return;
        (void)parent->remove(*current);
        if (hasElementChild(parent))
            return;
        // An emptied child list of a plain group takes the group with it; the
        // main sequence and the root carry a nodeType and stay.
        XElement* timeNode = parent->parent() ? parent->parent()->tryAs<XElement>() : nullptr;
        XElement* group = timeNode && timeNode->parent() ? timeNode->parent()->tryAs<XElement>() : nullptr;
        if (!isP(parent, u"childTnLst") || !isP(timeNode, u"cTn") || timeNode->attr(u"nodeType")
            || !isP(group, u"par"))
            return;
        current = group;
    }
}

// Last step of an edit: clears what prune left behind in the root list and renumbers the rest.
// prune keeps an emptied main sequence, so it is removed here.
void PptxMediaTiming::tidy(XElement& root)
{
    XElement* list = existingRootList(root);
    if (!list)
        return;
    // Works on a copy of the element list, since sequences are removed from the list inside the
    // loop.
    for (XElement* sequence : list->elements(PptxNamespaces::p, u"seq").toVector())
        if (!hasElementChild(pChild(pChild(sequence, u"cTn"), u"childTnLst")))
            (void)list->remove(*sequence);
    XElement* timingElement = pChild(&root, u"timing");
    // With nothing left to play the whole p:timing goes. Otherwise the "0" ids of new nodes are
    // replaced by real ones.
    if (!hasElementChild(list))
        (void)root.remove(*timingElement);
    else
        PptxTimingWriter::renumberTimeNodes(*timingElement);
}

// ---------------------------------------------------------------- reconciling

XElement& PptxMediaTiming::forSlide(XElement& root, PptxNames& names, const model::Presentation& presentation,
                                    const model::Slide& slide, const ShapeIds& shapeIds)
{
    // A clip the part writer could not write has no shape to play: a node
    // for it would point at nothing (and the next reconciliation would drop it).
    const QSet<QString> written = mediaTimingShapeIds(root);
    std::vector<Entry> entries;
    for (const auto& object : presentation.objectsUnder(slide)) {
        if (object->type() != model::ObjectType::media)
            continue;
        const auto& media = object->as<model::MediaObject>();
        // A clip whose media item is not in the presentation cannot be told to be video or audio,
        // so it gets no entry.
        const auto item = presentation.find<model::MediaItem>(media.mediaId());
        if (!item)
            continue;
        QString shapeId = QString::number(shapeIds(media.id()));
        if (!written.contains(shapeId))
            continue;
        entries.push_back(Entry{&media, std::move(shapeId), item->mediaKind() == model::MediaKind::video});
    }
    // A slide without written clips skips sync altogether, so its timing is neither pruned nor
    // renumbered.
    if (!entries.empty())
        sync(root, names, entries);
    return root;
}

// Brings the tree in line with the entries and tells whether it changed anything. Leftovers of
// missing shapes go first; then each clip gets its media node and its call. Running it again on a
// tree that already agrees leaves the tree alone, renumbering included.
bool PptxMediaTiming::sync(XElement& root, PptxNames& names, const std::vector<Entry>& entries)
{
    bool changed = false;
    if (XElement* timingElement = pChild(&root, u"timing")) {
        const QSet<QString> shapes = mediaTimingShapeIds(root);
        // Held, so that what a prune takes down stays readable (and parentless).
        std::vector<XElementPtr> snapshot;
        // Just media nodes and play calls are gathered, so other animations are not judged here.
        for (XElement* e : timingElement->descendants())
            if (PptxTiming::isMediaNode(*e) || isCall(*e))
                snapshot.emplace_back(e);
        for (const XElementPtr& e : snapshot) {
            const XElement* target = mediaTimingTarget(*e);
            const auto spid = target ? target->attr(u"spid") : std::nullopt;
            // Kept when its shape exists. A node without a parent was already taken down, so it is
            // skipped as well.
            if ((spid && shapes.contains(*spid)) || !e->parent())
                continue;
            prune(*e);
            changed = true;
        }
    }

    for (const Entry& entry : entries) {
        const model::MediaObject& object = *entry.object;
        const PptxMediaVolume volume = volumeAttribute(object.volume());
        if (XElement* node = mediaNodeFor(root, entry.shapeId)) {
            XElement& mediaData = *pChild(node, u"cMediaNode");
            const double stated = PptxMediaTiming::volume(mediaData.attr(u"vol"), mediaData.attr(u"mute"));
            // Compared on the file's scale of 100000 steps, so that rounding alone is no change: a
            // model volume of 0.333333 is held as 33333 and compared as 0.33333.
            if (stated != (volume.mute ? 0.0 : volume.vol / 100000.0)) {
                if (volume.mute) {
                    mediaData.putAttr(u"mute", QStringLiteral("1"));
                } else {
                    // The mute attribute has to be taken off, or the clip would stay silent
                    // whatever vol says.
                    mediaData.putAttr(u"mute", std::nullopt);
                    mediaData.putAttr(u"vol", QString::number(volume.vol));
                }
                changed = true;
            }
            // Looping means exactly repeatCount="indefinite". A clip that does not loop keeps a
            // finite count found in the file, because both sides of the comparison are then false.
            if (XElement* timeNode = pChild(&mediaData, u"cTn");
                timeNode && (timeNode->attr(u"repeatCount") == u"indefinite") != object.loop()) {
                timeNode->putAttr(u"repeatCount",
                                  object.loop() ? std::optional<QString>(QStringLiteral("indefinite")) : std::nullopt);
                changed = true;
            }
        } else {
            rootList(root, names).append(mediaNode(names, entry.shapeId, object, entry.video));
            changed = true;
        }

        std::vector<XElement*> automatic;
        std::vector<XElement*> onClick;
        // Looked up anew for each entry, since the work on an earlier clip may have made the
        // sequence.
        const XElement* sequence = PptxTiming::mainSequence(root);
        for (XElement* existing : calls(root, entry.shapeId))
            (startsAutomatically(sequence, *existing) ? automatic : onClick).push_back(existing);

        if (object.start() == model::MediaStart::onEnter) {
            // Already as wanted: at least one automatic call and no click call. Skipping here
            // leaves changed as it was.
            if (!automatic.empty() && onClick.empty())
                continue;
            // Calls of the wrong kind are pruned rather than converted, because the way a call
            // starts is also set by the groups around it.
            for (XElement* stale : onClick)
                prune(*stale);
            if (automatic.empty())
                addAutoCall(root, names, call(names, entry.shapeId, true));
            changed = true;
        } else {
            if (automatic.empty() && !onClick.empty())
                continue;
            for (XElement* stale : automatic)
                prune(*stale);
            if (onClick.empty()) {
                // A call on click goes to the end of the sequence, so the clicks of existing
                // effects keep their order.
                XElement& main = mainSequence(root, names);
                pChild(&main, u"childTnLst")
                    ->append(clickGroup(names, stepGroup(names, call(names, entry.shapeId, false))));
            }
            changed = true;
        }
    }

    if (changed)
        tidy(root);
    return changed;
}

// Keeps the media timing across a rewrite of the other animations. Calls and media nodes are held
// by pointer while they are out of the tree, so the callback may replace p:timing without losing
// them.
void PptxMediaTiming::carryOver(XElement& root, PptxNames& names, const Rewrite& rewrite)
{
    if (!pChild(&root, u"timing")) {
        rewrite();
        return;
    }
    // Pruning a call may empty the group that made the next one automatic, so
    // every call is judged before any is taken out.
    std::vector<std::pair<XElementPtr, bool>> keptCalls;
    if (const XElement* sequence = PptxTiming::mainSequence(root)) {
        for (XElement* e : sequence->descendants())
            if (isCall(*e))
                keptCalls.emplace_back(XElementPtr(e), startsAutomatically(sequence, *e));
        for (auto& [kept, automatic] : keptCalls)
            prune(*kept);
    }
    std::vector<XElementPtr> keptNodes;
    if (XElement* list = existingRootList(root)) {
        for (const auto& child : list->children()) {
            XElement* e = child->tryAs<XElement>();
            // Takes just direct children of the root list: media nodes and the sequences that
            // belong to media. They are removed in a second loop, so the children are not changed
            // while being walked.
            if (e && (PptxTiming::isMediaNode(*e) || PptxTiming::isMediaSequence(*e)))
                keptNodes.emplace_back(e);
        }
        for (const auto& kept : keptNodes)
            (void)list->remove(*kept);
    }

    rewrite();

    // With nothing to put back, the result of the rewrite stands as it is and is not renumbered
    // here.
    if (keptCalls.empty() && keptNodes.empty())
        return;
    // What is kept is the call without its old groups, so new ones are made around it, according
    // to the verdict reached before the pruning.
    for (auto& [kept, automatic] : keptCalls) {
        if (automatic) {
            addAutoCall(root, names, std::move(kept));
        } else {
            XElement& main = mainSequence(root, names);
            pChild(&main, u"childTnLst")->append(clickGroup(names, stepGroup(names, std::move(kept))));
        }
    }
    // rootList makes the root again if the rewrite left none, which also guarantees the p:timing
    // that the renumbering below dereferences.
    XElement& list = rootList(root, names);
    for (auto& kept : keptNodes)
        list.append(std::move(kept));
    PptxTimingWriter::renumberTimeNodes(*pChild(&root, u"timing"));
}

} // namespace pellavo::formats
