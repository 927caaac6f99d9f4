/*
 * Converts themes between JSON and the spec structs, checking types, ranges and required members
 * while reading. ThemeSpec::fromJson drives the readers of the parts, handing each the source name
 * and, where needed, a path, so that a failure names the member at fault. Optional members that
 * are absent leave the struct's default in place or an optional unset. The toJson methods write
 * the defaults out as values but leave out unset optionals and empty lists. The readers rely on
 * fail not returning, since they use the checked value straight after it.
 */
#include "core/themes/theme_spec.h"

#include "core/themes/spec_json.h"
#include "model/objects/layout.h"
#include "model/style/color.h"

#include <algorithm>

namespace pellavo::core {

using namespace spec_json;
using model::ThemeColorRole;

namespace {

// An optional member that must be an object when present.
const Json* optionalObject(const Json& document, const char* key, const QString& source) {
    const Json* value = member(document, key);
    if (value != nullptr && !value->is_object()) fail(source, QString::fromLatin1(key));
    return value;
}

} // namespace

const char* themeVariantKey(ThemeVariant variant) { return variant == ThemeVariant::light ? "claro" : "escuro"; }

// The match is exact: "claro" gives light, while "Claro" gives no value, as does an empty key.
std::optional<ThemeVariant> themeVariantFromKey(const QString& key) {
    if (key == QLatin1String("claro")) return ThemeVariant::light;
    if (key == QLatin1String("escuro")) return ThemeVariant::dark;
    return std::nullopt;
}

// Background, text and exactly six accents are required; the second background and text and the
// two link colours may be absent and then stay unset, which keeps "not given" apart from any real
// colour.
ThemeVariantSpec ThemeVariantSpec::fromJson(const Json& value, const QString& source, const QString& path) {
    if (!value.is_object()) fail(source, path);
    const QString accentsPath = join(path, "destaques");
    const Json& accents = required(member(value, "destaques"), source, accentsPath);
    // The count is checked before the loop below indexes the array, so five or seven accents fail
    // as a whole under the list's path, while a bad colour fails under its own index.
    if (!accents.is_array() || accents.size() != 6) fail(source, accentsPath);
    const auto requiredColour = [&](const char* key) {
        const QString keyPath = join(path, key);
        return colour(required(member(value, key), source, keyPath), source, keyPath);
    };
    const auto optionalColour = [&](const char* key) -> std::optional<uint32_t> {
        const Json* v = member(value, key);
        if (v == nullptr) return std::nullopt;
        return colour(*v, source, join(path, key));
    };
    ThemeVariantSpec out;
    out.background = requiredColour("fundo");
    out.text = requiredColour("texto");
    out.background2 = optionalColour("fundo2");
    out.text2 = optionalColour("texto2");
    for (std::size_t i = 0; i < 6; ++i) out.accents[i] = colour(accents[i], source, indexed(accentsPath, i));
    out.hyperlink = optionalColour("link");
    out.followedHyperlink = optionalColour("linkVisitado");
    return out;
}

// Optional colours are written only when set, so reading the result leaves the same ones unset.
Json ThemeVariantSpec::toJson() const {
    Json out = Json::object();
    out["fundo"] = colourJson(background);
    out["texto"] = colourJson(text);
    if (background2) out["fundo2"] = colourJson(*background2);
    if (text2) out["texto2"] = colourJson(*text2);
    Json list = Json::array();
    for (const uint32_t c : accents) list.push_back(colourJson(c));
    out["destaques"] = std::move(list);
    if (hyperlink) out["link"] = colourJson(*hyperlink);
    if (followedHyperlink) out["linkVisitado"] = colourJson(*followedHyperlink);
    return out;
}

// Takes a pointer because the whole section may be absent; null gives the default scale. Within
// the section each size is optional on its own.
TypeScaleSpec TypeScaleSpec::fromJson(const Json* value, const QString& source) {
    TypeScaleSpec out;
    if (value == nullptr) return out;
    const QString path = QStringLiteral("escala");
    if (!value->is_object()) fail(source, path);
    if (const Json* body = member(*value, "corpo")) {
        const QString bodyPath = join(path, "corpo");
        if (!body->is_array() || body->empty()) fail(source, bodyPath);
        // A given list replaces the default sizes rather than extending them: [20, 16] leaves two
        // body sizes, however many the default had. An empty list was refused above, so a list
        // that is read always holds at least one size.
        out.body.clear();
        for (const Json& size : *body) out.body.push_back(number(size, source, bodyPath));
    }
    const auto size = [&](const char* key, double& field) {
        if (const Json* v = member(*value, key)) field = number(*v, source, join(path, key));
    };
    size("titulo", out.title);
    size("tituloDoLeiaute", out.layoutTitle);
    // Kept apart from the helper, which writes to a plain double: section is optional and must
    // stay unset when the key is absent, so that toJson can leave it out.
    if (const Json* v = member(*value, "secao")) out.section = number(*v, source, join(path, "secao"));
    size("subtitulo", out.subtitle);
    size("legenda", out.caption);
    size("destaque", out.statement);
    return out;
}

Json TypeScaleSpec::toJson() const {
    Json out = Json::object();
    out["titulo"] = title;
    out["tituloDoLeiaute"] = layoutTitle;
    if (section) out["secao"] = *section;
    out["subtitulo"] = subtitle;
    out["corpo"] = body;
    out["legenda"] = caption;
    out["destaque"] = statement;
    return out;
}

// These roles hold for each colour key that the theme's "texto" section leaves out, and for all
// four when the section itself is absent.
ThemeTextSpec::ThemeTextSpec()
    : titleColor(ThemeColorRole::text1), statementColor(ThemeColorRole::text1), subtitleColor(ThemeColorRole::text2),
      bulletColor(ThemeColorRole::accent1) {}

ThemeTextSpec ThemeTextSpec::fromJson(const Json* value, const QString& source) {
    ThemeTextSpec out;
    if (value == nullptr) return out;
    const QString path = QStringLiteral("texto");
    if (!value->is_object()) fail(source, path);
    if (const Json* v = member(*value, "tituloNegrito")) out.boldTitles = boolean(*v, source, join(path, "tituloNegrito"));
    const auto role = [&](const char* key, ThemeColorRole& field) {
        if (const Json* v = member(*value, key)) field = colourRole(*v, source, join(path, key));
    };
    role("corDoTitulo", out.titleColor);
    role("corDoDestaque", out.statementColor);
    role("corDoSubtitulo", out.subtitleColor);
    role("corDosMarcadores", out.bulletColor);
    const auto spacing = [&](const char* key, int& field) {
        const Json* v = member(*value, key);
        if (v == nullptr) return;
        const QString keyPath = join(path, key);
        const int64_t percent = integer(*v, source, keyPath);
        // The range is checked on the 64-bit value, before the cast. After it, 4294967396 would
        // have wrapped to 100 and passed. Both limits are allowed, so 50 and 200 are read and 49
        // and 201 fail.
        if (percent < 50 || percent > 200) fail(source, keyPath);
        field = static_cast<int>(percent);
    };
    spacing("entrelinhaDoCorpo", out.bodyLineSpacing);
    spacing("entrelinhaDoTitulo", out.titleLineSpacing);
    return out;
}

Json ThemeTextSpec::toJson() const {
    Json out = Json::object();
    out["corDoTitulo"] = colourRoleKey(titleColor);
    out["tituloNegrito"] = boldTitles;
    out["corDoDestaque"] = colourRoleKey(statementColor);
    out["corDoSubtitulo"] = colourRoleKey(subtitleColor);
    out["corDosMarcadores"] = colourRoleKey(bulletColor);
    out["entrelinhaDoCorpo"] = bodyLineSpacing;
    out["entrelinhaDoTitulo"] = titleLineSpacing;
    return out;
}

// endColor decides what the background is: set means a gradient, unset a plain colour. No separate
// kind is stored, so code that builds or changes a spec must keep endColor in step with what it
// wants.
BackgroundSpec BackgroundSpec::fromJson(const Json& value, const QString& source, const QString& path) {
    if (!value.is_object()) fail(source, path);
    BackgroundSpec out;
    const QString colourPath = join(path, "cor");
    out.color = colourRole(required(member(value, "cor"), source, colourPath), source, colourPath);
    const QString kindPath = join(path, "tipo");
    const QString kind = text(required(member(value, "tipo"), source, kindPath), source, kindPath);
    // A plain colour returns here, so "para" and "angulo" are not read for it, even if present,
    // and do not come back from toJson.
    if (kind == QLatin1String("cor")) return out;
    if (kind != QLatin1String("gradiente")) fail(source, kindPath);
    const QString endPath = join(path, "para");
    out.endColor = colourRole(required(member(value, "para"), source, endPath), source, endPath);
    // The default angle applies to gradients only and is set before the optional key is read. A
    // gradient without "angulo" is therefore written back with 90.
    out.angle = 90;
    if (const Json* angle = member(value, "angulo")) out.angle = number(*angle, source, join(path, "angulo"));
    return out;
}

Json BackgroundSpec::toJson() const {
    Json out = Json::object();
    out["tipo"] = endColor ? "gradiente" : "cor";
    out["cor"] = colourRoleKey(color);
    if (endColor) {
        out["para"] = colourRoleKey(*endColor);
        out["angulo"] = angle;
    }
    return out;
}

// Position and size are fractions from 0 to 1, all four required. The list of roles is checked for
// being an array first, but its entries are read only after the fractions, so a bad fraction is
// reported ahead of a bad role.
SharedElementSpec SharedElementSpec::fromJson(const Json& value, const QString& source, const QString& path) {
    if (!value.is_object()) fail(source, path);
    SharedElementSpec out;
    const QString colourPath = join(path, "cor");
    out.color = colourRole(required(member(value, "cor"), source, colourPath), source, colourPath);
    const QString hiddenPath = join(path, "esconderEm");
    const Json* hidden = member(value, "esconderEm");
    if (hidden != nullptr && !hidden->is_array()) fail(source, hiddenPath);
    const auto fraction = [&](const char* key) {
        const QString keyPath = join(path, key);
        const double v = number(required(member(value, key), source, keyPath), source, keyPath);
        // Written as a negated range so that a NaN, which fails every comparison, would be refused
        // too.
        if (!(v >= 0 && v <= 1)) fail(source, keyPath);
        return v;
    };
    out.x = fraction("x");
    out.y = fraction("y");
    out.width = fraction("largura");
    out.height = fraction("altura");
    if (hidden != nullptr)
        for (const Json& entry : *hidden) {
            // A set: a repeated role counts once, where it first appears.
            const auto role = layoutRole(entry, source, hiddenPath);
            if (std::find(out.hiddenOn.begin(), out.hiddenOn.end(), role) == out.hiddenOn.end())
                out.hiddenOn.push_back(role);
        }
    // Each fraction may be valid while the sum runs past the edge: x 0.5 with width 0.6 gives 1.1
    // and fails. The small margin lets rounded fractions through, such as 0.33335 + 0.6667 =
    // 1.00005. The failure carries the element's path, as no single member is at fault.
    if (out.x + out.width > 1.0001 || out.y + out.height > 1.0001) fail(source, path);
    return out;
}

Json SharedElementSpec::toJson() const {
    Json out = Json::object();
    out["x"] = x;
    out["y"] = y;
    out["largura"] = width;
    out["altura"] = height;
    out["cor"] = colourRoleKey(color);
    if (!hiddenOn.empty()) {
        Json roles = Json::array();
        for (const auto role : hiddenOn) roles.push_back(layoutRoleKey(role));
        out["esconderEm"] = std::move(roles);
    }
    return out;
}

// The order of the steps decides which failure is reported when a document has several: format and
// id, fonts, variants, radius, the outer types of the optional sections, the name, and last the
// contents of those sections.
ThemeSpec ThemeSpec::fromJson(const Json& document, const QString& source) {
    ThemeSpec out;
    checkFormat(document, "pellavo-tema", source);
    out.id = specId(document, source);

    const QString fontsPath = QStringLiteral("fontes");
    const Json& fonts = required(member(document, "fontes"), source, fontsPath);
    if (!fonts.is_object()) fail(source, fontsPath);
    // Qualified because the member ThemeSpec::text hides the reader function of that name inside
    // this class.
    out.headingFont = spec_json::text(required(member(fonts, "titulos"), source, fontsPath), source, fontsPath);
    out.bodyFont = spec_json::text(required(member(fonts, "corpo"), source, fontsPath), source, fontsPath);

    const QString variantsPath = QStringLiteral("versoes");
    const Json& variants = required(member(document, "versoes"), source, variantsPath);
    if (!variants.is_object()) fail(source, variantsPath);
    // Both variants are required. The enum value is the index into variants, so a new variant
    // needs a slot there and an entry in this loop and in the one in toJson.
    for (const ThemeVariant v : {ThemeVariant::light, ThemeVariant::dark}) {
        const QString path = join(variantsPath, themeVariantKey(v));
        out.variants[std::size_t(v)] =
            ThemeVariantSpec::fromJson(required(member(variants, themeVariantKey(v)), source, path), source, path);
    }

    if (const Json* radius = member(document, "raio")) {
        const QString path = QStringLiteral("raio");
        out.cornerRadius = number(*radius, source, path);
        // Both ends are allowed: 0 and 48 pass. An absent "raio" keeps the default and skips the
        // check.
        if (!(out.cornerRadius >= 0 && out.cornerRadius <= 48)) fail(source, path);
    }

    const Json* backgrounds = member(document, "fundos");
    // An empty "fundos" fails, whereas an empty "elementos" is accepted. With the fallback below,
    // a theme that has been read always has at least one background.
    if (backgrounds != nullptr && (!backgrounds->is_array() || backgrounds->empty()))
        fail(source, QStringLiteral("fundos"));
    const Json* elements = member(document, "elementos");
    if (elements != nullptr && !elements->is_array()) fail(source, QStringLiteral("elementos"));
    const Json* overrides = optionalObject(document, "leiautes", source);
    const Json* scale = optionalObject(document, "escala", source);
    const Json* look = optionalObject(document, "texto", source);

    out.name = nonEmptyText(document, "nome", source);

    out.scale = TypeScaleSpec::fromJson(scale, source);
    out.text = ThemeTextSpec::fromJson(look, source);

    // Without "fundos" the theme gets two plain backgrounds, one for each background role. toJson
    // writes them out like given ones, so the key is present from then on.
    if (backgrounds == nullptr) {
        out.backgrounds = {BackgroundSpec{ThemeColorRole::background1, std::nullopt, 0},
                           BackgroundSpec{ThemeColorRole::background2, std::nullopt, 0}};
    } else {
        for (std::size_t i = 0; i < backgrounds->size(); ++i)
            out.backgrounds.push_back(
                BackgroundSpec::fromJson((*backgrounds)[i], source, indexed(QStringLiteral("fundos"), i)));
    }
    if (elements != nullptr)
        for (std::size_t i = 0; i < elements->size(); ++i)
            out.elements.push_back(
                SharedElementSpec::fromJson((*elements)[i], source, indexed(QStringLiteral("elementos"), i)));
    if (overrides != nullptr) {
        for (const auto& [key, value] : overrides->items()) {
            const QString name = QString::fromStdString(key);
            const auto role = layoutRoleNamed(name);
            // An unknown layout name is refused rather than skipped, and the path includes the
            // name as written, so a misspelt override shows up at load.
            if (!role) fail(source, join(QStringLiteral("leiautes"), name));
            out.layoutOverrides.insert_or_assign(*role, LayoutRule::fromJson(*role, value, source));
        }
    }
    return out;
}

// Sections that reading treats alike when absent or empty, the elements and the layout overrides,
// are written only when they hold something.
Json ThemeSpec::toJson() const {
    Json out = Json::object();
    out["formato"] = "pellavo-tema";
    out["versao"] = 2;
    out["id"] = utf8(id);
    out["nome"] = utf8(name);
    // A braced list of pairs that each start with a string becomes a JSON object, not an array of
    // arrays, which is what fromJson expects here.
    out["fontes"] = Json{{"titulos", utf8(headingFont)}, {"corpo", utf8(bodyFont)}};
    out["raio"] = cornerRadius;
    out["escala"] = scale.toJson();
    out["texto"] = text.toJson();
    Json variantsJson = Json::object();
    for (const ThemeVariant v : {ThemeVariant::light, ThemeVariant::dark})
        variantsJson[themeVariantKey(v)] = variant(v).toJson();
    out["versoes"] = std::move(variantsJson);
    Json backgroundsJson = Json::array();
    for (const auto& b : backgrounds) backgroundsJson.push_back(b.toJson());
    out["fundos"] = std::move(backgroundsJson);
    if (!elements.empty()) {
        Json list = Json::array();
        for (const auto& e : elements) list.push_back(e.toJson());
        out["elementos"] = std::move(list);
    }
    if (!layoutOverrides.empty()) {
        Json map = Json::object();
        // The map is ordered by role, so the overrides come out in role order, whatever order the
        // source document had.
        for (const auto& [role, rule] : layoutOverrides) map[layoutRoleKey(role)] = rule.toJson();
        out["leiautes"] = std::move(map);
    }
    return out;
}

} // namespace pellavo::core
