// What the effect properties show for the selected effects and how each of their
// controls turns into an edit of the selection.
//
// Values shared by every selected effect show; values they differ on are mixed
// (none) and the first edit gives all of them the same value. Times are edited in
// seconds and stored on the 50 ms grid within 0..600000 ms; parameters at their
// recipe's default are not stored. Every edit goes through the animations
// controller as one "editAnimation" step counting the effects that changed.
#pragma once

#include "model/animation/effect.h"
#include "model/animation/effect_repeat.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::core {
class PellavoCoreLocalizations;
}

namespace pellavo::l10n {
struct Locale;
}

namespace pellavo::model {
class AnimationCatalog;
class EffectRecipe;
struct EffectParamSpec;
} // namespace pellavo::model

namespace pellavo::desktop {

class AnimationsController;

struct EffectPropertyValues {
    static constexpr int kMaxMs = 600000;

    // The value every effect shares, or none.
    template <class T>
    [[nodiscard]] static std::optional<T> common(const std::vector<model::Effect>& effects,
                                                 const std::function<T(const model::Effect&)>& read)
    {
        if (effects.empty())
            return std::nullopt;
        const T first = read(effects.front());
        for (const auto& effect : effects)
            if (!(read(effect) == first))
                return std::nullopt;
        return first;
    }

    // Seconds to milliseconds on the 50 ms grid within minimumMs..600000.
    [[nodiscard]] static int secondsToMs(double seconds, int minimumMs);
    // A step of the seconds field: from the shown value, or from 0 when mixed.
    [[nodiscard]] static int steppedMs(std::optional<int> shownMs, double stepSeconds, int minimumMs);

    // 1, 2, 3, 4, 5, 10, then the shown plain count when it is none of these, then
    // until the next click and until the end of the slide.
    [[nodiscard]] static std::vector<model::EffectRepeat> repeatEntries(const std::optional<model::EffectRepeat>& shown);
    [[nodiscard]] static QString repeatLabel(const core::PellavoCoreLocalizations& texts, const l10n::Locale& locale,
                                             const model::EffectRepeat& repeat);

    // The effect's parameters with name set to value and every entry at the recipe's
    // default dropped.
    [[nodiscard]] static std::map<QString, QString> withParam(const model::Effect& effect,
                                                              const model::EffectRecipe& recipe, const QString& name,
                                                              const QString& value);
    // A number typed into a parameter field: rounded, within the spec's range, as text.
    [[nodiscard]] static QString numberText(const model::EffectParamSpec& spec, double value);
    // "#rrggbb", lowercase.
    [[nodiscard]] static QString colourText(const QColor& colour);
    // The colour of a stored text; black when it does not parse.
    [[nodiscard]] static QColor colourOf(const QString& text);
    // The motion path presets by name, in menu order.
    [[nodiscard]] static const std::vector<std::pair<QString, QString>>& pathPresets();
    // The preset whose path is exactly this text; none for a path drawn elsewhere.
    [[nodiscard]] static std::optional<QString> pathPresetOf(const QString& path);

    // At least one of the effects runs for a time of its own (not an appear).
    [[nodiscard]] static bool timed(const std::vector<model::Effect>& effects, const model::AnimationCatalog& catalog);

    // --- Edits of the selection -----------------------------------------------------
    static bool setTrigger(AnimationsController& controller, model::EffectTrigger trigger);
    // Instant effects keep their duration.
    static bool setDurationMs(AnimationsController& controller, int durationMs);
    static bool setDelayMs(AnimationsController& controller, int delayMs);
    // Effects kept from a file keep their repeat.
    static bool setRepeat(AnimationsController& controller, const model::EffectRepeat& repeat);
    static bool setAutoReverse(AnimationsController& controller, bool autoReverse);
    static bool setParam(AnimationsController& controller, const QString& name, const QString& value);
};

} // namespace pellavo::desktop
