// Axis-aligned rectangle of doubles.
#pragma once

#include "model/geometry/vec2.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <span>

namespace pellavo::model {

struct Box {
    double x = 0;
    double y = 0;
    // fromPoints and around always give a non-negative extent; the other operations
    // carry whatever their inputs hold.
    double width = 0;
    double height = 0;

    // The box spanned by two points in any order.
    [[nodiscard]] static Box fromPoints(Vec2 p, Vec2 q);
    // The smallest box holding every point; absent for no points. A NaN coordinate
    // makes that side NaN.
    [[nodiscard]] static std::optional<Box> around(std::span<const Vec2> points);
    [[nodiscard]] static std::optional<Box> around(std::initializer_list<Vec2> points)
    {
        return around(std::span<const Vec2>(points.begin(), points.size()));
    }

    // Top left, top right, bottom right, bottom left.
    [[nodiscard]] std::array<Vec2, 4> corners() const;
    // The smallest box holding both ("union" is a keyword in C++).
    [[nodiscard]] Box unionWith(const Box& other) const;
    // Grown by m on every side; a negative margin shrinks, without clamping.
    [[nodiscard]] Box inflate(double m) const;
    [[nodiscard]] Box shift(Vec2 offset) const;
    [[nodiscard]] Box translate(double dx, double dy) const;
    [[nodiscard]] Vec2 center() const { return {x + width / 2, y + height / 2}; }
    [[nodiscard]] Vec2 topLeft() const { return {x, y}; }
    [[nodiscard]] Vec2 bottomRight() const { return {x + width, y + height}; }
    // Edges included; false when anything is NaN.
    [[nodiscard]] bool contains(Vec2 p) const;
    // Edges included.
    [[nodiscard]] bool containsBox(const Box& other) const;
    // EMU to points (every field divided by 12700).
    [[nodiscard]] Box toPoints() const;

    bool operator==(const Box&) const = default;
    [[nodiscard]] size_t hash() const;
    // "Box(x, y, width × height)".
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
