/*
 * Lays a resolved chart out in points and turns the resulting scene into one SVG document string.
 * chartReplacementSvg walks the scene items in order, so later items paint over earlier ones, and
 * writes shapes through svgPathData and texts through svgText. Coordinates and sizes pass through
 * svgNumber, and strings from the chart through svgText or svgAttr, which keeps the output compact
 * and its markup intact. The functions hold no state between calls.
 */
#include "formats/odp/odp_chart_svg.h"

#include "formats/odp/odf_units.h"
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "model/plot/chart_layout.h"
#include "model/resolve/resolved_chart.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pellavo::formats {

namespace {

// Keeps the low 24 bits, so whatever sits above them in rgb cannot reach the hex text. A fill's
// opacity travels separately, as fill-opacity.
QString ocsColorOf(const model::FixedColor& color)
{
    return OdfUnits::hexColor(uint32_t(color.rgb) & 0xFFFFFF);
}

// The separating space is left out for the first point, since the command letter already sets it
// apart: C1 2 3 4 5 6.
void ocsPoint(QString& out, model::Vec2 point, bool first)
{
    if (!first)
        out += u' ';
    out += svgNumber(point.x);
    out += u' ';
    out += svgNumber(point.y);
}

} // namespace

QString svgNumber(double value)
{
    // to_chars would spell these as nan or inf, which SVG does not accept as a number.
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // Halves away from zero: an exact tie at the third decimal is pushed off it
    // first (to_chars alone rounds a tie to even).
    char exact[400];
    // Forty decimals are enough to tell a real tie from a near one: 0.125 is a tie, is moved to
    // 0.126 and gives 0.13, while 1.005 is stored slightly below its name and gives 1. The largest
    // double has 309 digits before the point, so 400 characters hold the text.
    const auto digits = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed, 40);
    const std::string_view text40(exact, size_t(digits.ptr - exact));
    const size_t point = text40.find('.');
    if (point != std::string_view::npos && text40.size() > point + 3 && text40[point + 3] == '5'
        && text40.find_first_not_of('0', point + 4) == std::string_view::npos)
        value += std::copysign(0.001, value);
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // Zeros are cut from the fraction alone: 100.00 becomes 100, not 1.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString svgText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // Surrogate pairs pass through unit by unit, as no test below matches a surrogate.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&')
            out += QStringLiteral("&amp;");
        else if (u == u'<')
            out += QStringLiteral("&lt;");
        else if (u == u'>')
            out += QStringLiteral("&gt;");
        else if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        else
            out += c;
    }
    return out;
}

QString svgAttr(QStringView text)
{
    // The quote is replaced after svgText; the other order would escape the ampersand of the quote
    // entity a second time.
    return svgText(text).replace(u'"', QStringLiteral("&quot;"));
}

QString svgPathData(const model::PathData& path)
{
    QString out;
    for (const model::PathCommandRef& command : path.commands()) {
        switch (command->kind()) {
        case model::PathCommandKind::moveTo:
            out += u'M';
            ocsPoint(out, command->as<model::MoveTo>().point, true);
            break;
        case model::PathCommandKind::lineTo:
            out += u'L';
            ocsPoint(out, command->as<model::LineTo>().point, true);
            break;
        case model::PathCommandKind::cubicTo: {
            const auto& cubic = command->as<model::CubicTo>();
            out += u'C';
            ocsPoint(out, cubic.control1, true);
            ocsPoint(out, cubic.control2, false);
            ocsPoint(out, cubic.end, false);
            break;
        }
        case model::PathCommandKind::closePath: out += u'Z'; break;
        }
    }
    return out;
}

QByteArray chartReplacementSvg(const model::ResolvedChart& chart, double width, double height)
{
    // The negated test also catches NaN. The corrected size goes to the layout as well as into the
    // header, so the two agree.
    if (!(std::isfinite(width) && width > 0))
        width = 1;
    if (!(std::isfinite(height) && height > 0))
        height = 1;
    const model::ChartScene scene = model::ChartLayout::layout(chart, width, height);
    const QString w = svgNumber(width);
    const QString h = svgNumber(height);
    // Size and viewBox use the same numbers, so one user unit is one point and layout coordinates
    // go out unscaled.
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"")
        + w + QStringLiteral("pt\" height=\"") + h + QStringLiteral("pt\" viewBox=\"0 0 ") + w + u' ' + h
        + QStringLiteral("\">");
    const QString family = svgAttr(chart.fontFamily) + QStringLiteral(", sans-serif");
    for (const model::ChartItem& item : scene.items) {
        if (const auto* shape = std::get_if<model::ChartShape>(&item)) {
            out += QStringLiteral("<path d=\"") + svgPathData(shape->path) + QStringLiteral("\" fill=\"");
            out += shape->fill ? ocsColorOf(*shape->fill) : QStringLiteral("none");
            out += u'"';
            if (shape->fill && shape->fill->alpha < 1)
                out += QStringLiteral(" fill-opacity=\"") + svgNumber(shape->fill->alpha) + u'"';
            if (shape->stroke) {
                out += QStringLiteral(" stroke=\"") + ocsColorOf(*shape->stroke) + QStringLiteral("\" stroke-width=\"")
                    + svgNumber(shape->strokeWidth) + u'"';
                if (shape->round)
                    out += QStringLiteral(" stroke-linecap=\"round\" stroke-linejoin=\"round\"");
            }
            out += QStringLiteral("/>");
        } else if (const auto* text = std::get_if<model::ChartText>(&item)) {
            const double size = text->style.size;
            // SVG places text by its baseline, so the layout's anchor is shifted by a share of the
            // size: at size 10, top adds 8, middle adds 3.5 and the remaining case takes off 2.5.
            const double shift = text->baseline == model::ChartTextBaseline::top      ? 0.8 * size
                               : text->baseline == model::ChartTextBaseline::middle ? 0.35 * size
                                                                                    : -0.25 * size;
            const QString anchor = text->align == model::ChartTextAlign::start    ? QStringLiteral("start")
                                 : text->align == model::ChartTextAlign::center ? QStringLiteral("middle")
                                                                                : QStringLiteral("end");
            out += QStringLiteral("<text x=\"") + svgNumber(text->at.x) + QStringLiteral("\" y=\"")
                + svgNumber(text->at.y + shift) + QStringLiteral("\" font-family=\"") + family
                + QStringLiteral("\" font-size=\"") + svgNumber(size) + QStringLiteral("\" fill=\"")
                + ocsColorOf(text->style.color) + QStringLiteral("\" text-anchor=\"") + anchor + u'"';
            // The turn is about the layout's own anchor rather than the shifted baseline, so the
            // shift turns along with the text.
            if (text->rotation != 0)
                out += QStringLiteral(" transform=\"rotate(") + svgNumber(text->rotation) + u' ' + svgNumber(text->at.x)
                    + u' ' + svgNumber(text->at.y) + QStringLiteral(")\"");
            out += u'>' + svgText(text->text) + QStringLiteral("</text>");
        }
    }
    out += QStringLiteral("</svg>\n");
    return out.toUtf8();
}

} // namespace pellavo::formats
