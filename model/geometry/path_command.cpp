/*
 * Compares, hashes, maps and prints the path commands. The base class switches on kind and reads
 * the points through the checked downcast, while transform and toString are overridden by each
 * command. Since commands cannot change, transform and withEnd build a new one where points
 * differ, and a close is passed on as it is.
 */
#include "model/geometry/path_command.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

namespace {

QString pointText(Vec2 p)
{
    return doubleText(p.x) + QLatin1Char(' ') + doubleText(p.y);
}

// A close has no points to hash, so this constant takes their place.
constexpr size_t kClosePathHash = 0x5a17c105e0ddba11ull;

} // namespace

bool PathCommand::operator==(const PathCommand& other) const
{
    // Kinds must match before the casts below, because as throws when the other command is of a
    // different kind.
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case PathCommandKind::moveTo:
        return as<MoveTo>().point == other.as<MoveTo>().point;
    case PathCommandKind::lineTo:
        return as<LineTo>().point == other.as<LineTo>().point;
    case PathCommandKind::cubicTo: {
        const auto& a = as<CubicTo>();
        const auto& b = other.as<CubicTo>();
        return a.control1 == b.control1 && a.control2 == b.control2 && a.end == b.end;
    }
    case PathCommandKind::closePath:
        return true;
    }
    return false;
}

size_t PathCommand::hash() const
{
    switch (kind()) {
    case PathCommandKind::moveTo:
        return as<MoveTo>().point.hash();
    case PathCommandKind::lineTo:
        return as<LineTo>().point.hash();
    case PathCommandKind::cubicTo: {
        const auto& c = as<CubicTo>();
        return hashAll(c.control1, c.control2, c.end);
    }
    case PathCommandKind::closePath:
        return kClosePathHash;
    }
    return 0;
}

Ref<PathCommand> MoveTo::transform(const Affine& m) const
{
    return make(m.apply(point));
}

QString MoveTo::toString() const
{
    return QStringLiteral("M ") + pointText(point);
}

Ref<PathCommand> LineTo::transform(const Affine& m) const
{
    return make(m.apply(point));
}

QString LineTo::toString() const
{
    return QStringLiteral("L ") + pointText(point);
}

Ref<PathCommand> CubicTo::transform(const Affine& m) const
{
    // An affine map of a Bézier curve is the curve of its mapped control points, so this is exact
    // and needs no subdivision.
    return make(m.apply(control1), m.apply(control2), m.apply(end));
}

QString CubicTo::toString() const
{
    return QStringLiteral("C ") + pointText(control1) + QLatin1Char(' ') + pointText(control2)
        + QLatin1Char(' ') + pointText(end);
}

Ref<PathCommand> PathCommand::withEnd(const Ref<PathCommand>& command, Vec2 point)
{
    switch (command->kind()) {
    case PathCommandKind::moveTo: return MoveTo::make(point);
    case PathCommandKind::lineTo: return LineTo::make(point);
    case PathCommandKind::cubicTo: {
        const auto& c = command->as<CubicTo>();
        return CubicTo::make(c.control1, c.control2, point);
    }
    case PathCommandKind::closePath: break;
    }
    return command;
}

// The local static is built on first use, and the language makes that initialisation thread-safe,
// so concurrent first callers get the same object.
const PathCommandRef& ClosePath::instance()
{
    // The constructor is private, so make_shared cannot reach it.
    static const PathCommandRef shared(new ClosePath());
    return shared;
}

Ref<PathCommand> ClosePath::transform(const Affine&) const
{
    return instance();
}

QString ClosePath::toString() const
{
    return QStringLiteral("Z");
}

} // namespace pellavo::model
