/*
 * Turns edits on whole slides, and the insertion of ready-made objects into a container, into
 * Change values. The edits read one presentation revision and list EntityOp records with the
 * entity before and after, where a null before adds the entity and a null after deletes it; the
 * revision itself is not modified. The order of the slides lives in the document root, so
 * creating, duplicating, deleting and moving slides replace the root too. Duplicated slides and
 * carried-over footers get their objects from ObjectOps::copy, and deleting slides also clears the
 * links that lead to them from the remaining content.
 */
#include "model/edits/slide_ops.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/length_scaler.h"
#include "model/edits/object_ops.h"
#include "model/edits/slide_relink.h"
#include "model/entity/model_limits.h"
#include "model/media/media_item.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/media_object.h"
#include "model/objects/object_container.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/text/text_body.h"
#include "model/theme/named_style.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pellavo::model {

namespace {

// Captures the presentation by value, so the returned test does not depend on the lifetime of the
// argument.
IdTakenTest takenIn(const Presentation& presentation)
{
    return [presentation](const QString& id) { return presentation.contains(id); };
}

// The roles that createSlide copies from a neighbouring slide when the placeholders made from the
// layout do not include them.
bool isFooterGroupRole(PlaceholderRole role)
{
    return role == PlaceholderRole::footer || role == PlaceholderRole::date || role == PlaceholderRole::slideNumber;
}

Ref<DocumentRoot> requiredRoot(const Presentation& presentation)
{
    return presentation.require<DocumentRoot>(DocumentRoot::rootId());
}

// The look of a placeholder's first paragraph when its own list style leaves the
// first level unset: how the master view draws the placeholder.
struct SampleLook {
    Ref<ParagraphProps> paragraph = ParagraphProps::empty();
    Ref<RunProps> run = RunProps::empty();
};

// Gives an empty look when there is no object, no text body or no paragraph at level 0, and also
// when the list style does set the first level, since the sample paragraph is then not needed.
SampleLook sampleLookOf(const Ref<SlideObject>& object)
{
    const Ref<TextBody> body = object ? object->text() : nullptr;
    if (!body || !body->listStyle->styleAt(0)->isEmpty())
        return {};
    for (const Ref<Paragraph>& paragraph : body->content->paragraphs) {
        const ParagraphAttrs& attrs = *paragraph->props;
        if (attrs.level != 0)
            continue;
        // The first run stands for the whole paragraph. Its properties are combined with the
        // paragraph's run defaults, and a paragraph without runs offers just those defaults.
        Ref<RunProps> run = attrs.runDefaults;
        if (!paragraph->runs.empty())
            run = RunProps::inherit(paragraph->runs.front()->props, *attrs.runDefaults);
        return SampleLook{attrs.props, RunProps::fromOverrides(run)};
    }
    return {};
}

// Some writers give a deck no master text styles and no list styles, only a
// formatted sample paragraph in each master and layout placeholder. Text typed
// into a new slide would then fall through to the plain defaults, unlike every
// page of the master view: the new placeholders start from those samples.
std::vector<Ref<ShapeObject>> withSampleLooks(const Presentation& presentation, const Slide& slide,
                                              std::vector<Ref<ShapeObject>> placeholders)
{
    const Ref<Layout> layout = presentation.find<Layout>(slide.layoutId());
    const Ref<Master> master = layout ? presentation.find<Master>(layout->masterId()) : nullptr;
    if (!master)
        return placeholders;
    for (Ref<ShapeObject>& placeholder : placeholders) {
        // A master with text styles for this role already provides the look, so the placeholder
        // stays as it is. The placeholder link is read without a test: the shapes passed in must
        // carry one, as those from placeholdersFrom do.
        if (!master->textStylesFor(placeholder->base().placeholder->textStyleRole())->isEmpty())
            continue;
        Ref<ParagraphProps> paragraph = ParagraphProps::empty();
        Ref<RunProps> run = RunProps::empty();
        // The slide is passed along because it is new and cannot be looked up in the revision yet.
        // The looks of the sources are folded together in the order in which they are returned.
        for (const Ref<SlideObject>& source : SlideRelink::inheritedPlaceholders(presentation, *placeholder, slide)) {
            const SampleLook look = sampleLookOf(source);
            paragraph = ParagraphProps::inherit(paragraph, *look.paragraph);
            run = RunProps::inherit(run, *look.run);
        }
        // No sample was found, so the placeholder keeps its empty text body instead of getting a
        // paragraph with nothing set.
        if (paragraph->isEmpty() && run->isEmpty())
            continue;
        auto attrs = makeRef<ParagraphAttrs>(ParagraphAttrs{0, std::move(paragraph), std::move(run), std::nullopt, 1});
        // The new body has one paragraph without runs: it carries the formatting for text typed
        // later but shows none of the sample's words.
        placeholder = placeholder->withText(
            TextBody::empty()->copyWith({.content = TextContent::make({Paragraph::make(std::move(attrs))})}));
    }
    return placeholders;
}

} // namespace

CreatedSlide SlideOps::createSlide(const Presentation& presentation, const QString& layoutId,
                                   RandomIdSource& idSource, std::optional<int> index)
{
    // Counts the slide about to be added and runs before ids are drawn or entities built.
    checkModelLimit(ModelLimits::slides, int64_t(presentation.slideIdCount()) + 1);
    const Ref<Layout> layout = presentation.layout(layoutId);
    const Ref<DocumentRoot> root = requiredRoot(presentation);
    const IdTakenTest taken = takenIn(presentation);

    const QString slideId = idSource.next(IdKind::slide, taken);
    std::vector<Ref<ShapeObject>> placeholders =
        placeholdersFrom(slideId, presentation.placeholderObjects(*layout), idSource, taken);

    const QStringList& slideIds = root->slideIds();
    // A missing index means the end. With three slides, no index and index 7 both give position 3,
    // and index -2 gives 0.
    const qsizetype position = std::clamp<qsizetype>(index.value_or(int(slideIds.size())), 0, slideIds.size());
    // The footer model is the slide just before the new one or, at the front, the slide that has
    // been first until now. In a presentation without slides there is none, and the footer stays
    // at its defaults.
    Ref<Slide> reference;
    if (position > 0)
        reference = presentation.slide(slideIds[position - 1]);
    else if (!slideIds.isEmpty())
        reference = presentation.slide(slideIds.front());

    SlideFooter footer;
    ObjectCopy footerCopies;
    if (reference) {
        footer = reference->footer();
        // Indexed directly by the value of the role, so the size must stay above the highest value
        // in PlaceholderRole.
        std::array<bool, 12> newRoles{};
        for (const auto& placeholder : placeholders)
            newRoles[size_t(placeholder->base().placeholder->role)] = true;
        QStringList footerIds;
        for (const QString& childId : reference->children()) {
            const auto child = presentation.find<SlideObject>(childId);
            if (!child || !child->base().placeholder)
                continue;
            const PlaceholderRole role = child->base().placeholder->role;
            // A footer role that the layout placeholders have already supplied is not copied, or
            // the slide would show it twice.
            if (isFooterGroupRole(role) && !newRoles[size_t(role)])
                footerIds.push_back(childId);
        }
        if (!footerIds.isEmpty())
            footerCopies = ObjectOps::copy(presentation, footerIds, slideId, idSource);
    }

    QStringList children;
    for (const auto& placeholder : placeholders)
        children.push_back(placeholder->id());
    // The copies include objects nested in a footer. Those belong to the child list of their own
    // parent, so only copies placed directly on the slide are listed, after the placeholders and
    // thus in front of them.
    for (const auto& copy : footerCopies.objects)
        if (copy->base().parentId == slideId)
            children.push_back(copy->id());

    auto slide = makeRef<Slide>(slideId, layoutId, QString(), false, nullptr, std::nullopt, true, children, nullptr,
                                AnimationTimeline::empty(), std::nullopt, footer);
    // Runs after the slide is built because it needs the slide's layout. The child list already
    // holds the placeholder ids, so this step may change their text but not their ids.
    placeholders = withSampleLooks(presentation, *slide, std::move(placeholders));

    QStringList newOrder = slideIds;
    newOrder.insert(position, slideId);
    std::vector<EntityOp> ops;
    ops.reserve(2 + placeholders.size() + footerCopies.objects.size());
    // The root operation puts the new id at the chosen position: inserting N at position 1 of A, B
    // gives A, N, B.
    ops.push_back(EntityOp{root->id(), root, root->copyWith({.slideIds = newOrder})});
    ops.push_back(EntityOp{slideId, nullptr, slide});
    for (const auto& placeholder : placeholders)
        ops.push_back(EntityOp{placeholder->id(), nullptr, placeholder});
    for (const auto& copy : footerCopies.objects)
        ops.push_back(EntityOp{copy->id(), nullptr, copy});
    return CreatedSlide{Change(std::move(ops), ChangeName{EditName::createSlide}), std::move(slide)};
}

std::vector<Ref<ShapeObject>> SlideOps::placeholdersFrom(const QString& parentId,
                                                         const std::vector<Ref<SlideObject>>& layoutPlaceholders,
                                                         RandomIdSource& idSource, const IdTakenTest& taken)
{
    std::vector<Ref<ShapeObject>> out;
    for (const Ref<SlideObject>& source : layoutPlaceholders) {
        const auto& link = source->base().placeholder;
        // Sources without a link, or of a family other than title and body, produce no shape. The
        // order of the remaining ones is kept and becomes their order on the slide.
        if (!link || (link->family() != PlaceholderFamily::body && link->family() != PlaceholderFamily::title))
            continue;
        ObjectBase base;
        base.parentId = parentId;
        // Only the name and the placeholder link come from the source. The frame stays unset, and
        // the shape starts as a plain rectangle with empty text whatever the source looks like.
        base.frame = std::nullopt;
        base.name = source->base().name;
        base.placeholder = link;
        out.push_back(makeRef<ShapeObject>(idSource.next(IdKind::object, taken), std::move(base),
                                           PresetGeometry::make(QStringLiteral("rect")), TextBody::empty()));
    }
    return out;
}

DuplicatedSlides SlideOps::duplicateSlides(const Presentation& presentation, const QStringList& slideIds,
                                           RandomIdSource& idSource)
{
    const Ref<DocumentRoot> root = requiredRoot(presentation);
    const QSet<QString> requested(slideIds.begin(), slideIds.end());
    QStringList sources;
    qsizetype lastPosition = -1;
    // Walks the deck rather than the request, so copies come out in slide order and ids that the
    // deck lacks are ignored. For a deck A, B, C, D and a request C, A the sources are A, C and
    // lastPosition is 2.
    for (qsizetype i = 0; i < root->slideIds().size(); ++i) {
        const QString& id = root->slideIds()[i];
        if (requested.contains(id) && !sources.contains(id)) {
            sources.push_back(id);
            lastPosition = i;
        }
    }
    checkModelLimit(ModelLimits::slides, int64_t(presentation.slideIdCount()) + sources.size());
    if (sources.isEmpty())
        return DuplicatedSlides{Change({}, ChangeName{EditName::duplicateSlides, 0}), {}};

    const IdTakenTest taken = takenIn(presentation);
    std::vector<EntityOp> ops;
    QStringList newIds;
    for (const QString& sourceId : sources) {
        const Ref<Slide> source = presentation.slide(sourceId);
        const QString newId = idSource.next(IdKind::slide, taken);
        newIds.push_back(newId);

        const ObjectCopy copy = ObjectOps::copy(presentation, source->children(), newId, idSource, true);
        // Duplicating also changes the source slide: its objects without a match key get one, so
        // that they can be paired with their copies. These operations go into the same change.
        AssignedMatchKeys assigned = assignMatchKeys(presentation, *source);
        for (EntityOp& op : assigned.ops)
            ops.push_back(std::move(op));

        const Ref<Slide> slide = copiedSlide(*source, newId, copy.idMap, idSource);
        ops.push_back(EntityOp{newId, nullptr, slide});

        // For a source o7 without a key, the copy arrives with the key o7, finds it in
        // assigned.keys and takes k-o7. A source that already had a key is not in that map, and
        // its copy keeps the shared key.
        for (Ref<SlideObject> object : copy.objects) {
            // The copy carries its source's id as key when the source had none; the
            // source has just received "k-" + id, and the copy must match it.
            if (const auto& key = object->base().matchKey)
                if (const auto it = assigned.keys.constFind(*key); it != assigned.keys.constEnd())
                    object = object->withBase(object->base().withMatchKey(*it));
            ops.push_back(EntityOp{object->id(), nullptr, object});
        }
    }

    QStringList order = root->slideIds();
    // All copies go as one block behind the last source. In the example A, B, C, D with A and C
    // duplicated, the order becomes A, B, C, A', C', D.
    for (qsizetype i = 0; i < newIds.size(); ++i)
        order.insert(lastPosition + 1 + i, newIds[i]);
    ops.insert(ops.begin(), EntityOp{root->id(), root, root->copyWith({.slideIds = order})});
    // The initialisers in braces are evaluated from left to right, so the count is read before
    // newIds is moved out.
    return DuplicatedSlides{Change(std::move(ops), ChangeName{EditName::duplicateSlides, int(newIds.size())}),
                            std::move(newIds)};
}

// objectIds maps the source's objects to their copies and must be complete before the call,
// because effects and children that are not in it are dropped. What copyWith does not name here is
// taken from the source slide.
Ref<Slide> SlideOps::copiedSlide(const Slide& source, const QString& newId, const QHash<QString, QString>& objectIds,
                                 RandomIdSource& idSource)
{
    std::vector<Effect> effects;
    for (const Effect& effect : source.timeline()->effects) {
        const auto it = objectIds.constFind(effect.target.objectId);
        if (it == objectIds.constEnd())
            continue;
        Effect copied = effect;
        copied.id = idSource.next(IdKind::effect);
        // The paragraph keys can be carried over unchanged because ObjectOps::copy leaves the text
        // of the objects as it is.
        copied.target = EffectTarget{*it, effect.target.firstParagraphKey, effect.target.lastParagraphKey};
        copied.extras = Extras();
        effects.push_back(std::move(copied));
    }
    QStringList children;
    for (const QString& childId : source.children())
        if (const auto it = objectIds.constFind(childId); it != objectIds.constEnd())
            children.push_back(*it);
    return source.copyWith({.children = children,
                            .id = newId,
                            .timeline = makeRef<AnimationTimeline>(AnimationTimeline{std::move(effects), Extras()})});
}

// Returns operations that are not applied yet, along with the new key for each object id that
// lacked one. The key is derived from the id, so o7 yields k-o7 and no random ids are used.
// Objects that already have a key appear in neither result.
AssignedMatchKeys SlideOps::assignMatchKeys(const Presentation& presentation, const Slide& slide)
{
    AssignedMatchKeys out;
    for (const Ref<SlideObject>& object : presentation.objectsUnder(slide)) {
        if (object->base().matchKey || out.keys.contains(object->id()))
            continue;
        const QString key = QStringLiteral("k-") + object->id();
        out.keys.insert(object->id(), key);
        out.ops.push_back(EntityOp{object->id(), object, object->withBase(object->base().withMatchKey(key))});
    }
    return out;
}

Change SlideOps::setHidden(const Presentation& presentation, const QStringList& slideIds, bool hidden)
{
    std::vector<EntityOp> ops;
    QSet<QString> done;
    for (const QString& id : slideIds) {
        const auto slide = presentation.find<Slide>(id);
        // Ids that are not slides, slides already in the wanted state and repeated ids add no
        // operation, so the change can be empty.
        if (!slide || slide->hidden() == hidden || done.contains(id))
            continue;
        done.insert(id);
        ops.push_back(EntityOp{id, slide, slide->copyWith({.hidden = hidden})});
    }
    // Read before the call below, because the order in which arguments are evaluated is not fixed
    // and ops is moved there. It counts the slides that really change, not the ids given.
    const int count = int(ops.size());
    return Change(std::move(ops), ChangeName{hidden ? EditName::hideSlides : EditName::showSlides, count});
}

// The objects must come with their final ids and parents. Those whose parent is the container are
// appended to its child list; the others are added as they are, so their own parent must already
// list them.
Change SlideOps::insertObjects(const Presentation& presentation, const QString& containerId,
                               const std::vector<Ref<SlideObject>>& objects)
{
    const EntityRef container = presentation.require(EntityFilter::anyEntity(), containerId);
    const ObjectContainer* asContainer = ObjectContainer::of(*container);
    if (!asContainer)
        throw std::logic_error("a entidade " + containerId.toStdString() + " não é um ObjectContainer");

    std::vector<Ref<SlideObject>> topLevel;
    QStringList children = asContainer->children();
    for (const auto& object : objects)
        if (object->base().parentId == containerId) {
            topLevel.push_back(object);
            children.push_back(object->id());
        }

    // For a container that is itself a slide object, such as a group, the limit applies to the
    // slide or other owner around it; otherwise the container is its own owner.
    const EntityRef owner = slideObjectOf(*container) ? presentation.ownerOf(containerId) : container;
    if (owner && ObjectContainer::of(*owner)) {
        int64_t present = 0;
        for ([[maybe_unused]] const auto& object : presentation.objectsUnder(*owner))
            ++present;
        // Nested objects count on both sides: present covers everything under the owner, and
        // objects includes the inserted ones that are not top level.
        checkModelLimit(ModelLimits::objectsPerSlide, present + int64_t(objects.size()));
    }

    std::vector<EntityOp> ops;
    ops.reserve(objects.size() + 1);
    ops.push_back(EntityOp{containerId, container, asContainer->withChildren(std::move(children))});
    for (const auto& object : objects)
        ops.push_back(EntityOp{object->id(), nullptr, object});
    std::optional<QString> subject;
    // The change names an object type only when exactly one top-level object is inserted; a group
    // with its members therefore still has a subject.
    if (topLevel.size() == 1)
        subject = objectTypeName(topLevel.front()->objectType());
    return Change(std::move(ops), ChangeName{EditName::create, int(topLevel.size()), std::move(subject)});
}

Change SlideOps::changeLayout(const Presentation& presentation, const QString& slideId, const QString& layoutId,
                              RandomIdSource& idSource)
{
    const Ref<Slide> slide = presentation.slide(slideId);
    const ChangeName name{EditName::changeLayout};
    // Returns before the layout is looked up, so choosing the current layout again gives an empty
    // change and leaves the slide's placeholders alone.
    if (slide->layoutId() == layoutId)
        return Change({}, name);
    const Ref<Layout> layout = presentation.layout(layoutId);
    return Change(SlideRelink::relinkSlide(presentation, slide, *layout, presentation.placeholderObjects(*layout), idSource),
                  name);
}

Change SlideOps::insertMediaObject(const Presentation& presentation, const Ref<MediaObject>& object,
                                   const std::vector<Ref<MediaItem>>& items)
{
    // The container is taken from the object's own parent id, which must be set beforehand. The
    // limit check and the child list are left to insertObjects.
    const Change inserted = insertObjects(presentation, object->base().parentId, {object});
    std::vector<EntityOp> ops;
    QSet<QString> added;
    for (const auto& item : items) {
        // Media already in the revision is reused, and an item listed twice is added once.
        if (!item || presentation.contains(item->id()) || added.contains(item->id()))
            continue;
        added.insert(item->id());
        ops.push_back(EntityOp{item->id(), nullptr, item});
    }
    ops.insert(ops.end(), inserted.ops().begin(), inserted.ops().end());
    // The name is taken over from the object insertion, so media items do not add to the count.
    return Change(std::move(ops), inserted.name());
}

// Empty when the slides differ and also when no id names a slide, so a caller cannot tell these
// two cases apart. Ids that are not slides do not affect the result.
std::optional<QString> SlideOps::commonLayoutId(const Presentation& presentation, const QStringList& slideIds)
{
    std::optional<QString> common;
    for (const QString& id : slideIds) {
        const auto slide = presentation.find<Slide>(id);
        if (!slide)
            continue;
        if (common && *common != slide->layoutId())
            return std::nullopt;
        common = slide->layoutId();
    }
    return common;
}

Change SlideOps::deleteSlides(const Presentation& presentation, const QStringList& slideIds)
{
    const Ref<DocumentRoot> root = requiredRoot(presentation);
    // Holds only ids that name slides, each once, and so gives the count: the ids S2, S2, x with
    // no slide x make a count of 1.
    QSet<QString> deleted;
    for (const QString& id : slideIds)
        if (presentation.find<Slide>(id))
            deleted.insert(id);
    if (deleted.isEmpty())
        return Change({}, ChangeName{EditName::deleteSlides, 0});

    QStringList order;
    for (const QString& id : root->slideIds())
        if (!deleted.contains(id))
            order.push_back(id);
    std::vector<EntityOp> ops{EntityOp{root->id(), root, root->copyWith({.slideIds = order})}};
    QSet<QString> done;
    for (const QString& id : slideIds) {
        if (!deleted.contains(id) || done.contains(id))
            continue;
        done.insert(id);
        const Ref<Slide> slide = presentation.slide(id);
        ops.push_back(EntityOp{id, slide, nullptr});
        for (const Ref<SlideObject>& object : presentation.objectsUnder(*slide))
            ops.push_back(EntityOp{object->id(), object, nullptr});
    }
    // Works on the content that remains and leaves out whatever sits on a deleted slide, so these
    // operations do not collide with the deletions above.
    for (EntityOp& op : unlinkDeleted(presentation, deleted))
        ops.push_back(std::move(op));
    return Change(std::move(ops), ChangeName{EditName::deleteSlides, int(deleted.size())});
}

std::vector<EntityOp> SlideOps::unlinkDeleted(const Presentation& presentation, const QSet<QString>& deletedSlideIds)
{
    std::vector<EntityOp> ops;
    if (deletedSlideIds.isEmpty())
        return ops;
    const auto linksDeleted = [&](const std::optional<LinkAction>& action) {
        const SlideLink* link = action ? action->find<SlideLink>() : nullptr;
        return link && deletedSlideIds.contains(link->slideId);
    };

    // Goes through all entities and not just the slides, so links on objects of layouts and
    // masters are found as well.
    for (const EntityRef& entity : presentation.entities()) {
        const auto object = entityCast<SlideObject>(entity);
        if (!object)
            continue;
        const EntityRef owner = presentation.ownerOf(object->id());
        if (!owner || deletedSlideIds.contains(owner->id()))
            continue;
        // Collects the edits to one object. The casts below start from next, so that a text change
        // keeps an action that was just cleared and both end in one operation.
        Ref<SlideObject> next = object;
        if (linksDeleted(object->base().action)) {
            ObjectBase base = object->base();
            base.action = std::nullopt;
            next = next->withBase(std::move(base));
        }
        if (auto shape = entityCast<ShapeObject>(next)) {
            const Ref<TextBody> text = unlinkText(deletedSlideIds, shape->text());
            if (text != shape->text())
                next = shape->withText(text);
        } else if (auto table = entityCast<TableObject>(next)) {
            // This is a copy of the rows, but the cells in it are still shared with the old table.
            // A changed cell is therefore replaced by a new one instead of being edited in place.
            auto rows = table->model()->rows;
            bool changed = false;
            for (auto& row : rows)
                for (Ref<TableCellData>& cell : row) {
                    const Ref<TextBody> body = unlinkText(deletedSlideIds, cell->body);
                    if (body == cell->body)
                        continue;
                    TableCellData copy = *cell;
                    copy.body = body;
                    cell = makeRef<TableCellData>(std::move(copy));
                    changed = true;
                }
            if (changed)
                next = table->withModel(table->model()->copyWith({.rows = std::move(rows)}));
        }
        // Works because unlinkText hands back the same body when nothing is removed, so an
        // untouched object keeps its reference and adds no operation.
        if (next != object)
            ops.push_back(EntityOp{object->id(), object, next});
    }

    // Notes belong to the slide entity and not to a slide object, so the loop above does not reach
    // them.
    for (const Ref<Slide>& slide : presentation.slides()) {
        if (deletedSlideIds.contains(slide->id()))
            continue;
        const Ref<TextBody> notes = unlinkText(deletedSlideIds, slide->notes());
        if (notes != slide->notes())
            ops.push_back(EntityOp{slide->id(), slide, slide->withNotes(notes)});
    }
    return ops;
}

// Returns the very same reference when no run links to a deleted slide; the callers compare
// references to detect a change. A null body stays null, so slides without notes and shapes
// without text count as unchanged.
Ref<TextBody> SlideOps::unlinkText(const QSet<QString>& deletedSlideIds, const Ref<TextBody>& body)
{
    if (!body)
        return nullptr;
    const auto isDead = [&](const Ref<TextRun>& run) {
        const SlideLink* link = run->props->link ? run->props->link->find<SlideLink>() : nullptr;
        return link && deletedSlideIds.contains(link->slideId);
    };
    const bool anyDead = std::any_of(body->paragraphs().begin(), body->paragraphs().end(), [&](const auto& p) {
        return std::any_of(p->runs.begin(), p->runs.end(), isDead);
    });
    if (!anyDead)
        return body;

    TextContent::ParagraphList paragraphs;
    paragraphs.reserve(body->paragraphs().size());
    for (const Ref<Paragraph>& paragraph : body->paragraphs()) {
        Paragraph::RunList runs;
        for (const Ref<TextRun>& run : paragraph->runs) {
            Ref<TextRun> kept = isDead(run) ? TextRun::make(run->text, RunProps::withLink(run->props, std::nullopt)) : run;
            // Joins neighbours whose properties have become equal. The runs "see ", "slide 4" with
            // a dead link and " now" become the single run "see slide 4 now" if the link was the
            // only difference between them.
            if (!runs.empty() && refEquals(runs.back()->props, kept->props))
                runs.back() = TextRun::make(runs.back()->text + kept->text, runs.back()->props);
            else
                runs.push_back(std::move(kept));
        }
        paragraphs.push_back(Paragraph::make(paragraph->props, std::move(runs)));
    }
    return body->copyWith({.content = TextContent::make(std::move(paragraphs))});
}

// The index counts positions among the slides that stay. Moving B to index 2 in A, B, C, D leaves
// A, C, D and gives A, C, B, D. The moving slides keep their deck order whatever the order of the
// ids, and unknown ids are ignored.
Change SlideOps::moveSlides(const Presentation& presentation, const QStringList& slideIds, int index)
{
    const Ref<DocumentRoot> root = presentation.require<DocumentRoot>(DocumentRoot::rootId());
    const QSet<QString> wanted(slideIds.begin(), slideIds.end());
    QStringList moving;
    QStringList rest;
    for (const QString& id : root->slideIds())
        (wanted.contains(id) ? moving : rest).push_back(id);
    const ChangeName name{EditName::moveSlides, int(moving.size())};
    QStringList order = rest;
    const qsizetype at = std::clamp<qsizetype>(index, 0, rest.size());
    for (qsizetype i = 0; i < moving.size(); ++i)
        order.insert(at + i, moving[i]);
    // Dropping slides back where they were gives a change without operations, though its name
    // still carries the number of slides.
    if (moving.isEmpty() || order == root->slideIds())
        return Change({}, name);
    return Change({EntityOp{root->id(), root, root->copyWith({.slideIds = order})}}, name);
}

Change SlideOps::changeSlideSize(const Presentation& presentation, const SlideSize& size, bool scaleContent)
{
    checkSlideSide(size.width);
    checkSlideSide(size.height);
    const Ref<DocumentRoot> root = requiredRoot(presentation);
    const ChangeName name{EditName::changeSlideSize};
    const SlideSize old = root->slideSize();
    if (size == old)
        return Change({}, name);
    // Without scaling only the size in the root changes, and objects keep their coordinates.
    if (!scaleContent)
        return Change({EntityOp{root->id(), root, root->copyWith({.slideSize = size})}}, name);

    // A sound root never has a side of 0; a broken one scales nothing rather than
    // spreading infinities through the document.
    const double fx = old.width > 0 ? double(size.width) / double(old.width) : 1.0;
    const double fy = old.height > 0 ? double(size.height) / double(old.height) : 1.0;
    // One factor serves both directions, so nothing is distorted, and the smaller one makes the
    // old slide area fit. From 1000 x 500 to 2000 x 750 the ratios are 2 and 1.5, the factor is
    // 1.5, and the offsets that centre the content are 250 and 0.
    const LengthScaler scaler{std::min(fx, fy)};
    const double offsetX = (double(size.width) - double(old.width) * scaler.factor) / 2.0;
    const double offsetY = (double(size.height) - double(old.height) * scaler.factor) / 2.0;

    std::vector<EntityOp> ops;
    for (const EntityRef& entity : presentation.entities()) {
        EntityRef mapped = entity;
        // The kind is tested along with the id because the static cast below does no check of its
        // own.
        if (entity->id() == DocumentRoot::rootId() && entity->kind() == EntityKind::documentRoot) {
            mapped = scaler.root(std::static_pointer_cast<const DocumentRoot>(entity), size);
        } else if (slideObjectOf(*entity)) {
            const auto object = std::static_pointer_cast<const SlideObject>(entity);
            // The flag tells the scaler whether the object sits inside another slide object or
            // directly on a slide, layout or master. The centring offset must not be added again
            // at every level of nesting.
            const EntityRef parent = presentation[object->base().parentId];
            mapped = scaler.object(object, parent && slideObjectOf(*parent), offsetX, offsetY);
        } else if (auto style = entityCast<NamedStyle>(entity)) {
            Ref<AppearanceProps> appearance = scaler.appearance(style->appearance());
            Ref<BodyProps> body = scaler.body(style->body());
            Ref<ParagraphProps> paragraph = scaler.paragraph(style->paragraph());
            Ref<RunProps> run = scaler.run(style->run());
            // The results are compared before they are moved into the copy, and copyWith takes
            // them in a different order from the one in which they are scaled above.
            if (appearance != style->appearance() || body != style->body() || paragraph != style->paragraph()
                || run != style->run())
                mapped = style->copyWith(std::move(appearance), std::move(paragraph), std::move(run), std::move(body));
        } else if (auto master = entityCast<Master>(entity)) {
            MasterTextStyles styles = master->textStyles();
            bool changed = false;
            for (auto& [role, levels] : styles) {
                // The text styles for notes keep their sizes when the slide size changes, and a
                // role without levels has nothing to scale.
                if (role == TextStyleRole::notes || !levels)
                    continue;
                Ref<TextLevels> scaled = scaler.levels(levels);
                // Must come before the move in the next statement, which empties scaled.
                changed |= scaled != levels;
                levels = std::move(scaled);
            }
            if (changed)
                mapped = master->copyWith({.textStyles = std::move(styles)});
        }
        // Entities that come out equal in value are left out as well. From 1000 x 500 to 1000 x
        // 800 the factor is 1, so styles need no operation, while the vertical offset of 150 still
        // moves objects placed directly on a slide.
        if (mapped != entity && !entityEquals(mapped, entity))
            ops.push_back(EntityOp{entity->id(), entity, std::move(mapped)});
    }
    return Change(std::move(ops), name);
}

void SlideOps::checkSlideSide(int64_t side)
{
    // The qualifier is needed: inside the class the plain name finds this member first, and the
    // function would call itself without end.
    model::checkSlideSide(side);
}

} // namespace pellavo::model
