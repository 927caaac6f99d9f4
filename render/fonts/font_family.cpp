/*
 * Turns style and match-kind values into fixed text names, and picks the face style a family can
 * really supply. A value outside its enum falls past the switch to a default name.
 */
#include "render/fonts/font_family.h"



namespace pellavo::render {

QString fontFaceStyleName(FontFaceStyle style)
{
    switch (style) {
    case FontFaceStyle::regular: return QStringLiteral("regular");
    case FontFaceStyle::bold: return QStringLiteral("bold");
    case FontFaceStyle::italic: return QStringLiteral("italic");
    case FontFaceStyle::boldItalic: return QStringLiteral("boldItalic");
    }
    return QStringLiteral("regular");
}

QString fontMatchKindName(FontMatchKind kind)
{
    switch (kind) {
    case FontMatchKind::exact: return QStringLiteral("exact");
    case FontMatchKind::metricCompatible: return QStringLiteral("metricCompatible");
    case FontMatchKind::substitute: return QStringLiteral("substitute");
    }
    return QStringLiteral("exact");
}

FontFaceStyle FontFamilyRef::availableStyle(FontFaceStyle requested) const
{
    if (faces.count(requested))
        return requested;
    using S = FontFaceStyle;
    std::array<S, 3> alternatives{};
    // Each row ranks the three other styles. A family with only regular and italic answers
    // boldItalic with italic, because bold is tried first and is missing.
    switch (requested) {
    case S::regular: alternatives = {S::bold, S::italic, S::boldItalic}; break;
    case S::bold: alternatives = {S::regular, S::boldItalic, S::italic}; break;
    case S::italic: alternatives = {S::regular, S::boldItalic, S::bold}; break;
    case S::boldItalic: alternatives = {S::bold, S::italic, S::regular}; break;
    }
    for (const S s : alternatives) {
        if (faces.count(s))
            return s;
    }
    // Reached only when the family has none of the four styles, so the caller may still find no
    // face under the result.
    return requested;
}

} // namespace pellavo::render
