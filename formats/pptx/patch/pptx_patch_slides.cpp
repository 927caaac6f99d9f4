// Changed slides, the order of objects in their containers, and removed
// objects, written into the slide parts in place.
#include "formats/pptx/patch/pptx_patcher.h"
#include "model/text/text_levels.h"
#include "model/objects/master.h"
#include "model/theme/deck_theme.h"
#include "formats/pptx/write/pptx_theme_part.h"
#include "formats/pptx/write/pptx_generator.h"

#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_transitions.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_relations.h"
#include "formats/timing/pptx_timing.h"
#include "formats/timing/pptx_timing_writer.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/objects/object_container.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"

#include <algorithm>

namespace pellavo::formats {

namespace {

// A null node gives false, so a parent pointer can be passed in unchecked.
bool slidesIsChildList(const XNode* node)
{
    const auto* element = dynamic_cast<const XElement*>(node);
    return element && element->isNamed(PptxNamespaces::p, u"childTnLst");
}

// The spid of every embedded object and control in the element (legacy VML
// shapes that must go with it).
std::set<QString> slidesLegacyShapeIds(const XElement& element)
{
    std::set<QString> ids;
    const auto take = [&ids](const XElement& e) {
        if (e.localName() != u"oleObj" && e.localName() != u"control")
            return;
        if (const auto spid = e.attr(u"spid"); spid && !spid->isEmpty())
            ids.insert(*spid);
    };
    // The starting element is taken on its own, as it may itself be the object or control. Using a
    // set means an id met twice counts once.
    take(element);
    visitOutsideText(element, [&take](const XElement& e) {
        take(e);
        return true;
    });
    return ids;
}

} // namespace

// Removes the effects and build entries that target a shape, along with the containers this leaves
// empty. The result says whether the slide has a p:timing to search, not whether something was
// removed. False lets removeObject skip this slide for later shapes.
bool PptxPatcher::removeAnimationsOf(XElement& root, const QString& shapeId)
{
    XElement* timing = root.element(PptxNamespaces::p, u"timing");
    // Else one wrapped, as in an mc:AlternateContent. The shape tree holds no
    // timing and is not searched: a slide of many shapes would be read whole.
    if (!timing) {
        visitOutsideShapeTree(root, [&timing](const XElement& e) {
            if (e.isNamed(PptxNamespaces::p, u"timing"))
                timing = const_cast<XElement*>(&e);
            // Returning false ends the walk once the timing is found.
            return !timing;
        });
    }
    if (!timing)
        return false;
    // Targets are gathered first, because the loop below changes the tree that this walk reads.
    std::vector<XElement*> targets;
    for (XElement* e : timing->descendants()) {
        if (e->isNamed(PptxNamespaces::p, u"spTgt") && e->attr(u"spid") == shapeId)
            targets.push_back(e);
    }
    const auto dropTiming = [timing] {
        if (XParent* parent = timing->parent())
            parent->remove(*timing);
    };
    for (XElement* target : targets) {
        // A target inside a node removed for an earlier target is gone already.
        bool attached = false;
        for (XNode* up = target->parent(); up; up = up->parent()) {
            if (up == timing) {
                attached = true;
                break;
            }
        }
        if (!attached)
            continue;
        // Two candidates are sought on the way up. effect is the nearest p:par whose p:cTn has a
        // presetClass, which is one whole effect. holder is the nearest ancestor standing directly
        // in a p:childTnLst, used when there is no such effect, for example for a trigger
        // condition that starts a sequence.
        XElement* holder = nullptr;
        XElement* effect = nullptr;
        for (XNode* up = target->parent(); up && up != timing; up = up->parent()) {
            auto* element = dynamic_cast<XElement*>(up);
            if (!element)
                break;
            if (!holder && slidesIsChildList(element->parent()))
                holder = element;
            if (element->isNamed(PptxNamespaces::p, u"par")) {
                const XElement* cTn = element->element(PptxNamespaces::p, u"cTn");
                if (cTn && cTn->attr(u"presetClass")) {
                    effect = element;
                    break;
                }
            }
        }
        // The effect is preferred so that it goes as a whole. Removing just the behaviour that
        // names the shape would leave the effect with some of its parts missing.
        XElement* node = effect ? effect : holder;
        // Climbs while removals leave empty lists. If the last effect of a click goes, its
        // p:childTnLst is empty, which the schema does not allow, so the p:par around that list
        // becomes the next node. A remaining sibling stops the climb.
        while (node) {
            XParent* parent = node->parent();
            if (!parent)
                break;
            parent->remove(*node);
            if (parent->firstElement())
                break;
            auto* list = dynamic_cast<XElement*>(parent);
            if (!list)
                break;
            // The root time node itself has gone, so nothing is left to play. The whole p:timing
            // is dropped, build list included, which is why this returns at once.
            if (list->isNamed(PptxNamespaces::p, u"tnLst")) {
                dropTiming();
                return true;
            }
            if (!list->isNamed(PptxNamespaces::p, u"childTnLst"))
                break;
            // A p:childTnLst sits in a p:cTn, which sits in the time node proper. Two steps up
            // therefore reach the node to remove next.
            XParent* cTn = list->parent();
            auto* next = cTn ? dynamic_cast<XElement*>(cTn->parent()) : nullptr;
            if (!next)
                break;
            if (next == timing || next->isNamed(PptxNamespaces::p, u"timing")) {
                dropTiming();
                return true;
            }
            node = next;
        }
    }
    // Build entries name the shape by spid without a p:spTgt, so the search above does not see
    // them. An emptied p:bldLst goes as well, since it must hold at least one entry.
    if (XElement* builds = timing->element(PptxNamespaces::p, u"bldLst")) {
        builds->removeWhere([&shapeId](const XElement& entry) { return entry.attr(u"spid") == shapeId; });
        if (!builds->firstElement())
            timing->remove(*builds);
    }
    return true;
}

// Writes each changed facet of a slide into its part. Facets that cannot be written in place are
// refused, as are kinds the switch does not handle. Child order is merely noted here and applied
// by reorderChildren.
void PptxPatcher::patchSlide(const model::EntityDiff& diff)
{
    XElement* root = requireElement(diff.id);
    const std::optional<QString> part = partOf(diff.id);
    // The part is dereferenced below without another check, so this relies on refuse not
    // returning.
    if (!part)
        refuse(diff.id, QStringLiteral("part"));
    const auto& before = diff.before->as<model::Slide>();
    const auto& after = diff.after->as<model::Slide>();
    for (const model::Facet facet : diff.facets.toList()) {
        switch (facet) {
        case model::Facet::appearance:
            if (before.colorMapOverride() != after.colorMapOverride()) {
                XElementPtr map = partWriterFor(*part)->colorMapOverride(after.colorMapOverride());
                if (XElement* old = root->element(PptxNamespaces::p, u"clrMapOvr"))
                    root->replaceChild(*old, std::move(map));
                else
                    root->insertOrdered(std::move(map), PptxOrder::slide());
            }
            if (!model::fillEquals(before.background(), after.background()))
                patchBackground(*root, after.background().get(), *part, diff.id, before.background().get());
            break;
        // The text of a slide as such is its speaker notes. Text in shapes belongs to the shapes.
        case model::Facet::text:
            patchNotes(after, before.notes().get());
            break;
        case model::Facet::naming: {
            XElement* cSld = root->element(PptxNamespaces::p, u"cSld");
            if (!cSld)
                refuse(diff.id, QStringLiteral("cSld"));
            // An empty name is written as no attribute.
            cSld->putAttr(u"name", after.name().isEmpty() ? std::nullopt : std::optional<QString>(after.name()));
            break;
        }
        case model::Facet::children:
            // Queued once per container. The order cannot be applied yet, because reorderChildren
            // needs an element for each child and refuses when one is missing.
            if (std::find(m_reorder.begin(), m_reorder.end(), diff.id) == m_reorder.end())
                m_reorder.push_back(diff.id);
            break;
        case model::Facet::links: {
            const std::optional<QString> layoutPart = partOf(after.layoutId());
            if (!layoutPart)
                refuse(diff.id, QStringLiteral("layout"));
            // Relationship targets are written relative to the part that holds them.
            const QString target = PptxRelations::relativePartPath(*part, *layoutPart);
            Rels& rels = relsOf(*part);
            XElement* link = nullptr;
            for (XElement* relationship : rels.relationships()) {
                if (relationship->attr(u"Type") == PptxRelationshipTypes::slideLayout) {
                    link = relationship;
                    break;
                }
            }
            // Retargeting the existing relationship keeps its id and avoids a second layout
            // relationship on the slide. One is made only when none is found.
            if (link)
                link->putAttr(u"Target", target);
            else
                (void)rels.ensure(PptxRelationshipTypes::slideLayout, target);
            break;
        }
        case model::Facet::behavior:
            // A changed footer is refused here before the visibility attributes are written.
            if (!(before.footer() == after.footer()))
                refuse(diff.id, model::facetName(facet));
            // Both show and showMasterSp default to true, so just the false state is written, as
            // 0, and the true state drops the attribute.
            if (before.hidden() != after.hidden())
                root->putAttr(u"show", after.hidden() ? std::optional<QString>(QStringLiteral("0")) : std::nullopt);
            if (before.showMasterObjects() != after.showMasterObjects())
                root->putAttr(u"showMasterSp", after.showMasterObjects() ? std::nullopt
                                                                         : std::optional<QString>(QStringLiteral("0")));
            break;
        case model::Facet::animation:
            patchTiming(diff.id, *part, *root, *before.timeline(), *after.timeline());
            break;
        case model::Facet::transition:
            PptxTransitions::patch(*root, after.transition(), namesFor(*part), PptxOrder::slide());
            break;
        default:
            refuse(diff.id, model::facetName(facet));
        }
    }
}

// Patches the slide's timing with lookups in both directions: targets gives the shape id an object
// has now, for writing, while index leads from a shape id in the source timing back to the model
// object.
void PptxPatcher::patchTiming(const QString& slideId, const QString& partName, XElement& root,
                              const model::AnimationTimeline& baseline, const model::AnimationTimeline& timeline)
{
    PptxNames& names = namesFor(partName);
    PptxModelTargets targets;
    targets.presentation = &m_current;
    // Objects of this slide only, with the shape they have in its part now:
    // anchored, or written by this patch.
    targets.spidOf = [this, &slideId](const QString& objectId) -> std::optional<QString> {
        // Ids owned by another slide get no shape id, as shape ids count within one part. The last
        // test turns away the slide's own id, should ownerOf answer with the slide itself.
        const model::EntityRef owner = m_current.ownerOf(objectId);
        if (!owner || owner->id() != slideId || owner->id() == objectId)
            return std::nullopt;
        const XElement* element = elementOf(objectId);
        return element ? shapeIdOf(*element) : std::nullopt;
    };
    // A slide whose tree as opened went early answers from what was kept of it then.
    const auto early = m_early.find(partName);
    // Without an early entry the baseline anchors still describe the tree. Otherwise the maps
    // saved in m_early answer for shapes, and for paragraphs first, with the baseline paragraph
    // anchors as fallback.
    const PptxTargetIndex index = early == m_early.end()
        ? PptxTargetIndex::fromAnchors(*m_baselineAnchors, partName)
        : PptxTargetIndex(
              [shapes = early->second.objectOfShape](QStringView shapeId) -> std::optional<QString> {
                  const auto found = shapes->find(shapeId.toString());
                  return found == shapes->end() ? std::nullopt : std::optional<QString>(found->second);
              },
              [keys = early->second.paragraphKeys, this](QStringView modelId) {
                  const auto found = keys->find(modelId.toString());
                  return found != keys->end() ? found->second
                                              : PptxTargetIndex::paragraphKeys(m_baselineAnchors->paragraphs.find(modelId));
              });
    // Tells whether the object had an element in this part as opened. Objects written by this
    // patch do not count, though targets.spidOf does find them. An anchor may hold a null element,
    // hence the second test.
    const auto anchored = [this, &partName, &early](const QString& objectId) {
        if (early != m_early.end())
            return early->second.elements.count(objectId) != 0;
        const XElement* const* element = m_baselineAnchors->elements.find(objectId);
        return element && *element && m_baselineAnchors->partNameOf(**element) == partName;
    };
    PptxTimingWriter writer(names, model::AnimationCatalog::standard());
    try {
        PptxMediaTiming::carryOver(root, names, [&] {
            writer.patch(root, baseline, timeline, targets, index, anchored);
        });
    } catch (const PptxTimingUnsupported&) {
        // Timing the writer cannot express becomes a refusal of the animation facet. Other
        // exceptions pass through.
        refuse(slideId, model::facetName(model::Facet::animation));
    }
}

// Three outcomes: an existing notes body is patched, blank notes without a body need nothing, and
// new text without a notes part gets a notes slide of its own.
void PptxPatcher::patchNotes(const model::Slide& slide, const model::TextBody* oldNotes)
{
    const model::TextBody* newNotes = slide.notes().get();
    checkFooterFields(slide.id(), newNotes);
    const QString textId = notesKey(slide.id());
    // Notes that were removed are treated as an empty body, so the text is cleared while the notes
    // part stays.
    const model::TextBody& notes = newNotes ? *newNotes : *model::TextBody::empty();
    if (XElement* body = liveTextBody(textId)) {
        // Notes made by this patch are looked up first, as the baseline anchors have no entry for
        // them.
        const QString* notesPart = m_newNotes.find(slide.id());
        if (!notesPart)
            notesPart = m_baselineAnchors->notesParts.find(slide.id());
        if (!notesPart)
            refuse(slide.id(), QStringLiteral("notesPart"));
        patchTextBody(textId, *body, oldNotes, notes, *notesPart, slide.id());
        return;
    }
    if (notes.isBlank())
        return;
    // The slide has a notes part but no text body to edit. Going on would attach a second notes
    // part to the slide, so the edit is refused.
    if (m_baselineAnchors->notesParts.contains(slide.id()))
        refuse(slide.id(), QStringLiteral("notesBody"));
    const std::optional<QString> slidePart = partOf(slide.id());
    if (!slidePart)
        refuse(slide.id(), QStringLiteral("part"));

    // A notes slide of its own, on the package's notes master (made when missing).
    const QString master = notesMaster();
    const QString part = freshName(QStringLiteral("ppt/notesSlides/notesSlide"), QStringLiteral(".xml"));
    // The names must be registered before partWriterFor is asked for this part, which is new and
    // has no source names to draw on.
    m_names.insert_or_assign(part, std::make_unique<PptxNames>(nullptr));
    XElementPtr root = PptxGenerator::notesSlideElement(*partWriterFor(part), notes);
    // Keeps the root reachable after the part has been added, for the search for its text body
    // below.
    XElement& made = *root;
    addXmlPart(part, root, PptxContentTypes::notesSlide);
    // The notes slide points to its master and its slide, and the slide points back. The format
    // expects both directions between a slide and its notes.
    relsOf(part).ensure(PptxRelationshipTypes::notesMaster, PptxRelations::relativePartPath(part, master));
    relsOf(part).ensure(PptxRelationshipTypes::slide, PptxRelations::relativePartPath(part, *slidePart));
    relsOf(*slidePart).ensure(PptxRelationshipTypes::notesSlide, PptxRelations::relativePartPath(*slidePart, part));
    // Lets a later call for this slide find the new part instead of making another.
    m_newNotes.put(slide.id(), part);
    for (XElement* element : made.descendants()) {
        // The first p:txBody is registered under the notes key, so that liveTextBody can find it
        // for further edits.
        if (element->isNamed(PptxNamespaces::p, u"txBody")) {
            registerText(textId, *element, notes);
            break;
        }
    }
}

// A presentation has at most one notes master, so one made earlier by this patch or present in the
// source is reused. Otherwise a master and its theme are built and entered in the presentation.
QString PptxPatcher::notesMaster()
{
    if (m_newNotesMaster)
        return *m_newNotesMaster;
    if (m_baselineAnchors->notesMasterPart)
        return *m_baselineAnchors->notesMasterPart;

    const std::vector<model::Ref<model::Master>> masters = m_current.masters();
    // A notes master needs a theme part of its own. It is built from the theme of the first slide
    // master, or from null when the deck has no masters.
    const model::Ref<model::DeckTheme> theme = masters.empty() ? nullptr : m_current.themeOf(*masters.front());
    const QString themePart = freshName(QStringLiteral("ppt/theme/theme"), QStringLiteral(".xml"));
    addXmlPart(themePart, PptxThemePart::themeElement(theme.get()), PptxContentTypes::theme);

    // Stays empty when there is no master or the first one has no notes style, so the element is
    // always built from valid levels.
    model::Ref<model::TextLevels> levels = model::TextLevels::empty();
    if (!masters.empty()) {
        const auto found = masters.front()->textStyles().find(model::TextStyleRole::notes);
        if (found != masters.front()->textStyles().end() && found->second)
            levels = found->second;
    }
    const QString part = freshName(QStringLiteral("ppt/notesMasters/notesMaster"), QStringLiteral(".xml"));
    m_names.insert_or_assign(part, std::make_unique<PptxNames>(nullptr));
    addXmlPart(part, PptxGenerator::notesMasterElement(*partWriterFor(part), *levels), PptxContentTypes::notesMaster);
    relsOf(part).ensure(PptxRelationshipTypes::theme, PptxRelations::relativePartPath(part, themePart));

    const QString& presentationPart = m_baselineAnchors->presentationPart;
    // The relationship is made before the list entry, because the entry has to carry its id.
    const QString id = relsOf(presentationPart)
                           .ensure(PptxRelationshipTypes::notesMaster,
                                   PptxRelations::relativePartPath(presentationPart, part));
    XElement* presentation = presentationRoot();
    PptxNames& names = namesFor(presentationPart);
    // p:notesMasterIdLst has a fixed place among the children of p:presentation, which the order
    // argument provides.
    XElement& list = presentationChild(*presentation, u"notesMasterIdLst", names, PptxOrder::presentation());
    list.append(names.p(u"notesMasterId", {{names.r(u"id"), id}}));
    m_newNotesMaster = part;
    return part;
}

// Finds the element whose children are the container's objects. A group holds them directly,
// others in p:cSld/p:spTree. Null means there is no such list to work on.
XElement* PptxPatcher::childListOf(const QString& containerId)
{
    XElement* element = elementOf(containerId);
    if (!element)
        return nullptr;
    if (element->isNamed(PptxNamespaces::p, u"grpSp"))
        return element;
    const XElement* cSld = element->element(PptxNamespaces::p, u"cSld");
    return cSld ? cSld->element(PptxNamespaces::p, u"spTree") : nullptr;
}

void PptxPatcher::reorderChildren(const QString& containerId)
{
    const model::EntityRef entity = m_current[containerId];
    // A container that is no longer in the current model, or an entity that cannot hold children,
    // is skipped without a refusal.
    if (!entity || !model::isContainerKind(entity->kind()))
        return;
    XElement* list = childListOf(containerId);
    if (!list)
        return;
    std::vector<XElement*> wanted;
    for (const QString& childId : model::ObjectContainer::of(entity)->children()) {
        // All elements are found before the first one moves, so a missing child is refused while
        // this list is still unchanged.
        XElement* child = elementOf(childId);
        if (!child)
            refuse(childId, QStringLiteral("anchor"));
        wanted.push_back(child);
    }
    const auto isWanted = [&wanted](const XNode* node) {
        return std::find(wanted.begin(), wanted.end(), node) != wanted.end();
    };
    std::vector<XElement*> present;
    std::optional<size_t> position;
    const XNodeList& nodes = list->childNodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        XNode* node = nodes[i].get();
        if (!isWanted(node))
            continue;
        // The first wanted child marks where the block goes, which leaves the group properties at
        // the head of the list in front.
        if (!position)
            position = i;
        present.push_back(static_cast<XElement*>(node));
    }
    if (present == wanted)
        return;
    std::vector<XElementPtr> held;
    held.reserve(wanted.size());
    for (XElement* element : wanted) {
        // A child may still sit in another container, for instance after being moved into a group,
        // or have no parent yet. Both end up in held, which keeps them alive between removal and
        // insertion.
        if (XParent* parent = element->parent()) {
            XNodePtr node = parent->remove(*element);
            held.push_back(XElementPtr(static_cast<XElement*>(node.get())));
        } else {
            held.push_back(XElementPtr(element));
        }
    }
    if (!position) {
        const XElement* extLst = list->element(PptxNamespaces::p, u"extLst");
        // p:extLst must stay last, so an otherwise empty container gets its objects in front of
        // it.
        position = extLst ? *list->indexOf(*extLst) : list->childCount();
    }
    // For nvGrpSpPr, grpSpPr, A, B and the wanted order B, A, C with C new, the position is 2.
    // After A and B are taken out, the inserts at 2, 3 and 4 give nvGrpSpPr, grpSpPr, B, A, C.
    size_t at = std::min(*position, list->childCount());
    for (XElementPtr& element : held)
        list->insert(at++, std::move(element));
}

void PptxPatcher::removeObject(const model::EntityDiff& diff)
{
    // Looked up before the bookkeeping below erases the object's entry in m_newElements.
    XElement* element = elementOf(diff.id);
    m_removedIds.insert(diff.id);
    m_staleText.insert(diff.id);
    m_newElements.erase(diff.id);
    // The ids are marked as removed even when there is no element, or when it is already detached
    // and nothing is left to take out.
    if (!element || !element->parent())
        return;
    model::EntityRef owner = m_baseline.ownerOf(diff.id);
    // The baseline is asked first, since a deleted object is normally gone from the current model.
    // The current model is the fallback for objects the baseline does not know.
    if (!owner)
        owner = m_current.ownerOf(diff.id);
    const std::optional<QString> part = owner ? partOf(owner->id()) : std::nullopt;
    // The part, the shape id and the legacy ids are all read while the element is still in the
    // tree.
    const std::optional<QString> shapeId = shapeIdOf(*element);
    if (part) {
        releaseDiagramDrawing(*element, *part);
        const std::set<QString> legacy = slidesLegacyShapeIds(*element);
        if (!legacy.empty()) {
            std::set<QString>* ids = m_removedLegacyIds.find(*part);
            // Ids collect per part over several removals, so an existing set is extended, not
            // replaced.
            if (!ids) {
                m_removedLegacyIds.put(*part, {});
                ids = m_removedLegacyIds.find(*part);
            }
            ids->insert(legacy.begin(), legacy.end());
        }
    }
    element->parent()->remove(*element);
    if (part && shapeId) {
        // A slide without a p:timing gets none by removals: it is not searched
        // again for each of its shapes that goes, so that a slide of many
        // shapes deleted whole does not walk its tree once per shape.
        if (XElement* root = partRoot(*part); root && !m_rootsWithoutTiming.count(root)) {
            // Runs after the element has left the tree and works from the saved shape id, as the
            // timing refers to the shape by that id alone.
            if (!removeAnimationsOf(*root, *shapeId))
                m_rootsWithoutTiming.insert(root);
        }
    }
}

} // namespace pellavo::formats
