/*
 * Reads a starter presentation from JSON and writes it back, stopping at the first invalid entry
 * with an exception that carries its path. TemplateSpec handles the document head and passes each
 * array element, with a path such as "slides[0]", to TemplateSlideSpec, which extends that path
 * for its own entries. Whatever the readers accept, the writers put out in one fixed key order.
 */
#include "core/themes/template_spec.h"

#include "core/themes/spec_json.h"
#include "model/objects/layout.h"

#include <limits>

namespace pellavo::core {

using namespace spec_json;

namespace {

// A non-negative integer in plain decimal digits; anything else (a sign, a
// space, a value beyond int) is not an index.
std::optional<int> indexFromKey(const std::string& key) {
    // Ten digits are enough for the largest int and keep value far from overflowing int64_t.
    // "2147483647" passes, "2147483648" is stopped by the limit below, and leading zeros are
    // accepted, so "007" gives 7.
    if (key.empty() || key.size() > 10) return std::nullopt;
    int64_t value = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

TemplateSlideSpec TemplateSlideSpec::fromJson(const Json& value, const QString& source, const QString& path) {
    if (!value.is_object()) fail(source, path);
    TemplateSlideSpec out;
    const QString layoutPath = join(path, "leiaute");
    out.layout = layoutRole(required(member(value, "leiaute"), source, layoutPath), source, layoutPath);
    const Json* texts = member(value, "textos");
    if (texts == nullptr) return out;
    const QString textsPath = join(path, "textos");
    if (!texts->is_object()) fail(source, textsPath);
    // The loop variable text hides the helper of the same name, so the type is tested by hand.
    // Keys that differ only in leading zeros, such as "1" and "01", share an index, and the later
    // one wins.
    for (const auto& [key, text] : texts->items()) {
        const QString entryPath = join(textsPath, QString::fromStdString(key));
        const auto index = indexFromKey(key);
        if (!index || !text.is_string()) fail(source, entryPath);
        out.texts.insert_or_assign(*index, QString::fromStdString(text.get<std::string>()));
    }
    return out;
}

Json TemplateSlideSpec::toJson() const {
    Json out = Json::object();
    out["leiaute"] = layoutRoleKey(layout);
    if (!texts.empty()) {
        Json map = Json::object();
        // The map is sorted by number, so index 2 is written before 10. Without texts the key is
        // left out, which reads back as an empty map.
        for (const auto& [index, text] : texts) map[std::to_string(index)] = utf8(text);
        out["textos"] = std::move(map);
    }
    return out;
}

TemplateSpec TemplateSpec::fromJson(const Json& document, const QString& source) {
    TemplateSpec out;
    checkFormat(document, "pellavo-modelo", source);
    out.id = specId(document, source);
    out.name = nonEmptyText(document, "nome", source);
    out.themeId = nonEmptyText(document, "tema", source);
    // Optional: when absent, the variant keeps its default, light. An unknown key is an error, not
    // a fallback.
    if (const Json* variant = member(document, "versao_do_tema")) {
        const QString path = QStringLiteral("versao_do_tema");
        const auto v = themeVariantFromKey(text(*variant, source, path));
        if (!v) fail(source, path);
        out.variant = *v;
    }
    const QString slidesPath = QStringLiteral("slides");
    const Json& slideList = required(member(document, "slides"), source, slidesPath);
    if (!slideList.is_array() || slideList.empty()) fail(source, slidesPath);
    for (std::size_t i = 0; i < slideList.size(); ++i)
        out.slides.push_back(TemplateSlideSpec::fromJson(slideList[i], source, indexed(slidesPath, i)));
    return out;
}

Json TemplateSpec::toJson() const {
    Json out = Json::object();
    out["formato"] = "pellavo-modelo";
    out["versao"] = 2;
    out["id"] = utf8(id);
    out["nome"] = utf8(name);
    out["tema"] = utf8(themeId);
    out["versao_do_tema"] = themeVariantKey(variant);
    Json list = Json::array();
    for (const auto& slide : slides) list.push_back(slide.toJson());
    out["slides"] = std::move(list);
    return out;
}

} // namespace pellavo::core
