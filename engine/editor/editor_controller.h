// The spine of the slide editor: one per open document tab.
//
// It holds the editor's observable state as notifiers (the slide shown, the
// selection and its group scope, a summary of it, the undo and redo labels, the
// zoom, the cursor, the view options, the ruler guides, the ids under a running
// gesture and a revision counter), owns the view mapping and the overlay of marks,
// and follows every event of the document: the scene and selection frame caches
// are dropped, the selection is pruned to what still exists, and the summary and
// history labels are refreshed. Every edit it makes goes through a
// GestureTransaction, so each gesture or command is one undo step with the glued
// connectors and the enclosing group kept in step.
//
// Interface thread only; listeners run synchronously inside the call that changed
// something, so the document listener has run before an apply returns.
#pragma once

#include "engine/editor/editor_command.h"
#include "engine/editor/editor_cursor.h"
#include "engine/editor/editor_inner_mode.h"
#include "engine/editor/editor_tool.h"
#include "engine/editor/editor_values.h"
#include "engine/editor/editor_viewport.h"
#include "engine/editor/gesture_transaction.h"
#include "engine/editor/notifier.h"
#include "engine/editor/selection_frame.h"
#include "engine/input/editor_keyboard.h"
#include "engine/input/gesture_intents.h"
#include "engine/input/gesture_router.h"
#include "engine/input/input_profile.h"
#include "engine/input/pointer_kind.h"
#include "engine/viewport/camera_control.h"
#include "model/document/undo_history.h"
#include "model/geometry/object_frame.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
struct ConnectorEnd;
class Change;
class DocumentState;
struct ChartData;
enum class ChartType : uint8_t;
class MediaItem;
class PathData;
class Presentation;
class SlideObject;
struct FreeformShape;
enum class AlignMode : uint8_t;
struct ArrangeUnit;
enum class DistributeAxis : uint8_t;
class RandomIdSource;
class ResolveCache;
struct DocumentEvent;
} // namespace pellavo::model

namespace pellavo::engine {

class EditorClipboardPort;
class EditorScene;
class EditorTool;
class GestureRouter;
class SnapSession;
struct ObjectFragment;
struct AdjustHandleHit;
struct SceneHit;

// An icon chosen in the icon picker: its name and its drawing on a 24-unit grid.
struct SlideIcon {
    QString name;
    std::shared_ptr<const model::PathData> path;
};

// What the workspace hands an editor; absent parts are made by the controller.
struct EditorControllerOptions {
    std::shared_ptr<EditorFragmentStore> fragments{}; // a new empty store when absent
    std::shared_ptr<model::RandomIdSource> ids{};     // an unseeded source when absent
    std::function<std::optional<QByteArray>(const QString& mediaId)> readMedia{}; // none: the read failed
    std::function<void(const QStringList& mediaIds)> receiveMedia{};
    EditorClock* clock = nullptr; // the camera's timers; the system clock when absent
};

class EditorController : public GestureTarget {
public:
    using Options = EditorControllerOptions;

    explicit EditorController(model::DocumentState& document, Options options = {});
    ~EditorController() override;
    EditorController(const EditorController&) = delete;
    EditorController& operator=(const EditorController&) = delete;

    // The document and the services the editor draws on.
    [[nodiscard]] model::DocumentState& document() const { return m_document; }
    [[nodiscard]] model::RandomIdSource& idSource() const { return *m_ids; }
    [[nodiscard]] EditorFragmentStore& fragments() const { return *m_fragments; }
    [[nodiscard]] const std::shared_ptr<model::ResolveCache>& resolveCache() const { return m_resolveCache; }
    [[nodiscard]] const EditorViewport& viewport() const { return m_camera.viewport(); }
    [[nodiscard]] SlideCamera& camera() { return m_camera.camera(); }
    [[nodiscard]] CameraAnimator& animator() { return m_camera.animator(); }
    // Zoom, fit, pan and navigation of the view.
    [[nodiscard]] CameraControl& cameraControl() { return m_camera; }
    [[nodiscard]] IntentSource& intents() { return m_intents; }
    [[nodiscard]] const InputProfile& profile() const { return m_profile; }
    // The editor area's profile (the controller starts with the standard one).
    void applyProfile(const InputProfile& profile)
    {
        m_profile = profile;
        if (router)
            router->setProfile(profile);
    }
    [[nodiscard]] EditorOverlay& overlay() { return m_overlay; }

    // Published state.
    [[nodiscard]] Notifier<std::optional<QString>>& slideId() { return m_slideId; }
    [[nodiscard]] Notifier<EditorSelection>& selection() { return m_selection; }
    [[nodiscard]] Notifier<SelectionSummary>& summary() { return m_summary; }
    [[nodiscard]] Notifier<EditorHistory>& history() { return m_history; }
    [[nodiscard]] Notifier<double>& zoom() { return m_zoom; }
    [[nodiscard]] Notifier<EditorCursor>& cursor() { return m_cursor; }
    [[nodiscard]] Notifier<EditorViewOptions>& viewOptions() { return m_viewOptions; }
    [[nodiscard]] Notifier<EditorGuides>& guides() { return m_guides; }
    [[nodiscard]] Notifier<QSet<QString>>& activeIds() { return m_activeIds; }
    [[nodiscard]] Notifier<int64_t>& revision() { return m_revision; }

    // Host callbacks. onProblem hears of edits the document refused.
    std::function<void(const std::exception& error)> onProblem;
    std::function<void(const EditorContextMenuRequest& request)> onContextMenu;
    std::function<void(int step)> onStepSlide;
    // Takes activations first (the text and table editors install it); true when it
    // handled one. What it leaves goes to onActivate (chart, diagram and media
    // editors, cropping).
    std::function<bool(const EditorActivation& activation)> activationHook;
    std::function<void(const EditorActivation& activation)> onActivate;
    // Custom key bindings of the editor area.
    EditorKeyboard::Bindings keyBindings;
    // Slots of the parts that arrive with the editor area, the tools and the
    // clipboard; the controller works without them (no factory: no tool).
    std::shared_ptr<GestureRouter> router;
    EditorToolFactory toolFactory;
    std::shared_ptr<EditorClipboardPort> clipboard;
    // Per-editor companions made on first use (text editing, table editing), by
    // name; they go with the controller and must not reach back into it then.
    std::map<QString, std::shared_ptr<void>> companions;
    // The inner mode that hears pointer and key input before the tools (table
    // editing); owned by its companion slot, none while no table is selected.
    [[nodiscard]] EditorInnerMode* tableEditing() const { return m_tableEditing; }
    void setTableEditing(EditorInnerMode* mode) { m_tableEditing = m_disposed ? nullptr : mode; }
    // The editor area's picture of copied objects for the clipboard (selectionPicture
    // over its painter); copies carry no picture without it.
    std::function<std::function<std::optional<QByteArray>()>(const QStringList& rootIds)> clipboardPicture;

    // --- Tools -------------------------------------------------------------------------
    [[nodiscard]] Notifier<EditorToolSpec>& toolSpec() { return m_toolSpec; }
    // Chooses the tool of spec; the spec already chosen changes nothing, so a running
    // drag survives. Otherwise the running interaction is cancelled first. A crop or
    // edit-points spec without a target is refused with std::invalid_argument.
    void setTool(const EditorToolSpec& spec);
    // The current tool: the select tool until another is chosen.
    [[nodiscard]] std::shared_ptr<EditorTool> currentTool();
    // One per controller, made on first request and kept across switches.
    [[nodiscard]] std::shared_ptr<EditorTool> selectTool();
    // The tool owning the running pointer drag, or none.
    [[nodiscard]] const std::shared_ptr<EditorTool>& dragTool() const { return m_dragTool; }
    // A pointer drag begins on tool: actions deferred from now on wait for its end.
    void beginDrag(std::shared_ptr<EditorTool> tool);
    // The drag ended normally: the deferred actions run.
    void endDrag();
    // The router dropped the primary pointer during a drag: its gesture is reverted.
    void cancelDrag();
    // The space bar held without modifiers turns any tool into a hand for a while.
    void setTemporaryHand(bool on);
    [[nodiscard]] bool temporaryHand() const { return m_temporaryHand; }
    void beginPan();
    // The pan ends with a release velocity in view points per second: fast enough,
    // the camera glides on.
    void endPan(double vx, double vy);
    [[nodiscard]] bool panning() const { return m_panning; }

    // --- Slide and view ---------------------------------------------------------
    // Shows another slide (or layout or master): the running interaction ends, the
    // selection empties, a pending undo anchor of that slide is selected.
    void setSlide(const std::optional<QString>& slideId);
    // The editor area's size in view pixels; the first positive size, and every
    // later one while the view follows the slide, fits the slide.
    void setViewSize(double width, double height) { m_camera.setViewportSize(width, height); }
    void setViewOptions(const EditorViewOptions& options) { m_viewOptions.set(options); }

    // The scene of the shown container at the current revision, made on first
    // request and kept until either changes.
    [[nodiscard]] std::shared_ptr<const EditorScene> scene();

    // --- Selection and group scope ----------------------------------------------
    [[nodiscard]] const std::optional<QString>& scopeId() const { return m_selection.value().scopeId; }
    // The selection with its scope moved up to the nearest group that still exists
    // and only the ids (once each) whose parent is that scope. A scope deleted by
    // the last edit climbs through its parents in previous, the revision before it.
    [[nodiscard]] EditorSelection prune(const EditorSelection& selection,
                                        const model::Presentation* previous = nullptr);
    // The one way the selection changes: pruned, published when different.
    void setSelection(const EditorSelection& selection);
    void select(const QStringList& ids, const std::optional<QString>& scopeId);
    // Selects ids in the scope of the first of them found on the shown slide.
    void selectIds(const QStringList& ids);
    // The visible, unlocked children of the scope; the scope stays.
    void selectAll();
    void deselect();
    void toggleSelected(const QString& id);
    // Leaves the scope: its group becomes the selection one level up; with all, the
    // selection empties at the slide's top level.
    void exitGroup(bool all = false);
    // With one selected group: it becomes the scope, its first visible child
    // selected. Another single object is activated for inner editing instead;
    // false when nothing happened.
    bool enterGroup();
    void enterScope(const QString& groupId, const std::optional<QString>& childId);
    // Offers an object for inner editing by its kind: a shape's text, a table, a
    // chart, a diagram, a medium, a picture's crop. Refused (false) for a locked
    // object or one of any other kind.
    bool activate(const QString& objectId, const std::optional<model::Vec2>& at = std::nullopt);
    // Selected ids whose object exists and is not locked.
    [[nodiscard]] QStringList editableIds();
    void refreshSummary();
    // The frame of the selection, cached per scene and selection; none without one.
    [[nodiscard]] std::optional<SelectionFrame> selectionFrame();

    // --- Hit tests -------------------------------------------------------------------
    // 4 view points (10 for touch) in EMU at the current zoom.
    [[nodiscard]] double hitTolerance(PointerKind kind) const;
    [[nodiscard]] std::optional<SceneHit> hitAt(PointerKind kind, double x, double y);
    // hitAt in the scope; on a miss inside a group the top level is tried, and the
    // group is left when that finds an object or when leaveScope is set.
    [[nodiscard]] std::optional<SceneHit> hitForTool(const ToolPoint& point, bool leaveScope);

    // --- Gestures and edits -----------------------------------------------------------
    // Opens the transaction of a drag over movingIds: the key burst ends and the
    // moving ids with their glued connectors become the active ids.
    [[nodiscard]] std::unique_ptr<GestureTransaction> beginGesture(const QSet<QString>& movingIds);
    // ids with the top-level objects of the connectors glued to them (or to their
    // members).
    [[nodiscard]] QSet<QString> activeIdsFor(const QSet<QString>& ids);
    // While a gesture changes what it moves (a duplicating drag): active ids and the
    // selection are stored directly, without pruning.
    void setGestureSelection(const QStringList& ids, const QSet<QString>& movingIds,
                             const std::optional<QString>& scopeId);
    // One edit as one undo step, in the current scope; selectAfter is selected when
    // it went through.
    bool commitEdit(const EntityEdits& entities, const model::ChangeName& name, const QSet<QString>& moving = {},
                    const std::optional<QStringList>& selectAfter = std::nullopt);
    // Moves slide objects to frames as one edit; with a key-gesture token every call
    // of the burst joins one step. False when no id names a slide object.
    bool setFrames(const std::vector<std::pair<QString, model::ObjectFrame>>& frames, model::EditName code,
                   const model::GestureToken& keyGesture = nullptr);
    // The token of the running key gesture: held keeps it while code repeats; not
    // held, or another code, ends the burst first.
    [[nodiscard]] model::GestureToken keyGestureToken(model::EditName code, bool held);
    // The next edit starts a new undo step.
    void endKeyBurst();
    bool undo();
    bool redo();
    void reportProblem(const std::exception& error);
    // Ends the marks of a finished gesture and re-prunes the selection.
    void settle();
    // Ends whatever pointer interaction runs, reverting tool gestures, stops the
    // camera and runs the deferred work.
    void cancelInteraction();
    // Runs action now, or when the running drag ends; refused after dispose.
    void defer(std::function<void()> action);
    // Runs the deferred actions in arrival order until a drag begins again.
    void runDeferred();

    // What a drag of movingIds in scopeId snaps to; none when snapping is off.
    [[nodiscard]] std::optional<SnapSession> snapSession(const QStringList& movingIds,
                                                         const std::optional<QString>& scopeId);

    void refreshHistory();
    void syncGuides(bool force = true);
    // Publishes the cursor: grabbing while a hand pans, the drag tool's during its
    // gesture, grab while the space bar is held, else the base cursor (which a hover
    // cursor replaces).
    void updateCursor(std::optional<EditorCursor> hover = std::nullopt);

    // --- Commands ---------------------------------------------------------------------
    // Whether command can run now; nothing runs without a shown slide.
    [[nodiscard]] bool canRun(EditorCommand command);
    // Runs command when it can; false when refused or when it changed nothing.
    bool run(EditorCommand command);
    // Moves the unlocked selected objects so their edges or centres meet: the slide's
    // with alignToSlide or a single object, else the locked ones' box, else their
    // common box. One "alignObjects" step.
    bool align(model::AlignMode mode);
    // Equal gaps between the selected objects; with alignToSlide (or one object) the
    // outermost go to the slide's edges first.
    bool distribute(model::DistributeAxis axis);
    // Turns the unlocked selection about its frame's centre; held key repeats join
    // one step.
    bool rotate(double degrees, bool held = false);
    bool flip(bool horizontal);
    bool reorder(bool forward, bool extreme);
    // Commits a ready change as one step; false for none or an empty change.
    bool commitChange(const std::optional<model::Change>& change, const std::optional<QStringList>& selectAfter);
    // The union of the slide bounds of the ids' leaves (an empty group counts by its
    // own bounds while nothing else was found), slide EMU.
    [[nodiscard]] std::optional<model::Box> boundsOf(const QStringList& ids);
    void zoomToSelection();

    // --- Creation ---------------------------------------------------------------------
    // The size a click or an insert command gives, EMU: a third by a twelfth of the
    // slide for a text box, a fifth of its width for a line, a fifth of its height
    // square for anything else.
    [[nodiscard]] std::pair<int64_t, int64_t> defaultSize(const EditorToolSpec& spec);
    // The object a tool makes at frame (slide EMU), not inserted.
    [[nodiscard]] model::Ref<model::SlideObject> newShape(const EditorToolSpec& spec, const model::ObjectFrame& frame);
    // For the shape, text box, line and connector tools: the new object on top of
    // the slide, not selected; its id.
    std::optional<QString> createFromTool(const EditorToolSpec& spec, const model::ObjectFrame& frame);
    std::optional<QString> drawFreeform(const model::FreeformShape& shape);
    // Leaves any group and inserts the objects, selected.
    bool createObjects(const std::vector<model::Ref<model::SlideObject>>& objects, model::EditName code);
    // Appends the top-level objects to the shown slide with extra entities in one
    // step; refused over the objects-per-slide limit.
    bool insertObjects(const std::vector<model::Ref<model::SlideObject>>& objects,
                       model::EditName code = model::EditName::create, const EntityEdits& extra = {},
                       const std::optional<QStringList>& selectAfter = std::nullopt);
    // A text box holding text, one paragraph per line, centred on at (or the
    // insertion point). Text over the model's character limit is refused before
    // any work on it.
    bool pasteText(const QString& text, const std::optional<model::Vec2>& at = std::nullopt);
    // The view centre on the slide, or the slide centre when the view shows beside it.
    [[nodiscard]] model::Vec2 insertionPoint();
    // A picture of item at its pixel size (96 per inch), shrunk to fit half the
    // slide, centred on at or the insertion point and selected; the item joins the
    // edit when the document lacks it.
    std::optional<QString> insertMedia(const model::Ref<model::MediaItem>& item,
                                       const std::optional<model::Vec2>& at = std::nullopt);
    // A built-in icon (path on a 24-unit grid) a fifth of the slide high at the
    // insertion point, outlined in the first accent colour, selected.
    std::optional<QString> insertIcon(const QString& name, const model::PathData& path);
    // The window's icon picker (a dialog the chrome installs): done hears the chosen
    // icon, or none when the user cancelled.
    std::function<void(std::function<void(std::optional<SlideIcon>)> done)> iconPicker;
    // Asks the picker and hands done its answer; none without a picker.
    void showIconPicker(std::function<void(std::optional<SlideIcon>)> done);
    // The insert-icon command: the picked icon goes in as insertIcon puts it; done
    // hears the new id (none when cancelled, refused or the editor is gone).
    void pickAndInsertIcon(std::function<void(std::optional<QString>)> done = nullptr);
    // A chart of type over data, 60% of the slide and centred on it, selected;
    // none when the slide is full or the data exceeds the chart limits.
    std::optional<QString> insertChart(model::ChartType type, const model::ChartData& data);
    // Selects the picture or shape alone and switches to cropping it or editing its
    // points; false for a locked object or one of another kind.
    bool startCrop(const QString& id);
    bool startEditPoints(const QString& id);
    // Whether count more objects fit on the shown slide; reports the limit when not.
    bool checkObjectLimit(int64_t count);

    // --- Clipboard --------------------------------------------------------------------
    bool copy();
    bool cut();
    // Deletes the unlocked selection (the entered group itself when all its children
    // go).
    bool delete_(model::EditName code = model::EditName::delete_);
    // Copies of the selected children each just above its source, 10 pt right and
    // down on the slide.
    bool duplicate();
    PasteOutcome pasteFragment(const ObjectFragment& fragment, const std::optional<model::Vec2>& at = std::nullopt);
    // Reads the clipboard port (or takes the stored fragment without one) and pastes
    // what it holds; done hears the outcome.
    void paste(const std::optional<model::Vec2>& at = std::nullopt,
               std::function<void(PasteOutcome)> done = nullptr);
    [[nodiscard]] int pasteCount() const { return m_pasteCount; }
    // --- Guides and helpers beside the gestures (engine/editor/tools) ---------------------
    // The guide within 3 view pixels of (x, y) as (vertical, index), vertical guides
    // first; none with user guides hidden.
    [[nodiscard]] std::optional<std::pair<bool, int>> guideAt(double x, double y);
    // Writes the guides (the first 32 of each direction) into the document as one
    // "moveGuides" step; false, with the published guides put back, when they equal
    // the document's.
    bool setGuides(const EditorGuides& guides);
    // The slide length of 6 view pixels at the current zoom.
    [[nodiscard]] double snapTolerance() const;
    // Rulers shown and the view point in their 20 pixel band along the left or top.
    [[nodiscard]] bool inRulerBand(double x, double y) const;
    // With the select tool and one unlocked preset shape selected: its adjust handles
    // with their view positions; else none.
    [[nodiscard]] std::vector<AdjustHandleHit> adjustHandles();
    // The nearest adjust handle within half the pointer's target size (44 touch, 24
    // stylus, the profile's handle size for a mouse); the later one on a tie.
    [[nodiscard]] std::optional<AdjustHandleHit> adjustHandleAt(PointerKind kind, double x, double y);
    // The connection site nearest to point (slide EMU) within radius among the
    // visible non-connector leaves of the shown slide, except excludeId; the last
    // visited wins a tie.
    [[nodiscard]] std::optional<std::pair<model::ConnectorEnd, model::Vec2>>
    connectionSiteAt(model::Vec2 point, double radius, const std::optional<QString>& excludeId = std::nullopt);

    // --- Input routing (editor_input.cpp) ------------------------------------------------
    // The router calls these with view pixels; the pointer adapter the key path. Input
    // that does not apply (no slide, nothing selected, a zero nudge) is not used.
    [[nodiscard]] PointerIntent pointerIntentAt(double x, double y) override;
    void tap(const GesturePoint& point) override;
    void doubleTap(const GesturePoint& point) override;
    void longPress(const GesturePoint& point) override;
    // A press in the ruler band drags out a new guide (vertical from the left ruler);
    // elsewhere the current tool decides.
    DragOutcome dragStart(const DragStart& start) override;
    // Edge scrolling follows the pointer; while it scrolls the tool gets the same view
    // point again on every camera step, so the object stays under a still pointer.
    void dragUpdate(double x, double y) override;
    void dragEnd(double x, double y) override;
    void dragCancel() override { cancelDrag(); }
    void holdCamera() override;
    void navigate(double ax, double ay, double tx, double ty, double factor) override;
    void releaseCamera(double vx, double vy) override;
    void restoreCamera() override;
    // Two fingers undo, three redo.
    void multiTap(int fingers) override;
    void hover(const HoverSample& sample) override;
    void contextClick(const GesturePoint& point) override;
    void pointerExit() override;
    // Sets the hover cursor for a pointer of kind at (x, y).
    void hoverAt(PointerKind kind, double x, double y);
    [[nodiscard]] ToolPoint toolPoint(const GesturePoint& point);
    // The modifiers in force (none when the profile ignores them), handed to the
    // intent source.
    InputModifiers setModifiers(InputModifiers modifiers);
    void setSpacePan(bool held) { setTemporaryHand(held); }
    // The context menu for the selection: at its frame's centre, else the view's.
    void openContextMenu();
    void requestContextMenu(double x, double y);
    // True when the key was used.
    bool handleKey(const EditorKeyCombo& combo, EditorKeyPhase phase = EditorKeyPhase::down);
    // Selects the next (+1) or previous (-1) visible object of the scope, wrapping.
    void cycleSelection(int step);
    // Moves the unlocked selection by (dx, dy) slide EMU as a held key gesture.
    bool nudge(double dx, double dy);
    // Cancels a drag, else leaves a tool, else a group, else the selection.
    bool escape();
    bool runIfEnabled(EditorCommand command);
    // The view point of the running drag.
    [[nodiscard]] model::Vec2 dragPoint() const { return {m_dragX, m_dragY}; }
    // Runs action once no pointer gesture runs: now, or when the drag ends.
    void whenGestureIdle(std::function<void()> action) { defer(std::move(action)); }
    // done(true) once no drag runs (at once when none does); done(false) when the
    // editor is disposed first.
    void waitForGestureIdle(std::function<void(bool)> done);
    [[nodiscard]] bool gestureIdle() const { return !m_dragTool; }

    // Releases everything, once; later document events are ignored.
    void dispose();
    [[nodiscard]] bool disposed() const { return m_disposed; }

private:
    void onDocument(const model::DocumentEvent& event);
    void onViewChanged();
    void onCamera();
    void followDragOnCamera();
    void followSlideBox();
    void dropCaches();
    void dropFrameCache();
    using ArrangeStep = std::function<std::vector<std::pair<QString, model::Vec2>>(
        const std::vector<model::ArrangeUnit>& units, const std::optional<model::Box>& reference)>;
    bool arrange(const ArrangeStep& step, model::EditName name);
    bool commitFramesOf(const QStringList& ids, const std::function<model::ObjectFrame(const model::ObjectFrame&)>& map,
                        model::EditName name, const model::GestureToken& keyGesture = nullptr);

    model::DocumentState& m_document;
    std::shared_ptr<model::RandomIdSource> m_ids;
    std::shared_ptr<EditorFragmentStore> m_fragments;
    std::function<std::optional<QByteArray>(const QString&)> m_readMedia;
    std::function<void(const QStringList&)> m_receiveMedia;
    std::shared_ptr<model::ResolveCache> m_resolveCache;
    static constexpr size_t kFirstResolveSweep = 256;
    size_t m_resolveSweepAt = kFirstResolveSweep;
    CameraControl m_camera;
    IntentSource m_intents;
    InputProfile m_profile = InputProfile::standard();

    Notifier<std::optional<QString>> m_slideId;
    Notifier<EditorSelection> m_selection;
    Notifier<SelectionSummary> m_summary;
    Notifier<EditorHistory> m_history;
    Notifier<double> m_zoom{1.0};
    Notifier<EditorCursor> m_cursor{EditorCursor::basic};
    Notifier<EditorViewOptions> m_viewOptions;
    Notifier<EditorGuides> m_guides;
    Notifier<QSet<QString>> m_activeIds;
    Notifier<int64_t> m_revision{0};
    EditorOverlay m_overlay;

    std::shared_ptr<const EditorScene> m_scene;
    std::optional<SelectionFrame> m_frameCache;
    std::shared_ptr<const EditorScene> m_frameCacheScene;
    std::optional<EditorSelection> m_frameCacheSelection;
    std::shared_ptr<const void> m_syncedRoot; // the root whose guides were last published
    const void* m_syncedGuides = nullptr;
    std::optional<model::ViewAnchor> m_pendingAnchor;
    model::GestureToken m_keyGestureToken;
    std::optional<model::EditName> m_keyGestureName;
    Notifier<EditorToolSpec> m_toolSpec;
    std::shared_ptr<EditorTool> m_tool;
    std::shared_ptr<EditorTool> m_selectTool;
    std::shared_ptr<EditorTool> m_dragTool;
    EditorCursor m_baseCursor = EditorCursor::basic;
    EditorInnerMode* m_tableEditing = nullptr;
    int m_pasteCount = 0;
    bool m_temporaryHand = false;
    bool m_panning = false;
    std::deque<std::function<void()>> m_deferred;
    bool m_disposed = false;
    EditorClock* m_clock = nullptr;
    // Keyed so a waiter completed by a drag end is gone when disposal completes the rest.
    std::map<int, std::function<void(bool)>> m_idleWaiters;
    int m_nextIdleWaiter = 0;
    // Expires with the controller, for answers that arrive later (the icon picker).
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    double m_dragX = 0;
    double m_dragY = 0;
    PointerKind m_pointerKind = PointerKind::mouse;
    bool m_inToolUpdate = false;
    uint64_t m_documentListener = 0;
    NotifierListenerId m_viewListener = 0;
    NotifierListenerId m_cameraListener = 0;
};

} // namespace pellavo::engine
