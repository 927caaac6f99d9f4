/*
 * Converts font substitutes between a map and JSON object text, and applies them to a registry.
 * Only decoding trims and checks, so persist passes its map through both directions first.
 */
#include "render/fonts/font_substitutes.h"

#include "render/fonts/font_registry.h"

#include <nlohmann/json.hpp>

namespace pellavo::render {

std::map<QString, QString> FontSubstitutesStore::decode(const std::optional<QString>& text)
{
    std::map<QString, QString> out;
    if (!text || text->isEmpty())
        return out;
    // Members in the order the text writes them: the first 500 valid ones are kept.
    const nlohmann::ordered_json document = nlohmann::ordered_json::parse(text->toStdString(), nullptr, false);
    // Parsing runs with exceptions off: malformed text arrives here as a discarded value and
    // decodes to no pairs.
    if (document.is_discarded() || !document.is_object())
        return out;
    int kept = 0;
    for (auto it = document.begin(); it != document.end() && kept < kMaxPairs; ++it) {
        if (!it.value().is_string())
            continue;
        const QString name = QString::fromStdString(it.key()).trimmed();
        const QString value = QString::fromStdString(it.value().get<std::string>()).trimmed();
        if (name.isEmpty() || value.isEmpty() || name.size() > kMaxNameLength || value.size() > kMaxNameLength)
            continue;
        out[name] = value;
        // Counts accepted members, not distinct names: "Arial" and " Arial" trim to one entry, the
        // later value winning, yet use two of the allowed pairs.
        ++kept;
    }
    return out;
}

QString FontSubstitutesStore::encode(const std::map<QString, QString>& substitutes)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, value] : substitutes)
        object[name.toStdString()] = value.toStdString();
    return QString::fromStdString(object.dump());
}

QString FontSubstitutesStore::persist(const std::map<QString, QString>& substitutes, FontRegistry& registry)
{
    // Past kMaxPairs, the names sorting first in the map survive.
    const std::map<QString, QString> normalised = decode(encode(substitutes));
    // Listeners run inside this call if the registry's substitutes change.
    registry.setSubstitutes(normalised);
    return encode(normalised);
}

} // namespace pellavo::render
