/*
 * Turns a theme palette into the flat ARGB values that the area's painters read.
 */
#include "engine/editor/view/editor_area_style.h"

#include "ox_kit/theme/ox_theme_palette.h"

namespace pellavo::engine {

EditorAreaStyle EditorAreaStyle::fromPalette(const ox::OxThemePalette& palette, std::optional<QString> fontFamily)
{
    const ox::OxEditorAreaColors colours = ox::editorAreaColorsOf(palette);
    const auto& c = colours.colors;
    EditorAreaStyle style;
    // The loop below pairs this table with the palette's colours by index, so the order must match
    // theirs; swapping two entries still compiles.
    uint32_t* fields[] = {&style.areaBackground, &style.slideShadow, &style.accent,     &style.handleFill,
                         &style.halo,           &style.markOutline, &style.snapAccent, &style.guideLine,
                         &style.markFill,       &style.gridDot,     &style.rulerBackground, &style.rulerLine,
                         &style.rulerText,      &style.placeholderOutline, &style.lockedFrame};
    // Stops the build when only one side gains a colour. It compares counts, not order.
    static_assert(std::size(fields) == std::tuple_size_v<std::decay_t<decltype(c)>>);
    for (size_t i = 0; i < c.size(); ++i)
        *fields[i] = c[i].toArgb();
    style.fontFamily = std::move(fontFamily);
    return style;
}

} // namespace pellavo::engine
