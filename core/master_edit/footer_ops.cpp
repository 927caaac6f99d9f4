/*
 * Turns footer settings into edit steps, either by replacing the footer record kept on a slide or
 * by creating, rewriting and deleting placeholder objects among its children. `apply` first
 * reduces the settings to a record for each slide with `slideFooterFor`; that record is then
 * compared with the stored one or handed to `placeFooterShapes`. `convert` runs the same machinery
 * between the two forms, using `FooterSettings::read` to get back from objects to settings. Slides
 * are not changed in place: the result is a list of `EntityOp` steps holding the id, the state
 * before and the state after, where a null before creates and a null after deletes.
 */
#include "core/master_edit/footer_ops.h"

#include "core/master_edit/master_ops.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"

#include <algorithm>
#include <array>

namespace pellavo::core {

using namespace model;

namespace {

// `placeFooterShapes` walks this order, so boxes missing from a slide are appended to its children
// as date, footer, slide number.
constexpr std::array<PlaceholderFamily, 3> kFooterFamilies{PlaceholderFamily::date, PlaceholderFamily::footer,
                                                           PlaceholderFamily::slideNumber};

bool isFooterFamily(PlaceholderFamily family)
{
    return family == PlaceholderFamily::date || family == PlaceholderFamily::footer
        || family == PlaceholderFamily::slideNumber;
}

// Expects one of the three footer families. The default branch answers for `slideNumber`, and a
// title or body family would also come back as a slide number.
PlaceholderRole roleOf(PlaceholderFamily family)
{
    switch (family) {
    case PlaceholderFamily::date:
        return PlaceholderRole::date;
    case PlaceholderFamily::footer:
        return PlaceholderRole::footer;
    default:
        return PlaceholderRole::slideNumber;
    }
}

// Null means the slide has no box of that family, which `FooterSettings::read` takes as "not
// shown" and `placeFooterShapes` as "to be created".
Ref<SlideObject> objectOf(const std::vector<std::pair<PlaceholderFamily, Ref<SlideObject>>>& map,
                          PlaceholderFamily family)
{
    for (const auto& [key, object] : map)
        if (key == family)
            return object;
    return nullptr;
}

// The text of the object's runs that are not fields, trimmed; none when empty.
std::optional<QString> plain(const Ref<SlideObject>& object)
{
    if (!object)
        return std::nullopt;
    const Ref<TextBody> body = object->text();
    if (!body)
        return std::nullopt;
    // Paragraphs are joined with nothing between them, so "A" and "B" read as "AB". Field runs are
    // left out, so a date box holding just a date field yields none, which is how `FooterSettings`
    // expresses the automatic date.
    QString text;
    for (const auto& paragraph : body->paragraphs())
        for (const auto& run : paragraph->runs)
            if (!run->props->field)
                text += run->text;
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// An empty run list still gives one paragraph, so a box without text has the same form wherever it
// is built or compared here.
Ref<TextContent> oneParagraph(Paragraph::RunList runs)
{
    return TextContent::make({Paragraph::make(ParagraphAttrs::defaults(), std::move(runs))});
}

Ref<TextRun> fieldRun(FieldKind kind)
{
    // U+FFFC, the object replacement character, holds the field's place in the text; what the run
    // stands for is in its properties, not in this character.
    return TextRun::make(QString(QChar(0xFFFC)), RunProps::withField(RunProps::empty(), kind));
}

// The first child of the layout, else of the master, that is a placeholder of the family.
Ref<SlideObject> templateFor(const Presentation& presentation, const Slide& slide, PlaceholderFamily family)
{
    const auto layout = presentation.find<Layout>(slide.layoutId());
    const auto master = layout ? presentation.find<Master>(layout->masterId()) : nullptr;
    // The layout comes first so that its placeholder wins over the master's. Without a layout the
    // master is null as well, and the search ends with null.
    for (const Entity* container : {static_cast<const Entity*>(layout.get()), static_cast<const Entity*>(master.get())}) {
        if (!container)
            continue;
        for (const QString& id : childIdsOf(*container)) {
            const auto object = presentation.find<SlideObject>(id);
            if (object && object->base().placeholder && object->base().placeholder->family() == family)
                return object;
        }
    }
    return nullptr;
}

} // namespace

QString toString(FooterShape shape)
{
    return shape == FooterShape::objects ? QStringLiteral("FooterShape.objects") : QStringLiteral("FooterShape.flags");
}

FooterSettings FooterSettings::read(const Presentation& presentation, const QString& slideId)
{
    const Ref<Slide> slide = presentation.slide(slideId);
    const auto map = FooterOps::footerPlaceholders(presentation, *slide);
    FooterSettings out;
    // One placeholder of any footer family is enough for the record to be ignored. A slide with
    // just a date box reads as `number == false` even if its record shows the slide number.
    if (map.empty()) {
        const SlideFooter& record = slide->footer();
        out.date = record.showDate;
        out.dateText = record.fixedDate;
        out.number = record.showSlideNumber;
        out.footer = record.showFooter;
        out.footerText = record.footerText;
        return out;
    }
    const Ref<SlideObject> date = objectOf(map, PlaceholderFamily::date);
    const Ref<SlideObject> footer = objectOf(map, PlaceholderFamily::footer);
    // The presence of a box decides whether it counts as shown, not its text: an empty footer box
    // gives `footer == true` with an empty `footerText`.
    out.date = bool(date);
    out.dateText = plain(date);
    out.number = bool(objectOf(map, PlaceholderFamily::slideNumber));
    out.footer = bool(footer);
    out.footerText = plain(footer).value_or(QString());
    return out;
}

FooterShape FooterOps::shapeFor(const QString& format)
{
    return format == u"pptx" ? FooterShape::objects : FooterShape::flags;
}

SlideFooter FooterOps::slideFooterFor(const FooterSettings& settings, const Slide& slide,
                                      const Presentation& presentation)
{
    const auto layout = presentation.find<Layout>(slide.layoutId());
    // A slide whose layout can't be found is treated as an ordinary slide, so `skipTitle` hides
    // nothing there.
    const bool hideHere = settings.skipTitle && layout && layout->role() == LayoutRole::title;
    SlideFooter record;
    record.showFooter = settings.footer && !hideHere;
    record.showDate = settings.date && !hideHere;
    record.showSlideNumber = settings.number && !hideHere;
    // The text is stored even when the footer is hidden, so a record can carry `footerText` with
    // `showFooter` off. `cleanName` turns line breaks into spaces and limits the length.
    record.footerText = cleanName(settings.footerText);
    if (settings.dateText) {
        // A date that is blank after cleaning leaves `fixedDate` unset, which means the automatic
        // date. For example " \n " becomes three spaces, is trimmed to nothing and so counts as no
        // fixed date.
        const QString date = cleanName(*settings.dateText);
        if (!date.isEmpty())
            record.fixedDate = date;
    }
    return record;
}

// Builds what a box should contain for the record. It doesn't look at the show flags, so the
// caller decides whether the content is used.
Ref<TextContent> FooterOps::footerContent(PlaceholderFamily family, const SlideFooter& record)
{
    switch (family) {
    case PlaceholderFamily::date:
        if (record.fixedDate)
            return oneParagraph({TextRun::make(*record.fixedDate, RunProps::empty())});
        return oneParagraph({fieldRun(FieldKind::dateTime)});
    case PlaceholderFamily::footer:
        if (!record.footerText.isEmpty())
            return oneParagraph({TextRun::make(record.footerText, RunProps::empty())});
        return oneParagraph({});
    default:
        return oneParagraph({fieldRun(FieldKind::slideNumber)});
    }
}

// Decides whether a box needs a step at all. The split into runs matters: "2024" held as the runs
// "20" and "24" differs from a single run "2024", and the box is then rewritten.
bool FooterOps::sameRuns(const TextContent& a, const TextContent& b)
{
    if (a.paragraphs.size() != b.paragraphs.size())
        return false;
    for (size_t p = 0; p < a.paragraphs.size(); ++p) {
        const auto& ra = a.paragraphs[p]->runs;
        const auto& rb = b.paragraphs[p]->runs;
        if (ra.size() != rb.size())
            return false;
        for (size_t r = 0; r < ra.size(); ++r)
            if (ra[r]->text != rb[r]->text || ra[r]->props->field != rb[r]->props->field)
                return false;
    }
    return true;
}

std::vector<std::pair<PlaceholderFamily, Ref<SlideObject>>> FooterOps::footerPlaceholders(
    const Presentation& presentation, const Slide& slide)
{
    std::vector<std::pair<PlaceholderFamily, Ref<SlideObject>>> map;
    for (const QString& id : slide.children()) {
        const auto object = presentation.find<SlideObject>(id);
        if (!object || !object->base().placeholder || !isFooterFamily(object->base().placeholder->family()))
            continue;
        const PlaceholderFamily family = object->base().placeholder->family();
        bool replaced = false;
        for (auto& entry : map)
            if (entry.first == family) {
                // A later object takes over the entry of the earlier one, so the children footer
                // A, date, footer B give the list footer B, date.
                entry.second = object;
                replaced = true;
            }
        if (!replaced)
            map.emplace_back(family, object);
    }
    return map;
}

std::vector<EntityOp> FooterOps::placeFooterShapes(const Presentation& presentation, const Slide& slide,
                                                   const SlideFooter& record, RandomIdSource& ids,
                                                   const IdTakenTest& taken, QSet<QString>& takenSet)
{
    const auto existing = footerPlaceholders(presentation, slide);
    QStringList children = slide.children();
    std::vector<EntityOp> steps;
    for (PlaceholderFamily family : kFooterFamilies) {
        const bool shown = family == PlaceholderFamily::date     ? record.showDate
                         : family == PlaceholderFamily::footer ? record.showFooter
                                                                : record.showSlideNumber;
        const Ref<SlideObject> object = objectOf(existing, family);
        const Ref<TextContent> content = footerContent(family, record);
        if (!shown) {
            if (object) {
                // The id leaves the child list together with the object's deletion; otherwise the
                // slide would name a child that no longer exists.
                children.removeAll(object->id());
                steps.push_back(EntityOp{object->id(), object, nullptr});
            }
            continue;
        }
        if (object) {
            // A placeholder that is not a `ShapeObject` is left as it is, and no second box is
            // made for its family.
            const auto shape = std::dynamic_pointer_cast<const ShapeObject>(object);
            if (!shape)
                continue;
            const Ref<TextBody> body = shape->text();
            // A missing or paragraph-free body is compared as one empty paragraph. An empty footer
            // text on such a box therefore matches `footerContent` and produces no step.
            const Ref<TextContent> current =
                body && !body->paragraphs().empty() ? body->content : oneParagraph({});
            if (!sameRuns(*current, *content)) {
                // Copying from the existing body replaces its content and carries over its other
                // properties, such as `props`.
                const Ref<TextBody> base = body ? body : TextBody::empty();
                steps.push_back(EntityOp{shape->id(), shape, shape->withText(base->copyWith({.content = content}))});
            }
            continue;
        }
        // Without a template in the layout or master there is no frame to copy, so no box is made.
        // `slidesWithoutFooterBoxes` reports the slides where this is so for all three families.
        const Ref<SlideObject> source = templateFor(presentation, slide, family);
        if (!source)
            continue;
        // Ids drawn during this edit are not in the presentation yet, so `takenSet` has to be
        // asked as well. The `taken` test may be empty, hence the check before calling it.
        const QString id = ids.next(IdKind::object, [&](const QString& candidate) {
            return (taken && taken(candidate)) || takenSet.contains(candidate);
        });
        takenSet.insert(id);
        ObjectBase base;
        base.parentId = slide.id();
        base.frame = source->base().frame;
        base.name = placeholderRoleName(roleOf(family));
        // The new box takes the template's index along with its frame, while the role comes from
        // the family.
        base.placeholder = PlaceholderLink{roleOf(family), source->base().placeholder->index};
        auto created = makeRef<ShapeObject>(id, std::move(base), PresetGeometry::make(QStringLiteral("rect")),
                                            TextBody::empty()->copyWith({.content = content}));
        children.push_back(id);
        steps.push_back(EntityOp{id, nullptr, created});
    }
    // The slide gets a step when its children changed or when its record still holds something,
    // because in the object form the record must end up empty. A mere text change on a slide with
    // an empty record gives just the shape's step.
    if (children != slide.children() || !(slide.footer() == SlideFooter{})) {
        const Ref<Slide> before = presentation.slide(slide.id());
        // Goes to the front, so the slide's step precedes those of the objects it gains or loses.
        steps.insert(steps.begin(), EntityOp{slide.id(), before, slide.copyWith({.children = children, .footer = SlideFooter{}})});
    }
    return steps;
}

std::optional<Change> FooterOps::apply(const Presentation& presentation, const QStringList& slideIds,
                                       const FooterSettings& settings, RandomIdSource& ids, FooterShape shape)
{
    // Shared by the slides of this call, so a box created on one slide can't be given an id
    // already drawn for another.
    QSet<QString> takenSet;
    const IdTakenTest taken = [&presentation](const QString& id) { return presentation.contains(id); };
    std::vector<EntityOp> steps;
    for (const QString& slideId : slideIds) {
        const auto slide = presentation.find<Slide>(slideId);
        // Unknown ids and ids of other entities are passed over, though they still count in the
        // change's name.
        if (!slide)
            continue;
        const SlideFooter record = slideFooterFor(settings, *slide, presentation);
        if (shape == FooterShape::flags) {
            // An unchanged record gives no step, so applying the same settings twice returns none
            // the second time.
            if (!(record == slide->footer()))
                steps.push_back(EntityOp{slideId, slide, slide->copyWith({.footer = record})});
            continue;
        }
        auto placed = placeFooterShapes(presentation, *slide, record, ids, taken, takenSet);
        steps.insert(steps.end(), std::make_move_iterator(placed.begin()), std::make_move_iterator(placed.end()));
    }
    if (steps.empty())
        return std::nullopt;
    return Change(std::move(steps), ChangeName{EditName::editFooter, int(slideIds.size())});
}

QList<int> FooterOps::slidesWithoutFooterBoxes(const Presentation& presentation)
{
    QList<int> out;
    const auto root = presentation.find<DocumentRoot>(Presentation::rootId());
    if (!root)
        return out;
    for (qsizetype i = 0; i < root->slideIds().size(); ++i) {
        // An id that finds no slide is skipped but keeps its position: if the second of three is
        // missing, the third is still reported as 3.
        const auto slide = presentation.find<Slide>(root->slideIds()[i]);
        // One template box of any of the three families is enough to keep the slide off the list.
        if (slide && std::none_of(kFooterFamilies.begin(), kFooterFamilies.end(), [&](PlaceholderFamily family) {
                return templateFor(presentation, *slide, family) != nullptr;
            }))
            out.push_back(int(i) + 1);
    }
    return out;
}

std::optional<Change> FooterOps::convert(const Presentation& presentation, RandomIdSource& ids,
                                         const QStringList& slideIds, FooterShape target)
{
    std::vector<EntityOp> steps;
    for (const QString& slideId : slideIds) {
        const Ref<Slide> slide = presentation.slide(slideId);
        if (target == FooterShape::objects) {
            const SlideFooter& record = slide->footer();
            // With nothing shown there are no boxes to make, and the slide keeps its record
            // untouched.
            if (!record.showFooter && !record.showDate && !record.showSlideNumber)
                continue;
            // `skipTitle` stays false, so slides on a title layout keep the footers they had.
            FooterSettings settings;
            settings.date = record.showDate;
            settings.dateText = record.fixedDate;
            settings.number = record.showSlideNumber;
            settings.footer = record.showFooter;
            settings.footerText = record.footerText;
            // Each slide has settings of its own, so `apply` runs for one slide at a time and its
            // steps are gathered into a single change.
            if (auto change = apply(presentation, {slideId}, settings, ids, FooterShape::objects))
                steps.insert(steps.end(), change->ops().begin(), change->ops().end());
            continue;
        }
        const auto map = footerPlaceholders(presentation, *slide);
        if (map.empty())
            continue;
        // The settings come from the boxes, since a slide with placeholders is read through them
        // and not through its record. Passing them through `slideFooterFor` cleans the texts on
        // the way.
        const SlideFooter record =
            slideFooterFor(FooterSettings::read(presentation, slideId), *slide, presentation);
        QStringList children = slide->children();
        for (const auto& [family, object] : map)
            children.removeAll(object->id());
        // The slide drops the ids in the same step that gives it the record; the deletions of the
        // boxes follow.
        steps.push_back(EntityOp{slideId, slide, slide->copyWith({.children = children, .footer = record})});
        for (const auto& [family, object] : map)
            steps.push_back(EntityOp{object->id(), object, nullptr});
    }
    if (steps.empty())
        return std::nullopt;
    return Change(std::move(steps), ChangeName{EditName::editFooter, int(slideIds.size())});
}

} // namespace pellavo::core
