/*
 * Runs text editing in place for a shape or a table cell, with at most one session open.
 * Activations and editing calls check the target and end in openSession, which closes the earlier
 * session before it publishes the new one; document, selection and slide changes can close it
 * again. Caret, input matrix and fitting share a box geometry cached by document revision, so code
 * that changes the target has to drop that cache. After a session's edit, the fitting code resizes
 * the box, the text or the rows under the edit's own gesture token. Format commands go to the
 * session, else to the selected cells, else to the selected shapes.
 */
#include "engine/text_edit/slide_text_editing.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/gesture_transaction.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/scene_object.h"
#include "engine/table_edit/slide_table_editing.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/model_limits.h"
#include "model/resolve/field_context.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolved_table.h"
#include "model/resolve/resolver.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/text/text_body.h"
#include "render/build/placement.h"
#include "render/build/object_build.h"
#include "render/build/shape_builder.h"
#include "render/build/table_builder.h"
#include "render/text/body_layout.h"
#include "render/text/slide_text_layouter.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using namespace model;

namespace {

// EMU in one point: 914400 to the inch over 72 points. Frames and insets are stored in EMU while
// layouts work in points, so 25400 EMU is 2 points.
constexpr double kEmu = 12700;

// A missing body counts as blank, so callers can pass a shape's text without testing it first.
bool bodyIsBlank(const Ref<TextBody>& body)
{
    return !body || body->isBlank();
}

// The paragraph format a command gives a blank placeholder; none for the others,
// which it takes as the run format of the text to come.
const ParagraphProps* blankParagraphProps(const TextFormatCommand& command)
{
    // The pointer leads into the command itself and is valid only as long as that command lives.
    const auto* format = std::get_if<FormatParagraphs>(&command);
    return format ? &format->props : nullptr;
}

} // namespace

// The companion is created on first use and kept in the controller's own map, so one controller
// shares one instance. The static cast relies on nothing else storing another type under this key.
SlideTextEditing& SlideTextEditing::of(EditorController& controller)
{
    static const QString key = QStringLiteral("pellavo-text-editing");
    auto& slot = controller.companions[key];
    if (!slot)
        slot = std::make_shared<SlideTextEditing>(controller);
    return *static_cast<SlideTextEditing*>(slot.get());
}

SlideTextEditing::SlideTextEditing(EditorController& controller) : m_controller(controller)
{
    // Each listener id is kept beside the notifier that issued it, since an id means nothing
    // without its notifier.
    const auto listen = [this](ChangeListeners& notifier, std::function<void()> listener) {
        m_listeners.emplace_back(&notifier, notifier.addListener(std::move(listener)));
    };
    listen(controller.revision(), [this] { onDocument(); });
    listen(controller.selection(), [this] { onSelection(); });
    // The session's target belongs to the slide being left, so it closes first. close returns
    // early when no session is open, hence the separate refresh for the new slide's selection.
    listen(controller.slideId(), [this] {
        close();
        refreshCurrent();
    });
    // A camera move leaves the document revision alone, so the cached layout is reused and just
    // the matrix is computed again.
    listen(controller.camera(), [this] { pushGeometry(); });
    refreshCurrent();
}

SlideTextEditing::~SlideTextEditing()
{
    // The controller is going away with its notifiers: only the session ends here.
    if (const auto session = m_session.value())
        session->close();
}

// Compared by identity: a session that has been closed may still call its host while it finishes
// its own key handling, and this is how those calls are told apart from the open session's.
bool SlideTextEditing::isCurrent(const SlideTextEditSession& session) const
{
    return m_session.value().get() == &session;
}

void SlideTextEditing::attachArea(TextEditAreaLink& area)
{
    m_area = &area;
    m_controller.activationHook = [this](const EditorActivation& activation) { return onActivation(activation); };
    // Tables are edited once text can be: the companion follows the selection from now.
    (void)SlideTableEditing::of(m_controller);
}

void SlideTextEditing::detachArea(TextEditAreaLink& area)
{
    // An area that another one has already replaced must not close the session or take away the
    // hook that now serve its successor.
    if (m_area != &area)
        return;
    // Closed while m_area is still set, because close may need the area to hand the focus back to
    // the canvas.
    close();
    m_area = nullptr;
    if (!m_controller.disposed())
        m_controller.activationHook = nullptr;
}

// Tables go to the table companion. For text, an activation with a point puts the caret or word
// selection there, and one without a point selects the whole text. The result is false for other
// kinds and for targets that refuse to open.
bool SlideTextEditing::onActivation(const EditorActivation& activation)
{
    if (activation.kind == EditorActivationKind::table)
        return SlideTableEditing::of(m_controller).editTable(activation.objectId, activation.at);
    if (activation.kind != EditorActivationKind::text)
        return false;
    return editObject(activation.objectId, activation.at, !activation.at.has_value());
}

bool SlideTextEditing::editObject(const QString& objectId, std::optional<Vec2> at, bool selectAll)
{
    if (!m_area || m_controller.disposed())
        return false;
    const auto scene = m_controller.scene();
    const auto object = scene ? scene->objectFor(objectId) : nullptr;
    // The object must be a shape that is neither locked nor hidden; onDocument applies the same
    // two states later and closes the session when one of them sets in.
    if (!object || !entityCast<ShapeObject>(object->object()) || object->locked() || object->hidden())
        return false;
    // Text that is already open just gets the focus back. The caret and selection stay as they
    // are, whatever point or selectAll was passed, and the session's state is not rebuilt.
    if (const auto& current = m_session.value();
        current && current->target() == TextEditTarget{ObjectTextTarget{objectId}}) {
        m_area->focusText();
        return true;
    }
    return openSession(objectId, ObjectTextTarget{objectId}, at, selectAll, true);
}

bool SlideTextEditing::editCell(const QString& tableId, int row, int column, std::optional<Vec2> at, bool selectAll)
{
    if (!m_area || m_controller.disposed())
        return false;
    const auto scene = m_controller.scene();
    const auto object = scene ? scene->objectFor(tableId) : nullptr;
    const auto table = object ? entityCast<TableObject>(object->object()) : nullptr;
    // Row and column are checked against the table's current model, as callers may hold indices
    // from before a row or column was removed. In a table of 3 rows, row 3 is refused.
    if (!table || object->locked() || object->hidden() || row < 0 || column < 0 ||
        row >= table->model()->rowCount() || column >= table->model()->columnCount())
        return false;
    const TableCellTextTarget target{tableId, row, column};
    // Reopening the open cell keeps its session: a given point is ignored, but selectAll is still
    // carried out, unlike in editObject.
    if (const auto& current = m_session.value(); current && current->target() == TextEditTarget{target}) {
        m_area->focusText();
        if (selectAll)
            current->selectAll();
        return true;
    }
    return openSession(tableId, target, at, selectAll, false);
}

// The caller has checked the target and that an area is attached. A given point wins over
// selectAll as long as the box can be laid out and its transform inverted; pressWord makes that
// point act as a double click.
bool SlideTextEditing::openSession(const QString& objectId, TextEditTarget target, std::optional<Vec2> at,
                                   bool selectAll, bool pressWord)
{
    // Closed before the selection is read: closing may delete the empty box just left, and that
    // changes the selection.
    close();
    const EditorSelection& selected = m_controller.selection().value();
    if (selected.ids != QStringList{objectId})
        m_controller.selectIds({objectId});
    auto session = std::make_shared<SlideTextEditSession>(m_controller.document(), *this, std::move(target), clock);
    // dropEmptyBox compares this revision on closing to learn whether anything in the document has
    // changed since the text was opened.
    m_openedAt = m_controller.document().revision();
    // The geometry cache is not keyed by target. Without this, an earlier object's box could be
    // served for the new one at the same revision.
    m_geometryRevision = -1;
    // From here on isCurrent accepts the session, so its requests for a layout or a resolved body
    // are answered. Set any later, the steps below would find no target to lay out.
    m_session.set(session);
    session->refreshFormat();
    // The edited object is drawn apart from the rest of the slide while it is typed
    // into, so a key re-records that object alone, not the whole slide behind it.
    m_controller.activeIds().set({objectId});
    // Mirrors the session's format into m_format for as long as it is open; close removes this
    // listener by the stored id.
    m_formatListener = session->format().addListener([this] { refreshCurrent(); });
    const auto geometry = boxGeometry();
    const auto inverse = geometry ? geometry->transform.invert() : std::nullopt;
    // The point arrives in slide EMU, is turned into points and then taken back through the box's
    // transform into the text's own coordinates. An x of 254000 becomes 20 points before the
    // inverse is applied. A blank body has no word to pick, so there the press counts as a single
    // click.
    if (at && inverse) {
        const Vec2 point = inverse->apply(Vec2{at->x / kEmu, at->y / kEmu});
        session->pressAt(point.x, point.y, pressWord && !bodyIsBlank(session->currentBody()) ? 2 : 1);
    } else if (selectAll) {
        session->selectAll();
    }
    m_area->focusText();
    pushGeometry();
    refreshCurrent();
    return true;
}

// Ends the open session and tidies up behind it. The order matters, since several steps fire
// listeners that call back into this class. With no session open it does nothing, not even a
// format refresh.
void SlideTextEditing::close(bool toCanvas)
{
    const auto session = m_session.value();
    if (!session)
        return;
    const std::optional<QString> objectId = targetObjectId(session->target());
    // Cleared before anything else, so that the selection and document listeners triggered below
    // see no session and do not enter close a second time.
    m_session.set(nullptr);
    // The active set is emptied only if it still holds exactly this object; a set that something
    // else has put there meanwhile is left alone.
    if (objectId && !m_controller.disposed() && m_controller.activeIds().value() == QSet<QString>{*objectId})
        m_controller.activeIds().set({});
    // A session may close from inside its own key handling (Tab to the next cell):
    // it stays alive until the next one closes.
    m_retired = session;
    session->format().removeListener(m_formatListener);
    session->close();
    m_geometryRevision = -1;
    m_geometry.reset();
    // Past this point the document, selection and table are touched, which a disposed controller
    // no longer allows.
    if (m_controller.disposed())
        return;
    if (objectId && std::holds_alternative<ObjectTextTarget>(session->target()))
        dropEmptyBox(*objectId);
    // The canvas closes an open session when it takes the focus. Here m_session is already empty,
    // so that reaction finds nothing to do.
    if (toCanvas && m_area)
        m_area->focusCanvas();
    // A cell left by its own keys stays selected: outlined again, its format the cells'.
    if (std::holds_alternative<TableCellTextTarget>(session->target()))
        if (SlideTableEditing* table = SlideTableEditing::existing(m_controller)) {
            table->refresh();
            return;
        }
    refreshCurrent();
}

// Removes a box that would be left on the slide with nothing to see in it. It runs after the
// session is gone, so the undo or delete below cannot disturb open text.
void SlideTextEditing::dropEmptyBox(const QString& objectId)
{
    DocumentState& document = m_controller.document();
    // True for a shape with blank text, no placeholder role and no lock, whose fill is explicitly
    // none and whose line is none or has no width. A shape without its own appearance, or with no
    // fill stated, is kept, because it may draw something it inherits.
    const auto isEmptyBox = [&document, &objectId] {
        const auto shape = entityCast<ShapeObject>(document.current()[objectId]);
        if (!shape || shape->base().placeholder || shape->base().locked || !bodyIsBlank(shape->text()))
            return false;
        const auto& appearance = shape->base().appearance;
        if (!appearance)
            return false;
        const bool noFill = appearance->fill && appearance->fill->kind() == Fill::Kind::noFill;
        const auto& stroke = appearance->stroke;
        const bool noLine = (stroke->fill && stroke->fill->kind() == Fill::Kind::noFill) ||
                            (stroke->width && *stroke->width <= 0);
        return noFill && noLine;
    };
    if (!isEmptyBox())
        return;
    const auto& steps = document.history().undoList();
    // If the last step created an object and the revision has not moved since the text was opened,
    // the creation itself is undone, so drawing a box and leaving it empty adds no delete step to
    // the history. The step may have created a different object, so the result is checked and the
    // undo reversed when this box is still there.
    if (document.revision() == m_openedAt && !steps.empty() && steps.back().change.name().name == EditName::create) {
        document.undo();
        if (!document.current()[objectId])
            return;
        document.redo();
    }
    if (!document.current()[objectId])
        return;
    // What the edit that closed the box selected (a picture pasted beside it) stays selected.
    QStringList others = m_controller.selection().value().ids;
    others.removeAll(objectId);
    // The delete command works on the selection, so the box has to be selected alone first.
    m_controller.selectIds({objectId});
    if (m_controller.canRun(EditorCommand::delete_))
        m_controller.run(EditorCommand::delete_);
    if (!others.isEmpty())
        m_controller.selectIds(others);
}

// An edit, undo or redo can remove, lock or hide the edited object, and then its session ends.
// Otherwise the session takes over the document's text before the new geometry is pushed to it.
void SlideTextEditing::onDocument()
{
    m_geometryRevision = -1;
    if (const auto session = m_session.value()) {
        const auto id = targetObjectId(session->target());
        const auto scene = m_controller.scene();
        const auto object = id && scene ? scene->objectFor(*id) : nullptr;
        if (!object || object->locked() || object->hidden()) {
            close();
        } else {
            session->refreshFromDocument();
            pushGeometry();
        }
    }
    refreshCurrent();
}

// A session lives only while its object is the whole selection: adding a second object or clearing
// the selection closes it. For a cell the object is its table, so moving between cells of one
// table passes this test.
void SlideTextEditing::onSelection()
{
    if (const auto session = m_session.value()) {
        const QStringList& ids = m_controller.selection().value().ids;
        if (ids.size() != 1 || std::optional<QString>(ids.front()) != targetObjectId(session->target()))
            close();
    }
    refreshCurrent();
}

// Works out the format to show, from the first source that applies: the open session, the selected
// table cells, then the selected shapes merged into one. With none of these, an empty format is
// published.
void SlideTextEditing::refreshCurrent()
{
    if (const auto session = m_session.value()) {
        m_format.set(session->format().value());
        return;
    }
    // Looks up the table companion without creating one; if none exists, no cells can be selected.
    if (SlideTableEditing* table = SlideTableEditing::existing(m_controller); table && table->takesCellFormats()) {
        m_format.set(table->cellFormat().value());
        return;
    }
    // An empty box takes no format command, yet its empty paragraph has a style of
    // its own: shown while no selected box holds text.
    auto targets = textTargets();
    if (targets.empty())
        targets = textTargets(true);
    std::optional<TextFormat> merged;
    for (const auto& [shape, body] : targets) {
        // Starts at -1 so that a break is counted between paragraphs but not after the last one.
        // Paragraphs "ab" and "cde" give -1 + 1 + 2 + 1 + 3 = 6: five characters and one break. A
        // body without paragraphs stays at -1, which is raised to 0 below.
        int length = -1;
        for (const auto& paragraph : body->paragraphs) {
            length += 1;
            for (const auto& run : paragraph->runs)
                length += int(run->text.size());
        }
        const TextFormat one = TextFormatLogic::formatAt(*body, 0, std::max(0, length));
        merged = merged ? TextFormatLogic::merge(*merged, one) : one;
    }
    m_format.set(merged.value_or(TextFormat{}));
}

std::optional<QString> SlideTextEditing::targetId() const
{
    const auto& session = m_session.value();
    return session ? targetObjectId(session->target()) : std::nullopt;
}

std::optional<TableCellTextTarget> SlideTextEditing::cellTarget() const
{
    const auto& session = m_session.value();
    const auto* cell = session ? std::get_if<TableCellTextTarget>(&session->target()) : nullptr;
    return cell ? std::optional(*cell) : std::nullopt;
}

// Collects the selected shapes with their resolved bodies, reaching into groups leaf by leaf. The
// flag chooses between bodies that are blank and bodies that hold text; locked shapes and shapes
// without a text body or a resolved one are left out in both cases.
std::vector<std::pair<Ref<ShapeObject>, Ref<ResolvedBody>>> SlideTextEditing::textTargets(bool blank)
{
    std::vector<std::pair<Ref<ShapeObject>, Ref<ResolvedBody>>> out;
    const auto scene = m_controller.scene();
    if (!scene)
        return out;
    for (const QString& id : m_controller.selection().value().ids) {
        scene->forEachLeaf(id, [&out, blank](const SceneObject& leaf) {
            const auto shape = entityCast<ShapeObject>(leaf.object());
            if (shape && !leaf.locked() && shape->text() && shape->text()->isBlank() == blank && leaf.resolved()->body)
                out.emplace_back(shape, leaf.resolved()->body);
            return true;
        });
    }
    return out;
}

// Maps slide points to view pixels, with the scroll position as the slide point at the centre of
// the view. At zoom 2, view width 800 and scrollX 100, the shift is 400 - 200 = 200, so slide x
// 100 lands at 400, the middle, and x 150 at 500.
Affine SlideTextEditing::viewTransform() const
{
    const EditorViewport& v = m_controller.viewport();
    return Affine{v.zoom, 0, 0, v.zoom, v.viewWidth / 2 - v.scrollX * v.zoom, v.viewHeight / 2 - v.scrollY * v.zoom};
}

std::optional<Affine> SlideTextEditing::textTransform()
{
    const auto geometry = boxGeometry();
    if (!geometry)
        return std::nullopt;
    // The box's transform applies first, from text to slide, and the view's after it, from slide
    // to view.
    return viewTransform().multiply(geometry->transform);
}

render::TextLayoutContext SlideTextEditing::layoutContext(const ResolvedBody& body)
{
    const Presentation& presentation = m_controller.document().current();
    const auto& slideId = m_controller.slideId().value();
    const EntityRef page = slideId ? presentation[*slideId] : nullptr;
    render::TextLayoutContext context = render::TextLayoutContext::forContainer(presentation, page.get());
    // Without fields the container's context is enough, and the field provider is not called for
    // ordinary text.
    if (!body.hasFields())
        return context;
    const auto slide = entityCast<Slide>(page);
    // A master or layout has no number or footer of its own, so its fields get no values.
    // Returning here also means that the lookup below is made for a real slide; fieldLookup gives
    // back an empty one otherwise, which cannot be called.
    if (!slide) {
        context.dateText = QString();
        context.footerText = QString();
        context.slideNumber.reset();
        return context;
    }
    int number = 0;
    const FieldLookup fields = fieldLookup(&number);
    bool ok = false;
    // The provider may return the number as any text. If it parses as an integer that value is
    // used, otherwise the slide's computed number: "7" gives 7, "vii" falls back.
    const int given = fields(FieldKind::slideNumber).toInt(&ok);
    context.slideNumber = ok ? given : number;
    context.dateText = fields(FieldKind::dateTime);
    context.footerText = fields(FieldKind::footer);
    return context;
}

// Lays out a shape's text as it stands in the scene, without caching, so it also serves shapes
// that are not being edited. The result is null without an area, layouter, slide or shape.
std::shared_ptr<const TextBoxGeometry> SlideTextEditing::objectGeometry(const QString& objectId)
{
    render::SlideTextLayouter* layouter = m_area ? m_area->layouter() : nullptr;
    const auto scene = m_controller.scene();
    const auto object = scene ? scene->objectFor(objectId) : nullptr;
    const auto& slideId = m_controller.slideId().value();
    if (!layouter || !object || !slideId)
        return nullptr;
    const auto shape = entityCast<ShapeObject>(object->object());
    if (!shape)
        return nullptr;
    const Presentation& presentation = scene->presentation();
    const Ref<ResolvedObject>& resolved = object->resolved();
    const render::Placement placement = render::Placement::of(presentation, *resolved);
    const ShapeOutline outline = render::Placement::outlineOf(placement, resolved);
    const auto [box, transform] = render::Placement::boxFrame(placement, outline.textBox);
    Ref<ResolvedBody> body = resolved->body;
    // With no paragraphs there would be no line for the caret to stand on, so the shape's default
    // body is resolved through the same styles and laid out instead.
    if (!body || body->paragraphs.empty()) {
        Resolver resolver(presentation, m_controller.resolveCache());
        body = resolver.resolutionForSlide(*slideId)
                   .resolveTextBody(TextBody::defaultFor(*shape), textStyleRoleOf(shape->base().placeholder));
    }
    auto geometry = std::make_shared<TextBoxGeometry>();
    geometry->body = body;
    geometry->box = box;
    geometry->context = layoutContext(*body);
    geometry->unscaled = placement.unscaled;
    geometry->mirrored = placement.mirrored;
    geometry->vertical = render::ShapeBuilder::verticalTextTransform(body->props.vertical, box.width, box.height);
    if (geometry->vertical) {
        geometry->layout = layouter->layoutBody(*body, box.height, box.width, geometry->context);
        geometry->transform = transform.multiply(*geometry->vertical);
    } else {
        geometry->layout = layouter->layoutBody(*body, box.width, box.height, geometry->context);
        geometry->transform = transform;
    }
    return geometry;
}

// Numbers the shown slide by its place in the document: with a first number of 1, the third slide
// is 1 + 2 = 3. A slide missing from the list has index -1 and is treated as the first. The number
// is written out as well, for callers that need it as an integer.
FieldLookup SlideTextEditing::fieldLookup(int* slideNumber)
{
    const Presentation& presentation = m_controller.document().current();
    const auto& slideId = m_controller.slideId().value();
    const auto slide = slideId ? entityCast<Slide>(presentation[*slideId]) : nullptr;
    if (!slide)
        return {};
    const auto root = presentation.require<DocumentRoot>(QStringLiteral("doc"));
    const int number = root->firstSlideNumber() + std::max<int>(0, int(root->slideIds().indexOf(slide->id())));
    if (slideNumber)
        *slideNumber = number;
    const FieldTextProvider provider =
        m_area && m_area->fieldText() ? m_area->fieldText() : FieldTextProvider(&FieldContext::plain);
    // The provider and field values are captured by value, so the lookup can outlive this call and
    // the area's provider being replaced.
    return [provider, fields = FieldContext{number, slide->footer()}](FieldKind kind) { return provider(kind, fields); };
}

namespace {

// The laid-out grid of a table on the shown slide: every cell's box and layout in
// the table's local points, rows grown to their text.
struct TableGrid {
    std::shared_ptr<const render::TableGeometry> geometry;
    render::Placement placement;
    Ref<TableObject> table;
};

std::optional<TableGrid> gridOf(const SceneObject& object, const Presentation& presentation,
                                render::SlideTextLayouter& layouter, const FieldLookup& fields,
                                const render::TextLayoutContext& context)
{
    const auto table = entityCast<TableObject>(object.object());
    if (!table)
        return std::nullopt;
    // The build needs a list for drawing operations, but just the geometry is wanted here; the
    // list is dropped on return.
    std::vector<render::DrawOpRef> ops;
    const render::ObjectBuild build{presentation, object.resolved(), render::Placement::of(presentation, *object.resolved()),
                                    layouter, fields, ops, context};
    auto geometry = render::TableBuilder::geometryOf(build);
    if (!geometry)
        return std::nullopt;
    return TableGrid{std::move(geometry), build.placement, table};
}

// The resolved cell that owns (row, column); none outside the table.
std::optional<size_t> cellIndexOf(const TableGrid& grid, int row, int column)
{
    const TableModel& model = *grid.table->model();
    if (row < 0 || column < 0 || row >= model.rowCount() || column >= model.columnCount())
        return std::nullopt;
    const model::ResolvedTable& resolved = *grid.geometry->table;
    // The index is meaningful only if the resolved table has the same shape as the stored model,
    // so a mismatch gives no cell rather than a wrong one.
    if (resolved.model->rowCount() != model.rowCount() || resolved.model->columnCount() != model.columnCount())
        return std::nullopt;
    return resolved.indexAt(row, column);
}

} // namespace

std::optional<LaidOutTable> SlideTextEditing::tableLayout(const QString& tableId)
{
    render::SlideTextLayouter* layouter = m_area ? m_area->layouter() : nullptr;
    const auto scene = m_controller.scene();
    const auto object = scene ? scene->objectFor(tableId) : nullptr;
    const auto& slideId = m_controller.slideId().value();
    if (!layouter || !object || !slideId)
        return std::nullopt;
    // The edit's own layout serves the caret, the row fit and the table's marks.
    const int64_t revision = m_controller.document().revision();
    // The cache holds one table, keyed by revision, layouter and id. A typed key asks for the same
    // layout several times, and only the first request at a revision lays the table out.
    if (m_table && m_tableRevision == revision && m_tableLayouter == layouter && m_table->table->id() == tableId)
        return *m_table;
    const Presentation& presentation = scene->presentation();
    auto grid = gridOf(*object, presentation, *layouter, fieldLookup(),
                       render::TextLayoutContext::forContainer(presentation, presentation[*slideId].get()));
    if (!grid)
        return std::nullopt;
    m_table = LaidOutTable{std::move(grid->geometry), grid->placement, std::move(grid->table)};
    m_tableRevision = revision;
    m_tableLayouter = layouter;
    return *m_table;
}

std::shared_ptr<const TextBoxGeometry> SlideTextEditing::cellGeometry(const TableCellTextTarget& target)
{
    render::SlideTextLayouter* layouter = m_area ? m_area->layouter() : nullptr;
    const auto scene = m_controller.scene();
    const auto object = scene ? scene->objectFor(target.tableId) : nullptr;
    const auto& slideId = m_controller.slideId().value();
    if (!layouter || !object || !slideId)
        return nullptr;
    const Presentation& presentation = scene->presentation();
    const render::TextLayoutContext context =
        render::TextLayoutContext::forContainer(presentation, presentation[*slideId].get());
    const auto laid = tableLayout(target.tableId);
    const auto grid = laid ? std::optional(TableGrid{laid->geometry, laid->placement, laid->table}) : std::nullopt;
    const auto index = grid ? cellIndexOf(*grid, target.row, target.column) : std::nullopt;
    // Outside the table, or with no layout for that cell, there is nothing to place a caret in,
    // and the caller gets null.
    if (!index || *index >= grid->geometry->layouts.size())
        return nullptr;
    const auto [box, transform] = render::Placement::boxFrame(grid->placement, grid->geometry->cellBox(*index));
    auto geometry = std::make_shared<TextBoxGeometry>();
    // The body and layout come from the table's shared grid, so a cell's caret sits on the very
    // lines that decided its row's height. The vertical transform stays unset for cells.
    geometry->body = grid->geometry->table->cells()[*index]->body;
    geometry->layout = grid->geometry->layouts[*index];
    geometry->box = Box{0, 0, box.width, box.height};
    geometry->transform = transform;
    geometry->context = context;
    geometry->unscaled = grid->placement.unscaled;
    geometry->mirrored = grid->placement.mirrored;
    return geometry;
}

std::shared_ptr<const TextBoxGeometry> SlideTextEditing::boxGeometry()
{
    const auto id = targetId();
    if (!id || !m_area || !m_area->layouter())
        return nullptr;
    const int64_t revision = m_controller.document().revision();
    // A failed layout is not remembered: a null geometry misses the cache and is tried again on
    // the next call. The layouter is part of the key because another one may measure the same text
    // differently.
    if (m_geometry && m_geometryRevision == revision && m_geometryLayouter == m_area->layouter())
        return m_geometry;
    const auto cell = cellTarget();
    m_geometry = cell ? cellGeometry(*cell) : objectGeometry(*id);
    m_geometryRevision = revision;
    m_geometryLayouter = m_area->layouter();
    return m_geometry;
}

// Tells the session where its text lies on screen, then lets the area react. It does nothing until
// the box can be laid out, leaving the last pushed geometry in place.
void SlideTextEditing::pushGeometry()
{
    const auto session = m_session.value();
    if (!session || !m_area)
        return;
    const auto geometry = boxGeometry();
    const auto transform = textTransform();
    if (!geometry || !transform)
        return;
    const QPointF origin = m_area->globalOrigin();
    // A 4 by 4 matrix stored by columns: x on screen is m[0]*x + m[4]*y + m[12]. The shift sits in
    // entries 12 and 13, where the area's global origin is added, and z passes through unchanged.
    std::array<double, 16> matrix{};
    matrix[0] = transform->a;
    matrix[1] = transform->b;
    matrix[4] = transform->c;
    matrix[5] = transform->d;
    matrix[12] = transform->tx + origin.x();
    matrix[13] = transform->ty + origin.y();
    matrix[10] = 1;
    matrix[15] = 1;
    // The size is that of the layout before any transform, so for vertical text it is the turned
    // box; the matrix accounts for the turn.
    session->setGeometry(QSizeF(geometry->layout->width(), geometry->layout->height()), matrix);
    m_area->geometryChanged();
}

// --- Session host ---------------------------------------------------------------------------------

std::shared_ptr<const render::BodyLayout> SlideTextEditing::layoutFor(const SlideTextEditSession& session)
{
    if (!isCurrent(session))
        return nullptr;
    const auto geometry = boxGeometry();
    return geometry ? geometry->layout : nullptr;
}

Ref<ResolvedBody> SlideTextEditing::resolvedBodyFor(const SlideTextEditSession& session)
{
    if (!isCurrent(session))
        return nullptr;
    const auto geometry = boxGeometry();
    return geometry ? geometry->body : nullptr;
}

// A shape starts from its own default body, while a cell, or an object no longer in the document,
// starts from the plain empty one.
Ref<TextBody> SlideTextEditing::blankBodyFor(const SlideTextEditSession& session)
{
    if (const auto* object = std::get_if<ObjectTextTarget>(&session.target())) {
        if (const auto shape = entityCast<ShapeObject>(m_controller.document().current()[object->objectId]))
            return TextBody::defaultFor(*shape);
    }
    return TextBody::empty();
}

std::optional<ViewAnchor> SlideTextEditing::anchorFor(const SlideTextEditSession& session)
{
    ViewAnchor anchor;
    anchor.slideId = m_controller.slideId().value();
    if (const auto id = targetObjectId(session.target()))
        anchor.selectedIds.push_back(*id);
    return anchor;
}

// The token is the one of the edit that has just been applied, which ties the refit to the same
// gesture. A box fits its text or itself; a cell fits the rows of its whole table.
void SlideTextEditing::fitAfterEdit(SlideTextEditSession& session, const GestureToken& token)
{
    if (const auto* object = std::get_if<ObjectTextTarget>(&session.target()))
        fitText(object->objectId, token);
    else if (const auto* cell = std::get_if<TableCellTextTarget>(&session.target()))
        fitRows(cell->tableId, token);
}

void SlideTextEditing::reportRefusal(const std::exception& error)
{
    m_controller.reportProblem(error);
}

void SlideTextEditing::requestLinkFor(SlideTextEditSession& session)
{
    if (isCurrent(session))
        requestLink();
}

// --- Format commands -------------------------------------------------------------------------------

void SlideTextEditing::runFormat(const TextFormatCommand& command)
{
    // Open text takes the command at once. Otherwise it waits until no gesture is running, and the
    // choice between cells and shapes is made at that moment, from the selection as it is then.
    // The command is copied because it may run after this call returns.
    if (const auto& session = m_session.value()) {
        session->applyFormat(command);
        return;
    }
    m_controller.whenGestureIdle([this, command] {
        if (SlideTableEditing* table = SlideTableEditing::existing(m_controller); table && table->takesCellFormats())
            table->runOnCells(command);
        else
            formatObjects(command);
    });
}

// Tells whether runFormat would find something to change, using the same order of targets. One
// shape that accepts the command is enough.
bool SlideTextEditing::isActive(const TextFormatCommand& command)
{
    if (const auto& session = m_session.value()) {
        if (session->closed())
            return false;
        // A session that yields a range is asked about the text in it; without a range, the
        // question is whether the command can set the format of what is typed next.
        if (const auto range = session->formatRange(command))
            return TextFormatLogic::canApply(command, *session->currentBody(), range->first, range->second);
        return TextFormatLogic::caretProps(command, session->format().value().run) != nullptr;
    }
    if (SlideTableEditing* table = SlideTableEditing::existing(m_controller); table && table->takesCellFormats())
        return table->canApplyToCells(command);
    for (const auto& [shape, resolved] : textTargets()) {
        const Ref<TextBody>& body = shape->text();
        if (TextFormatLogic::canApply(command, *body, 0, int(body->content->length())))
            return true;
    }
    for (const auto& [shape, resolved] : blankPlaceholderTargets())
        if (blankParagraphProps(command) ||
            TextFormatLogic::caretProps(command, TextFormatLogic::formatAt(*resolved, 0, 0).run))
            return true;
    return false;
}

// Blank placeholders take formats only on a master or layout, where they style the slides based on
// them. On an ordinary slide the list is empty, so empty boxes there refuse format commands.
std::vector<std::pair<Ref<ShapeObject>, Ref<ResolvedBody>>> SlideTextEditing::blankPlaceholderTargets()
{
    const auto scene = m_controller.scene();
    const EntityRef container = scene ? scene->container() : nullptr;
    if (!container || (container->kind() != EntityKind::master && container->kind() != EntityKind::layout))
        return {};
    std::vector<std::pair<Ref<ShapeObject>, Ref<ResolvedBody>>> out;
    for (auto& target : textTargets(true))
        if (target.first->base().placeholder)
            out.push_back(std::move(target));
    return out;
}

namespace {

// An empty body with the run format laid over its list style (every level, so that
// the slides on a master's or layout's placeholder take it too) and over its
// paragraphs' own end properties.
Ref<TextBody> formattedBlank(const Ref<TextBody>& body, const RunProps& props)
{
    // The levels are copied, changed and put into a new body, as the given one is shared with the
    // document. The body must have a list style with a default level.
    TextLevels levels = *body->listStyle;
    levels.defaultLevel = makeRef<TextLevelStyle>(
        TextLevelStyle{levels.defaultLevel->paragraph, RunProps::merge(levels.defaultLevel->run, props)});
    for (Ref<TextLevelStyle>& level : levels.levels)
        level = makeRef<TextLevelStyle>(TextLevelStyle{level->paragraph, RunProps::merge(level->run, props)});
    TextContent::ParagraphList paragraphs;
    for (const Ref<Paragraph>& paragraph : body->paragraphs())
        paragraphs.push_back(Paragraph::make(
            paragraph->props->copyWith({.runDefaults = RunProps::merge(paragraph->props->runDefaults, props)}),
            paragraph->runs));
    return body->copyWith({.content = TextContent::make(std::move(paragraphs)),
                           .listStyle = makeRef<TextLevels>(std::move(levels))});
}

// An empty body with the paragraph format laid over its list style (every level,
// for the slides on the placeholder: a master's or layout's own paragraphs do not
// pass to them) and over its paragraphs.
Ref<TextBody> paragraphFormattedBlank(const Ref<TextBody>& body, const ParagraphProps& props)
{
    // The command's properties go first here and win over the level's, with unset ones filled in
    // from the level. RunProps::merge, used for run formats, takes the two in the opposite order.
    const auto own = std::make_shared<const ParagraphProps>(props);
    const auto over = [&own](const Ref<TextLevelStyle>& level) {
        return makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::inherit(own, *level->paragraph), level->run});
    };
    TextLevels levels = *body->listStyle;
    levels.defaultLevel = over(levels.defaultLevel);
    for (Ref<TextLevelStyle>& level : levels.levels)
        level = over(level);
    TextContent::ParagraphList paragraphs;
    for (const Ref<Paragraph>& paragraph : body->paragraphs())
        paragraphs.push_back(Paragraph::make(
            paragraph->props->copyWith({.props = ParagraphProps::inherit(own, *paragraph->props->props)}),
            paragraph->runs));
    return body->copyWith({.content = TextContent::make(std::move(paragraphs)),
                           .listStyle = makeRef<TextLevels>(std::move(levels))});
}

} // namespace

// Gathers the changes of the selected shapes first and applies them as one change, so several
// shapes are formatted in one step. Texts are refitted afterwards, because fitting reads the
// document with the new format in it.
void SlideTextEditing::formatObjects(const TextFormatCommand& command)
{
    DocumentState& document = m_controller.document();
    std::vector<EntityOp> ops;
    QStringList changed;
    try {
        for (const auto& [shape, resolved] : textTargets()) {
            const Ref<TextBody>& body = shape->text();
            const int length = int(body->content->length());
            if (!TextFormatLogic::canApply(command, *body, 0, length))
                continue;
            const Ref<TextBody> result = TextFormatLogic::apply(command, body, *resolved, 0, length);
            // A command that leaves the text as it was adds no operation; if that holds for all
            // shapes, the method returns before touching the history.
            if (result == body || refEquals(result, body))
                continue;
            ops.push_back(EntityOp{shape->id(), shape, shape->withText(result)});
            changed << shape->id();
        }
        for (const auto& [shape, resolved] : blankPlaceholderTargets()) {
            // A paragraph command has properties of its own to lay over the placeholder. Other
            // commands are turned into the run format they would give a caret in the empty text,
            // and are skipped if they have none.
            if (const ParagraphProps* paragraph = blankParagraphProps(command)) {
                const Ref<TextBody> result = paragraphFormattedBlank(shape->text(), *paragraph);
                if (!refEquals(result, shape->text())) {
                    ops.push_back(EntityOp{shape->id(), shape, shape->withText(result)});
                    changed << shape->id();
                }
                continue;
            }
            const Ref<RunProps> props =
                TextFormatLogic::caretProps(command, TextFormatLogic::formatAt(*resolved, 0, 0).run);
            if (!props)
                continue;
            const Ref<TextBody> result = formattedBlank(shape->text(), *props);
            if (refEquals(result, shape->text()))
                continue;
            ops.push_back(EntityOp{shape->id(), shape, shape->withText(result)});
            changed << shape->id();
        }
        if (ops.empty())
            return;
        ViewAnchor anchor;
        anchor.slideId = m_controller.slideId().value();
        for (const QString& id : m_controller.selection().value().ids)
            anchor.selectedIds.push_back(id);
        const GestureToken token = newGestureToken();
        // Counted before the list is moved into the change on the next line; read afterwards, the
        // size could already be 0.
        const int count = int(ops.size());
        document.apply(Change(std::move(ops), ChangeName{changeNameOf(command), count}),
                       {.anchorBefore = anchor, .anchorAfter = anchor, .gesture = token});
        // Each fit may apply a change of its own. They use the same token, and the history is
        // sealed after the last one, so all of them fall inside this gesture.
        for (const QString& id : changed)
            fitText(id, token);
        document.sealHistory();
    } catch (const ModelLimitException& error) {
        // These exceptions mean that the document refused the change, and they are reported to the
        // user's side instead of passing out of the command. Exceptions of other types go through
        // to the caller.
        m_controller.reportProblem(error);
    } catch (const ChangeConflictException& error) {
        m_controller.reportProblem(error);
    } catch (const ChangeIntegrityException& error) {
        m_controller.reportProblem(error);
    }
}

// Builds a request with the text and link concerned and hands it to the handler. Nothing is asked
// when no handler is set or when a link cannot be applied at the moment. Without an open session
// the request carries no range or text.
void SlideTextEditing::requestLink()
{
    if (!onLinkRequest || !isActive(SetLink{}))
        return;
    TextLinkRequest request;
    if (const auto& session = m_session.value()) {
        request.objectId = targetId().value_or(QString());
        const int n = int(session->plainText().size());
        int start = std::min(session->base(), session->extent());
        int end = std::max(session->base(), session->extent());
        // A bare caret inside a link stands for the whole link: with the caret at 4 in a link from
        // 2 to 9, the request covers 2 to 9. Outside a link the range stays empty at the caret.
        if (start == end) {
            const auto stretch = session->linkRange(start);
            start = end = std::clamp(start, 0, n);
            if (stretch)
                std::tie(start, end) = *stretch;
        }
        // Both ends are brought into the text, and the end not before the start, so the length
        // passed to mid cannot be negative.
        request.start = std::clamp(start, 0, n);
        request.end = std::clamp(end, request.start, n);
        request.text = session->plainText().mid(request.start, request.end - request.start);
    }
    request.link = m_format.value().run.link;
    // The answer may come much later. It goes through runFormat and therefore to the session or
    // selection of that moment.
    request.apply = [this](const std::optional<LinkAction>& link) { runFormat(SetLink{link}); };
    onLinkRequest(request);
}

EditorClipboardPort* SlideTextEditing::clipboardFor(const SlideTextEditSession& session)
{
    (void)session;
    return m_controller.clipboard.get();
}

// Refused for a shape's text and for a session that is no longer the open one. A successful move
// can close this very session to open the next cell's.
bool SlideTextEditing::tabInCell(SlideTextEditSession& session, int step)
{
    if (!isCurrent(session) || !std::holds_alternative<TableCellTextTarget>(session.target()))
        return false;
    return SlideTableEditing::of(m_controller).moveByTab(step);
}

void SlideTextEditing::closeFrom(SlideTextEditSession& session, bool toCanvas)
{
    if (isCurrent(session))
        close(toCanvas);
}

// --- Fitting ---------------------------------------------------------------------------------------

void SlideTextEditing::fitText(const QString& objectId, const GestureToken& token)
{
    if (!m_area || !m_area->layouter())
        return;
    // The edited box's geometry is cached by revision: the edit's own is laid out once.
    const auto geometry = targetId() == objectId ? boxGeometry() : objectGeometry(objectId);
    // The local pointer keeps this geometry alive during the fit: applying a change calls
    // onDocument, which may replace the cached one while shrink or grow is still reading it.
    if (!geometry || !geometry->layout)
        return;
    switch (geometry->body->props.autofit.mode) {
    case AutofitMode::shrinkText: shrink(objectId, *geometry, token); break;
    case AutofitMode::growShape: grow(objectId, *geometry, token); break;
    default: break;
    }
    // The cached geometry may describe the box before the fit, so the next reader lays it out
    // again.
    m_geometryRevision = -1;
}

void SlideTextEditing::fitRows(const QString& tableId, const GestureToken& token, EditName name)
{
    render::SlideTextLayouter* layouter = m_area ? m_area->layouter() : nullptr;
    const auto scene = m_controller.scene();
    const auto object = scene ? scene->objectFor(tableId) : nullptr;
    const auto& slideId = m_controller.slideId().value();
    if (!layouter || !object || !slideId)
        return;
    // Row heights may change below, and with them the box of the open cell.
    m_geometryRevision = -1;
    const auto grid = tableLayout(tableId);
    if (!grid)
        return;
    const TableModel& model = *grid->table->model();
    const auto& rows = grid->geometry->rowOffsets;
    const auto& frame = grid->table->base().frame;
    // Row offsets mark both edges of every row, so there is one more of them than rows. Tables
    // without a frame or without a placed height give no scale and are left alone.
    if (rows.size() != size_t(model.rowCount()) + 1 || model.rowHeights.size() != size_t(model.rowCount()) || !frame ||
        !(grid->placement.height > 0))
        return;
    // Layout points to the stored EMU: the frame's height over the placed height.
    const double scale = double(frame->height()) / grid->placement.height;
    // Rows only grow here: a stored height is kept unless the laid-out row needs more. At 12700
    // EMU per point a row of 30 points needs 381000, so a stored 370840 is raised. The small
    // amount taken off before rounding up keeps noise such as 381000.0000001 from becoming 381001.
    std::vector<int64_t> heights = model.rowHeights;
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = std::max(heights[i], int64_t(std::ceil((rows[i + 1] - rows[i]) * scale - 1e-6)));
    // Most keystrokes change no row height, and returning here spares the document a second change
    // for them.
    if (heights == model.rowHeights)
        return;
    TableModelChanges changes;
    changes.rowHeights = std::move(heights);
    const auto grown = grid->table->withModelSized(model.copyWith(std::move(changes)));
    GestureTransaction transaction(m_controller, {tableId}, token);
    GestureTransaction::CommitOptions options;
    options.scopeId = m_controller.scopeId();
    transaction.commit({{tableId, grown}}, name, options);
}

// Finds the font scale and line spacing at which the text fits its box and stores them in the
// shape. The box itself keeps its size.
void SlideTextEditing::shrink(const QString& objectId, const TextBoxGeometry& geometry, const GestureToken& token)
{
    DocumentState& document = m_controller.document();
    const auto shape = entityCast<ShapeObject>(document.current()[objectId]);
    if (!shape || !shape->text())
        return;
    // A copy without the stored scale is laid out, so that the scale found depends on the text and
    // box alone and can rise again when text is deleted. The width and height come from the
    // existing layout, which already has them swapped for vertical text.
    auto searching = std::make_shared<ResolvedBody>(*geometry.body);
    searching->props.autofit = Autofit{AutofitMode::shrinkText};
    const auto layout = m_area->layouter()->layoutBody(*searching, geometry.layout->width(), geometry.layout->height(),
                                                       geometry.context);
    // Stored as whole parts of 100000: a scale of 0.625 becomes 62500. Rounding first lets the
    // comparison below use exact integers.
    const int scale = int(std::lround(layout->fontScale() * 100000));
    const int reduction = int(std::lround(layout->lineSpacingReduction() * 100000));
    const Autofit& stored = geometry.body->props.autofit;
    // An absent reduction equals 0, matching how it is written below, so an unchanged fit adds no
    // change.
    if (stored.fontScale == scale && stored.lineSpacingReduction.value_or(0) == reduction)
        return;
    // Starts from the shape's own properties, not the resolved ones; otherwise values inherited
    // from a layout or master would be written into the shape.
    auto props = std::make_shared<BodyProps>(*shape->text()->props);
    props->autofit = Autofit{AutofitMode::shrinkText, scale,
                             reduction == 0 ? std::nullopt : std::optional<int>(reduction)};
    const auto body = shape->text()->copyWith({.props = std::move(props)});
    const ViewAnchor anchor{m_controller.slideId().value(), {objectId}};
    document.apply(Change({EntityOp{objectId, shape, shape->withText(body)}}, EditName::typing),
                   {.anchorBefore = anchor, .anchorAfter = anchor, .gesture = token});
}

// Sizes the shape to its text, larger or smaller, and moves it so that the edge or centre the text
// is aligned to stays where it was, also in rotated or mirrored shapes.
void SlideTextEditing::grow(const QString& objectId, const TextBoxGeometry& geometry, const GestureToken& token)
{
    if (!geometry.unscaled)
        return;
    const ResolvedBody& body = *geometry.body;
    const render::BodyLayout& layout = *geometry.layout;
    const ResolvedBodyProps& props = body.props;
    double needed = layout.contentHeight();
    // Text in columns needs less height than in one, and how much depends on where the lines break
    // between columns. The height is found by halving: too low if a line reaches below the bottom
    // inset, otherwise a new upper bound. From 400 points, 12 rounds bring the interval under 0.1.
    if (props.columns >= 2) {
        double low = 0;
        double high = layout.contentHeight();
        const double bottom = double(props.insetBottom) / kEmu;
        for (int round = 0; round < 24 && high - low > 0.1; ++round) {
            const double middle = (low + high) / 2;
            const auto trial = m_area->layouter()->layoutBody(body, layout.width(), middle, geometry.context);
            bool tooLow = false;
            for (const auto& line : trial->lines())
                tooLow = tooLow || line.top + line.height > middle - bottom + 0.01;
            (tooLow ? low : high) = middle;
        }
        // The upper bound is the last height tried at which the lines fitted, or the content
        // height if none did; the lower bound may cut a line off.
        needed = high;
    }
    // With wrapping on, the width belongs to the user and only the height follows the text. With
    // it off, the widest line sets the width.
    double widthGrowth = 0;
    if (!props.wrap && !layout.lines().empty()) {
        // A line takes its paragraph's margins besides its words: a left-aligned
        // one starts where its margin, indent and bullet put it.
        double widest = 0;
        const auto& placed = layout.placed();
        for (size_t p = 0; p < placed.size(); ++p) {
            const ResolvedParagraphProps* paragraph =
                p < body.paragraphs.size() ? body.paragraphs[p]->props.get() : nullptr;
            // The left position of a centred or right-aligned line depends on the current box
            // width, so it cannot be used to find a new width; for those the paragraph's left
            // margin stands in.
            const bool fromLeft = !paragraph || (!paragraph->rtl && (paragraph->align == ParagraphAlign::left ||
                                                                     paragraph->align == ParagraphAlign::justify));
            const double left = paragraph ? double(paragraph->marginLeft) / kEmu : 0;
            const double right = paragraph ? double(paragraph->marginRight) / kEmu : 0;
            for (const render::PlacedLine& line : placed[p])
                widest = std::max(widest, (fromLeft ? line.line.left : left) + line.line.width + right);
        }
        // The layout's width includes the insets. With a widest line of 100 points, insets of
        // 91440 EMU on both sides and a width of 90, the growth is 100 + 14.4 - 90 = 24.4 points,
        // or 309880 EMU. A negative value narrows the box.
        widthGrowth = (widest + double(props.insetLeft + props.insetRight) / kEmu - layout.width()) * kEmu;
    }
    double heightGrowth = (needed - layout.height()) * kEmu;
    // Lines of vertical text run along the shape's height, so growth measured along the lines
    // belongs to the height and the other to the width.
    if (geometry.vertical)
        std::swap(widthGrowth, heightGrowth);
    // Differences under 64 EMU, about 0.005 points, are rounding noise; acting on them would add a
    // resize to edits that need none.
    if (std::abs(widthGrowth) < 64 && std::abs(heightGrowth) < 64)
        return;

    const auto scene = m_controller.scene();
    const auto object = scene ? scene->objectFor(objectId) : nullptr;
    if (!object)
        return;
    const ObjectFrame& frame = object->frame();
    // The growth may be negative, so each side is held at one point or more.
    const double newWidth = std::max(kEmu, frame.width + widthGrowth);
    const double newHeight = std::max(kEmu, frame.height + heightGrowth);

    const ParagraphAlign align = body.paragraphs.empty() ? ParagraphAlign::left : body.paragraphs.front()->props->align;
    // Gives the distance from the left of the point that must stay in place: half the width for
    // centred text, the full width for right-aligned text, 0 for the rest. Mirroring swaps the two
    // edges. The first paragraph's alignment decides for the whole box.
    const auto side = [align, mirrored = geometry.mirrored](double x) {
        if (align == ParagraphAlign::center)
            return x / 2;
        const bool right = align == ParagraphAlign::right;
        return right != mirrored ? x : 0.0;
    };
    // Columns fill from the top, so text in several columns is treated as anchored there.
    const TextAnchor anchor = props.columns >= 2 ? TextAnchor::top : props.anchor;
    const auto edge = [anchor](double x) {
        return anchor == TextAnchor::middle ? x / 2 : anchor == TextAnchor::bottom ? x : 0.0;
    };
    // The fixed point of a frame of the given size. For vertical text it is worked out in the
    // turned text box, where the height plays the part of the width, and then turned into the
    // shape's frame.
    const auto fixedIn = [&](double w, double h) {
        if (!geometry.vertical)
            return Vec2{side(w), edge(h)};
        const auto rotation = render::ShapeBuilder::verticalTextTransform(props.vertical, w, h);
        const Vec2 local{side(h), edge(w)};
        return rotation ? rotation->apply(local) : local;
    };
    // The new frame is first placed at the origin to see where its fixed point falls, with
    // rotation included; the difference from the old point is the new position. A centred box at x
    // 10 growing from 100 to 140 wide has its point at 60 and then at 70, so it moves to x -10.
    ObjectFrame sized = frame;
    sized.x = 0;
    sized.y = 0;
    sized.width = newWidth;
    sized.height = newHeight;
    const Vec2 oldPoint = Affine::fromFrame(frame).apply(fixedIn(frame.width, frame.height));
    const Vec2 newPoint = Affine::fromFrame(sized).apply(fixedIn(newWidth, newHeight));
    ObjectFrame moved = sized;
    moved.x = oldPoint.x - newPoint.x;
    moved.y = oldPoint.y - newPoint.y;
    const auto grown = object->object()->withFrame(moved.toEmu());
    // Converting back to whole EMU can end in the same frame, and then nothing is committed.
    if (grown == object->object() || *grown == *object->object())
        return;
    // Committed under the edit's own token, so the resize belongs to the gesture that caused it.
    GestureTransaction transaction(m_controller, {objectId}, token);
    GestureTransaction::CommitOptions options;
    options.scopeId = m_controller.scopeId();
    transaction.commit({{objectId, grown}}, EditName::typing, options);
}

} // namespace pellavo::engine
