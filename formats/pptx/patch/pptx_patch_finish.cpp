// The end of a patch: the package edit, and the anchors the next save into
// the same file starts from.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/package.h"
#include "formats/xml/xml_write.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

#include <algorithm>
#include <utility>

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

} // namespace

void PptxPatcher::finish()
{
    dropUnreferenced();
    PackageEdit& edit = *m_edit;

    // A relationships part that ends up empty is not written; its Override
    // must not stay behind naming a part the package does not have.
    for (const auto& [name, root] : m_newParts) {
        if (name.endsWith(QStringLiteral(".rels")) && !root->firstElement())
            removeOverride(name);
    }

    for (const auto& [name, part] : m_parts) {
        if (isRemoved(name) || !part->changed())
            continue;
        m_report.replaced.insert(name);
        edit.replace(name, part->bytes());
    }

    // Removals go first: a part may come back under a removed name (a
    // relationships part made anew), and adding it needs the name free.
    for (const QString& name : m_removedParts) {
        edit.remove(edit.existingName(name));
        m_report.removed.insert(name);
    }

    // New parts are read back at once, so that the next save pairs anchors
    // that point into a tree with source positions.
    PptxAnchors::ElementPairs moved;
    std::vector<std::pair<QString, std::shared_ptr<XmlPart>>> reread;
    for (const auto& [name, root] : m_newParts) {
        if (name.endsWith(QStringLiteral(".rels")) && !root->firstElement())
            continue;
        const QByteArray bytes = root->toXmlUtf8(kPartDeclaration);
        edit.add(name, bytes);
        m_report.added.insert(name);
        auto part = std::make_shared<XmlPart>(XmlPart::parse(name, bytes, m_package.limits()));
        PptxAnchors::pairTrees(*root, *part->root(), moved);
        reread.emplace_back(name, std::move(part));
    }
    const auto movedOf = [&moved](const XElement* element) -> const XElement* {
        const auto found = moved.find(element);
        return found == moved.end() ? element : found->second;
    };
    const auto workingOf = [this](const XElement* element) -> const XElement* {
        const XElement* paired = pairedOf(element);
        return paired ? paired : element;
    };

    for (const auto& [name, part] : m_restoredParts) {
        edit.add(name, part->changed() ? part->bytes() : part->sourceBytes());
        m_report.added.insert(name);
    }

    // The next anchors start as copies of the last ones (shared until
    // changed), so their cost follows what the patch touched, not the deck.
    const PptxAnchors& base = *m_baselineAnchors;
    auto next = std::make_shared<PptxAnchors>();
    next->parts = base.parts;
    next->parts.eraseIf([this](const QString& name) { return isRemoved(name); });
    for (const auto& [name, part] : m_parts) {
        if (!isRemoved(name))
            next->parts.put(name, part);
    }
    for (const auto& [name, part] : reread) {
        if (!name.endsWith(QStringLiteral(".rels")))
            next->parts.put(name, part);
    }
    for (const auto& [name, part] : m_restoredParts) {
        if (!name.endsWith(QStringLiteral(".rels")))
            next->parts.put(name, part);
    }

    next->heldTrees = base.heldTrees;
    next->retiredParts = base.retiredParts;
    next->retiredParts.insert(m_removedParts.begin(), m_removedParts.end());

    for (const auto& [slideId, retired] : base.retiredSlides) {
        if (!m_current.find<model::Slide>(slideId))
            next->retiredSlides.put(slideId, retired);
    }
    for (const auto& [slideId, parts] : m_removedSlides) {
        if (auto retired = retireSlide(slideId, parts.first, parts.second))
            next->retiredSlides.put(slideId, std::move(*retired));
    }
    trimRetiredSlides(next->retiredSlides);

    // Elements of the parts this patch opened move over to the working trees;
    // the rest stay where they are.
    const auto remap = [this](auto& map) {
        if (m_working.empty())
            return;
        for (const auto& [key, element] : std::as_const(map)) {
            if (XElement* paired = pairedOf(element); paired && paired != element)
                map.put(key, paired);
        }
    };
    next->elements = base.elements;
    if (!m_removedIds.empty() || !m_newElements.empty())
        next->elements.eraseIf(
            [this](const QString& id) { return m_removedIds.count(id) != 0 || m_newElements.contains(id); });
    remap(next->elements);
    for (const auto& [id, element] : m_newElements)
        next->elements.put(id, movedOf(element.get()));
    next->partOf = base.partOf;
    if (!m_removedIds.empty())
        next->partOf.eraseIf([this](const QString& id) { return m_removedIds.count(id) != 0; });
    for (const auto& [id, part] : m_newPartOf)
        next->partOf.put(id, part);
    next->notesParts = base.notesParts;
    if (!m_removedIds.empty() || !m_removedParts.empty())
        next->notesParts.eraseIf([this, &base](const QString& slideId) {
            return m_removedIds.count(slideId) != 0 || isRemoved(*base.notesParts.find(slideId));
        });
    for (const auto& [slideId, part] : m_newNotes)
        next->notesParts.put(slideId, part);

    const auto stale = [this](const QString& textId) {
        return m_staleText.count(textId) || m_removedIds.count(finishTextOwner(textId));
    };
    const bool anyStale = !m_staleText.empty() || !m_removedIds.empty();
    next->textBodies = base.textBodies;
    if (anyStale || !m_newBodies.empty())
        next->textBodies.eraseIf(
            [&](const QString& textId) { return stale(textId) || m_newBodies.contains(textId); });
    remap(next->textBodies);
    for (const auto& [textId, body] : m_newBodies)
        next->textBodies.put(textId, movedOf(body.get()));
    next->paragraphs = base.paragraphs;
    if (anyStale || !m_newParagraphs.empty())
        next->paragraphs.eraseIf(
            [&](const QString& textId) { return stale(textId) || m_newParagraphs.contains(textId); });
    if (!m_working.empty()) {
        for (const auto& [textId, paragraphs] : base.paragraphs) {
            // The paragraphs of a body lie in one part: the first tells
            // whether the patch opened it.
            if (paragraphs.empty() || workingOf(paragraphs.front().second) == paragraphs.front().second
                || !next->paragraphs.contains(textId))
                continue;
            std::vector<std::pair<int, const XElement*>> kept;
            kept.reserve(paragraphs.size());
            for (const auto& [key, element] : paragraphs)
                kept.emplace_back(key, workingOf(element));
            next->paragraphs.put(textId, std::move(kept));
        }
    }
    for (const auto& [textId, paragraphs] : m_newParagraphs) {
        std::vector<std::pair<int, const XElement*>> kept;
        kept.reserve(paragraphs.size());
        for (const auto& [key, element] : paragraphs)
            kept.emplace_back(key, movedOf(element.get()));
        next->paragraphs.put(textId, std::move(kept));
    }
    next->mediaEntries = base.mediaEntries;
    for (const auto& [mediaId, entry] : m_newMedia)
        next->mediaEntries.put(mediaId, entry);
    next->styles = base.styles;
    remap(next->styles);

    next->presentationPart = base.presentationPart;
    next->viewPropsPart = base.viewPropsPart;
    next->inventory = base.inventory;
    next->corePropertiesPart = m_newCoreProperties ? m_newCoreProperties : base.corePropertiesPart;
    next->notesMasterPart = m_newNotesMaster ? m_newNotesMaster : base.notesMasterPart;
    m_anchors = std::move(next);
}

} // namespace pellavo::formats
