// Cropping one picture in place. The overlay outlines the whole picture around its
// visible part; a side or corner handle moves that edge of the visible part over the
// picture (the frame follows it, the picture stays put on the slide), and a drag
// inside the picture pans it under a fixed frame. Each drag is one undo step.
//
// Local coordinates are the picture's parent space relative to its frame's centre,
// turned back by its rotation: the visible part spans ±width/2 and ±height/2. Every
// computation works on the crop as displayed and mirrors it back for flipped
// pictures.
#pragma once

#include "engine/editor/frame_handle.h"
#include "engine/editor/tools/pointer_tool.h"
#include "model/base/ref.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"
#include "model/style/image_crop.h"

#include <QString>

#include <memory>
#include <optional>

namespace pellavo::engine {

class GestureTransaction;
class SceneObject;

enum class CropMode : uint8_t { none, pan, edge };

class CropTool final : public PointerTool {
public:
    CropTool(EditorController& controller, QString targetId);
    ~CropTool() override;

    void tap(EditorController& controller, const ToolPoint& point) override;
    void doubleTap(EditorController& controller, const ToolPoint& point) override;
    EditorCursor hover(EditorController& controller, PointerKind kind, double x, double y) override;
    DragOutcome dragStart(EditorController& controller, const ToolPoint& point, double pressX,
                          double pressY) override;
    void dragUpdate(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragEnd(EditorController& controller, const GestureIntents& intents, double x, double y) override;
    void dragCancel(EditorController& controller) override;
    [[nodiscard]] bool isActive() const override { return m_mode != CropMode::none; }
    [[nodiscard]] EditorCursor cursor() const override { return m_cursor; }
    void shown() override { showOutline(m_controller); }
    void deactivate() override;

    [[nodiscard]] CropMode mode() const { return m_mode; }

    // The whole picture around the visible part, in local coordinates, for a frame
    // and a displayed crop.
    [[nodiscard]] static model::Box pictureBox(const model::ObjectFrame& frame, const model::ImageCrop& crop);

    struct Result {
        model::ImageCrop crop; // as stored
        model::ObjectFrame frame;
    };
    // The crop after panning by a local delta; the frame stays.
    [[nodiscard]] Result cropForPan(model::Vec2 delta) const;
    // The crop and frame after moving the grabbed edges by a local delta; minimum is
    // the smallest visible size (parent units).
    [[nodiscard]] Result cropForEdge(model::Vec2 delta, double minimum) const;

private:
    // The scene object of the target while it is an unlocked picture and the only
    // selection.
    [[nodiscard]] model::Ref<SceneObject> target(EditorController& controller) const;
    [[nodiscard]] std::optional<model::Vec2> toLocal(const model::Affine& parentToSlide,
                                                     const model::ObjectFrame& frame, model::Vec2 slide) const;
    void showOutline(EditorController& controller) const;
    // Ends cropping; the tool may be gone when this returns.
    void leave(EditorController& controller);
    void reset(EditorController& controller);

    QString m_targetId;
    CropMode m_mode = CropMode::none;
    std::unique_ptr<GestureTransaction> m_transaction;
    std::optional<FrameHandle> m_handle;
    EditorCursor m_cursor = EditorCursor::basic;
    model::ObjectFrame m_startFrame;
    model::ImageCrop m_startCrop; // displayed
    model::Vec2 m_startPoint;
    model::Affine m_parentTransform = model::Affine::identity;
};

} // namespace pellavo::engine
