// Shape geometry of ODP drawing shapes: presets, arcs, point lists, SVG path
// data and enhanced geometries.
#include "formats/odp/read/odp_reader.h"

#include "formats/odp/odf_units.h"
#include "formats/odp/odp_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/geometry/angles.h"
#include "model/geometry/path_builder.h"
#include "model/shapes/preset_shapes.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

namespace pellavo::formats {

namespace {

using model::Vec2;

// A path command consumes argument groups only while the group starts below this.
constexpr qsizetype kOdpMaxPathNumbers = 60000;

// The limit stays well inside the int64_t range of about 9.2e18, because converting a double that
// does not fit is undefined. NaN and infinity are refused for the same reason.
std::optional<int64_t> odpGeomRounded(double value)
{
    // Beyond ±2^62 no adjust value means anything; such input is unreadable.
    if (!std::isfinite(value) || std::abs(value) > 4.6e18)
        return std::nullopt;
    return static_cast<int64_t>(std::round(value));
}

// An ODF arc angle (counter-clockwise degrees) as a clockwise adjust value in
// 1/60000 degree.
int64_t odpGeomArcAdjust(const std::optional<QString>& text)
{
    // A missing or unreadable angle counts as 0.
    const double angle = text ? OdfUnits::number(QStringView(*text)).value_or(0) : 0;
    if (!std::isfinite(angle))
        return 0;
    // The sign is flipped because the two formats turn in opposite directions. 90 degrees becomes
    // -90, then 270, and ends as 270 * 60000 = 16200000.
    const double degrees = model::normalizeDegrees(std::fmod(-angle, 360.0));
    const int64_t units = static_cast<int64_t>(std::round(degrees * model::kAngleUnitsPerDegree));
    // Rounding can reach a full turn: 359.999999 degrees rounds to 21600000 units, which has to
    // wrap to 0.
    return ((units % model::kAngleUnitsPerTurn) + model::kAngleUnitsPerTurn) % model::kAngleUnitsPerTurn;
}

// A view side is at least 1, because the path is scaled by it. This is what lets a straight line
// keep its view of zero height, and it also covers sides that cannot be rounded.
int64_t odpGeomViewSide(double side)
{
    return std::max<int64_t>(1, odpGeomRounded(side).value_or(1));
}

// draw:points: "x,y x,y ..."; a pair that does not read is skipped.
model::ShapeGeometryRef odpGeomPoints(const XElement& element, bool polygon)
{
    // Builds the path in coordinates that start at 0: with a view box of "100 50 400 200" the
    // point "100,50" becomes 0,0. Only the sides of the box are passed on, so its origin has to be
    // subtracted here.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const auto box = OdpReader::viewBox(svgAttr(&element, u"viewBox"));
    model::PathBuilder builder;
    bool any = false;
    const QString points = drawAttr(&element, u"points").value_or(QString()).trimmed();
    for (const QString& piece : points.split(blanks, Qt::SkipEmptyParts)) {
        const QStringList parts = piece.split(u',');
        if (parts.size() != 2)
            continue;
        const auto x = OdfUnits::number(QStringView(parts[0]));
        const auto y = OdfUnits::number(QStringView(parts[1]));
        if (!x || !y)
            continue;
        // The path starts at the first pair that reads, which need not be the first one written.
        if (any)
            builder.lineTo(*x - box[0], *y - box[1]);
        else
            builder.moveTo(*x - box[0], *y - box[1]);
        any = true;
    }
    // Without a single point there is no subpath to close.
    if (polygon && any)
        builder.close();
    return model::PathGeometry::make(builder.build(), odpGeomViewSide(box[2]), odpGeomViewSide(box[3]), polygon);
}

// "ooxml-" + preset name with its modifiers in the preset's adjust order; none
// when the modifiers do not fit the preset.
model::ShapeGeometryRef odpGeomOoxmlPreset(const QString& presetName, const XElement& enhanced)
{
    // Returning null is not an error: geometry() then keeps the shape as an enhanced geometry with
    // its own path.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const model::Ref<model::ShapeDefinition> definition = model::PresetShapes::definition(presetName);
    if (!definition)
        return nullptr;
    const model::AdjustValues defaults = model::PresetGeometry(presetName).effectiveAdjusts();
    const QStringList values =
        drawAttr(&enhanced, u"modifiers").value_or(QString()).trimmed().split(blanks, Qt::SkipEmptyParts);
    // Fewer modifiers than adjusts are accepted, and the missing ones keep their defaults. More of
    // them cannot be matched to a name.
    if (values.size() > qsizetype(definition->adjusts.size()))
        return nullptr;
    model::AdjustValues adjusts;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto number = OdfUnits::number(QStringView(values[i]));
        const auto value = number ? odpGeomRounded(*number) : std::nullopt;
        if (!value)
            return nullptr;
        // Modifiers carry no names, so position alone links them to the preset's adjusts.
        const QString& name = definition->adjusts[size_t(i)].name;
        const auto fallback = defaults.find(name);
        // A value equal to the default is left out, so adjusts holds only what the shape really
        // changes.
        if (fallback == defaults.end() || fallback->second != *value)
            adjusts[name] = *value;
    }
    return model::PresetGeometry::make(presetName, std::move(adjusts));
}

// Copies the attributes as text without evaluating formulas or path. Equations stay in document
// order, and optional attributes that are absent stay unset instead of becoming empty.
model::ShapeGeometryRef odpGeomEnhanced(const XElement& enhanced)
{
    model::OdfGeometry::Fields fields;
    const QString type = drawAttr(&enhanced, u"type").value_or(QString());
    if (!type.isEmpty())
        fields.type = type;
    if (const auto box = svgAttr(&enhanced, u"viewBox"))
        fields.viewBox = *box;
    fields.modifiers = drawAttr(&enhanced, u"modifiers").value_or(QString());
    for (const XElement* equation : enhanced.elements(kOdfDrawNs, u"equation"))
        fields.equations.push_back(
            {drawAttr(equation, u"name").value_or(QString()), drawAttr(equation, u"formula").value_or(QString())});
    fields.enhancedPath = drawAttr(&enhanced, u"enhanced-path").value_or(QString());
    fields.textAreas = drawAttr(&enhanced, u"text-areas");
    fields.gluePoints = drawAttr(&enhanced, u"glue-points");
    // The whole text must be an integer. Anything else, such as "10.5", counts as absent.
    const auto stretch = [&enhanced](QStringView name) -> std::optional<int64_t> {
        const auto text = drawAttr(&enhanced, name);
        bool ok = false;
        const qlonglong value = text ? text->toLongLong(&ok) : 0;
        return ok ? std::optional<int64_t>(value) : std::nullopt;
    };
    fields.stretchX = stretch(u"path-stretchpoint-x");
    fields.stretchY = stretch(u"path-stretchpoint-y");
    return model::OdfGeometry::make(std::move(fields));
}

} // namespace

// Returns x, y, width and height. Unless there are exactly four finite numbers with usable sides,
// the default square of 21600 is used as a whole; good and bad values are never mixed.
std::array<double, 4> OdpReader::viewBox(const std::optional<QString>& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const std::array<double, 4> fallback{0, 0, 21600, 21600};
    const QStringList pieces = text.value_or(QString()).trimmed().split(separators, Qt::SkipEmptyParts);
    if (pieces.size() != 4)
        return fallback;
    std::array<double, 4> box{};
    for (size_t i = 0; i < 4; ++i) {
        const auto value = OdfUnits::number(QStringView(pieces[qsizetype(i)]));
        if (!value || !std::isfinite(*value))
            return fallback;
        box[i] = *value;
    }
    // A straight line is written with a view of zero height (or width): its
    // other side still scales the path.
    const bool usable = box[2] >= 0 && box[3] >= 0 && (box[2] > 0 || box[3] > 0);
    return usable ? box : fallback;
}

// Reads SVG path data into a path shifted by the given origin. Numbers are gathered until the next
// command letter or the end of the text, and flush then runs the command they belong to. Numbers
// before the first command or after a Z have no command and are dropped.
OdpReader::ParsedPath OdpReader::parsePath(QStringView view, double originX, double originY)
{
    // Separators are simply whatever does not match, so "10-5" reads as 10 and -5, and "1.5.5" as
    // 1.5 and .5. The letter e is not a command, which leaves it free for exponents.
    static const QRegularExpression token(
        QStringLiteral(R"(([MmLlHhVvCcSsQqTtAaZz])|(-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?))"));
    model::PathBuilder builder;
    Vec2 current;
    Vec2 start;
    Vec2 lastControl;
    bool closed = false;
    bool subpathOpen = false;
    QChar previous;
    QChar pending;
    std::vector<double> numbers;

    // The shift is applied only to what goes to the builder. current, start and lastControl stay
    // in the coordinates of the text, since relative commands are measured there.
    const auto at = [&](Vec2 p) { return Vec2{p.x - originX, p.y - originY}; };
    const auto flush = [&] {
        if (pending.isNull())
            return;
        const bool relative = pending.isLower();
        const QChar command = pending.toUpper();
        if (command == u'Z') {
            // A second Z in a row finds no open subpath and adds nothing to the path.
            if (subpathOpen)
                builder.close();
            closed = true;
            subpathOpen = false;
            // After a Z the pen is back at the start of the subpath, and a relative command that
            // follows is measured from there.
            current = start;
            previous = u'Z';
            return;
        }
        const char16_t c = command.unicode();
        const size_t arity = c == u'H' || c == u'V' ? 1 : c == u'C' ? 6 : c == u'S' || c == u'Q' ? 4 : c == u'A' ? 7 : 2;
        bool firstGroup = true;
        // One letter may be followed by several groups: "L 1 2 3 4" draws two lines. An incomplete
        // group at the end is ignored, so "L 1 2 3" draws one.
        for (size_t i = 0; i + arity <= numbers.size() && i < size_t(kOdpMaxPathNumbers); i += arity) {
            const double* n = numbers.data() + i;
            // All points of a group are relative to where the group began, so the base is fixed
            // before current moves on.
            const Vec2 base = relative ? current : Vec2{};
            const auto point = [&](size_t k) { return Vec2{base.x + n[k], base.y + n[k + 1]}; };
            // Further pairs after a move are lines by the SVG rules, so "M 0 0 10 0" moves once
            // and then draws a line. The relative flag comes from the letter and stays the same.
            const char16_t executed = c == u'M' && !firstGroup ? u'L' : c;
            firstGroup = false;
            Vec2 end;
            switch (executed) {
            case u'M':
                end = point(0);
                builder.moveTo(at(end).x, at(end).y);
                start = end;
                subpathOpen = true;
                break;
            case u'L':
            case u'T':
                end = point(0);
                builder.lineTo(at(end).x, at(end).y);
                break;
            case u'H':
                // The y comes from current and not from base, which is zero for an absolute
                // command and would pull the line to y = 0. V does the same with x.
                end = {base.x + n[0], current.y};
                builder.lineTo(at(end).x, at(end).y);
                break;
            case u'V':
                end = {current.x, base.y + n[0]};
                builder.lineTo(at(end).x, at(end).y);
                break;
            case u'C': {
                const Vec2 c1 = at(point(0)), c2 = at(point(2));
                end = point(4);
                builder.cubicTo(c1.x, c1.y, c2.x, c2.y, at(end).x, at(end).y);
                lastControl = point(2);
                break;
            }
            case u'S': {
                // The first control point mirrors the last one of the previous curve: with the pen
                // at 10,10 and that control at 8,6 it is 12,14. After any command other than C or
                // S there is nothing to mirror, and the pen position is used.
                const Vec2 first = previous == u'C' || previous == u'S'
                    ? Vec2{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                    : current;
                const Vec2 c1 = at(first), c2 = at(point(0));
                end = point(2);
                builder.cubicTo(c1.x, c1.y, c2.x, c2.y, at(end).x, at(end).y);
                lastControl = point(0);
                break;
            }
            case u'Q': {
                const Vec2 q = point(0);
                end = point(2);
                // A quadratic curve is raised to the same cubic by going two thirds of the way
                // from each end to its control point. From 0,0 over 3,6 to 6,0 the cubic controls
                // are 2,4 and 4,4.
                const Vec2 c1 = at({current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y)});
                const Vec2 c2 = at({end.x + 2.0 / 3 * (q.x - end.x), end.y + 2.0 / 3 * (q.y - end.y)});
                builder.cubicTo(c1.x, c1.y, c2.x, c2.y, at(end).x, at(end).y);
                break;
            }
            default: // A: the arc's own parameters are not drawn.
                // An arc group has seven numbers, with the end point in the last two.
                end = point(5);
                builder.lineTo(at(end).x, at(end).y);
                break;
            }
            current = end;
            previous = QChar(executed);
        }
    };

    const QString text = view.toString();
    auto matches = token.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedLength(1) > 0) {
            // The letter just found ends the previous command, which must run before pending and
            // numbers are replaced.
            flush();
            pending = match.captured(1).at(0);
            numbers.clear();
            // Z takes no numbers and runs at once. Clearing pending afterwards keeps the next
            // flush from closing a second time.
            if (pending.toUpper() == u'Z') {
                flush();
                pending = QChar();
            }
            continue;
        }
        const auto value = OdfUnits::number(match.capturedView(2));
        if (value && std::isfinite(*value))
            numbers.push_back(*value);
    }
    // No letter follows the last command, so it has to be run here.
    flush();
    return {builder.build(), closed};
}

// Picks the geometry by element name first, then by the type of the enhanced geometry. The result
// depends on the order: the simple shapes are decided before enhanced is looked at, and a custom
// shape without one becomes a plain rectangle.
model::ShapeGeometryRef OdpReader::geometry(const XElement& element, QStringView localName, const XElement* enhanced)
{
    // Decks are mostly plain rectangles and ellipses: their shapes share one
    // value (immutable, so shared by every document too).
    static const model::ShapeGeometryRef rect = model::PresetGeometry::make(QStringLiteral("rect"));
    static const model::ShapeGeometryRef ellipse = model::PresetGeometry::make(QStringLiteral("ellipse"));
    if (localName == u"rect")
        return rect;
    if (localName == u"ellipse" || localName == u"circle") {
        const QString kind = drawAttr(&element, u"kind").value_or(QStringLiteral("full"));
        if (kind == u"full")
            return ellipse;
        // Every kind other than full, arc and cut is drawn as a pie.
        const QString preset = kind == u"arc" ? QStringLiteral("arc")
            : kind == u"cut"                  ? QStringLiteral("chord")
                                              : QStringLiteral("pie");
        // The angles change places because the direction is reversed. From 0 to 90
        // counter-clockwise becomes adj1 at 270 degrees and adj2 at 0, which is the same quarter
        // run clockwise.
        return model::PresetGeometry::make(preset,
                                           {{QStringLiteral("adj1"), odpGeomArcAdjust(drawAttr(&element, u"end-angle"))},
                                            {QStringLiteral("adj2"),
                                             odpGeomArcAdjust(drawAttr(&element, u"start-angle"))}});
    }
    if (localName == u"polygon" || localName == u"polyline")
        return odpGeomPoints(element, localName == u"polygon");
    if (localName == u"path") {
        const auto box = viewBox(svgAttr(&element, u"viewBox"));
        ParsedPath parsed = parsePath(svgAttr(&element, u"d").value_or(QString()), box[0], box[1]);
        // The path is filled if it contains a Z anywhere, unless the open attribute says
        // otherwise.
        const bool filled = parsed.closed && ownAttr(&element, u"open") != u"true";
        return model::PathGeometry::make(std::move(parsed.path), odpGeomViewSide(box[2]), odpGeomViewSide(box[3]),
                                         filled);
    }
    if (!enhanced)
        return rect;
    const QString type = drawAttr(enhanced, u"type").value_or(QString());
    if (type == u"rectangle")
        return rect;
    if (type == u"ellipse")
        return ellipse;
    // mid(6) removes the "ooxml-" prefix. An unknown preset or modifiers that do not fit fall
    // through to the last line, where the shape's own path is kept.
    if (type.startsWith(u"ooxml-"))
        if (auto preset = odpGeomOoxmlPreset(type.mid(6), *enhanced))
            return preset;
    return odpGeomEnhanced(*enhanced);
}

} // namespace pellavo::formats
