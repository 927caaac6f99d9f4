// A position of a move behaviour, as two formula texts of the animation formulas
// ("x" and "y" for the object's own position, "0-width/2" just off the left edge).
#pragma once

#include <QString>

namespace pellavo::model {

struct AnimPosition {
    QString x{};
    QString y{};

    bool operator==(const AnimPosition&) const = default;
    [[nodiscard]] size_t hash() const;
    // "AnimPosition(x; y)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
