// One animated property of an effect over a time span inside it.
//
// An effect of the catalogue gets its behaviours from its recipe; an effect read
// from a file carries them itself. Which optional fields mean something depends on
// the kind; the others stay absent.
#pragma once

#include "model/animation/anim_position.h"
#include "model/animation/animation_enums.h"
#include "model/entity/extras.h"
#include "model/geometry/path_data.h"
#include "model/style/color.h"

#include <QString>

#include <optional>

namespace pellavo::model {

struct Behavior {
    BehaviorKind kind = BehaviorKind::visibility;
    // Start, from the start of the effect, and length of the span.
    int offsetMs = 0;
    int durationMs = 0;
    // visibility: set at offsetMs and kept.
    std::optional<bool> visible{};
    // opacity: opacities; scale: x factors; rotate: degrees (absent from: 0, so a
    // rotation without from turns by to); move: x offsets in slide fractions.
    std::optional<double> from{};
    std::optional<double> to{};
    // scale: y factors; move: y offsets.
    std::optional<double> fromY{};
    std::optional<double> toY{};
    // move: motion path relative to the object's position; when set, the positions
    // are ignored.
    std::optional<PathData> path{};
    // reveal: "wipe", "box", "circle", "split", or a file filter kept by name
    // ("odp:..." / "pptx:...") that plays as a fade.
    std::optional<QString> reveal{};
    // reveal: "up"/"down"/"left"/"right" for wipe, "in"/"out" for box and circle,
    // "horizontalIn"/"horizontalOut"/"verticalIn"/"verticalOut" for split.
    std::optional<QString> revealDirection{};
    // reveal: true uncovers the object (entrance), false covers it (exit).
    std::optional<bool> revealIn{};
    // color: which colour; absent fromColor starts from the object's current colour.
    std::optional<ColorTarget> colorTarget{};
    std::optional<FixedColor> fromColor{};
    std::optional<FixedColor> toColor{};
    // move: start and end as formulas.
    std::optional<AnimPosition> fromPosition{};
    std::optional<AnimPosition> toPosition{};
    // Always empty; not compared.
    Extras extras{};

    // A visibility behaviour: shows (or hides) the object at offsetMs.
    [[nodiscard]] static Behavior visibility(bool visible, int offsetMs = 0, int durationMs = 1);

    // The same object, or every field but extras equal (doubles numerically).
    [[nodiscard]] bool operator==(const Behavior& other) const;
    // Every field in declaration order, extras with their constant empty value.
    [[nodiscard]] size_t hash() const;
    // "Behavior(move, 0+500 ms)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
