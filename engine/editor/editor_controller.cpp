/*
 * Keeps the state of one editing session between a document and its view: the shown slide, the
 * selection, the running tool and the caches derived from them. Document events enter through
 * onDocument(), which drops the caches, prunes the selection and raises the revision, while edits
 * go out through GestureTransaction. Selection, hit tests and frames read the snapshot from
 * scene(), which is rebuilt lazily when the document or the slide changes. While m_dragTool is
 * set, deferred actions wait in a queue that empties once the drag ends. Changing the slide or
 * tool, undoing and redoing all call cancelInteraction() first, so a running gesture does not
 * carry on over changed state.
 */
#include "engine/editor/editor_controller.h"

#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/snap/snap_session.h"
#include "engine/editor/tools/tool_factory.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/connector_object.h"
#include "model/resolve/resolver.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

constexpr double kEmuPerPoint = 12700;
// Bounds the walks up parent ids, so a cycle or an overlong chain in the data ends the loop
// instead of hanging it.
constexpr int kMaxParentSteps = 34;

} // namespace

// Options that are left empty get working defaults in the body. The clock is kept as a plain
// pointer, so a caller's clock must outlive the controller.
EditorController::EditorController(DocumentState& document, Options options)
    : m_document(document), m_ids(std::move(options.ids)), m_fragments(std::move(options.fragments)),
      m_readMedia(std::move(options.readMedia)), m_receiveMedia(std::move(options.receiveMedia)),
      m_resolveCache(std::make_shared<ResolveCache>()), m_camera(options.clock ? *options.clock : EditorClock::system())
{
    if (!m_ids)
        m_ids = RandomIdSource::unseeded();
    if (!m_fragments)
        m_fragments = std::make_shared<EditorFragmentStore>();
    m_clock = options.clock ? options.clock : &EditorClock::system();
    // The router takes the clock by dereferencing m_clock, so m_clock has to be set before this
    // line.
    router = std::make_shared<GestureRouter>(*this, *m_clock);
    toolFactory = makeEditorTool;
    keyBindings = EditorKeyboard::defaultBindings(keyFamilyOfThisPlatform());
    // The three listeners capture this; dispose() removes them again, which is why their handles
    // are stored.
    m_documentListener = m_document.addListener([this](const DocumentEvent& event) { onDocument(event); });
    m_viewListener = m_viewOptions.addListener([this] { onViewChanged(); });
    m_cameraListener = camera().addListener([this] { onCamera(); });
    syncGuides(true);
    refreshHistory();
}

EditorController::~EditorController()
{
    dispose();
}

// Can be called early and again from the destructor, because the flag makes later calls return at
// once. Order matters: interaction is cancelled while the tools, listeners and observable values
// still exist, and those are torn down afterwards.
void EditorController::dispose()
{
    if (m_disposed)
        return;
    // Emptied first because cancelInteraction() ends with runDeferred(), which would otherwise run
    // the queued actions during teardown.
    m_deferred.clear();
    cancelInteraction();
    if (router)
        router->dispose();
    // From here on defer(), beginDrag() and onDocument() refuse work, and selectTool() no longer
    // creates a tool.
    m_disposed = true;
    m_tableEditing = nullptr;
    // The map is swapped out before the loop, so a waiter that touches m_idleWaiters cannot
    // disturb the iteration. Each waiter is told false.
    for (auto& [key, waiter] : std::exchange(m_idleWaiters, {}))
        waiter(false);
    m_tool.reset();
    m_selectTool.reset();
    m_document.removeListener(m_documentListener);
    m_viewOptions.removeListener(m_viewListener);
    camera().removeListener(m_cameraListener);
    animator().stop();
    camera().dispose();
    m_intents.dispose();
    m_overlay.dispose();
    m_slideId.dispose();
    m_selection.dispose();
    m_summary.dispose();
    m_history.dispose();
    m_zoom.dispose();
    m_cursor.dispose();
    m_toolSpec.dispose();
    m_viewOptions.dispose();
    m_guides.dispose();
    m_activeIds.dispose();
    m_revision.dispose();
}

// --- Document ------------------------------------------------------------------------

void EditorController::onDocument(const DocumentEvent& event)
{
    // A save changes what the file holds, not what is shown.
    if (m_disposed || event.kind == DocumentEventKind::saved)
        return;
    syncGuides(false);
    // Must come before the selection work below, which asks scene() for the objects of the new
    // document state.
    dropCaches();
    switch (event.kind) {
    case DocumentEventKind::reset:
        cancelInteraction();
        m_selection.set(EditorSelection{});
        m_resolveCache->clear();
        break;
    case DocumentEventKind::undone:
    case DocumentEventKind::redone:
        // The anchor holds the selection that belongs to the history step. If it names no slide or
        // the shown one, it is applied now; otherwise it waits in m_pendingAnchor until setSlide()
        // opens that slide.
        if (event.anchor) {
            if (!event.anchor->slideId || event.anchor->slideId == m_slideId.value())
                selectIds(QStringList(event.anchor->selectedIds.begin(), event.anchor->selectedIds.end()));
            else
                m_pendingAnchor = event.anchor;
        }
        break;
    case DocumentEventKind::applied:
    case DocumentEventKind::saved: break;
    }
    // The state before the event is passed along so that a scope whose group was just deleted or
    // ungrouped can fall back to the nearest surviving parent group.
    m_selection.set(prune(m_selection.value(), &event.before));
    if (m_overlay.marked() && !scene()->objectFor(*m_overlay.marked()))
        m_overlay.mark(std::nullopt);
    refreshSummary();
    refreshHistory();
    followSlideBox();
    // Raised last, so whoever reacts to the revision finds selection, summary, history and slide
    // box already up to date.
    m_revision.set(m_revision.value() + 1);
}

void EditorController::dropCaches()
{
    m_scene.reset();
    dropFrameCache();
}

// Clearing the scene key is enough to force a new computation, since scene() does not return null
// and so cannot match the emptied key.
void EditorController::dropFrameCache()
{
    m_frameCache.reset();
    m_frameCacheScene.reset();
    m_frameCacheSelection.reset();
}

void EditorController::refreshHistory()
{
    m_history.set(EditorHistory{m_document.lastUndoRecord(), m_document.lastRedoRecord()});
}

// Without a root entity the previous guides stay in place. The constructor passes force to publish
// the guides once whatever the stored address is.
void EditorController::syncGuides(bool force)
{
    const auto root = m_document.current().find<DocumentRoot>(Presentation::rootId());
    if (!root)
        return;
    const void* guides = &root->guides();
    // The list is compared by identity: an edit that leaves the root alone costs nothing.
    if (!force && guides == m_syncedGuides)
        return;
    m_syncedRoot = root; // keeps the list's address from being reused
    m_syncedGuides = guides;
    m_guides.set(EditorGuides::of(root->guides()));
}

// Returns a shared snapshot. Callers that loop over it keep their own pointer, so a cache drop in
// the middle of their work does not destroy the scene they are reading.
std::shared_ptr<const EditorScene> EditorController::scene()
{
    if (!m_scene || !m_scene->presentation().sameAs(m_document.current())
        || m_scene->containerId() != m_slideId.value()) {
        // Objects deleted since (a slide removed, a box cut) leave their entries
        // behind; they go once the cache has doubled, so it keeps about what the
        // current deck holds however long the session.
        if (m_resolveCache->size() >= m_resolveSweepAt) {
            m_resolveCache->removeMissing(m_document.current());
            // Waiting for the size to double spreads the cost of sweeping. If 600 entries survive,
            // the next sweep happens at 1200, or at kFirstResolveSweep if that is larger.
            m_resolveSweepAt = std::max(kFirstResolveSweep, 2 * m_resolveCache->size());
        }
        m_scene = std::make_shared<const EditorScene>(m_document.current(), m_slideId.value(), m_resolveCache);
    }
    return m_scene;
}

// --- Slide and view --------------------------------------------------------------------

void EditorController::setSlide(const std::optional<QString>& slideId)
{
    if (slideId == m_slideId.value())
        return;
    cancelInteraction();
    dropCaches();
    m_slideId.set(slideId);
    m_selection.set(EditorSelection{});
    m_overlay.mark(std::nullopt);
    refreshSummary();
    // Taken out whichever slide is opened, so an anchor meant for another slide is dropped here
    // and does not come back on a later visit.
    const auto anchor = std::exchange(m_pendingAnchor, std::nullopt);
    if (anchor && anchor->slideId == slideId)
        selectIds(QStringList(anchor->selectedIds.begin(), anchor->selectedIds.end()));
    followSlideBox();
    // Runs after followSlideBox(), so the fit is worked out from the new slide's box, and only
    // once the viewport size is known.
    if (camera().viewportKnown() && m_camera.fitMode())
        animator().jumpTo(m_camera.fitPose());
    m_revision.set(m_revision.value() + 1);
}

void EditorController::followSlideBox()
{
    m_camera.setSlideBox(scene()->slideBox().toPoints());
}

void EditorController::onViewChanged()
{
    dropFrameCache();
    m_camera.setRulers(m_viewOptions.value().rulers);
}

void EditorController::onCamera()
{
    m_zoom.set(camera().zoom());
    // Handles are laid out in view pixels.
    dropFrameCache();
    followDragOnCamera();
}

// --- Selection -----------------------------------------------------------------------------

EditorSelection EditorController::prune(const EditorSelection& selection, const Presentation* previous)
{
    const auto current = scene();
    const Presentation& presentation = current->presentation();
    const QString slide = m_slideId.value().value_or(QString());
    std::optional<QString> scope = selection.scopeId;
    // Climbs from the stored scope to the nearest group that still exists. Say group G inside
    // group H is ungrouped: G is missing from the scene, its entry in previous names H as parent,
    // and H becomes the scope, so former children of G that now sit in H stay selected.
    for (int step = 0; scope && step < kMaxParentSteps; ++step) {
        const auto object = current->objectFor(*scope);
        if (object && object->object()->type() == ObjectType::group)
            break;
        EntityRef entity = presentation[*scope];
        if (!entity && previous)
            entity = (*previous)[*scope]; // deleted or ungrouped: its parent may survive
        const SlideObject* slideObject = entity ? slideObjectOf(*entity) : nullptr;
        // An object without a parent, or lying directly on the slide, has no group above it, so
        // the climb ends at slide level.
        if (!slideObject || slideObject->base().parentId.isEmpty() || slideObject->base().parentId == slide)
            scope.reset();
        else
            scope = slideObject->base().parentId;
    }
    // The loop can also stop at its step limit with an id that is not a group, so the result is
    // checked once more.
    if (scope) {
        const auto object = current->objectFor(*scope);
        if (!object || object->object()->type() != ObjectType::group)
            scope.reset();
    }
    const QString container = scope ? *scope : slide;
    EditorSelection pruned{scope, {}};
    QSet<QString> seen;
    for (const QString& id : selection.ids) {
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const auto object = current->objectFor(id);
        if (object && object->object()->base().parentId == container)
            pruned.ids.push_back(id);
    }
    return pruned;
}

// The usual way to change the selection. Input is pruned first, so callers may pass stale or
// duplicate ids, and a result equal to the current selection changes nothing.
void EditorController::setSelection(const EditorSelection& selection)
{
    const EditorSelection pruned = prune(selection);
    if (pruned == m_selection.value())
        return;
    dropFrameCache();
    m_selection.set(pruned);
    // An object that becomes selected loses its overlay mark.
    if (m_overlay.marked() && pruned.contains(*m_overlay.marked()))
        m_overlay.mark(std::nullopt);
    refreshSummary();
}

void EditorController::select(const QStringList& ids, const std::optional<QString>& scopeId)
{
    setSelection(EditorSelection{scopeId, ids});
}

// Takes the scope from the first id that still exists. Ids with a different parent are then
// dropped by prune(). If none exists, the selection becomes empty but the current scope is kept.
void EditorController::selectIds(const QStringList& ids)
{
    const auto current = scene();
    for (const QString& id : ids) {
        if (const auto object = current->objectFor(id)) {
            const QString& parent = object->object()->base().parentId;
            std::optional<QString> scope;
            if (parent != m_slideId.value().value_or(QString()))
                scope = parent;
            setSelection(EditorSelection{scope, ids});
            return;
        }
    }
    setSelection(EditorSelection{scopeId(), {}});
}

// Covers the children of the current scope only, leaving out hidden and locked ones.
void EditorController::selectAll()
{
    const auto current = scene();
    QStringList ids;
    for (const QString& id : current->childIds(scopeId())) {
        const auto object = current->objectFor(id);
        if (object && !object->hidden() && !object->locked())
            ids.push_back(id);
    }
    setSelection(EditorSelection{scopeId(), ids});
}

void EditorController::deselect()
{
    setSelection(EditorSelection{scopeId(), {}});
}

// An id that is not a child of the current scope is added here but removed again by prune(), so
// toggling does not mix levels.
void EditorController::toggleSelected(const QString& id)
{
    EditorSelection next = m_selection.value();
    if (next.ids.contains(id))
        next.ids.removeAll(id);
    else
        next.ids.push_back(id);
    setSelection(next);
}

// Leaves one level, or every level when all is set. Going up one level selects the group just
// left: from scope G inside H the result is scope H with G selected.
void EditorController::exitGroup(bool all)
{
    const std::optional<QString> scope = scopeId();
    if (!scope)
        return;
    if (all) {
        setSelection(EditorSelection{});
        return;
    }
    std::optional<QString> parentScope;
    const EntityRef group = m_document.current()[*scope];
    if (const SlideObject* object = group ? slideObjectOf(*group) : nullptr) {
        const QString& parent = object->base().parentId;
        if (!parent.isEmpty() && parent != m_slideId.value().value_or(QString()))
            parentScope = parent;
    }
    setSelection(EditorSelection{parentScope, {*scope}});
}

// Needs exactly one selected object. A group is entered with its first visible child selected, or
// with nothing selected if it has none; other objects are passed to activate().
bool EditorController::enterGroup()
{
    const EditorSelection& current = m_selection.value();
    if (current.ids.size() != 1)
        return false;
    const auto object = scene()->objectFor(current.ids.first());
    if (!object)
        return false;
    if (object->object()->type() != ObjectType::group)
        return activate(object->id());
    const QStringList children = scene()->visibleChildIds(object->id());
    enterScope(object->id(), children.isEmpty() ? std::nullopt : std::optional<QString>(children.first()));
    return true;
}

// Maps the object's type to an editing mode. Returns false for missing or locked objects and for
// types without a mode, such as groups and connectors.
bool EditorController::activate(const QString& objectId, const std::optional<Vec2>& at)
{
    const auto object = scene()->objectFor(objectId);
    if (!object || object->locked())
        return false;
    EditorActivationKind kind;
    switch (object->object()->type()) {
    case ObjectType::shape: kind = EditorActivationKind::text; break;
    case ObjectType::table: kind = EditorActivationKind::table; break;
    case ObjectType::chart: kind = EditorActivationKind::chart; break;
    case ObjectType::diagram: kind = EditorActivationKind::diagram; break;
    case ObjectType::media: kind = EditorActivationKind::media; break;
    case ObjectType::image: kind = EditorActivationKind::crop; break;
    default: return false;
    }
    const EditorActivation activation{objectId, kind, at};
    // The hook is asked first; if it accepts, onActivate is not called.
    if (activationHook && activationHook(activation))
        return true;
    if (onActivate)
        onActivate(activation);
    return true;
}

void EditorController::enterScope(const QString& groupId, const std::optional<QString>& childId)
{
    const auto group = scene()->objectFor(groupId);
    if (!group || group->object()->type() != ObjectType::group)
        return;
    setSelection(EditorSelection{groupId, childId ? QStringList{*childId} : QStringList{}});
}

// The selected ids an edit may touch, with locked objects left out and selection order kept.
QStringList EditorController::editableIds()
{
    const auto current = scene();
    QStringList ids;
    for (const QString& id : m_selection.value().ids) {
        const auto object = current->objectFor(id);
        if (object && !object->locked())
            ids.push_back(id);
    }
    return ids;
}

// Condenses the selection into flags. With four objects selected and one of them locked, unlocked
// is 3, so anyLocked, anyUnlocked, multiple and threeUnlocked are true and allLocked is false.
void EditorController::refreshSummary()
{
    const auto current = scene();
    const EditorSelection& selection = m_selection.value();
    SelectionSummary summary;
    int locked = 0;
    for (const QString& id : selection.ids) {
        const auto object = current->objectFor(id);
        if (!object)
            continue;
        ++summary.count;
        const ObjectType type = object->object()->type();
        summary.types.insert(type);
        summary.hasGroup = summary.hasGroup || type == ObjectType::group;
        locked += object->locked() ? 1 : 0;
    }
    // An entered group with nothing selected still reports inGroup. With neither objects nor
    // scope, the summary keeps its default values.
    if (summary.count > 0 || selection.scopeId) {
        const int unlocked = summary.count - locked;
        summary.inGroup = selection.scopeId.has_value();
        summary.anyLocked = locked > 0;
        summary.allLocked = summary.count > 0 && unlocked == 0;
        summary.multiple = summary.count >= 2;
        summary.anyUnlocked = unlocked > 0;
        summary.threeUnlocked = unlocked >= 3;
        summary.singleShape = summary.count == 1 && summary.types.count(ObjectType::shape) == 1;
    }
    m_summary.set(summary);
}

// The cache is valid when both scene and selection match. The stored frame is not tested itself,
// because an empty frame is a legitimate cached answer.
std::optional<SelectionFrame> EditorController::selectionFrame()
{
    const auto current = scene();
    if (m_frameCacheScene == current && m_frameCacheSelection == m_selection.value())
        return m_frameCache;
    m_frameCache = SelectionFrame::of(*current, m_selection.value());
    m_frameCacheScene = current;
    m_frameCacheSelection = m_selection.value();
    return m_frameCache;
}

// --- Hit tests ------------------------------------------------------------------------------

double EditorController::hitTolerance(PointerKind kind) const
{
    // Dividing by zoom keeps the reach constant on screen while the slide distance shrinks. At
    // zoom 2 a mouse gets 12700 / 2 * 4 = 25400 EMU, a touch 12700 / 2 * 10 = 63500 EMU.
    return kEmuPerPoint / viewport().zoom * (kind == PointerKind::touch ? 10 : 4);
}

std::optional<SceneHit> EditorController::hitAt(PointerKind kind, double x, double y)
{
    return scene()->hitTest(viewport().toSlide(x, y), hitTolerance(kind), scopeId());
}

// Looks inside the entered group first and then on the whole slide. A hit outside leaves the
// group; a miss everywhere leaves it only when leaveScope is set. Leaving goes through
// exitGroup(true), which also clears the selection.
std::optional<SceneHit> EditorController::hitForTool(const ToolPoint& point, bool leaveScope)
{
    auto hit = hitAt(point.kind, point.x, point.y);
    if (hit || !scopeId())
        return hit;
    auto outside = scene()->hitTest(viewport().toSlide(point.x, point.y), hitTolerance(point.kind), std::nullopt);
    if (!outside && !leaveScope)
        return std::nullopt;
    exitGroup(true);
    return outside;
}

// --- Gestures and edits ------------------------------------------------------------------------

std::unique_ptr<GestureTransaction> EditorController::beginGesture(const QSet<QString>& movingIds)
{
    endKeyBurst();
    m_activeIds.set(activeIdsFor(movingIds));
    return std::make_unique<GestureTransaction>(*this, m_selection.value().ids);
}

// Extends the moving ids with the connectors attached to them, since those change shape along with
// the objects. An end also counts as attached when a group around its object is moving.
QSet<QString> EditorController::activeIdsFor(const QSet<QString>& ids)
{
    const auto current = scene();
    const EntityRef& container = current->container();
    if (!container || ids.isEmpty())
        return ids;
    const Presentation& presentation = current->presentation();
    const auto attached = [&](const std::optional<ConnectorEnd>& end) {
        if (!end)
            return false;
        if (ids.contains(end->objectId))
            return true;
        for (const QString& ancestor : presentation.groupChainIdsOf(end->objectId)) {
            if (ids.contains(ancestor))
                return true;
        }
        return false;
    };
    QSet<QString> result = ids;
    for (const auto& object : presentation.objectsUnder(*container)) {
        if (object->type() != ObjectType::connector)
            continue;
        const auto& connector = static_cast<const ConnectorObject&>(*object);
        if (!attached(connector.start()) && !attached(connector.end()))
            continue;
        // The connector's top-level object moves with the gesture.
        QString top = connector.id();
        QString id = connector.id();
        bool reached = false;
        for (int step = 0; step < kMaxParentSteps; ++step) {
            const EntityRef entity = presentation[id];
            const SlideObject* walked = entity ? slideObjectOf(*entity) : nullptr;
            if (!walked)
                break;
            if (walked->base().parentId == container->id()) {
                top = id;
                reached = true;
                break;
            }
            id = walked->base().parentId;
        }
        result.insert(reached ? top : connector.id());
    }
    return result;
}

// Sets the selection without prune() or refreshSummary(), so ids and scope are taken as given.
// settle() does both steps.
void EditorController::setGestureSelection(const QStringList& ids, const QSet<QString>& movingIds,
                                           const std::optional<QString>& scopeId)
{
    m_activeIds.set(activeIdsFor(movingIds));
    const EditorSelection next{scopeId, ids};
    if (next != m_selection.value()) {
        dropFrameCache();
        m_selection.set(next);
    }
}

// Runs an edit in one go as its own transaction, ending any key burst or drag beforehand.
bool EditorController::commitEdit(const EntityEdits& entities, const ChangeName& name, const QSet<QString>& moving,
                                  const std::optional<QStringList>& selectAfter)
{
    endKeyBurst();
    if (m_dragTool)
        cancelInteraction();
    // Read before the commit, because the resulting document event can prune the selection and
    // change its scope.
    const std::optional<QString> scope = scopeId();
    GestureTransaction transaction(*this, m_selection.value().ids);
    const bool done = transaction.commit(entities, name, {moving, scope, selectAfter});
    transaction.end();
    if (done && selectAfter)
        select(*selectAfter, scope);
    return done;
}

// Ids that are no slide objects in the current document are skipped, and the change name counts
// only the rest: three frames with one missing object give a count of 2. Returns false when
// nothing is left.
bool EditorController::setFrames(const std::vector<std::pair<QString, ObjectFrame>>& frames, EditName code,
                                 const GestureToken& keyGesture)
{
    const Presentation& current = m_document.current();
    EntityEdits entities;
    QSet<QString> moving;
    for (const auto& [id, frame] : frames) {
        const auto object = entityCast<SlideObject>(current.find(EntityFilter::slideObject(), id));
        if (!object)
            continue;
        entities.emplace_back(id, object->withFrame(frame.toEmu()));
        moving.insert(id);
    }
    if (entities.empty())
        return false;
    const ChangeName name(code, int(entities.size()));
    if (!keyGesture)
        return commitEdit(entities, name, moving);
    // Avoids commitEdit() here, whose endKeyBurst() would drop the token and seal the history on
    // every key repeat.
    GestureTransaction transaction(*this, m_selection.value().ids, keyGesture);
    return transaction.commit(entities, name, {moving, scopeId(), std::nullopt});
}

// Repeats of the same held key action get the same token. A different action ends the burst and
// starts a new token; a key that is not held ends it and gets none, which sends setFrames() down
// its single-edit path.
GestureToken EditorController::keyGestureToken(EditName code, bool held)
{
    if (!held) {
        endKeyBurst();
        return nullptr;
    }
    if (m_keyGestureName != code)
        endKeyBurst();
    // Set after endKeyBurst(), which clears the name.
    m_keyGestureName = code;
    if (!m_keyGestureToken)
        m_keyGestureToken = newGestureToken();
    return m_keyGestureToken;
}

// Seals the history only if a burst was open, so calling it before any edit is cheap and does
// nothing otherwise.
void EditorController::endKeyBurst()
{
    if (!m_keyGestureToken)
        return;
    m_keyGestureToken.reset();
    m_keyGestureName.reset();
    m_document.sealHistory();
}

// The burst is closed and the gesture cancelled before the document steps back. Returns whether
// there was a step to undo.
bool EditorController::undo()
{
    endKeyBurst();
    cancelInteraction();
    return m_document.undo().has_value();
}

bool EditorController::redo()
{
    endKeyBurst();
    cancelInteraction();
    return m_document.redo().has_value();
}

void EditorController::reportProblem(const std::exception& error)
{
    if (onProblem)
        onProblem(error);
}

// Returns to rest after a gesture: clears active ids and overlay, stops edge scrolling, and brings
// the selection and summary in line with the scene.
void EditorController::settle()
{
    if (!m_activeIds.value().isEmpty())
        m_activeIds.set({});
    m_overlay.clear();
    m_camera.stopEdgeScroll();
    m_selection.set(prune(m_selection.value()));
    refreshSummary();
}

// Stops whatever is under way but keeps the chosen tool. The router is reset first, then the drag,
// then the tools.
void EditorController::cancelInteraction()
{
    if (router)
        router->reset();
    if (m_dragTool)
        cancelDrag();
    m_panning = false;
    // cancelDrag() has already emptied m_dragTool, so a tool is found here only if something it
    // ran, such as a deferred action, began another drag.
    if (auto former = std::exchange(m_dragTool, nullptr))
        former->deactivate();
    if (m_tool)
        m_tool->deactivate();
    // The select tool can be active while another tool is chosen. When both are the same object,
    // deactivate() above has dealt with it.
    if (m_selectTool && m_selectTool != m_tool && m_selectTool->active())
        m_selectTool->cancel();
    animator().stop();
    updateCursor();
    runDeferred();
}

// Runs the action at once when no drag is going on; otherwise it is queued, and the queue runs in
// order of arrival.
void EditorController::defer(std::function<void()> action)
{
    if (m_disposed || !action)
        return;
    if (m_dragTool) {
        m_deferred.push_back(std::move(action));
        return;
    }
    action();
}

void EditorController::runDeferred()
{
    // Conditions are checked again on each round because an action may start a drag or dispose the
    // controller. Each action is removed before it runs, so a nested call does not run it twice.
    while (!m_disposed && !m_dragTool && !m_deferred.empty()) {
        auto action = std::move(m_deferred.front());
        m_deferred.pop_front();
        action();
    }
}

// Picks by priority: a hand that is panning, an active drag, the temporary hand, then the base
// cursor.
void EditorController::updateCursor(std::optional<EditorCursor> hover)
{
    const bool hand = m_temporaryHand || m_toolSpec.value().kind == EditorToolKind::hand;
    if (m_panning && hand) {
        m_cursor.set(EditorCursor::grabbing);
    } else if (m_dragTool && m_dragTool->active()) {
        m_cursor.set(m_dragTool->cursor());
    } else if (!m_temporaryHand) {
        // The hover cursor is remembered, so later calls without one restore it. A hover reported
        // while a higher priority applies is ignored.
        if (hover)
            m_baseCursor = *hover;
        m_cursor.set(m_baseCursor);
    } else {
        m_cursor.set(EditorCursor::grab);
    }
}

// --- Tools ---------------------------------------------------------------------------

std::shared_ptr<EditorTool> EditorController::selectTool()
{
    if (!m_selectTool && toolFactory && !m_disposed)
        m_selectTool = toolFactory(*this, EditorToolSpec{});
    return m_selectTool;
}

std::shared_ptr<EditorTool> EditorController::currentTool()
{
    if (!m_tool)
        m_tool = selectTool();
    return m_tool;
}

// A selection tool reuses the shared instance; other kinds get a new one for each change of spec.
void EditorController::setTool(const EditorToolSpec& spec)
{
    if (spec == m_toolSpec.value())
        return;
    const bool targeted = spec.kind == EditorToolKind::crop || spec.kind == EditorToolKind::editPoints;
    // Checked before anything is cancelled, so a rejected spec leaves the current tool and gesture
    // untouched.
    if (targeted && !spec.targetId)
        throw std::invalid_argument("the crop and edit-points tools need a target object");
    cancelInteraction();
    if (spec.kind == EditorToolKind::select)
        m_tool = selectTool();
    else
        m_tool = toolFactory && !m_disposed ? toolFactory(*this, spec) : nullptr;
    m_overlay.mark(std::nullopt);
    m_overlay.setSite(std::nullopt);
    m_toolSpec.set(spec);
    // Called after m_toolSpec is set, so the tool already finds itself current.
    if (m_tool)
        m_tool->shown();
    m_baseCursor = baseCursorOf(spec.kind);
    updateCursor();
}

void EditorController::beginDrag(std::shared_ptr<EditorTool> tool)
{
    if (m_disposed || !tool)
        return;
    m_dragTool = std::move(tool);
    updateCursor();
}

// For a drag that finished by itself: the tool is released without cancel(), and the deferred
// actions run.
void EditorController::endDrag()
{
    if (!m_dragTool)
        return;
    m_dragTool.reset();
    m_camera.stopEdgeScroll();
    updateCursor();
    runDeferred();
}

void EditorController::cancelDrag()
{
    // m_dragTool is emptied before cancel(), so if the tool calls endDrag() from there, that call
    // returns at once.
    auto former = std::exchange(m_dragTool, nullptr);
    m_camera.stopEdgeScroll();
    if (former && former->active())
        former->cancel();
    updateCursor();
    runDeferred();
}

// Leaves m_toolSpec alone, so the chosen tool is still in place when the hand is switched off.
void EditorController::setTemporaryHand(bool on)
{
    if (m_temporaryHand == on)
        return;
    m_temporaryHand = on;
    updateCursor();
}

void EditorController::beginPan()
{
    m_panning = true;
    updateCursor();
}

// Hands the release velocity to the animator, which keeps the view gliding after the pan.
void EditorController::endPan(double vx, double vy)
{
    m_panning = false;
    animator().startInertia(vx, vy);
    updateCursor();
}

// Built from the scene, view options and guides as they are at the call.
std::optional<SnapSession> EditorController::snapSession(const QStringList& movingIds,
                                                         const std::optional<QString>& scopeId)
{
    return SnapSession::forScene(*scene(), movingIds, m_viewOptions.value(), scopeId, m_guides.value());
}

} // namespace pellavo::engine
