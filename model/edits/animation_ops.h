// Animation operations: the model edits that change slide timelines.
//
// Every operation is a pure function of a Presentation that returns a Change (and,
// where useful, the new effects); nothing is mutated. The caller applies the change
// through the document state, which makes it one undo step. The panel's edits are
// named "editAnimation" (reordering: "reorderAnimations").
//
// The one idea to keep in mind: paragraph-level effects name paragraphs by key, and
// followParagraphs runs before every change is applied (installed as the document
// state's pre-apply hook), so that a text edit removing animated paragraphs also
// carries the slide's rewritten timeline: text and effects undo together.
#pragma once

#include "model/animation/effect.h"
#include "model/animation/effect_target.h"
#include "model/document/change.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pellavo::model {

class DocumentState;
class EffectRecipe;
class Presentation;
class RandomIdSource;
class Slide;

// A refused argument of an animation operation: which argument, the value refused
// and why. Nothing was changed.
class AnimationArgumentError : public std::invalid_argument {
public:
    AnimationArgumentError(QString name, QString invalidValue, QString message);

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& invalidValue() const { return m_invalidValue; }
    [[nodiscard]] const QString& message() const { return m_message; }

private:
    QString m_name;
    QString m_invalidValue;
    QString m_message;
};

struct AnimationOps {
    // Adds one effect of the recipe for the target at index (clamped to the list)
    // with the given trigger. Throws AnimationArgumentError for a target that is not
    // an object of the slide and ModelLimitException ("effects") beyond 2000 effects.
    [[nodiscard]] static std::pair<Change, Effect> add(const Presentation& presentation, const QString& slideId,
                                                       const EffectRecipe& recipe, const EffectTarget& target,
                                                       RandomIdSource& ids, int index, EffectTrigger trigger);

    // Adds effects of the recipe to an object: one per paragraph whose text is not
    // blank (targets key..key), or one whole-object effect when the object has no
    // text or only blank paragraphs. The first gets the trigger, later ones onClick.
    // Returns the change (count = number of effects) and the new effects in order.
    // Throws as add does; a missing slide throws std::logic_error.
    [[nodiscard]] static std::pair<Change, std::vector<Effect>> addEffects(
        const Presentation& presentation, const QString& slideId, const EffectRecipe& recipe, const QString& objectId,
        RandomIdSource& ids, int index, EffectTrigger trigger);

    // Replaces an effect by a new effect of the recipe (same id, target and trigger;
    // the recipe's class, kind and default duration; no parameters or behaviours)
    // keeping delay, repeat, auto-reverse and easing. An unknown effect id changes
    // nothing (an empty change).
    [[nodiscard]] static Change changeRecipe(const Presentation& presentation, const QString& slideId,
                                             const QString& effectId, const EffectRecipe& recipe);

    // Returns when the target's object is a slide object whose owner is the slide;
    // otherwise throws AnimationArgumentError("target", object id,
    // "o alvo não é um objeto do slide " + slide id).
    static void checkTarget(const Presentation& presentation, const Slide& slide, const EffectTarget& target);

    // Removes the listed effects; the count is the number removed.
    [[nodiscard]] static Change remove(const Presentation& presentation, const QString& slideId,
                                       const QSet<QString>& effectIds);

    // Moves the listed effects, in their timeline order, to index of the current
    // list (clamped; lowered by the listed effects standing before it).
    // "reorderAnimations" with the number moved.
    [[nodiscard]] static Change reorder(const Presentation& presentation, const QString& slideId,
                                        const QStringList& effectIds, int index);

    // Replaces the slide's effect of the same id, after checking its target. An
    // effect id the slide does not have changes nothing.
    [[nodiscard]] static Change replaceEffect(const Presentation& presentation, const QString& slideId,
                                              const Effect& effect);

    // A change replacing the slide by one with the given effects; a change with no
    // operations (count 0) when the timeline would be equal.
    [[nodiscard]] static Change timelineChange(const Ref<Slide>& slide, std::vector<Effect> effects, EditName name,
                                               int count = 1);

    // The change with paragraph-level effects following the text edits it makes:
    // for every object whose paragraphs lose keys, the timeline of its slide (the
    // slide the change already carries, else the presentation's) is rewritten by
    // AnimationTimeline::followParagraphs and the slide replaced within the same
    // change, under the same name. Returns change itself (sameAs) when nothing
    // needs rewriting. presentation is the revision before the change. Never throws.
    [[nodiscard]] static Change followParagraphs(const Presentation& presentation, const Change& change);

    // Makes the document state pass every change through followParagraphs.
    static void installParagraphFollowing(DocumentState& state);
};

} // namespace pellavo::model
