/*
 * Indexes effect recipes by kind and by file preset id, and answers lookups from those indexes.
 * registerRecipe fills them, and standard uses it to build the one shared catalogue. For an effect
 * read from a file, recognize lets the preset id pick a candidate recipe, tests the behaviours
 * against it and then reduces the parameters to those worth keeping. For playing,
 * resolvedBehaviors goes from an effect to its behaviours through the recipe of its class and
 * kind.
 */
#include "model/animation/animation_catalog.h"

#include "model/animation/effect_recipes.h"

#include <algorithm>

namespace pellavo::model {

namespace {

bool containsKind(const std::vector<BehaviorKind>& kinds, BehaviorKind kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

} // namespace

const AnimationCatalog& AnimationCatalog::standard()
{
    static const AnimationCatalog catalog = [] {
        // The order of registration matters: it is the order recipesOf returns, and it decides
        // which recipe holds a file id that two of them claim.
        AnimationCatalog c;
        c.registerRecipe(makeRef<AppearRecipe>());
        c.registerRecipe(makeRef<FadeInRecipe>());
        c.registerRecipe(makeRef<FlyInRecipe>());
        c.registerRecipe(makeRef<ZoomInRecipe>());
        c.registerRecipe(makeRef<WipeInRecipe>());
        c.registerRecipe(makeRef<DisappearRecipe>());
        c.registerRecipe(makeRef<FadeOutRecipe>());
        c.registerRecipe(makeRef<FlyOutRecipe>());
        c.registerRecipe(makeRef<ZoomOutRecipe>());
        c.registerRecipe(makeRef<WipeOutRecipe>());
        c.registerRecipe(makeRef<GrowShrinkRecipe>());
        c.registerRecipe(makeRef<SpinRecipe>());
        c.registerRecipe(makeRef<PulseRecipe>());
        c.registerRecipe(makeRef<TransparencyRecipe>());
        c.registerRecipe(makeRef<FillColorRecipe>());
        c.registerRecipe(makeRef<LineRecipe>());
        c.registerRecipe(makeRef<PathRecipe>());
        return c;
    }();
    return catalog;
}

void AnimationCatalog::registerRecipe(Ref<EffectRecipe> recipe)
{
    const EffectClass cls = recipe->effectClass();
    // The list keeps a recipe even after a later one has taken over its kind, so recipesOf can
    // return both.
    m_recipes.push_back(recipe);
    // Assignment overwrites an existing entry, while try_emplace below leaves the earlier owner of
    // a file id in place.
    m_byKind[{cls, recipe->kind()}] = recipe;
    m_byOdpId.try_emplace({cls, recipe->odpPresetId()}, recipe);
    for (const auto& alias : recipe->odpAliases())
        m_byOdpId.try_emplace({cls, alias}, recipe);
    m_byPptxId.try_emplace({cls, recipe->pptxPresetId()}, recipe);
    for (int alias : recipe->pptxAliases())
        m_byPptxId.try_emplace({cls, alias}, recipe);
}

std::vector<Ref<EffectRecipe>> AnimationCatalog::recipesOf(EffectClass effectClass) const
{
    std::vector<Ref<EffectRecipe>> found;
    for (const auto& r : m_recipes) {
        if (r->effectClass() == effectClass)
            found.push_back(r);
    }
    return found;
}

Ref<EffectRecipe> AnimationCatalog::recipeFor(const Effect& effect) const
{
    if (effect.effectClass == EffectClass::file)
        return nullptr;
    return byKind(effect.effectClass, effect.preset);
}

Ref<EffectRecipe> AnimationCatalog::byKind(EffectClass effectClass, const QString& kind) const
{
    auto it = m_byKind.find({effectClass, kind});
    return it == m_byKind.end() ? nullptr : it->second;
}

Ref<EffectRecipe> AnimationCatalog::byOdpId(EffectClass effectClass, const QString& presetId) const
{
    auto it = m_byOdpId.find({effectClass, presetId});
    return it == m_byOdpId.end() ? nullptr : it->second;
}

Ref<EffectRecipe> AnimationCatalog::byPptxId(EffectClass effectClass, int presetId) const
{
    auto it = m_byPptxId.find({effectClass, presetId});
    return it == m_byPptxId.end() ? nullptr : it->second;
}

std::optional<RecognizedEffect> AnimationCatalog::recognize(const EffectFileFacts& facts) const
{
    Ref<EffectRecipe> candidate;
    if (facts.odpPresetId)
        candidate = byOdpId(facts.effectClass, *facts.odpPresetId);
    else if (facts.pptxPresetId)
        candidate = byPptxId(facts.effectClass, *facts.pptxPresetId);
    if (!candidate)
        return std::nullopt;

    std::vector<BehaviorKind> found;
    bool hasVisibility = false;
    for (const auto& b : facts.behaviors) {
        // Visibility is tracked apart from the other kinds, so a file may contain it even when the
        // candidate does not list it.
        if (b.kind == BehaviorKind::visibility)
            hasVisibility = true;
        else if (!containsKind(found, b.kind))
            found.push_back(b.kind);
    }
    // Both directions are tested: here nothing foreign to the recipe may be present, and below
    // nothing it requires may be missing.
    for (BehaviorKind kind : found) {
        if (!containsKind(candidate->behaviorKinds(), kind))
            return std::nullopt;
    }
    for (BehaviorKind kind : candidate->requiredKinds()) {
        if (kind == BehaviorKind::visibility) {
            if (!hasVisibility)
                return std::nullopt;
        } else if (!containsKind(found, kind)) {
            return std::nullopt;
        }
    }

    auto recognized = candidate->recognizeParams(facts.behaviors);
    if (!recognized)
        return std::nullopt;
    EffectParamMap params = candidate->fileParams(facts);
    // A value recognised from the behaviours overrides one of the same name from fileParams.
    for (const auto& [name, value] : *recognized)
        params[name] = value;
    // Pruning has to follow the merge. If defaults were dropped earlier, a recognised default
    // could not displace a differing value from fileParams. erase returns the next element, so the
    // iterator advances only when an entry is kept.
    for (auto it = params.begin(); it != params.end();) {
        const EffectParamSpec* spec = candidate->spec(it->first);
        if (!spec || !EffectRecipe::accepts(*spec, it->second) || it->second == spec->defaultValue)
            it = params.erase(it);
        else
            ++it;
    }
    return RecognizedEffect{candidate, std::move(params)};
}

std::vector<Behavior> AnimationCatalog::resolvedBehaviors(const Effect& effect) const
{
    // Behaviours stored in the effect win over the recipe and are returned unchanged.
    if (!effect.behaviors.empty())
        return effect.behaviors;
    if (auto recipe = recipeFor(effect))
        return effect.resolvedBehaviors(recipe->behaviors(effect));
    return effect.resolvedBehaviors(std::nullopt);
}

} // namespace pellavo::model
