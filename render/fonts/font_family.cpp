#include "render/fonts/font_family.h"


#include <unordered_set>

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

std::optional<FontCategory> guessFontCategory(const QString& family)
{
    static const std::unordered_set<QString> mono = {
        QStringLiteral("consolas"), QStringLiteral("lucida console"), QStringLiteral("lucida sans typewriter"),
        QStringLiteral("menlo"), QStringLiteral("monaco"), QStringLiteral("andale mono"),
        QStringLiteral("dejavu sans mono"), QStringLiteral("source code pro"), QStringLiteral("inconsolata"),
        QStringLiteral("sf mono"), QStringLiteral("fira code"), QStringLiteral("fira mono"),
        QStringLiteral("roboto mono"), QStringLiteral("ubuntu mono"), QStringLiteral("jetbrains mono"),
        QStringLiteral("cascadia code"), QStringLiteral("cascadia mono"), QStringLiteral("ocr a extended"),
        QStringLiteral("letter gothic")};
    static const std::unordered_set<QString> serif = {
        QStringLiteral("georgia"), QStringLiteral("garamond"), QStringLiteral("eb garamond"),
        QStringLiteral("palatino"), QStringLiteral("palatino linotype"), QStringLiteral("book antiqua"),
        QStringLiteral("constantia"), QStringLiteral("century schoolbook"), QStringLiteral("bookman old style"),
        QStringLiteral("baskerville"), QStringLiteral("baskerville old face"), QStringLiteral("didot"),
        QStringLiteral("minion pro"), QStringLiteral("perpetua"), QStringLiteral("goudy old style"),
        QStringLiteral("cambria math"), QStringLiteral("times new roman ps"), QStringLiteral("linux libertine g"),
        QStringLiteral("dejavu serif"), QStringLiteral("charter"), QStringLiteral("bitstream charter"),
        QStringLiteral("lora"), QStringLiteral("merriweather"), QStringLiteral("pt serif"),
        QStringLiteral("noto serif display"), QStringLiteral("big caslon"), QStringLiteral("hoefler text"),
        QStringLiteral("sitka text")};
    const QString key = fontFamilyKey(family);
    if (mono.count(key))
        return FontCategory::mono;
    if (serif.count(key))
        return FontCategory::serif;
    return std::nullopt;
}

FontFaceStyle FontFamilyRef::availableStyle(FontFaceStyle requested) const
{
    if (faces.count(requested))
        return requested;
    using S = FontFaceStyle;
    std::array<S, 3> alternatives{};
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
    return requested;
}

} // namespace pellavo::render
