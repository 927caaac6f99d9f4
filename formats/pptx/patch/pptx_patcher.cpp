/*
 * Carries the difference between two presentations into an existing package by editing its XML
 * trees in place. patch() runs once per patcher: it sorts the entries of the diff by kind and
 * takes them through a fixed order of additions, changes, reordering and removals. An entity id
 * leads to an element through the elements made by this run first and the baseline anchors second.
 * An anchored element is then exchanged for its counterpart in a working tree, which openPart
 * reads once per part, while slides touched by the diff are opened up front and searched by text
 * offset. Whatever cannot be done in place leaves through refuse() as an exception.
 */
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/package.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_write.h"
#include "model/document/document_root.h"
#include "model/document/presentation_diff.h"
#include "model/resolve/resolver.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace pellavo::formats {

namespace {

const QString kForeignAnchors = QStringLiteral("as âncoras não são deste pacote");

// Whether the package entry holds the very bytes kept: a stream kept as it
// lies in the entry is compared as it is, without inflating either side.
bool entryHolds(const Package& package, const QString& name, const PackedBytes& kept)
{
    // The size is compared first because it needs no reading; a missing entry or another length
    // settles the matter.
    const ZipEntry* entry = package.entry(name);
    if (!entry || entry->uncompressedSize != kept.size())
        return false;
    // Method 8 is deflate. Two compressed streams are worth comparing only when their lengths and
    // checksums already agree.
    if (kept.isDeflated() && entry->method == 8 && entry->compressedSize == kept.stream().size()
        && entry->crc32 == kept.streamCrc32()) {
        const QByteArray& stream = kept.stream();
        int64_t at = 0;
        bool same = true;
        package.index().streamRaw(*entry, [&](QByteArrayView chunk) {
            // The length is tested before memcmp, so a chunk never reads past the kept stream.
            // After a mismatch the remaining chunks are only counted.
            if (same && (at + chunk.size() > stream.size()
                         || std::memcmp(stream.constData() + at, chunk.data(), size_t(chunk.size())) != 0))
                same = false;
            at += chunk.size();
        });
        if (same && at == stream.size())
            return true;
    }
    // Different streams do not prove different content, since the same bytes can be deflated in
    // more than one way. The inflated bytes decide.
    return package.readBytes(name) == kept.bytes();
}

model::EntityKind kindOfDiff(const model::EntityDiff& diff)
{
    // A removed entity has only its `before` side, so the kind is taken from whichever side
    // exists, the new one first.
    return (diff.after ? diff.after : diff.before)->kind();
}

} // namespace

// m_what is built by toString(), which reads m_reason. Members are initialised in the order the
// class declares them, so m_reason has to be declared ahead of m_what.
PptxPatchUnsupported::PptxPatchUnsupported(QString entityId, QString reason)
    : m_entityId(std::move(entityId)), m_reason(std::move(reason)), m_what(toString().toUtf8())
{
}

QString PptxPatchUnsupported::toString() const
{
    // The text carries the reason alone; the entity id is kept apart in m_entityId.
    return QStringLiteral("PptxPatchUnsupported(") + m_reason + QLatin1Char(')');
}

PptxPatcher::PptxPatcher(Package& package, std::shared_ptr<const PptxAnchors> baselineAnchors,
                         model::Presentation baseline, model::Presentation current, model::PresentationDiff diff,
                         MediaBytesFn mediaBytes)
    : m_package(package), m_baselineAnchors(std::move(baselineAnchors)), m_baseline(std::move(baseline)),
      m_current(std::move(current)), m_diff(std::move(diff)), m_mediaBytes(std::move(mediaBytes))
{
    // Tested before anything else, because the next step already reads through the pointer.
    if (!m_baselineAnchors)
        throw std::invalid_argument("PptxPatcher: sem âncoras");
    // Anchors of a save whose written text was not read back yet are taken
    // to the package they are used with: the file that save wrote.
    if (!m_baselineAnchors->unsettled.empty())
        settle(*std::const_pointer_cast<PptxAnchors>(m_baselineAnchors), m_package, nullptr);
}

PptxPatcher::~PptxPatcher() = default;

PackageEdit PptxPatcher::patch()
{
    // A filled m_edit marks the patcher as used. It is set before the work begins, so a run that
    // ended in an exception cannot be started again on half-edited trees.
    if (m_edit)
        throw std::logic_error("PptxPatcher::patch: já correu");
    m_edit.emplace(m_package);
    // With nothing to change, no part is opened and the baseline anchors are passed on as they
    // are.
    if (m_diff.isEmpty()) {
        m_anchors = m_baselineAnchors;
        return *m_edit;
    }

    // Has to come before the steps below, because it skips parts that are already open.
    releaseTouchedSlides();

    // The lists point into the entries of m_diff, which must therefore stay as it is for the rest
    // of the run.
    std::vector<const model::EntityDiff*> objects;
    std::vector<const model::EntityDiff*> slides;
    std::vector<const model::EntityDiff*> others;
    for (const model::EntityDiff& entry : m_diff.entries()) {
        const model::EntityKind kind = kindOfDiff(entry);
        if (model::isSlideObjectKind(kind))
            objects.push_back(&entry);
        else if (kind == model::EntityKind::slide)
            slides.push_back(&entry);
        else
            others.push_back(&entry);
    }
    // The sides of an entry tell what happened: no `before` is an addition, no `after` a removal,
    // both a change.
    const auto added = [](const model::EntityDiff* d) { return !d->before; };
    const auto removed = [](const model::EntityDiff* d) { return !d->after; };
    const auto changed = [](const model::EntityDiff* d) { return d->before && d->after; };

    // A new master has no in-place form: it is named before its layouts or
    // its theme come up.
    for (const model::EntityDiff* entry : others) {
        if (added(entry) && kindOfDiff(*entry) == model::EntityKind::master)
            refuse(entry->id, model::facetName(model::Facet::existence));
    }
    for (const model::EntityDiff* entry : others)
        patchOther(*entry);
    // Goes by index and reads the size anew each time, so an entry appended during the loop is
    // still handled.
    for (size_t i = 0; i < m_relistMasters.size(); ++i)
        relistLayouts(m_relistMasters[i]);
    for (const model::EntityDiff* entry : slides) {
        if (added(entry))
            addSlide(*entry);
    }
    // Decided once, ahead of the object loops, so that additions and changes agree on which
    // diagrams are rewritten as a whole.
    const std::set<QString> rewritten = diagramsToRewrite(objects);
    const auto insideRewritten = [&](const QString& id) {
        // Looks at the whole chain of enclosing groups in the current model, so an object nested
        // several levels down is recognised too. Objects inside a rewritten diagram are left to
        // rewriteDiagram.
        for (const QString& group : m_current.groupChainIdsOf(id)) {
            if (rewritten.count(group))
                return true;
        }
        return false;
    };
    for (const model::EntityDiff* entry : objects) {
        if (added(entry) && !insideRewritten(entry->id))
            addObject(*entry);
    }
    for (const QString& diagramId : rewritten)
        rewriteDiagram(diagramId);
    for (const model::EntityDiff* entry : objects) {
        // Skips a rewritten diagram itself as well as what lies inside it; otherwise the same
        // element would be patched on top of its rewrite.
        if (changed(entry) && !rewritten.count(entry->id) && !insideRewritten(entry->id))
            patchObject(*entry);
    }
    for (const model::EntityDiff* entry : slides) {
        if (changed(entry))
            patchSlide(*entry);
    }
    retimeTextAnimations(objects);
    for (size_t i = 0; i < m_reorder.size(); ++i)
        reorderChildren(m_reorder[i]);
    // Objects are removed only after additions, changes and reordering, so those steps run with
    // the old elements still in the tree. Slides follow their objects.
    for (const model::EntityDiff* entry : objects) {
        if (removed(entry))
            removeObject(*entry);
    }
    for (const model::EntityDiff* entry : slides) {
        if (removed(entry))
            removeSlide(*entry);
    }
    // Runs once slides have been added and removed, and only if the children of the presentation
    // itself changed.
    if (const model::EntityDiff* root = m_diff.find(model::Presentation::rootId());
        root && root->touches(model::Facet::children))
        reorderSlideList();
    syncMediaTiming(objects);
    patchAppProperties();
    dropLegacyDrawings();
    finish();
    return *m_edit;
}

// ---------------------------------------------------------------- lookups

XmlPart& PptxPatcher::openPart(const QString& entryName)
{
    // A part is read once. Later calls return the same tree, so edits made by different steps add
    // up in it.
    if (const auto* open = m_parts.find(entryName))
        return **open;
    const auto* anchored = m_baselineAnchors->parts.find(entryName);
    std::shared_ptr<XmlPart> part;
    bool sameBytes = false;
    if (anchored && !(*anchored)->changed() && m_package.contains(entryName) && m_package.isXmlEntry(entryName)
        && entryHolds(m_package, entryName, (*anchored)->keptBytes())) {
        // The anchored tree was read from these very bytes: the working tree
        // is read from the same decoded text, not from a second copy of it.
        // Its elements are built as the patch reaches them, so that a part the
        // reader read whole is not read whole a second time to move one shape.
        // A slide's tree as opened goes before the working tree is built: its
        // anchors are then found by their places in the text both share.
        const XmlSourceText source = (*anchored)->source();
        const PackedBytes bytes = (*anchored)->keptBytes();
        // The anchored tree has to be released before the new one is parsed, while `source` and
        // `bytes` already hold what the parse needs.
        const bool early = m_releasingEarly && releaseEarly(entryName);
        part = std::make_shared<XmlPart>(
            XmlPart::parse(entryName, source, bytes, m_package.limits(), kWorkingDeferLength));
        // There is no anchored tree left to pair with. The root is noted instead, and
        // earlyWorkingAt searches from it by text offset.
        if (early) {
            m_early.at(entryName).root = part->root();
            XmlPart& result = *part;
            m_parts.put(entryName, std::move(part));
            return result;
        }
        sameBytes = true;
    } else {
        // The entry is not known to hold the bytes of the anchors, so it is read from the package
        // itself. Whether it can be paired is decided below.
        part = std::make_shared<XmlPart>(m_package.readXml(entryName));
    }
    if (anchored) {
        // Pairing by position is only sound over the very bytes the anchored
        // tree stands for; anything else would edit the wrong elements, so a
        // part of other content is left unpaired and its lookups fail.
        if (sameBytes && (*anchored)->root() && part->root()) {
            // Recording the root in m_lazyRoots is what allows pairedOf to extend this pairing
            // later, as deeper elements are asked for.
            PptxAnchors::pairTrees(*(*anchored)->root(), *part->root(), m_working, true, &m_pairedLevels);
            m_lazyRoots.insert((*anchored)->root());
        } else if ((*anchored)->bytes() == part->sourceBytes() && (*anchored)->root() && part->root()) {
            // The content can be equal even though the tests above did not hold. This root is not
            // recorded as lazy, so pairedOf finds only the pairs made here.
            PptxAnchors::pairTrees(*(*anchored)->root(), *part->root(), m_working);
        }
    }
    XmlPart& result = *part;
    m_parts.put(entryName, std::move(part));
    return result;
}

void PptxPatcher::releaseTouchedSlides()
{
    std::set<QString> parts;
    for (const model::EntityDiff& entry : m_diff.entries()) {
        // Only entities the baseline had can lead to a part that was already read; for added ones
        // there is nothing to release.
        const XElement* const* element = entry.before ? m_baselineAnchors->elements.find(entry.id) : nullptr;
        if (!element || !*element)
            continue;
        // The set folds the entries of one slide together: ten changed shapes on it open its part
        // once.
        if (std::optional<QString> part = m_baselineAnchors->partNameOf(**element))
            parts.insert(std::move(*part));
    }
    // openPart releases a tree only while this flag is up. It is lowered on both ways out, so that
    // an exception does not leave later calls releasing trees.
    m_releasingEarly = true;
    try {
        for (const QString& part : parts)
            if (!m_parts.contains(part) && m_package.contains(part))
                openPart(part);
    } catch (...) {
        m_releasingEarly = false;
        throw;
    }
    m_releasingEarly = false;
}

XElement* PptxPatcher::pairedOf(const XElement* element)
{
    if (const auto found = m_working.find(element); found != m_working.end())
        return found->second;
    // The nearest ancestor with a counterpart, and the way down from it.
    std::vector<const XElement*> below{element};
    // Collects the elements without a counterpart on the way up. For c in root > a > b > c with
    // only the root paired, `below` holds c, b, a and is later walked from its end: a, b, c.
    const XElement* paired = nullptr;
    for (const XNode* up = element->parent(); up; up = up->parent()) {
        const auto* e = up->tryAs<XElement>();
        if (!e)
            return nullptr;
        if (m_working.count(e)) {
            paired = e;
            break;
        }
        below.push_back(e);
    }
    if (!paired)
        return nullptr;
    const XElement* root = paired;
    while (root->parent() && root->parent()->tryAs<XElement>())
        root = root->parent()->tryAs<XElement>();
    // Only a tree read from the same text as its working tree may be paired further by position.
    // For others a missing pair means the lookup fails.
    if (!m_lazyRoots.count(root))
        return nullptr;
    // Both trees were read from one text: an element read from it sits at the
    // same place in both, whatever the patch inserted or moved around it.
    for (auto step = below.rbegin(); step != below.rend(); ++step) {
        if (!m_working.count(*step)) {
            XElement* now = pairedChildAt(paired, (*step)->start());
            if (!now)
                return nullptr;
            m_working.emplace(*step, now);
        }
        // The keys of m_working are elements of the anchored tree, so the walk steps along that
        // side and looks up the counterpart at each level.
        paired = *step;
    }
    return m_working.at(element);
}

XElement* PptxPatcher::pairedChildAt(const XElement* level, int64_t start)
{
    // try_emplace reports the first visit to a level. The children of the counterpart are listed
    // then and kept, so ones inserted or moved later do not disturb the search.
    auto [at, first] = m_pairedLevels.try_emplace(level);
    if (first && level->childrenBuilt())
        at->second = PptxAnchors::childrenByStart(*m_working.at(level));
    return PptxAnchors::childAtStart(at->second, start);
}

XElement* PptxPatcher::working(const XElement* element)
{
    if (!element)
        return nullptr;
    if (XElement* paired = pairedOf(element))
        return paired;
    const std::optional<QString> part = m_baselineAnchors->partNameOf(*element);
    // An element with no place in a source text and no part in the baseline has no second tree to
    // be matched with, so it stands for itself.
    if (element->start() < 0 && !part)
        return const_cast<XElement*>(element);
    if (part) {
        // Opening the part is what fills the pairing, hence the second lookup after it.
        openPart(*part);
        if (XElement* paired = pairedOf(element))
            return paired;
    }
    // The anchors name an element that this package cannot match. Failing here keeps the edit from
    // landing on a wrong element.
    throw XmlStateError(kForeignAnchors.toStdString());
}

PptxPatcher::EarlyPart* PptxPatcher::earlyPartOf(PptxAnchors::WrittenAnchor::Map map, const QString& key)
{
    using Map = PptxAnchors::WrittenAnchor::Map;
    // Each early part keeps a table per sort of anchor, and the key is looked for in the table
    // that `map` names. Null means that no part released early holds it.
    for (auto& [name, early] : m_early) {
        const bool holds = map == Map::element ? early.elements.count(key) != 0
            : map == Map::textBody             ? early.textBodies.count(key) != 0
            : map == Map::style                ? early.styles.count(key) != 0
                                               : early.paragraphs.count(key) != 0;
        if (holds)
            return &early;
    }
    return nullptr;
}

namespace {

// The working element that starts at `at` in the text its tree was read
// from: looked up once per place, down the levels holding it; a wide level
// is searched by its children's starts, sorted when first reached.
XElement* workingAtPlace(XElement* root, int64_t at, std::unordered_map<int64_t, XElement*>& found,
                         std::unordered_map<const XElement*, std::vector<XElement*>>& levels)
{
    // Answers from the first lookup, so an element the patch has moved since is still found under
    // its old place. A place where nothing was found is remembered as null too.
    if (const auto known = found.find(at); known != found.end())
        return known->second;
    XElement* element = root;
    while (element && element->start() != at) {
        // An element holds the places from its start up to but not including its end. A start
        // below zero means it was not read from the text, and the search ends there without a
        // result.
        if (element->start() < 0 || element->start() > at || element->end() <= at) {
            element = nullptr;
            break;
        }
        XElement* inside = nullptr;
        if (element->childCount() > PptxAnchors::kWideLevel) {
            auto [level, first] = levels.try_emplace(element);
            if (first)
                level->second = PptxAnchors::childrenByStart(*element);
            // Finds the first child that starts after the place, so the one before it is the only
            // candidate. With starts 10, 40, 90 and place 55 that is the child at 40, taken if it
            // ends after 55.
            const auto after = std::upper_bound(level->second.begin(), level->second.end(), at,
                                                [](int64_t start, const XElement* e) { return start < e->start(); });
            if (after != level->second.begin() && (*(after - 1))->end() > at)
                inside = *(after - 1);
        } else {
            for (const XNodePtr& node : element->childNodes()) {
                auto* child = node->tryAs<XElement>();
                if (child && child->start() >= 0 && child->start() <= at && at < child->end()) {
                    inside = child;
                    break;
                }
            }
        }
        element = inside;
    }
    found.emplace(at, element);
    return element;
}

} // namespace

XElement* PptxPatcher::earlyWorkingAt(EarlyPart& early, int64_t at)
{
    return workingAtPlace(early.root, at, early.found, early.levels);
}

XElement* PptxPatcher::earlyAnchored(PptxAnchors::WrittenAnchor::Map map, const QString& key)
{
    using Map = PptxAnchors::WrittenAnchor::Map;
    EarlyPart* early = earlyPartOf(map, key);
    // Paragraphs are kept as a list of places for each text, not as one place for a key, so
    // sourceParagraphs reads them itself.
    if (!early || map == Map::paragraph)
        return nullptr;
    const auto& places = map == Map::element ? early->elements : map == Map::textBody ? early->textBodies : early->styles;
    // at() finds the key, since earlyPartOf chose this part by the same table.
    return earlyWorkingAt(*early, places.at(key));
}

XElement* PptxPatcher::elementOf(const QString& entityId)
{
    // A removed id gives nothing even if an anchor for it remains. Elements made by this patch
    // come before the anchors of the baseline.
    if (m_removedIds.count(entityId))
        return nullptr;
    if (const auto* made = m_newElements.find(entityId))
        return made->get();
    if (const auto* anchored = m_baselineAnchors->elements.find(entityId))
        return *anchored ? working(*anchored) : earlyAnchored(PptxAnchors::WrittenAnchor::Map::element, entityId);
    return nullptr;
}

XElement* PptxPatcher::requireElement(const QString& entityId)
{
    // For callers that cannot go on without the element: they get one that is not null, or the
    // exception from refuse.
    XElement* element = elementOf(entityId);
    if (!element)
        refuse(entityId, QStringLiteral("anchor"));
    return element;
}

std::optional<QString> PptxPatcher::partOf(const QString& entityId) const
{
    // An assignment made during this patch overrides the part the baseline gives.
    if (const auto* made = m_newPartOf.find(entityId))
        return *made;
    if (const auto* anchored = m_baselineAnchors->partOf.find(entityId))
        return *anchored;
    return std::nullopt;
}

XElement* PptxPatcher::partRoot(const QString& entryName)
{
    // A part made or restored by this patch is taken from its own map; only others are opened from
    // the package.
    if (const auto* made = m_newParts.find(entryName))
        return made->get();
    if (const auto* restored = m_restoredParts.find(entryName))
        return (*restored)->root();
    return openPart(entryName).root();
}

PptxNames& PptxPatcher::namesFor(const QString& entryName)
{
    if (const auto found = m_names.find(entryName); found != m_names.end())
        return *found->second;
    // A new part is given a null root, while for the others the names are set up over the root of
    // the existing tree. The result is kept per part, so later calls share one object.
    XElement* root = nullptr;
    if (!m_newParts.contains(entryName)) {
        if (const auto* restored = m_restoredParts.find(entryName))
            root = (*restored)->root();
        else
            root = openPart(entryName).root();
    }
    return *m_names.emplace(entryName, std::make_unique<PptxNames>(root)).first->second;
}

int PptxPatcher::shapeIdFor(const QString& entryName, const QString& entityId)
{
    // An id already on the element wins, so existing references to the shape keep their target.
    if (const XElement* element = elementOf(entityId)) {
        if (const auto id = parseLooseInt(shapeIdOf(*element)))
            return static_cast<int>(*id);
        // A wrapper without a readable id is refused, as there is no single shape here to give a
        // number to.
        if (element->isNamed(PptxNamespaces::mc, u"AlternateContent"))
            refuse(entityId, QStringLiteral("anchor"));
    }
    // The number handed out earlier for the same entity is repeated, so callers that ask before
    // and after writing it agree.
    if (const auto given = m_newShapeIds.find(entityId); given != m_newShapeIds.end())
        return given->second;
    auto highest = m_maxShapeIds.find(entryName);
    if (highest == m_maxShapeIds.end()) {
        // The part is searched once, and the counter then goes up by itself. Ids 4, 9 and 7 give
        // 9, so the new shapes get 10, 11 and on; a part without any starts at 2. Ids that cannot
        // be read are passed over.
        int64_t max = 1;
        if (const XElement* root = partRoot(entryName)) {
            for (const XElement* element : root->descendants()) {
                if (!element->isNamed(PptxNamespaces::p, u"cNvPr"))
                    continue;
                if (const auto id = parseLooseInt(element->attrView(u"id")); id && *id > max)
                    max = *id;
            }
        }
        // Held one below the largest int, so that the increment that follows still fits.
        highest = m_maxShapeIds.emplace(entryName, static_cast<int>(std::min<int64_t>(max, INT32_MAX - 1))).first;
    }
    const int next = ++highest->second;
    m_newShapeIds.emplace(entityId, next);
    return next;
}

XElement* PptxPatcher::presentationRoot()
{
    return partRoot(m_baselineAnchors->presentationPart);
}

void PptxPatcher::refuse(const QString& entityId, const QString& facet)
{
    // Leaves by exception, which is why callers use a pointer or an optional right after the test
    // that guards it.
    throw PptxPatchUnsupported(entityId, facet);
}

model::Resolver& PptxPatcher::currentResolver()
{
    // Made on first use and kept, so a patch that resolves nothing does not pay for it.
    if (!m_currentResolver)
        m_currentResolver = std::make_unique<model::Resolver>(m_current);
    return *m_currentResolver;
}

model::Resolver& PptxPatcher::baselineResolver()
{
    // The counterpart for the state before the change, kept apart so that old and new values can
    // be resolved side by side.
    if (!m_baselineResolver)
        m_baselineResolver = std::make_unique<model::Resolver>(m_baseline);
    return *m_baselineResolver;
}

} // namespace pellavo::formats
