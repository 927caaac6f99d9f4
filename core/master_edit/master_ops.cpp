/*
 * Builds the edits of layouts and masters: renaming, showing master objects, inserting
 * placeholders, and creating, duplicating and deleting layouts. Each edit reads the given
 * presentation and returns a `Change` for the caller to apply. Insertion is gated by
 * `insertableRoles` and shares `placeholderShape` with layout creation, while deletion runs
 * through `canDeleteLayout` and `replacementFor` before slides are moved. Ids drawn for a change
 * are not in the presentation until it is applied, so an edit that creates several entities has to
 * keep track of them itself.
 */
#include "core/master_edit/master_ops.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/object_ops.h"
#include "model/edits/slide_ops.h"
#include "model/entity/model_limits.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/text/text_body.h"
#include "model/base/safe_file_name.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>

namespace pellavo::core {

using namespace model;

namespace {

// Tabs and line breaks fall in the range up to 0x1F. The ordinary space does not, so spaces inside
// a name are kept as typed.
bool isSeparator(char16_t c)
{
    return c <= 0x1F || c == 0x7F || c == 0x2028 || c == 0x2029;
}

// QChar::isSpace covers the standard trim's set except the byte-order mark.
bool isTrimSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

// For text made of trimmable characters alone, `start` reaches `end`, the second loop doesn't run
// and the result is empty.
QString trimEnds(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimSpace(text[start]))
        ++start;
    while (end > start && isTrimSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// `insertableRoles` keeps this order in the list it returns.
const std::array<PlaceholderRole, 6> kInsertCandidates{PlaceholderRole::title,  PlaceholderRole::body,
                                                       PlaceholderRole::picture, PlaceholderRole::footer,
                                                       PlaceholderRole::date,   PlaceholderRole::slideNumber};

// Date, footer and slide number start with one field run; the other roles get a paragraph without
// runs. U+FFFC only holds the field's place in the text.
Ref<TextContent> placeholderContent(PlaceholderRole role)
{
    std::optional<FieldKind> field;
    if (role == PlaceholderRole::date)
        field = FieldKind::dateTime;
    else if (role == PlaceholderRole::footer)
        field = FieldKind::footer;
    else if (role == PlaceholderRole::slideNumber)
        field = FieldKind::slideNumber;
    Paragraph::RunList runs;
    if (field)
        runs.push_back(TextRun::make(QString(QChar(0xFFFC)), RunProps::withField(RunProps::empty(), field)));
    return TextContent::make({Paragraph::make(ParagraphAttrs::defaults(), std::move(runs))});
}

// The direct children of a layout or master that are placeholders.
std::vector<Ref<SlideObject>> placeholderChildren(const Presentation& presentation, const Entity& container)
{
    std::vector<Ref<SlideObject>> out;
    for (const QString& id : childIdsOf(container)) {
        const auto object = presentation.find<SlideObject>(id);
        if (object && object->base().placeholder)
            out.push_back(object);
    }
    return out;
}

// Accepts a null reference, so an id that finds nothing is answered with false and needs no
// separate test.
bool isLayoutOrMaster(const EntityRef& entity)
{
    return entity && (entity->kind() == EntityKind::layout || entity->kind() == EntityKind::master);
}

// The test keeps a reference to the presentation and the pointer to `drawn`, not copies. Ids added
// to the set later are therefore seen, and both objects must outlive the test.
IdTakenTest takenIn(const Presentation& presentation, const QSet<QString>* drawn = nullptr)
{
    return [&presentation, drawn](const QString& id) { return presentation.contains(id) || (drawn && drawn->contains(id)); };
}

} // namespace

QString cleanName(const QString& text)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool inRun = false;
    for (QChar c : text) {
        if (isSeparator(c.unicode())) {
            // A run of separators becomes one space: "Q1\r\n\tPlan" gives "Q1 Plan". Ordinary
            // spaces are not part of the run, so "a \n b" keeps three spaces between the letters.
            if (!inRun)
                collapsed += u' ';
            inRun = true;
            continue;
        }
        inRun = false;
        collapsed += c;
    }
    QString out = trimEnds(collapsed);
    // The limit counts UTF-16 units. The cut can leave a space at the new end, so the text is
    // trimmed again and may come out shorter than 255.
    if (out.size() > 255)
        out = trimEnds(model::cutText(out, 255));
    return out;
}

std::optional<Change> MasterOps::setShowMasterObjects(const Presentation& presentation, const QString& layoutId,
                                                      bool show)
{
    const Ref<Layout> layout = presentation.layout(layoutId);
    if (layout->showMasterObjects() == show)
        return std::nullopt;
    return Change({EntityOp{layoutId, layout, layout->copyWith({.showMasterObjects = show})}},
                  ChangeName{EditName::editLayout});
}

std::optional<Change> MasterOps::renameLayout(const Presentation& presentation, const QString& layoutId,
                                              const QString& name)
{
    const Ref<Layout> layout = presentation.layout(layoutId);
    const QString cleaned = cleanName(name);
    // A name that is blank after cleaning is refused, and one that differs just by outer spaces
    // counts as unchanged; neither gives an edit.
    if (cleaned.isEmpty() || cleaned == layout->name())
        return std::nullopt;
    return Change({EntityOp{layoutId, layout, layout->copyWith({.name = cleaned})}}, ChangeName{EditName::editLayout});
}

std::vector<PlaceholderRole> MasterOps::insertableRoles(const Presentation& presentation, const QString& containerId)
{
    const EntityRef container = presentation.find(EntityFilter::anyEntity(), containerId);
    if (!isLayoutOrMaster(container))
        return {};
    const bool isLayout = container->kind() == EntityKind::layout;
    // Indexed by the numeric value of the family, so those values have to stay below 5; a new
    // family needs a larger array.
    std::array<bool, 5> present{};
    for (const auto& object : placeholderChildren(presentation, *container))
        present[size_t(object->base().placeholder->family())] = true;
    std::vector<PlaceholderRole> out;
    for (PlaceholderRole role : kInsertCandidates) {
        const PlaceholderFamily family = placeholderFamilyOf(role);
        // A family can occur once, except that a layout may hold several bodies. A master that has
        // a title and a date is offered body, footer and slide number; pictures are offered on
        // layouts alone.
        const bool familyAllowed = !present[size_t(family)] || (family == PlaceholderFamily::body && isLayout);
        if (familyAllowed && (isLayout || role != PlaceholderRole::picture))
            out.push_back(role);
    }
    return out;
}

std::optional<std::pair<Change, QString>> MasterOps::insertPlaceholder(const Presentation& presentation,
                                                                       const QString& containerId,
                                                                       PlaceholderRole role, RandomIdSource& ids)
{
    const std::vector<PlaceholderRole> roles = insertableRoles(presentation, containerId);
    // An unknown id, or one that is neither layout nor master, gives an empty role list and ends
    // here, so the container can be dereferenced below.
    if (std::find(roles.begin(), roles.end(), role) == roles.end())
        return std::nullopt;
    const EntityRef container = presentation.find(EntityFilter::anyEntity(), containerId);
    int index = 0;
    // Bodies can repeat and are told apart by index: with 0 and 3 present the new one gets 4, with
    // none it gets 0, and gaps are not filled. Other families occur once and take 0.
    if (placeholderFamilyOf(role) == PlaceholderFamily::body) {
        int highest = -1;
        for (const auto& object : placeholderChildren(presentation, *container))
            if (object->base().placeholder->family() == PlaceholderFamily::body)
                highest = std::max(highest, object->base().placeholder->index);
        index = highest + 1;
    }
    // Stays null when the container is itself a master; the new placeholder then gets the default
    // frame instead of one taken from a template.
    Ref<Master> master;
    if (container->kind() == EntityKind::layout)
        master = presentation.masterOf(*presentation.layout(containerId));
    const Ref<ShapeObject> shape =
        placeholderShape(presentation, containerId, role, index, ids, takenIn(presentation), master.get());
    return std::pair{SlideOps::insertObjects(presentation, containerId, {shape}), shape->id()};
}

Ref<ShapeObject> MasterOps::placeholderShape(const Presentation& presentation, const QString& parentId,
                                             PlaceholderRole role, int index, RandomIdSource& ids,
                                             const IdTakenTest& taken, const Master* master)
{
    // The first child of the master in the same family serves as the template. Its index is not
    // compared, so a second body on a layout starts from the same frame as the first.
    Ref<SlideObject> templateObject;
    if (master) {
        for (const QString& id : master->children()) {
            const auto object = presentation.find<SlideObject>(id);
            if (object && object->base().placeholder
                && object->base().placeholder->family() == placeholderFamilyOf(role)) {
                templateObject = object;
                break;
            }
        }
    }
    const SlideSize& size = presentation.require<DocumentRoot>(DocumentRoot::rootId())->slideSize();
    // The default frame is for the case without a template; a template's frame is taken over as it
    // stands.
    std::optional<EmuFrame> frame =
        templateObject ? templateObject->base().frame : std::optional<EmuFrame>(defaultPlaceholderFrame(size, role));
    Ref<BodyProps> props = BodyProps::empty();
    // Only the body properties are inherited. The template's text is not copied, since the content
    // comes from `placeholderContent`.
    if (templateObject && templateObject->kind() == EntityKind::shapeObject && templateObject->text())
        props = templateObject->text()->props;

    ObjectBase base;
    base.parentId = parentId;
    base.frame = frame;
    base.name = placeholderRoleName(role);
    base.placeholder = PlaceholderLink{role, index};
    auto body = TextBody::empty()->copyWith({.content = placeholderContent(role), .props = props});
    // The id drawn here is not recorded anywhere, so a caller making several shapes must add it to
    // its own set before the next call.
    return makeRef<ShapeObject>(ids.next(IdKind::object, taken), std::move(base),
                                PresetGeometry::make(QStringLiteral("rect")), std::move(body));
}

EmuFrame MasterOps::defaultPlaceholderFrame(const SlideSize& slideSize, PlaceholderRole role)
{
    const double w = double(slideSize.width);
    const double h = double(slideSize.height);
    // Margins take 6% on each side. A slide of 1000 by 500 has `mx` 60, `my` 30 and an inner area
    // of 880 by 440, which puts the title at (60, 30) with a size of 880 by 70.
    const double mx = 0.06 * w;
    const double my = 0.06 * h;
    const double iw = w - 2 * mx;
    const double ih = h - 2 * my;
    double x = mx, y = my, fw = iw, fh = 0.16 * ih;
    switch (placeholderFamilyOf(role)) {
    case PlaceholderFamily::title:
        break;
    case PlaceholderFamily::body:
        // The body covers 20% to 88% of the inner height, which leaves a gap below the title,
        // ending at 16%, and above the bottom row, starting at 93%.
        y = my + 0.2 * ih;
        fh = 0.68 * ih;
        break;
    case PlaceholderFamily::footer:
        // The bottom row is split into 24%, 40% and 24% of the inner width with gaps of 6%. At a
        // width of 1000 the date spans 60 to 271, the footer 324 to 676 and the number 729 to 940.
        x = mx + 0.3 * iw;
        y = my + 0.93 * ih;
        fw = 0.4 * iw;
        fh = 0.07 * ih;
        break;
    case PlaceholderFamily::date:
        y = my + 0.93 * ih;
        fw = 0.24 * iw;
        fh = 0.07 * ih;
        break;
    case PlaceholderFamily::slideNumber:
        x = mx + 0.76 * iw;
        y = my + 0.93 * ih;
        fw = 0.24 * iw;
        fh = 0.07 * ih;
        break;
    }
    // Rounding waits until here so that the fractions above don't build up errors.
    return EmuFrame(int64_t(std::round(x)), int64_t(std::round(y)), int64_t(std::round(fw)),
                    int64_t(std::round(fh)));
}

bool MasterOps::canDeleteLayout(const Presentation& presentation, const QString& layoutId)
{
    const auto layout = presentation.find<Layout>(layoutId);
    if (!layout)
        return false;
    const auto master = presentation.find<Master>(layout->masterId());
    // A master must keep at least one layout, so its last one can't be deleted.
    return master && master->layoutIds().size() >= 2;
}

int MasterOps::slidesUsing(const Presentation& presentation, const QString& layoutId)
{
    int count = 0;
    for (const auto& slide : presentation.slides())
        if (slide->layoutId() == layoutId)
            ++count;
    return count;
}

// Picks the layout that takes over the slides: one of the same role, then a `titleContent` one,
// then the first left. With other, titleContent and title remaining, deleting a title layout
// chooses the title one.
std::optional<QString> MasterOps::replacementFor(const Presentation& presentation, const QString& layoutId)
{
    if (!canDeleteLayout(presentation, layoutId))
        return std::nullopt;
    const Ref<Layout> layout = presentation.layout(layoutId);
    std::vector<Ref<Layout>> others;
    for (const auto& other : presentation.layoutsOf(*presentation.master(layout->masterId())))
        if (other->id() != layoutId)
            others.push_back(other);
    // `canDeleteLayout` counts ids, while this list holds the layouts actually returned; the check
    // keeps `others.front()` valid.
    if (others.empty())
        return std::nullopt;
    const auto firstOf = [&](LayoutRole role) -> std::optional<QString> {
        for (const auto& other : others)
            if (other->role() == role)
                return other->id();
        return std::nullopt;
    };
    // The role `other` says nothing about what a layout looks like, so a match on it is not
    // preferred.
    if (layout->role() != LayoutRole::other)
        if (auto same = firstOf(layout->role()))
            return same;
    if (auto content = firstOf(LayoutRole::titleContent))
        return content;
    return others.front()->id();
}

std::optional<Change> MasterOps::deleteLayout(const Presentation& presentation, const QString& layoutId,
                                              RandomIdSource& ids)
{
    const std::optional<QString> replacement = replacementFor(presentation, layoutId);
    if (!replacement)
        return std::nullopt;
    const Ref<Layout> layout = presentation.layout(layoutId);
    const Ref<Master> master = presentation.master(layout->masterId());

    std::vector<EntityOp> ops;
    // Slides are moved to the replacement before the layout goes, so none is left pointing at a
    // deleted layout. Each move is worked out from the same starting presentation, and its steps
    // join this one change.
    for (const auto& slide : presentation.slides()) {
        if (slide->layoutId() != layoutId)
            continue;
        const Change moved = SlideOps::changeLayout(presentation, slide->id(), *replacement, ids);
        ops.insert(ops.end(), moved.ops().begin(), moved.ops().end());
    }
    QStringList layoutIds = master->layoutIds();
    layoutIds.removeAll(layoutId);
    ops.push_back(EntityOp{master->id(), master, master->copyWith({.layoutIds = layoutIds})});
    std::vector<Ref<SlideObject>> under;
    for (const auto& object : presentation.objectsUnder(*layout))
        under.push_back(object);
    // Objects are deleted in the reverse of the order they are listed in, and before the layout
    // that holds them.
    for (auto it = under.rbegin(); it != under.rend(); ++it)
        ops.push_back(EntityOp{(*it)->id(), *it, nullptr});
    ops.push_back(EntityOp{layoutId, layout, nullptr});
    return Change(std::move(ops), ChangeName{EditName::deleteLayout});
}

std::pair<Change, QString> MasterOps::createLayout(const Presentation& presentation, const QString& masterId,
                                                   const std::optional<QString>& afterLayoutId, RandomIdSource& ids,
                                                   const QString& name)
{
    const Ref<Master> master = presentation.master(masterId);
    // Checked before any id is drawn or shape built.
    checkLayoutLimit(*master);
    // `taken` reads this set through a pointer, so each insert below takes effect for the next
    // draw. The body's id is not added because nothing is drawn after it.
    QSet<QString> drawn;
    const IdTakenTest taken = takenIn(presentation, &drawn);
    const QString layoutId = ids.next(IdKind::layout, taken);
    drawn.insert(layoutId);
    const auto title = placeholderShape(presentation, layoutId, PlaceholderRole::title, 0, ids, taken, master.get());
    drawn.insert(title->id());
    const auto body = placeholderShape(presentation, layoutId, PlaceholderRole::body, 0, ids, taken, master.get());
    // The new layout has no background or color map override of its own and shows the master's
    // objects.
    auto layout = makeRef<Layout>(layoutId, masterId, name, LayoutRole::other, nullptr, std::nullopt, true,
                                  QStringList{title->id(), body->id()});
    // The master's list, the layout and its two children go into one change, so no id is named
    // without its entity being created.
    std::vector<EntityOp> ops{
        EntityOp{masterId, master,
                 master->copyWith({.layoutIds = insertLayoutId(master->layoutIds(), layoutId, afterLayoutId)})},
        EntityOp{layoutId, nullptr, layout},
        EntityOp{title->id(), nullptr, title},
        EntityOp{body->id(), nullptr, body},
    };
    return {Change(std::move(ops), ChangeName{EditName::createLayout}), layoutId};
}

std::pair<Change, QString> MasterOps::duplicateLayout(const Presentation& presentation, const QString& layoutId,
                                                      RandomIdSource& ids, const QString& name)
{
    const Ref<Layout> source = presentation.layout(layoutId);
    const Ref<Master> master = presentation.master(source->masterId());
    checkLayoutLimit(*master);
    const QString newId = ids.next(IdKind::layout, takenIn(presentation));
    // The new layout id is not in the revision yet: keep the copies off it too.
    const ObjectCopy copy = ObjectOps::copy(presentation, source->children(), newId, ids, false,
                                            [&](const QString& id) { return id == newId || presentation.contains(id); });
    // Rebuilt in the source's order through the id map. A child without a copy is left out, so the
    // new layout doesn't refer to an object that was not made.
    QStringList children;
    for (const QString& child : source->children())
        if (copy.idMap.contains(child))
            children.push_back(copy.idMap.value(child));
    // The copy takes over the look of the source but not its role. A duplicated title layout is
    // therefore `other`: `skipTitle` doesn't hide footers on its slides, and `replacementFor`
    // won't match it as a title layout.
    auto layout = makeRef<Layout>(newId, source->masterId(), name, LayoutRole::other, source->background(),
                                  source->colorMapOverride(), source->showMasterObjects(), children);
    std::vector<EntityOp> ops{
        EntityOp{master->id(), master,
                 master->copyWith({.layoutIds = insertLayoutId(master->layoutIds(), newId, layoutId)})},
        EntityOp{newId, nullptr, layout},
    };
    for (const auto& object : copy.objects)
        ops.push_back(EntityOp{object->id(), nullptr, object});
    return {Change(std::move(ops), ChangeName{EditName::createLayout}), newId};
}

QStringList MasterOps::insertLayoutId(const QStringList& layoutIds, const QString& newId,
                                      const std::optional<QString>& afterId)
{
    QStringList out = layoutIds;
    // With layouts a, b, c and b as `afterId`, the new id lands between b and c. Without an
    // `afterId`, or with one not in the list, `at` is -1 and the id goes to the end.
    const qsizetype at = afterId ? layoutIds.indexOf(*afterId) : -1;
    if (at < 0)
        out.push_back(newId);
    else
        out.insert(at + 1, newId);
    return out;
}

void MasterOps::checkLayoutLimit(const Master& master)
{
    // Tests the count as it will be after the addition, so it has to run against the master as it
    // was before: with 99 layouts the value passed is 100, equal to the limit.
    checkModelLimit(u"layoutsPerMaster", int64_t(master.layoutIds().size()) + 1, 100);
}

} // namespace pellavo::core
