// Theme colours and names written into the master pages of styles.xml, and
// the colours derived from theme colours recomputed where a theme changed.
//
// A properties element that follows a theme colour carries a loext complex
// colour child (role and adjustments) beside the resolved "#rrggbb" value.
// Only values that still agree with the old theme (within 12 per channel)
// are recomputed; a value set by hand is left alone.
#pragma once

#include <QString>

#include <vector>

namespace pellavo::model {
class DeckTheme;
class ThemeColors;
} // namespace pellavo::model

namespace pellavo::formats {

class OdfNames;
class XElement;

class OdpThemePatch {
public:
    // Channel distance up to which a resolved value still counts as derived.
    static constexpr int kRecolourTolerance = 12;

    // Gives every one of the pages a loext:theme as first child (name, and
    // the twelve colours) when none of them has one yet; nothing otherwise.
    static void addThemeElements(const model::DeckTheme& theme, const std::vector<XElement*>& masterPages,
                                 OdfNames& names);
    // Writes the theme's name and colours into the loext:theme of each page
    // that has one. Whether any page had one.
    static bool writeThemeElements(const model::DeckTheme& theme, bool nameChanged,
                                   const std::vector<XElement*>& masterPages);
    // Recomputes every resolved colour derived from a theme colour under the
    // roots: the value the old colours give, within the tolerance, becomes the
    // value the new colours give with the same adjustments.
    static void recolour(const model::ThemeColors& before, const model::ThemeColors& after,
                         const std::vector<XElement*>& roots);

    // The name a theme colour slot has in loext:color ("followed-hyperlink").
    [[nodiscard]] static QString slotName(int slot);
};

} // namespace pellavo::formats
