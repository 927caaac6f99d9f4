// The one object behind everything that edits or previews the animations of the
// slide an editor shows: the effect list, the effect properties and gallery, the
// timeline view and the preview layer over the canvas.
//
// It keeps no copy of the document: every question is answered from the editor and
// its current presentation when asked, and every edit builds a new slide timeline
// on a working presentation and commits the slide once, as one named undo step
// (joining the open edit between beginEdit and endEdit, so that a drag or a scrub
// is one step however many values it commits). Besides the edits it holds the
// panel state the views share: the selected effects, the hovered effect and the
// preview request. Interface thread only.
#pragma once

#include "engine/editor/gesture_transaction.h"
#include "engine/editor/notifier.h"
#include "model/animation/effect.h"
#include "model/base/ref.h"
#include "model/document/change.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::engine {
class EditorController;
}

namespace pellavo::model {
class AnimationCatalog;
class EffectRecipe;
class Presentation;
class Slide;
} // namespace pellavo::model

namespace pellavo::desktop {

// What the preview layer shows: a slide playing from a click step, or one still
// frame of a step (the timeline's ruler). atMs is never negative.
struct AnimationPreviewRequest {
    QString slideId;
    bool playing = false;
    int step = 0;
    int atMs = 0;

    bool operator==(const AnimationPreviewRequest&) const = default;
};

class AnimationsController {
public:
    using Transform = std::function<model::Effect(const model::Effect&)>;

    // The editor's controller, made on first use and kept among the editor's
    // companions, so the panel, the timeline and the preview of a tab share it.
    [[nodiscard]] static std::shared_ptr<AnimationsController> forEditor(engine::EditorController& editor);

    explicit AnimationsController(engine::EditorController& editor);
    AnimationsController(const AnimationsController&) = delete;
    AnimationsController& operator=(const AnimationsController&) = delete;

    [[nodiscard]] engine::EditorController& editor() const { return m_editor; }
    [[nodiscard]] const model::AnimationCatalog& catalog() const { return m_catalog; }

    // Selected effect ids (as set, not in timeline order).
    engine::Notifier<QStringList> selection;
    // The effect under the pointer in the effect list or the timeline.
    engine::Notifier<std::optional<QString>> hovered;
    engine::Notifier<std::optional<AnimationPreviewRequest>> preview;
    // Hears refused edits (a target off the slide, too many effects).
    std::function<void(const std::exception& error)> onRejected;

    // --- Queries: computed from the editor at each call ---------------------------
    // The editor's slide when it names a slide of the presentation.
    [[nodiscard]] std::optional<QString> slideId() const;
    [[nodiscard]] model::Ref<model::Slide> slide() const;
    [[nodiscard]] const model::Presentation& presentation() const;
    // The current slide's effects in timeline order; empty without a slide.
    [[nodiscard]] std::vector<model::Effect> effects() const;
    // The selected ones, in timeline order.
    [[nodiscard]] std::vector<model::Effect> selectedEffects() const;
    // The editor's selected objects that lie on the current slide, in selection order.
    [[nodiscard]] QStringList targetObjectIds() const;
    // The effects whose target shows as this object in the editor.
    [[nodiscard]] QStringList effectIdsOn(const std::optional<QString>& objectId) const;
    // The object itself or its nearest ancestor that the editor's scene shows.
    [[nodiscard]] std::optional<QString> visibleObjectFor(const QString& objectId) const;
    // Paragraphs whose text is not blank; 0 for an object without text.
    [[nodiscard]] int textParagraphCount(const QString& objectId) const;

    // --- Panel state ---------------------------------------------------------------
    // Always notifies, even for an equal list.
    void select(const QStringList& ids);
    // Drops ids that are no longer effects of the slide; notifies only then.
    void pruneSelection();
    // Marks the hovered effect's object in the editor's overlay.
    void hover(const std::optional<QString>& effectId);

    // --- Bracketing of continuous edits ----------------------------------------------
    void beginEdit();
    void endEdit();
    [[nodiscard]] bool isEditing() const { return m_edit.has_value(); }

    // --- Edits: true when a change was committed ----------------------------------------
    bool editSelected(const Transform& transform);
    bool editEffects(const QStringList& ids, const Transform& transform);
    bool changeKind(const QString& effectId, const model::EffectRecipe& recipe);
    // None: the selection.
    bool removeEffects(const std::optional<QSet<QString>>& ids = std::nullopt);
    // index counts places in the list before the move.
    bool reorder(const QStringList& ids, int index);
    // One effect per selected object (per text paragraph when byParagraph), after the
    // last selected effect; the new effects are selected.
    bool addEffects(const model::EffectRecipe& recipe, bool byParagraph);

    // --- Preview ------------------------------------------------------------------------
    bool togglePreview();
    // From step 0; false without effects.
    bool playPreview();
    void stopPreview();
    void showPreviewFrame(int step, int atMs);

private:
    bool commit(const model::Presentation& working, const QString& slideId, model::EditName name, int count);
    void rejected(const std::exception& error) const;

    engine::EditorController& m_editor;
    const model::AnimationCatalog& m_catalog;
    std::optional<engine::GestureTransaction> m_edit;
};

} // namespace pellavo::desktop
