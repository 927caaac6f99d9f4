/*
 * Gives the line enums their names and hashes and prints dashes. Each enum has one name table,
 * shared by its plain name, its lookup from a name and its text with the type in front, so a
 * renamed entry changes all three together. Dash prints its preset through the same table.
 */
#include "model/style/dash.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/base/enum_names.h"

namespace pellavo::model {

namespace {

// Names follow the order of the DashPreset enumerators. A new preset needs its name at the same
// place and a higher kDashPresetCount; a count above the number of names leaves null pointers at
// the end.
constexpr std::array<const char*, kDashPresetCount> kDashNames = {
    "solid",  "dot",    "dash",       "dashDot",   "longDash", "longDashDot", "longDashDotDot",
    "sysDot", "sysDash", "sysDashDot", "sysDashDotDot",
};
constexpr std::array<const char*, 3> kCapNames = {"flat", "round", "square"};
constexpr std::array<const char*, 3> kJoinNames = {"miter", "round", "bevel"};
constexpr std::array<const char*, 2> kAlignNames = {"center", "inside"};

} // namespace

QString dashPresetName(DashPreset preset) { return detail::enumName(kDashNames, preset); }
QString lineCapName(LineCap cap) { return detail::enumName(kCapNames, cap); }
QString lineJoinName(LineJoin join) { return detail::enumName(kJoinNames, join); }
QString strokeAlignName(StrokeAlign align) { return detail::enumName(kAlignNames, align); }

std::optional<DashPreset> dashPresetFromName(QStringView name)
{
    return detail::enumFromName<DashPreset>(kDashNames, name);
}
std::optional<LineCap> lineCapFromName(QStringView name)
{
    return detail::enumFromName<LineCap>(kCapNames, name);
}
std::optional<LineJoin> lineJoinFromName(QStringView name)
{
    return detail::enumFromName<LineJoin>(kJoinNames, name);
}
std::optional<StrokeAlign> strokeAlignFromName(QStringView name)
{
    return detail::enumFromName<StrokeAlign>(kAlignNames, name);
}

QString toString(DashPreset preset) { return detail::enumText("DashPreset", kDashNames, preset); }
QString toString(LineCap cap) { return detail::enumText("LineCap", kCapNames, cap); }
QString toString(LineJoin join) { return detail::enumText("LineJoin", kJoinNames, join); }
QString toString(StrokeAlign align) { return detail::enumText("StrokeAlign", kAlignNames, align); }

// An absent list and an empty one take different paths here, just as operator== tells them apart.
size_t Dash::hash() const
{
    // hashOf(optional<vector>) cannot see the vector overload (declared after the
    // optional one), so the list is hashed first.
    return hashAll(preset, segments ? hashMix(1, hashOf(*segments)) : kAbsentHash);
}

QString Dash::toString() const
{
    // A preset decides the text even if segments are set too; with neither set the result is
    // "Dash.custom([])".
    if (preset)
        return QStringLiteral("Dash(") + dashPresetName(*preset) + u')';
    QString text = QStringLiteral("Dash.custom([");
    if (segments) {
        for (size_t i = 0; i < segments->size(); ++i) {
            if (i > 0)
                text += QStringLiteral(", ");
            text += intText((*segments)[i]);
        }
    }
    return text + QStringLiteral("])");
}

} // namespace pellavo::model
