// The end of a patch: the package edit, and the anchors the next save into
// the same file starts from.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/package.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

namespace pellavo::formats {

namespace {

const QString kPartDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");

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
        const QByteArray bytes = (kPartDeclaration + root->toXmlString()).toUtf8();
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
        const auto found = m_working.find(element);
        return found == m_working.end() ? element : found->second;
    };

    for (const auto& [name, part] : m_restoredParts) {
        edit.add(name, part->changed() ? part->bytes() : part->sourceBytes());
        m_report.added.insert(name);
    }

    const PptxAnchors& base = *m_baselineAnchors;
    auto next = std::make_shared<PptxAnchors>();
    for (const auto& [name, part] : base.parts) {
        if (isRemoved(name))
            continue;
        const auto* open = m_parts.find(name);
        next->parts.put(name, open ? std::shared_ptr<const XmlPart>(*open) : part);
    }
    for (const auto& [name, part] : m_parts) {
        if (!isRemoved(name) && !base.parts.contains(name))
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

    for (const auto& [id, element] : base.elements) {
        if (!m_removedIds.count(id) && !m_newElements.contains(id))
            next->elements.put(id, workingOf(element));
    }
    for (const auto& [id, element] : m_newElements)
        next->elements.put(id, movedOf(element.get()));
    for (const auto& [id, part] : base.partOf) {
        if (!m_removedIds.count(id))
            next->partOf.put(id, part);
    }
    for (const auto& [id, part] : m_newPartOf)
        next->partOf.put(id, part);
    for (const auto& [slideId, part] : base.notesParts) {
        if (!m_removedIds.count(slideId) && !isRemoved(part))
            next->notesParts.put(slideId, part);
    }
    for (const auto& [slideId, part] : m_newNotes)
        next->notesParts.put(slideId, part);

    const auto stale = [this](const QString& textId) {
        return m_staleText.count(textId) || m_removedIds.count(finishTextOwner(textId));
    };
    for (const auto& [textId, body] : base.textBodies) {
        if (!stale(textId) && !m_newBodies.contains(textId))
            next->textBodies.put(textId, workingOf(body));
    }
    for (const auto& [textId, body] : m_newBodies)
        next->textBodies.put(textId, movedOf(body.get()));
    for (const auto& [textId, paragraphs] : base.paragraphs) {
        if (stale(textId) || m_newParagraphs.contains(textId))
            continue;
        std::vector<std::pair<int, const XElement*>> kept;
        kept.reserve(paragraphs.size());
        for (const auto& [key, element] : paragraphs)
            kept.emplace_back(key, workingOf(element));
        next->paragraphs.put(textId, std::move(kept));
    }
    for (const auto& [textId, paragraphs] : m_newParagraphs) {
        std::vector<std::pair<int, const XElement*>> kept;
        kept.reserve(paragraphs.size());
        for (const auto& [key, element] : paragraphs)
            kept.emplace_back(key, movedOf(element.get()));
        next->paragraphs.put(textId, std::move(kept));
    }
    for (const auto& [mediaId, entry] : base.mediaEntries)
        next->mediaEntries.put(mediaId, entry);
    for (const auto& [mediaId, entry] : m_newMedia)
        next->mediaEntries.put(mediaId, entry);
    for (const auto& [styleId, element] : base.styles)
        next->styles.put(styleId, workingOf(element));

    next->presentationPart = base.presentationPart;
    next->viewPropsPart = base.viewPropsPart;
    next->inventory = base.inventory;
    next->corePropertiesPart = m_newCoreProperties ? m_newCoreProperties : base.corePropertiesPart;
    next->notesMasterPart = m_newNotesMaster ? m_newNotesMaster : base.notesMasterPart;
    m_anchors = std::move(next);
}

} // namespace pellavo::formats
