// The theme, layouts and template documents: what a minimal document reads as,
// the exact path of the first failure, and writing then reading back.
#include "core/themes/layout_rules.h"
#include "core/themes/template_spec.h"
#include "core/themes/theme_spec.h"
#include "core/themes/theme_spec_exception.h"
#include "model/objects/layout.h"
#include "model/objects/placeholder.h"
#include "model/style/color.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace theme_formats_test {

using pellavo::core::BackgroundSpec;
using pellavo::core::LayoutRules;
using pellavo::core::TemplateSpec;
using pellavo::core::ThemeSpec;
using pellavo::core::ThemeSpecException;
using pellavo::core::ThemeVariant;
using pellavo::model::LayoutRole;
using pellavo::model::PlaceholderRole;
using pellavo::model::ThemeColorRole;
using Json = nlohmann::ordered_json;
using Edit = std::function<void(Json&)>;

namespace {

// A case passes when `path` is empty; otherwise reading must fail there.
struct Case {
    // Printed with a failed comparison, since all cases of a table share one expectation line.
    const char* name;
    // Changes a fresh copy of a valid document, so the failure can come only from this edit.
    Edit edit;
    const char* path;
};

// The path of the failure, or "" when the document reads.
template <typename Read>
std::string failurePath(Read read, const QString& expectedSource) {
    // Reading stops at the first exception, so the path is that of the first failure even when a
    // document has several. Exceptions of another type are not caught here and fail the test.
    try {
        read();
    } catch (const ThemeSpecException& e) {
        // The source is checked on every refusal too: the name given to the reader has to travel
        // with the error.
        EXPECT_EQ(e.source(), expectedSource);
        return e.path().toStdString();
    }
    return {};
}

// Leaves out the radius, scale, text, backgrounds, elements and layout overrides, so whatever the
// spec holds for them must be a default. Each variant needs a background, a text colour and
// exactly six accents.
Json minimalTheme() {
    return Json::parse(R"({
        "formato": "pellavo-tema", "versao": 2, "id": "papel", "nome": "papel",
        "fontes": {"titulos": "Serif A", "corpo": "Sans B"},
        "versoes": {
            "claro": {"fundo": "#FFFFFF", "texto": "#111111",
                      "destaques": ["#010101", "#020202", "#030303", "#040404", "#050505", "#060606"]},
            "escuro": {"fundo": "#000000", "texto": "#EEEEEE",
                       "destaques": ["#111111", "#121212", "#131313", "#141414", "#151515", "#161616"]}
        }
    })");
}

// Positions and sizes are fractions of the slide. With y at 0 and a height of 0.1, only x plus
// width can go past an edge in the cases below.
Json element(double x, double width) {
    return Json{{"cor", "destaque1"}, {"x", x}, {"y", 0}, {"largura", width}, {"altura", 0.1}};
}

// Columns count from 0 to 12, and the end column is where the next placeholder may begin: the
// footer takes 0 to 6 and the date 6 to 9.
Json placeholder(const char* role, int first, int end, double top, double height, int index = 0) {
    Json p{{"papel", role}, {"colunas", Json::array({first, end})}, {"estilo", "corpo"}, {"topo", top},
           {"altura", height}};
    // Index 0 is left out of the document, so the reader has to supply it; the writer leaves it
    // out in the same way.
    if (index != 0) p["indice"] = index;
    return p;
}

// A valid document with all nine required layouts. Each gets a title of index 0 and a body of
// index 1, which keeps the roles and indexes distinct until a case breaks that.
Json layoutsDocument() {
    Json layouts = Json::object();
    for (const char* role : {"title", "titleContent", "section", "twoContent", "comparison", "titleOnly", "blank",
                             "pictureCaption", "statement"})
        layouts[role] = Json{{"espacos", Json::array({placeholder("title", 0, 12, 0, 0.2),
                                                      placeholder("body", 0, 6, 0.25, 0.75, 1)})}};
    // Assigning to a key that exists replaces its value and keeps its place. The blank layout thus
    // has no placeholders and is the one with a background and hidden master elements.
    layouts["blank"] = Json{{"espacos", Json::array()}, {"mostrarElementos", false}, {"fundo", "fundo2"}};
    // The order differs on purpose from the one checked on writing: here the layouts come before
    // the master, and the footer before the date, so a writer that merely kept the input's order
    // would be noticed.
    return Json{{"formato", "pellavo-leiautes"},
                {"versao", 2},
                {"leiautes", layouts},
                {"mestre",
                 {{"rodape", placeholder("footer", 0, 6, 0.95, 0.05)},
                  {"data", placeholder("date", 6, 9, 0.95, 0.05)},
                  {"numero", placeholder("slideNumber", 9, 12, 0.95, 0.05)}}}};
}

// The theme variant is missing and the second slide has no texts, so both defaults are exercised.
// In the raw string, \n is a JSON escape that the parser turns into a real line break.
Json minimalTemplate() {
    return Json::parse(R"({
        "formato": "pellavo-modelo", "versao": 2, "id": "proposta", "nome": "proposta", "tema": "papel",
        "slides": [{"leiaute": "title", "textos": {"0": "propostaS1Title", "1": "Linha 1\nLinha 2"}},
                   {"leiaute": "titleContent"}]
    })");
}

// Works as an order check only because Json is the ordered kind, which keeps keys as inserted; the
// plain nlohmann type would return them sorted.
std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

} // namespace

TEST(ThemeSpecFormat, MinimalDocumentTakesEveryDefault) {
    const ThemeSpec spec = ThemeSpec::fromJson(minimalTheme(), "papel/theme.json");
    EXPECT_EQ(spec.id, "papel");
    EXPECT_EQ(spec.headingFont, "Serif A");
    EXPECT_EQ(spec.cornerRadius, 6);
    // An absent list gives two plain backgrounds, one for each background role, with no second
    // colour and an angle of 0. The assertion comes before the indexing below.
    ASSERT_EQ(spec.backgrounds.size(), 2u);
    EXPECT_EQ(spec.backgrounds[0], (BackgroundSpec{ThemeColorRole::background1, std::nullopt, 0}));
    EXPECT_EQ(spec.backgrounds[1], (BackgroundSpec{ThemeColorRole::background2, std::nullopt, 0}));
    EXPECT_TRUE(spec.elements.empty());
    EXPECT_TRUE(spec.layoutOverrides.empty());
    EXPECT_EQ(spec.scale.title, 36);
    EXPECT_EQ(spec.scale.layoutTitle, 54);
    // The section size has no number of its own by default. It stays unset, and this is why the
    // writer leaves its key out.
    EXPECT_FALSE(spec.scale.section.has_value());
    EXPECT_EQ(spec.scale.body, (std::vector<double>{24, 20, 18}));
    EXPECT_EQ(spec.scale.statement, 96);
    EXPECT_TRUE(spec.text.boldTitles);
    EXPECT_EQ(spec.text.titleColor, ThemeColorRole::text1);
    EXPECT_EQ(spec.text.statementColor, ThemeColorRole::text1);
    EXPECT_EQ(spec.text.subtitleColor, ThemeColorRole::text2);
    EXPECT_EQ(spec.text.bulletColor, ThemeColorRole::accent1);
    EXPECT_EQ(spec.text.bodyLineSpacing, 100);
    EXPECT_EQ(spec.text.titleLineSpacing, 90);
    // The sixth accent of the dark variant differs from all the other colours in the document, so
    // reading the wrong variant or position would show.
    EXPECT_EQ(spec.variant(ThemeVariant::dark).accents[5], 0x161616u);
    EXPECT_FALSE(spec.variant(ThemeVariant::light).background2.has_value());
}

// The table sits on the edges of each rule, with accepted neighbours beside refused ones. Those
// with an empty path matter too: they show that a limit is not too strict.
TEST(ThemeSpecFormat, RefusesAtTheFirstFailingPath) {
    const auto accents = [](const char* variant, Json list) {
        // Captures by copy, because the edit runs long after this helper has returned and its
        // parameters are gone.
        return [=](Json& d) { d["versoes"][variant]["destaques"] = list; };
    };
    // One colour short of the six each variant needs.
    const Json five = Json::array({"#010101", "#020202", "#030303", "#040404", "#050505"});
    // The radius may be 48 but not 48.5. Body spacing runs from 50 to 200 and must be a JSON
    // integer, so 100.0 is refused although its value is in range. An element ending at 0.6 +
    // 0.4001 = 1.0001 still reads, as a small overshoot is tolerated, while 1.1 does not. A
    // missing font is reported at its parent, "fontes", whereas a missing variant is reported at
    // its own key.
    const Case cases[] = {
        {"radius 48", [](Json& d) { d["raio"] = 48; }, ""},
        {"radius 48.5", [](Json& d) { d["raio"] = 48.5; }, "raio"},
        {"radius -1", [](Json& d) { d["raio"] = -1; }, "raio"},
        {"radius as text", [](Json& d) { d["raio"] = "6"; }, "raio"},
        {"no backgrounds", [](Json& d) { d["fundos"] = Json::array(); }, "fundos"},
        {"five light accents", accents("claro", five), "versoes.claro.destaques"},
        {"five dark accents", accents("escuro", five), "versoes.escuro.destaques"},
        {"three-digit third accent",
         [](Json& d) { d["versoes"]["claro"]["destaques"][2] = "#ABC"; }, "versoes.claro.destaques[2]"},
        {"eight-digit colour", [](Json& d) { d["versoes"]["escuro"]["fundo"] = "#AABBCCDD"; }, "versoes.escuro.fundo"},
        {"colour without hash", [](Json& d) { d["versoes"]["claro"]["texto2"] = "AABBCC"; }, "versoes.claro.texto2"},
        {"missing dark variant", [](Json& d) { d["versoes"].erase("escuro"); }, "versoes.escuro"},
        {"missing body font", [](Json& d) { d["fontes"].erase("corpo"); }, "fontes"},
        {"body spacing 49", [](Json& d) { d["texto"] = {{"entrelinhaDoCorpo", 49}}; }, "texto.entrelinhaDoCorpo"},
        {"body spacing 201", [](Json& d) { d["texto"] = {{"entrelinhaDoCorpo", 201}}; }, "texto.entrelinhaDoCorpo"},
        {"body spacing 100.0", [](Json& d) { d["texto"] = {{"entrelinhaDoCorpo", 100.0}}; },
         "texto.entrelinhaDoCorpo"},
        {"body spacing 50", [](Json& d) { d["texto"] = {{"entrelinhaDoCorpo", 50}}; }, ""},
        {"body spacing 200", [](Json& d) { d["texto"] = {{"entrelinhaDoCorpo", 200}}; }, ""},
        {"unknown colour role", [](Json& d) { d["texto"] = {{"corDoTitulo", "accent1"}}; }, "texto.corDoTitulo"},
        {"empty body sizes", [](Json& d) { d["escala"] = {{"corpo", Json::array()}}; }, "escala.corpo"},
        {"element touching the edge", [](Json& d) { d["elementos"] = Json::array({element(0.6, 0.4001)}); }, ""},
        {"element past the edge", [](Json& d) { d["elementos"] = Json::array({element(0.6, 0.5)}); }, "elementos[0]"},
        {"second element's colour",
         [](Json& d) {
             // The first element is valid and the second is not, so the index in the path has to
             // be 1; a reader that reported the list or a fixed position would fail.
             Json bad = element(0, 0.5);
             bad["cor"] = "roxo";
             d["elementos"] = Json::array({element(0, 0.5), bad});
         },
         "elementos[1].cor"},
        {"element hidden on other",
         [](Json& d) {
             // "title" is a layout an element may be hidden on and "other" is not. The path names
             // the whole list, not the entry in it.
             Json e = element(0, 0.5);
             e["esconderEm"] = Json::array({"title", "other"});
             d["elementos"] = Json::array({e});
         },
         "elementos[0].esconderEm"},
        {"override of other", [](Json& d) { d["leiautes"] = {{"other", {{"espacos", Json::array()}}}}; },
         "leiautes.other"},
        {"override with a footer",
         [](Json& d) { d["leiautes"] = {{"title", {{"espacos", Json::array({placeholder("footer", 0, 4, 0, 1)})}}}}; },
         "leiautes.title.espacos"},
        {"gradient without end", [](Json& d) { d["fundos"] = Json::array({{{"tipo", "gradiente"}, {"cor", "fundo"}}}); },
         "fundos[0].para"},
        {"unknown background kind", [](Json& d) { d["fundos"] = Json::array({{{"tipo", "foto"}, {"cor", "fundo"}}}); },
         "fundos[0].tipo"},
        {"id with a capital", [](Json& d) { d["id"] = "Papel"; }, "id"},
        {"id of 25 characters", [](Json& d) { d["id"] = "abcdefghijklmnopqrstuvwxy"; }, "id"},
        {"empty name", [](Json& d) { d["nome"] = ""; }, "nome"},
        {"version 3", [](Json& d) { d["versao"] = 3; }, "versao"},
        // The radius is checked before the name, the name before the scale.
        {"bad radius and no name",
         [](Json& d) {
             // Breaks two rules at once, 49 being above the limit of 48, and expects only the
             // radius to be reported.
             d["raio"] = 49;
             d.erase("nome");
         },
         "raio"},
        {"no name and bad scale",
         [](Json& d) {
             // The title size is given as text, but the missing name must be reported before the
             // scale is looked at.
             d.erase("nome");
             d["escala"] = {{"titulo", "grande"}};
         },
         "nome"},
    };
    for (const Case& c : cases) {
        // Parsed anew for each case, so one edit never leaks into the next.
        Json doc = minimalTheme();
        c.edit(doc);
        EXPECT_EQ(failurePath([&] { (void)ThemeSpec::fromJson(doc, "papel/theme.json"); }, "papel/theme.json"), c.path)
            << c.name;
    }
}

TEST(ThemeSpecFormat, ReadsOptionalValuesAsWritten) {
    Json doc = minimalTheme();
    // A null value counts as absent and takes the default of 6, unlike text, which is refused at
    // this same key.
    doc["raio"] = nullptr;
    // Giving one size leaves the other sizes at their defaults, as the title and body checks below
    // show.
    doc["escala"] = {{"secao", 40}};
    doc["versoes"]["claro"]["fundo2"] = "#aBcDeF";
    // The gradient gives no angle and gets 90. The second background is a plain colour, so its
    // "para" is ignored: it reads with no second colour and an angle of 0.
    doc["fundos"] = Json::array({{{"tipo", "gradiente"}, {"cor", "fundo"}, {"para", "destaque2"}},
                                 {{"tipo", "cor"}, {"cor", "fundo2"}, {"para", "texto"}}});
    const ThemeSpec spec = ThemeSpec::fromJson(doc, "papel/theme.json");
    EXPECT_EQ(spec.cornerRadius, 6);
    EXPECT_EQ(spec.scale.section, 40.0);
    EXPECT_EQ(spec.scale.title, 36);
    EXPECT_EQ(spec.scale.body, (std::vector<double>{24, 20, 18}));
    EXPECT_EQ(spec.backgrounds[0], (BackgroundSpec{ThemeColorRole::background1, ThemeColorRole::accent2, 90}));
    EXPECT_EQ(spec.backgrounds[1], (BackgroundSpec{ThemeColorRole::background2, std::nullopt, 0}));

    const Json written = spec.toJson();
    // Colours are read in either case and written in capitals: "#aBcDeF" comes back as "#ABCDEF".
    EXPECT_EQ(written["versoes"]["claro"]["fundo2"], "#ABCDEF");
    // The ignored "para" is not written back, and neither is an angle, since a plain colour uses
    // neither.
    EXPECT_EQ(written["fundos"][1], (Json{{"tipo", "cor"}, {"cor", "fundo2"}}));
    EXPECT_EQ(written["escala"]["secao"], 40.0);
}

TEST(ThemeSpecFormat, WritesInFixedOrderAndReadsBackEqual) {
    const ThemeSpec minimal = ThemeSpec::fromJson(minimalTheme(), "papel/theme.json");
    const Json written = minimal.toJson();
    // The order is the writer's own: the radius, scale and text are missing from the input, yet
    // they are written between the fonts and the variants. Elements and layout overrides are
    // empty, so their keys are left out.
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"formato", "versao", "id", "nome", "fontes", "raio", "escala",
                                                          "texto", "versoes", "fundos"}));
    EXPECT_EQ(keysOf(written["escala"]), (std::vector<std::string>{"titulo", "tituloDoLeiaute", "subtitulo", "corpo",
                                                                   "legenda", "destaque"}));
    EXPECT_EQ(keysOf(written["texto"]),
              (std::vector<std::string>{"corDoTitulo", "tituloNegrito", "corDoDestaque", "corDoSubtitulo",
                                        "corDosMarcadores", "entrelinhaDoCorpo", "entrelinhaDoTitulo"}));
    // The number types matter for reading back: a spacing written as 100.0 would be refused by the
    // reader, so it has to stay an integer, while the radius can hold fractions.
    EXPECT_TRUE(written["raio"].is_number_float());
    EXPECT_TRUE(written["texto"]["entrelinhaDoCorpo"].is_number_integer());
    EXPECT_EQ(ThemeSpec::fromJson(written, "again"), minimal);

    Json full = minimalTheme();
    Json e = element(0.1, 0.2);
    // A repeated layout is kept once, at its first position: statement, title, statement becomes
    // statement, title.
    e["esconderEm"] = Json::array({"statement", "title", "statement"});
    full["elementos"] = Json::array({e});
    // One overridden layout is enough; an override does not need the full set of nine that the
    // layouts document must have.
    full["leiautes"] = {{"section", {{"espacos", Json::array({placeholder("title", 1, 11, 0.3, 0.4)})}}}};
    full["versoes"]["escuro"]["linkVisitado"] = "#123456";
    // An explicit angle of 45, different from the 90 used when none is given, so losing it on
    // writing would make the two specs unequal.
    full["fundos"] = Json::array({{{"tipo", "gradiente"}, {"cor", "fundo"}, {"para", "fundo2"}, {"angulo", 45}}});
    const ThemeSpec spec = ThemeSpec::fromJson(full, "papel/theme.json");
    const Json fullWritten = spec.toJson();
    // The helper puts the colour first, but it is written after the position and size.
    EXPECT_EQ(keysOf(fullWritten["elementos"][0]),
              (std::vector<std::string>{"x", "y", "largura", "altura", "cor", "esconderEm"}));
    EXPECT_EQ(fullWritten["elementos"][0]["esconderEm"], (Json::array({"statement", "title"})));
    EXPECT_EQ(ThemeSpec::fromJson(fullWritten, "again"), spec);
}

TEST(LayoutRulesFormat, RefusesAtTheFirstFailingPath) {
    // Sets one key of the first placeholder of the title layout. The key and value are captured by
    // copy, since the edit runs after this helper returns.
    const auto title0 = [](const char* key, Json value) {
        return [=](Json& d) { d["leiautes"]["title"]["espacos"][0][key] = value; };
    };
    // Within a layout, a title and a centred title count as the same thing, and a body and a
    // picture may not share an index. Both clashes are reported at the list, because no single
    // entry is at fault. Columns must be two integers with 0 <= first < end <= 12: 0 to 12 reads,
    // but 6 to 6 is empty, and 1.0 is not an integer.
    const Case cases[] = {
        {"as given", [](Json&) {}, ""},
        {"missing statement", [](Json& d) { d["leiautes"].erase("statement"); }, "leiautes.statement"},
        {"extra other", [](Json& d) { d["leiautes"]["other"] = {{"espacos", Json::array()}}; }, "leiautes.other"},
        {"two titles",
         [](Json& d) { d["leiautes"]["section"]["espacos"].push_back(placeholder("centeredTitle", 0, 12, 0.5, 0.2)); },
         "leiautes.section.espacos"},
        {"two bodies of one index",
         [](Json& d) { d["leiautes"]["twoContent"]["espacos"].push_back(placeholder("picture", 6, 12, 0.25, 0.7, 1)); },
         "leiautes.twoContent.espacos"},
        {"footer in a layout",
         [](Json& d) { d["leiautes"]["titleOnly"]["espacos"].push_back(placeholder("footer", 0, 4, 0.9, 0.1)); },
         "leiautes.titleOnly.espacos"},
        {"columns 0 to 12", title0("colunas", Json::array({0, 12})), ""},
        {"columns 6 to 6", title0("colunas", Json::array({6, 6})), "leiautes.title.espacos[0].colunas"},
        {"columns -1 to 4", title0("colunas", Json::array({-1, 4})), "leiautes.title.espacos[0].colunas"},
        {"columns 0 to 13", title0("colunas", Json::array({0, 13})), "leiautes.title.espacos[0].colunas"},
        {"columns 1.0 to 4", title0("colunas", Json::array({1.0, 4})), "leiautes.title.espacos[0].colunas"},
        {"three columns", title0("colunas", Json::array({0, 4, 8})), "leiautes.title.espacos[0].colunas"},
        {"negative index", title0("indice", -1), "leiautes.title.espacos[0].indice"},
        {"unknown style", title0("estilo", "enorme"), "leiautes.title.espacos[0].estilo"},
        {"unknown anchor", title0("ancora", "baseline"), "leiautes.title.espacos[0].ancora"},
        {"reaching the bottom",
         [](Json& d) {
             // Taken by reference, so that the edits reach the document; a copy would leave it
             // unchanged. The bottom lies at 0.9 + 0.1001 = 1.0001, within the same small
             // tolerance as a theme element.
             auto& p = d["leiautes"]["title"]["espacos"][0];
             p["topo"] = 0.9;
             p["altura"] = 0.1001;
         },
         ""},
        {"past the bottom",
         [](Json& d) {
             // The bottom is 0.9 + 0.2 = 1.1. Each value is valid alone and only their sum fails,
             // so the path names the placeholder and not one of its keys.
             auto& p = d["leiautes"]["title"]["espacos"][0];
             p["topo"] = 0.9;
             p["altura"] = 0.2;
         },
         "leiautes.title.espacos[0]"},
        {"date of role footer", [](Json& d) { d["mestre"]["data"]["papel"] = "footer"; }, "mestre.data.papel"},
        {"no slide number", [](Json& d) { d["mestre"].erase("numero"); }, "mestre"},
        {"shown flag as text", [](Json& d) { d["leiautes"]["blank"]["mostrarElementos"] = "nao"; },
         "leiautes.blank.mostrarElementos"},
    };
    for (const Case& c : cases) {
        Json doc = layoutsDocument();
        c.edit(doc);
        // The reader takes no source name here, so the error has to carry the fixed one,
        // "leiautes.json".
        EXPECT_EQ(failurePath([&] { (void)LayoutRules::fromJson(doc); }, "leiautes.json"), c.path) << c.name;
    }
}

// A wrong version of the layouts document is reported at "formato", while the theme and template
// readers report theirs at "versao".
TEST(LayoutRulesFormat, FormatAndVersionShareOnePath) {
    const Case cases[] = {
        {"as given", [](Json&) {}, ""},
        {"version 1", [](Json& d) { d["versao"] = 1; }, "formato"},
        {"theme format", [](Json& d) { d["formato"] = "pellavo-tema"; }, "formato"},
        {"no version", [](Json& d) { d.erase("versao"); }, "formato"},
    };
    for (const Case& c : cases) {
        Json doc = layoutsDocument();
        c.edit(doc);
        EXPECT_EQ(failurePath([&] { LayoutRules::checkFormat(doc); }, "leiautes.json"), c.path) << c.name;
    }
}

TEST(LayoutRulesFormat, WritesDefaultsOutAndReadsBackEqual) {
    // Two optional keys are added: an alignment that has to survive writing, and a flag set to its
    // default, which must disappear again.
    Json doc = layoutsDocument();
    doc["leiautes"]["title"]["espacos"][0]["alinhar"] = "center";
    doc["leiautes"]["title"]["mostrarElementos"] = true;
    const LayoutRules rules = LayoutRules::fromJson(doc);
    ASSERT_EQ(rules.rules.size(), 9u);
    EXPECT_EQ(rules.date.role, PlaceholderRole::date);
    EXPECT_FALSE(rules.rules.at(LayoutRole::blank).showMasterElements);

    // The master comes before the layouts and its date before the footer, both the reverse of the
    // input, so the order is fixed by the writer.
    const Json written = rules.toJson();
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"formato", "versao", "mestre", "leiautes"}));
    EXPECT_EQ(keysOf(written["mestre"]), (std::vector<std::string>{"data", "rodape", "numero"}));
    EXPECT_EQ(keysOf(written["leiautes"]).front(), "title");
    EXPECT_EQ(keysOf(written["leiautes"]).back(), "statement");
    const Json& title = written["leiautes"]["title"];
    // The flag was given as true, which is the default, so it is not written. The blank layout's
    // false is.
    EXPECT_FALSE(title.contains("mostrarElementos"));
    // The title's index 0 is left out as the default, while the body's index 1 has to be written.
    EXPECT_FALSE(title["espacos"][0].contains("indice"));
    EXPECT_EQ(title["espacos"][0]["alinhar"], "center");
    EXPECT_EQ(title["espacos"][1]["indice"], 1);
    EXPECT_EQ(keysOf(title["espacos"][0]),
              (std::vector<std::string>{"papel", "colunas", "topo", "altura", "estilo", "alinhar"}));
    // Equality of ordered objects depends on the order of their keys too, so this also fixes that
    // the background comes first and the placeholders last.
    EXPECT_EQ(written["leiautes"]["blank"], (Json{{"fundo", "fundo2"}, {"mostrarElementos", false},
                                                  {"espacos", Json::array()}}));
    // Throws if the writer's own format name or version would not be accepted, which would fail
    // the test.
    LayoutRules::checkFormat(written);
    EXPECT_EQ(LayoutRules::fromJson(written), rules);
}

TEST(TemplateSpecFormat, RefusesAtTheFirstFailingPath) {
    // Replaces the texts of the first slide only, so each path built from it starts with
    // "slides[0].textos".
    const auto texts = [](Json value) { return [=](Json& d) { d["slides"][0]["textos"] = value; }; };
    // The variant is spelled with the document's own words, so "escuro" reads and "dark" does not.
    // Text keys are placeholder indexes written as plain digits: "-1", "+1" and "titulo" are
    // refused, and the path ends in the offending key. In the case with two keys, the valid "0"
    // comes first and does not hide the bad one after it.
    const Case cases[] = {
        {"as given", [](Json&) {}, ""},
        {"version 1", [](Json& d) { d["versao"] = 1; }, "versao"},
        {"variant dark", [](Json& d) { d["versao_do_tema"] = "dark"; }, "versao_do_tema"},
        {"variant escuro", [](Json& d) { d["versao_do_tema"] = "escuro"; }, ""},
        {"no theme", [](Json& d) { d["tema"] = ""; }, "tema"},
        {"no slides", [](Json& d) { d["slides"] = Json::array(); }, "slides"},
        {"slide as text", [](Json& d) { d["slides"][1] = "title"; }, "slides[1]"},
        {"layout other", [](Json& d) { d["slides"][1]["leiaute"] = "other"; }, "slides[1].leiaute"},
        {"key -1", texts({{"0", "a"}, {"-1", "b"}}), "slides[0].textos.-1"},
        {"key titulo", texts({{"titulo", "a"}}), "slides[0].textos.titulo"},
        {"key with a plus", texts({{"+1", "a"}}), "slides[0].textos.+1"},
        {"number as text", texts({{"0", 5}}), "slides[0].textos.0"},
        {"texts as array", texts(Json::array({"a"})), "slides[0].textos"},
    };
    for (const Case& c : cases) {
        Json doc = minimalTemplate();
        c.edit(doc);
        // Used both as the reader's argument and as the expected source of the error, so the two
        // cannot drift apart.
        const QString source = "modelos/proposta/template.json";
        EXPECT_EQ(failurePath([&] { (void)TemplateSpec::fromJson(doc, source); }, source), c.path) << c.name;
    }
}

TEST(TemplateSpecFormat, ReadsDefaultsAndWritesBackEqual) {
    const TemplateSpec spec = TemplateSpec::fromJson(minimalTemplate(), "modelos/proposta/template.json");
    EXPECT_EQ(spec.variant, ThemeVariant::light);
    EXPECT_EQ(spec.themeId, "papel");
    ASSERT_EQ(spec.slides.size(), 2u);
    EXPECT_EQ(spec.slides[0].layout, LayoutRole::title);
    // Keys are text in the document and numbers once read, hence at(1). The line break inside the
    // text must be kept.
    EXPECT_EQ(spec.slides[0].texts.at(1), "Linha 1\nLinha 2");

    const Json written = spec.toJson();
    EXPECT_EQ(keysOf(written), (std::vector<std::string>{"formato", "versao", "id", "nome", "tema", "versao_do_tema",
                                                          "slides"}));
    // The input had no variant. The default is nevertheless written out, unlike an absent text
    // map, whose key stays out of the second slide.
    EXPECT_EQ(written["versao_do_tema"], "claro");
    EXPECT_EQ(written["slides"][1], (Json{{"leiaute", "titleContent"}}));
    // The numeric keys go back to text, in ascending order, and the line break is unchanged.
    EXPECT_EQ(written["slides"][0]["textos"], (Json{{"0", "propostaS1Title"}, {"1", "Linha 1\nLinha 2"}}));
    EXPECT_EQ(TemplateSpec::fromJson(written, "again"), spec);
}

} // namespace theme_formats_test
