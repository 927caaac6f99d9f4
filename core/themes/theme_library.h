// The built-in themes and templates with the layout rules they share, read and
// checked against each other once at start-up, then only read.
#pragma once

#include "core/themes/layout_rules.h"
#include "core/themes/template_spec.h"
#include "core/themes/theme_spec.h"

#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pellavo::model {
class Presentation;
class RandomIdSource;
struct SlideSize;
} // namespace pellavo::model

namespace pellavo::core {

struct LibraryThemeRef;
struct ThemeBundle;
struct ThemeTexts;

// A refused argument: which one, the value and why. Nothing was built.
class ThemeArgumentError : public std::invalid_argument {
public:
    ThemeArgumentError(QString name, QString invalidValue, QString message);

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QString& invalidValue() const { return m_invalidValue; }
    [[nodiscard]] const QString& message() const { return m_message; }

private:
    QString m_name;
    QString m_invalidValue;
    QString m_message;
};

// Source name and document text, in reading order.
using SpecSources = std::vector<std::pair<QString, QString>>;

class ThemeLibrary {
public:
    // Throws ThemeSpecException for the first failure: ("leiautes.json" or a
    // source, "json") for text that is no JSON object, ("leiautes.json",
    // "formato"), the readers' own paths, (id, "id repetido") and (template id,
    // "tema").
    [[nodiscard]] static ThemeLibrary fromSources(const QString& layoutsText, const SpecSources& templateSources,
                                                  const SpecSources& themeSources);

    [[nodiscard]] const LayoutRules& layoutRules() const { return m_rules; }
    [[nodiscard]] const std::vector<ThemeSpec>& themes() const { return m_themes; }
    [[nodiscard]] const std::vector<TemplateSpec>& templates() const { return m_templates; }

    [[nodiscard]] const ThemeSpec* themeById(const QString& id) const;
    [[nodiscard]] const TemplateSpec* templateById(const QString& id) const;

    // Throws ThemeArgumentError ("ref") for a theme the library lacks.
    [[nodiscard]] ThemeBundle bundle(const LibraryThemeRef& ref, const model::SlideSize& size,
                                     const ThemeTexts& texts) const;

    // A new deck of the template's theme in `variant` with its slides and texts,
    // nothing to undo. Without an id source a random one is used.
    [[nodiscard]] model::Presentation fromTemplate(const TemplateSpec& spec, const model::SlideSize& size,
                                                   const ThemeTexts& texts, const QString& locale,
                                                   model::RandomIdSource* idSource, ThemeVariant variant) const;

    static constexpr const char* kMissingTheme = "tema que a biblioteca não tem";

private:
    LayoutRules m_rules;
    std::vector<ThemeSpec> m_themes;
    std::vector<TemplateSpec> m_templates;
};

} // namespace pellavo::core
