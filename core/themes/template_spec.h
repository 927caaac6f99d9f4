// A starter presentation of the library ("pellavo-modelo"): the theme and
// variant it was made for and its slides, each a layout kind with texts by
// placeholder index.
#pragma once

#include "core/themes/theme_spec.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <vector>

namespace pellavo::core {

struct TemplateSlideSpec {
    model::LayoutRole layout{};
    // A slide text key or a literal text; "\n" separates paragraphs.
    std::map<int, QString> texts;

    bool operator==(const TemplateSlideSpec&) const = default;

    [[nodiscard]] static TemplateSlideSpec fromJson(const nlohmann::ordered_json& value, const QString& source,
                                                    const QString& path);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

struct TemplateSpec {
    QString id;
    QString name;
    QString themeId; // a theme of the same library, which the library checks
    ThemeVariant variant = ThemeVariant::light;
    std::vector<TemplateSlideSpec> slides; // at least one, in presentation order

    bool operator==(const TemplateSpec&) const = default;

    [[nodiscard]] static TemplateSpec fromJson(const nlohmann::ordered_json& document, const QString& source);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

} // namespace pellavo::core
