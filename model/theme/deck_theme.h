// Deck themes: the colour set, fonts, type scale and background fills that masters
// refer to by id.
//
// A theme colour in the model never stores RGB; it names a role, a colour map sends
// the role to a slot and the theme's colour set gives the slot's RGB. Changing the
// theme recolours everything that uses theme colours.
#pragma once

#include "model/entity/entity.h"
#include "model/entity/extras.h"
#include "model/style/fill.h"
#include "model/style/theme_colors.h"
#include "model/theme/theme_font_spec.h"
#include "model/theme/type_scale.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

class DeckTheme final : public Entity {
public:
    DeckTheme(QString id, QString name, std::optional<ThemeColors> colors, std::optional<ThemeFontSpec> headingFont,
              std::optional<ThemeFontSpec> bodyFont, std::optional<TypeScale> typeScale,
              std::vector<Ref<Fill>> backgrounds, int64_t radius, Extras extras = {});

    [[nodiscard]] static bool matches(EntityKind kind) { return kind == EntityKind::deckTheme; }

    [[nodiscard]] const QString& name() const { return m_name; } // may be empty
    // The colour set; themes without one use the built-in set (colorsOrOffice).
    [[nodiscard]] const std::optional<ThemeColors>& colors() const { return m_colors; }
    [[nodiscard]] const ThemeColors& colorsOrOffice() const
    {
        return m_colors ? *m_colors : ThemeColors::office();
    }
    [[nodiscard]] const std::optional<ThemeFontSpec>& headingFont() const { return m_headingFont; } // major
    [[nodiscard]] const std::optional<ThemeFontSpec>& bodyFont() const { return m_bodyFont; }       // minor
    // Absent in themes read from PPTX files.
    [[nodiscard]] const std::optional<TypeScale>& typeScale() const { return m_typeScale; }
    // The background fills the theme offers; may be empty.
    [[nodiscard]] const std::vector<Ref<Fill>>& backgrounds() const { return m_backgrounds; }
    // Corner radius the theme specifies, EMU; 0 = none.
    [[nodiscard]] int64_t radius() const { return m_radius; }
    // Kept as given, but never compared: the extras facet is always empty.
    [[nodiscard]] const Extras& extras() const { return m_extras; }

    [[nodiscard]] EntityKind kind() const override { return EntityKind::deckTheme; }
    // appearance: colours, backgrounds (by content), radius; text: heading font,
    // body font, type scale; naming: name; every other facet compares equal.
    [[nodiscard]] bool facetEquals(Facet facet, const Entity& other) const override;
    // The media ids of the picture fills among the backgrounds, in order (media).
    void forEachRef(const RefVisitor& visit) const override;
    // "DeckTheme(t1 \"Papel\")"
    [[nodiscard]] QString toString() const override;

private:
    QString m_name;
    std::optional<ThemeColors> m_colors;
    std::optional<ThemeFontSpec> m_headingFont;
    std::optional<ThemeFontSpec> m_bodyFont;
    std::optional<TypeScale> m_typeScale;
    std::vector<Ref<Fill>> m_backgrounds;
    int64_t m_radius;
    Extras m_extras;
};

} // namespace pellavo::model
