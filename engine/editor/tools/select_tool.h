// The editor's default tool: picks what a press grabs (a frame handle, an object, a
// guide or empty space) and runs the drag that follows: moving (and duplicating)
// the selection, resizing one object, scaling several, rotating, dragging a ruler
// guide, or a marquee. Every update recomputes the whole result from the state
// captured when the drag began and commits it into one gesture transaction, so a
// drag is one undo step and a cancel leaves nothing.
#pragma once

#include "engine/editor/editor_values.h"
#include "engine/editor/frame_handle.h"
#include "engine/editor/handle_drags.h"
#include "engine/editor/selection_frame.h"
#include "engine/editor/snap/snap_session.h"
#include "engine/editor/tools/pointer_tool.h"
#include "model/document/presentation.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace pellavo::model {
struct ObjectCopy;
}

namespace pellavo::engine {

class AdjustHandleDrag;
class GestureTransaction;

class SelectTool final : public PointerTool {
public:
    explicit SelectTool(EditorController& controller);
    ~SelectTool() override;

    void tap(EditorController& controller, const ToolPoint& point) override;
    void doubleTap(EditorController& controller, const ToolPoint& point) override;
    EditorCursor hover(EditorController& controller, PointerKind kind, double x, double y) override;
    DragOutcome dragStart(EditorController& controller, const ToolPoint& point, double pressX,
                          double pressY) override;
    void dragUpdate(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragCancel(EditorController& controller) override;
    [[nodiscard]] bool isActive() const override { return m_mode != SelectDragMode::none; }
    // The grabbed handle's cursor during a handle drag, move while moving.
    [[nodiscard]] EditorCursor cursor() const override;

    // A secondary click: an unselected object under the point is selected alone first,
    // a selected one keeps the selection, empty canvas clears it (a miss inside a group
    // leaves the group).
    void contextPick(EditorController& controller, const ToolPoint& point);
    // Captures the selection's unlocked objects for a drag; false when nothing can move.
    bool beginObjects(EditorController& controller, bool snap);
    // A move from view point (x, y); the tool stays idle when nothing can move.
    void beginMove(EditorController& controller, double x, double y);
    // Drags the guide at index (-1: a new one from the rulers).
    void beginGuideDrag(EditorController& controller, int index, bool vertical);

    [[nodiscard]] SelectDragMode mode() const { return m_mode; }

    // A rotation pulled onto the nearest multiple of 15 degrees within 4 degrees.
    [[nodiscard]] static double magnetAngle(double degrees);

private:
    void beginHandle(EditorController& controller, const SelectionFrame& frame, FrameHandle handle, double x,
                     double y);
    void updateMove(EditorController& controller, const GestureIntents& intents, model::Vec2 point);
    void updateMarquee(EditorController& controller, const GestureIntents& intents, model::Vec2 point);
    void updateGuide(EditorController& controller, double x, double y);
    void updateResize(EditorController& controller, const GestureIntents& intents, double x, double y);
    void updateScale(EditorController& controller, const GestureIntents& intents, double x, double y);
    void updateRotate(EditorController& controller, const GestureIntents& intents, double x, double y);
    void updateLineEnd(EditorController& controller, const GestureIntents& intents, double x, double y);
    void updateElbow(EditorController& controller, double x, double y);
    void reset(EditorController& controller);

    SelectDragMode m_mode = SelectDragMode::none;
    std::unique_ptr<GestureTransaction> m_transaction;
    std::optional<QString> m_scopeId;
    QStringList m_movingIds;
    QStringList m_startSelection;
    QHash<QString, model::ObjectFrame> m_startFrames;
    std::optional<SnapSession> m_snap;
    model::Affine m_scopeTransform = model::Affine::identity;
    model::Affine m_scopeInverse = model::Affine::identity;
    model::Vec2 m_startPoint;
    model::Box m_startBounds;
    std::optional<model::Presentation> m_startDocument;
    std::unique_ptr<model::ObjectCopy> m_copies;
    bool m_duplicating = false;
    std::optional<HandleDragStart> m_handle;
    std::unique_ptr<AdjustHandleDrag> m_adjust;
    model::Vec2 m_marqueeOrigin;
    bool m_marqueeAdditive = false;
    bool m_guideVertical = false;
    int m_guideIndex = -1;
    EditorGuides m_guidesAtStart;
};

} // namespace pellavo::engine
