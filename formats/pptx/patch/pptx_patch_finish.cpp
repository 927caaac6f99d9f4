// The end of a patch: the package edit, and the anchors the next save into
// the same file starts from.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/package.h"
#include "formats/xml/xml_source.h"
#include "formats/xml/xml_write.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pellavo::formats {

namespace {

constexpr char kPartDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The entity whose text a text id belongs to.
QString finishTextOwner(const QString& textId)
{
    if (textId.startsWith(QStringLiteral("notes:")))
        return textId.mid(6);
    const qsizetype cell = textId.indexOf(QStringLiteral("#cell:"));
    return cell < 0 ? textId : textId.left(cell);
}

// The document a node's tree hangs from, or null for a detached node.
const XNode* documentOf(const XElement* element)
{
    const XNode* top = element;
    while (top->parent())
        top = top->parent();
    return top->is<XDocument>() ? top : nullptr;
}

// Where the elements of a part read from the anchored text went in the text
// written from its working tree: the anchored elements by their places in the
// text both trees were read from, the working tree's own by identity.
class WrittenPlaces {
public:
    // anchored: the document of the tree as opened, null once it went. Takes
    // the places written, whose memory goes before the places are sorted.
    WrittenPlaces(const XNode* anchored, const XmlPart& working, XWrittenPlaces&& written)
        : m_anchored(anchored), m_working(&working.document())
    {
        m_text = &working.document().source();
        if (const XElement* root = working.root())
            m_text = &root->source();
        // A part of a huge slide writes hundreds of thousands of elements:
        // sorted arrays sized once cost a fraction of hashed nodes each. An
        // element copied whole is found by its span alone, so only those
        // rebuilt are listed by their starts.
        size_t rebuilt = 0;
        size_t whole = 0;
        for (const auto& [element, at] : written.places) {
            if (element->start() < 0 || &element->source() != m_text)
                continue;
            ++(element->unchanged() ? whole : rebuilt);
        }
        m_byStart.reserve(rebuilt);
        m_whole.reserve(whole);
        for (const auto& [element, at] : written.places) {
            if (element->start() < 0 || &element->source() != m_text)
                m_made.emplace(element, at);
            else if (element->unchanged())
                m_whole.push_back({element->start(), element->end(), at});
            else
                m_byStart.push_back({element->start(), at});
        }
        std::vector<XWrittenPlaces::Place>().swap(written.places);
        // Stable, so that of one stretch written twice the first stays first.
        std::stable_sort(m_byStart.begin(), m_byStart.end(),
                         [](const Place& a, const Place& b) { return a.start < b.start; });
        for (size_t i = 1; i < m_byStart.size(); ++i)
            if (m_byStart[i].start == m_byStart[i - 1].start)
                m_sound = false; // one stretch written twice
        std::sort(m_whole.begin(), m_whole.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
        for (size_t i = 1; i < m_whole.size(); ++i)
            if (m_whole[i].start < m_whole[i - 1].end)
                m_sound = false;
        // Written rebuilt and copied whole too.
        for (const Place& place : m_byStart) {
            const auto span = std::lower_bound(m_whole.begin(), m_whole.end(), place.start,
                                               [](const Span& s, int64_t start) { return s.start < start; });
            if (span != m_whole.end() && span->start == place.start)
                m_sound = false;
        }
    }

    [[nodiscard]] bool sound() const { return m_sound; }
    // The text the working tree was read from.
    [[nodiscard]] const XSource* text() const { return m_text; }
    // Whether the element lies in either tree of the part.
    [[nodiscard]] bool holds(const XNode* document) const
    {
        return document && (document == m_anchored || document == m_working);
    }
    [[nodiscard]] bool isWorking(const XNode* document) const { return document == m_working; }

    // The element's offset in the written text; none when it was not written.
    [[nodiscard]] std::optional<int64_t> placeOf(const XElement* element, bool working) const
    {
        if (working) {
            if (const auto made = m_made.find(element); made != m_made.end())
                return made->second;
        }
        return placeOfStart(element->start());
    }

    // The offset in the written text of the element that started at `start`
    // in the text the part was read from; none when it was not written.
    [[nodiscard]] std::optional<int64_t> placeOfStart(int64_t start) const
    {
        if (start < 0)
            return std::nullopt;
        if (const auto at = std::lower_bound(m_byStart.begin(), m_byStart.end(), start,
                                             [](const Place& place, int64_t s) { return place.start < s; });
            at != m_byStart.end() && at->start == start)
            return at->at;
        // An element copied whole, or inside one: as far into it as in the
        // source.
        auto after = std::upper_bound(m_whole.begin(), m_whole.end(), start,
                                      [](int64_t s, const Span& span) { return s < span.start; });
        if (after == m_whole.begin())
            return std::nullopt;
        const Span& span = *(after - 1);
        if (start >= span.end)
            return std::nullopt;
        return span.at + (start - span.start);
    }

private:
    struct Place {
        int64_t start;
        int64_t at;
    };
    struct Span {
        int64_t start;
        int64_t end;
        int64_t at;
    };
    const XNode* m_anchored;
    const XNode* m_working;
    const XSource* m_text = nullptr;
    std::unordered_map<const XElement*, int64_t> m_made;
    std::vector<Place> m_byStart; // the elements rebuilt, by start
    std::vector<Span> m_whole;    // the elements copied whole, by start
    bool m_sound = true;
};

// Hands the pages of a large tree just let go back to the system before the
// bytes written in its place are made: they would stay with the allocator,
// in the arenas of the threads that read it, and the new bytes and the next
// read of the part take fresh pages of their own.
void returnFreedPages(int64_t textUnits)
{
#if defined(__GLIBC__)
    if (textUnits >= Utf8TextDecoder::kNarrowFrom)
        malloc_trim(0);
#else
    (void)textUnits;
#endif
}

// The element starting at `at` in a tree read from the text, or null.
const XElement* elementAt(const XElement* root, int64_t at)
{
    const XElement* element = root;
    while (element && element->start() != at) {
        if (element->start() > at || element->end() <= at)
            return nullptr;
        const XElement* inside = nullptr;
        for (const auto& child : element->childNodes()) {
            const auto* e = child->tryAs<XElement>();
            if (e && e->start() <= at && at < e->end()) {
                inside = e;
                break;
            }
        }
        element = inside;
    }
    return element;
}

using AnchorMap = PptxAnchors::WrittenAnchor::Map;
using ParagraphAnchors = std::vector<std::pair<int, const XElement*>>;
// The keys of the anchors that found no element, by map.
using LostAnchors = std::array<std::set<QString>, 4>;

// Calls visit(map, key, index, element) for every anchor: the elements, the
// text bodies, the styles, then each body's paragraphs.
template <class Visit>
void forEachAnchor(const PptxAnchors& anchors, const Visit& visit)
{
    for (const auto& [key, element] : anchors.elements)
        visit(AnchorMap::element, key, uint32_t(0), element);
    for (const auto& [key, element] : anchors.textBodies)
        visit(AnchorMap::textBody, key, uint32_t(0), element);
    for (const auto& [key, element] : anchors.styles)
        visit(AnchorMap::style, key, uint32_t(0), element);
    for (const auto& [key, list] : anchors.paragraphs)
        for (size_t i = 0; i < list.size(); ++i)
            visit(AnchorMap::paragraph, key, uint32_t(i), list[i].second);
}

// The map of the anchors of one element each: elements, text bodies or styles.
template <class Anchors>
auto& singleAnchors(Anchors& anchors, AnchorMap map)
{
    return map == AnchorMap::element ? anchors.elements : map == AnchorMap::textBody ? anchors.textBodies : anchors.styles;
}

// Whether the anchor stands empty in `anchors`, waiting for its element.
bool waitsForPlace(const PptxAnchors& anchors, const PptxAnchors::WrittenAnchor& anchor)
{
    if (anchor.map == AnchorMap::paragraph) {
        const auto* list = anchors.paragraphs.find(anchor.key);
        return list && anchor.index < list->size() && !(*list)[anchor.index].second;
    }
    const auto* value = singleAnchors(anchors, anchor.map).find(anchor.key);
    return value && !*value;
}

// Points the anchor, which stands in `anchors`, at `element`.
void putAnchor(PptxAnchors& anchors, const PptxAnchors::WrittenAnchor& anchor, const XElement* element)
{
    if (anchor.map != AnchorMap::paragraph) {
        singleAnchors(anchors, anchor.map).put(anchor.key, element);
        return;
    }
    ParagraphAnchors kept = *std::as_const(anchors.paragraphs).find(anchor.key);
    kept[anchor.index].second = element;
    anchors.paragraphs.put(anchor.key, std::move(kept));
}

// Takes the lost anchors out of their maps.
void dropLost(PptxAnchors& anchors, const LostAnchors& lost)
{
    const auto drop = [&lost](auto& map, AnchorMap kind) {
        const std::set<QString>& keys = lost[size_t(kind)];
        if (!keys.empty())
            map.eraseIf([&keys](const QString& key) { return keys.count(key) != 0; });
    };
    drop(anchors.elements, AnchorMap::element);
    drop(anchors.textBodies, AnchorMap::textBody);
    drop(anchors.styles, AnchorMap::style);
    drop(anchors.paragraphs, AnchorMap::paragraph);
}

// Empties every anchor whose element `in` holds, keeping its key: the element
// goes, and the anchor waits for its place.
template <class In>
void clearAnchorsIn(PptxAnchors& anchors, const In& in)
{
    for (auto* map : {&anchors.elements, &anchors.textBodies, &anchors.styles})
        for (const auto& [key, element] : std::as_const(*map))
            if (in(element))
                map->put(key, nullptr);
    for (const auto& [key, list] : std::as_const(anchors.paragraphs)) {
        if (std::none_of(list.begin(), list.end(), [&in](const auto& p) { return in(p.second); }))
            continue;
        auto kept = list;
        for (auto& p : kept)
            if (in(p.second))
                p.second = nullptr;
        anchors.paragraphs.put(key, std::move(kept));
    }
}

// A body's paragraph anchors, each element taken to `to(element)`.
template <class List, class To>
ParagraphAnchors paragraphsTo(const List& list, const To& to)
{
    ParagraphAnchors kept;
    kept.reserve(list.size());
    for (const auto& [key, element] : list)
        kept.emplace_back(key, to(element));
    return kept;
}

// A relationships part left without relationships: not written.
bool isEmptyRelationships(const QString& name, const XElement& root)
{
    return name.endsWith(QStringLiteral(".rels")) && !root.firstElement();
}

// Puts into `part` the place in its source text of every anchor of `opened`
// into the part whose tree is `document`; false when one of them has none.
bool placeAnchors(const PptxAnchors& opened, const XNode* document, PptxAnchors::WrittenPart& part)
{
    bool placed = true;
    forEachAnchor(opened, [&](AnchorMap map, const QString& key, uint32_t index, const XElement* element) {
        if (!element || documentOf(element) != document)
            return;
        if (element->start() < 0)
            placed = false;
        else
            part.anchors.push_back({map, index, key, element->start(), element->name()});
    });
    return placed;
}

// The anchors of `next` into a part written with its places, each at its
// place in the written text, with those of the part's tree as opened
// (`released`, when that tree went) that still wait for an element; none when
// one of them has no place there.
std::optional<PptxAnchors::WrittenPart> writtenAnchors(const PptxAnchors& next, const QString& name,
                                                       const WrittenPlaces& places,
                                                       const PptxAnchors::WrittenPart* released)
{
    PptxAnchors::WrittenPart part{name, {}};
    bool placed = true;
    forEachAnchor(next, [&](AnchorMap map, const QString& key, uint32_t index, const XElement* element) {
        if (!placed || !element)
            return;
        const XNode* document = documentOf(element);
        if (!document) {
            // A detached element of the working tree would not outlive it.
            if (&element->source() == places.text())
                placed = false;
            return;
        }
        if (!places.holds(document))
            return;
        const auto at = places.placeOf(element, places.isWorking(document));
        if (!at) {
            placed = false;
            return;
        }
        part.anchors.push_back({map, index, key, *at, element->name()});
    });
    if (placed && released) {
        for (const PptxAnchors::WrittenAnchor& anchor : released->anchors) {
            if (!waitsForPlace(next, anchor))
                continue;
            const auto at = places.placeOfStart(anchor.at);
            if (!at) {
                placed = false;
                break;
            }
            part.anchors.push_back({anchor.map, anchor.index, anchor.key, *at, anchor.name});
        }
    }
    if (!placed)
        return std::nullopt;
    return part;
}

} // namespace

// What the steps of finish() share: the parts written and how their anchors
// go over, and the next anchors as they are made.
struct PptxPatcher::Finishing {
    explicit Finishing(const PptxAnchors& base) : base(base) {}

    // The part of the written parts an anchored element lies in, if any.
    [[nodiscard]] const QString* writtenPartOf(const XElement* element) const
    {
        if (written.empty() || !element)
            return nullptr;
        const XNode* document = documentOf(element);
        for (const auto& [name, places] : written)
            if (places.holds(document))
                return &name;
        return nullptr;
    }
    // A new part's element as its part was read back.
    [[nodiscard]] const XElement* movedOf(const XElement* element) const
    {
        const auto found = moved.find(element);
        return found == moved.end() ? element : found->second;
    }

    const PptxAnchors& base;
    // Changed parts written recording where their elements went.
    std::map<QString, WrittenPlaces> written;
    // The parts whose tree as opened went, with the places of its anchors.
    std::map<QString, PptxAnchors::WrittenPart> released;
    // Released parts whose written text cannot hold their anchors: those go
    // over to the working tree once the next anchors are made.
    std::vector<std::pair<PptxAnchors::WrittenPart, const XmlPart*>> unplaced;
    // Written parts whose working tree let its text go (see XmlPart::utf8BytesWithoutText).
    std::set<QString> textAway;
    // New parts as read back, and their elements paired from the trees written.
    std::vector<std::pair<QString, std::shared_ptr<XmlPart>>> reread;
    PptxAnchors::ElementPairs moved;
    std::shared_ptr<PptxAnchors> next = std::make_shared<PptxAnchors>();
    // Trees read again to take anchors over to working trees.
    std::vector<std::shared_ptr<XmlPart>> readAgain;
};

void PptxPatcher::finish()
{
    dropUnreferenced();
    // A relationships part that ends up empty is not written; its Override
    // must not stay behind naming a part the package does not have.
    for (const auto& [name, root] : m_newParts) {
        if (isEmptyRelationships(name, *root))
            removeOverride(name);
    }
    Finishing work(*m_baselineAnchors);
    writeChangedParts(work);
    writeRemovedAndNewParts(work);
    carryPartsOver(work);
    carryAnchorsOver(work);
    for (const auto& [starts, working] : work.unplaced)
        moveAnchorsToWorking(work, starts, *working);
    for (const auto& written : work.written)
        settleWrittenPart(work, written.first);
    leaveEarlyPartsUnsettled(work);
    m_anchors = std::move(work.next);
}

// A changed part whose working tree was read from the anchored text is
// written recording where its elements went: the next anchors are taken
// over to the written text as it is read back, and the working tree goes
// with this patch instead of being paired whole to carry them.
//
// The tree as opened is let go first: the working tree writes from the
// text both were read from, and a part as large as a slide of a quarter
// of a million shapes would otherwise hold both trees, the text and the
// new bytes at once.
void PptxPatcher::writeChangedParts(Finishing& work)
{
    PackageEdit& edit = *m_edit;
    for (const auto& [name, part] : m_parts) {
        if (isRemoved(name) || !part->changed())
            continue;
        m_report.replaced.insert(name);
        // A slide whose tree as opened went when the patch opened it.
        const auto early = m_early.find(name);
        const auto* anchored = early == m_early.end() ? work.base.parts.find(name) : nullptr;
        if ((early != m_early.end() || (anchored && (*anchored)->root() && m_lazyRoots.count((*anchored)->root())))
            && part->source().encoding == XmlEncoding::utf8) {
            const XNode* opened = anchored ? &(*anchored)->document() : nullptr;
            std::optional<PptxAnchors::WrittenPart> starts =
                anchored ? releaseOpened(name) : std::optional<PptxAnchors::WrittenPart>(early->second.starts);
            if (starts && anchored) {
                opened = nullptr;
                returnFreedPages(part->source().units().size());
            }
            XWrittenPlaces places;
            // Once the tree as opened went, the working tree goes with this
            // patch when its anchors find their places in the written text:
            // its text need not be held beside the bytes written from it.
            const bool withoutText = starts && part->writesWithoutText();
            edit.replace(name, withoutText ? part->utf8BytesWithoutText(places) : part->utf8Bytes(places));
            WrittenPlaces found(opened, *part, std::move(places));
            if (withoutText && !found.sound())
                part->restoreText(); // the next anchors go over to the working tree
            else if (withoutText)
                work.textAway.insert(name);
            if (found.sound())
                work.written.emplace(name, std::move(found));
            if (starts && found.sound())
                work.released.emplace(name, std::move(*starts));
            else if (starts)
                work.unplaced.emplace_back(std::move(*starts), part.get());
        } else {
            edit.replace(name, part->bytes());
        }
    }
}

void PptxPatcher::writeRemovedAndNewParts(Finishing& work)
{
    PackageEdit& edit = *m_edit;
    // Removals go first: a part may come back under a removed name (a
    // relationships part made anew), and adding it needs the name free.
    for (const QString& name : m_removedParts) {
        edit.remove(edit.existingName(name));
        m_report.removed.insert(name);
    }

    // New parts are read back at once, so that the next save pairs anchors
    // that point into a tree with source positions.
    for (const auto& [name, root] : m_newParts) {
        if (isEmptyRelationships(name, *root))
            continue;
        const QByteArray bytes = root->toXmlUtf8(kPartDeclaration);
        edit.add(name, bytes);
        m_report.added.insert(name);
        auto part = std::make_shared<XmlPart>(XmlPart::parse(name, bytes, m_package.limits()));
        PptxAnchors::pairTrees(*root, *part->root(), work.moved);
        work.reread.emplace_back(name, std::move(part));
    }

    for (const auto& [name, part] : m_restoredParts) {
        edit.add(name, part->changed() ? part->bytes() : part->sourceBytes());
        m_report.added.insert(name);
    }
}

// The next anchors start as copies of the last ones (shared until changed),
// so their cost follows what the patch touched, not the deck.
void PptxPatcher::carryPartsOver(Finishing& work)
{
    const PptxAnchors& base = work.base;
    PptxAnchors& next = *work.next;
    next.parts = base.parts;
    next.parts.eraseIf([this](const QString& name) { return isRemoved(name); });
    for (const auto& [name, part] : m_parts) {
        if (!isRemoved(name))
            next.parts.put(name, part);
    }
    for (const auto& [name, part] : work.reread) {
        if (!name.endsWith(QStringLiteral(".rels")))
            next.parts.put(name, part);
    }
    for (const auto& [name, part] : m_restoredParts) {
        if (!name.endsWith(QStringLiteral(".rels")))
            next.parts.put(name, part);
    }

    next.heldTrees = base.heldTrees;
    next.retiredParts = base.retiredParts;
    next.retiredParts.insert(m_removedParts.begin(), m_removedParts.end());

    for (const auto& [slideId, retired] : base.retiredSlides) {
        if (!m_current.find<model::Slide>(slideId))
            next.retiredSlides.put(slideId, retired);
    }
    for (const auto& [slideId, parts] : m_removedSlides) {
        if (auto retired = retireSlide(slideId, parts.first, parts.second))
            next.retiredSlides.put(slideId, std::move(*retired));
    }
    trimRetiredSlides(next.retiredSlides);
}

const XElement* PptxPatcher::workingOrSelf(const XElement* element)
{
    const XElement* paired = pairedOf(element);
    return paired ? paired : element;
}

template <class Moves>
void PptxPatcher::toWorkingCounterparts(OrderedTextMap<const XElement*>& map, const Moves& moves)
{
    for (const auto& [key, element] : std::as_const(map)) {
        if (!moves(element))
            continue;
        if (XElement* paired = pairedOf(element); paired && paired != element)
            map.put(key, paired);
    }
}

void PptxPatcher::carryAnchorsOver(Finishing& work)
{
    const PptxAnchors& base = work.base;
    PptxAnchors& next = *work.next;
    // Elements of the parts this patch opened move over to the working trees;
    // the rest stay where they are.
    const auto remap = [this, &work](OrderedTextMap<const XElement*>& map) {
        if (!m_working.empty())
            toWorkingCounterparts(map, [&work](const XElement* e) { return e && !work.writtenPartOf(e); });
    };
    next.elements = base.elements;
    if (!m_removedIds.empty() || !m_newElements.empty())
        next.elements.eraseIf(
            [this](const QString& id) { return m_removedIds.count(id) != 0 || m_newElements.contains(id); });
    remap(next.elements);
    for (const auto& [id, element] : m_newElements)
        next.elements.put(id, work.movedOf(element.get()));
    next.partOf = base.partOf;
    if (!m_removedIds.empty())
        next.partOf.eraseIf([this](const QString& id) { return m_removedIds.count(id) != 0; });
    for (const auto& [id, part] : m_newPartOf)
        next.partOf.put(id, part);
    next.notesParts = base.notesParts;
    if (!m_removedIds.empty() || !m_removedParts.empty())
        next.notesParts.eraseIf([this, &base](const QString& slideId) {
            return m_removedIds.count(slideId) != 0 || isRemoved(*base.notesParts.find(slideId));
        });
    for (const auto& [slideId, part] : m_newNotes)
        next.notesParts.put(slideId, part);

    const auto stale = [this](const QString& textId) {
        return m_staleText.count(textId) || m_removedIds.count(finishTextOwner(textId));
    };
    const bool anyStale = !m_staleText.empty() || !m_removedIds.empty();
    next.textBodies = base.textBodies;
    if (anyStale || !m_newBodies.empty())
        next.textBodies.eraseIf(
            [&](const QString& textId) { return stale(textId) || m_newBodies.contains(textId); });
    remap(next.textBodies);
    for (const auto& [textId, body] : m_newBodies)
        next.textBodies.put(textId, work.movedOf(body.get()));
    next.paragraphs = base.paragraphs;
    if (anyStale || !m_newParagraphs.empty())
        next.paragraphs.eraseIf(
            [&](const QString& textId) { return stale(textId) || m_newParagraphs.contains(textId); });
    if (!m_working.empty()) {
        const auto toWorking = [this](const XElement* element) { return workingOrSelf(element); };
        for (const auto& [textId, paragraphs] : base.paragraphs) {
            // The paragraphs of a body lie in one part: the first tells
            // whether the patch opened it.
            if (paragraphs.empty() || !paragraphs.front().second || work.writtenPartOf(paragraphs.front().second)
                || workingOrSelf(paragraphs.front().second) == paragraphs.front().second
                || !next.paragraphs.contains(textId))
                continue;
            next.paragraphs.put(textId, paragraphsTo(paragraphs, toWorking));
        }
    }
    for (const auto& [textId, paragraphs] : m_newParagraphs)
        next.paragraphs.put(textId,
                            paragraphsTo(paragraphs, [&work](const XElementPtr& e) { return work.movedOf(e.get()); }));
    next.mediaEntries = base.mediaEntries;
    for (const auto& [mediaId, entry] : m_newMedia)
        next.mediaEntries.put(mediaId, entry);
    next.styles = base.styles;
    remap(next.styles);

    next.presentationPart = base.presentationPart;
    next.viewPropsPart = base.viewPropsPart;
    next.inventory = base.inventory;
    next.corePropertiesPart = m_newCoreProperties ? m_newCoreProperties : base.corePropertiesPart;
    next.notesMasterPart = m_newNotesMaster ? m_newNotesMaster : base.notesMasterPart;
}

// The anchors of a part whose tree as opened went, taken over to the working
// tree through a tree read anew from the text both came from: elements read
// from one text sit at the same places in both. An anchor without a
// counterpart goes.
void PptxPatcher::moveAnchorsToWorking(Finishing& work, const PptxAnchors::WrittenPart& starts,
                                       const XmlPart& working)
{
    PptxAnchors& next = *work.next;
    auto again = std::make_shared<XmlPart>(
        XmlPart::parse(working.entryName(), working.source(), working.keptBytes(), m_package.limits()));
    PptxAnchors::pairTrees(*again->root(), *working.root(), m_working, true);
    m_lazyRoots.insert(again->root());
    LostAnchors lost;
    for (const PptxAnchors::WrittenAnchor& anchor : starts.anchors) {
        const XElement* was = elementAt(again->root(), anchor.at);
        XElement* now = was && was->name() == anchor.name ? pairedOf(was) : nullptr;
        if (!waitsForPlace(next, anchor))
            continue;
        if (now)
            putAnchor(next, anchor, now);
        else
            lost[size_t(anchor.map)].insert(anchor.key);
    }
    dropLost(next, lost);
    work.readAgain.push_back(std::move(again));
}

// The anchors into a part written with its places wait for the written text;
// where one cannot be placed, the part's anchors go over to the working tree
// after all.
void PptxPatcher::settleWrittenPart(Finishing& work, const QString& name)
{
    const WrittenPlaces& places = work.written.find(name)->second;
    PptxAnchors& next = *work.next;
    const auto releasedPart = work.released.find(name);
    const bool wasReleased = releasedPart != work.released.end();
    std::optional<PptxAnchors::WrittenPart> part =
        writtenAnchors(next, name, places, wasReleased ? &releasedPart->second : nullptr);
    if (part) {
        // Elements of the working tree are not pointed at once it goes.
        clearAnchorsIn(next, [&places](const XElement* e) { return e && places.isWorking(documentOf(e)); });
        if (wasReleased)
            next.parts.eraseIf([&name](const QString& held) { return held == name; });
        else
            next.parts.put(name, *work.base.parts.find(name));
        next.unsettled.push_back(std::move(*part));
        return;
    }
    if (wasReleased) {
        XmlPart& working = **m_parts.find(name);
        // The anchors go over to the working tree, read again from its text.
        if (work.textAway.count(name))
            working.restoreText();
        moveAnchorsToWorking(work, releasedPart->second, working);
    }
    const auto inPart = [&places](const XElement* element) {
        return element && places.holds(documentOf(element));
    };
    for (auto* map : {&next.elements, &next.textBodies, &next.styles})
        toWorkingCounterparts(*map, inPart);
    const auto toWorking = [this](const XElement* element) { return workingOrSelf(element); };
    for (const auto& [key, list] : std::as_const(next.paragraphs)) {
        if (list.empty() || !inPart(list.front().second) || workingOrSelf(list.front().second) == list.front().second)
            continue;
        next.paragraphs.put(key, paragraphsTo(list, toWorking));
    }
}

// A slide let go early that the patch left as it was is not written: its
// anchors wait at their places in its text, to be settled over the written
// package like those of the parts written.
void PptxPatcher::leaveEarlyPartsUnsettled(Finishing& work)
{
    for (const auto& entry : m_early) {
        // Named, not bound: the lambda below captures the name.
        const QString& name = entry.first;
        const auto* part = m_parts.find(name);
        if (isRemoved(name) || (part && (*part)->changed()))
            continue;
        work.next->parts.eraseIf([&name](const QString& held) { return held == name; });
        work.next->unsettled.push_back(entry.second.starts);
    }
}

std::optional<PptxAnchors::WrittenPart> PptxPatcher::releaseOpened(const QString& partName)
{
    auto& opened = *std::const_pointer_cast<PptxAnchors>(m_baselineAnchors);
    const auto* held = opened.parts.find(partName);
    if (!held || !*held || !(*held)->root())
        return std::nullopt;
    const XNode* document = &(*held)->document();
    const auto in = [document](const XElement* element) { return element && documentOf(element) == document; };
    PptxAnchors::WrittenPart part{partName, {}};
    bool placed = placeAnchors(opened, document, part);
    // A slide kept for an undone deletion holds its tree as opened as well.
    for (const auto& [slideId, retired] : opened.retiredSlides)
        if (retired.slideXml.get() == held->get() || retired.notesXml.get() == held->get())
            placed = false;
    if (!placed)
        return std::nullopt;

    // Nothing of this patch may point into the tree once it goes.
    const XElement* root = (*held)->root();
    std::erase_if(m_working, [&in](const auto& pair) { return in(pair.first); });
    std::erase_if(m_pairedLevels, [&in](const auto& level) { return in(level.first); });
    m_lazyRoots.erase(root);
    clearAnchorsIn(opened, in);
    opened.parts.eraseIf([&partName](const QString& name) { return name == partName; });
    opened.forgetPartIndex();
    opened.unsettled.push_back(part);
    return part;
}

bool PptxPatcher::releaseEarly(const QString& partName)
{
    auto& opened = *std::const_pointer_cast<PptxAnchors>(m_baselineAnchors);
    const auto* held = opened.parts.find(partName);
    if (!held || !*held || !(*held)->root() || (*held)->source().encoding != XmlEncoding::utf8)
        return false;
    const int64_t units = (*held)->source().units().size();
    // Only the part of a slide the patch keeps: a slide removed is retired
    // with its tree as opened.
    bool kept = false;
    for (const model::Ref<model::Slide>& slide : m_current.slides()) {
        const QString* part = opened.partOf.find(slide->id());
        if (part && *part == partName && m_baseline.find<model::Slide>(slide->id())) {
            kept = true;
            break;
        }
    }
    if (!kept)
        return false;

    const XNode* document = &(*held)->document();
    const auto in = [document](const XElement* element) { return element && documentOf(element) == document; };
    EarlyPart early;
    early.objectOfShape = std::make_shared<std::unordered_map<QString, QString>>();
    early.paragraphKeys = std::make_shared<std::unordered_map<QString, std::vector<int>>>();
    for (const auto& [key, element] : opened.elements) {
        if (!in(element))
            continue;
        early.elements.emplace(key, element->start());
        if (const auto shapeId = shapeIdOf(*element))
            early.objectOfShape->emplace(*shapeId, key);
    }
    for (const auto& [key, element] : opened.textBodies)
        if (in(element))
            early.textBodies.emplace(key, element->start());
    for (const auto& [key, element] : opened.styles) {
        if (!in(element))
            continue;
        early.styles.emplace(key, element->start());
        early.styleCopies.emplace(key, element->copy());
    }
    for (const auto& [key, list] : opened.paragraphs) {
        if (list.empty() || !in(list.front().second))
            continue;
        std::vector<std::pair<int, int64_t>> places;
        places.reserve(list.size());
        for (const auto& [paragraphKey, element] : list)
            places.emplace_back(paragraphKey, element ? element->start() : -1);
        early.paragraphs.emplace(key, std::move(places));
        early.paragraphKeys->emplace(key, PptxTargetIndex::paragraphKeys(&list));
    }
    std::optional<PptxAnchors::WrittenPart> starts = releaseOpened(partName);
    if (!starts)
        return false;
    early.starts = std::move(*starts);
    m_early.emplace(partName, std::move(early));
    returnFreedPages(units);
    return true;
}

void PptxPatcher::release(PptxAnchors& opened, PptxAnchors& next)
{
    for (const PptxAnchors::WrittenPart& pending : next.unsettled) {
        const auto* held = opened.parts.find(pending.name);
        if (!held || !*held)
            continue;
        const XNode* document = &(*held)->document();
        const auto in = [document](const XElement* element) { return element && documentOf(element) == document; };
        PptxAnchors::WrittenPart part{pending.name, {}};
        if (!placeAnchors(opened, document, part))
            continue;
        for (PptxAnchors* anchors : {&opened, &next}) {
            clearAnchorsIn(*anchors, in);
            anchors->parts.eraseIf([&pending](const QString& name) { return name == pending.name; });
            anchors->forgetPartIndex();
        }
        opened.unsettled.push_back(std::move(part));
    }
}

void PptxPatcher::settle(PptxAnchors& anchors, Package& written,
                         const OrderedTextMap<std::shared_ptr<const XmlPart>>* read)
{
    for (const PptxAnchors::WrittenPart& part : anchors.unsettled) {
        std::shared_ptr<const XmlPart> xml;
        if (read) {
            if (const auto* found = read->find(part.name))
                xml = *found;
        }
        if (!xml) {
            try {
                xml = std::make_shared<XmlPart>(written.readXml(part.name));
            } catch (const std::exception&) {
                // Nothing to take them to: they go, and the part is written anew.
            }
        }
        const XElement* root = xml ? xml->root() : nullptr;
        LostAnchors lost;
        std::map<QString, ParagraphAnchors> paragraphs;
        for (const PptxAnchors::WrittenAnchor& anchor : part.anchors) {
            const XElement* now = root ? elementAt(root, anchor.at) : nullptr;
            const XElement* was = nullptr;
            if (anchor.map == AnchorMap::paragraph) {
                auto list = paragraphs.find(anchor.key);
                if (list == paragraphs.end()) {
                    const auto* held = std::as_const(anchors.paragraphs).find(anchor.key);
                    list = paragraphs.emplace(anchor.key, held ? *held : ParagraphAnchors()).first;
                }
                if (anchor.index >= list->second.size())
                    now = nullptr;
                else
                    was = list->second[anchor.index].second;
            } else {
                const auto* value = std::as_const(singleAnchors(anchors, anchor.map)).find(anchor.key);
                was = value ? *value : nullptr;
            }
            if (now && (anchor.name.isEmpty() ? was && was->name() != now->name() : anchor.name != now->name()))
                now = nullptr;
            if (!now)
                lost[size_t(anchor.map)].insert(anchor.key);
            else if (anchor.map == AnchorMap::paragraph)
                paragraphs.find(anchor.key)->second[anchor.index].second = now;
            else
                singleAnchors(anchors, anchor.map).put(anchor.key, now);
        }
        for (auto& [key, list] : paragraphs)
            anchors.paragraphs.put(key, std::move(list));
        dropLost(anchors, lost);
        if (xml)
            anchors.parts.put(part.name, std::move(xml));
    }
    anchors.unsettled.clear();
    anchors.forgetPartIndex();
}

} // namespace pellavo::formats
