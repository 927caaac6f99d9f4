// The editor's commands, object creation and the clipboard: each is one named undo
// step made through the controller's commit operations.
#include "engine/editor/editor_controller.h"
#include "model/resolve/own_look.h"

#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene/object_fragment.h"
#include "engine/editor/scene_object.h"
#include "model/chart/chart_model.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/edits/object_edits.h"
#include "model/edits/object_ops.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/geometry/affine.h"
#include "model/geometry/emu_frame.h"
#include "model/media/media_item.h"
#include "model/objects/arrange.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/master.h"
#include "model/objects/object_container.h"
#include "model/objects/object_media.h"
#include "model/objects/shape_object.h"
#include "model/shapes/freeform_shape.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/text/text_ops.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

constexpr double kDuplicateOffset = 127000; // 10 pt
constexpr double kPointEmu = 12700;

std::shared_ptr<AppearanceProps> filledWith(ThemeColorRole role)
{
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = ColorFill::make(ThemeColor::make(role));
    auto stroke = std::make_shared<StrokeProps>();
    stroke->fill = NoFill::instance();
    appearance->stroke = stroke;
    return appearance;
}

std::shared_ptr<AppearanceProps> lineOf(ThemeColorRole role, int64_t width)
{
    auto appearance = std::make_shared<AppearanceProps>();
    auto stroke = std::make_shared<StrokeProps>();
    stroke->fill = ColorFill::make(ThemeColor::make(role));
    stroke->width = width;
    appearance->stroke = stroke;
    return appearance;
}

ObjectBase baseFor(const QString& slideId, const ObjectFrame& frame, Ref<AppearanceProps> appearance)
{
    ObjectBase base{.parentId = slideId, .frame = frame.toEmu()};
    base.appearance = std::move(appearance);
    return base;
}

// Every object under a container, nested ones included.
int64_t objectsUnder(const Presentation& presentation, const QString& containerId)
{
    int64_t count = 0;
    QStringList pending;
    if (const auto* container = ObjectContainer::of(presentation[containerId]))
        pending = container->children();
    for (int i = 0; i < pending.size(); ++i) {
        const EntityRef entity = presentation[pending[i]];
        if (!entity || !slideObjectOf(*entity))
            continue;
        ++count;
        if (const auto* container = ObjectContainer::of(entity))
            pending.append(container->children());
    }
    return count;
}


// What a paste brings into the deck besides its objects (styles, media), and the
// id each thing it brings takes here, none of them taken in the deck or by the paste.
class PasteArrivals {
public:
    PasteArrivals(const ObjectFragment& fragment, const Presentation& current, RandomIdSource& ids, bool foreign)
        : m_fragment(fragment)
        , m_current(current)
        , m_ids(ids)
        , m_foreign(foreign)
    {
        for (const auto& object : fragment.objects)
            objects.insert(object->id(), next(IdKind::object));
    }

    // Styles: the same document keeps its own; a foreign style with a namesake of
    // the same family uses it; any other is created anew, with the source's theme
    // colours fixed when foreign so it looks as it did.
    void bringStyles()
    {
        for (const auto& [styleId, style] : m_fragment.styles) {
            if (!m_foreign && m_current.contains(styleId))
                continue;
            if (const auto namesake = m_foreign ? namesakeOf(*style) : std::nullopt) {
                styles.insert(styleId, *namesake);
                continue;
            }
            styles.insert(styleId, next(IdKind::style));
            newStyles.push_back(style);
        }
        for (const auto& style : newStyles) {
            auto appearance = style->appearance();
            auto paragraph = style->paragraph();
            auto run = style->run();
            if (m_foreign) {
                appearance = AppearanceProps::withFixedColors(appearance, m_fragment.themeColors, m_fragment.colorMap);
                paragraph = ParagraphProps::withFixedColors(paragraph, m_fragment.themeColors, m_fragment.colorMap);
                run = RunProps::withFixedColors(run, m_fragment.themeColors, m_fragment.colorMap);
            }
            const QString id = styles.value(style->id());
            extra.emplace_back(id, makeRef<NamedStyle>(id, style->name(), style->displayName(), style->family(),
                                                       styleOf(style->parentId()), appearance, style->body(), paragraph,
                                                       run));
        }
    }

    // Media: a foreign item whose content is here already is that item; the same
    // document must still hold what was copied. Answers what is wrong when it does not.
    std::optional<std::string> bringMedia()
    {
        for (const auto& [mediaId, item] : m_fragment.media) {
            const EntityRef here = m_current[mediaId];
            if (m_foreign) {
                bringForeignMedia(mediaId, item, here);
                continue;
            }
            if (here) {
                if (!(*here == *item))
                    return "a mídia " + mediaId.toStdString() + " existe aqui com outro conteúdo";
                continue;
            }
            extra.emplace_back(mediaId, item);
            created.insert(mediaId);
        }
        return std::nullopt;
    }

    // The id a style of the fragment has here: its own in the deck, the one this paste gives it, or none.
    std::optional<QString> styleOf(const std::optional<QString>& id) const
    {
        if (!id)
            return std::nullopt;
        if (styles.contains(*id))
            return styles.value(*id);
        return m_current.contains(*id) ? id : std::nullopt;
    }

    // What the pasted objects' own looks are settled against: the deck with the
    // styles this paste brings.
    Presentation deckWithNewStyles() const
    {
        if (!m_foreign || newStyles.empty())
            return m_current;
        std::vector<EntityOp> styleOps;
        for (const auto& [id, entity] : extra)
            if (entity && entity->kind() == EntityKind::namedStyle)
                styleOps.push_back(EntityOp{id, nullptr, entity});
        try {
            return m_current.apply(Change(std::move(styleOps), ChangeName(EditName::paste)));
        } catch (const std::exception&) {
            // The paste's own commit reports what is wrong with them.
        }
        return m_current;
    }

    QHash<QString, QString> objects; // the fragment's object ids, and the ids they take here
    QHash<QString, QString> styles;
    QHash<QString, QString> media; // only the items whose id changes
    std::vector<Ref<NamedStyle>> newStyles;
    EntityEdits extra;
    QStringList received; // media items that came from another document

private:
    QString next(IdKind kind)
    {
        const QString id = m_ids.next(kind, [this](const QString& candidate) {
            return m_current.contains(candidate) || created.contains(candidate);
        });
        created.insert(id);
        return id;
    }

    std::optional<QString> namesakeOf(const NamedStyle& style) const
    {
        for (const auto& entity : m_current.whereType(EntityFilter(EntityKind::namedStyle))) {
            const auto candidate = entityCast<NamedStyle>(entity);
            if (candidate && candidate->family() == style.family() && candidate->name() == style.name())
                return candidate->id();
        }
        return std::nullopt;
    }

    void bringForeignMedia(const QString& mediaId, const Ref<MediaItem>& item, const EntityRef& here)
    {
        std::optional<QString> match;
        if (const auto same = entityCast<MediaItem>(here); same && same->digest() == item->digest())
            match = mediaId;
        for (const auto& entity : m_current.whereType(EntityFilter(EntityKind::mediaItem))) {
            if (match)
                break;
            const auto candidate = entityCast<MediaItem>(entity);
            if (candidate && candidate->digest() == item->digest())
                match = candidate->id();
        }
        if (match) {
            if (*match != mediaId)
                media.insert(mediaId, *match);
            return;
        }
        QString id = mediaId;
        if (here || created.contains(mediaId))
            id = next(IdKind::media);
        created.insert(id);
        if (id != mediaId)
            media.insert(mediaId, id);
        extra.emplace_back(id, makeRef<MediaItem>(id, item->mediaKind(), item->mimeType(), item->byteSize(),
                                                  item->digest(),
                                                  MediaSource{MediaSourceKind::cache,
                                                              QStringLiteral("colada:") + item->digest()},
                                                  item->pixelWidth(), item->pixelHeight(), item->name()));
        received << id;
    }

    const ObjectFragment& m_fragment;
    const Presentation& m_current;
    RandomIdSource& m_ids;
    const bool m_foreign;
    QSet<QString> created;
};

// A pasted object under its new id, its children, connector ends and media
// following the ids the paste gives them.
Ref<SlideObject> withPastedIds(Ref<SlideObject> object, const QHash<QString, QString>& ids,
                               const QHash<QString, QString>& media)
{
    if (const auto group = entityCast<GroupObject>(object)) {
        QStringList children;
        for (const QString& child : group->children())
            children << ids.value(child, child);
        object = group->withChildren(children);
    } else if (const auto diagram = entityCast<DiagramObject>(object)) {
        QStringList children;
        for (const QString& child : diagram->children())
            children << ids.value(child, child);
        object = diagram->withChildren(children);
    } else if (const auto connector = entityCast<ConnectorObject>(object)) {
        const auto remap = [&ids](const std::optional<ConnectorEnd>& end) -> std::optional<ConnectorEnd> {
            if (!end || !ids.contains(end->objectId))
                return std::nullopt;
            return ConnectorEnd{ids.value(end->objectId), end->site};
        };
        object = connector->withEnds(remap(connector->start()), remap(connector->end()));
    }
    if (!media.isEmpty())
        object = SlideObjectMedia::remapMedia(object, [&media](const QString& id) { return media.value(id, id); });
    return object;
}

} // namespace

QString editorCommandName(EditorCommand command)
{
    static const char* const names[kEditorCommandCount] = {
        "selectAll",    "deselect",     "delete",         "duplicate",              "copy",
        "cut",          "paste",        "group",          "ungroup",                "lock",
        "unlock",       "bringToFront", "bringForward",   "sendBackward",           "sendToBack",
        "alignLeft",    "alignCenter",  "alignRight",     "alignTop",               "alignMiddle",
        "alignBottom",  "distributeHorizontally",         "distributeVertically",   "flipHorizontal",
        "flipVertical", "rotateLeft",   "rotateRight",    "zoomIn",                 "zoomOut",
        "fitSlide",     "fitWidth",     "actualSize",     "zoomToSelection",        "toggleRulers",
        "toggleGrid",   "toggleGuides", "toggleSnap",     "enterGroup",             "exitGroup",
    };
    return QString::fromLatin1(names[int(command)]);
}

// --- Commands --------------------------------------------------------------------------

bool EditorController::canRun(EditorCommand command)
{
    if (!m_slideId.value())
        return false;
    refreshSummary();
    const SelectionSummary& s = m_summary.value();
    const EditorViewOptions& view = m_viewOptions.value();
    using C = EditorCommand;
    switch (command) {
    case C::selectAll: return !scene()->childIds(scopeId()).isEmpty();
    case C::deselect:
    case C::duplicate:
    case C::copy:
    case C::zoomToSelection: return s.count >= 1;
    case C::delete_:
    case C::cut:
    case C::bringToFront:
    case C::bringForward:
    case C::sendBackward:
    case C::sendToBack:
    case C::alignLeft:
    case C::alignCenter:
    case C::alignRight:
    case C::alignTop:
    case C::alignMiddle:
    case C::alignBottom: return s.anyUnlocked;
    case C::paste: return clipboard != nullptr || m_fragments->current != nullptr;
    case C::group: return s.multiple;
    case C::ungroup: return s.hasGroup;
    case C::lock: return s.count >= 1 && !s.allLocked;
    case C::unlock: return s.anyLocked;
    case C::distributeHorizontally:
    case C::distributeVertically: return s.threeUnlocked || (view.alignToSlide && s.anyUnlocked && s.count >= 2);
    case C::flipHorizontal:
    case C::flipVertical:
    case C::rotateLeft:
    case C::rotateRight: return s.anyUnlocked && !s.anyLocked;
    case C::zoomIn: return m_camera.canZoomIn();
    case C::zoomOut: return m_camera.canZoomOut();
    case C::fitSlide:
    case C::fitWidth:
    case C::actualSize:
    case C::toggleRulers:
    case C::toggleGrid:
    case C::toggleGuides:
    case C::toggleSnap: return true;
    case C::enterGroup: return s.count == 1 && s.types == std::set<ObjectType>{ObjectType::group};
    case C::exitGroup: return s.inGroup;
    }
    return false;
}

bool EditorController::run(EditorCommand command)
{
    if (!canRun(command))
        return false;
    using C = EditorCommand;
    const Presentation& current = m_document.current();
    const QStringList selected = m_selection.value().ids;
    const auto toggle = [this](auto change) {
        EditorViewOptions options = m_viewOptions.value();
        change(options);
        setViewOptions(options.copyWith({}));
        return true;
    };
    switch (command) {
    case C::selectAll: selectAll(); return true;
    case C::deselect: deselect(); return true;
    case C::delete_: return delete_();
    case C::duplicate: return duplicate();
    case C::copy: return copy();
    case C::cut: return cut();
    case C::paste: paste(); return true;
    case C::group: {
        const auto grouped = ObjectEdits::group(current, selected, *m_ids);
        if (!grouped)
            return false;
        return commitChange(grouped->first, QStringList{grouped->second});
    }
    case C::ungroup: {
        const auto released = ObjectEdits::ungroup(current, selected);
        if (!released)
            return false;
        QStringList after;
        for (const QString& id : selected) {
            const auto object = current.object(id);
            if (object && object->type() != ObjectType::group)
                after << id;
        }
        after << released->second;
        return commitChange(released->first, after);
    }
    case C::lock:
    case C::unlock: return commitChange(ObjectEdits::setLocked(current, selected, command == C::lock), selected);
    case C::bringToFront: return reorder(true, true);
    case C::bringForward: return reorder(true, false);
    case C::sendBackward: return reorder(false, false);
    case C::sendToBack: return reorder(false, true);
    case C::alignLeft: return align(AlignMode::left);
    case C::alignCenter: return align(AlignMode::centerH);
    case C::alignRight: return align(AlignMode::right);
    case C::alignTop: return align(AlignMode::top);
    case C::alignMiddle: return align(AlignMode::middleV);
    case C::alignBottom: return align(AlignMode::bottom);
    case C::distributeHorizontally: return distribute(DistributeAxis::horizontal);
    case C::distributeVertically: return distribute(DistributeAxis::vertical);
    case C::flipHorizontal: return flip(true);
    case C::flipVertical: return flip(false);
    case C::rotateLeft: return rotate(-90);
    case C::rotateRight: return rotate(90);
    case C::zoomIn: m_camera.zoomIn(); return true;
    case C::zoomOut: m_camera.zoomOut(); return true;
    case C::fitSlide: m_camera.zoomToFit(); return true;
    case C::fitWidth: m_camera.fitWidth(); return true;
    case C::actualSize: m_camera.zoomTo(1.0); return true;
    case C::zoomToSelection: zoomToSelection(); return true;
    case C::toggleRulers: return toggle([](EditorViewOptions& o) { o.rulers = !o.rulers; });
    case C::toggleGrid: return toggle([](EditorViewOptions& o) { o.grid = !o.grid; });
    case C::toggleGuides: return toggle([](EditorViewOptions& o) { o.userGuides = !o.userGuides; });
    case C::toggleSnap: return toggle([](EditorViewOptions& o) { o.snapToGuides = !o.snapToGuides; });
    case C::enterGroup: return enterGroup();
    case C::exitGroup: exitGroup(); return true;
    }
    return false;
}

std::optional<Box> EditorController::boundsOf(const QStringList& ids)
{
    const auto current = scene();
    std::optional<Box> bounds;
    for (const QString& id : ids) {
        bool leaves = false;
        current->forEachLeaf(id, [&](const SceneObject& leaf) {
            leaves = true;
            bounds = bounds ? bounds->unionWith(leaf.bounds()) : leaf.bounds();
            return true;
        });
        if (!leaves && !bounds) {
            if (const auto object = current->objectFor(id))
                bounds = object->bounds();
        }
    }
    return bounds;
}

void EditorController::zoomToSelection()
{
    const auto bounds = boundsOf(m_selection.value().ids);
    if (!bounds)
        return;
    m_camera.zoomToBox(Box{bounds->x / kPointEmu, bounds->y / kPointEmu, bounds->width / kPointEmu,
                           bounds->height / kPointEmu});
}

bool EditorController::arrange(const ArrangeStep& step, EditName name)
{
    const auto current = scene();
    const auto inverse = current->objectTransform(scopeId()).invert();
    if (!inverse)
        return false;
    std::vector<ArrangeUnit> units;
    for (const QString& id : m_selection.value().ids) {
        const auto object = current->objectFor(id);
        if (!object)
            continue;
        const Box box = boundsOf({id}).value_or(object->bounds());
        units.push_back(ArrangeUnit{id, {ObjectFrame{box.x, box.y, box.width, box.height}}, object->locked()});
    }
    if (units.empty())
        return false;
    std::optional<Box> reference;
    if (m_viewOptions.value().alignToSlide || units.size() == 1)
        reference = current->slideBox();
    const auto moves = step(units, reference);
    if (moves.empty())
        return false;
    std::vector<std::pair<QString, ObjectFrame>> frames;
    for (const auto& [id, move] : moves) {
        const auto object = current->objectFor(id);
        if (!object)
            continue;
        ObjectFrame frame = object->frame();
        if (move.x != 0 || move.y != 0) {
            frame.x += inverse->a * move.x + inverse->c * move.y;
            frame.y += inverse->b * move.x + inverse->d * move.y;
        }
        frames.emplace_back(id, frame);
    }
    endKeyBurst();
    return setFrames(frames, name);
}

bool EditorController::align(AlignMode mode)
{
    return arrange([mode](const auto& units, const auto& reference) { return Arrange::align(units, mode, reference); },
                   EditName::alignObjects);
}

bool EditorController::distribute(DistributeAxis axis)
{
    return arrange(
        [axis](const std::vector<ArrangeUnit>& units, const std::optional<Box>& reference) -> AlignOffsets {
            if (!reference)
                return Arrange::distribute(units, axis);
            std::vector<std::pair<ArrangeUnit, Box>> open;
            for (const ArrangeUnit& unit : units) {
                if (!unit.locked)
                    open.emplace_back(unit, framesBounds(unit));
            }
            if (open.size() < 2)
                return {};
            std::stable_sort(open.begin(), open.end(), [axis](const auto& a, const auto& b) {
                return Arrange::mid(a.second, axis) < Arrange::mid(b.second, axis);
            });
            const bool horizontal = axis == DistributeAxis::horizontal;
            const auto along = [horizontal](double d) { return horizontal ? Vec2{d, 0} : Vec2{0, d}; };
            const Box& firstBox = open.front().second;
            const Box& lastBox = open.back().second;
            const double toStart = horizontal ? reference->x - firstBox.x : reference->y - firstBox.y;
            const double toEnd = horizontal ? (reference->x + reference->width) - (lastBox.x + lastBox.width)
                                            : (reference->y + reference->height) - (lastBox.y + lastBox.height);
            std::map<QString, Vec2> moves;
            std::vector<QString> order;
            const auto record = [&](const QString& id, Vec2 move) {
                if (!moves.contains(id))
                    order.push_back(id);
                moves[id] = move;
            };
            if (toStart != 0)
                record(open.front().first.id, along(toStart));
            if (toEnd != 0)
                record(open.back().first.id, along(toEnd));
            std::vector<ArrangeUnit> placed;
            for (size_t i = 0; i < open.size(); ++i) {
                ArrangeUnit unit = open[i].first;
                const double shift = i == 0 ? toStart : (i + 1 == open.size() ? toEnd : 0);
                if (shift != 0) {
                    const Vec2 d = along(shift);
                    for (ObjectFrame& frame : unit.frames) {
                        frame.x += d.x;
                        frame.y += d.y;
                    }
                }
                placed.push_back(std::move(unit));
            }
            for (const auto& [id, move] : Arrange::distribute(placed, axis))
                record(id, move);
            AlignOffsets result;
            for (const QString& id : order)
                result.emplace_back(id, moves[id]);
            return result;
        },
        EditName::distributeObjects);
}

bool EditorController::commitFramesOf(const QStringList& ids,
                                      const std::function<ObjectFrame(const ObjectFrame&)>& map, EditName name,
                                      const GestureToken& keyGesture)
{
    const auto current = scene();
    std::vector<std::pair<QString, ObjectFrame>> frames;
    for (const QString& id : ids) {
        if (const auto object = current->objectFor(id))
            frames.emplace_back(id, map(object->frame()));
    }
    if (frames.empty())
        return false;
    return setFrames(frames, name, keyGesture);
}

bool EditorController::rotate(double degrees, bool held)
{
    const QStringList ids = editableIds();
    const auto frame = selectionFrame();
    if (ids.isEmpty() || !frame || !frame->canRotate || degrees == 0)
        return false;
    const Vec2 pivot = frame->frame.center();
    GestureToken token;
    if (held)
        token = keyGestureToken(EditName::rotateObjects, true);
    else
        endKeyBurst();
    return commitFramesOf(
        ids, [&](const ObjectFrame& f) { return f.rotatedAbout(pivot, degrees); }, EditName::rotateObjects, token);
}

bool EditorController::flip(bool horizontal)
{
    const QStringList ids = editableIds();
    const auto frame = selectionFrame();
    if (ids.isEmpty() || !frame)
        return false;
    const Vec2 pivot = frame->frame.center();
    endKeyBurst();
    return commitFramesOf(
        ids, [&](const ObjectFrame& f) { return f.mirroredAbout(pivot, horizontal); }, EditName::flipObjects);
}

bool EditorController::reorder(bool forward, bool extreme)
{
    const QStringList ids = editableIds();
    if (ids.isEmpty())
        return false;
    return commitChange(ObjectEdits::reorder(m_document.current(), ids, forward, extreme), m_selection.value().ids);
}

bool EditorController::commitChange(const std::optional<Change>& change, const std::optional<QStringList>& selectAfter)
{
    if (!change || change->isEmpty())
        return false;
    EntityEdits entities;
    for (const EntityOp& op : change->ops())
        entities.emplace_back(op.id, op.after);
    return commitEdit(entities, change->name(), {}, selectAfter);
}

// --- Creation ---------------------------------------------------------------------------

std::pair<int64_t, int64_t> EditorController::defaultSize(const EditorToolSpec& spec)
{
    const Box slide = scene()->slideBox();
    switch (spec.kind) {
    case EditorToolKind::textBox: return {int64_t(slide.width / 3), int64_t(slide.height / 12)};
    case EditorToolKind::line:
    case EditorToolKind::connector: return {int64_t(slide.width / 5), 0};
    default: return {int64_t(slide.height / 5), int64_t(slide.height / 5)};
    }
}

Ref<SlideObject> EditorController::newShape(const EditorToolSpec& spec, const ObjectFrame& frame)
{
    const Presentation& current = m_document.current();
    const QString slideId = m_slideId.value().value_or(QString());
    const QString id = m_ids->next(IdKind::object, [&current](const QString& candidate) { return current.contains(candidate); });
    switch (spec.kind) {
    case EditorToolKind::textBox: {
        auto appearance = std::make_shared<AppearanceProps>();
        appearance->fill = NoFill::instance();
        auto stroke = std::make_shared<StrokeProps>();
        stroke->fill = NoFill::instance();
        appearance->stroke = stroke;
        auto props = std::make_shared<BodyProps>();
        props->wrap = true;
        props->autofit = Autofit{AutofitMode::growShape};
        return makeRef<ShapeObject>(id, baseFor(slideId, frame, appearance), PresetGeometry::make(QStringLiteral("rect")),
                                    TextBody::plain(QString(), props));
    }
    case EditorToolKind::line:
    case EditorToolKind::connector: {
        auto appearance = lineOf(ThemeColorRole::text1, 19050);
        if (spec.arrow) {
            auto stroke = std::make_shared<StrokeProps>(*appearance->stroke);
            stroke->tailEnd = ArrowHead{ArrowType::triangle, ArrowSize::medium, ArrowSize::medium};
            appearance->stroke = stroke;
        }
        return makeRef<ConnectorObject>(id, baseFor(slideId, frame, appearance), spec.connectorKind);
    }
    default: {
        const QString preset = spec.variant.isEmpty() ? QStringLiteral("rect") : spec.variant;
        auto appearance = filledWith(ThemeColorRole::accent1);
        if (preset == QStringLiteral("rect")) {
            const EntityRef container = current[slideId];
            const auto master = container ? current.masterFor(*container) : nullptr;
            const auto theme = master ? current.themeOf(*master) : nullptr;
            if (theme && theme->radius() >= 1)
                appearance->cornerRadius = theme->radius();
        }
        return makeRef<ShapeObject>(id, baseFor(slideId, frame, appearance), PresetGeometry::make(preset));
    }
    }
}

std::optional<QString> EditorController::createFromTool(const EditorToolSpec& spec, const ObjectFrame& frame)
{
    const bool creates = spec.kind == EditorToolKind::shape || spec.kind == EditorToolKind::textBox ||
                         spec.kind == EditorToolKind::line || spec.kind == EditorToolKind::connector;
    if (!creates || !m_slideId.value())
        return std::nullopt;
    exitGroup(true);
    const auto object = newShape(spec, frame);
    if (!insertObjects({object}))
        return std::nullopt;
    return object->id();
}

std::optional<QString> EditorController::drawFreeform(const FreeformShape& shape)
{
    if (!m_slideId.value() || !shape.geometry)
        return std::nullopt;
    const Presentation& current = m_document.current();
    const QString id = m_ids->next(IdKind::object, [&current](const QString& candidate) { return current.contains(candidate); });
    Ref<AppearanceProps> appearance;
    if (shape.geometry->filled) {
        appearance = filledWith(ThemeColorRole::accent1);
    } else {
        auto open = std::make_shared<AppearanceProps>();
        open->fill = NoFill::instance();
        auto stroke = std::make_shared<StrokeProps>();
        stroke->fill = ColorFill::make(ThemeColor::make(ThemeColorRole::accent1));
        stroke->width = 28575;
        stroke->cap = LineCap::round;
        stroke->join = LineJoin::round;
        open->stroke = stroke;
        appearance = open;
    }
    auto object = makeRef<ShapeObject>(id, baseFor(*m_slideId.value(), shape.frame, appearance), shape.geometry);
    if (!createObjects({object}, EditName::drawFreeform))
        return std::nullopt;
    return id;
}

bool EditorController::createObjects(const std::vector<Ref<SlideObject>>& objects, EditName code)
{
    if (!m_slideId.value())
        return false;
    exitGroup(true);
    QStringList ids;
    for (const auto& object : objects)
        ids << object->id();
    return insertObjects(objects, code, {}, ids);
}

bool EditorController::checkObjectLimit(int64_t count)
{
    if (!m_slideId.value())
        return false;
    const int64_t total = objectsUnder(m_document.current(), *m_slideId.value()) + count;
    if (total <= ModelLimits::objectsPerSlide.max)
        return true;
    reportProblem(ModelLimitException(ModelLimits::objectsPerSlide.key.toString(), total,
                                      ModelLimits::objectsPerSlide.max));
    return false;
}

bool EditorController::insertObjects(const std::vector<Ref<SlideObject>>& objects, EditName code,
                                     const EntityEdits& extra, const std::optional<QStringList>& selectAfter,
                                     bool madeHere)
{
    if (!m_slideId.value())
        return false;
    const QString slideId = *m_slideId.value();
    const EntityRef slide = m_document.current()[slideId];
    const auto* container = ObjectContainer::of(slide);
    if (!container)
        return false;
    if (!checkObjectLimit(int64_t(objects.size())))
        return false;
    QStringList children = container->children();
    QStringList roots;
    for (const auto& object : objects) {
        if (object->base().parentId == slideId)
            roots << object->id();
    }
    children.append(roots);
    EntityEdits entities;
    entities.reserve(objects.size() + extra.size() + 1);
    entities.emplace_back(slideId, container->withChildren(children));
    entities.insert(entities.end(), extra.begin(), extra.end());
    for (const auto& object : objects)
        entities.emplace_back(object->id(), madeHere ? OwnLook::made(object, m_document.current(), slide) : object);
    std::optional<QString> subject;
    if (roots.size() == 1) {
        for (const auto& object : objects) {
            if (object->id() == roots.first())
                subject = objectTypeName(object->type());
        }
    }
    return commitEdit(entities, ChangeName(code, int(roots.size()), subject), {}, selectAfter);
}

bool EditorController::pasteText(const QString& text, const std::optional<Vec2>& at)
{
    if (!m_slideId.value())
        return false;
    // Refused before cleaning and splitting: a huge clipboard must not stall the
    // interface on work the model would throw away.
    if (text.size() > ModelLimits::textCharacters.max) {
        reportProblem(ModelLimitException(ModelLimits::textCharacters.key.toString(), text.size(),
                                          ModelLimits::textCharacters.max));
        return false;
    }
    exitGroup(true);
    const EditorToolSpec spec{.kind = EditorToolKind::textBox};
    const auto [width, height] = defaultSize(spec);
    const Vec2 centre = at.value_or(insertionPoint());
    const ObjectFrame frame{centre.x - double(width) / 2, centre.y - double(height) / 2, double(width),
                            double(height)};
    const auto box = entityCast<ShapeObject>(newShape(spec, frame));
    auto props = std::make_shared<BodyProps>();
    props->wrap = true;
    props->autofit = Autofit{AutofitMode::growShape};
    const auto object = box->withText(TextBody::plain(TextOps::clean(text), props));
    return insertObjects({object}, EditName::paste, {}, QStringList{object->id()});
}

Vec2 EditorController::insertionPoint()
{
    const Box slide = scene()->slideBox();
    const EditorViewport& view = viewport();
    const Vec2 centre = view.toSlide(view.viewWidth / 2, view.viewHeight / 2);
    if (centre.x < slide.x || centre.y < slide.y || centre.x > slide.x + slide.width ||
        centre.y > slide.y + slide.height)
        return {slide.x + slide.width / 2, slide.y + slide.height / 2};
    return centre;
}

std::optional<QString> EditorController::insertMedia(const Ref<MediaItem>& item, const std::optional<Vec2>& at)
{
    if (!m_slideId.value() || !item)
        return std::nullopt;
    exitGroup(true);
    const Box slide = scene()->slideBox();
    const double naturalWidth = double(item->pixelWidth().value_or(4)) * 9525;
    const double naturalHeight = double(item->pixelHeight().value_or(3)) * 9525;
    const double scale = std::min({1.0, slide.width / 2 / naturalWidth, slide.height / 2 / naturalHeight});
    const double width = std::round(naturalWidth * scale);
    const double height = std::round(naturalHeight * scale);
    const Vec2 centre = at.value_or(insertionPoint());
    const Presentation& current = m_document.current();
    const QString id = m_ids->next(IdKind::object, [&current](const QString& candidate) { return current.contains(candidate); });
    const ObjectFrame frame{std::round(centre.x - width / 2), std::round(centre.y - height / 2), width, height};
    auto picture = makeRef<ImageObject>(id, ObjectBase{.parentId = *m_slideId.value(), .frame = frame.toEmu()}, item->id());
    EntityEdits extra;
    if (!current.contains(item->id()))
        extra.emplace_back(item->id(), item);
    if (!insertObjects({picture}, EditName::create, extra, QStringList{id}))
        return std::nullopt;
    return id;
}

std::optional<QString> EditorController::insertIcon(const QString& name, const PathData& path)
{
    if (!m_slideId.value())
        return std::nullopt;
    exitGroup(true);
    const double size = std::max(std::round(scene()->slideBox().height / 5), 1.0);
    const Vec2 centre = insertionPoint();
    const ObjectFrame frame{std::round(centre.x - size / 2), std::round(centre.y - size / 2), size, size};
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = NoFill::instance();
    auto stroke = std::make_shared<StrokeProps>();
    stroke->fill = ColorFill::make(ThemeColor::make(ThemeColorRole::accent1));
    stroke->width = int64_t(std::round(size * 2 / 24));
    stroke->cap = LineCap::round;
    stroke->join = LineJoin::round;
    appearance->stroke = stroke;
    ObjectBase base = baseFor(*m_slideId.value(), frame, appearance);
    base.name = name;
    const Presentation& current = m_document.current();
    const QString id = m_ids->next(IdKind::object, [&current](const QString& candidate) { return current.contains(candidate); });
    const auto geometry = PathGeometry::make(path.transform(Affine::scale(size / 24, size / 24)), int64_t(size),
                                             int64_t(size), false);
    auto icon = makeRef<ShapeObject>(id, base, geometry);
    if (!insertObjects({icon}, EditName::insertIcon, {}, QStringList{id}))
        return std::nullopt;
    return id;
}

std::optional<QString> EditorController::insertChart(ChartType type, const ChartData& data)
{
    if (!m_slideId.value() || !checkObjectLimit(1))
        return std::nullopt;
    ChartModel model;
    try {
        model = CoreCharts::defaultModel(type, data);
    } catch (const ModelLimitException& error) {
        reportProblem(error);
        return std::nullopt;
    }
    exitGroup(true);
    const Box slide = scene()->slideBox();
    const double width = std::round(slide.width * 0.6);
    const double height = std::round(slide.height * 0.6);
    const ObjectFrame frame{std::round((slide.width - width) / 2), std::round((slide.height - height) / 2), width,
                            height};
    const Presentation& current = m_document.current();
    const QString id = m_ids->next(IdKind::object, [&current](const QString& candidate) { return current.contains(candidate); });
    ObjectBase base{.parentId = *m_slideId.value(), .frame = frame.toEmu()};
    base.name = chartTypeName(type);
    auto chart = makeRef<ChartObject>(id, base, makeRef<ChartModel>(std::move(model)));
    if (!insertObjects({chart}, EditName::create, {}, QStringList{id}))
        return std::nullopt;
    return id;
}

bool EditorController::startCrop(const QString& id)
{
    const auto object = scene()->objectFor(id);
    if (!object || object->locked() || object->object()->type() != ObjectType::image)
        return false;
    select({id}, scopeId());
    setTool({.kind = EditorToolKind::crop, .targetId = id});
    return true;
}

bool EditorController::startEditPoints(const QString& id)
{
    const auto object = scene()->objectFor(id);
    if (!object || object->locked() || object->object()->type() != ObjectType::shape)
        return false;
    select({id}, scopeId());
    setTool({.kind = EditorToolKind::editPoints, .targetId = id});
    return true;
}

// --- Clipboard --------------------------------------------------------------------------

bool EditorController::copy()
{
    const QString id = m_fragments->nextFragmentId();
    const auto fragment = scene()->fragment(m_selection.value().ids, scopeId(), &m_document, id, m_readMedia);
    if (!fragment)
        return false;
    m_fragments->current = fragment;
    m_pasteCount = 0;
    if (clipboard)
        clipboard->write(ClipboardPayload{fragment->id, fragment->text,
                                          clipboardPicture ? clipboardPicture(fragment->rootIds) : nullptr});
    return true;
}

bool EditorController::cut()
{
    if (!copy())
        return false;
    if (!delete_(EditName::cut))
        return false;
    m_pasteCount = -1;
    return true;
}

bool EditorController::delete_(EditName code)
{
    const QStringList ids = editableIds();
    if (ids.isEmpty())
        return false;
    const Presentation& current = m_document.current();
    const std::optional<QString> scope = scopeId();
    if (scope) {
        const auto* group = ObjectContainer::of(current[*scope]);
        bool all = group != nullptr && !group->children().isEmpty();
        for (const QString& child : group ? group->children() : QStringList())
            all = all && ids.contains(child);
        if (all) {
            exitGroup();
            return commitChange(ObjectOps::delete_(current, {*scope}, code), QStringList{});
        }
    }
    QStringList kept;
    for (const QString& id : m_selection.value().ids) {
        if (!ids.contains(id))
            kept << id;
    }
    return commitChange(ObjectOps::delete_(current, ids, code), kept);
}

bool EditorController::duplicate()
{
    if (m_selection.value().ids.isEmpty() || !m_slideId.value())
        return false;
    const auto current = scene();
    const std::optional<QString> scope = scopeId();
    const auto inverse = current->objectTransform(scope).invert();
    if (!inverse)
        return false;
    const Presentation& presentation = m_document.current();
    const QString containerId = scope.value_or(*m_slideId.value());
    const auto* container = ObjectContainer::of(presentation[containerId]);
    if (!container)
        return false;
    QStringList sources;
    for (const QString& child : container->children()) {
        if (m_selection.value().ids.contains(child))
            sources << child;
    }
    if (sources.isEmpty())
        return false;
    const ObjectCopy copies = ObjectOps::copy(presentation, sources, containerId, *m_ids);
    if (!checkObjectLimit(int64_t(copies.objects.size())))
        return false;
    const double dx = inverse->a * kDuplicateOffset + inverse->c * kDuplicateOffset;
    const double dy = inverse->b * kDuplicateOffset + inverse->d * kDuplicateOffset;

    QStringList children;
    QStringList selectAfter;
    for (const QString& child : container->children()) {
        children << child;
        if (sources.contains(child)) {
            const QString copyId = copies.idMap.value(child);
            children << copyId;
            selectAfter << copyId;
        }
    }
    EntityEdits entities;
    entities.emplace_back(containerId, container->withChildren(children));
    for (const auto& object : copies.objects) {
        const QString source = copies.idMap.key(object->id());
        Ref<SlideObject> placed = object;
        if (sources.contains(source)) {
            if (const auto sceneObject = current->objectFor(source)) {
                ObjectFrame frame = sceneObject->frame();
                frame.x += dx;
                frame.y += dy;
                placed = object->withFrame(frame.toEmu());
            }
        }
        entities.emplace_back(placed->id(), placed);
    }
    return commitEdit(entities, ChangeName(EditName::duplicate, int(sources.size())), {}, selectAfter);
}

PasteOutcome EditorController::pasteFragment(const ObjectFragment& fragment, const std::optional<Vec2>& at)
{
    if (!m_slideId.value())
        return PasteOutcome::nothing;
    const QString slideId = *m_slideId.value();
    exitGroup(true);
    const Presentation& current = m_document.current();
    const bool foreign = fragment.source != &m_document;

    PasteArrivals arrivals(fragment, current, *m_ids, foreign);
    arrivals.bringStyles();
    if (const auto wrong = arrivals.bringMedia()) {
        reportProblem(std::runtime_error(*wrong));
        return PasteOutcome::rejected;
    }

    ++m_pasteCount;
    Vec2 offset;
    if (at) {
        offset = {at->x - (fragment.bounds.x + fragment.bounds.width / 2),
                  at->y - (fragment.bounds.y + fragment.bounds.height / 2)};
    } else if (!foreign && fragment.containerId == slideId) {
        offset = {kDuplicateOffset * m_pasteCount, kDuplicateOffset * m_pasteCount};
    }
    offset = {std::round(offset.x), std::round(offset.y)};

    const Presentation withStyles = arrivals.deckWithNewStyles();
    const QHash<QString, QString>& ids = arrivals.objects;
    const QSet<QString> roots(fragment.rootIds.begin(), fragment.rootIds.end());
    std::vector<Ref<SlideObject>> objects;
    objects.reserve(fragment.objects.size());
    for (const auto& source : fragment.objects) {
        const bool root = roots.contains(source->id());
        ObjectBase base = source->base();
        base.parentId = root ? slideId : ids.value(base.parentId, base.parentId);
        base.matchKey.reset();
        base.styleId = arrivals.styleOf(base.styleId);
        if (root && base.frame && (offset.x != 0 || offset.y != 0))
            base.frame = base.frame->copyWith({.x = base.frame->x() + int64_t(offset.x), .y = base.frame->y() + int64_t(offset.y)});
        Ref<SlideObject> object = withPastedIds(source->withId(ids.value(source->id()))->withBase(base), ids, arrivals.media);
        if (foreign) {
            const size_t index = objects.size();
            if (index < fragment.looks.size())
                object = OwnLook::keep(object, withStyles, current[slideId], fragment.looks[index]);
            object = SlideObjectMedia::withFixedColors(object, fragment.themeColors, fragment.colorMap);
        }
        objects.push_back(object);
    }
    QStringList selectAfter;
    for (const QString& root : fragment.rootIds)
        selectAfter << ids.value(root);
    if (!insertObjects(objects, EditName::paste, arrivals.extra, selectAfter, false))
        return PasteOutcome::rejected;
    if (m_receiveMedia && !arrivals.received.isEmpty())
        m_receiveMedia(arrivals.received);
    return PasteOutcome::objects;
}

void EditorController::paste(const std::optional<Vec2>& at, std::function<void(PasteOutcome)> done)
{
    const auto finish = [done](PasteOutcome outcome) {
        if (done)
            done(outcome);
    };
    if (!clipboard) {
        const auto fragment = m_fragments->current;
        finish(fragment ? pasteFragment(*fragment, at) : PasteOutcome::nothing);
        return;
    }
    clipboard->read([this, at, finish](const ClipboardContent& content) {
        if (m_disposed) {
            finish(PasteOutcome::nothing);
            return;
        }
        const auto fragment = m_fragments->current;
        if (fragment && content.marker == fragment->id) {
            finish(pasteFragment(*fragment, at));
        } else if (content.picture) {
            finish(PasteOutcome::image);
        } else if (!content.text.trimmed().isEmpty()) {
            finish(pasteText(content.text, at) ? PasteOutcome::text : PasteOutcome::rejected);
        } else {
            finish(PasteOutcome::nothing);
        }
    });
}

} // namespace pellavo::engine
