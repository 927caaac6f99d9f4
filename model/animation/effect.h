// One animation effect of a slide.
//
// An effect is either a named preset of the effect catalogue with text parameters
// (behaviors empty; the recipe supplies them) or an explicit list of behaviours read
// from a file (effectClass file, preset ""). Effects are plain values held inside a
// slide's timeline; "editing" one means building a copy (copyWith) and a new timeline.
#pragma once

#include "model/animation/animation_enums.h"
#include "model/animation/behavior.h"
#include "model/animation/effect_repeat.h"
#include "model/animation/effect_target.h"
#include "model/entity/extras.h"

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <vector>

namespace pellavo::model {

// Parameter keys that the timing readers put on an effect of class file.
struct FileEffectParams {
    // The class name as read: "entrance", "exit", "emphasis" or "motionPath".
    static constexpr QStringView kFileClass = u"fileClass";
    static constexpr QStringView kOdpPresetId = u"odpPresetId";
    static constexpr QStringView kOdpSubtype = u"odpSubtype";
    static constexpr QStringView kPptxPresetId = u"pptxPresetId";
    static constexpr QStringView kPptxSubtype = u"pptxSubtype";
};

struct EffectTiming {
    // The longest time any effect keeps running: a day. Also the active time of
    // effects that repeat until the next click or the end of the slide.
    static constexpr int kUnboundedMs = 86400000;

    // The greatest offsetMs + durationMs of the list, folded from 0 (0 for an empty
    // list, never negative; clamped to the int range rather than overflowing).
    [[nodiscard]] static int spanMs(const std::vector<Behavior>& behaviors);
};

struct Effect;

// The fields copyWith may replace; an absent field keeps the effect's value.
// Declared in alphabetical order so that designated initialisers read naturally:
// effect.copyWith({.delayMs = 250, .trigger = EffectTrigger::afterPrevious}).
struct EffectChanges {
    std::optional<double> accelerate{};
    std::optional<bool> autoReverse{};
    std::optional<double> decelerate{};
    std::optional<int> delayMs{};
    std::optional<int> durationMs{};
    std::optional<QString> id{};
    std::optional<std::map<QString, QString>> params{};
    std::optional<EffectRepeat> repeat{};
    std::optional<EffectTarget> target{};
    std::optional<EffectTrigger> trigger{};
};

struct Effect {
    // Distinct from the ids of the other effects of the slide; kept for life.
    QString id{};
    EffectTarget target{};
    EffectClass effectClass = EffectClass::entrance;
    // The catalogue's recipe kind ("fade", "fly", ...); "" for class file.
    QString preset{};
    // Parameter texts by parameter name; for class file the FileEffectParams keys.
    std::map<QString, QString> params{};
    EffectTrigger trigger = EffectTrigger::onClick;
    int delayMs = 0;
    // Length of one run; at least 1 in every effect the program makes or reads.
    int durationMs = 1;
    EffectRepeat repeat{};
    bool autoReverse = false;
    // Fractions 0..1 of the run spent accelerating and decelerating.
    double accelerate = 0.0;
    double decelerate = 0.0;
    // Explicit behaviours; empty for a catalogue effect.
    std::vector<Behavior> behaviors{};
    // Always empty; not compared.
    Extras extras{};

    // A copy with the given fields replaced; class, preset and behaviours kept,
    // extras empty. Allocates only what the copy's fields need.
    [[nodiscard]] Effect copyWith(const EffectChanges& changes) const;

    // effectClass, unless it is file: then the class that the "fileClass" parameter
    // names (file itself excluded), or file when the parameter is missing or names
    // no class.
    [[nodiscard]] EffectClass effectiveClass() const;

    // Whether the object is hidden before the effect plays: true for entrance. For
    // class file: whether "fileClass" is "entrance" when present; otherwise whether
    // the first visibility behaviour exists, shows the object and sits at 0 ms.
    [[nodiscard]] bool startsHidden() const;

    // What an effect without behaviours and without a recipe plays: a visibility
    // behaviour that shows the object (0 ms, 1 ms) when it starts hidden, one that
    // hides it when its effective class is exit, otherwise nothing.
    [[nodiscard]] std::vector<Behavior> defaultBehaviors() const;

    // behaviors when not empty; else recipeBehaviors when the catalogue has a recipe
    // for this effect (the caller passes that recipe's behaviours); else
    // defaultBehaviors().
    [[nodiscard]] std::vector<Behavior> resolvedBehaviors(
        const std::optional<std::vector<Behavior>>& recipeBehaviors) const;

    // The time the effect keeps running, given the length of one run: kUnboundedMs
    // when it repeats until a click or the end of the slide; otherwise run × count
    // (a count that is not a finite positive number counts as 1) × 2 with
    // autoReverse, rounded halves away from zero, within 1..kUnboundedMs.
    [[nodiscard]] int activeMs(int runMs) const;

    // The same object, or every field but extras equal (params as maps, behaviours
    // element by element, doubles numerically).
    [[nodiscard]] bool operator==(const Effect& other) const;
    // Every field in declaration order, extras with their constant empty value.
    [[nodiscard]] size_t hash() const;
    // "Effect(e1, entrance fade → s1)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
