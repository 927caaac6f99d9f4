// The effect catalogue: the recipes indexed by (class, kind) for playing and
// editing, and by (class, file preset id) for recognising effects read from files.
//
// Keys are pairs: a lookup with a class other than the recipe's never matches
// (PPTX preset 1 is appear as an entrance, disappear as an exit, fill colour as an
// emphasis). The first registered recipe wins a shared file id; a later recipe of
// the same (class, kind) replaces an earlier one for playing.
//
// standard() is built once, on first use from any thread, and then only read.
#pragma once

#include "model/animation/effect_recipe.h"
#include "model/base/ref.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {

// A recognised file effect: the recipe and the parameters that differ from its
// defaults.
struct RecognizedEffect {
    Ref<EffectRecipe> recipe;
    EffectParamMap params;
};

class AnimationCatalog {
public:
    // An empty catalogue; fill it with registerRecipe.
    AnimationCatalog() = default;

    // The 17 built-in recipes in their registration order: appear, fade in, fly in,
    // zoom in, wipe in, disappear, fade out, fly out, zoom out, wipe out,
    // grow/shrink, spin, pulse, transparency, fill colour, line, path.
    [[nodiscard]] static const AnimationCatalog& standard();

    // Adds a recipe: replaces the (class, kind) entry; claims each of its file ids
    // (own id first, then aliases) that no earlier recipe of the class holds.
    void registerRecipe(Ref<EffectRecipe> recipe);

    // The recipes of one class in registration order.
    [[nodiscard]] std::vector<Ref<EffectRecipe>> recipesOf(EffectClass effectClass) const;
    // The recipe of an effect: none (null) for class file or an unknown kind.
    [[nodiscard]] Ref<EffectRecipe> recipeFor(const Effect& effect) const;
    [[nodiscard]] Ref<EffectRecipe> byKind(EffectClass effectClass, const QString& kind) const;
    [[nodiscard]] Ref<EffectRecipe> byOdpId(EffectClass effectClass, const QString& presetId) const;
    [[nodiscard]] Ref<EffectRecipe> byPptxId(EffectClass effectClass, int presetId) const;

    // The recipe and parameters of an effect read from a file, or none when no
    // recipe fits its preset id and behaviours (the reader then keeps the file's
    // behaviours in an effect of class file). An ODP id that the catalogue does not
    // know is not retried with the PPTX id.
    [[nodiscard]] std::optional<RecognizedEffect> recognize(const EffectFileFacts& facts) const;

    // Effect::resolvedBehaviors with this catalogue's recipe for the effect.
    [[nodiscard]] std::vector<Behavior> resolvedBehaviors(const Effect& effect) const;

private:
    std::vector<Ref<EffectRecipe>> m_recipes;
    std::map<std::pair<EffectClass, QString>, Ref<EffectRecipe>> m_byKind;
    std::map<std::pair<EffectClass, QString>, Ref<EffectRecipe>> m_byOdpId;
    std::map<std::pair<EffectClass, int>, Ref<EffectRecipe>> m_byPptxId;
};

} // namespace pellavo::model
