// What both timing readers do with the facts of one effect: the catalogue's
// recipe when it recognises them, else a file effect that keeps the format's
// own names for it.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class AnimationCatalog;
enum class EffectClass : uint8_t;
struct Effect;
struct EffectFileFacts;
} // namespace pellavo::model

namespace pellavo::formats {

// Sets the effect's class, preset and parameters. Facts without a class are
// never recognised. A file effect gets the class name and, for each of
// fileParams whose value is set, that parameter. True when recognised: the
// recipe then stands for the behaviours, which the caller leaves out.
bool recognizeEffect(model::Effect& effect, const model::AnimationCatalog& catalog,
                     const std::optional<model::EffectClass>& effectClass, model::EffectFileFacts facts,
                     const std::vector<std::pair<QString, std::optional<QString>>>& fileParams);

} // namespace pellavo::formats
