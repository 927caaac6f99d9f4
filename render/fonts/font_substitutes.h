// The user's font substitutes as the preferences store keeps them: one JSON object
// under "desktop_font_substitutes" from family keys to substitute family names.
// Stored text is outside input: whatever it holds decodes to a bounded map.
#pragma once

#include <QString>

#include <map>
#include <optional>

namespace pellavo::render {

class FontRegistry;

class FontSubstitutesStore {
public:
    static inline const QString kKey = QStringLiteral("desktop_font_substitutes");
    static constexpr int kMaxPairs = 500;
    static constexpr int kMaxNameLength = 255;

    // Members whose name and value are strings, trimmed, neither blank nor longer
    // than 255 characters, the first 500 of them; an empty map for anything that is
    // not a JSON object. Never fails.
    [[nodiscard]] static std::map<QString, QString> decode(const std::optional<QString>& text);
    // Compact JSON of the map.
    [[nodiscard]] static QString encode(const std::map<QString, QString>& substitutes);
    // Normalises the map through its JSON form, hands it to the registry and answers
    // the text to store under kKey.
    [[nodiscard]] static QString persist(const std::map<QString, QString>& substitutes, FontRegistry& registry);
};

} // namespace pellavo::render
