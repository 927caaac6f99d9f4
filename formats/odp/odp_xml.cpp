/*
 * Reads the position, size and transform of drawing elements into model frames, and carries
 * gradients between the file's page and a shape's own box. OdfFrames::read folds a transform list
 * into one matrix, replaces it by a rotation when the corners barely move, and otherwise settles
 * for a bounding box. OdfPlacement takes mirrors, turn and size from such a frame or from a model
 * frame, and the gradient functions use it in both directions. The only state kept is the compiled
 * patterns.
 */
#include "formats/odp/odp_xml.h"

#include "formats/odp/odf_units.h"
#include "formats/xml/xml_tree.h"
#include "model/geometry/angles.h"
#include "model/style/fill.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace pellavo::formats {

namespace {

// A null element gives none, so the result of a child lookup can be passed on unchecked, as
// odfMirrorsOf does.
std::optional<QString> odfXmlAttr(const XElement* element, const QString& ns, QStringView localName)
{
    return element ? element->attribute(ns, localName) : std::nullopt;
}

// Beyond this a bounding box is no usable frame (and no int64 rounding is safe).
constexpr double kOdpFrameLimit = 1e13;

bool odfXmlUsable(double v)
{
    return std::isfinite(v) && std::abs(v) < kOdpFrameLimit;
}

// No range check here: a value outside int64_t makes the cast undefined, so OdfFrames::read tests
// the mapped coordinates with odfXmlUsable first.
int64_t odfXmlRound(double v)
{
    return static_cast<int64_t>(std::round(v));
}

std::optional<double> odfXmlLength(const QString& text)
{
    return OdfUnits::lengthEmu(QStringView(text));
}

// The matrix of one operation, or none when its arguments do not fit.
std::optional<OdfMatrix> odfXmlOperation(const QString& name, const QStringList& args)
{
    const auto plain = [&args](qsizetype i) { return OdfUnits::number(QStringView(args[i])); };
    const auto finitePlain = [&](qsizetype i) -> std::optional<double> {
        auto v = plain(i);
        return v && std::isfinite(*v) ? v : std::nullopt;
    };
    if (name == u"rotate" || name == u"skewX" || name == u"skewY") {
        if (args.size() != 1)
            return std::nullopt;
        const auto angle = finitePlain(0);
        if (!angle)
            return std::nullopt;
        // The angle is in radians. With y pointing down, a positive one turns counter-clockwise:
        // for pi/2 the point (1, 0) goes to (0, -1). toFrame changes the sign again for the
        // model's clockwise degrees.
        if (name == u"rotate")
            return OdfMatrix{std::cos(*angle), -std::sin(*angle), std::sin(*angle), std::cos(*angle), 0, 0};
        if (name == u"skewX")
            return OdfMatrix{1, 0, -std::tan(*angle), 1, 0, 0};
        return OdfMatrix{1, -std::tan(*angle), 0, 1, 0, 0};
    }
    if (name == u"translate") {
        if (args.size() != 1 && args.size() != 2)
            return std::nullopt;
        const auto tx = odfXmlLength(args[0]);
        // A single argument moves along x only, whereas scale below applies a single factor to
        // both axes.
        const auto ty = args.size() == 2 ? odfXmlLength(args[1]) : std::optional<double>(0.0);
        if (!tx || !ty)
            return std::nullopt;
        return OdfMatrix{1, 0, 0, 1, *tx, *ty};
    }
    if (name == u"scale") {
        if (args.size() != 1 && args.size() != 2)
            return std::nullopt;
        const auto sx = plain(0);
        const auto sy = args.size() == 2 ? plain(1) : sx;
        if (!sx || !sy)
            return std::nullopt;
        return OdfMatrix{*sx, 0, 0, *sy, 0, 0};
    }
    if (name == u"matrix") {
        if (args.size() != 6)
            return std::nullopt;
        std::array<double, 6> v{};
        for (qsizetype i = 0; i < 6; ++i) {
            const auto value = i < 4 ? plain(i) : odfXmlLength(args[i]);
            if (!value || !std::isfinite(*value))
                return std::nullopt;
            v[size_t(i)] = *value;
        }
        return OdfMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    return std::nullopt;
}

} // namespace

bool odpPlaceholderTakesObject(model::PlaceholderRole role)
{
    switch (role) {
    case model::PlaceholderRole::picture:
    case model::PlaceholderRole::table:
    case model::PlaceholderRole::chart:
    case model::PlaceholderRole::media:
    case model::PlaceholderRole::object: return true;
    default: return false;
    }
}

std::optional<QString> presentationAttr(const XElement* element, QStringView localName)
{
    return odfXmlAttr(element, kOdfPresentationNs, localName);
}
std::optional<QString> drawAttr(const XElement* element, QStringView localName)
{
    return odfXmlAttr(element, kOdfDrawNs, localName);
}
std::optional<QString> svgAttr(const XElement* element, QStringView localName)
{
    return odfXmlAttr(element, kOdfSvgNs, localName);
}
std::optional<QString> textAttr(const XElement* element, QStringView localName)
{
    return odfXmlAttr(element, kOdfTextNs, localName);
}
std::optional<QString> styleAttr(const XElement* element, QStringView localName)
{
    return odfXmlAttr(element, kOdfStyleNs, localName);
}
std::optional<QString> loextAttr(const XElement* element, QStringView localName)
{
    return odfXmlAttr(element, kOdfLoextNs, localName);
}
std::optional<QString> ownAttr(const XElement* element, QStringView localName)
{
    return odfXmlAttr(element, kOdfOwnNs, localName);
}

const QRegularExpression& OdfMatrix::opPattern()
{
    // The pattern is not anchored, so it also finds operations in the middle of other text;
    // parse() itself has to check what lies between the matches.
    static const QRegularExpression pattern(
        QStringLiteral(R"((rotate|translate|scale|skewX|skewY|matrix)\s*\(([^)]*)\))"));
    return pattern;
}

std::optional<OdfMatrix> OdfMatrix::parse(QStringView view)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QString text = view.toString();
    OdfMatrix m;
    qsizetype position = 0;
    auto matches = opPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // For "xrotate(1)" the match starts at "rotate", the "x" is left over and the parse fails.
        // A comma between two operations fails too.
        if (!QStringView(text).mid(position, match.capturedStart() - position).trimmed().isEmpty())
            return std::nullopt;
        position = match.capturedEnd();
        const QStringList args = match.captured(2).split(separators, Qt::SkipEmptyParts);
        const auto op = odfXmlOperation(match.captured(1), args);
        if (!op)
            return std::nullopt;
        // The new operation goes after those already in m: "rotate(1.5708) translate(1cm)" turns
        // first, then moves along the page's x axis. With the operands swapped it would move along
        // the turned axis.
        m = m.multiply(*op);
    }
    if (!QStringView(text).mid(position).trimmed().isEmpty())
        return std::nullopt;
    return m;
}

OdfMatrix OdfMatrix::multiply(const OdfMatrix& o) const
{
    // o × this: this applies first.
    return OdfMatrix{o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d,
                     o.b * c + o.d * d, o.a * e + o.c * f + o.e, o.b * e + o.d * f + o.f};
}

bool OdfMatrix::isRotation() const
{
    // The comparisons below already fail on a NaN in a to d; the loop matters for e and f, which
    // they do not look at. An infinite offset passes here and is caught by OdfFrames::read at the
    // centre.
    for (double v : {a, b, c, d, e, f})
        if (std::isnan(v))
            return false;
    // Equal a and d with opposite b and c leave only a turn with uniform scaling, and a
    // determinant of 1 rules out the scaling. scale(1.005) fails, as 1.005 × 1.005 − 1 is about
    // 0.01.
    return std::abs(a - d) < 1e-6 && std::abs(b + c) < 1e-6 && std::abs(a * d - b * c - 1) < 1e-6;
}

OdfMatrix OdfMatrix::nearestRotation(double width, double height) const
{
    // About the box's centre the corners are (±w/2, ±h/2), whose second moments
    // are w² and h² with no cross term; the rotation best matching the linear
    // part [a c; b d] on them turns by atan2(b·w² − c·h², a·w² + d·h²).
    const double w2 = width * width;
    const double h2 = height * height;
    const double angle = std::atan2(b * w2 - c * h2, a * w2 + d * h2);
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    const model::Vec2 centre = apply(width / 2, height / 2);
    return OdfMatrix{cs, sn, -sn, cs, centre.x - (cs * width / 2 - sn * height / 2),
                     centre.y - (sn * width / 2 + cs * height / 2)};
}

double OdfMatrix::cornerDistance(const OdfMatrix& other, double width, double height) const
{
    const std::array<model::Vec2, 4> corners{model::Vec2{0, 0}, {width, 0}, {0, height}, {width, height}};
    double largest = 0;
    for (const auto& [x, y] : corners) {
        const model::Vec2 p = apply(x, y);
        const model::Vec2 q = other.apply(x, y);
        const double distance = std::hypot(p.x - q.x, p.y - q.y);
        // std::max would keep the old value when given NaN as its second argument and so hide it;
        // returned, it makes the caller's <= test fail.
        if (std::isnan(distance))
            return distance;
        largest = std::max(largest, distance);
    }
    return largest;
}

model::Vec2 OdfMatrix::apply(double x, double y) const
{
    return {a * x + c * y + e, b * x + d * y + f};
}

model::EmuFrame OdfMatrix::toFrame(int64_t width, int64_t height, bool flipH, bool flipV) const
{
    const double w = double(width);
    const double h = double(height);
    // A frame's position is that of its unturned box, so it is found by stepping half the size
    // back from the mapped centre, not by mapping (0, 0). A 200 × 100 box whose centre lands on
    // (300, 300) starts at (200, 250) whatever its angle.
    const model::Vec2 centre = apply(w / 2, h / 2);
    // Only a and b are read, so the matrix must already have passed isRotation().
    const double rotation = model::normalizeDegrees(-std::atan2(-b, a) * 180 / std::numbers::pi);
    return model::EmuFrame(odfXmlRound(centre.x - w / 2), odfXmlRound(centre.y - h / 2), width, height, rotation,
                           flipH, flipV);
}

OdfFrame OdfFrames::read(const XElement& element, bool flipH, bool flipV)
{
    const auto side = [&element](QStringView name) {
        // A missing or unreadable side counts as 0, and so does a negative one.
        return std::max<int64_t>(0, OdfUnits::emu(odfView(svgAttr(&element, name))).value_or(0));
    };
    const int64_t width = side(u"width");
    const int64_t height = side(u"height");
    const OdfFrame origin{model::EmuFrame(0, 0, width, height), true};

    const std::optional<QString> transform = drawAttr(&element, u"transform");
    if (!transform) {
        const int64_t x = OdfUnits::emu(odfView(svgAttr(&element, u"x"))).value_or(0);
        const int64_t y = OdfUnits::emu(odfView(svgAttr(&element, u"y"))).value_or(0);
        return {model::EmuFrame(x, y, width, height, 0, flipH, flipV), false};
    }
    std::optional<OdfMatrix> matrix = OdfMatrix::parse(*transform);
    if (!matrix)
        return origin;
    const double x0 = OdfUnits::lengthEmu(odfView(svgAttr(&element, u"x"))).value_or(0);
    const double y0 = OdfUnits::lengthEmu(odfView(svgAttr(&element, u"y"))).value_or(0);
    // The element's own offset comes first and is carried along by the transform: with svg:x at
    // 1000 EMU and rotate(pi/2) the box's corner lands on (0, -1000), not (1000, 0).
    if (x0 != 0 || y0 != 0)
        matrix = OdfMatrix{1, 0, 0, 1, x0, y0}.multiply(*matrix);

    if (!matrix->isRotation()) {
        // Example: scale(1.005) on a box of 1000000 by 1000000 EMU puts each corner 2500 off along
        // both axes, about 3536 in all, so it is read as unturned and the size stays unscaled. At
        // 4000000 by 4000000 the distance is about 14142 and the bounding box is used.
        const OdfMatrix rotation = matrix->nearestRotation(double(width), double(height));
        if (matrix->cornerDistance(rotation, double(width), double(height)) <= OdfFrames::kUnseenSkew)
            matrix = rotation;
    }
    if (matrix->isRotation()) {
        // A centre that is no usable coordinate cannot become a frame.
        const model::Vec2 centre = matrix->apply(double(width) / 2, double(height) / 2);
        if (!odfXmlUsable(centre.x) || !odfXmlUsable(centre.y))
            return origin;
        return {matrix->toFrame(width, height, flipH, flipV), false};
    }
    const std::array<model::Vec2, 4> corners{matrix->apply(0, 0), matrix->apply(double(width), 0),
                                             matrix->apply(0, double(height)),
                                             matrix->apply(double(width), double(height))};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const model::Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Each corner is tested, not the bounds: std::min and std::max pass over a NaN in a later
    // corner, so the bounds alone could look finite. This must come before the rounding.
    for (const model::Vec2& p : corners)
        if (!odfXmlUsable(p.x) || !odfXmlUsable(p.y))
            return origin;
    return {model::EmuFrame(odfXmlRound(minX), odfXmlRound(minY), odfXmlRound(maxX - minX), odfXmlRound(maxY - minY)),
            true};
}

OdfMirrors odfMirrorsOf(const XElement& shape)
{
    const XElement* geometry = shape.element(kOdfDrawNs, u"enhanced-geometry");
    return {drawAttr(geometry, u"mirror-horizontal") == u"true", drawAttr(geometry, u"mirror-vertical") == u"true"};
}

OdfPlacement OdfPlacement::of(const model::EmuFrame& frame)
{
    return {{frame.flipH(), frame.flipV()}, frame.rotation(), double(frame.width()), double(frame.height())};
}

OdfPlacement OdfPlacement::of(const XElement& shape)
{
    const OdfMirrors mirrors = odfMirrorsOf(shape);
    // A transform read only as a bounding box therefore counts as unturned here.
    return of(OdfFrames::read(shape, mirrors.horizontal, mirrors.vertical).frame);
}

namespace {

// The gradient carried between the file's page (read: from it; else to it).
model::Ref<model::Fill> gradientAcross(const model::Ref<model::Fill>& fill, const OdfPlacement& at, bool read)
{
    // The reference passed in is returned as it is, null included. Past this point a new gradient
    // is made and the given one stays unchanged.
    if (!at.any() || !fill || !fill->is<model::GradientFill>())
        return fill;
    const auto& gradient = fill->as<model::GradientFill>();
    // Mirroring twice gives the same direction back (modulo 360), which makes reading and writing
    // inverses. Mirrored horizontally and turned by 30, a page angle of 75 reads as 180 − 45 = 135
    // and is written as 45 + 30 = 75.
    const auto mirrored = [&at](double angle) {
        if (at.mirrors.horizontal)
            angle = 180 - angle;
        return at.mirrors.vertical ? -angle : angle;
    };
    // A linear gradient's direction: on the page the shape's, mirrored, then turned.
    const double angle = read ? mirrored(gradient.angle - at.rotation) : mirrored(gradient.angle) + at.rotation;

    // The centre: on the page a fraction of the turned outline's bounding box,
    // in the model a fraction of the shape's own box before its mirrors.
    const double turn = at.rotation * std::numbers::pi / 180;
    const double c = std::cos(turn);
    const double s = std::sin(turn);
    // A side of 0 would divide by zero below; at least 1 EMU each also keeps boundsW and boundsH
    // from reaching 0.
    const double w = std::max(at.width, 1.0);
    const double h = std::max(at.height, 1.0);
    const double boundsW = w * std::abs(c) + h * std::abs(s);
    const double boundsH = w * std::abs(s) + h * std::abs(c);
    double x = gradient.centerX - 0.5;
    double y = gradient.centerY - 0.5;
    if (read) {
        // A centre the file puts beyond the turned outline is taken at the
        // nearest point of the shape's box, as the model's centre is a fraction
        // of it (and a copy would write a share the other program refuses).
        const double px = x * boundsW;
        const double py = y * boundsH;
        // Turns the page offset back into the shape's box. For 200 by 100 turned by 90 the bounds
        // are 100 by 200; a page centre of (0.5, 0) is the offset (0, -100), which becomes (-0.5,
        // 0), so the model's centre is (0, 0.5) on the left edge.
        x = std::clamp((px * c + py * s) / w, -0.5, 0.5);
        y = std::clamp((-px * s + py * c) / h, -0.5, 0.5);
    }
    // The mirrors sit between the two turns: reading undoes the turn and then the mirrors, writing
    // mirrors first and then turns.
    if (at.mirrors.horizontal)
        x = -x;
    if (at.mirrors.vertical)
        y = -y;
    if (!read) {
        const double lx = x * w;
        const double ly = y * h;
        x = (lx * c - ly * s) / boundsW;
        y = (lx * s + ly * c) / boundsH;
    }
    return model::GradientFill::make(
        gradient.gradientKind, gradient.stops,
        gradient.gradientKind == model::GradientKind::linear ? model::normalizeDegrees(angle) : gradient.angle,
        x + 0.5, y + 0.5, gradient.elliptical);
}

} // namespace

model::Ref<model::Fill> odfGradientAsRead(const model::Ref<model::Fill>& fill, const OdfPlacement& at)
{
    return gradientAcross(fill, at, true);
}

model::Ref<model::Fill> odfGradientAsWritten(const model::Ref<model::Fill>& fill, const OdfPlacement& at)
{
    return gradientAcross(fill, at, false);
}

} // namespace pellavo::formats
