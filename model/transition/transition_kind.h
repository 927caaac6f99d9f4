// The transition kinds the show can play and the named speeds.
//
// The catalogue is fixed: eight kinds in the order the transition panel shows
// them, each with the directions it accepts and its default direction.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

struct TransitionKind {
    QString name;
    QStringList directions;                  // empty for kinds without a direction
    std::optional<QString> defaultDirection; // none: no direction (a plain fade, ...)

    bool operator==(const TransitionKind&) const = default;
    [[nodiscard]] size_t hash() const;
    // "TransitionKind(push, [left, right, up, down], left)"; an absent default
    // direction reads "null".
    [[nodiscard]] QString toString() const;

    // none, fade, push, wipe, split, reveal, cover, morph. Built once, shared,
    // safe from any thread.
    [[nodiscard]] static const std::vector<TransitionKind>& catalog();
    // The catalogue entry with exactly that name (case-sensitive), or null.
    [[nodiscard]] static const TransitionKind* named(QStringView name);
};

// Order fixed.
enum class TransitionSpeed : uint8_t { slow, medium, fast };

[[nodiscard]] int transitionSpeedMs(TransitionSpeed speed); // 1000, 750, 500
[[nodiscard]] QString transitionSpeedName(TransitionSpeed speed);
[[nodiscard]] QString toString(TransitionSpeed speed); // "TransitionSpeed.medium"
// The speed whose duration is exactly durationMs, or none.
[[nodiscard]] std::optional<TransitionSpeed> transitionSpeedOf(int durationMs);

} // namespace pellavo::model
