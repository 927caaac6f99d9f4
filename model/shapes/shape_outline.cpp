/*
 * Builds the rectangle outline, tests an outline for non-finite numbers, joins the filled paths
 * into one, and gives outlines and their parts a hash and a text. The finiteness test descends
 * from paths to commands to points through the overloaded helpers in the unnamed namespace. An
 * outline's hash covers its parts, while its text gives only the counts of paths and sites. No
 * function here keeps state or changes the outline it is called on.
 */
#include "model/shapes/shape_outline.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/geometry/path_builder.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

size_t ConnectionSite::hash() const
{
    // The fields are listed by hand, while the defaulted equality picks up a new member by itself,
    // so a member added to the struct has to be added here too.
    return hashAll(position, angle);
}

QString ConnectionSite::toString() const
{
    return QStringLiteral("ConnectionSite(") + position.toString() + QStringLiteral(", ") + doubleText(angle) + u')';
}

size_t OutlinePath::hash() const
{
    return hashAll(path, fillMode, stroke);
}

QString OutlinePath::toString() const
{
    return QStringLiteral("OutlinePath(") + pathFillModeName(fillMode) + QStringLiteral(", ")
        + (stroke ? QStringLiteral("stroke") : QStringLiteral("noStroke")) + QStringLiteral(", ") + path.toString()
        + u')';
}

ShapeOutline ShapeOutline::rectangle(double width, double height, double cornerRadius)
{
    using geometry_detail::nanMax;
    using geometry_detail::nanMin;
    PathBuilder builder;
    builder.addRoundedRect(Box{0, 0, width, height}, cornerRadius);
    // The same limits the rounded path applies, so the text never reaches a corner
    // the path does not draw.
    const double used = nanMax(nanMin(cornerRadius, nanMin(width, height) / 2), 0);
    // For 100 x 50 and a radius of 40, the radius used is 25, the inset about 7.32 and the text
    // box about 85.36 x 35.36. A negative radius counts as 0 and leaves the text box at full size.
    const double inset = 0.29289 * used;
    ShapeOutline outline;
    outline.paths.push_back({builder.build(), PathFillMode::norm, true});
    outline.textBox = Box{inset, inset, width - 2 * inset, height - 2 * inset};
    outline.sites = rectangleSites(width, height);
    return outline;
}

std::vector<ConnectionSite> ShapeOutline::rectangleSites(double width, double height)
{
    // Connector ends refer to these sites by index, so a changed order would attach them to
    // another side.
    return {{{width / 2, 0}, 270}, {{0, height / 2}, 180}, {{width / 2, height}, 90}, {{width, height / 2}, 0}};
}

namespace {

bool finite(Vec2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool finite(const PathCommand& command)
{
    switch (command.kind()) {
    case PathCommandKind::moveTo:
        return finite(command.as<MoveTo>().point);
    case PathCommandKind::lineTo:
        return finite(command.as<LineTo>().point);
    case PathCommandKind::cubicTo: {
        const auto& c = command.as<CubicTo>();
        return finite(c.control1) && finite(c.control2) && finite(c.end);
    }
    case PathCommandKind::closePath:
        return true;
    }
    // Reached only for a kind outside the four above, which then counts as not finite.
    return false;
}

} // namespace

bool ShapeOutline::isFinite() const
{
    // An outline without paths or sites passes when its text box is finite, so this test does not
    // show that there is something to draw.
    for (const OutlinePath& p : paths)
        for (const PathCommandRef& command : p.path.commands())
            if (!finite(*command))
                return false;
    if (!std::isfinite(textBox.x) || !std::isfinite(textBox.y) || !std::isfinite(textBox.width)
        || !std::isfinite(textBox.height))
        return false;
    return std::all_of(sites.begin(), sites.end(),
                       [](const ConnectionSite& s) { return finite(s.position) && std::isfinite(s.angle); });
}

PathData ShapeOutline::fillPath() const
{
    size_t count = 0;
    for (const OutlinePath& p : paths)
        if (p.fillMode != PathFillMode::none)
            count += p.path.size();
    // Both loops must skip the same paths for the reserved size to fit: filled paths of 5 and 4
    // commands around an unfilled one of 3 reserve 9. Without a filled path the result is an empty
    // path.
    PathCommands commands;
    commands.reserve(count);
    for (const OutlinePath& p : paths)
        if (p.fillMode != PathFillMode::none)
            commands.insert(commands.end(), p.path.commands().begin(), p.path.commands().end());
    return PathData(std::move(commands));
}

size_t ShapeOutline::hash() const
{
    return hashAll(paths, textBox, sites);
}

QString ShapeOutline::toString() const
{
    return QStringLiteral("ShapeOutline(") + intText(int64_t(paths.size())) + QStringLiteral(" caminhos, ")
        + textBox.toString() + QStringLiteral(", ") + intText(int64_t(sites.size()))
        + QStringLiteral(" pontos de ligação)");
}

} // namespace pellavo::model
