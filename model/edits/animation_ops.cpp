/*
 * Builds Change values that replace a slide with a copy holding a rewritten effect list. An edit
 * looks up the slide, copies its effects, alters the copy and passes it to timelineChange, which
 * decides whether anything differs and wraps the result. Edits that take a target run checkTarget
 * before drawing ids or touching the list. followParagraphs works at the other end: it takes a
 * finished change and extends it with timeline rewrites, and installParagraphFollowing hooks it
 * into the document state.
 */
#include "model/edits/animation_ops.h"

#include "model/animation/animation_timeline.h"
#include "model/animation/effect_recipe.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"

#include <algorithm>

namespace pellavo::model {

// The base class is initialised before the members, so the what() text "name (value): message" is
// built while the three strings are still intact; only then are they moved into the fields.
AnimationArgumentError::AnimationArgumentError(QString name, QString invalidValue, QString message)
    : std::invalid_argument((name + QStringLiteral(" (") + invalidValue + QStringLiteral("): ") + message)
                                .toStdString()),
      m_name(std::move(name)), m_invalidValue(std::move(invalidValue)), m_message(std::move(message))
{
}

namespace {

// Returns a reference into the slide's own timeline, so the slide must stay alive while it is
// used. Callers that edit take a copy first.
const std::vector<Effect>& effectsOf(const Slide& slide)
{
    return slide.timeline()->effects;
}

// count itself is a valid result, because it means inserting at the end. With 5 effects, -3
// becomes 0 and 9 becomes 5.
int clampIndex(int index, size_t count)
{
    return std::clamp(index, 0, int(count));
}

// The test for taken effect ids: any effect of the slide, and the ids drawn earlier
// in the same call.
IdTakenTest takenBy(const Slide& slide, const std::vector<QString>& drawn)
{
    // Both the slide and the drawn list are captured by reference, so the returned test must not
    // outlive either of them.
    return [&slide, &drawn](const QString& id) {
        const auto& effects = effectsOf(slide);
        return std::any_of(effects.begin(), effects.end(), [&id](const Effect& e) { return e.id == id; })
            || std::find(drawn.begin(), drawn.end(), id) != drawn.end();
    };
}

} // namespace

void AnimationOps::checkTarget(const Presentation& presentation, const Slide& slide, const EffectTarget& target)
{
    auto object = presentation.find<SlideObject>(target.objectId);
    // An object without an owner, or owned by something other than a slide, is refused in the same
    // way as one that sits on another slide.
    EntityRef owner = object ? presentation.ownerOf(target.objectId) : nullptr;
    if (!owner || owner->kind() != EntityKind::slide || owner->id() != slide.id())
        throw AnimationArgumentError(QStringLiteral("target"), target.objectId,
                                     QStringLiteral("o alvo não é um objeto do slide ") + slide.id());
}

Change AnimationOps::timelineChange(const Ref<Slide>& slide, std::vector<Effect> effects, EditName name, int count)
{
    // The comparison is by content, so an edit that ends where it began yields no operations and a
    // count of 0, whatever count the caller passed. Edits given an unknown effect id rely on this
    // instead of testing for it.
    auto timeline = makeRef<AnimationTimeline>(AnimationTimeline{std::move(effects), {}});
    if (*timeline == *slide->timeline())
        return Change({}, ChangeName(name, 0));
    Ref<Slide> next = slide->copyWith({.timeline = timeline});
    return Change({EntityOp{slide->id(), slide, next}}, ChangeName(name, count));
}

std::pair<Change, Effect> AnimationOps::add(const Presentation& presentation, const QString& slideId,
                                            const EffectRecipe& recipe, const EffectTarget& target, RandomIdSource& ids,
                                            int index, EffectTrigger trigger)
{
    // The slide, the target and the limit are checked before an id is drawn, so a refused call
    // takes nothing from the id source.
    const Ref<Slide> slide = presentation.require<Slide>(slideId);
    checkTarget(presentation, *slide, target);
    checkModelLimit(ModelLimits::effects, int64_t(effectsOf(*slide).size()) + 1);
    const std::vector<QString> none;
    const QString id = ids.next(IdKind::effect, takenBy(*slide, none));
    Effect effect = recipe.createEffect(target, id, trigger);
    std::vector<Effect> effects = effectsOf(*slide);
    effects.insert(effects.begin() + clampIndex(index, effects.size()), effect);
    // The list already holds its own copy of the effect, and the braces evaluate left to right, so
    // moving the effect out last is harmless to the change.
    return {timelineChange(slide, std::move(effects), EditName::editAnimation), std::move(effect)};
}

std::pair<Change, std::vector<Effect>> AnimationOps::addEffects(const Presentation& presentation,
                                                                const QString& slideId, const EffectRecipe& recipe,
                                                                const QString& objectId, RandomIdSource& ids,
                                                                int index, EffectTrigger trigger)
{
    const Ref<Slide> slide = presentation.require<Slide>(slideId);
    auto object = presentation.find<SlideObject>(objectId);
    // An unknown object id is not refused here. It leads to a single whole-object target, which
    // checkTarget refuses below.
    Ref<TextBody> text = object ? object->text() : nullptr;

    std::vector<EffectTarget> targets;
    if (text) {
        // Paragraphs with keys 4, 5 and 6, where 5 holds only spaces, give the targets 4..4 and
        // 6..6.
        for (const auto& paragraph : text->paragraphs()) {
            if (!paragraph->text().trimmed().isEmpty())
                targets.push_back(EffectTarget{objectId, paragraph->props->key, paragraph->props->key});
        }
    }
    if (targets.empty())
        targets.push_back(EffectTarget{objectId});

    for (const auto& target : targets)
        checkTarget(presentation, *slide, target);
    checkModelLimit(ModelLimits::effects, int64_t(effectsOf(*slide).size()) + int64_t(targets.size()));

    std::vector<QString> drawn;
    std::vector<Effect> added;
    added.reserve(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        // The new effects are not on the slide yet, so the ids already drawn in this call must be
        // part of the test, or two new effects could share an id.
        const QString id = ids.next(IdKind::effect, takenBy(*slide, drawn));
        drawn.push_back(id);
        added.push_back(recipe.createEffect(targets[i], id, i == 0 ? trigger : EffectTrigger::onClick));
    }
    std::vector<Effect> effects = effectsOf(*slide);
    // The new effects go in as one block: x and y inserted at index 1 of [a, b] give [a, x, y, b].
    effects.insert(effects.begin() + clampIndex(index, effects.size()), added.begin(), added.end());
    Change change = timelineChange(slide, std::move(effects), EditName::editAnimation, int(added.size()));
    return {std::move(change), std::move(added)};
}

Change AnimationOps::changeRecipe(const Presentation& presentation, const QString& slideId, const QString& effectId,
                                  const EffectRecipe& recipe)
{
    const Ref<Slide> slide = presentation.require<Slide>(slideId);
    std::vector<Effect> effects = effectsOf(*slide);
    for (Effect& e : effects) {
        if (e.id != effectId)
            continue;
        // The new effect starts from the recipe's values, and only the settings copied below
        // survive from the old one. Another setting that has to outlast a recipe change needs its
        // own line here.
        Effect next = recipe.createEffect(e.target, e.id, e.trigger);
        next.delayMs = e.delayMs;
        next.repeat = e.repeat;
        next.autoReverse = e.autoReverse;
        next.accelerate = e.accelerate;
        next.decelerate = e.decelerate;
        e = std::move(next);
        break;
    }
    return timelineChange(slide, std::move(effects), EditName::editAnimation);
}

Change AnimationOps::remove(const Presentation& presentation, const QString& slideId, const QSet<QString>& effectIds)
{
    const Ref<Slide> slide = presentation.require<Slide>(slideId);
    std::vector<Effect> kept;
    int removed = 0;
    for (const Effect& e : effectsOf(*slide)) {
        if (effectIds.contains(e.id))
            ++removed;
        else
            kept.push_back(e);
    }
    return timelineChange(slide, std::move(kept), EditName::editAnimation, removed);
}

Change AnimationOps::reorder(const Presentation& presentation, const QString& slideId, const QStringList& effectIds,
                             int index)
{
    const Ref<Slide> slide = presentation.require<Slide>(slideId);
    const auto& effects = effectsOf(*slide);
    const int clamped = clampIndex(index, effects.size());
    // index refers to the list before anything is taken out, so it is lowered by the listed
    // effects in front of it. Moving a and c to index 3 in [a, b, c, d] gives before = 2 and at =
    // 1 in [b, d], hence [b, a, c, d]. An id listed twice still moves its effect once.
    int before = 0;
    std::vector<Effect> moved;
    std::vector<Effect> rest;
    for (size_t i = 0; i < effects.size(); ++i) {
        if (effectIds.contains(effects[i].id)) {
            moved.push_back(effects[i]);
            if (int(i) < clamped)
                ++before;
        } else {
            rest.push_back(effects[i]);
        }
    }
    const int at = clampIndex(clamped - before, rest.size());
    const int count = int(moved.size());
    rest.insert(rest.begin() + at, moved.begin(), moved.end());
    return timelineChange(slide, std::move(rest), EditName::reorderAnimations, count);
}

Change AnimationOps::replaceEffect(const Presentation& presentation, const QString& slideId, const Effect& effect)
{
    const Ref<Slide> slide = presentation.require<Slide>(slideId);
    // The target checked is that of the new effect, which may differ from the old one's. The check
    // comes first, so a bad target throws even when the effect id is unknown.
    checkTarget(presentation, *slide, effect.target);
    std::vector<Effect> effects = effectsOf(*slide);
    for (Effect& e : effects) {
        if (e.id == effect.id) {
            e = effect.copyWith({}); // extras always empty
            break;
        }
    }
    return timelineChange(slide, std::move(effects), EditName::editAnimation);
}

// Works in two passes: the first collects the objects whose text lost paragraph keys, the second
// rewrites the timelines of their slides inside a copy of the operations.
Change AnimationOps::followParagraphs(const Presentation& presentation, const Change& change)
{
    struct Record {
        QString objectId;
        std::vector<int> oldKeys;
        QSet<int> newKeys;
    };
    std::vector<Record> records;
    for (const EntityOp& op : change.ops()) {
        // Operations that create or delete an object lack one side and are passed over.
        if (!op.before || !op.after || !isSlideObjectKind(op.before->kind()) || !isSlideObjectKind(op.after->kind()))
            continue;
        const Ref<TextBody> before = std::static_pointer_cast<const SlideObject>(op.before)->text();
        const Ref<TextBody> after = std::static_pointer_cast<const SlideObject>(op.after)->text();
        // An identical text reference means the text was not edited, and a text without paragraphs
        // has no keys to lose.
        if (!before || before == after || before->paragraphs().empty())
            continue;
        Record record{op.id, {}, {}};
        for (const auto& p : before->paragraphs())
            record.oldKeys.push_back(p->props->key);
        // When the object loses its text altogether, newKeys stays empty and every old key counts
        // as lost.
        if (after) {
            for (const auto& p : after->paragraphs())
                record.newKeys.insert(p->props->key);
        }
        // Only lost keys matter: going from 1, 2, 3 to 1, 3, 9 loses 2, while going from 1, 2 to
        // 1, 2, 3 loses nothing.
        const bool lost = std::any_of(record.oldKeys.begin(), record.oldKeys.end(),
                                      [&record](int key) { return !record.newKeys.contains(key); });
        if (!lost)
            continue;
        // If a change carries several operations for one object, the last one that loses keys
        // replaces the earlier record.
        auto it = std::find_if(records.begin(), records.end(), [&op](const Record& r) { return r.objectId == op.id; });
        if (it != records.end())
            *it = std::move(record);
        else
            records.push_back(std::move(record));
    }
    if (records.empty())
        return change;

    std::vector<EntityOp> ops = change.ops();
    bool replaced = false;
    for (const Record& record : records) {
        EntityRef owner = presentation.ownerOf(record.objectId);
        if (!owner || owner->kind() != EntityKind::slide)
            continue;
        const QString slideId = owner->id();
        // Starting from the slide the change already carries keeps its other edits. It also lets
        // two edited objects on one slide add up, since the second record finds the operation
        // written for the first.
        auto op = std::find_if(ops.begin(), ops.end(), [&slideId](const EntityOp& o) { return o.id == slideId; });
        const EntityRef current = op != ops.end() ? op->after : owner;
        // A slide that the change deletes has no after state, so there is no timeline to rewrite.
        if (!current || current->kind() != EntityKind::slide)
            continue;
        const auto slide = std::static_pointer_cast<const Slide>(current);
        auto timeline =
            AnimationTimeline::followParagraphs(slide->timeline(), record.objectId, record.oldKeys, record.newKeys);
        if (timeline == slide->timeline())
            continue;
        Ref<Slide> next = slide->copyWith({.timeline = timeline});
        // An existing operation keeps its before state, so undoing still leads back to the slide
        // as it was before the whole change.
        if (op == ops.end())
            ops.push_back(EntityOp{slideId, owner, next});
        else
            *op = EntityOp{slideId, op->before, next};
        replaced = true;
    }
    if (!replaced)
        return change;
    return Change(std::move(ops), change.name());
}

void AnimationOps::installParagraphFollowing(DocumentState& state)
{
    // The lambda captures nothing, so the hook depends on no object's lifetime beyond the
    // arguments it is given.
    state.setPreApplyHook(
        [](const Presentation& current, const Change& change) { return followParagraphs(current, change); });
}

} // namespace pellavo::model
