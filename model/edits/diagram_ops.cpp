/*
 * Applies diagrams to a document: laid-out boxes and lines become shape and connector objects, and
 * edits are packed into one Change without touching the given presentation. Regenerating and
 * creating both run DiagramLayout and pass each part through objectFor, so generated children look
 * the same whichever way they arose. An edit hands old child ids to the new parts in order, then
 * collects what no part took and detaches effects and connectors from it. Converting goes the
 * other way, copying the children into a group and steering references to the copies. Each entity
 * may have only one op in a Change, which is why ops are tracked by id before they are added.
 */
#include "model/edits/diagram_ops.h"

#include "model/animation/animation_timeline.h"
#include "model/diagram/diagram_kinds.h"
#include "model/diagram/diagram_limits.h"
#include "model/document/avoiding_id_source.h"
#include "model/document/slide.h"
#include "model/edits/animation_ops.h"
#include "model/edits/object_ops.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace pellavo::model {

QString toString(DiagramEditStatus status)
{
    // Indexed by the enum's numeric value, so the names must stay in the order in which
    // DiagramEditStatus declares its values.
    static const char* const names[] = {"changed", "unchanged", "missing", "notADiagram", "unknownKind"};
    return QStringLiteral("DiagramEditStatus.") + QString::fromLatin1(names[int(status)]);
}

QString DiagramOps::colorsOption(const DiagramOptions& options)
{
    const auto it = options.find(DiagramOptionNames::colors());
    if (it != options.end()) {
        const auto& settings = diagramColorSettings();
        if (std::find(settings.begin(), settings.end(), it->second) != settings.end())
            return it->second;
    }
    return QStringLiteral("accent1");
}

Ref<ThemeColor> DiagramOps::themeColorOf(const QString& colorName)
{
    // accent1 has no row because it is the result when nothing matches, so "accent1", an empty
    // name and "accent9" all end at the same role.
    static const std::pair<const char16_t*, ThemeColorRole> roles[] = {
        {u"accent2", ThemeColorRole::accent2}, {u"accent3", ThemeColorRole::accent3},
        {u"accent4", ThemeColorRole::accent4}, {u"accent5", ThemeColorRole::accent5},
        {u"accent6", ThemeColorRole::accent6},
    };
    for (const auto& [name, role] : roles)
        if (colorName == QStringView(name))
            return ThemeColor::make(role);
    return ThemeColor::make(ThemeColorRole::accent1);
}

namespace {

// Nearest whole EMU, halves away from zero; what is not finite counts as 0.
int64_t emu(double value)
{
    // Tested before the clamp: a NaN would pass through it, and converting NaN to an integer is
    // undefined.
    if (!std::isfinite(value))
        return 0;
    // The bounds lie within int64_t and below 2^53, where a double still holds each whole number
    // exactly. 2.5 gives 3 and -2.5 gives -3.
    return int64_t(std::round(std::clamp(value, -9.0e15, 9.0e15)));
}

// The text body of a box: the title as first paragraph, then one paragraph per detail. The box
// must have a title, since it is dereferenced unchecked; shapeFor calls this only for boxes that
// have one. Width and height are the whole EMU sizes of the frame and serve only to derive the
// inset.
Ref<TextBody> boxText(const DiagramBox& box, int64_t width, int64_t height)
{
    const auto textColor = ThemeColor::make(box.tone == DiagramTextTone::light ? ThemeColorRole::background1
                                                                                : ThemeColorRole::text1);
    RunProps title;
    title.size = box.fontSize;
    title.color = textColor;
    RunProps detail;
    // Details are 80% of the title size, rounded to half points (steps of 50). A title of 1800
    // gives 1440, or 28.8 steps, so 29 steps and 1450.
    detail.size = int(std::round(double(box.fontSize) * 0.8 / 50.0)) * 50;
    detail.color = textColor;
    const auto titleProps = makeRef<RunProps>(std::move(title));
    const auto detailProps = makeRef<RunProps>(std::move(detail));

    ParagraphProps centred;
    centred.alignment = ParagraphAlign::center;
    const auto paragraphProps = makeRef<ParagraphProps>(std::move(centred));

    TextContent::ParagraphList paragraphs;
    // Appends one paragraph. The key is its 1-based position, so the title has key 1 and the first
    // detail key 2. An empty text gives a paragraph without runs, which still takes its place and
    // holds its size and colour in runDefaults.
    const auto paragraph = [&](const QString& text, const Ref<RunProps>& props) {
        ParagraphAttrs attrs;
        attrs.level = 0;
        attrs.props = paragraphProps;
        attrs.runDefaults = props;
        attrs.key = int(paragraphs.size()) + 1;
        Paragraph::RunList runs;
        if (!text.isEmpty())
            runs.push_back(TextRun::make(text, props));
        paragraphs.push_back(Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), std::move(runs)));
    };
    paragraph(*box.title, titleProps);
    for (const QString& detailText : box.details)
        paragraph(detailText, detailProps);

    // The inset is 6% of the shorter side, at most 91440 EMU (0.1 inch). A shorter side of 1000000
    // gives 60000; the cap is reached at 1524000.
    const int64_t inset = std::clamp<int64_t>(emu(double(std::min(width, height)) * 0.06), 0, 91440);
    BodyProps props;
    // A cast by number, so DiagramAnchor and TextAnchor must list top, middle and bottom in the
    // same order.
    props.anchor = TextAnchor(int(box.anchor));
    props.insetLeft = inset;
    props.insetTop = inset;
    props.insetRight = inset;
    props.insetBottom = inset;
    props.wrap = true;
    props.autofit = Autofit{AutofitMode::shrinkText};
    return TextBody::empty()->copyWith({.content = TextContent::make(std::move(paragraphs)),
                                        .listStyle = TextLevels::empty(),
                                        .props = makeRef<BodyProps>(std::move(props))});
}

// The base shared by generated shapes and connectors. Fields other than parent, frame and
// appearance keep their defaults, and since editDiagram replaces a reused child whole, values set
// on them by other edits do not outlive a regeneration that finds the child different.
ObjectBase generatedBase(const QString& parentId, const EmuFrame& frame, Ref<AppearanceProps> appearance)
{
    ObjectBase base;
    base.parentId = parentId;
    base.frame = frame;
    base.appearance = std::move(appearance);
    return base;
}

Ref<SlideObject> objectFor(const DiagramPart& part, const QString& id, const QString& parentId)
{
    if (const auto* box = std::get_if<DiagramBox>(&part))
        return DiagramOps::shapeFor(*box, id, parentId);
    return DiagramOps::connectorFor(std::get<DiagramLine>(part), id, parentId);
}

} // namespace

Ref<ShapeObject> DiagramOps::shapeFor(const DiagramBox& box, const QString& id, const QString& parentId)
{
    // Sizes are raised to 0 here, before both the frame and the text inset are derived from them.
    const int64_t width = std::max<int64_t>(0, emu(box.width));
    const int64_t height = std::max<int64_t>(0, emu(box.height));
    const EmuFrame frame(emu(box.x), emu(box.y), width, height, std::isfinite(box.rotation) ? box.rotation : 0.0);

    AppearanceProps appearance;
    appearance.fill = box.color ? Ref<Fill>(ColorFill::make(themeColorOf(*box.color))) : Ref<Fill>(NoFill::instance());
    StrokeProps stroke;
    // Arrows and markers have no title and unfilled boxes have no colour; both get an explicit
    // NoFill stroke instead of an unset one. The outline of the remaining boxes is 12700 EMU,
    // which is 1 pt.
    if (!box.color || !box.title) {
        stroke.fill = NoFill::instance();
    } else {
        stroke.fill = ColorFill::make(ThemeColor::make(ThemeColorRole::background1));
        stroke.width = 12700;
    }
    appearance.stroke = makeRef<StrokeProps>(std::move(stroke));

    // Without a title there is no text body at all, and details of such a box would not be shown.
    Ref<TextBody> text = box.title ? boxText(box, width, height) : nullptr;
    return makeRef<ShapeObject>(id, generatedBase(parentId, frame, makeRef<AppearanceProps>(std::move(appearance))),
                                PresetGeometry::make(box.preset), std::move(text));
}

Ref<ConnectorObject> DiagramOps::connectorFor(const DiagramLine& line, const QString& id, const QString& parentId)
{
    // A frame has no direction, so the flips record which corner the line starts from. A line from
    // (500, 100) to (200, 300) gives x 200, y 100, width 300, height 200, flipped horizontally
    // only: it starts at the top right and ends at the bottom left.
    const EmuFrame frame(emu(std::min(line.x1, line.x2)), emu(std::min(line.y1, line.y2)),
                         emu(std::abs(line.x2 - line.x1)), emu(std::abs(line.y2 - line.y1)), 0.0, line.x1 > line.x2,
                         line.y1 > line.y2);
    StrokeProps stroke;
    stroke.fill = ColorFill::make(themeColorOf(line.color));
    stroke.width = emu(line.width);
    // The tail end is where the line finishes, so the arrow head sits at (x2, y2) whatever the
    // flips are.
    if (line.arrow)
        stroke.tailEnd = ArrowHead{ArrowType::triangle, ArrowSize::medium, ArrowSize::medium};
    AppearanceProps appearance;
    appearance.stroke = makeRef<StrokeProps>(std::move(stroke));
    return makeRef<ConnectorObject>(id, generatedBase(parentId, frame, makeRef<AppearanceProps>(std::move(appearance))),
                                    ConnectorKind::straight);
}

// Refusals come first, then the limit check, which may throw, then the comparison that detects an
// edit without effect. Only after that are parts laid out and matched to existing children. The
// presentation is only read, so an exception at any step leaves nothing half done.
DiagramEdit DiagramOps::editDiagram(const Presentation& presentation, const QString& diagramId, RandomIdSource& ids,
                                    const DiagramItems& items, const QString& kind, const DiagramOptions& options)
{
    const EntityRef entity = presentation.find(EntityFilter::slideObject(), diagramId);
    if (!entity)
        return {DiagramEditStatus::missing, std::nullopt};
    const Ref<DiagramObject> diagram = entityCast<DiagramObject>(entity);
    if (!diagram)
        return {DiagramEditStatus::notADiagram, std::nullopt};
    // Both kinds must be known. A diagram whose present kind cannot be laid out is refused even
    // when the requested kind could be.
    if (!DiagramKinds::isKnown(diagram->diagramKind()) || !DiagramKinds::isKnown(kind))
        return {DiagramEditStatus::unknownKind, std::nullopt};

    DiagramLimits::check(items);

    // Holds the new source but the old children and child extent, so that in the comparison below
    // only the source can make a difference.
    const auto updated = makeRef<DiagramObject>(diagram->id(), diagram->base(), kind, items, options,
                                                diagram->children(), diagram->childExtent());
    const EmuRect oldExtent = diagram->childExtent();
    // A diagram without a frame is laid out at the size of its old child extent. The new extent
    // starts at (0, 0), so resizing the frame is enough to cause a regeneration even if the source
    // is the same.
    const int64_t W = diagram->base().frame ? diagram->base().frame->width() : oldExtent.width;
    const int64_t H = diagram->base().frame ? diagram->base().frame->height() : oldExtent.height;
    const EmuRect extent{0, 0, W, H};
    if (kind == diagram->diagramKind() && updated->facetEquals(Facet::content, *diagram) && oldExtent == extent)
        return {DiagramEditStatus::unchanged, std::nullopt};

    const DiagramParts parts = DiagramLayout::layout(kind, items, options, double(W), double(H));

    // Existing children by type, each pool in child-list order.
    std::map<ObjectType, std::deque<Ref<SlideObject>>> pools;
    // A child that is neither shape nor connector goes into a pool from which no part draws, and
    // is therefore removed further down.
    for (const QString& childId : diagram->children())
        if (auto child = entityCast<SlideObject>(presentation[childId]))
            pools[child->type()].push_back(child);

    // Does two jobs: it keeps a new id from being drawn twice, as the presentation does not
    // contain the earlier ones yet, and it later tells which old children were reused.
    QSet<QString> used;
    const IdTakenTest isTaken = [&](const QString& id) { return presentation.contains(id) || used.contains(id); };
    std::vector<EntityOp> childOps;
    QStringList newChildren;
    int64_t newObjects = 0;
    for (const DiagramPart& part : parts) {
        // The part type picks the pool, so a box never takes over a connector's id. With three old
        // shapes and four boxes, the first three boxes keep the old ids and the fourth gets a new
        // one.
        auto& pool = pools[std::holds_alternative<DiagramLine>(part) ? ObjectType::connector : ObjectType::shape];
        Ref<SlideObject> old;
        QString id;
        if (!pool.empty()) {
            old = pool.front();
            pool.pop_front();
            id = old->id();
        } else {
            id = ids.next(IdKind::object, isTaken);
        }
        used.insert(id);
        Ref<SlideObject> object = objectFor(part, id, diagramId);
        // In an op a null before-state means creation and a null after-state means removal. A
        // reused child that comes out equal gets no op but still enters the child list.
        if (!old) {
            childOps.push_back({id, nullptr, object});
            ++newObjects;
        } else if (!(*old == *object)) {
            childOps.push_back({id, old, object});
        }
        newChildren.push_back(id);
    }

    // Whatever no part took goes, with everything nested in it.
    QSet<QString> removed;
    QStringList removalOrder;
    for (const QString& childId : diagram->children()) {
        if (used.contains(childId))
            continue;
        // An id that resolves to no object needs no removal op; leaving it out of the new child
        // list is enough.
        if (entityCast<SlideObject>(presentation[childId]))
            ObjectOps::collectForRemoval(presentation, childId, removed, &removalOrder);
    }

    const EntityRef owner = presentation.ownerOf(diagramId);
    if (owner && owner.get() != diagram.get()) {
        int64_t count = 0;
        for (const auto& object : presentation.objectsUnder(*owner)) {
            (void)object;
            ++count;
        }
        // The count as it will be after the edit, so removals make room for additions. With 10
        // objects under the owner, 2 new and 3 removed, 9 is checked against the limit.
        checkModelLimit(ModelLimits::objectsPerSlide, count + newObjects - int64_t(removed.size()));
    }

    std::vector<EntityOp> ops;
    // The diagram's own op carries the new child list and extent together, since the children were
    // laid out for exactly that extent.
    ops.push_back({diagramId, diagram,
                   makeRef<DiagramObject>(diagram->id(), diagram->base(), kind, items, options, newChildren, extent)});
    QSet<QString> touched{diagramId};
    for (EntityOp& op : childOps) {
        // The id must be noted before the op is moved from.
        touched.insert(op.id);
        ops.push_back(std::move(op));
    }
    if (owner && owner.get() != diagram.get()) {
        // A reused child already has its op; a second one would make the change invalid.
        for (EntityOp& op : detachRemoved(presentation, owner, removed))
            if (!touched.contains(op.id)) {
                // Skipping the detach op of a regenerated connector loses nothing: connectorFor
                // sets no glued ends, so its replacement is already free of the removed objects.
                touched.insert(op.id);
                ops.push_back(std::move(op));
            }
    }
    for (const QString& id : removalOrder)
        ops.push_back({id, presentation[id], nullptr});
    return {DiagramEditStatus::changed, Change(std::move(ops), ChangeName(EditName::editDiagram))};
}

std::vector<EntityOp> DiagramOps::detachRemoved(const Presentation& presentation, const EntityRef& owner,
                                                const QSet<QString>& removedIds)
{
    std::vector<EntityOp> ops;
    if (removedIds.isEmpty() || !owner)
        return ops;
    // Only a slide has a timeline to clean here; for other owners the connector pass below is all
    // that is done.
    if (auto slide = entityCast<Slide>(owner)) {
        const auto timeline = AnimationTimeline::withoutTargets(slide->timeline(), removedIds);
        if (timeline != slide->timeline())
            ops.push_back({slide->id(), slide, slide->copyWith({.timeline = timeline})});
    }
    for (const auto& object : presentation.objectsUnder(*owner)) {
        auto connector = entityCast<ConnectorObject>(object);
        // A connector that is itself being removed is left to the caller's deletion op, as a
        // second op for the same id would clash with it.
        if (!connector || removedIds.contains(connector->id()))
            continue;
        // The ends are judged separately, so a connector with one end on a removed object stays
        // glued at the other.
        const auto keep = [&](const std::optional<ConnectorEnd>& end) -> std::optional<ConnectorEnd> {
            if (end && removedIds.contains(end->objectId))
                return std::nullopt;
            return end;
        };
        auto after = connector->withEnds(keep(connector->start()), keep(connector->end()));
        if (after != connector)
            ops.push_back({connector->id(), connector, after});
    }
    return ops;
}

Presentation DiagramOps::preview(const Presentation& presentation, const QString& diagramId,
                                 const DiagramItems& items, const QString& kind, const DiagramOptions& options)
{
    // A refused or unchanged edit gives the presentation back as it is, like the three caught
    // exceptions. Exceptions of other types pass through to the caller.
    try {
        auto ids = RandomIdSource::seeded(26);
        DiagramEdit edit = editDiagram(presentation, diagramId, *ids, items, kind, options);
        if (!edit.change)
            return presentation;
        // Paragraph effects are adjusted on the way to apply, a step editDiagram does not do
        // itself; it needs the presentation from before the edit.
        return presentation.apply(AnimationOps::followParagraphs(presentation, *edit.change));
    } catch (const ModelLimitException&) {
        return presentation;
    } catch (const ChangeIntegrityException&) {
        return presentation;
    } catch (const ChangeConflictException&) {
        return presentation;
    }
}

// Unlike editDiagram, this does not refuse an unknown kind: the layout then has no parts and the
// result is the diagram alone, without children.
std::vector<Ref<SlideObject>> DiagramOps::createDiagram(const Presentation& presentation, const QString& diagramId,
                                                        const QString& parentId, const EmuFrame& frame,
                                                        const QString& kind, const DiagramItems& items,
                                                        RandomIdSource& ids, const QString& name)
{
    DiagramLimits::check(items);
    const DiagramOptions options = newDiagramOptions();
    const DiagramParts parts = DiagramLayout::layout(kind, items, options, double(frame.width()), double(frame.height()));
    // The new diagram need not be in the presentation yet, so the taken test alone would not stop
    // a child from drawing its id.
    AvoidingIdSource avoid(ids, QSet<QString>{diagramId});
    const IdTakenTest taken = [&](const QString& id) { return presentation.contains(id); };

    std::vector<Ref<SlideObject>> children;
    QStringList childIds;
    for (const DiagramPart& part : parts) {
        const QString id = avoid.next(IdKind::object, taken);
        childIds.push_back(id);
        children.push_back(objectFor(part, id, diagramId));
    }
    ObjectBase base;
    base.parentId = parentId;
    base.frame = frame;
    base.name = name;
    base.appearance = AppearanceProps::empty();
    std::vector<Ref<SlideObject>> out;
    out.reserve(children.size() + 1);
    // The extent has the size of the frame. That is what lets editDiagram report unchanged when it
    // is later given the same kind, items and options with the frame not resized.
    out.push_back(makeRef<DiagramObject>(diagramId, std::move(base), kind, items, options, childIds,
                                         EmuRect{0, 0, frame.width(), frame.height()}));
    out.insert(out.end(), children.begin(), children.end());
    return out;
}

bool DiagramOps::isEditable(const Presentation& presentation, const QString& objectId)
{
    // The lock counts here and not in convertToShapes, which goes by the object's type and
    // fallback alone.
    const auto object = entityCast<SlideObject>(presentation[objectId]);
    if (!object || object->base().locked)
        return false;
    if (entityCast<DiagramObject>(object))
        return true;
    const auto preserved = entityCast<PreservedObject>(object);
    return preserved && preserved->fallback().has_value();
}

// Builds the replacement, puts it in the parent's child list, redirects effects and connector
// ends, then deletes the original with everything nested in it. Here idMap leads from old ids to
// their successors, while removed holds the ids that disappear; an id may be in removed without
// having a successor.
std::optional<Change> DiagramOps::convertToShapes(const Presentation& presentation, const QString& objectId,
                                                  RandomIdSource& ids, const QString& requestedId)
{
    const auto object = entityCast<SlideObject>(presentation[objectId]);
    const auto diagram = entityCast<DiagramObject>(object);
    const auto preserved = entityCast<PreservedObject>(object);
    // Past this test the object exists, and if it is not a diagram it is a kept object with a
    // fallback, which the image branch below relies on when it dereferences the fallback.
    if (!diagram && !(preserved && preserved->fallback()))
        return std::nullopt;
    const EntityRef parent = presentation[object->base().parentId];
    const ObjectContainer* parentContainer = ObjectContainer::of(parent);
    if (!parentContainer)
        return std::nullopt;

    QString newId = requestedId;
    // The requested id is used when it is free; only a clash draws another one.
    if (presentation.contains(newId))
        newId = ids.next(IdKind::object, [&](const QString& id) { return presentation.contains(id); });

    // The copied base keeps parent, frame and appearance, so the replacement stands where the
    // original stood. Only the extras are dropped.
    ObjectBase base = object->base();
    base.extras = Extras{};
    QHash<QString, QString> idMap{{objectId, newId}};

    Ref<SlideObject> replacement;
    std::vector<Ref<SlideObject>> copies;
    if (diagram) {
        // The group's id is not in the presentation yet, so it is reserved before the children's
        // copies draw theirs.
        AvoidingIdSource avoid(ids, QSet<QString>{newId});
        ObjectCopy copy = ObjectOps::copy(presentation, diagram->children(), newId, avoid, false);
        for (auto it = copy.idMap.cbegin(); it != copy.idMap.cend(); ++it)
            idMap.insert(it.key(), it.value());
        QStringList children;
        // Goes through the original list to keep the order of the children, and leaves out those
        // that were not copied so that the group names no missing child.
        for (const QString& child : diagram->children())
            if (copy.idMap.contains(child))
                children.push_back(copy.idMap.value(child));
        // Group and diagram share frame and child extent, so the copies need no new coordinates.
        replacement = makeRef<GroupObject>(newId, base, children, diagram->childExtent());
        copies = std::move(copy.objects);
    } else {
        replacement = makeRef<ImageObject>(newId, base, *preserved->fallback(), ImageCrop{0, 0, 1, 1});
    }

    QSet<QString> removed;
    QStringList removalOrder;
    ObjectOps::collectForRemoval(presentation, objectId, removed, &removalOrder);

    // Replaced entities in the order of their first change.
    std::vector<EntityOp> replaced;
    QHash<QString, size_t> replacedAt;
    // Merges several changes of one entity into one op: the first before-state stays, the last
    // after-state wins. This happens when the parent is also the owner, as for a diagram directly
    // on a slide, whose child list and timeline both change.
    const auto replace = [&](const EntityRef& before, const EntityRef& after) {
        const auto it = replacedAt.constFind(before->id());
        if (it != replacedAt.constEnd()) {
            replaced[*it].after = after;
        } else {
            replacedAt.insert(before->id(), replaced.size());
            replaced.push_back({before->id(), before, after});
        }
    };
    // The latest state of an entity. Later changes must build on it, or they would undo the
    // earlier ones.
    const auto current = [&](const EntityRef& entity) -> EntityRef {
        const auto it = replacedAt.constFind(entity->id());
        return it == replacedAt.constEnd() ? entity : replaced[*it].after;
    };

    // The id is swapped in place, so the replacement keeps its position among its siblings.
    QStringList parentChildren = parentContainer->children();
    for (QString& id : parentChildren)
        if (id == objectId)
            id = newId;
    replace(parent, parentContainer->withChildren(parentChildren));

    const EntityRef owner = presentation.ownerOf(objectId);
    // Starts from the slide as already changed; with the original, the timeline op would bring
    // back the old child list.
    if (auto slide = entityCast<Slide>(owner ? current(owner) : nullptr)) {
        const auto& effects = slide->timeline()->effects;
        bool retarget = false;
        // Looks first whether some effect is concerned, so that a slide with no such effect gets
        // no timeline change.
        for (const Effect& e : effects)
            retarget |= idMap.contains(e.target.objectId);
        if (retarget) {
            std::vector<Effect> rebuilt;
            rebuilt.reserve(effects.size());
            for (const Effect& e : effects) {
                if (!idMap.contains(e.target.objectId)) {
                    rebuilt.push_back(e);
                    continue;
                }
                EffectTarget target = e.target;
                // An effect on the object itself moves to the replacement, and one on a child
                // moves to that child's copy. The order of effects is kept.
                target.objectId = idMap.value(e.target.objectId);
                rebuilt.push_back(e.copyWith({.target = target}));
            }
            replace(owner, slide->copyWith({.timeline = makeRef<AnimationTimeline>(AnimationTimeline{std::move(rebuilt), {}})}));
        }
    }
    if (owner) {
        for (const auto& under : presentation.objectsUnder(*owner)) {
            auto connector = entityCast<ConnectorObject>(under);
            if (!connector || removed.contains(connector->id()))
                continue;
            // Three cases: an end on a surviving object stays as it is, an end on a copied object
            // is glued to the copy at the same site, and an end on a removed object without a
            // successor is unglued.
            const auto remap = [&](const std::optional<ConnectorEnd>& end) -> std::optional<ConnectorEnd> {
                if (!end || !removed.contains(end->objectId))
                    return end;
                const auto it = idMap.constFind(end->objectId);
                if (it == idMap.constEnd())
                    return std::nullopt;
                return ConnectorEnd{*it, end->site};
            };
            auto after = connector->withEnds(remap(connector->start()), remap(connector->end()));
            if (after != connector)
                replace(connector, after);
        }
    }

    // Replacements come first, then the new object, its copies and last the deletions. No id is
    // both replaced and deleted, because removed connectors were skipped above.
    std::vector<EntityOp> ops = std::move(replaced);
    ops.push_back({newId, nullptr, replacement});
    for (const auto& copy : copies)
        ops.push_back({copy->id(), nullptr, copy});
    for (const QString& id : removalOrder)
        ops.push_back({id, presentation[id], nullptr});
    return Change(std::move(ops), ChangeName(EditName::convertToShapes));
}

} // namespace pellavo::model
