/*
 * Answers the animation panel's questions about the current slide and turns its gestures into
 * document changes. The queries feed one another: slideId() gates slide(), slide() feeds
 * effects(), and the selection and target queries filter that, so without a valid slide they come
 * back empty and edits return false. An edit applies AnimationOps changes to a working
 * presentation and passes it to commit(), which either joins the edit opened by beginEdit() or
 * runs a transaction of its own. Selection, hover and preview live in notifiers, through which the
 * views hear of changes.
 */
#include "desktop/features/animations_panel/animations_controller.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/animation/effect_recipe.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/animation_ops.h"
#include "model/entity/model_limits.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"

#include <algorithm>

namespace pellavo::desktop {

using model::Effect;
using model::EditName;
using model::Presentation;
using model::Slide;

namespace {

// Key of this controller among the editor's companions. forEditor() casts whatever it finds here
// without a check, so no other companion may use the same name.
const QString kCompanion = QStringLiteral("animations");

// How far up the parent links an object still counts as on its slide.
constexpr int kVisibleDepth = 64;

} // namespace

std::shared_ptr<AnimationsController> AnimationsController::forEditor(engine::EditorController& editor)
{
    // A reference to the slot, so the assignment below stores the new controller in the editor's
    // map. With a copy, each call would make another controller with its own selection and open
    // edit.
    auto& slot = editor.companions[kCompanion];
    if (!slot)
        slot = std::make_shared<AnimationsController>(editor);
    return std::static_pointer_cast<AnimationsController>(slot);
}

// The editor is held by reference and must outlive each use of the controller.
AnimationsController::AnimationsController(engine::EditorController& editor)
    : m_editor(editor), m_catalog(model::AnimationCatalog::standard())
{
}

// --- Queries -------------------------------------------------------------------

const Presentation& AnimationsController::presentation() const
{
    return m_editor.document().current();
}

std::optional<QString> AnimationsController::slideId() const
{
    // The id is checked against the current presentation at each call, so one left over from a
    // removed slide counts as no slide.
    const auto& id = m_editor.slideId().value();
    if (!id || !presentation().find<Slide>(*id))
        return std::nullopt;
    return id;
}

model::Ref<Slide> AnimationsController::slide() const
{
    const auto id = slideId();
    return id ? presentation().find<Slide>(*id) : nullptr;
}

std::vector<Effect> AnimationsController::effects() const
{
    const auto current = slide();
    // Returned by value, so a caller can go on looping over the list while an edit replaces the
    // slide it came from.
    return current ? current->timeline()->effects : std::vector<Effect>{};
}

std::vector<Effect> AnimationsController::selectedEffects() const
{
    const QStringList& ids = selection.value();
    std::vector<Effect> selected;
    // Walking the effects instead of the ids gives timeline order and passes over ids that no
    // longer name an effect.
    for (const Effect& effect : effects())
        if (ids.contains(effect.id))
            selected.push_back(effect);
    return selected;
}

QStringList AnimationsController::targetObjectIds() const
{
    QStringList targets;
    const auto id = slideId();
    if (!id)
        return targets;
    const Presentation& p = presentation();
    for (const QString& objectId : m_editor.selection().value().ids) {
        if (!p.find<model::SlideObject>(objectId))
            continue;
        // Being a slide object is not enough: the owner must be this very slide, so a selected
        // object that belongs to another owner gets no effect here.
        const model::EntityRef owner = p.ownerOf(objectId);
        if (owner && owner->kind() == model::EntityKind::slide && owner->id() == *id)
            targets.push_back(objectId);
    }
    return targets;
}

QStringList AnimationsController::effectIdsOn(const std::optional<QString>& objectId) const
{
    QStringList ids;
    // Needed for more than speed: visibleObjectFor() gives nullopt for targets that are not shown,
    // and those would compare equal to an empty objectId below.
    if (!objectId)
        return ids;
    for (const Effect& effect : effects())
        if (visibleObjectFor(effect.target.objectId) == objectId)
            ids.push_back(effect.id);
    return ids;
}

std::optional<QString> AnimationsController::visibleObjectFor(const QString& objectId) const
{
    const auto scene = m_editor.scene();
    if (!scene || !scene->containerId())
        return std::nullopt;
    // Parents are looked up in the scene's own presentation, the one objectFor() is asked about,
    // and not in the editor's document.
    const Presentation& p = scene->presentation();
    QString id = objectId;
    // For a target inside a group of which the scene shows only the group, the first pass misses,
    // id becomes the parent and the second pass returns the group. The bound ends the walk even if
    // parent links form a loop.
    for (int i = 0; i < kVisibleDepth; ++i) {
        if (scene->objectFor(id))
            return id;
        const auto object = p.find<model::SlideObject>(id);
        if (!object)
            return std::nullopt;
        // When the parent is not a slide object, such as the slide itself, the next pass fails to
        // find it and returns nullopt.
        id = object->base().parentId;
    }
    return std::nullopt;
}

int AnimationsController::textParagraphCount(const QString& objectId) const
{
    const auto object = presentation().find<model::SlideObject>(objectId);
    const auto text = object ? object->text() : nullptr;
    if (!text)
        return 0;
    // Paragraphs "One", "  " and "Two" count as 2. addEffects() and the tab compare this with 1 to
    // decide whether animating by paragraph makes sense.
    return int(std::count_if(text->paragraphs().begin(), text->paragraphs().end(),
                             [](const auto& paragraph) { return !paragraph->text().trimmed().isEmpty(); }));
}

// --- Panel state -------------------------------------------------------------------

void AnimationsController::select(const QStringList& ids)
{
    if (!selection.set(ids))
        selection.notifyListeners();
}

void AnimationsController::pruneSelection()
{
    QSet<QString> present;
    for (const Effect& effect : effects())
        present.insert(effect.id);
    QStringList kept;
    for (const QString& id : selection.value())
        if (present.contains(id))
            kept.push_back(id);
    // kept can only lose entries, so comparing sizes is enough to see a change. The tab calls this
    // from a selection listener, and setting nothing when nothing was dropped keeps that from
    // repeating without end.
    if (kept.size() != selection.value().size())
        selection.set(kept);
}

void AnimationsController::hover(const std::optional<QString>& effectId)
{
    const std::optional<QString> previous = hovered.value();
    hovered.set(effectId);
    std::optional<QString> object;
    if (effectId) {
        for (const Effect& effect : effects()) {
            if (effect.id == *effectId) {
                object = visibleObjectFor(effect.target.objectId);
                break;
            }
        }
    }
    // Without an object to mark, the overlay is cleared only if an effect is or was hovered. Going
    // from no hover to no hover leaves a mark set by someone else alone.
    if (object)
        m_editor.overlay().mark(object);
    else if (effectId || previous)
        m_editor.overlay().mark(std::nullopt);
}

// --- Bracketing --------------------------------------------------------------------

void AnimationsController::beginEdit()
{
    // Calls are not counted: a second beginEdit() keeps the open edit, and the first endEdit()
    // closes it.
    if (!m_edit)
        m_edit.emplace(m_editor, m_editor.selection().value().ids);
}

void AnimationsController::endEdit()
{
    if (!m_edit)
        return;
    m_edit->end();
    // Cleared before settle(), so whatever settle() sets off already sees isEditing() as false and
    // would commit in its own transaction.
    m_edit.reset();
    m_editor.settle();
}

bool AnimationsController::commit(const Presentation& working, const QString& slideId, EditName name, int count)
{
    // Only this slide is handed over, so working must differ from the document in nothing else
    // that is meant to be kept.
    const engine::EntityEdits edits{{slideId, working.find<Slide>(slideId)}};
    const model::ChangeName changeName(name, count);
    // Inside an open edit the transaction is neither ended nor settled here; endEdit() does both
    // once for the whole series.
    if (m_edit)
        return m_edit->commit(edits, changeName);
    engine::GestureTransaction transaction(m_editor, m_editor.selection().value().ids);
    const bool committed = transaction.commit(edits, changeName);
    transaction.end();
    m_editor.settle();
    return committed;
}

void AnimationsController::rejected(const std::exception& error) const
{
    // Calling an empty std::function would throw, so a refusal nobody listens for is dropped.
    if (onRejected)
        onRejected(error);
}

// --- Edits -------------------------------------------------------------------------

bool AnimationsController::editSelected(const Transform& transform)
{
    QStringList ids;
    for (const Effect& effect : selectedEffects())
        ids.push_back(effect.id);
    return editEffects(ids, transform);
}

bool AnimationsController::editEffects(const QStringList& ids, const Transform& transform)
{
    const auto id = slideId();
    if (!id || ids.isEmpty())
        return false;
    Presentation working = presentation();
    int count = 0;
    try {
        // transform gets effects as they stand in the document, while the replacements pile up in
        // working and are committed together. With three ids of which one already has the wanted
        // value, count ends at 2.
        for (const Effect& effect : effects()) {
            if (!ids.contains(effect.id))
                continue;
            const Effect next = transform(effect);
            if (next == effect)
                continue;
            const model::Change change = model::AnimationOps::replaceEffect(working, *id, next);
            if (change.isEmpty())
                continue;
            working = working.apply(model::AnimationOps::followParagraphs(working, change));
            ++count;
        }
    } catch (const model::AnimationArgumentError& error) {
        // Only working has changed so far, so a refusal at the third effect also drops the first
        // two and the document stays as it was.
        rejected(error);
        return false;
    }
    return count > 0 && commit(working, *id, EditName::editAnimation, count);
}

bool AnimationsController::changeKind(const QString& effectId, const model::EffectRecipe& recipe)
{
    const auto id = slideId();
    if (!id)
        return false;
    const Presentation& p = presentation();
    const model::Change change = model::AnimationOps::changeRecipe(p, *id, effectId, recipe);
    if (change.isEmpty())
        return false;
    return commit(p.apply(change), *id, EditName::editAnimation, 1);
}

bool AnimationsController::removeEffects(const std::optional<QSet<QString>>& ids)
{
    const QSet<QString> set = ids ? *ids : QSet<QString>(selection.value().begin(), selection.value().end());
    const auto id = slideId();
    if (!id || set.isEmpty())
        return false;
    const Presentation& p = presentation();
    const model::Change change = model::AnimationOps::remove(p, *id, set);
    if (change.isEmpty())
        return false;
    const bool committed = commit(p.apply(change), *id, EditName::editAnimation, int(set.size()));
    // The removed ids may still be selected, so they are dropped once the document no longer holds
    // them.
    if (committed)
        pruneSelection();
    return committed;
}

bool AnimationsController::reorder(const QStringList& ids, int index)
{
    const auto id = slideId();
    if (!id || ids.isEmpty())
        return false;
    const Presentation& p = presentation();
    const model::Change change = model::AnimationOps::reorder(p, *id, ids, index);
    if (change.isEmpty())
        return false;
    return commit(p.apply(change), *id, EditName::reorderAnimations, int(ids.size()));
}

bool AnimationsController::addEffects(const model::EffectRecipe& recipe, bool byParagraph)
{
    const auto id = slideId();
    const QStringList targets = targetObjectIds();
    if (!id || targets.isEmpty())
        return false;

    const std::vector<Effect> current = effects();
    const QStringList& selected = selection.value();
    int index = int(current.size());
    // Searches from the end for the last selected effect. With A, B, C, D and A and C selected, it
    // stops at 2 and inserts at 3, between C and D; with none selected, index stays 4 and the new
    // effects go last.
    for (int i = int(current.size()) - 1; i >= 0; --i) {
        if (selected.contains(current[size_t(i)].id)) {
            index = i + 1;
            break;
        }
    }

    Presentation working = presentation();
    QStringList added;
    try {
        for (qsizetype i = 0; i < targets.size(); ++i) {
            // i counts objects, not effects: the first object waits for a click and each further
            // one is asked to start with the previous effect.
            const auto trigger = i == 0 ? model::EffectTrigger::onClick : model::EffectTrigger::withPrevious;
            if (byParagraph && textParagraphCount(targets[i]) > 1) {
                auto [change, made] = model::AnimationOps::addEffects(working, *id, recipe, targets[i],
                                                                     m_editor.idSource(), index, trigger);
                working = working.apply(change);
                for (const Effect& effect : made)
                    added.push_back(effect.id);
                // Moves past everything just inserted so that the next object follows it: three
                // paragraph effects put in at 3 make the next index 6.
                index += int(made.size());
            } else {
                auto [change, made] = model::AnimationOps::add(working, *id, recipe, model::EffectTarget{targets[i]},
                                                              m_editor.idSource(), index, trigger);
                working = working.apply(change);
                added.push_back(made.id);
                ++index;
            }
        }
    } catch (const model::ModelLimitException& error) {
        rejected(error);
        return false;
    } catch (const model::AnimationArgumentError& error) {
        rejected(error);
        return false;
    }
    if (!commit(working, *id, EditName::editAnimation, int(added.size())))
        return false;
    // Must come after the commit: selecting notifies the tab, whose pruneSelection() would throw
    // out ids the document does not hold yet.
    select(added);
    return true;
}

// --- Preview -------------------------------------------------------------------------

bool AnimationsController::playPreview()
{
    const auto current = slide();
    if (!current || current->timeline()->effects.empty())
        return false;
    preview.set(AnimationPreviewRequest{current->id(), true, 0, 0});
    return true;
}

void AnimationsController::stopPreview()
{
    preview.set(std::nullopt);
}

bool AnimationsController::togglePreview()
{
    // A still frame from the ruler is a preview that is not playing, so toggling then starts
    // playback instead of clearing it.
    if (preview.value() && preview.value()->playing) {
        stopPreview();
        return true;
    }
    return playPreview();
}

void AnimationsController::showPreviewFrame(int step, int atMs)
{
    // A negative time becomes 0, as the request demands. Without a slide, the present request is
    // left as it is.
    if (const auto id = slideId())
        preview.set(AnimationPreviewRequest{*id, false, step, std::max(atMs, 0)});
}

} // namespace pellavo::desktop
