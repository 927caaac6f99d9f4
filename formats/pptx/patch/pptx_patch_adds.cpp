// Slides and objects new to the package, and foreign diagrams written anew.
#include "formats/pptx/patch/pptx_patcher.h"

#include "formats/package/opc_package.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_transitions.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_relations.h"
#include "formats/timing/pptx_timing.h"
#include "formats/timing/pptx_timing_writer.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/document/slide.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"

#include <algorithm>

namespace pellavo::formats {

namespace {

// "ppt/slides/_rels/slide3.xml.rels" gives "ppt/slides/slide3.xml"; none for
// the package's own relationships or a name that is no relationships part.
std::optional<QString> addsRelsSource(const QString& name)
{
    if (!name.endsWith(QStringLiteral(".rels")) || name == opc::packageRelationshipsPart)
        return std::nullopt;
    const qsizetype at = name.lastIndexOf(QStringLiteral("_rels/"));
    // The folder must be named exactly "_rels", so the match has to start the name or follow a
    // slash; "my_rels/" is turned down.
    if (at < 0 || (at > 0 && name[at - 1] != u'/'))
        return std::nullopt;
    // In the example above "_rels/" starts at 11: the file begins 6 characters on, loses the 5 of
    // ".rels" and joins the first 11 characters, "ppt/slides/".
    QString file = name.mid(at + 6);
    file.chop(5);
    return name.left(at) + file;
}

// Keeps document order and skips nodes that are not elements. The pointers are borrowed from
// parent and must not outlive its children.
std::vector<const XElement*> addsChildElements(const XElement& parent)
{
    std::vector<const XElement*> result;
    for (const XNodePtr& child : parent.childNodes()) {
        if (const auto* element = child->tryAs<XElement>())
            result.push_back(element);
    }
    return result;
}

// True at the first run with a preserved link action or extras, content that writing the text anew
// from the model would lose. A null body has none.
bool addsPreservedText(const model::TextBody* body)
{
    if (!body)
        return false;
    for (const auto& paragraph : body->paragraphs()) {
        for (const auto& run : paragraph->runs) {
            if ((run->props->link && run->props->link->is<model::PreservedAction>())
                || !run->props->extras.items().empty())
                return true;
        }
    }
    return false;
}

// Notes made only of empty runs or paragraphs count as no text, so addSlide creates no notes slide
// for them.
bool addsNotesHaveText(const model::TextBody* notes)
{
    if (!notes)
        return false;
    for (const auto& paragraph : notes->paragraphs()) {
        for (const auto& run : paragraph->runs) {
            if (!run->text.isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- slides

void PptxPatcher::addSlide(const model::EntityDiff& diff)
{
    // The code after each refuse call uses what was just tested, so it relies on refuse not
    // returning.
    const model::Ref<model::Slide> slide = m_current.find<model::Slide>(diff.id);
    if (!slide)
        refuse(diff.id, model::facetName(model::Facet::existence));
    const QString& id = slide->id();
    // A slide that was retired earlier is brought back from its kept bytes when canRestore agrees.
    // Otherwise it is written afresh, unless that would drop preserved content.
    if (const PptxRetiredSlide* retired = m_baselineAnchors->retiredSlides.find(id)) {
        if (canRestore(*retired, *slide)) {
            restoreSlide(*retired, *slide);
            return;
        }
        // Written afresh it would lose what only its source XML carried.
        if (holdsPreserved(*retired))
            refuse(id, QStringLiteral("slide.restore"));
    }

    const std::optional<QString> layoutPart = partOf(slide->layoutId());
    if (!layoutPart)
        refuse(id, QStringLiteral("layout"));
    // Nothing below writes footer settings, so a slide with any but the default ones is refused
    // instead of silently losing them.
    if (!(slide->footer() == model::SlideFooter{}))
        refuse(id, model::facetName(model::Facet::behavior));
    // Both attributes are written only when they differ from the format's default of true.
    XElement::AttributeList attributes;
    if (slide->hidden())
        attributes.emplace_back(QStringLiteral("show"), QStringLiteral("0"));
    if (!slide->showMasterObjects())
        attributes.emplace_back(QStringLiteral("showMasterSp"), QStringLiteral("0"));
    const QString part = freshName(QStringLiteral("ppt/slides/slide"), QStringLiteral(".xml"));
    // Must come before the relationship, background and object steps: it registers the part, its
    // names and the empty shape tree they work on.
    XElement& sld = newSheetPart(id, part, u"sld", std::move(attributes), slide->name(), PptxContentTypes::slide);
    PptxNames& names = namesFor(part);
    std::unique_ptr<PptxPartWriter> writer = partWriterFor(part);

    relsOf(part).ensure(PptxRelationshipTypes::slideLayout, PptxRelations::relativePartPath(part, *layoutPart));
    if (slide->background())
        patchBackground(sld, slide->background().get(), part, id);
    sld.append(writer->colorMapOverride(slide->colorMapOverride()));
    if (slide->transition())
        sld.insertOrdered(PptxTransitions::write(*slide->transition(), names), PptxOrder::slide());

    // The tree is filled before the timing is written, because the timing callbacks ask for the
    // shape ids of these objects.
    XElement* tree = pChild(pChild(&sld, u"cSld"), u"spTree");
    for (const model::Ref<model::SlideObject>& object : m_current.objectsOf(*slide))
        tree->append(writeObject(*object, part, true));

    // An effect the writer reports and a thrown PptxTimingUnsupported end the same way: the slide
    // is refused rather than saved with part of its animation.
    bool lost = false;
    XElementPtr timing;
    try {
        timing = PptxTimingHooks::write(
            *slide, names, m_current,
            [this, &part](const QString& objectId) { return shapeIdFor(part, objectId); },
            [&lost](const model::Effect&) { lost = true; });
    } catch (const PptxTimingUnsupported&) {
        lost = true;
    }
    if (lost)
        refuse(id, model::facetName(model::Facet::animation));
    if (timing)
        sld.insertOrdered(std::move(timing), PptxOrder::slide());
    // Clips start as the generator starts them in a new file.
    PptxMediaTiming::forSlide(sld, names, m_current, *slide,
                              [this, &part](const QString& objectId) { return shapeIdFor(part, objectId); });

    // Only now does the presentation refer to the part; the refusals above leave the slide list
    // untouched.
    listSlide(id, part);
    // Speaker notes get a notes slide of their own once the slide has its part.
    if (addsNotesHaveText(slide->notes().get()))
        patchNotes(*slide, nullptr);
}

XElement& PptxPatcher::newSheetPart(const QString& id, const QString& part, QStringView rootName,
                                     XElement::AttributeList attributes, const QString& name,
                                     const QString& contentType)
{
    // The id and the names are registered first, since partWriterFor is called for this part
    // further down.
    m_newPartOf.put(id, part);
    // Replaces any names held for this part, so a new part starts from an empty set.
    PptxNames& names = *m_names.insert_or_assign(part, std::make_unique<PptxNames>(nullptr)).first->second;
    XElement::AttributeList all{{QStringLiteral("xmlns:a"), PptxNamespaces::a},
                                {QStringLiteral("xmlns:r"), kRelationshipsNamespace},
                                {QStringLiteral("xmlns:p"), PptxNamespaces::p}};
    // The namespace declarations come first and the caller's attributes follow in their given
    // order.
    all.insert(all.end(), std::make_move_iterator(attributes.begin()), std::make_move_iterator(attributes.end()));
    XElement::AttributeList cSldAttributes;
    if (!name.isEmpty())
        cSldAttributes.emplace_back(QStringLiteral("name"), name);
    std::vector<XNodePtr> cSldChildren;
    cSldChildren.push_back(partWriterFor(part)->shapeTree({}));
    std::vector<XNodePtr> children;
    children.push_back(names.p(u"cSld", std::move(cSldAttributes), std::move(cSldChildren)));
    XElementPtr root = names.p(rootName, std::move(all), std::move(children));
    // The reference stays valid after root goes out of scope because m_newElements shares
    // ownership of the element.
    XElement& made = *root;
    addXmlPart(part, root, contentType);
    // Set before any object goes into the part, as the callers fill the tree only after this
    // returns.
    m_maxShapeIds[part] = 1;
    // addObject finds an id in this map and then skips it, which keeps new content from being
    // written twice.
    m_newElements.put(id, root);
    return made;
}

// Looks at each retired object for a preserved kind, extras, a preserved action or preserved text,
// and stops at the first hit. addSlide then refuses to write the slide afresh.
bool PptxPatcher::holdsPreserved(const PptxRetiredSlide& retired)
{
    for (const model::Ref<model::SlideObject>& object : retired.objects) {
        const model::ObjectBase& base = object->base();
        if (object->is<model::PreservedObject>() || !base.extras.items().empty()
            || (base.action && base.action->is<model::PreservedAction>()) || addsPreservedText(object->text().get()))
            return true;
    }
    return false;
}

// Decides whether the kept bytes can go back as they are: the model content must be equal, the
// part names free, the layout the same and the internal relationship targets present. It changes
// nothing, so a false leaves addSlide free to write the slide anew.
bool PptxPatcher::canRestore(const PptxRetiredSlide& retired, const model::Slide& slide)
{
    if (!retired.slide || !retired.slideXml || !(*retired.slide == slide)
        || retired.slidePart != retired.slideXml->entryName())
        return false;
    std::vector<model::Ref<model::SlideObject>> objects;
    for (const model::Ref<model::SlideObject>& object : m_current.objectsUnder(slide))
        objects.push_back(object);
    // Objects are compared pairwise in order, so the same two objects swapped fail at index 0 even
    // though the counts agree.
    if (objects.size() != retired.objects.size())
        return false;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!(*objects[i] == *retired.objects[i]))
            return false;
    }

    // Serves twice: these names must all be free, and relationships may point at them because they
    // return together with the slide.
    std::set<QString> names{retired.slidePart};
    if (retired.notesPart)
        names.insert(*retired.notesPart);
    for (const auto& [name, entry] : retired.entries)
        names.insert(name);
    for (const QString& name : names) {
        // A name may be taken by the package, by a part made or restored in this patch, or by an
        // entry already added.
        if (m_package.contains(name) || m_newParts.contains(name) || m_restoredParts.contains(name)
            || m_report.added.count(name))
            return false;
    }

    const std::optional<QString> layoutPart = partOf(slide.layoutId());
    for (const auto& [name, entry] : retired.entries) {
        if (!name.endsWith(QStringLiteral(".rels")))
            continue;
        std::optional<XmlPart> rels;
        // Kept relationships that cannot be parsed mean no restore rather than a failed patch.
        try {
            rels.emplace(XmlPart::parse(name, entry.first, m_package.limits()));
        } catch (const std::exception&) {
            return false;
        }
        if (!rels->root())
            return false;
        const std::optional<QString> source = addsRelsSource(name);
        for (const XElement* relationship : addsChildElements(*rels->root())) {
            // External targets lie outside the package, so there is no part to check.
            if (relationship->localName() != u"Relationship"
                || relationship->attr(u"TargetMode") == QStringLiteral("External"))
                continue;
            const auto target = resolveRelationshipTarget(source, relationship->attr(u"Target").value_or(QString()));
            if (!target)
                return false;
            // The kept bytes name their layout by part, so it must still be the part of the
            // slide's present layout.
            if (source == retired.slidePart && relationship->attr(u"Type") == PptxRelationshipTypes::slideLayout
                && target != layoutPart)
                return false;
            if (names.count(*target))
                continue;
            // A target outside the retired set must exist in the package and not be removed by
            // this patch, or the restored slide would point at nothing.
            const ZipEntry* stored = m_package.entry(*target);
            if (!stored || isRemoved(stored->name))
                return false;
        }
    }
    return true;
}

// Expects canRestore to have returned true. The trees are revived first, then the entries added,
// then the anchors moved over to the live elements, and the slide is listed last.
void PptxPatcher::restoreSlide(const PptxRetiredSlide& retired, const model::Slide& slide)
{
    const QString& id = slide.id();
    // A fresh tree over the very bytes, paired with the retired one so that
    // the retired anchors find their working elements.
    const auto revive = [this](const QString& name, const XmlPart& kept) {
        auto part = std::make_shared<XmlPart>(XmlPart::parse(name, kept.bytes(), m_package.limits()));
        // Fills m_working with retired element to new element; live reads it below, so both revive
        // calls must come before the anchor loops.
        if (kept.root() && part->root())
            PptxAnchors::pairTrees(*kept.root(), *part->root(), m_working);
        m_restoredParts.put(name, part);
        return part;
    };
    const auto slidePart = revive(retired.slidePart, *retired.slideXml);
    setOverride(retired.slidePart, PptxContentTypes::slide);
    m_newPartOf.put(id, retired.slidePart);
    if (retired.notesPart && retired.notesXml) {
        revive(*retired.notesPart, *retired.notesXml);
        setOverride(*retired.notesPart, PptxContentTypes::notesSlide);
        m_newNotes.put(id, *retired.notesPart);
    }

    for (const auto& [name, entry] : retired.entries) {
        if (name.endsWith(QStringLiteral(".rels"))) {
            auto rels = std::make_shared<XmlPart>(XmlPart::parse(name, entry.first, m_package.limits()));
            m_restoredParts.put(name, rels);
            // The Rels object works on the root of the restored part, so relationships added later
            // land in the tree that was put in m_restoredParts.
            if (const auto source = addsRelsSource(name); source && rels->root())
                m_relsByPart.put(*source, std::make_unique<Rels>(rels->root()));
            // A package without a default type for the rels extension needs an override for the
            // restored relationships part.
            if (!hasRelsDefault())
                setOverride(name, PptxContentTypes::relationships);
            continue;
        }
        m_edit->add(name, entry.first);
        m_report.added.insert(name);
        // Extensions are matched in lower case: "image1.PNG" looks for "png". A name without a dot
        // gives an empty extension.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : asciiLowerCase(name.mid(dot + 1));
        std::optional<QString> byDefault;
        for (const XElement* type : addsChildElements(*contentTypesRoot())) {
            if (type->localName() == u"Default"
                && asciiLowerCase(type->attr(u"Extension").value_or(QString())) == extension) {
                byDefault = type->attr(u"ContentType");
                break;
            }
        }
        // An override is needed only where the default is absent or differs: a PNG entry typed
        // image/png under a default of image/png gets none.
        if (entry.second && entry.second != byDefault)
            setOverride(name, *entry.second);
    }

    // Gives the new twin of a retired element, or null when pairing found none; the loops below
    // skip such entries.
    const auto live = [this](const XElement* kept) -> XElementPtr {
        const auto found = m_working.find(kept);
        return found == m_working.end() ? XElementPtr() : XElementPtr(found->second);
    };
    for (const auto& [objectId, element] : retired.elements) {
        if (XElementPtr element2 = live(element)) {
            m_newElements.put(objectId, element2);
            // The object exists again, so it must no longer count as removed.
            m_removedIds.erase(objectId);
        }
    }
    // When the retired anchors do not list the slide itself, the root of its new tree stands for
    // it.
    if (!retired.elements.contains(id))
        m_newElements.put(id, XElementPtr(slidePart->root()));
    m_removedIds.erase(id);
    for (const auto& [textId, body] : retired.bodies) {
        if (XElementPtr element = live(body)) {
            m_newBodies.put(textId, element);
            // The text has a live body again and is no longer stale.
            m_staleText.erase(textId);
        }
    }
    // Each paragraph keeps its key and order; one without a live twin is left out of the list.
    for (const auto& [textId, paragraphs] : retired.paragraphs) {
        std::vector<std::pair<int, XElementPtr>> kept;
        for (const auto& [key, element] : paragraphs) {
            if (XElementPtr paragraph = live(element))
                kept.emplace_back(key, paragraph);
        }
        m_newParagraphs.put(textId, std::move(kept));
    }
    m_restoredSlides.insert(id);
    listSlide(id, retired.slidePart);
}

void PptxPatcher::listSlide(const QString& slideId, const QString& slidePart)
{
    const QString& presentationPart = m_baselineAnchors->presentationPart;
    // The relationship comes first because the list entry has to carry its id.
    const QString relationshipId = relsOf(presentationPart).ensure(
        PptxRelationshipTypes::slide, PptxRelations::relativePartPath(presentationPart, slidePart));
    XElement* root = presentationRoot();
    PptxNames& names = namesFor(presentationPart);
    XElement* list = &presentationChild(*root, u"sldIdLst", names, PptxOrder::presentation());
    // Starting at 255 makes the first id 256, the lowest the format allows. With 256 and 258 in
    // the list the next is 259; gaps are not filled, and ids that do not parse are passed over.
    int64_t highest = 255;
    for (const XElement* entry : list->elements(PptxNamespaces::p, u"sldId")) {
        if (const auto number = parseLooseInt(entry->attrView(u"id")); number && *number > highest)
            highest = *number;
    }
    // Slide ids end at 2147483647: a list already there cannot take another.
    if (highest >= 2147483647)
        refuse(slideId, model::facetName(model::Facet::children));
    XElementPtr entry = names.p(u"sldId", {{QStringLiteral("id"), QString::number(highest + 1)},
                                          {names.r(u"id"), relationshipId}});
    // Keyed by the address of the entry, so it must be recorded before the move below empties the
    // pointer.
    m_newSlideIds.emplace(entry.get(), slideId);
    list->append(std::move(entry));
}

// ---------------------------------------------------------------- objects

void PptxPatcher::addObject(const model::EntityDiff& diff)
{
    if (m_newElements.contains(diff.id))
        return; // its new slide, group or diagram wrote it
    const model::Ref<model::SlideObject> object = m_current.find<model::SlideObject>(diff.id);
    if (!object)
        refuse(diff.id, model::facetName(model::Facet::existence));
    const QString& parentId = object->base().parentId;
    // No state before means that the parent is new as well.
    if (const model::EntityDiff* parentDiff = m_diff.find(parentId); parentDiff && !parentDiff->before)
        return; // the new parent is written with its children
    const QString part = partOfObject(diff.id);
    XElement* parent = requireElement(parentId);
    XElement* container = parent;
    // Sheets keep their objects in cSld/spTree, while a group element holds its children directly.
    if (isP(parent, u"sld") || isP(parent, u"sldLayout") || isP(parent, u"sldMaster"))
        container = pChild(pChild(parent, u"cSld"), u"spTree");
    if (!container)
        refuse(parentId, QStringLiteral("spTree"));
    XElementPtr element = writeObject(*object, part);

    // Straight into its place after the nearest earlier sibling that has an
    // element; when none has, the reorder pass settles it.
    const model::EntityRef parentEntity = m_current[parentId];
    const QStringList siblings = parentEntity ? model::childIdsOf(*parentEntity) : QStringList{};
    const qsizetype at = siblings.indexOf(diff.id);
    XElement* previous = nullptr;
    // With siblings a, b, c and c being added, b is tried first, then a. A candidate counts only
    // if it sits in this container, since its position there is used. If the id is not among the
    // siblings, at is -1 and the loop does not run.
    for (qsizetype i = at - 1; i >= 0 && !previous; --i) {
        XElement* candidate = elementOf(siblings[i]);
        if (candidate && candidate->parent() == container)
            previous = candidate;
    }
    if (previous) {
        container->insert(*container->indexOf(*previous) + 1, std::move(element));
    } else if (at == 0) {
        // First child: after the group's own properties.
        size_t position = 0;
        // The index counts all nodes, text included, as insert does. With nvGrpSpPr at 0 and
        // grpSpPr at 1 the object goes in at 2, so the properties stay in front.
        for (size_t i = 0; i < container->childCount(); ++i) {
            const auto* child = container->childNodes()[i]->tryAs<XElement>();
            if (child && (isP(child, u"nvGrpSpPr") || isP(child, u"grpSpPr")))
                position = i + 1;
        }
        container->insert(position, std::move(element));
    } else {
        // Earlier siblings exist but none has an element here yet, so the end is only a temporary
        // place.
        container->append(std::move(element));
        reorderLater(parentId);
    }
}

// ---------------------------------------------------------------- diagrams

bool PptxPatcher::isRewritableDiagram(const QString& diagramId)
{
    // Diagrams of these kinds are never rewritten here; a baseline diagram of another kind
    // qualifies if its anchor is a graphicFrame.
    static const QStringList ownKinds{QStringLiteral("list"),      QStringLiteral("process"),
                                      QStringLiteral("cycle"),     QStringLiteral("hierarchy"),
                                      QStringLiteral("matrix"),    QStringLiteral("timeline")};
    const model::Ref<model::DiagramObject> diagram = m_baseline.find<model::DiagramObject>(diagramId);
    // A diagram written during this patch is already up to date and needs no second pass.
    if (!diagram || ownKinds.contains(diagram->diagramKind()) || m_newElements.contains(diagramId))
        return false;
    const XElement* const* anchored = m_baselineAnchors->elements.find(diagramId);
    // An anchor entry that is present but null is looked up through earlyAnchored instead.
    if (anchored && !*anchored)
        return isP(earlyAnchored(PptxAnchors::WrittenAnchor::Map::element, diagramId), u"graphicFrame");
    return anchored && isP(*anchored, u"graphicFrame");
}

// A diagram is picked for a change of its own that cannot be made in place, or for any change to
// an object inside it. The set holds each diagram once, however many of its objects changed.
std::set<QString> PptxPatcher::diagramsToRewrite(const std::vector<const model::EntityDiff*>& objectDiffs)
{
    std::set<QString> diagrams;
    // A diagram that changed only in these facets keeps its element, provided its child extent
    // stayed the same.
    const model::FacetSet inPlace{model::Facet::geometry, model::Facet::naming, model::Facet::behavior,
                                  model::Facet::links};
    for (const model::EntityDiff* diff : objectDiffs) {
        if (diff->before && diff->after && diff->after->is<model::DiagramObject>()
            && diff->before->is<model::DiagramObject>() && isRewritableDiagram(diff->id)) {
            bool own = false;
            for (const model::Facet facet : diff->facets.toList())
                own = own || !inPlace.contains(facet);
            const model::EmuRect& was = diff->before->as<model::DiagramObject>().childExtent();
            const model::EmuRect& is = diff->after->as<model::DiagramObject>().childExtent();
            // Geometry alone can stay in place, but a different child extent forces a rewrite even
            // when no other facet changed.
            if (own || was.x != is.x || was.y != is.y || was.width != is.width || was.height != is.height)
                diagrams.insert(diff->id);
        }
        // A deleted object is no longer in the current document, so its groups are read from the
        // baseline.
        const model::Presentation& where = diff->after ? m_current : m_baseline;
        for (const QString& group : where.groupChainIdsOf(diff->id)) {
            // Enclosing diagrams that were deleted too are left out, as there is nothing to write
            // for them.
            if (m_current.find<model::DiagramObject>(group) && isRewritableDiagram(group))
                diagrams.insert(group);
        }
    }
    return diagrams;
}

void PptxPatcher::rewriteDiagram(const QString& diagramId)
{
    const model::Ref<model::DiagramObject> diagram = m_current.find<model::DiagramObject>(diagramId);
    if (!diagram)
        refuse(diagramId, QStringLiteral("anchor"));
    XElement* old = requireElement(diagramId);
    const QString part = partOfObject(diagramId);
    // Written while the old frame is still in the tree; the swap follows only once the new element
    // exists and the parent is known to be an element.
    XElementPtr fresh = writeObject(*diagram, part, true);
    XParent* parent = old->parent();
    if (!parent || !parent->is<XElement>())
        refuse(diagramId, QStringLiteral("anchor"));
    // held keeps the replaced element alive, because releaseDiagramDrawing still reads old after
    // it has left the tree.
    const XNodePtr held = parent->as<XElement>().replaceChild(*old, fresh);
    releaseDiagramDrawing(*old, part);
}

} // namespace pellavo::formats
