// The presentation's slide list, and slides removed from the package.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_xml.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"

#include <algorithm>
#include <unordered_map>

namespace pellavo::formats {

// Pairs the p:sldId entries with model slide ids, in list order. Entries that lead to no known
// slide are left out, so callers neither move nor remove them.
std::vector<std::pair<XElement*, QString>> PptxPatcher::slideListIds()
{
    std::unordered_map<QString, QString> slideOfPart;
    // Turns the id-to-part map around. It holds masters and layouts too, which does no harm
    // because it is queried with the targets of slide entries. If two ids shared a part, the first
    // one met would stay.
    for (const auto& [id, part] : m_baselineAnchors->partOf)
        slideOfPart.emplace(part, id);
    std::vector<std::pair<XElement*, QString>> result;
    const QString& presentationPart = m_baselineAnchors->presentationPart;
    const XElement* list = presentationRoot()->element(PptxNamespaces::p, u"sldIdLst");
    if (!list)
        return result;
    for (XElement* entry : list->elements(PptxNamespaces::p, u"sldId").toVector()) {
        // Slides added by this patch are recognised by their element, since the baseline anchors
        // do not know their parts.
        if (const auto made = m_newSlideIds.find(entry); made != m_newSlideIds.end()) {
            result.emplace_back(entry, made->second);
            continue;
        }
        const auto target = relationshipTarget(presentationPart, entry->relationshipAttr(u"id"));
        if (!target)
            continue;
        if (const auto found = slideOfPart.find(*target); found != slideOfPart.end())
            result.emplace_back(entry, found->second);
    }
    return result;
}

// Brings the known entries into the order of the current model's slides. It works on entries
// already in the list: a model slide without one is passed over here, not created.
void PptxPatcher::reorderSlideList()
{
    XElement* list = presentationRoot()->element(PptxNamespaces::p, u"sldIdLst");
    if (!list)
        return;
    std::unordered_map<QString, XElement*> elementOfSlide;
    for (const auto& [element, slideId] : slideListIds())
        elementOfSlide.emplace(slideId, element);
    std::vector<XElement*> wanted;
    const auto root = m_current.find<model::DocumentRoot>(model::Presentation::rootId());
    if (!root)
        return;
    for (const QString& slideId : root->slideIds()) {
        // A model slide without an entry is skipped, so wanted holds existing children of the list
        // and nothing else.
        if (const auto found = elementOfSlide.find(slideId); found != elementOfSlide.end())
            wanted.push_back(found->second);
    }
    std::vector<XElement*> present;
    // The same entries in the order they have now. Comparing this with wanted tells whether
    // anything has to move, and an ordered list is left untouched.
    for (const XNodePtr& child : list->childNodes()) {
        auto* element = child->tryAs<XElement>();
        if (element && std::find(wanted.begin(), wanted.end(), element) != wanted.end())
            present.push_back(element);
    }
    if (present == wanted)
        return;
    // Taken before the removals, as the front entry has no index afterwards. For a list a, x, b, c
    // with x unknown and the wanted order c, a, b, the position is 0. Removal leaves x alone and
    // the inserts give c, a, b, x.
    size_t position = present.empty() ? list->childCount() : *list->indexOf(*present.front());
    std::vector<XNodePtr> held;
    // The held pointers keep the entries alive while they are outside the tree.
    for (XElement* element : present)
        held.push_back(list->remove(*element));
    position = std::min(position, list->childCount());
    for (XElement* element : wanted) {
        const auto kept = std::find_if(held.begin(), held.end(), [element](const XNodePtr& node) {
            return node.get() == element;
        });
        // The result of the search is used without a check. That relies on each wanted element
        // having been found among the list's children and moved to held above.
        list->insert(position++, *kept);
    }
}

// Takes a slide out of the presentation with what refers to it: its list entry and relationship,
// custom show and section entries, links from other parts, and its notes. A slide without a part
// returns before anything is changed.
void PptxPatcher::removeSlide(const model::EntityDiff& diff)
{
    const QString& slideId = diff.id;
    const auto slidePart = partOf(slideId);
    if (!slidePart)
        return;
    const QString& presentationPart = m_baselineAnchors->presentationPart;
    XElement* root = presentationRoot();
    // Collected before the first drop, so it also contains the p:sldId removed below. The parent
    // test in the later loop skips nodes that have been detached since.
    const std::vector<XElement*> everything = root->descendants().toVector();
    // Removed nodes stay alive until the walks over lists taken earlier end.
    std::vector<XNodePtr> removedNodes;
    const auto drop = [&removedNodes](XElement& element) {
        removedNodes.push_back(element.parent()->remove(element));
    };

    std::optional<QString> relationshipId;
    std::optional<QString> numericId;
    for (const auto& [element, id] : slideListIds()) {
        if (id != slideId)
            continue;
        // Both ids are kept, as the entry is about to go and the loop over shows and sections
        // needs them: the relationship id for the former, the number for the latter.
        relationshipId = element->relationshipAttr(u"id");
        numericId = element->attr(u"id");
        drop(*element);
    }
    if (relationshipId) {
        if (XElement* relationship = relsOf(presentationPart).find(relationshipId))
            drop(*relationship);
    }
    // Custom shows list the slide by relationship, sections by number.
    for (XElement* element : everything) {
        if (!element->parent())
            continue;
        // Without the leading test, an entry lacking the attribute could match a slide lacking the
        // id.
        const bool showEntry = relationshipId && element->isNamed(PptxNamespaces::p, u"sld")
            && element->relationshipAttr(u"id") == relationshipId;
        // Section entries share the local name sldId with the main slide list but live in another
        // namespace, so the namespace test keeps the two apart.
        const bool sectionEntry = numericId && element->localName() == u"sldId"
            && element->namespaceUri() != PptxNamespaces::p && element->attr(u"id") == numericId;
        if (showEntry || sectionEntry)
            drop(*element);
    }

    // Links that jump to the slide from parts that stay.
    std::vector<QString> linking;
    const auto addPartOf = [&](const QString& id) {
        // The slide is named explicitly because it joins m_removedIds only at the end of this
        // method.
        if (id == slideId || m_removedIds.count(id))
            return;
        if (const auto* part = m_baselineAnchors->partOf.find(id))
            linking.push_back(*part);
    };
    for (const model::Ref<model::Master>& master : m_baseline.masters()) {
        addPartOf(master->id());
        for (const model::Ref<model::Layout>& layout : m_baseline.layoutsOf(*master))
            addPartOf(layout->id());
    }
    for (const model::Ref<model::Slide>& slide : m_baseline.slides()) {
        addPartOf(slide->id());
        if (slide->id() == slideId || m_removedIds.count(slide->id()))
            continue;
        // Notes pages of the slides that stay can link to the removed slide as well.
        if (const auto* notes = m_baselineAnchors->notesParts.find(slide->id()))
            linking.push_back(*notes);
    }
    const OpcPackageInfo& opc = *m_package.opc();
    for (const QString& part : linking) {
        if (part == *slidePart || isRemoved(part))
            continue;
        // A part with no relationships entry in the package has no source link to look for.
        const ZipEntry* rels = m_package.entry(relsPartName(part));
        if (!rels || isRemoved(rels->name))
            continue;
        for (const OpcRelationship& relationship : opc.relationships(part)) {
            if (relationship.isExternal || relationship.targetEntry != *slidePart
                || relationship.type != PptxRelationshipTypes::slide)
                continue;
            // The loop runs over the package's relationships while relsOf gives the ones being
            // edited, so an id may already be gone there.
            if (XElement* live = relsOf(part).find(relationship.id))
                drop(*live);
            // Only the hyperlink element goes. The text or shape that carried it stays, without
            // the jump. Left in place, it would name a relationship that no longer exists.
            for (XElement* element : partRoot(part)->descendants().toVector()) {
                if (element->parent() && element->namespaceUri() == PptxNamespaces::a
                    && element->localName().startsWith(u"hlink")
                    && element->relationshipAttr(u"id") == relationship.id)
                    drop(*element);
            }
        }
    }

    std::optional<QString> notesPart;
    if (const auto* notes = m_baselineAnchors->notesParts.find(slideId))
        notesPart = *notes;
    // Records which parts belonged to the slide before they are removed.
    m_removedSlides.put(slideId, {*slidePart, notesPart});
    if (notesPart)
        removePart(*notesPart);
    removePart(*slidePart);

    m_removedIds.insert(slideId);
    if (const model::Ref<model::Slide> slide = m_baseline.find<model::Slide>(slideId)) {
        // The slide's objects count as removed too, so code that tests m_removedIds treats them
        // like the slide itself.
        for (const model::Ref<model::SlideObject>& object : m_baseline.objectsUnder(*slide))
            m_removedIds.insert(object->id());
    }
}

} // namespace pellavo::formats
