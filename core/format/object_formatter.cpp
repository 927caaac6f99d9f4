/*
 * Reads the formatting of the selected objects and writes format changes back to the document as
 * edits. Both directions start from targets(), which turns the selection into its unlocked leaves;
 * state() folds their values into one snapshot, and most setters map a function over them with
 * editEach(). The edits then pass through commit(), which drops the unchanged ones and writes into
 * the gesture opened by begin(), or into a short one of its own. Reordering, flags, names and alt
 * texts go by id instead and so also reach locked objects. Objects are treated as immutable: an
 * edit builds a changed copy.
 */
#include "core/format/object_formatter.h"

#include "core/documents/field_text.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/edits/object_edits.h"
#include "model/media/media_item.h"
#include "model/geometry/frame_math.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/text/body_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellavo::core {

using namespace pellavo::model;
using engine::SceneObject;

QString toString(FillKind kind)
{
    switch (kind) {
    case FillKind::none:
        return QStringLiteral("FillKind.none");
    case FillKind::solid:
        return QStringLiteral("FillKind.solid");
    case FillKind::gradient:
        return QStringLiteral("FillKind.gradient");
    case FillKind::picture:
        return QStringLiteral("FillKind.picture");
    }
    // Reached only with a value outside the enumerators; the result is then a null string.
    return {};
}

const ObjectFormatState& ObjectFormatState::empty()
{
    // Built once, on the first call. state() returns a copy of it when there is nothing to
    // describe.
    static const ObjectFormatState kEmpty{};
    return kEmpty;
}

bool ObjectFormatState::operator==(const ObjectFormatState& o) const
{
    // The fields are listed by hand. A new field has to be added here too, or two states that
    // differ only in it compare equal.
    return ids == o.ids && types == o.types && canFill == o.canFill && canStroke == o.canStroke
        && allConnectors == o.allConnectors && allImages == o.allImages && hasText == o.hasText
        && fillKind == o.fillKind && refEquals(fillColor, o.fillColor) && refEquals(fillValue, o.fillValue)
        && refEquals(gradient, o.gradient) && lineOn == o.lineOn && refEquals(strokeColor, o.strokeColor)
        && refEquals(strokeValue, o.strokeValue) && strokeWidth == o.strokeWidth && dash == o.dash
        && startArrow == o.startArrow && endArrow == o.endArrow && connectorKind == o.connectorKind
        && shadowOn == o.shadowOn && refEquals(shadow, o.shadow) && opacity == o.opacity && canRound == o.canRound
        && cornerRadius == o.cornerRadius && canReset == o.canReset && frame == o.frame && isPicture == o.isPicture
        && preset == o.preset && crop == o.crop && anchor == o.anchor && insets == o.insets && autofit == o.autofit
        && columns == o.columns && columnSpacing == o.columnSpacing && vertical == o.vertical && name == o.name
        && altText == o.altText && decorative == o.decorative && hidden == o.hidden && locked == o.locked;
}

namespace {

bool isA(const SlideObject& object, ObjectType type)
{
    return object.type() == type;
}

// The pointer leads into the object's own geometry, so it is good only while that object lives.
// Null means not a shape, no geometry, or a geometry that is not a preset.
const PresetGeometry* presetOf(const SlideObject& object)
{
    if (!isA(object, ObjectType::shape))
        return nullptr;
    const auto& geometry = static_cast<const ShapeObject&>(object).geometry();
    if (!geometry || !geometry->is<PresetGeometry>())
        return nullptr;
    return &geometry->as<PresetGeometry>();
}

// Fills that only shapes and tables take: media, connectors and pictures keep theirs.
bool takesFill(const SlideObject& object)
{
    return !isA(object, ObjectType::media) && !isA(object, ObjectType::connector) && !isA(object, ObjectType::image);
}

// Null for gradients, pictures and no fill, and also for a color that is not fixed;
// declaredColorOf() returns that last one as it stands.
Ref<FixedColor> fixedOf(const Ref<Fill>& fill)
{
    if (!fill || !fill->is<ColorFill>())
        return nullptr;
    const Ref<ColorValue>& color = fill->as<ColorFill>().color;
    if (!color || !color->isFixed())
        return nullptr;
    // The cast relies on the isFixed() test above it.
    return std::static_pointer_cast<const FixedColor>(color);
}

Ref<ColorValue> declaredColorOf(const Ref<Fill>& fill)
{
    if (!fill || !fill->is<ColorFill>())
        return nullptr;
    return fill->as<ColorFill>().color;
}

FillKind fillKindOf(const Fill& fill)
{
    switch (fill.kind()) {
    case Fill::Kind::noFill:
        return FillKind::none;
    case Fill::Kind::color:
        return FillKind::solid;
    case Fill::Kind::gradient:
        return FillKind::gradient;
    case Fill::Kind::picture:
        return FillKind::picture;
    }
    return FillKind::none;
}

// A get that returns nullopt still puts an entry in the list, so an object without the value takes
// part in the comparison rather than being passed over.
template <class T, class Get>
std::optional<T> commonOver(const std::vector<const SceneObject*>& group, Get get)
{
    std::vector<std::optional<T>> values;
    values.reserve(group.size());
    for (const SceneObject* object : group)
        values.push_back(get(*object));
    return ObjectFormatter::common(values);
}

// The same for shared values, where a null Ref stands for an object without one.
template <class T, class Get>
Ref<T> commonRefOver(const std::vector<const SceneObject*>& group, Get get)
{
    std::vector<Ref<T>> values;
    values.reserve(group.size());
    for (const SceneObject* object : group)
        values.push_back(get(*object));
    return ObjectFormatter::common(values);
}

const ResolvedBodyProps& bodyPropsOf(const SceneObject& object)
{
    // Static because the function returns a reference: an object without a resolved body has no
    // props of its own to refer to.
    static const ResolvedBodyProps kDefault{};
    const auto& body = object.resolved()->body;
    return body ? body->props : kDefault;
}

} // namespace

ObjectFormatter::ObjectFormatter(engine::EditorController& controller) : m_controller(controller) {}

ObjectFormatter::~ObjectFormatter()
{
    // Closes a gesture still open. This calls into the controller, so the controller must outlive
    // the formatter.
    end();
}

std::vector<ObjectFormatter::SceneObjectRef> ObjectFormatter::targets() const
{
    std::vector<SceneObjectRef> result;
    const std::shared_ptr<const engine::EditorScene> scene = m_controller.scene();
    // Without a scene or a container there are no targets, and the setters built on editEach()
    // then return false.
    if (!scene || !scene->container())
        return result;
    const Presentation& presentation = scene->presentation();
    for (const QString& id : m_controller.selection().value().ids) {
        // An id the scene no longer knows is skipped, and a locked object is skipped together with
        // its leaves.
        const SceneObjectRef object = scene->objectFor(id);
        if (!object || object->locked())
            continue;
        scene->forEachLeaf(id, [&](const SceneObject& leaf) {
            if (leaf.locked())
                return true;
            // Leaves directly under a diagram are left out, so their formatting is neither
            // reported nor changed through here.
            const Ref<SlideObject> parent = presentation.find<SlideObject>(leaf.object()->base().parentId);
            if (parent && isA(*parent, ObjectType::diagram))
                return true;
            // The leaf comes in as a plain reference. Looking it up by id gives a handle the
            // result can keep.
            if (SceneObjectRef ref = scene->objectFor(leaf.id()))
                result.push_back(std::move(ref));
            return true;
        });
    }
    return result;
}

// Tells where an object keeps its corner rounding: in the appearance (images and "rect") or in the
// geometry's adjust value ("roundRect"). Other presets and other object types have none, and
// setCornerRadius() leaves them alone.
std::optional<CornerMode> ObjectFormatter::cornerMode(const SlideObject& object)
{
    if (isA(object, ObjectType::image))
        return CornerMode::radius;
    const PresetGeometry* preset = presetOf(object);
    if (!preset)
        return std::nullopt;
    if (preset->name == u"rect")
        return CornerMode::radius;
    if (preset->name == u"roundRect")
        return CornerMode::adjust;
    return std::nullopt;
}

int64_t ObjectFormatter::cornerRadiusOf(const SceneObject& object)
{
    if (cornerMode(*object.object()) != CornerMode::adjust)
        return object.resolved()->appearance.cornerRadius;
    // The pointer cannot be null here, since only a preset named "roundRect" gives the adjust
    // mode.
    const PresetGeometry& preset = *presetOf(*object.object());
    const double shortSide = std::min(object.frame().width, object.frame().height);
    // Used when the geometry carries neither "adj" nor "adj1". The value counts in 1/100000 of the
    // short side: with a short side of 600000, 16667 gives a radius of 100002.
    int64_t adjust = 16667;
    if (auto it = preset.adjusts.find(QStringLiteral("adj")); it != preset.adjusts.end())
        adjust = it->second;
    else if (auto it1 = preset.adjusts.find(QStringLiteral("adj1")); it1 != preset.adjusts.end())
        adjust = it1->second;
    return std::llround(shortSide * double(adjust) / 100000.0);
}

// The fill color as declared, not as resolved: the object's own fill, else the first fill in the
// inheritance list, else the resolved one. The first fill found ends the search even if it has no
// single color, so an own gradient gives null and not an ancestor's color.
Ref<ColorValue> ObjectFormatter::fillValueOf(const SceneObject& object)
{
    if (const Ref<Fill>& own = object.object()->base().appearance->fill)
        return declaredColorOf(own);
    for (const Ref<SlideObject>& ancestor : object.resolved()->inheritsFrom)
        if (const Ref<Fill>& fill = ancestor->base().appearance->fill)
            return declaredColorOf(fill);
    return declaredColorOf(object.resolved()->appearance.fill);
}

ObjectFormatState ObjectFormatter::state() const
{
    const std::shared_ptr<const engine::EditorScene> scene = m_controller.scene();
    const engine::EditorSelection& selection = m_controller.selection().value();
    if (!scene || !scene->container() || selection.ids.isEmpty())
        return ObjectFormatState::empty();

    // Two sets feed the state. The types, the frame and the single-object fields come from the
    // selection itself, locked objects included; the ids and the formatting come from targets().
    // For a selected group, types names the group while ids names its leaves.
    ObjectFormatState s;
    QStringList selectedIds;
    std::vector<SceneObjectRef> selected;
    for (const QString& id : selection.ids) {
        if (SceneObjectRef object = scene->objectFor(id)) {
            s.types.insert(object->object()->type());
            selectedIds.push_back(id);
            selected.push_back(std::move(object));
        }
    }
    // Counts the objects the scene found, not the selected ids, so a stale id beside a live one
    // still leaves a single object.
    const SceneObject* single = selected.size() == 1 ? selected.front().get() : nullptr;

    const std::vector<SceneObjectRef> all = targets();
    // The raw pointers below are owned by all, which therefore has to stay unchanged until the
    // state is complete.
    std::vector<const SceneObject*> targetList, fillable, line, connectors, text;
    for (const SceneObjectRef& target : all) {
        const SlideObject& object = *target->object();
        s.ids.push_back(target->id());
        targetList.push_back(target.get());
        // One target can be in several groups: a shape with text is in fillable, line and text.
        // Each property is compared only within the group that has it, so a connector does not
        // disturb the common fill.
        if (isA(object, ObjectType::shape) || isA(object, ObjectType::table))
            fillable.push_back(target.get());
        if (!isA(object, ObjectType::table) && !isA(object, ObjectType::chart))
            line.push_back(target.get());
        if (isA(object, ObjectType::connector))
            connectors.push_back(target.get());
        if (object.text())
            text.push_back(target.get());
    }
    const auto every = [&](ObjectType type) {
        // all_of is true for an empty range. Without the first test, a selection of locked objects
        // only would count as all connectors and all images at once.
        return !all.empty() && std::all_of(all.begin(), all.end(), [&](const SceneObjectRef& t) {
            return isA(*t->object(), type);
        });
    };
    s.canFill = !fillable.empty();
    s.canStroke = !line.empty();
    s.allConnectors = every(ObjectType::connector);
    s.allImages = every(ObjectType::image);
    s.hasText = !text.empty();

    // The reads below dereference the resolved fill, line fill and shadow without a test, so
    // resolving has to supply all three, with NoFill standing for an absent line.
    const auto appearance = [](const SceneObject& o) -> const ResolvedAppearance& {
        return o.resolved()->appearance;
    };
    s.fillKind = commonOver<FillKind>(fillable, [&](const SceneObject& o) { return fillKindOf(*appearance(o).fill); });
    s.fillColor = commonRefOver<FixedColor>(fillable, [&](const SceneObject& o) { return fixedOf(appearance(o).fill); });
    s.fillValue = commonRefOver<ColorValue>(fillable, [](const SceneObject& o) { return fillValueOf(o); });
    s.gradient = commonRefOver<GradientFill>(fillable, [&](const SceneObject& o) -> Ref<GradientFill> {
        const Ref<Fill>& fill = appearance(o).fill;
        // Other fills add null, so a gradient beside a solid fill is not simply ignored.
        return fill->is<GradientFill>() ? std::static_pointer_cast<const GradientFill>(fill) : nullptr;
    });

    s.lineOn = commonOver<bool>(line, [&](const SceneObject& o) {
        // A line counts as on only if it has both a fill and a width of at least 1; a colored line
        // of width 0 is off.
        return !appearance(o).lineFill->is<NoFill>() && appearance(o).lineWidth >= 1;
    });
    s.strokeColor =
        commonRefOver<FixedColor>(line, [&](const SceneObject& o) { return fixedOf(appearance(o).lineFill); });
    // The line color as declared by the object, else the resolved one. An own fill that is not a
    // color gives null and does not fall back.
    s.strokeValue = commonRefOver<ColorValue>(line, [&](const SceneObject& o) {
        const Ref<Fill>& own = o.object()->base().appearance->stroke->fill;
        return own ? declaredColorOf(own) : declaredColorOf(appearance(o).lineFill);
    });
    s.strokeWidth = commonOver<int64_t>(line, [&](const SceneObject& o) { return appearance(o).lineWidth; });
    s.dash = commonOver<DashPreset>(line, [&](const SceneObject& o) { return appearance(o).dash.preset; });
    s.startArrow =
        commonOver<ArrowType>(connectors, [&](const SceneObject& o) { return appearance(o).headEnd.type; });
    s.endArrow = commonOver<ArrowType>(connectors, [&](const SceneObject& o) { return appearance(o).tailEnd.type; });
    s.connectorKind = commonOver<ConnectorKind>(connectors, [](const SceneObject& o) {
        return static_cast<const ConnectorObject&>(*o.object()).connectorKind();
    });

    if (!targetList.empty()) {
        s.shadowOn = commonOver<bool>(targetList, [&](const SceneObject& o) { return appearance(o).shadow->visible; });
        s.shadow = commonRefOver<OuterShadow>(targetList, [&](const SceneObject& o) { return appearance(o).shadow; });
        s.opacity = commonOver<double>(targetList, [&](const SceneObject& o) { return appearance(o).opacity; });
    }
    // Both corner modes may be mixed: a picture and a "roundRect" together can be rounded, as
    // cornerRadiusOf() gives a length for either. One target without a mode switches rounding off
    // for all.
    s.canRound = !all.empty() && std::all_of(all.begin(), all.end(), [](const SceneObjectRef& t) {
        return cornerMode(*t->object()).has_value();
    });
    if (s.canRound)
        s.cornerRadius = commonOver<int64_t>(targetList, [](const SceneObject& o) { return cornerRadiusOf(o); });
    // One target with formatting of its own is enough, since resetAppearance() passes over the
    // others.
    s.canReset = std::any_of(all.begin(), all.end(),
                             [](const SceneObjectRef& t) { return !t->object()->base().appearance->isEmpty(); });

    // A single object keeps its own rotation and flips, carried from its parent's space to the
    // slide's. Several objects get the frame around them all. setFrame() uses this value as its
    // reference, so it has to stay in slide space.
    if (single)
        s.frame = FrameMath::transform(single->frame(), single->parentToSlide());
    else
        s.frame = scene->boundsFrame(selectedIds);
    s.isPicture = single && (isA(*single->object(), ObjectType::image) || isA(*single->object(), ObjectType::media));
    // An object without a preset adds nullopt, so a picture among rectangles counts in the
    // comparison.
    s.preset = commonOver<QString>(targetList, [](const SceneObject& o) -> std::optional<QString> {
        const PresetGeometry* preset = presetOf(*o.object());
        return preset ? std::optional<QString>(preset->name) : std::nullopt;
    });
    if (single && isA(*single->object(), ObjectType::image))
        s.crop = static_cast<const ImageObject&>(*single->object()).crop();

    // The anchor, insets and autofit are taken from one comparison of the whole body props, while
    // the columns, their spacing and the text direction are compared one by one below.
    if (const auto frame = commonOver<ResolvedBodyProps>(text, [](const SceneObject& o) { return bodyPropsOf(o); })) {
        s.anchor = frame->anchor;
        s.insets = TextInsets{frame->insetLeft, frame->insetTop, frame->insetRight, frame->insetBottom};
        s.autofit = frame->autofit.mode;
    }
    s.columns = commonOver<int>(text, [](const SceneObject& o) { return bodyPropsOf(o).columns; });
    s.columnSpacing = commonOver<int64_t>(text, [](const SceneObject& o) { return bodyPropsOf(o).columnSpacing; });
    s.vertical = commonOver<TextVertical>(text, [](const SceneObject& o) { return bodyPropsOf(o).vertical; });

    // Identity fields make sense for one object only. They are read from the selected object, not
    // from targets(), so a locked object still shows its name and its lock.
    if (single) {
        const ObjectBase& base = single->object()->base();
        s.name = base.name;
        s.altText = base.altText;
        s.decorative = base.decorative;
        s.hidden = base.hidden;
        s.locked = base.locked;
    }
    return s;
}

// --- Commit ------------------------------------------------------------------------

void ObjectFormatter::begin()
{
    // Opens a gesture that later commits write into until end(). A second call while one is open
    // keeps the first, so calls do not nest and one end() closes it.
    if (!m_transaction)
        m_transaction = m_controller.beginGesture({});
}

void ObjectFormatter::end()
{
    // The member is emptied first, so a call that comes back into this class during end() or
    // settle() finds no open gesture. With none open the function does nothing, which lets the
    // destructor call it too.
    std::unique_ptr<engine::GestureTransaction> transaction = std::move(m_transaction);
    if (!transaction)
        return;
    transaction->end();
    m_controller.settle();
}

// The common way out for the edits built here. Returns false when nothing differs from the
// document, otherwise what the transaction reports.
bool ObjectFormatter::commit(const EditMap& wanted, EditName label, std::optional<int> count)
{
    // An entity as the document holds it already would make an empty step.
    const Presentation& current = m_controller.document().current();
    EditMap edits;
    for (const auto& [id, entity] : wanted)
        if (!entityEquals(entity, current[id]))
            edits.emplace_back(id, entity);
    if (edits.empty())
        return false;
    // The count is taken after the filter, so it covers only entities that really change. Callers
    // pass their own where edits and objects do not match one to one, as when replaceImage() also
    // adds a media item.
    const ChangeName name(label, count.value_or(int(edits.size())));
    engine::GestureTransaction::CommitOptions options;
    options.scopeId = m_controller.scopeId();
    // Inside a gesture the commit is neither ended nor settled here; that is left to end().
    if (m_transaction)
        return m_transaction->commit(edits, name, options);
    // No gesture is open, so this edit gets its own, ended and settled at once.
    std::unique_ptr<engine::GestureTransaction> own = m_controller.beginGesture({});
    const bool applied = own->commit(edits, name, options);
    own->end();
    m_controller.settle();
    return applied;
}

// Runs edit on each target and commits the results together. A null result means that the object
// stays as it is, which is how the setters pass over types they do not handle.
bool ObjectFormatter::editEach(EditName label, const Edit& edit)
{
    EditMap edits;
    for (const SceneObjectRef& target : targets()) {
        Ref<SlideObject> changed = edit(*target);
        if (!changed || entityEquals(changed, target->object()))
            continue;
        edits.emplace_back(target->id(), std::move(changed));
    }
    return commit(edits, label);
}

// --- Appearance edits ----------------------------------------------------------------

bool ObjectFormatter::applyAppearance(const AppearanceEdit& edit,
                                      const std::function<bool(const SceneObject&)>& only)
{
    return editEach(EditName::formatObjects, [&](const SceneObject& target) -> Ref<SlideObject> {
        // Charts are refused here for all edits made through this function, whatever the filter
        // says. resetAppearance() goes to editEach() directly and is not bound by this.
        if ((only && !only(target)) || isA(*target.object(), ObjectType::chart))
            return nullptr;
        Ref<AppearanceProps> appearance = edit(target.object()->base().appearance, target);
        // A null result clears the object's own appearance; it does not mean "skip", as it does in
        // editEach().
        if (!appearance)
            appearance = AppearanceProps::empty();
        return target.object()->withAppearance(std::move(appearance));
    });
}

namespace {

// A copy of own with one field changed by change.
template <class Change>
Ref<AppearanceProps> changed(const Ref<AppearanceProps>& own, Change&& change)
{
    // The props are shared, so the change is made on a copy. A change that clears the last own
    // field yields the common empty() value, not another empty instance.
    auto copy = std::make_shared<AppearanceProps>(*own);
    change(*copy);
    return copy->isEmpty() ? AppearanceProps::empty() : Ref<AppearanceProps>(std::move(copy));
}

} // namespace

// A null fill removes the object's own one, and the inherited fill shows again.
bool ObjectFormatter::setFill(const Ref<Fill>& fill)
{
    return applyAppearance(
        [&](const Ref<AppearanceProps>& own, const SceneObject&) {
            return changed(own, [&](AppearanceProps& a) { a.fill = fill; });
        },
        [](const SceneObject& target) { return takesFill(*target.object()); });
}

bool ObjectFormatter::setStroke(const Ref<StrokeProps>& stroke)
{
    return applyAppearance([&](const Ref<AppearanceProps>& own, const SceneObject&) {
        return changed(own, [&](AppearanceProps& a) {
            // The new stroke is laid over the object's own: with only a width given, an own color
            // or dash stays. An object without stroke settings takes the given one as it is.
            a.stroke = own->stroke->isEmpty() ? stroke : StrokeProps::inherit(stroke, own->stroke);
        });
    });
}

bool ObjectFormatter::setArrows(std::optional<ArrowType> start, std::optional<ArrowType> end)
{
    // Only the ends that were given are set, so setStroke() leaves the other end alone. A given
    // end gets medium sizes, whatever size it had.
    auto stroke = std::make_shared<StrokeProps>();
    if (start)
        stroke->headEnd = ArrowHead{*start, ArrowSize::medium, ArrowSize::medium};
    if (end)
        stroke->tailEnd = ArrowHead{*end, ArrowSize::medium, ArrowSize::medium};
    return setStroke(stroke);
}

bool ObjectFormatter::setShadow(const Ref<OuterShadow>& shadow)
{
    return applyAppearance([&](const Ref<AppearanceProps>& own, const SceneObject&) {
        return changed(own, [&](AppearanceProps& a) { a.shadow = shadow; });
    });
}

bool ObjectFormatter::setOpacity(double opacity)
{
    // NaN needs its own test because std::clamp would hand it through; it becomes fully opaque.
    // Other values are held to 0 to 1.
    const double clamped = std::isnan(opacity) ? 1.0 : std::clamp(opacity, 0.0, 1.0);
    return applyAppearance([&](const Ref<AppearanceProps>& own, const SceneObject&) {
        return changed(own, [&](AppearanceProps& a) { a.opacity = clamped; });
    });
}

bool ObjectFormatter::setCornerRadius(int64_t radius)
{
    return editEach(EditName::formatObjects, [&](const SceneObject& target) -> Ref<SlideObject> {
        const Ref<SlideObject>& object = target.object();
        const std::optional<CornerMode> mode = cornerMode(*object);
        if (mode == CornerMode::radius) {
            // The radius is stored as a length, with negative input raised to 0.
            const int64_t r = std::max<int64_t>(radius, 0);
            return object->withAppearance(
                changed(object->base().appearance, [&](AppearanceProps& a) { a.cornerRadius = r; }));
        }
        if (mode != CornerMode::adjust)
            return nullptr;
        const double shortSide = std::min(target.frame().width, target.frame().height);
        int64_t adjust = 0;
        // The inverse of cornerRadiusOf(). With a short side of 200 a radius of 50 gives 25000; a
        // radius of 150 would give 75000 and is held at 50000, half the short side. A side of 0
        // skips the division and leaves square corners.
        if (shortSide > 0)
            adjust = std::clamp<int64_t>(std::llround(double(radius) / shortSide * 100000.0), 0, 50000);
        // The geometry is built anew with "adj" alone, so an "adj1" it held before cannot compete
        // with the new value.
        return static_cast<const ShapeObject&>(*object).withGeometry(
            PresetGeometry::make(QStringLiteral("roundRect"), {{QStringLiteral("adj"), adjust}}));
    });
}

bool ObjectFormatter::setBody(const BodyChanges& changes)
{
    return editEach(EditName::formatObjects, [&](const SceneObject& target) -> Ref<SlideObject> {
        // Only shapes take body settings here; another object with text is passed over.
        if (!isA(*target.object(), ObjectType::shape) || !target.object()->text())
            return nullptr;
        const auto& shape = static_cast<const ShapeObject&>(*target.object());
        const Ref<TextBody> body = shape.text();
        // Works on a copy and touches only the settings present in changes, so the rest stay own
        // or inherited as before.
        BodyProps props = *body->props;
        if (changes.anchor)
            props.anchor = changes.anchor;
        if (changes.insetLeft)
            props.insetLeft = changes.insetLeft;
        if (changes.insetTop)
            props.insetTop = changes.insetTop;
        if (changes.insetRight)
            props.insetRight = changes.insetRight;
        if (changes.insetBottom)
            props.insetBottom = changes.insetBottom;
        // The autofit value is replaced as a whole, built from the mode alone.
        if (changes.autofit)
            props.autofit = Autofit{*changes.autofit};
        // Out-of-range input is pulled to the nearest limit, not refused: 0 columns become 1 and
        // 40 become 16. The spacing below is handled likewise.
        if (changes.columns)
            props.columns = std::clamp(*changes.columns, 1, 16);
        if (changes.columnSpacing)
            props.columnSpacing = std::clamp<int64_t>(*changes.columnSpacing, 0, 3600000);
        if (changes.vertical)
            props.vertical = changes.vertical;
        // Stops before a new text body is built for a shape that already has these settings.
        if (props == *body->props)
            return nullptr;
        return shape.withText(body->copyWith({.props = makeRef<BodyProps>(props)}));
    });
}

bool ObjectFormatter::resetAppearance()
{
    return editEach(EditName::resetFormat, [](const SceneObject& target) -> Ref<SlideObject> {
        // Clears only what the object set itself; what it inherits shows again. Text is not
        // touched.
        if (target.object()->base().appearance->isEmpty())
            return nullptr;
        return target.object()->withAppearance(AppearanceProps::empty());
    });
}

bool ObjectFormatter::changeShape(const QString& preset)
{
    return editEach(EditName::changeShape, [&](const SceneObject& target) -> Ref<SlideObject> {
        if (!isA(*target.object(), ObjectType::shape))
            return nullptr;
        // The new geometry comes from the name alone, so earlier adjust values or a custom outline
        // are dropped. The name is not checked here.
        return static_cast<const ShapeObject&>(*target.object()).withGeometry(PresetGeometry::make(preset));
    });
}

bool ObjectFormatter::setConnectorKind(ConnectorKind kind)
{
    return editEach(EditName::editConnector, [&](const SceneObject& target) -> Ref<SlideObject> {
        if (!isA(*target.object(), ObjectType::connector))
            return nullptr;
        const auto& connector = static_cast<const ConnectorObject&>(*target.object());
        if (connector.connectorKind() == kind)
            return nullptr;
        return connector.withKind(kind);
    });
}

// --- Format painter --------------------------------------------------------------------

std::optional<FormatSample> ObjectFormatter::sampleFormat(std::shared_ptr<const RunProps> runProps) const
{
    const std::vector<SceneObjectRef> all = targets();
    if (all.empty())
        return std::nullopt;
    // The sample comes from the first target only, however many are selected.
    const SceneObject& first = *all.front();
    const AppearanceProps& own = *first.object()->base().appearance;
    const ResolvedAppearance& resolved = first.resolved()->appearance;

    // The resolved line supplies every stroke field, and the own stroke is then laid over it. The
    // sample thus carries a look that the object merely inherits.
    auto line = std::make_shared<StrokeProps>();
    line->fill = resolved.lineFill;
    line->width = resolved.lineWidth;
    line->dash = resolved.dash;
    line->cap = resolved.cap;
    line->join = resolved.join;
    line->headEnd = resolved.headEnd;
    line->tailEnd = resolved.tailEnd;
    line->alignment = resolved.strokeAlign;

    auto appearance = std::make_shared<AppearanceProps>();
    // An own fill is kept as declared; the resolved one only fills the gap. The shadow and opacity
    // follow the same rule.
    appearance->fill = own.fill ? own.fill : resolved.fill;
    appearance->stroke = StrokeProps::inherit(own.stroke, line);
    appearance->shadow = own.shadow ? own.shadow : resolved.shadow;
    appearance->opacity = own.opacity.value_or(resolved.opacity);
    // Unlike the other fields, the radius has no resolved fallback. Without an own radius it stays
    // unset, and pasting then clears the radius of the target.
    appearance->cornerRadius = own.cornerRadius;

    FormatSample sample;
    sample.appearance = std::move(appearance);
    // Run props are taken along only if the sampled object has text.
    if (first.object()->text())
        sample.runProps = std::move(runProps);
    return sample;
}

bool ObjectFormatter::pasteFormat(const FormatSample& sample)
{
    const AppearanceProps& from = *sample.appearance;
    // Arrow heads belong on connectors. Other targets get this copy without them, made only if the
    // sample has a head at all.
    Ref<StrokeProps> withoutHeads = from.stroke;
    if (from.stroke->headEnd || from.stroke->tailEnd) {
        auto copy = std::make_shared<StrokeProps>(*from.stroke);
        copy->headEnd.reset();
        copy->tailEnd.reset();
        withoutHeads = std::move(copy);
    }
    return applyAppearance([&](const Ref<AppearanceProps>& own, const SceneObject& target) {
        const SlideObject& object = *target.object();
        return changed(own, [&](AppearanceProps& a) {
            // Fields are replaced, not merged: the target's own stroke, shadow and opacity give
            // way to the sample's. Media, connectors and pictures keep their fill, and charts are
            // left out by applyAppearance().
            if (takesFill(object))
                a.fill = from.fill;
            a.stroke = isA(object, ObjectType::connector) ? from.stroke : withoutHeads;
            a.shadow = from.shadow;
            a.opacity = from.opacity;
            // A "roundRect" keeps its rounding, as that sits in its geometry and not in the
            // appearance.
            if (cornerMode(object) == CornerMode::radius)
                a.cornerRadius = from.cornerRadius;
        });
    });
}

// --- Frame and pictures ------------------------------------------------------------------

bool ObjectFormatter::setFrame(const FrameChanges& changes)
{
    // The reference is the frame that state() shows, in slide space. It is missing when there is
    // no scene or selection, so the scene below is known to exist.
    const std::optional<ObjectFrame> reference = state().frame;
    if (!reference)
        return false;
    const std::shared_ptr<const engine::EditorScene> scene = m_controller.scene();
    // Selected objects are moved as they are, not split into leaves, so a group gets one new
    // frame.
    std::vector<SceneObjectRef> movers;
    for (const QString& id : m_controller.selection().value().ids)
        if (SceneObjectRef object = scene->objectFor(id); object && !object->locked())
            movers.push_back(std::move(object));
    if (movers.empty())
        return false;

    const ObjectFrame& f = *reference;
    double width = changes.width.value_or(f.width);
    double height = changes.height.value_or(f.height);
    // With a reference of 400 by 300 and a width of 200, the height becomes 150. If both sizes are
    // given, the width wins. The test for positive sizes avoids a division by zero.
    if (changes.keepRatio && f.width > 0 && f.height > 0) {
        if (changes.width)
            height = *changes.width * f.height / f.width;
        else if (changes.height)
            width = f.width * *changes.height / f.height;
    }
    // Keeps zero or negative input from producing an empty or inverted frame.
    width = std::max(width, 1.0);
    height = std::max(height, 1.0);
    const double x = changes.x.value_or(f.x);
    const double y = changes.y.value_or(f.y);
    // The first match names the step: a rotation wins over a size, and a size over a mere move.
    const EditName label = changes.rotation                       ? EditName::rotateObjects
                         : (!changes.width && !changes.height) ? EditName::moveObjects
                                                                : EditName::resizeObjects;

    EditMap edits;
    // One frame that cannot be represented abandons the whole change. Nothing is committed before
    // the loop is done, so no object is left half moved.
    try {
        if (movers.size() == 1) {
            const SceneObject& mover = *movers.front();
            // Frames are stored in the parent's space, so the wanted slide frame goes back through
            // the inverse. A parent transform without an inverse makes the change impossible.
            const std::optional<Affine> toParent = mover.parentToSlide().invert();
            if (!toParent)
                return false;
            ObjectFrame wanted{x, y, width, height, changes.rotation.value_or(f.rotation), f.flipH, f.flipV};
            edits.emplace_back(mover.id(), mover.object()->withObjectFrame(FrameMath::transform(wanted, *toParent)));
        } else {
            // A reference without extent has no scale to derive, so the sizes along that axis stay
            // as they are.
            const double sx = f.width == 0 ? 1.0 : width / f.width;
            const double sy = f.height == 0 ? 1.0 : height / f.height;
            for (const SceneObjectRef& mover : movers) {
                const std::optional<Affine> toParent = mover->parentToSlide().invert();
                if (!toParent)
                    continue;
                ObjectFrame slide = FrameMath::transform(mover->frame(), mover->parentToSlide());
                // Positions scale about the reference's corner and then move to the new one. With
                // the reference at x 100 and width 200 going to x 50 and width 400, the scale is
                // 2: an object at 150, 40 wide, lands at (150 - 100) * 2 + 50 = 150 and is 80
                // wide.
                slide.x = (slide.x - f.x) * sx + x;
                slide.y = (slide.y - f.y) * sy + y;
                slide.width *= sx;
                slide.height *= sy;
                // Each object takes the given angle itself; the selection is not turned as a
                // whole.
                if (changes.rotation)
                    slide.rotation = *changes.rotation;
                edits.emplace_back(mover->id(), mover->object()->withObjectFrame(FrameMath::transform(slide, *toParent)));
            }
        }
    } catch (const std::invalid_argument&) {
        return false; // a coordinate beyond what a frame can hold
    }
    return commit(edits, label);
}

bool ObjectFormatter::replaceImage(const Ref<MediaItem>& media)
{
    if (!media)
        return false;
    EditMap edits;
    for (const SceneObjectRef& target : targets()) {
        if (!isA(*target->object(), ObjectType::image))
            continue;
        const auto& picture = static_cast<const ImageObject&>(*target->object());
        const EmuFrame frame = picture.base().frameOrZero();
        const int pixelWidth = media->pixelWidth().value_or(0);
        const int pixelHeight = media->pixelHeight().value_or(0);
        // Without a pixel size the frame's own proportions stand in, so the height stays as it
        // was. The max avoids dividing by a width of 0.
        const double ratio = pixelWidth > 0 && pixelHeight > 0
            ? double(pixelHeight) / double(pixelWidth)
            : double(frame.height()) / double(std::max<int64_t>(frame.width(), 1));
        // The width stays and the height follows the new picture, about the same vertical centre.
        // A 400 by 300 frame at y 100 with a 1000 by 500 picture becomes 200 high, at y 150.
        const int64_t height = std::llround(ratio * double(frame.width()));
        const int64_t y = frame.y() + std::llround(double(frame.height() - height) / 2.0);
        // The crop is reset because its fractions described the old picture.
        const Ref<ImageObject> replaced =
            picture.copyWith({.crop = ImageCrop::whole(), .mediaId = media->id()})
                ->withFrame(frame.copyWith({.y = y, .height = height}));
        edits.emplace_back(picture.id(), replaced);
    }
    if (edits.empty())
        return false;
    // Counted before the media item joins the edits, so the step names the number of pictures
    // alone.
    const int count = int(edits.size());
    // The item goes into the same commit as the pictures that refer to it, so neither lands
    // without the other. One the document already holds is not added again.
    if (!m_controller.document().current().contains(media->id()))
        edits.emplace_back(media->id(), media);
    return commit(edits, EditName::replaceImage, count);
}

// Finds the frame the whole picture would need so that its visible part stays in place on the
// slide.
ObjectFrame ObjectFormatter::fullImageFrame(const ObjectFrame& frame, const ImageCrop& crop)
{
    // The crop is mirrored with the flips first, so that left and top below mean the sides as they
    // appear in the frame.
    const ImageCrop c = crop.mirrored(frame.flipH, frame.flipV);
    if (c.width <= 0 || c.height <= 0)
        return frame;
    // The crop size is a fraction of the picture. A frame 100 wide at x 0 showing the right half
    // (left 0.5, width 0.5) means a full width of 200.
    const double sw = frame.width / c.width;
    const double sh = frame.height / c.height;
    // The offset from the frame's centre to the full picture's, before rotation. In that example
    // it is 100 - 100 - 50 = -50, so the centre moves from 50 to 0 and the full frame starts at x
    // -100.
    const double dx = sw / 2 - c.left * sw - frame.width / 2;
    const double dy = sh / 2 - c.top * sh - frame.height / 2;
    // Frames turn about their centre, so the offset has to be turned as well: at 90 degrees, (-50,
    // 0) becomes (0, -50). Without this a rotated picture would jump when its crop is removed.
    const double theta = frame.rotation * std::numbers::pi / 180.0;
    const double cx = frame.x + frame.width / 2 + dx * std::cos(theta) - dy * std::sin(theta);
    const double cy = frame.y + frame.height / 2 + dx * std::sin(theta) + dy * std::cos(theta);
    return ObjectFrame{cx - sw / 2, cy - sh / 2, sw, sh, frame.rotation, frame.flipH, frame.flipV};
}

bool ObjectFormatter::resetImage()
{
    return editEach(EditName::resetFormat, [](const SceneObject& target) -> Ref<SlideObject> {
        if (!isA(*target.object(), ObjectType::image))
            return nullptr;
        const auto& picture = static_cast<const ImageObject&>(*target.object());
        // The full frame is worked out from the old crop before that is cleared, so the part that
        // was visible does not shift or change scale.
        const ObjectFrame frame = fullImageFrame(target.frame(), picture.crop());
        try {
            return picture.copyWith({.crop = ImageCrop::whole()})
                ->withObjectFrame(frame)
                ->withAppearance(AppearanceProps::empty());
        } catch (const std::invalid_argument&) {
            // Only this picture is passed over; the others in the selection are still reset.
            return nullptr;
        }
    });
}

// --- Order, lock, visibility and name ------------------------------------------------------

Ref<SlideObject> ObjectFormatter::objectById(const QString& id) const
{
    // Looks in the document, not in the scene or the selection, so locked and unselected objects
    // are found too.
    return m_controller.document().current().find<SlideObject>(id);
}

bool ObjectFormatter::reorder(const QString& id, int index)
{
    const Ref<SlideObject> object = objectById(id);
    if (!object)
        return false;
    const Presentation& presentation = m_controller.document().current();
    const EntityRef parent = presentation[object->base().parentId];
    if (!parent)
        return false;
    switch (parent->kind()) {
    // Only these kinds are accepted as parents whose children can be reordered.
    case EntityKind::groupObject:
    case EntityKind::diagramObject:
    case EntityKind::slide:
    case EntityKind::layout:
    case EntityKind::master:
        break;
    default:
        return false;
    }
    const QStringList children = childIdsOf(*parent);
    const qsizetype current = children.indexOf(id);
    // Covers both a parent that does not list the object and a move to where it already is.
    if (current < 0 || current == index)
        return false;
    // Since the object was found among the children, the list is not empty and the upper limit is
    // at least 0.
    const int clamped = std::clamp(index, 0, int(children.size()) - 1);
    const Change change = ObjectEdits::moveToIndex(presentation, parent->id(), {id}, clamped);
    // The operations are unpacked into plain edits so that the move passes through commit() and
    // joins an open gesture like any other change.
    EditMap edits;
    for (const EntityOp& op : change.ops())
        edits.emplace_back(op.id, op.after);
    // The count is fixed at 1 because the user moved one object, whichever entities the operations
    // touch.
    return commit(edits, EditName::reorderObjects, 1);
}

// One routine for the locked and hidden flags, chosen by the member pointer. It takes ids and not
// targets(), which drops locked objects and would make unlocking impossible.
bool ObjectFormatter::setFlag(const QStringList& ids, bool value, bool ObjectBase::*flag, EditName label)
{
    EditMap edits;
    for (const QString& id : ids) {
        const Ref<SlideObject> object = objectById(id);
        // Unknown ids and objects that already have the value are skipped, so a mixed selection
        // produces edits only for those that change.
        if (!object || object->base().*flag == value)
            continue;
        ObjectBase base = object->base();
        base.*flag = value;
        edits.emplace_back(id, object->withBase(std::move(base)));
    }
    return commit(edits, label);
}

bool ObjectFormatter::setLocked(const QStringList& ids, bool locked)
{
    return setFlag(ids, locked, &ObjectBase::locked, locked ? EditName::lock : EditName::unlock);
}

bool ObjectFormatter::setHidden(const QStringList& ids, bool hidden)
{
    return setFlag(ids, hidden, &ObjectBase::hidden, hidden ? EditName::hideObjects : EditName::showObjects);
}

bool ObjectFormatter::rename(const QString& id, const QString& text)
{
    // Cleaned and trimmed before the comparison, so adding outer spaces to a name makes no edit.
    const QString name = FieldText::clean(text).trimmed();
    const Ref<SlideObject> object = objectById(id);
    // A name over 255 UTF-16 units is refused, not cut. An empty name passes.
    if (!object || name == object->base().name || name.size() > 255)
        return false;
    return commit({{id, object->withBase(object->base().copyWith({.name = name}))}}, EditName::renameObject);
}

bool ObjectFormatter::setAltText(const QString& id, const QString& text, bool decorative)
{
    const QString alt = FieldText::cleanMultiline(text).trimmed();
    const Ref<SlideObject> object = objectById(id);
    // Too long a text is refused whole, as in rename(); here line breaks are the reason for the
    // multiline cleaning.
    if (!object || alt.size() > kMaxAltText)
        return false;
    // The text and the decorative flag are one edit, so a change in either is enough. Marking an
    // object decorative does not clear its text.
    if (alt == object->base().altText && decorative == object->base().decorative)
        return false;
    return commit({{id, object->withBase(object->base().copyWith({.altText = alt, .decorative = decorative}))}},
                  EditName::editAltText, 1);
}

std::function<bool()> ObjectFormatter::resetImageAction()
{
    // This and the callbacks below capture the formatter by pointer, so none of them may be called
    // after it is destroyed. Each acts on the selection as it is when called, not when the
    // callback was made.
    return [this] { return resetImage(); };
}

std::function<bool(const Ref<Fill>&)> ObjectFormatter::setFillAction()
{
    return [this](const Ref<Fill>& fill) { return setFill(fill); };
}

std::function<bool(double)> ObjectFormatter::setOpacityAction()
{
    return [this](double opacity) { return setOpacity(opacity); };
}

std::function<bool()> ObjectFormatter::resetAppearanceAction()
{
    return [this] { return resetAppearance(); };
}

std::function<void()> ObjectFormatter::beginAction()
{
    // Pairs with endAction(): edits made between the two go into one gesture, as when a slider is
    // dragged.
    return [this] { begin(); };
}

std::function<void()> ObjectFormatter::endAction()
{
    return [this] { end(); };
}

} // namespace pellavo::core
