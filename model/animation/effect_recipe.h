// Effect recipes: the built-in effects the editor offers.
//
// A recipe names its class and kind (the kind is what an effect stores in preset),
// declares its parameters with defaults and limits, builds the behaviours of an
// effect from the effect's parameter texts and duration, carries the preset ids
// both file formats know it by, and reads its parameters back from behaviours and
// preset subtypes found in a file.
//
// The one idea to keep in mind: a catalogue effect stores only texts. Every
// parameter is read through paramValue, which falls back to the declared default
// for a missing or refused value, so a bad stored value can never break playback;
// recognition drops what the specs refuse, so a file can never store one.
//
// Recipes are stateless constants shared by every thread.
#pragma once

#include "model/animation/animation_enums.h"
#include "model/animation/behavior.h"
#include "model/animation/effect.h"
#include "model/animation/effect_target.h"

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace pellavo::model {

using EffectParamMap = std::map<QString, QString>;

enum class EffectParamKind : uint8_t { choice, number, flag, color, path };

[[nodiscard]] QString effectParamKindName(EffectParamKind kind); // "choice"

// One declared parameter of a recipe.
struct EffectParamSpec {
    QString name{};
    EffectParamKind kind = EffectParamKind::choice;
    QString defaultValue{};
    // choice: the allowed values; empty otherwise.
    std::vector<QString> choices{};
    // number: the allowed range, both ends included; 0 otherwise.
    int min = 0;
    int max = 0;

    bool operator==(const EffectParamSpec&) const = default;
    [[nodiscard]] size_t hash() const;
    // "EffectParamSpec(direction, choice, bottom)"
    [[nodiscard]] QString toString() const;
};

// The eight directions of fly and wipe effects, with their file forms.
enum class EffectDirection : uint8_t { top, topRight, right, bottomRight, bottom, bottomLeft, left, topLeft };
inline constexpr int kEffectDirectionCount = 8;

[[nodiscard]] QString effectDirectionName(EffectDirection direction); // "topRight"
[[nodiscard]] std::optional<EffectDirection> effectDirectionFromName(QStringView name);
// The PPTX preset subtype of the direction (top 1, right 2, bottom 4, left 8, ...).
[[nodiscard]] int effectDirectionPptxSubtype(EffectDirection direction);
// The ODP direction word that follows "from-" or "to-" ("top-right").
[[nodiscard]] QString effectDirectionOdpName(EffectDirection direction);

// A row of the line recipe's direction table: unit steps dx, dy (y downwards).
struct MotionPathDirection {
    QStringView name;
    QStringView odpPresetId;
    int pptxPresetId;
    int dx;
    int dy;
};
// down, up, left, right, downRight, upRight, in this order.
[[nodiscard]] std::span<const MotionPathDirection> motionPathDirections();

// What a timing reader found in a file for one effect.
struct EffectFileFacts {
    EffectClass effectClass = EffectClass::entrance;
    std::optional<QString> odpPresetId{};
    std::optional<int> pptxPresetId{};
    std::optional<QString> odpSubtype{};
    std::optional<int> pptxSubtype{};
    std::vector<Behavior> behaviors{};
};

// Six lower-case hexadecimal digits of the colour's 24-bit RGB ("e53935").
[[nodiscard]] QString fixedColorHex(const FixedColor& color);
// One leading "#" dropped, then exactly six hexadecimal digits: an opaque colour;
// none for anything else.
[[nodiscard]] std::optional<FixedColor> parseFixedColorHex(QStringView text);

class EffectRecipe {
public:
    virtual ~EffectRecipe() = default;
    EffectRecipe(const EffectRecipe&) = delete;
    EffectRecipe& operator=(const EffectRecipe&) = delete;

    [[nodiscard]] EffectClass effectClass() const { return m_info.effectClass; }
    [[nodiscard]] const QString& kind() const { return m_info.kind; }
    [[nodiscard]] const QString& odpPresetId() const { return m_info.odpPresetId; }
    [[nodiscard]] const std::vector<QString>& odpAliases() const { return m_info.odpAliases; }
    [[nodiscard]] int pptxPresetId() const { return m_info.pptxPresetId; }
    [[nodiscard]] const std::vector<int>& pptxAliases() const { return m_info.pptxAliases; }
    // The declared parameters in display order.
    [[nodiscard]] const std::vector<EffectParamSpec>& params() const { return m_info.params; }
    [[nodiscard]] int defaultDurationMs() const { return m_info.defaultDurationMs; }
    // A new effect lasts 1 ms instead of the default duration.
    [[nodiscard]] bool instant() const { return m_info.instant; }
    // The kinds the recipe's behaviours use; visibility only for appear and disappear.
    [[nodiscard]] const std::vector<BehaviorKind>& behaviorKinds() const { return m_info.behaviorKinds; }
    // The kinds a file effect must contain to be recognised as this recipe.
    [[nodiscard]] const std::vector<BehaviorKind>& requiredKinds() const { return m_info.requiredKinds; }

    // The behaviours of an effect of this recipe, from its parameters and duration.
    [[nodiscard]] virtual std::vector<Behavior> behaviors(const Effect& effect) const = 0;
    // The parameter values read back from behaviours found in a file; none when they
    // do not fit this recipe. May hold values the specs refuse (recognition drops them).
    [[nodiscard]] virtual std::optional<EffectParamMap> recognizeParams(const std::vector<Behavior>& behaviors) const;
    // The parameter values that a file's preset ids and subtypes give.
    [[nodiscard]] virtual EffectParamMap fileParams(const EffectFileFacts& facts) const;

    // What the timing writers write for one effect.
    [[nodiscard]] virtual QString odpPresetIdFor(const Effect& effect) const;
    [[nodiscard]] virtual int pptxPresetIdFor(const Effect& effect) const;
    [[nodiscard]] virtual std::optional<QString> odpSubtypeFor(const Effect& effect) const;
    [[nodiscard]] virtual int pptxSubtypeFor(const Effect& effect) const;

    // The declared spec of a name, or null.
    [[nodiscard]] const EffectParamSpec* spec(QStringView name) const;
    // The effect's value for the name when it has one the spec accepts, else the
    // spec's default. Throws std::logic_error for a name the recipe does not declare
    // (a programming error).
    [[nodiscard]] QString paramValue(const Effect& effect, QStringView name) const;
    // paramValue of a number parameter, as its integer.
    [[nodiscard]] int intParam(const Effect& effect, QStringView name) const;
    // Whether the spec accepts the value text.
    [[nodiscard]] static bool accepts(const EffectParamSpec& spec, QStringView value);
    // The direction named by the "direction" parameter; bottom when none matches.
    [[nodiscard]] EffectDirection direction(const Effect& effect) const;
    // The row of motionPathDirections named by "direction" (the line recipe); the
    // first row when none matches.
    [[nodiscard]] const MotionPathDirection& lineDirection(const Effect& effect) const;

    // A new effect of this recipe: no parameters, delay 0, 1 ms for an instant recipe
    // else the default duration, played once, no reverse or easing, no explicit
    // behaviours, empty extras.
    [[nodiscard]] Effect createEffect(const EffectTarget& target, const QString& id,
                                      EffectTrigger trigger = EffectTrigger::onClick) const;

    // "EffectRecipe(entrance fade)"
    [[nodiscard]] QString toString() const;

protected:
    struct Info {
        EffectClass effectClass = EffectClass::entrance;
        QString kind;
        QString odpPresetId;
        int pptxPresetId = 0;
        int defaultDurationMs = 500;
        bool instant = false;
        std::vector<BehaviorKind> behaviorKinds;
        std::vector<BehaviorKind> requiredKinds; // empty: the behaviour kinds
        std::vector<QString> odpAliases{};
        std::vector<int> pptxAliases{};
        std::vector<EffectParamSpec> params{};
    };
    explicit EffectRecipe(Info info);

private:
    Info m_info;
};

// Parameter helpers of the recipes.
struct EffectParams {
    // Every declared parameter of the recipe with its default text.
    [[nodiscard]] static EffectParamMap toMap(const EffectRecipe& recipe);
};

} // namespace pellavo::model
