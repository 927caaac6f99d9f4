// Slide transitions: how the show passes to a slide and how it leaves it.
//
// A slide holds its DeckTransition (or none) as a shared immutable value. The type
// names a kind of the catalogue (TransitionKind) or any other name read from a
// file, which is kept as it is. Values from outside the model are normalised to a
// known direction and bounded times before they are stored.
#pragma once

#include "model/entity/extras.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo::model {

struct DeckTransition {
    QString type;                         // kind name
    std::optional<QString> direction;     // none where the kind has none
    int durationMs = 750;
    bool advanceOnClick = true;           // a click advances from this slide
    std::optional<int> advanceAfterMs;    // automatic advance; none for none
    Extras extras;                        // kept from the imported file

    // Fields to replace in copyWith; an absent member keeps the field. direction and
    // advanceAfterMs are producers so that a caller can clear them:
    // {.direction = [] { return std::optional<QString>(); }}.
    struct Changes { // alphabetical, like the model's other change structs
        std::function<std::optional<int>()> advanceAfterMs{};
        std::optional<bool> advanceOnClick{};
        std::function<std::optional<QString>()> direction{};
        std::optional<int> durationMs{};
        std::optional<Extras> extras{};
        std::optional<QString> type{};
    };
    [[nodiscard]] DeckTransition copyWith(const Changes& changes) const;

    bool operator==(const DeckTransition&) const = default;
    [[nodiscard]] size_t hash() const;
    // "DeckTransition(push, left, 750 ms, depois de 3000 ms, sem clique)": the
    // direction only when set, the advance time only when set, "sem clique" only
    // when a click does not advance.
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
