/*
 * Settles an effect in one of two ways. A catalogue match replaces the class, preset and
 * parameters together, while a miss sets the class to file, leaves the preset as the caller had it
 * and adds to the parameters already there.
 */
#include "formats/timing/effect_reading.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/effect_recipe.h"

namespace pellavo::formats {

bool recognizeEffect(model::Effect& effect, const model::AnimationCatalog& catalog,
                     const std::optional<model::EffectClass>& effectClass, model::EffectFileFacts facts,
                     const std::vector<std::pair<QString, std::optional<QString>>>& fileParams)
{
    std::optional<model::RecognizedEffect> match;
    if (effectClass) {
        // The facts are a by-value copy, so filling in the class does not reach the caller's
        // facts.
        facts.effectClass = *effectClass;
        match = catalog.recognize(facts);
    }
    if (match) {
        effect.effectClass = match->recipe->effectClass();
        effect.preset = match->recipe->kind();
        effect.params = match->params;
        return true;
    }
    effect.effectClass = model::EffectClass::file;
    if (effectClass)
        effect.params.emplace(model::FileEffectParams::kFileClass.toString(), model::effectClassName(*effectClass));
    for (const auto& [name, value] : fileParams) {
        if (value)
            effect.params.emplace(name, *value);
    }
    return false;
}

} // namespace pellavo::formats
