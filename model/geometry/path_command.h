// The four commands of the model's only path representation.
//
// Commands are immutable and shared: a PathData holds Ref<PathCommand>s, and ClosePath
// exists exactly once (ClosePath::instance()), so every producer appends that one
// object. Quadratic curves and arcs never reach the model; their producers convert
// them to cubics. Commands compare by kind and points, never by identity, so a command
// holding NaN is unequal to itself.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/affine.h"
#include "model/geometry/vec2.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace pellavo::model {

enum class PathCommandKind : uint8_t { moveTo, lineTo, cubicTo, closePath };

class PathCommand {
public:
    virtual ~PathCommand() = default;
    PathCommand(const PathCommand&) = delete;
    PathCommand& operator=(const PathCommand&) = delete;

    [[nodiscard]] virtual PathCommandKind kind() const = 0;
    // The point the command ends at; absent for ClosePath.
    [[nodiscard]] virtual std::optional<Vec2> endPoint() const = 0;
    // The same kind of command with every point mapped by m; ClosePath comes back as
    // the shared instance. Allocates one command otherwise.
    [[nodiscard]] virtual Ref<PathCommand> transform(const Affine& m) const = 0;
    // "M x y", "L x y", "C x1 y1 x2 y2 x y" or "Z".
    [[nodiscard]] virtual QString toString() const = 0;

    // Same kind and equal points (IEEE: NaN never equal, -0 equals 0).
    [[nodiscard]] bool operator==(const PathCommand& other) const;
    // MoveTo and LineTo hash as their point alone.
    [[nodiscard]] size_t hash() const;

    // The same kind of command ending at point: a CubicTo keeps its controls; a
    // ClosePath (which has no end) comes back as the very same command.
    [[nodiscard]] static Ref<PathCommand> withEnd(const Ref<PathCommand>& command, Vec2 point);

    template <class T>
    [[nodiscard]] bool is() const { return kind() == T::kKind; }

    // Checked downcast; throws std::logic_error on a kind mismatch.
    template <class T>
    [[nodiscard]] const T& as() const
    {
        if (kind() != T::kKind)
            throw std::logic_error("path command kind mismatch");
        return static_cast<const T&>(*this);
    }

protected:
    PathCommand() = default;
};

using PathCommandRef = Ref<PathCommand>;

class MoveTo final : public PathCommand {
public:
    static constexpr PathCommandKind kKind = PathCommandKind::moveTo;
    explicit MoveTo(Vec2 point) : point(point) {}
    [[nodiscard]] static PathCommandRef make(Vec2 point) { return makeRef<MoveTo>(point); }

    const Vec2 point;

    [[nodiscard]] PathCommandKind kind() const override { return kKind; }
    [[nodiscard]] std::optional<Vec2> endPoint() const override { return point; }
    [[nodiscard]] Ref<PathCommand> transform(const Affine& m) const override;
    [[nodiscard]] QString toString() const override;
};

class LineTo final : public PathCommand {
public:
    static constexpr PathCommandKind kKind = PathCommandKind::lineTo;
    explicit LineTo(Vec2 point) : point(point) {}
    [[nodiscard]] static PathCommandRef make(Vec2 point) { return makeRef<LineTo>(point); }

    const Vec2 point;

    [[nodiscard]] PathCommandKind kind() const override { return kKind; }
    [[nodiscard]] std::optional<Vec2> endPoint() const override { return point; }
    [[nodiscard]] Ref<PathCommand> transform(const Affine& m) const override;
    [[nodiscard]] QString toString() const override;
};

class CubicTo final : public PathCommand {
public:
    static constexpr PathCommandKind kKind = PathCommandKind::cubicTo;
    CubicTo(Vec2 control1, Vec2 control2, Vec2 end) : control1(control1), control2(control2), end(end) {}
    [[nodiscard]] static PathCommandRef make(Vec2 control1, Vec2 control2, Vec2 end)
    {
        return makeRef<CubicTo>(control1, control2, end);
    }

    const Vec2 control1;
    const Vec2 control2;
    const Vec2 end;

    [[nodiscard]] PathCommandKind kind() const override { return kKind; }
    [[nodiscard]] std::optional<Vec2> endPoint() const override { return end; }
    [[nodiscard]] Ref<PathCommand> transform(const Affine& m) const override;
    [[nodiscard]] QString toString() const override;
};

class ClosePath final : public PathCommand {
public:
    static constexpr PathCommandKind kKind = PathCommandKind::closePath;
    // The one ClosePath of the program.
    [[nodiscard]] static const PathCommandRef& instance();

    [[nodiscard]] PathCommandKind kind() const override { return kKind; }
    [[nodiscard]] std::optional<Vec2> endPoint() const override { return std::nullopt; }
    [[nodiscard]] Ref<PathCommand> transform(const Affine& m) const override;
    [[nodiscard]] QString toString() const override;

private:
    ClosePath() = default;
};

} // namespace pellavo::model
