// Masters and layouts edited in their own parts: names, kinds, colour maps,
// backgrounds and text styles in place; added layouts get a new part, deleted
// ones lose theirs, and a master's layout list is rebuilt when its layouts
// changed.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_relations.h"
#include "model/base/ref.h"
#include "model/document/presentation.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/placeholder.h"
#include "model/objects/slide_object.h"
#include "model/style/fill.h"
#include "model/text/text_levels.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pellavo::formats {

namespace {

// The layout list ids live above 2^31 - 1; unreadable ones count as 0.
int64_t mastersIdValue(const XElement& element)
{
    // A missing id reads as an empty string, which fails to parse and gives 0. That never wins in
    // relistLayouts, where the maximum starts at 2147483647.
    bool ok = false;
    const qint64 value = element.attr(u"id").value_or(QString()).toLongLong(&ok);
    return ok ? value : 0;
}

// Uses the reader's own table, so a role is written with the same word that reads back as that
// role. A role the table lacks passes nullopt instead of a made-up type.
void mastersPutKind(XElement& root, model::LayoutRole role)
{
    const auto& types = PptxReader::layoutTypes();
    const auto found = types.find(role);
    root.putAttr(u"type", found == types.end() ? std::nullopt : std::optional<QString>(found->second));
}

} // namespace

// Compares by content, so equal styles held in different objects cause no edit. Neither reference
// may be null, as both are dereferenced; levelsOf in patchMaster sees to that by supplying empty
// levels.
bool PptxPatcher::sameLevels(const model::Ref<model::TextLevels>& a, const model::Ref<model::TextLevels>& b)
{
    if (a == b)
        return true;
    // A different number of levels counts as a change even if the shared ones match.
    if (!(*a->defaultLevel == *b->defaultLevel) || a->levels.size() != b->levels.size())
        return false;
    for (size_t i = 0; i < a->levels.size(); ++i) {
        if (!model::refEquals(a->levels[i], b->levels[i]))
            return false;
    }
    return true;
}

// Gathers what an in-place edit needs, the part name and its root element. An entity without a
// part is refused here, so callers use both values unchecked.
std::pair<QString, XElement*> PptxPatcher::requirePartAndRoot(const QString& id)
{
    const std::optional<QString> part = partOf(id);
    if (!part)
        refuse(id, QStringLiteral("part"));
    return {*part, requireElement(id)};
}

// Queues the master for relistLayouts instead of rebuilding at once. A master is queued a single
// time however many of its layouts change, and the queue keeps the order of first mention.
void PptxPatcher::relistLater(const QString& masterId)
{
    if (std::find(m_relistMasters.begin(), m_relistMasters.end(), masterId) == m_relistMasters.end())
        m_relistMasters.push_back(masterId);
}

// Applies just the facets reported as changed, so the rest of the layout's markup stays as it was.
// A facet with no case here is refused, which keeps a change from being lost silently.
void PptxPatcher::patchLayout(const model::Layout& before, const model::Layout& after,
                              const std::vector<model::Facet>& facets)
{
    const QString& id = after.id();
    const auto [part, rootElement] = requirePartAndRoot(id);
    XElement& root = *rootElement;
    for (const model::Facet facet : facets) {
        switch (facet) {
        case model::Facet::appearance:
            if (before.colorMapOverride() != after.colorMapOverride()) {
                XElementPtr made = partWriterFor(part)->colorMapOverride(after.colorMapOverride());
                // An existing override is replaced where it stands. A new one is inserted by the
                // layout's child order, because the schema fixes the sequence of these elements.
                if (XElement* old = pChild(&root, u"clrMapOvr"))
                    (void)root.replaceChild(*old, std::move(made));
                else
                    root.insertOrdered(std::move(made), PptxOrder::layout());
            }
            // The earlier background goes along so that patchBackground can edit a picture fill in
            // place instead of rebuilding it.
            if (!model::fillEquals(before.background(), after.background()))
                patchBackground(root, after.background().get(), part, id, before.background().get());
            break;
        case model::Facet::naming: {
            XElement* cSld = pChild(&root, u"cSld");
            if (!cSld)
                refuse(id, QStringLiteral("cSld"));
            cSld->putAttr(u"name", after.name().isEmpty() ? std::nullopt : std::optional<QString>(after.name()));
            // The role travels with the naming facet but lives on the root's type attribute, while
            // the name lives on cSld.
            if (before.role() != after.role())
                mastersPutKind(root, after.role());
            break;
        }
        case model::Facet::children:
            // Reordering is only queued here, so it does not run in the middle of this loop over
            // the facets.
            reorderLater(id);
            break;
        case model::Facet::behavior:
            // The format's default is to show the master's shapes, so the attribute is written
            // only to turn them off.
            root.putAttr(u"showMasterSp", after.showMasterObjects() ? std::nullopt
                                                                     : std::optional<QString>(QStringLiteral("0")));
            break;
        default:
            refuse(id, model::facetName(facet));
        }
    }
}

// Creates the part, links it to its master, then fills in background, colour map and shapes. The
// link back from the master is not made here: relistLayouts adds it together with the list entry,
// which is why the method ends by queuing the master.
void PptxPatcher::addLayout(const model::Layout& layout)
{
    const QString& id = layout.id();
    const std::optional<QString> masterPart = partOf(layout.masterId());
    // The master must already have a part, because the new layout's relationship points at it.
    if (!masterPart)
        refuse(id, QStringLiteral("master"));

    XElement::AttributeList attributes;
    const auto& types = PptxReader::layoutTypes();
    if (const auto type = types.find(layout.role()); type != types.end())
        attributes.emplace_back(QStringLiteral("type"), type->second);
    if (!layout.showMasterObjects())
        attributes.emplace_back(QStringLiteral("showMasterSp"), QStringLiteral("0"));
    // In PPTX, preserve="1" tells the application to keep a layout even when no slide uses it.
    attributes.emplace_back(QStringLiteral("preserve"), QStringLiteral("1"));
    const QString part = freshName(QStringLiteral("ppt/slideLayouts/slideLayout"), QStringLiteral(".xml"));
    XElement& sldLayout =
        newSheetPart(id, part, u"sldLayout", std::move(attributes), layout.name(), PptxContentTypes::slideLayout);
    std::unique_ptr<PptxPartWriter> writer = partWriterFor(part);

    relsOf(part).ensure(PptxRelationshipTypes::slideMaster, PptxRelations::relativePartPath(part, *masterPart));
    // No earlier fill is passed, so the background is written afresh and not compared with an old
    // one.
    if (layout.background())
        patchBackground(sldLayout, layout.background().get(), part, id);
    // The schema wants clrMapOvr after cSld. Appending gives that order because newSheetPart has
    // already made cSld, which the background and the shape tree here depend on.
    sldLayout.append(writer->colorMapOverride(layout.colorMapOverride()));
    XElement* tree = pChild(pChild(&sldLayout, u"cSld"), u"spTree");
    // The order in spTree is the stacking order, so the sequence objectsOf returns decides which
    // shape lies on top.
    for (const model::Ref<model::SlideObject>& object : m_current.objectsOf(layout))
        tree->append(writeObject(*object, part, true));
    relistLater(layout.masterId());
}

void PptxPatcher::removeLayout(const model::Layout& layout)
{
    const std::optional<QString> part = partOf(layout.id());
    // A layout without a part has nothing in the package to take out, so this returns quietly
    // where other methods refuse.
    if (!part)
        return;
    removePart(*part);
    // The ids of the layout and of everything under it are marked as removed. The objects are
    // taken from the baseline, since the current document no longer holds a deleted layout.
    // relistLayouts reads these marks to decide which relationships to drop.
    m_removedIds.insert(layout.id());
    for (const model::Ref<model::SlideObject>& object : m_baseline.objectsUnder(layout))
        m_removedIds.insert(object->id());
    relistLater(layout.masterId());
}

// Works through the changed facets like patchLayout, with two differences: a master carries a full
// colour map instead of an override, and its text styles are patched role by role.
void PptxPatcher::patchMaster(const model::Master& before, const model::Master& after,
                              const std::vector<model::Facet>& facets)
{
    const QString& id = after.id();
    const auto [part, rootElement] = requirePartAndRoot(id);
    XElement& root = *rootElement;
    for (const model::Facet facet : facets) {
        switch (facet) {
        case model::Facet::appearance:
            if (!(before.colorMap() == after.colorMap())) {
                XElement* map = pChild(&root, u"clrMap");
                if (!map)
                    refuse(id, QStringLiteral("clrMap"));
                // All twelve, so that the element says the whole map.
                for (const auto& [name, slot] : PptxColorNames::mapAttributes(after.colorMap()))
                    map->putAttr(name, slot);
            }
            if (!model::fillEquals(before.background(), after.background()))
                patchBackground(root, after.background().get(), part, id, before.background().get());
            break;
        case model::Facet::text: {
            constexpr std::array<std::pair<model::TextStyleRole, const char16_t*>, 3> kRoles{{
                {model::TextStyleRole::title, u"titleStyle"},
                {model::TextStyleRole::body, u"bodyStyle"},
                {model::TextStyleRole::other, u"otherStyle"},
            }};
            // A role without an entry counts as empty levels. A style that was added or deleted
            // thus shows up as a difference from empty, and sameLevels gets no null reference.
            const auto levelsOf = [](const model::Master& master, model::TextStyleRole role) {
                const auto found = master.textStyles().find(role);
                return found == master.textStyles().end() ? model::TextLevels::empty() : found->second;
            };
            for (const auto& [role, elementName] : kRoles) {
                const model::Ref<model::TextLevels> o = levelsOf(before, role);
                const model::Ref<model::TextLevels> n = levelsOf(after, role);
                // Checked before presentationChild is called, so an unchanged role does not bring
                // an empty txStyles or style element into the part.
                if (sameLevels(o, n))
                    continue;
                XElement& styles = presentationChild(root, u"txStyles", namesFor(part), PptxOrder::master());
                XElement& style = presentationChild(styles, elementName, namesFor(part), PptxOrder::txStyles());
                patchListStyle(style, *o, *n, part);
            }
            // PPTX keeps no master style for subtitles or notes.
            if (!sameLevels(levelsOf(before, model::TextStyleRole::subtitle),
                            levelsOf(after, model::TextStyleRole::subtitle)))
                refuse(id, QStringLiteral("text.subtitleStyle"));
            if (!sameLevels(levelsOf(before, model::TextStyleRole::notes),
                            levelsOf(after, model::TextStyleRole::notes)))
                refuse(id, QStringLiteral("text.notesStyle"));
            break;
        }
        case model::Facet::naming: {
            XElement* cSld = pChild(&root, u"cSld");
            if (!cSld)
                refuse(id, QStringLiteral("cSld"));
            cSld->putAttr(u"name", after.name().isEmpty() ? std::nullopt : std::optional<QString>(after.name()));
            break;
        }
        case model::Facet::children:
            // Layouts and shapes are compared separately because they live in different places:
            // layouts in sldLayoutIdLst, shapes in the shape tree. Changing one does not rebuild
            // the other.
            if (before.layoutIds() != after.layoutIds())
                relistLater(id);
            if (before.children() != after.children())
                reorderLater(id);
            break;
        default:
            refuse(id, model::facetName(facet));
        }
    }
}

// Rebuilds the master's layout list in the model's order, reusing old entries and making new ones.
// It must run after layouts have been added and removed, because it relies on the parts of new
// layouts and on the ids marked as removed.
void PptxPatcher::relistLayouts(const QString& masterId)
{
    // A master that is no longer in the current document needs no list.
    const model::Ref<model::Master> master = m_current.find<model::Master>(masterId);
    if (!master)
        return;
    const auto [part, rootElement] = requirePartAndRoot(masterId);
    XElement& root = *rootElement;
    PptxNames& names = namesFor(part);
    Rels& rels = relsOf(part);

    XElement* list = &presentationChild(root, u"sldLayoutIdLst", names, PptxOrder::master());

    std::unordered_map<QString, QString> entityOfPart;
    // Turns the anchors round, from entity to part into part to entity. New parts go in second, so
    // if a part name occurs in both, the new entity wins.
    for (const auto& [entityId, partName] : m_baselineAnchors->partOf)
        entityOfPart[partName] = entityId;
    for (const auto& [entityId, partName] : m_newPartOf)
        entityOfPart[partName] = entityId;

    std::unordered_map<QString, XElementPtr> kept;
    // Starts at 2^31 - 1, so with no larger id in use the first new one is 2147483648, the lowest
    // the format allows for a layout.
    int64_t largest = 2147483647;
    // Works on a copied list because each pass takes its entry out of the element. The list ends
    // up empty of layout entries and is refilled below.
    for (XElement* entry : list->elements(PptxNamespaces::p, u"sldLayoutId").toVector()) {
        XNodePtr node = list->remove(*entry);
        XElementPtr element(static_cast<XElement*>(node.get()));
        const std::optional<QString> relationshipId = element->relationshipAttr(u"id");
        XElement* relationship = rels.find(relationshipId);
        const std::optional<QString> target = relationshipTarget(part, relationshipId);
        const auto entity = target ? entityOfPart.find(*target) : entityOfPart.end();
        const bool known = entity != entityOfPart.end();
        // An entry is kept, id included, if its layout is still in the document. If two entries
        // lead to the same layout, the later one replaces the earlier, leaving one.
        if (known && !m_removedIds.count(entity->second) && m_current.find<model::Layout>(entity->second)) {
            largest = std::max(largest, mastersIdValue(*element));
            kept[entity->second] = std::move(element);
        } else if (relationship && (!known || m_removedIds.count(entity->second))) {
            (void)relationship->parent()->remove(*relationship);
        }
    }

    // New ids go above every id in use: the master list of the presentation
    // and the layout lists of every master this patch keeps.
    if (XElement* masters = pChild(presentationRoot(), u"sldMasterIdLst")) {
        for (const XElement* entry : masters->elements(PptxNamespaces::p, u"sldMasterId"))
            largest = std::max(largest, mastersIdValue(*entry));
    }
    // Masters are recognised by their part path. This one is left out because its kept ids were
    // counted above, and removed ones are left out because their ids are free again.
    std::set<QString> masterParts;
    for (const auto& [partName, entityId] : entityOfPart) {
        if (partName.contains(u"slideMasters/") && !isRemoved(partName) && partName != part)
            masterParts.insert(partName);
    }
    for (const QString& masterPart : masterParts) {
        const XElement* other = partRoot(masterPart);
        if (const XElement* otherList = pChild(other, u"sldLayoutIdLst")) {
            for (const XElement* entry : otherList->elements(PptxNamespaces::p, u"sldLayoutId"))
                largest = std::max(largest, mastersIdValue(*entry));
        }
    }

    // The model's order decides the order of the list. A kept entry goes back unchanged, so its id
    // and relationship survive a reordering.
    for (const QString& layoutId : master->layoutIds()) {
        if (auto found = kept.find(layoutId); found != kept.end()) {
            list->append(std::move(found->second));
            continue;
        }
        // A layout new to this master must already have its part, since the relationship needs a
        // target.
        const std::optional<QString> layoutPart = partOf(layoutId);
        if (!layoutPart)
            refuse(layoutId, QStringLiteral("part"));
        const QString relationshipId =
            rels.ensure(PptxRelationshipTypes::slideLayout, PptxRelations::relativePartPath(part, *layoutPart));
        // Layout ids are 32-bit unsigned: past the last one the list cannot grow.
        if (largest >= 4294967295LL)
            refuse(masterId, model::facetName(model::Facet::children));
        // If the largest id in use is 2147483660, the next layout gets 2147483661. At 4294967294
        // one more fits, and the one after that is refused.
        ++largest;
        list->append(names.p(u"sldLayoutId", {{QStringLiteral("id"), QString::number(largest)},
                                              {names.r(u"id"), relationshipId}}));
    }
}

} // namespace pellavo::formats
