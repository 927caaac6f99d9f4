// The 14 font families the program carries, four faces each, embedded as resources.
//
// They guarantee that every document can be drawn without installed fonts: seven
// theme families, two reserve families that (with Liberation Mono) are the category
// fallbacks, and five metric-compatible stand-ins for common proprietary families.
// Their table, names and aliases are the formats library's (built_in_faces.h); here
// each row becomes a family of the registry with its four faces.
#pragma once

#include "render/fonts/font_family.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace pellavo::render {

class BundledFonts {
public:
    // In catalogue order (the order of loading and of licence entries).
    [[nodiscard]] static const std::vector<FontFamilyHandle>& all();
    // The family whose name or alias has the name's family key.
    [[nodiscard]] static FontFamilyHandle find(const QString& name);
    // The family that lists the name among the families it is metric-compatible with.
    [[nodiscard]] static FontFamilyHandle compatibleWith(const QString& name);
    // "Noto Sans", "Noto Serif" or "Liberation Mono"; always found.
    [[nodiscard]] static FontFamilyHandle fallbackFor(FontCategory category);
    // Derived tables, keyed by family key; for tests and diagnostics.
    [[nodiscard]] static const std::unordered_map<QString, FontFamilyHandle>& byName();
    [[nodiscard]] static const std::unordered_map<QString, FontFamilyHandle>& compatible();
};

// Reads the built-in font and licence files from the program's resources.
class AssetFontSource {
public:
    static inline const QString kPrefix = QStringLiteral("packages/pellavo_render/assets/fonts/");

    explicit AssetFontSource(QString prefix = kPrefix) : prefix(std::move(prefix)) {}
    // The bytes of prefix + name; throws std::runtime_error when the asset is missing.
    [[nodiscard]] QByteArray load(const QString& name) const;

    QString prefix;
};

// One licence-page entry per built-in family, in catalogue order: the heading line
// (name, version, licence), the face's copyright and the licence text.
struct BundledFontLicense {
    QString family;
    QString text;
};

class BundledFontLicenses {
public:
    // Reads every entry; throws (missing asset, unreadable face) like the loading does.
    [[nodiscard]] static std::vector<BundledFontLicense> collect(const AssetFontSource& assets = AssetFontSource());
};

} // namespace pellavo::render
