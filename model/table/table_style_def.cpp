/*
 * Builds the program's own table styles from a look and a theme colour role, recognises them again
 * by id, and copies, compares and hashes styles and their parts. On first use builtIn fills an
 * array with the style of every look and role pair through builtInId and buildParts; later calls
 * only index into it. builtInLook goes the other way and splits an id back into its two names.
 * Stroke mapping works on copies, so the shared styles stay as they were built.
 */
#include "model/table/table_style_def.h"

#include "model/base/hash.h"
#include "model/style/dash.h"

#include <array>

namespace pellavo::model {

// --- TablePartStyle ---------------------------------------------------------------

const TablePartStyle& TablePartStyle::empty()
{
    // Built on the first call and then shared; callers get a const reference to the one object,
    // not a copy.
    static const TablePartStyle value;
    return value;
}

TablePartStyle TablePartStyle::withMappedStrokes(const StrokeTransform& transform) const
{
    TablePartStyle copy = *this;
    for (Ref<StrokeProps>* line :
         {&copy.left, &copy.right, &copy.top, &copy.bottom, &copy.insideH, &copy.insideV}) {
        // A null result turns into the empty stroke, which keeps the rule that the lines of a part
        // are never null.
        Ref<StrokeProps> mapped = transform(*line);
        *line = mapped ? std::move(mapped) : StrokeProps::empty();
    }
    return copy;
}

bool TablePartStyle::operator==(const TablePartStyle& o) const
{
    // The same object is equal without looking at its fields.
    if (this == &o)
        return true;
    return refEquals(fill, o.fill) && refEquals(left, o.left) && refEquals(right, o.right) && refEquals(top, o.top)
        && refEquals(bottom, o.bottom) && refEquals(insideH, o.insideH) && refEquals(insideV, o.insideV)
        && refEquals(runProps, o.runProps) && refEquals(paragraphProps, o.paragraphProps)
        && refEquals(bodyProps, o.bodyProps) && bordersPerCell == o.bordersPerCell && extras == o.extras;
}

size_t TablePartStyle::hash() const
{
    // Takes in the same twelve fields that operator== compares. A field added to one belongs in
    // the other, or equal parts could end up with different hashes.
    return hashAll(fill, left, right, top, bottom, insideH, insideV, runProps, paragraphProps, bodyProps,
                   bordersPerCell, extras);
}

// --- built-in styles ----------------------------------------------------------------

namespace {

const QString kBuiltInPrefix = QStringLiteral("pellavo:");

Ref<ColorValue> roleColor(ThemeColorRole role, int tint = 0)
{
    // Tint 0 means the plain role colour: no adjustment is attached, rather than an adjustment of
    // 0.
    if (tint == 0)
        return ThemeColor::make(role);
    return ThemeColor::make(role, {ColorAdjustment(ColorAdjustmentKind::tint, tint)});
}

Ref<Fill> colorFill(Ref<ColorValue> color)
{
    return ColorFill::make(std::move(color));
}

Ref<RunProps> textColor(ThemeColorRole role)
{
    return makeRef<RunProps>(RunProps{.color = ThemeColor::make(role)});
}

Ref<RunProps> boldText(std::optional<ThemeColorRole> role = std::nullopt)
{
    RunProps run{.bold = true};
    if (role)
        run.color = ThemeColor::make(*role);
    return makeRef<RunProps>(std::move(run));
}

void setAllLines(TablePartStyle& part, const Ref<StrokeProps>& line)
{
    // All six lines share one stroke object; replacing a line later, as the medium look does for
    // its header rows, changes only that reference.
    part.left = part.right = part.top = part.bottom = part.insideH = part.insideV = line;
}

// Each part sets only what it adds. Whatever is left alone keeps the TablePartStyle default, a
// null fill or empty properties, so parts beneath it can show through.
TableStyleParts buildParts(TableLook look, ThemeColorRole role)
{
    using P = TableStylePart;
    TableStyleParts parts;
    const Ref<Fill> accent = colorFill(roleColor(role));
    const Ref<Fill> noFill = NoFill::instance();

    // The band parts of every look share one fill; the second bands stay undefined so
    // every other band shows the whole-table fill.
    auto bands = [&](int tint) {
        TablePartStyle band;
        band.fill = colorFill(roleColor(role, tint));
        parts[P::bandRow1] = band;
        parts[P::bandColumn1] = band;
    };
    // Stores a full copy of the style in four parts, replacing what was there. Lines meant for a
    // single part must therefore be set after this call.
    auto headers = [&](const TablePartStyle& style) {
        for (P p : {P::firstRow, P::lastRow, P::firstColumn, P::lastColumn})
            parts[p] = style;
    };

    switch (look) {
    case TableLook::medium: {
        TablePartStyle whole;
        whole.fill = colorFill(roleColor(role, 20000));
        setAllLines(whole, solidStroke(ThemeColor::make(ThemeColorRole::background1), 12700));
        whole.runProps = textColor(ThemeColorRole::text1);
        parts[P::wholeTable] = whole;
        bands(40000);
        TablePartStyle header;
        header.fill = accent;
        header.runProps = boldText(ThemeColorRole::background1);
        headers(header);
        // Widths are in EMU, 12700 to the point, so this line is 38100 / 12700 = 3 points against
        // 1 point for the others.
        const Ref<StrokeProps> thick = solidStroke(ThemeColor::make(ThemeColorRole::background1), 38100);
        // The thick line lies where a header row meets the body: below the first row and above the
        // last.
        parts[P::firstRow].bottom = thick;
        parts[P::lastRow].top = thick;
        break;
    }
    case TableLook::light: {
        TablePartStyle whole;
        // An explicit NoFill is a setting of its own, unlike the null fill, which means that the
        // part says nothing about fill.
        whole.fill = noFill;
        // Only horizontal lines are set in this look; left, right and insideV keep the empty
        // stroke.
        whole.top = whole.bottom = solidStroke(roleColor(role), 12700);
        whole.insideH = solidStroke(roleColor(role, 50000), 12700);
        whole.runProps = textColor(ThemeColorRole::text1);
        parts[P::wholeTable] = whole;
        bands(15000);
        TablePartStyle header;
        // The header sets no fill and no text colour, just bold, so both of these come from the
        // parts beneath.
        header.runProps = boldText();
        headers(header);
        const Ref<StrokeProps> line = solidStroke(roleColor(role), 12700);
        parts[P::firstRow].bottom = line;
        parts[P::lastRow].top = line;
        break;
    }
    case TableLook::grid: {
        TablePartStyle whole;
        whole.fill = noFill;
        setAllLines(whole, solidStroke(ThemeColor::make(ThemeColorRole::text1), 12700));
        whole.runProps = textColor(ThemeColorRole::text1);
        parts[P::wholeTable] = whole;
        bands(15000);
        TablePartStyle header;
        header.runProps = boldText();
        headers(header);
        break;
    }
    // There is no bands call here, so the band parts stay undefined and the table's band flags
    // find nothing to apply. No lines are set either.
    case TableLook::plain: {
        TablePartStyle whole;
        whole.fill = noFill;
        whole.runProps = textColor(ThemeColorRole::text1);
        parts[P::wholeTable] = whole;
        TablePartStyle header;
        header.runProps = boldText();
        headers(header);
        break;
    }
    }
    return parts;
}

} // namespace

Ref<StrokeProps> solidStroke(Ref<ColorValue> color, int64_t width)
{
    return makeRef<StrokeProps>(
        StrokeProps{.fill = ColorFill::make(std::move(color)), .width = width, .dash = Dash(DashPreset::solid)});
}

QString TableStyleDef::builtInId(TableLook look, ThemeColorRole role)
{
    return kBuiltInPrefix + tableLookName(look) + u':' + themeColorRoleName(role);
}

Ref<TableStyleDef> TableStyleDef::builtIn(TableLook look, ThemeColorRole role)
{
    // 4 looks × 16 roles, built together on first use; the same pair gives the same object.
    static const auto styles = [] {
        std::array<Ref<TableStyleDef>, size_t(kTableLookCount) * kThemeColorRoleCount> all;
        for (int l = 0; l < kTableLookCount; ++l) {
            for (int r = 0; r < kThemeColorRoleCount; ++r) {
                const auto lk = static_cast<TableLook>(l);
                const auto rl = static_cast<ThemeColorRole>(r);
                TableStyleDef def;
                def.id = builtInId(lk, rl);
                def.parts = buildParts(lk, rl);
                // Row by row layout, one row per look: look 2 with role 3 lands at 2 * 16 + 3 =
                // 35. The lookup at the end of the function uses the same formula, and both rely
                // on enum values that run from 0 without gaps.
                all[size_t(l) * kThemeColorRoleCount + size_t(r)] = makeRef<TableStyleDef>(std::move(def));
            }
        }
        return all;
    }();
    return styles[size_t(look) * kThemeColorRoleCount + size_t(role)];
}

std::optional<std::pair<TableLook, ThemeColorRole>> TableStyleDef::builtInLook(const TableStyleDef* style)
{
    // An imported style is never taken for one of ours, whatever its id says.
    if (!style || style->source || !style->id.startsWith(kBuiltInPrefix))
        return std::nullopt;
    // For "pellavo:light:accent1" the rest is "light:accent1", which splits into two pieces. A
    // missing or an extra colon gives another count, and the id is refused.
    const QStringView rest = QStringView(style->id).mid(kBuiltInPrefix.size());
    const auto pieces = rest.split(u':');
    if (pieces.size() != 2)
        return std::nullopt;
    const auto look = tableLookFromName(pieces[0]);
    const auto role = themeColorRoleFromName(pieces[1]);
    if (!look || !role)
        return std::nullopt;
    return std::pair{*look, *role};
}

Ref<TableStyleDef> TableStyleDef::mapStrokes(const StrokeTransform& transform) const
{
    // The copy keeps id and source, so builtInLook still recognises a mapped built-in style
    // although it is no longer the shared object that builtIn returns.
    TableStyleDef copy = *this;
    for (auto& [which, part] : copy.parts)
        part = part.withMappedStrokes(transform);
    return makeRef<TableStyleDef>(std::move(copy));
}

const TablePartStyle* TableStyleDef::part(TableStylePart which) const
{
    // The pointer leads into this style's own map and is valid only while the style and that entry
    // exist.
    const auto it = parts.find(which);
    return it == parts.end() ? nullptr : &it->second;
}

size_t TableStyleDef::hash() const
{
    // These are the six members that the defaulted operator== compares.
    return hashAll(id, name, parts, source, extras, bandsIncludeHeaders);
}

QString TableStyleDef::toString() const
{
    QString out = QStringLiteral("TableStyleDef(") + id;
    if (source)
        out += QStringLiteral(", ") + sourceFormatName(*source);
    return out + u')';
}

} // namespace pellavo::model
