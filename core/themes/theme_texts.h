// The names and sample texts of the library in one language, and the catalogue
// of them for every interface language. A key without a text stands for itself.
#pragma once

#include "core/themes/theme_spec.h"

#include <QString>

#include <map>
#include <utility>

namespace pellavo::model {
enum class LayoutRole : uint8_t;
}

namespace pellavo::core {

class PellavoCoreLocalizations;
class ThemeLibrary;

struct ThemeTexts {
    std::map<QString, QString> themeNames;          // by a theme's "nome"
    std::map<ThemeVariant, QString> variantNames;
    std::map<model::LayoutRole, QString> layoutNames;
    std::map<QString, QString> slideTexts;          // by a template text
    std::map<QString, QString> templateNames;       // by a template's "nome"

    bool operator==(const ThemeTexts&) const = default;

    // Theme names, template names and slide texts alike; the key when absent.
    [[nodiscard]] QString text(const QString& key) const;
    [[nodiscard]] QString themeName(const QString& key) const;
    [[nodiscard]] QString templateName(const QString& key) const;
    [[nodiscard]] QString slideText(const QString& key) const;
    // "claro" or "escuro" when absent.
    [[nodiscard]] QString variantName(ThemeVariant variant) const;
    // The role's own name when absent.
    [[nodiscard]] QString layoutName(model::LayoutRole role) const;

    // The library's names and texts from one language's messages.
    [[nodiscard]] static ThemeTexts fromMessages(const ThemeLibrary& library,
                                                 const PellavoCoreLocalizations& messages);
};

class ThemeTextCatalog {
public:
    static constexpr const char* kFallback = "pt_BR";

    // The texts of the fifteen interface languages, by "de", "pt_BR", ...
    [[nodiscard]] static ThemeTextCatalog build(const ThemeLibrary& library);

    [[nodiscard]] const std::map<QString, ThemeTexts>& texts() const { return m_texts; }
    // The texts for a tag, else its language, else pt_BR, else none; and the key
    // used ("pt_BR" in the last two cases).
    [[nodiscard]] std::pair<ThemeTexts, QString> textsFor(const QString& tag) const;

private:
    std::map<QString, ThemeTexts> m_texts;
};

} // namespace pellavo::core
