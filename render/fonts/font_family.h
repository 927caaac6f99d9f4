// Font families as the registry knows them: built-in ones carried by the program and
// system ones registered from the computer's installed fonts.
#pragma once

#include "formats/codec/built_in_faces.h"
#include "model/base/ref.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace pellavo::render {

// Order fixed: the names are part of engine family names.
enum class FontFaceStyle : uint8_t { regular, bold, italic, boldItalic };
inline constexpr std::array<FontFaceStyle, 4> kFontFaceStyles{FontFaceStyle::regular, FontFaceStyle::bold,
                                                              FontFaceStyle::italic, FontFaceStyle::boldItalic};

[[nodiscard]] QString fontFaceStyleName(FontFaceStyle style);
[[nodiscard]] constexpr bool isBold(FontFaceStyle s) { return s == FontFaceStyle::bold || s == FontFaceStyle::boldItalic; }
[[nodiscard]] constexpr bool isItalic(FontFaceStyle s)
{
    return s == FontFaceStyle::italic || s == FontFaceStyle::boldItalic;
}
[[nodiscard]] constexpr FontFaceStyle fontFaceStyleOf(bool bold, bool italic)
{
    return bold ? (italic ? FontFaceStyle::boldItalic : FontFaceStyle::bold)
                : (italic ? FontFaceStyle::italic : FontFaceStyle::regular);
}

using formats::FontCategory;
using formats::FontFamilyRole;
enum class FontMatchKind : uint8_t { exact, metricCompatible, substitute };

[[nodiscard]] QString fontMatchKindName(FontMatchKind kind);

using formats::fontFamilyKey;
using formats::guessFontCategory;

struct FontFamilyRef {
    QString name;
    FontFamilyRole role = FontFamilyRole::system;
    FontCategory category = FontCategory::sans;
    // Built-in: asset file names; system: path + "#" + face index.
    std::map<FontFaceStyle, QString> faces;
    QString licenseFile;
    QString licenseName;
    QString version;
    QStringList compatibleWith;
    QStringList aliases;

    // The requested style when the family has it, else the nearest alternative it
    // has (bold falls back to regular first, regular to bold, ...), else the request.
    [[nodiscard]] FontFaceStyle availableStyle(FontFaceStyle requested) const;
};

using FontFamilyHandle = model::Ref<FontFamilyRef>;

} // namespace pellavo::render
