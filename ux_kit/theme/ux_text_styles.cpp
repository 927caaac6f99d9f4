/*
 * Builds the kit's text styles: each preset passes a size, and where needed a colour and weight,
 * to one function that copies a cached base font and completes it. Family and colours are looked
 * up from the widget passed in at the moment of the call. A style is a plain copy, so after a
 * theme change it has to be asked for again.
 */
#include "ux_kit/theme/ux_text_styles.h"

#include "ox_kit/fonts/ox_fonts.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <cmath>
#include <map>

namespace pellavo::ux {

using namespace pellavo::ox;

// The size is not part of the key: one font per family and weight serves all sizes. Entries stay
// for the life of the process.
std::shared_ptr<const QFont> UxTextStyles::baseOf(OxFontFamily family, int weight)
{
    // Interface thread only, as every reader of it.
    static std::map<std::pair<OxFontFamily, int>, std::shared_ptr<const QFont>> bases;
    // Creates an empty slot for a new pair, which the test below then fills once.
    auto& slot = bases[{family, weight}];
    if (!slot) {
        QFont font;
        // Emoji (the flag of the More section) come from the colour face the set-up
        // installs: once the built-in document families are loaded the engine's own
        // fallback no longer reaches it and draws empty boxes.
        font.setFamilies({OxFonts::familyName(family), infoOf(family).licenceName, QStringLiteral("Noto Color Emoji")});
        font.setWeight(static_cast<QFont::Weight>(weight));
        font.setStyle(QFont::StyleNormal);
        slot = std::make_shared<const QFont>(font);
    }
    return slot;
}

std::shared_ptr<const QFont> UxTextStyles::base(const QWidget* context, int weight)
{
    return baseOf(ComponentOxScope::of(context).fontFamily, weight);
}

UxTextStyle UxTextStyles::sized(const QWidget* context, double size, std::optional<OxColor> color, int weight)
{
    UxTextStyle style;
    // A copy, so that setting the size leaves the shared font untouched.
    style.font = *base(context, weight);
    // Rounds to whole pixels, 12.5 to 13, and keeps at least 1, since Qt does not accept a pixel
    // size of zero or less.
    style.font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    style.color = color ? *color : OxThemePalette::of(context).foreground;
    return style;
}

UxTextStyle UxTextStyles::label(const QWidget* c)
{
    return sized(c, 13, std::nullopt, 500);
}
UxTextStyle UxTextStyles::body(const QWidget* c)
{
    return sized(c, 14);
}
UxTextStyle UxTextStyles::strong(const QWidget* c)
{
    return sized(c, 14, std::nullopt, 600);
}
UxTextStyle UxTextStyles::header(const QWidget* c)
{
    return sized(c, 14, OxThemePalette::of(c).textMuted, 600);
}
UxTextStyle UxTextStyles::title(const QWidget* c)
{
    return sized(c, 17, std::nullopt, 600);
}
UxTextStyle UxTextStyles::caption(const QWidget* c)
{
    return sized(c, 12, OxThemePalette::of(c).textMuted);
}
// As large as a caption, but in the foreground colour instead of the muted one.
UxTextStyle UxTextStyles::small(const QWidget* c)
{
    return sized(c, 12);
}

ox::KitText::Props uxTextProps(const UxTextStyle& style, QString text)
{
    ox::KitText::Props p;
    p.text = std::move(text);
    p.font = style.font;
    p.color = style.color;
    p.ellipsis = style.ellipsis;
    p.tabularFigures = style.tabularFigures;
    return p;
}

} // namespace pellavo::ux
