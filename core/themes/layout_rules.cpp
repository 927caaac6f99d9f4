/*
 * Reads the layout rules from JSON into plain structs and writes them back. LayoutRules reads each
 * layout through LayoutRule, which reads each placeholder through PlaceholderRule, and the path
 * handed down and extended on the way tells a failure where it happened. Reading is strict: values
 * are checked for type and range before they are stored, and the first wrong one ends the whole
 * read. Writing leaves out optional members that hold their defaults, which reading fills in
 * again. The format mark is checked apart from the content, so a caller runs checkFormat before
 * fromJson.
 */
#include "core/themes/layout_rules.h"

#include "core/themes/spec_json.h"
#include "model/objects/layout.h"
#include "model/objects/placeholder.h"
#include "model/style/color.h"
#include "model/text/text_enums.h"

#include <array>
#include <limits>
#include <set>

namespace pellavo::core {

using namespace spec_json;

namespace {

// Indexed by the value of PlaceholderTextStyle when reading and writing, so the order must match
// the enum: "corpo" at index 6 is body. A style added to the enum needs its key at the same place.
constexpr std::array<const char*, 11> kStyleKeys{"titulo",    "tituloDoLeiaute", "tituloMenor", "secao",
                                                 "subtitulo", "apoio",           "corpo",       "rotulo",
                                                 "legenda",   "destaque",        "imagem"};

// Relies on other coming directly after the named kinds, as its value serves as their count.
constexpr int kRoleCount = static_cast<int>(model::LayoutRole::other); // the nine the format names
// Names are searched up to and including slideNumber; a role placed after it in the enum would not
// be found.
constexpr int kPlaceholderRoleCount = static_cast<int>(model::PlaceholderRole::slideNumber) + 1;

// The value of Enum whose name is the text, by its name function.
template <typename Enum, typename NameOf>
Enum named(const Json& value, int count, NameOf nameOf, const QString& source, const QString& path) {
    // The match is exact, so a name in another case fails like an unknown one.
    const QString name = text(value, source, path);
    for (int i = 0; i < count; ++i)
        if (nameOf(static_cast<Enum>(i)) == name) return static_cast<Enum>(i);
    fail(source, path);
}

QString rolePath(model::LayoutRole role) { return QStringLiteral("leiautes.") + model::layoutRoleName(role); }

// A layout may have one placeholder of the title family, and those of the body family need
// distinct indices. Two body placeholders that both leave out "indice" clash, as both get 0. Any
// other family is refused here; the footer placeholders belong to the master.
void checkSlots(const LayoutRule& rule, const QString& source, const QString& path) {
    bool titleTaken = false;
    std::set<int> bodyIndices;
    for (const auto& p : rule.placeholders) {
        switch (model::placeholderFamilyOf(p.role)) {
        case model::PlaceholderFamily::title:
            if (titleTaken) fail(source, path);
            titleTaken = true;
            break;
        case model::PlaceholderFamily::body:
            if (!bodyIndices.insert(p.index).second) fail(source, path);
            break;
        default:
            fail(source, path);
        }
    }
}

} // namespace

PlaceholderRule PlaceholderRule::fromJson(const Json& value, const QString& source, const QString& path) {
    if (!value.is_object()) fail(source, path);
    PlaceholderRule rule;
    const QString papelPath = join(path, "papel");
    rule.role = named<model::PlaceholderRole>(required(member(value, "papel"), source, papelPath),
                                              kPlaceholderRoleCount, model::placeholderRoleName, source, papelPath);

    const QString columnsPath = join(path, "colunas");
    const Json& columns = required(member(value, "colunas"), source, columnsPath);
    if (!columns.is_array() || columns.size() != 2) fail(source, columnsPath);
    const int64_t first = integer(columns[0], source, columnsPath);
    const int64_t end = integer(columns[1], source, columnsPath);
    // The two numbers are grid lines, not column counts: [0, 6] covers the left half, [6, 12] the
    // right half, and [6, 6] is refused because it has no width.
    if (first < 0 || end > 12 || first >= end) fail(source, columnsPath);
    rule.firstColumn = static_cast<int>(first);
    rule.endColumn = static_cast<int>(end);

    const QString stylePath = join(path, "estilo");
    rule.style = named<PlaceholderTextStyle>(
        required(member(value, "estilo"), source, stylePath), int(kStyleKeys.size()),
        [](PlaceholderTextStyle s) { return QString::fromLatin1(kStyleKeys[std::size_t(s)]); }, source, stylePath);

    if (const Json* index = member(value, "indice")) {
        const QString indexPath = join(path, "indice");
        const int64_t i = integer(*index, source, indexPath);
        // Checked while still 64 bits wide, so the cast below cannot change the value.
        if (i < 0 || i > std::numeric_limits<int>::max()) fail(source, indexPath);
        rule.index = static_cast<int>(i);
    }
    const auto fraction = [&](const char* key) {
        const QString keyPath = join(path, key);
        const double v = number(required(member(value, key), source, keyPath), source, keyPath);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(v >= 0 && v <= 1)) fail(source, keyPath);
        return v;
    };
    rule.top = fraction("topo");
    rule.height = fraction("altura");
    if (const Json* align = member(value, "alinhar")) {
        // The count bounds the search to the first four values of the enum, as the 3 does for the
        // anchor below; a value added to either enum needs its count raised.
        rule.align = named<model::ParagraphAlign>(*align, 4, [](model::ParagraphAlign a) { return model::valueName(a); },
                                                  source, join(path, "alinhar"));
    }
    if (const Json* anchor = member(value, "ancora")) {
        rule.anchor = named<model::TextAnchor>(*anchor, 3, [](model::TextAnchor a) { return model::valueName(a); },
                                               source, join(path, "ancora"));
    }
    // The margin absorbs the rounding of decimal fractions: 0.4 with 0.6 fits, while 0.4 with 0.7
    // makes 1.1 and fails on the placeholder as a whole.
    if (rule.top + rule.height > 1.0001) fail(source, path);
    return rule;
}

Json PlaceholderRule::toJson() const {
    Json out = Json::object();
    out["papel"] = model::placeholderRoleName(role).toStdString();
    // Left out at 0, the value a missing "indice" reads as, so the rule comes back equal.
    if (index != 0) out["indice"] = index;
    out["colunas"] = Json::array({firstColumn, endColumn});
    out["topo"] = top;
    out["altura"] = height;
    out["estilo"] = kStyleKeys[std::size_t(style)];
    if (align) out["alinhar"] = model::valueName(*align).toStdString();
    if (anchor) out["ancora"] = model::valueName(*anchor).toStdString();
    return out;
}

LayoutRule LayoutRule::fromJson(model::LayoutRole role, const Json& value, const QString& source) {
    const QString path = rolePath(role);
    if (!value.is_object()) fail(source, path);
    const QString spacesPath = join(path, "espacos");
    const Json& spaces = required(member(value, "espacos"), source, spacesPath);
    if (!spaces.is_array()) fail(source, spacesPath);
    LayoutRule rule;
    if (const Json* fill = member(value, "fundo")) rule.background = colourRole(*fill, source, join(path, "fundo"));
    if (const Json* show = member(value, "mostrarElementos"))
        rule.showMasterElements = boolean(*show, source, join(path, "mostrarElementos"));
    for (std::size_t i = 0; i < spaces.size(); ++i)
        rule.placeholders.push_back(PlaceholderRule::fromJson(spaces[i], source, indexed(spacesPath, i)));
    // Runs once all placeholders are read, because a clash shows only between them; the failure
    // therefore names the list and not one entry.
    checkSlots(rule, source, spacesPath);
    return rule;
}

Json LayoutRule::toJson() const {
    Json out = Json::object();
    if (background) out["fundo"] = colourRoleKey(*background);
    // Only false is written, since a missing member reads as true.
    if (!showMasterElements) out["mostrarElementos"] = false;
    Json spaces = Json::array();
    for (const auto& p : placeholders) spaces.push_back(p.toJson());
    out["espacos"] = std::move(spaces);
    return out;
}

// All failures share the one path. The version is compared as a double, so 2 and 2.0 both pass,
// while the text "2" does not. The null tests must stay ahead of the dereferences.
void LayoutRules::checkFormat(const Json& document) {
    const QString source = QString::fromLatin1(kSource);
    const Json* format = member(document, "formato");
    const Json* version = member(document, "versao");
    if (format == nullptr || !format->is_string() || *format != "pellavo-leiautes" || version == nullptr
        || !version->is_number() || version->get<double>() != 2)
        fail(source, QStringLiteral("formato"));
}

LayoutRules LayoutRules::fromJson(const Json& document) {
    const QString source = QString::fromLatin1(kSource);
    const QString layoutsPath = QStringLiteral("leiautes");
    const Json& layouts = required(member(document, "leiautes"), source, layoutsPath);
    if (!layouts.is_object()) fail(source, layoutsPath);
    LayoutRules out;
    // Each named kind must be present; the first one missing fails under its own path.
    for (int i = 0; i < kRoleCount; ++i) {
        const auto role = static_cast<model::LayoutRole>(i);
        const auto it = layouts.find(layoutRoleKey(role));
        if (it == layouts.end()) fail(source, rolePath(role));
        out.rules.emplace(role, LayoutRule::fromJson(role, *it, source));
    }
    // The loop above finds only what is missing, so this one catches keys that name no layout
    // kind, such as a misspelt extra entry.
    for (const auto& [key, value] : layouts.items()) {
        const QString name = QString::fromStdString(key);
        if (!layoutRoleNamed(name)) fail(source, join(layoutsPath, name));
    }
    const QString masterPath = QStringLiteral("mestre");
    const Json& master = required(member(document, "mestre"), source, masterPath);
    if (!master.is_object()) fail(source, masterPath);
    const auto masterRule = [&](const char* key, model::PlaceholderRole role) {
        const QString path = join(masterPath, key);
        // A missing member leaves the master as a whole wrong.
        PlaceholderRule rule = PlaceholderRule::fromJson(required(member(master, key), source, masterPath), source, path);
        // The member's name already fixes the role, so "papel" has to agree with it: "rodape" must
        // hold a footer.
        if (rule.role != role) fail(source, join(path, "papel"));
        return rule;
    };
    out.footer = masterRule("rodape", model::PlaceholderRole::footer);
    out.date = masterRule("data", model::PlaceholderRole::date);
    out.slideNumber = masterRule("numero", model::PlaceholderRole::slideNumber);
    return out;
}

Json LayoutRules::toJson() const {
    Json out = Json::object();
    // These two members are what checkFormat asks for; a change of version has to be made in both
    // places.
    out["formato"] = "pellavo-leiautes";
    out["versao"] = 2;
    Json master = Json::object();
    master["data"] = date.toJson();
    master["rodape"] = footer.toJson();
    master["numero"] = slideNumber.toJson();
    out["mestre"] = std::move(master);
    Json layouts = Json::object();
    // The map is sorted by role, so the layouts are written in enum order whatever order they were
    // read in.
    for (const auto& [role, rule] : rules) layouts[layoutRoleKey(role)] = rule.toJson();
    out["leiautes"] = std::move(layouts);
    return out;
}

} // namespace pellavo::core
