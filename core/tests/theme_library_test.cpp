// The built-in theme library as the program ships it: loading and its checks
// across documents, the texts of each language, the builder's numbers and ids,
// new presentations and previews, and restyling a deck or starting one from a
// template.
#include "core/themes/app_themes.h"
#include "core/themes/layout_ops.h"
#include "core/themes/slide_preview.h"
#include "core/themes/theme_builder.h"
#include "core/themes/theme_library.h"
#include "core/themes/theme_preview.h"
#include "core/themes/theme_spec_exception.h"
#include "core/themes/theme_texts.h"
#include "core/tests/preview_painting.h"
#include "engine/editor/view/editor_labels.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/color.h"
#include "model/style/theme_colors.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"
#include "model/theme/deck_theme.h"
#include "render/fonts/font_registry.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QApplication>
#include <QImage>

#include <set>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace theme_library_test {

using namespace pellavo;
using namespace pellavo::model;
using core::AppThemes;
using core::LayoutOps;
using core::LibraryThemeRef;
using core::ThemeBundle;
using core::ThemeLibrary;
using core::ThemeSpecException;
using core::ThemeTexts;
using core::ThemeVariant;
using Json = nlohmann::ordered_json;

namespace {

// A 16:9 page in EMU, at 12700 to the point: 6858000 is 540 points high. The literal numbers
// expected below, such as margins and font sizes, are worked out from this size.
constexpr SlideSize kWide{12192000, 6858000};

// Built on the first call and then shared by the tests of the run, so they must treat it as
// read-only. A test that needs altered assets builds its own ThemeLibrary or passes its own reader
// instead.
const AppThemes& shipped()
{
    static const AppThemes themes = AppThemes::fromAssets(AppThemes::resourceReader());
    return themes;
}

// The key must name an asset the reader has: the optional is dereferenced without a check.
QString asset(const QString& key)
{
    return *AppThemes::resourceReader()(key);
}

// Turns a build into a value the tables can compare: the path of the ThemeSpecException, or an
// empty string when the build finishes. `source` is written only when that exception is caught,
// and an exception of another type goes on to the test framework.
std::string failureOf(const std::function<void()>& build, QString* source = nullptr)
{
    try {
        build();
    } catch (const ThemeSpecException& e) {
        if (source)
            *source = e.source();
        return e.path().toStdString();
    }
    return {};
}

// Pairs of asset key and raw JSON, in the form fromSources takes. The order counts for the
// callers: papel comes first, and the repeated id case copies the front entry.
core::SpecSources shippedThemes()
{
    core::SpecSources out;
    for (const char* id : {"papel", "linha", "editorial", "grafite", "aula", "serifa"}) {
        const QString key = QString::fromLatin1(id) + QStringLiteral("/theme.json");
        out.emplace_back(key, asset(key));
    }
    return out;
}

// The order counts here too: proposta is at the front and aula at index 1, and the failure cases
// change templates by those positions.
core::SpecSources shippedTemplates()
{
    core::SpecSources out;
    for (const char* id : {"proposta", "aula", "relatorio"}) {
        const QString key = QStringLiteral("modelos/") + QString::fromLatin1(id) + QStringLiteral("/template.json");
        out.emplace_back(key, asset(key));
    }
    return out;
}

// Sets one top-level key, adding it or replacing what was there, and returns new text. The input
// stays as it was, so one shipped asset can serve several cases.
QString withKey(const QString& text, const char* key, const Json& value)
{
    Json document = Json::parse(text.toStdString());
    document[key] = value;
    return QString::fromStdString(document.dump());
}

// The root has a fixed id in every presentation, so no search is needed to reach the lists of
// slides and masters.
Ref<DocumentRoot> rootOf(const Presentation& p)
{
    return p.require<DocumentRoot>(Presentation::rootId());
}

// Rebuilds a layout's id from the reference. For papel, light, pt_BR and twoContent it gives
// "lib.papel.claro.pt_BR_layout_twoContent"; a placeholder's id adds its own ending to that, such
// as "_body2".
QString layoutId(const LibraryThemeRef& ref, LayoutRole role)
{
    return ref.idPrefix() + QStringLiteral("_layout_") + layoutRoleName(role);
}

// A missing object, one that is no ShapeObject and a shape without text all give an empty string.
// Comparing with "" therefore does not prove that the object exists.
QString textOf(const Presentation& p, const QString& objectId)
{
    const auto shape = p.find<ShapeObject>(objectId);
    return shape && shape->text() ? shape->text()->plainText() : QString();
}

} // namespace

// --- the library and its texts ----------------------------------------------------

TEST(ThemeLibrary, ShippedAssetsBuildWithEveryTemplateOnItsTheme)
{
    const auto themes = AppThemes::create();
    // Fatal, unlike most checks below, since the next line dereferences the service.
    ASSERT_NE(themes, nullptr);
    const ThemeLibrary& library = themes->library();
    ASSERT_EQ(library.themes().size(), 6u);
    ASSERT_EQ(library.templates().size(), 3u);
    // The counts are fixed here on purpose: a slide added to or dropped from a template has to be
    // matched in this map.
    const std::map<QString, size_t> slideCounts{{"proposta", 8}, {"aula", 7}, {"relatorio", 7}};
    for (const auto& [id, count] : slideCounts) {
        const auto* spec = library.templateById(id);
        ASSERT_NE(spec, nullptr) << id.toStdString();
        EXPECT_EQ(spec->slides.size(), count) << id.toStdString();
        // A template names its theme by id, so the id has to resolve in the same library.
        EXPECT_NE(library.themeById(spec->themeId), nullptr);
    }
    // Every slide text of the templates has a message: no text stands for its key.
    const auto [english, used] = themes->textsFor(QStringLiteral("en"));
    // The exact count also keeps the loop below from passing on an empty map.
    EXPECT_EQ(english.slideTexts.size(), 51u);
    for (const auto& [key, text] : english.slideTexts)
        EXPECT_NE(text, key) << key.toStdString();
    EXPECT_EQ(english.themeName(QStringLiteral("papel")), "Paper");
    // A key without a message comes back as itself. That is why a text equal to its key, looked
    // for in the loop above, means a message that was never written.
    EXPECT_EQ(english.text(QStringLiteral("nome-qualquer")), "nome-qualquer");
}

TEST(ThemeLibrary, CreationFailuresLeaveNoService)
{
    // Each lambda holds its own copy of the shipped reader and changes the answer for a single
    // key. Everything else loads as usual, so a failure can be traced to that one asset.
    const auto read = AppThemes::resourceReader();
    // Three different ways to fail: an asset the reader does not have (nullopt), text that is not
    // valid JSON ("{"), and valid JSON that lacks a part the index needs.
    const std::vector<std::pair<const char*, AppThemes::AssetReader>> cases{
        {"missing layouts",
         [read](const QString& key) { return key == "leiautes.json" ? std::nullopt : read(key); }},
        {"broken theme",
         [read](const QString& key) {
             return key == "grafite/theme.json" ? std::optional<QString>(QStringLiteral("{")) : read(key);
         }},
        {"index without templates",
         [read](const QString& key) {
             return key == "biblioteca.json" ? std::optional<QString>(QStringLiteral(R"({"temas": []})")) : read(key);
         }},
    };
    // Failure is reported as a null pointer. An exception leaving create would fail the test as
    // well, so callers need to check just the pointer.
    for (const auto& [name, reader] : cases)
        EXPECT_EQ(AppThemes::create(reader), nullptr) << name;
}

TEST(ThemeLibrary, CrossDocumentChecksNameTheFirstFailure)
{
    const QString layouts = asset(QStringLiteral("leiautes.json"));
    // The same document under a second key. The key differs but the id inside is still papel,
    // which shows that themes are told apart by the id in the document and not by where they were
    // read.
    core::SpecSources twoPapers = shippedThemes();
    twoPapers.emplace_back(QStringLiteral("outro/theme.json"), twoPapers.front().second);
    // Index 1 is aula, whose "tema" now names a theme that is not among the sources.
    core::SpecSources orphan = shippedTemplates();
    orphan[1].second = withKey(orphan[1].second, "tema", "inexistente");
    // A repeated template id is accepted, unlike a repeated theme id; the end of the test shows
    // which of the two is found.
    core::SpecSources twins = shippedTemplates();
    twins.push_back(twins.front());

    // One set of sources and the failure it should give. An empty `path` means that the build must
    // succeed, and then `source` is not compared.
    struct Case {
        const char* name;
        QString layouts;
        core::SpecSources templates;
        core::SpecSources themes;
        const char* source;
        const char* path;
    };
    // Failures inside one document are reported under its asset key, such as "x/theme.json", while
    // failures between documents carry the id of the theme or template, such as "papel". In the
    // last case the templates also lack their themes, yet the unreadable theme is what gets
    // reported, so parsing comes before the checks across documents.
    const std::vector<Case> cases{
        {"shipped", layouts, shippedTemplates(), shippedThemes(), "", ""},
        {"same template id twice", layouts, twins, shippedThemes(), "", ""},
        {"repeated theme id", layouts, shippedTemplates(), twoPapers, "papel", "id repetido"},
        {"template of a missing theme", layouts, orphan, shippedThemes(), "aula", "tema"},
        {"layouts as an array", QStringLiteral("[1, 2]"), shippedTemplates(), shippedThemes(), "leiautes.json", "json"},
        {"layouts version 3", withKey(layouts, "versao", 3), shippedTemplates(), shippedThemes(), "leiautes.json",
         "formato"},
        {"theme that is no JSON", layouts, shippedTemplates(), {{QStringLiteral("x/theme.json"), QStringLiteral("nada")}},
         "x/theme.json", "json"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a source from one case cannot be taken for the result
        // of the next.
        QString source;
        EXPECT_EQ(failureOf([&] { (void)ThemeLibrary::fromSources(c.layouts, c.templates, c.themes); }, &source),
                  c.path)
            << c.name;
        // Tests the first character: the cases that build have an empty path, and nothing was
        // written to `source` for them.
        if (*c.path) {
            EXPECT_EQ(source, c.source) << c.name;
        }
    }
    const ThemeLibrary library = ThemeLibrary::fromSources(layouts, twins, shippedThemes());
    // Compares addresses, not contents: the two entries are equal, so only the pointer shows that
    // the first one wins.
    EXPECT_EQ(library.templateById(QStringLiteral("proposta")), &library.templates().front());
}

TEST(ThemeTexts, LocaleTagsFallBackToLanguageThenBrazilian)
{
    // Covers the three steps of the lookup: the whole tag (pt_BR), then the language before the
    // underscore (pt_PT gives pt, en_GB gives en), then pt_BR when neither is in the catalog (xx,
    // zh or an empty tag).
    const std::vector<std::pair<const char*, const char*>> cases{
        {"pt_BR", "pt_BR"}, {"pt_PT", "pt"}, {"pt", "pt"}, {"zh", "pt_BR"}, {"en_US", "en"},
        {"en_GB", "en"},    {"xx", "pt_BR"}, {"", "pt_BR"}, {"ja", "ja"},
    };
    const auto& catalog = shipped().catalog();
    ASSERT_EQ(catalog.texts().size(), 15u);
    for (const auto& [tag, key] : cases) {
        const auto [texts, used] = shipped().textsFor(QString::fromLatin1(tag));
        // `used` is the catalog key that was found, not the tag asked for. New presentations build
        // their ids from it, so en_US gives ids with "en".
        EXPECT_EQ(used, key) << tag;
        EXPECT_EQ(texts, catalog.texts().at(QString::fromLatin1(key))) << tag;
    }
    // The languages' texts really differ.
    EXPECT_NE(catalog.texts().at("en").variantName(ThemeVariant::dark),
              catalog.texts().at("de").variantName(ThemeVariant::dark));
    // A default ThemeTexts still answers, with the variant's Portuguese word and the layout's role
    // name. Tests that do not look at wording pass ThemeTexts{} for that reason.
    const ThemeTexts none;
    EXPECT_EQ(none.variantName(ThemeVariant::dark), "escuro");
    EXPECT_EQ(none.layoutName(LayoutRole::twoContent), "twoContent");
}

// --- the builder ----------------------------------------------------------------------

TEST(ThemeBuilder, GridAndSizesFollowTheSlideHeight)
{
    // The margins are 6% of their own side: 12192000 * 0.06 = 731520 and 6858000 * 0.06 = 411480.
    // The safe area is what two margins leave, 12192000 - 1463040 = 10728960 wide, and the gutter
    // is 2% of that width, 214579.2 cut to a whole EMU.
    const auto grid = core::SlideGrid::of(kWide);
    EXPECT_EQ(grid.marginX, 731520);
    EXPECT_EQ(grid.marginY, 411480);
    EXPECT_EQ(grid.safeWidth, 10728960);
    EXPECT_EQ(grid.safeHeight, 6035040);
    EXPECT_EQ(grid.gutter, 214579);
    // Column edges count from 0 to 12, so left(0) and right(12) are the two ends of the safe area.
    EXPECT_EQ(grid.left(0), 731520);
    EXPECT_EQ(grid.right(12), 731520 + 10728960);

    const auto& library = shipped().library();
    const ThemeTexts& texts = shipped().textsFor("pt_BR").first;
    const LibraryThemeRef ref{QStringLiteral("papel"), ThemeVariant::light, QStringLiteral("pt_BR")};
    // Builds a whole bundle for the size and reads the title size from the master, in hundredths
    // of a point.
    const auto titleSize = [&](const SlideSize& size) {
        return *library.bundle(ref, size, texts).master->textStyles().at(TextStyleRole::title)->defaultLevel->run->size;
    };
    // Height alone decides: 36 points at 6858000 stay 36 when the page narrows to 9144000, and
    // become 18 when the height halves to 3429000.
    EXPECT_EQ(titleSize(kWide), 3600);
    EXPECT_EQ(titleSize(SlideSize{9144000, 6858000}), 3600);
    EXPECT_EQ(titleSize(SlideSize{6096000, 3429000}), 1800);
    const auto half = library.bundle(ref, SlideSize{6096000, 3429000}, texts);
    // The radius follows the same scale as the text, so half the height gives half the radius.
    EXPECT_EQ(half.theme->radius(), library.bundle(ref, kWide, texts).theme->radius() / 2);
}

TEST(ThemeBuilder, NotesStay12PointsWhileOtherTextFollowsTheSlideHeight)
{
    const auto& library = shipped().library();
    const ThemeTexts& texts = shipped().textsFor("pt_BR").first;
    const LibraryThemeRef ref{QStringLiteral("papel"), ThemeVariant::light, QStringLiteral("pt_BR")};
    // The other role scales, 1800 * 3429000 / 6858000 = 900, while notes keep 1200 at both
    // heights.
    const struct {
        const char* name;
        TextStyleRole role;
        SlideSize size;
        int points; // hundredths
    } cases[] = {
        {"notes, wide", TextStyleRole::notes, kWide, 1200},
        {"notes, half height", TextStyleRole::notes, SlideSize{6096000, 3429000}, 1200},
        {"other, wide", TextStyleRole::other, kWide, 1800},
        {"other, half height", TextStyleRole::other, SlideSize{6096000, 3429000}, 900},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The map is copied out, because the bundle it comes from is a temporary that ends with
        // this statement.
        const auto styles = library.bundle(ref, c.size, texts).master->textStyles();
        // Checked first so that a missing role fails under its case name; at() would throw
        // instead.
        ASSERT_TRUE(styles.count(c.role));
        const auto& level = styles.at(c.role)->defaultLevel;
        // Level, run properties and size can each be unset, so they are tested from the outside in
        // before the value is read.
        ASSERT_TRUE(level && level->run && level->run->size);
        EXPECT_EQ(*level->run->size, c.points);
    }
}

TEST(ThemeBuilder, DerivedColoursSectionSizeAndMasterObjects)
{
    // A theme of the library rebuilt with the cases' values.
    const QString base = asset(QStringLiteral("papel/theme.json"));
    Json theme = Json::parse(base.toStdString());
    // Pure white, pure black and six greys of equal steps make the derived slots easy to read:
    // whichever accent a slot was taken from can be told from its digits.
    theme["versoes"]["claro"] = Json::parse(R"({"fundo": "#FFFFFF", "texto": "#000000",
        "destaques": ["#111111", "#222222", "#333333", "#444444", "#555555", "#666666"]})");
    // Two sizes far enough apart that the section title's own size cannot be mistaken for either
    // of them.
    theme["escala"] = Json::parse(R"({"titulo": 36, "tituloDoLeiaute": 54})");
    // The two bars overlap in their hiding lists on purpose: both hide on blank, one hides on
    // title, and neither names section or titleContent. The four checks at the end of the test
    // rest on these combinations.
    theme["elementos"] = Json::parse(R"([
        {"cor": "destaque1", "x": 0, "y": 0, "largura": 1, "altura": 0.1, "esconderEm": ["title", "blank"]},
        {"cor": "destaque2", "x": 0, "y": 0.9, "largura": 1, "altura": 0.1, "esconderEm": ["blank"]}])");
    // No templates are passed, because papel is the sole theme here and a template whose theme is
    // missing would make the build fail.
    const ThemeLibrary library = ThemeLibrary::fromSources(asset(QStringLiteral("leiautes.json")), {},
                                                           {{"papel/theme.json", QString::fromStdString(theme.dump())}});
    const LibraryThemeRef ref{QStringLiteral("papel"), ThemeVariant::light, QStringLiteral("en")};
    const ThemeBundle bundle = library.bundle(ref, kWide, ThemeTexts{});

    const ThemeColors& colors = *bundle.theme->colors();
    // 0xF0 is 240, white taken about 6% toward black; 0x47 is 71, black taken about 28% toward
    // white. The links come straight from the accents, the first for a hyperlink and the fifth for
    // a followed one.
    EXPECT_EQ(colors.rgbOf(ThemeSlot::light2), 0xF0F0F0);
    EXPECT_EQ(colors.rgbOf(ThemeSlot::dark2), 0x474747);
    EXPECT_EQ(colors.rgbOf(ThemeSlot::hyperlink), 0x111111);
    EXPECT_EQ(colors.rgbOf(ThemeSlot::followedHyperlink), 0x555555);

    const QString sectionTitle = layoutId(ref, LayoutRole::section) + QStringLiteral("_title0");
    // The bundle keeps the shapes of its layouts in one flat list, so a placeholder is found by
    // its derived id, here "lib.papel.claro.en_layout_section_title0".
    const auto section = std::find_if(bundle.objects.begin(), bundle.objects.end(),
                                      [&](const auto& object) { return object->id() == sectionTitle; });
    ASSERT_NE(section, bundle.objects.end());
    // The size sits in the placeholder's own list style, which is how one layout can differ from
    // the master's title style. 45 points lies between the 36 and the 54 given above.
    EXPECT_EQ(std::static_pointer_cast<const ShapeObject>(*section)->text()->listStyle->defaultLevel->run->size, 4500);

    // A layout has one flag for the master's objects together, so it cannot drop a single bar. The
    // flag goes off when all of them hide on that layout, or when the layout's rule asks for it.
    std::map<LayoutRole, bool> shows;
    for (const auto& layout : bundle.layouts)
        shows[layout->role()] = layout->showMasterObjects();
    EXPECT_TRUE(shows.at(LayoutRole::title));  // only one element hides there
    EXPECT_FALSE(shows.at(LayoutRole::blank)); // both do
    EXPECT_FALSE(shows.at(LayoutRole::section)); // the rule itself says so
    EXPECT_TRUE(shows.at(LayoutRole::titleContent));
}

TEST(ThemeBuilder, LineSpacingsReachTheMasterStylesInThousandthsOfAPercent)
{
    // Given spacings, and the defaults (title 90, body 100) when the theme gives none.
    const struct {
        const char* look;
        int title;
        int body;
    } cases[] = {{R"({"entrelinhaDoTitulo": 80, "entrelinhaDoCorpo": 130})", 80000, 130000},
                 {R"({})", 90000, 100000}};
    const LibraryThemeRef ref{QStringLiteral("papel"), ThemeVariant::light, QStringLiteral("en")};
    for (const auto& c : cases) {
        Json theme = Json::parse(asset(QStringLiteral("papel/theme.json")).toStdString());
        // Replaces the whole "texto" object, so spacings that the shipped theme may give cannot
        // reach the case that tests the defaults.
        theme["texto"] = Json::parse(c.look);
        const ThemeLibrary library = ThemeLibrary::fromSources(
            asset(QStringLiteral("leiautes.json")), {}, {{"papel/theme.json", QString::fromStdString(theme.dump())}});
        const auto styles = library.bundle(ref, kWide, ThemeTexts{}).master->textStyles();
        EXPECT_EQ(styles.at(TextStyleRole::title)->defaultLevel->paragraph->lineSpacing, TextSpacing::ofPercent(c.title))
            << c.look;
        // Body spacing is stored level by level, so each of the five is checked; a builder that
        // set the first alone would otherwise pass.
        const auto& body = styles.at(TextStyleRole::body)->levels;
        ASSERT_EQ(body.size(), 5u);
        for (const auto& level : body)
            EXPECT_EQ(level->paragraph->lineSpacing, TextSpacing::ofPercent(c.body)) << c.look;
    }
}

TEST(ThemeBuilder, IdsDeriveFromTheReference)
{
    const auto& library = shipped().library();
    // Collects the ids of one complete build, with the texts of the reference's own locale, as the
    // program would pair them.
    const auto idsOf = [&](const LibraryThemeRef& ref) {
        QSet<QString> ids;
        for (const auto& entity : library.bundle(ref, kWide, shipped().textsFor(ref.locale).first).entities())
            ids.insert(entity->id());
        return ids;
    };
    const LibraryThemeRef br{QStringLiteral("linha"), ThemeVariant::dark, QStringLiteral("pt_BR")};
    const LibraryThemeRef en{QStringLiteral("linha"), ThemeVariant::dark, QStringLiteral("en")};
    // Two separate builds of one reference must agree, since a deck recognises its theme again by
    // these ids.
    EXPECT_EQ(idsOf(br), idsOf(br));
    // The locale is part of the prefix, so the same theme in two languages shares no id and the
    // entities of both can stand in one presentation.
    EXPECT_FALSE(idsOf(br).intersects(idsOf(en)));
    // The full shape of the ids is fixed here: prefix, then "_layout_", the role, the
    // placeholder's kind and its index, or "_m_el" and a number for an element of the master.
    // Other tests build ids from the same pattern.
    EXPECT_TRUE(idsOf(br).contains(QStringLiteral("lib.linha.escuro.pt_BR_layout_twoContent_body2")));
    EXPECT_TRUE(idsOf(br).contains(QStringLiteral("lib.linha.escuro.pt_BR_m_el1")));

    // An unknown theme is a wrong argument, reported with ThemeArgumentError and not with the
    // exception used for bad documents. The error carries the theme's id alone as its value, not
    // the whole reference.
    try {
        (void)library.bundle({QStringLiteral("nenhum"), ThemeVariant::light, QStringLiteral("en")}, kWide, ThemeTexts{});
        ADD_FAILURE() << "a theme the library lacks was built";
    } catch (const core::ThemeArgumentError& e) {
        EXPECT_EQ(e.name(), "ref");
        EXPECT_EQ(e.invalidValue(), "nenhum");
        EXPECT_EQ(e.message(), QString::fromUtf8("tema que a biblioteca não tem"));
    }
}

// --- new presentations and previews ---------------------------------------------------

TEST(NewPresentation, OneTitleSlideOnIdsSharedByTheTheme)
{
    // Neither theme nor variant is passed, so the ids below also fix the defaults: papel in its
    // light variant. The locale en_US ends up as "en" in them.
    const Presentation a = shipped().newPresentation(QStringLiteral("en_US"), kWide);
    const Presentation b = shipped().newPresentation(QStringLiteral("en_US"), kWide);
    const auto root = rootOf(a);
    ASSERT_EQ(root->slideIds().size(), 1);
    EXPECT_EQ(root->masterIds(), QStringList{"lib.papel.claro.en_master"});
    EXPECT_EQ(a.slide(root->slideIds().front())->layoutId(), "lib.papel.claro.en_layout_title");
    // Slide ids must differ from deck to deck, in contrast to the theme's ids, which are the same
    // in both.
    EXPECT_NE(root->slideIds(), rootOf(b)->slideIds());
    const QString slideId = root->slideIds().front();
    const QStringList slideObjects = a.slide(slideId)->children();
    // Counts what was really compared, so the loop cannot pass by skipping everything.
    size_t shared = 0;
    for (const auto& entity : a.entities()) {
        // The slide and its objects belong to this deck and the root is not part of the theme;
        // what remains came from the theme and must be in the other deck under the same id.
        if (entity->id() == slideId || slideObjects.contains(entity->id()) || entity->id() == Presentation::rootId())
            continue;
        EXPECT_TRUE(b.contains(entity->id())) << entity->id().toStdString();
        ++shared;
    }
    EXPECT_GE(shared, 11u); // theme, master, nine layouts and their shapes
}

// A slide whose layout the theme leaves as it is stays as the person left it: the
// placeholder they deleted does not come back when the deck's own theme is applied
// again; a theme that changes the layout does bring it.
TEST(ApplyTheme, ASlideOnALayoutTheThemeKeepsIsLeftAsThePersonLeftIt)
{
    Presentation deck = shipped().newPresentation(QStringLiteral("en_US"), kWide);
    const auto slide = deck.slide(rootOf(deck)->slideIds().front());
    ASSERT_GE(slide->children().size(), 2);
    QStringList kept = slide->children();
    // takeLast both shortens `kept` and returns the id it removed, so the new child list and the
    // object to delete stay in step.
    const QString deleted = kept.takeLast();
    // The shorter child list and the deletion go in one change, so no state in between has a slide
    // listing an object that is gone. An op without an `after` deletes.
    deck = deck.apply(Change({EntityOp{slide->id(), slide, slide->copyWith({.children = kept})},
                              EntityOp{deleted, deck[deleted], nullptr}},
                             ChangeName(EditName::delete_)));
    // A seeded source makes the same ids in each run, so a failure can be repeated.
    auto ids = RandomIdSource::seeded(11);
    // The reference says en_US while the deck's ids say "en". If the locale were not resolved
    // before building, the whole theme would arrive under new ids and the check for created
    // entities below would fail.
    const LibraryThemeRef same{QStringLiteral("papel"), ThemeVariant::light, QStringLiteral("en_US")};
    const auto again = core::LayoutOps::applyTheme(deck, shipped().bundleFor(deck, same), *ids);
    // Both outcomes are right: no change at all, or a change that merely updates what is there.
    // What must not appear is an op on the slide or one without a `before`.
    if (again) {
        for (const auto& op : again->ops()) {
            EXPECT_NE(op.id, slide->id()) << "the slide was relinked to the layout it is on";
            EXPECT_TRUE(op.before) << op.id.toStdString() << " was created";
        }
    }
    const LibraryThemeRef other{QStringLiteral("editorial"), ThemeVariant::light, QStringLiteral("en_US")};
    const auto changed = core::LayoutOps::applyTheme(deck, shipped().bundleFor(deck, other), *ids);
    ASSERT_TRUE(changed);
    const Presentation after = deck.apply(*changed);
    // On a new layout the missing placeholder is made again, so the slide has one child more than
    // the person kept.
    EXPECT_EQ(after.slide(slide->id())->children().size(), kept.size() + 1) << "the new layout's placeholders all come";
}

TEST(ThemePreview, SameInputsSameIdsAndTitleTexts)
{
    const auto& library = shipped().library();
    const ThemeTexts& texts = shipped().textsFor("en").first;
    const LibraryThemeRef ref{QStringLiteral("editorial"), ThemeVariant::light, QStringLiteral("en")};
    // The two strings go in the opposite order to the placeholders: the subtitle's text first,
    // then the title's, as the checks on children[0] and children[1] show.
    const auto [a, slideA] = core::previewPresentation(library, ref, kWide, texts, "Light", "Editorial");
    const auto [b, slideB] = core::previewPresentation(library, ref, kWide, texts, "Light", "Editorial");
    // The ids are the same without an id source being passed, so a preview built again can be
    // compared with the earlier one.
    EXPECT_EQ(slideA, slideB);
    EXPECT_EQ(a.slide(slideA)->children(), b.slide(slideB)->children());
    const QStringList children = a.slide(slideA)->children();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(textOf(a, children[0]), "Editorial");
    EXPECT_EQ(textOf(a, children[1]), "Light");
    // An empty title leaves the title as created; the subtitle still shows.
    const auto [c, slideC] = core::previewPresentation(library, ref, kWide, texts, "Light", "");
    // The children of the first preview are looked up in the third, which works because the ids do
    // not depend on the title's text. The check for "Light" proves that the lookup finds objects,
    // since a missing one would also read as "".
    EXPECT_EQ(textOf(c, children[0]), "");
    EXPECT_EQ(textOf(c, children[1]), "Light");
}

using core::testing::PreviewPainting;

TEST(SlidePreview, PaintsTheSlideAtItsAspect)
{
    PreviewPainting painting;
    render::SlideRenderer& renderer = painting.renderer;

    const Presentation dark = shipped().newPresentation("pt_BR", kWide, QStringLiteral("papel"), ThemeVariant::dark);
    core::SlidePreview preview(dark, rootOf(dark)->slideIds().front(), renderer, QStringLiteral("Papel"));
    EXPECT_DOUBLE_EQ(preview.aspectRatio(), 12192000.0 / 6858000.0);
    // 320 * 9 / 16 = 180, the size the widget is then given, so the page fills it with no bands at
    // the sides.
    EXPECT_EQ(preview.heightForWidth(320), 180);
    EXPECT_EQ(preview.accessibleName(), "Papel");
    preview.resize(320, 180);
    const QImage image = preview.grab().toImage();
    // A point near the lower left corner but inside the edge, away from the title's text. The mask
    // drops the alpha byte, which rgb() sets to 0xFF.
    EXPECT_EQ(QColor(image.pixel(4, 176)).rgb() & 0xFFFFFF, 0x121417u); // the dark variant's background
    EXPECT_EQ(QColor(image.pixel(160, 0)).rgb() & 0xFFFFFF, 0x121417u) << "no outline unless asked";
    // An outline runs round the page's edge, so a page of the dialog's colour still shows.
    preview.setOutline(QColor(0x80, 0x40, 0x20));
    const QImage outlined = preview.grab().toImage();
    // One point on the top edge and one on the left; the third, at (4, 176), shows that the line
    // is thinner than four pixels.
    EXPECT_EQ(QColor(outlined.pixel(160, 0)).rgb() & 0xFFFFFF, 0x804020u);
    EXPECT_EQ(QColor(outlined.pixel(0, 90)).rgb() & 0xFFFFFF, 0x804020u);
    EXPECT_EQ(QColor(outlined.pixel(4, 176)).rgb() & 0xFFFFFF, 0x121417u) << "inside, the page as before";

    const auto root = rootOf(dark);
    // apply returns a new presentation, so `dark` keeps its real size and just `flat` has no
    // height.
    const Presentation flat = dark.apply(Change(
        {EntityOp{root->id(), root, root->copyWith({.slideSize = SlideSize{12192000, 0}})}}, ChangeName{EditName::changeSlideSize}));
    // With a height of zero there is no ratio to compute, and 16:9 is used in its place instead of
    // a division by zero.
    EXPECT_DOUBLE_EQ(core::SlidePreview(flat, root->slideIds().front(), renderer).aspectRatio(), 16.0 / 9.0);
}

TEST(SlidePreview, PromptsAndOutlinesMakeALayoutsEmptyPlaceholdersVisible)
{
    PreviewPainting painting;
    render::SlideRenderer& renderer = painting.renderer;
    const auto labels = std::make_shared<const engine::EditorLabels>();

    const Presentation light = shipped().newPresentation("en", kWide, QStringLiteral("papel"), ThemeVariant::light);
    const auto master = light.masters().front();
    QString titleContent;
    // The layout is found by role through the master's list, so the test does not depend on the
    // layout's position or on its id.
    for (const QString& id : master->layoutIds())
        if (light.find<Layout>(id)->role() == LayoutRole::titleContent)
            titleContent = id;
    ASSERT_FALSE(titleContent.isEmpty());
    const auto layout = light.find<Layout>(titleContent);
    // The marks are a list of draw operations apart from the page's own drawing, so they can be
    // counted by kind: a DrawPath for an outline, a DrawText for a prompt.
    const auto marks = core::pageMarks(light, titleContent, renderer, *labels);
    ASSERT_TRUE(marks);
    int paths = 0;
    int texts = 0;
    for (const auto& op : marks->ops) {
        paths += op->is<render::DrawPath>() ? 1 : 0;
        texts += op->is<render::DrawText>() ? 1 : 0;
    }
    EXPECT_EQ(paths, int(layout->children().size())) << "an outline round every placeholder of the layout";
    // A lower bound, unlike the outlines: one prompt may take more than one text operation.
    EXPECT_GE(texts, 2) << "the title's and the content's prompts";

    // The layout's own drawing is a blank page; with the marks it is not.
    const auto paintedPixels = [&](bool prompts) {
        // Despite its name the lambda returns the number of different colours, not of pixels. It
        // samples every second pixel both ways, at most 160 * 90 = 14400 points at a pixel ratio
        // of 1.
        core::SlidePreview preview(light, titleContent, renderer);
        if (prompts)
            preview.showPrompts(labels);
        preview.resize(320, 180);
        const QImage image = preview.grab().toImage();
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                colours.insert(image.pixel(x, y));
        return colours.size();
    };
    // Anything drawn adds colours to a blank page. Asking for more than two extra keeps a stray
    // shade from being enough to pass.
    EXPECT_GT(paintedPixels(true), paintedPixels(false) + 2);

    // A slide's placeholders holding text show no prompt; a page that is not there has no marks.
    const QString slide = rootOf(light)->slideIds().front();
    // A page that exists gives a result even when there is little to mark, whereas an unknown id
    // gives none; the two must not be confused.
    const auto onSlide = core::pageMarks(light, slide, renderer, *labels);
    ASSERT_TRUE(onSlide);
    for (const auto& op : onSlide->ops)
        EXPECT_FALSE(op->is<render::DrawPath>()) << "no outlines on a slide";
    EXPECT_FALSE(core::pageMarks(light, QStringLiteral("nowhere"), renderer, *labels));
}

// --- applying a theme or a template ---------------------------------------------------

namespace {

// A deck of "papel" with one slide on `role` whose placeholders hold `texts`
// by index.
struct Deck {
    // Tests replace this value as they edit the deck; the ids in the other two fields stay good,
    // because edits keep the ids of the objects they change.
    Presentation p;
    QString slideId;
    std::map<int, QString> placeholders; // index -> object id
};

// Builds the deck through the same operations the program uses: presentation, slide from the
// layout, then text. `texts` is keyed by placeholder index, and an index the layout does not have
// is passed over.
Deck deckOn(LayoutRole role, const std::map<int, QString>& texts = {})
{
    const LibraryThemeRef ref{QStringLiteral("papel"), ThemeVariant::light, QStringLiteral("pt_BR")};
    Presentation p = core::presentationFor(shipped().library(), ref, kWide, shipped().textsFor("pt_BR").first);
    auto ids = RandomIdSource::seeded(5);
    const auto created = SlideOps::createSlide(p, layoutId(ref, role), *ids);
    // The change has to be applied first, since the loop looks up the new shapes in `p`.
    p = p.apply(created.change);
    Deck deck{p, created.slide->id(), {}};
    std::vector<EntityOp> ops;
    for (const QString& id : created.slide->children()) {
        const auto shape = p.require<ShapeObject>(id);
        const int index = shape->base().placeholder->index;
        // Recorded for empty placeholders as well, because tests ask afterwards what became of
        // them.
        deck.placeholders[index] = id;
        if (const auto text = texts.find(index); text != texts.end())
            ops.push_back(EntityOp{id, shape, shape->withText(TextBody::plain(text->second))});
    }
    // Without texts there is nothing to apply, and `deck.p` already holds the slide from the line
    // that built the deck.
    if (!ops.empty())
        deck.p = p.apply(Change(std::move(ops), ChangeName{EditName::typing}));
    return deck;
}

// The placeholders of a layout of "linha", which the deck does not use yet.
std::pair<Ref<Layout>, std::vector<Ref<SlideObject>>> linhaLayout(LayoutRole role)
{
    // The bundle ends with the function, but the layout and shapes returned are shared references
    // and stay alive.
    const ThemeBundle bundle = shipped().library().bundle(
        {QStringLiteral("linha"), ThemeVariant::light, QStringLiteral("pt_BR")}, kWide, ThemeTexts{});
    for (const auto& layout : bundle.layouts)
        if (layout->role() == role) {
            std::vector<Ref<SlideObject>> placeholders;
            // Objects of every layout are in one list, and `parentId` tells which belong to this
            // one.
            for (const auto& object : bundle.objects)
                if (object->base().parentId == layout->id())
                    placeholders.push_back(object);
            return {layout, placeholders};
        }
    // A role the theme lacks gives a null layout. Callers dereference it, so they must ask for a
    // role that linha has.
    return {};
}

// Runs relinkSlide alone, without applying a theme, so a test can see what happens to the slide's
// objects. `extra` adds placeholders that the layout itself does not have. The deck passed in is
// not changed.
Presentation relinked(const Deck& deck, LayoutRole role, std::vector<Ref<SlideObject>> extra = {})
{
    auto [layout, placeholders] = linhaLayout(role);
    placeholders.insert(placeholders.end(), extra.begin(), extra.end());
    auto ids = RandomIdSource::seeded(9);
    const auto ops = LayoutOps::relinkSlide(deck.p, deck.p.slide(deck.slideId), *layout, placeholders, *ids);
    // The slide's own op must come first, because the check at the end reads it from the front.
    // ASSERT cannot be used here: it needs a function that returns nothing.
    EXPECT_EQ(ops.front().id, deck.slideId);
    // The layout itself is not in the deck: check the slide's objects only.
    std::vector<EntityOp> kept;
    // The slide's op gets its old layout id back before it is applied, since linha's layout is not
    // in this deck and the slide would point to nothing. Its new child list and the other ops stay
    // as they were made.
    for (const auto& op : ops)
        kept.push_back(op.id == deck.slideId
                           ? EntityOp{op.id, op.before,
                                      std::static_pointer_cast<const Slide>(op.after)->copyWith(
                                          {.layoutId = deck.p.slide(deck.slideId)->layoutId()})}
                           : op);
    Presentation out = deck.p.apply(Change(kept, ChangeName{EditName::changeLayout}));
    // Checks the untouched op, which is where the new layout id can still be seen.
    EXPECT_EQ(std::static_pointer_cast<const Slide>(ops.front().after)->layoutId(), layout->id());
    return out;
}

} // namespace

TEST(ApplyTheme, SecondBodyGoesWhenEmptyAndKeepsItsPlaceWithText)
{
    for (const bool withText : {false, true}) {
        // Index 2 gets text in the second round alone; the title and the first body have text in
        // both, so the second body is the one difference.
        std::map<int, QString> texts{{0, "Título"}, {1, "Um"}};
        if (withText)
            texts[2] = "Dois";
        const Deck deck = deckOn(LayoutRole::twoContent, texts);
        const Presentation after = relinked(deck, LayoutRole::titleContent);
        const auto& ids = deck.placeholders;
        EXPECT_EQ(after.object(ids.at(0))->base().placeholder, (PlaceholderLink{PlaceholderRole::title, 0}));
        EXPECT_EQ(after.object(ids.at(1))->base().placeholder, (PlaceholderLink{PlaceholderRole::body, 1}));
        // The new layout has no body with index 2. Empty, the placeholder is deleted; with text it
        // stays, so nothing written is lost.
        ASSERT_EQ(after.contains(ids.at(2)), withText);
        if (withText) {
            // A kept placeholder no longer has a layout to inherit from, so the frame it took from
            // the old layout is written into it. The expected frame is read from the deck before
            // the relink, where that layout's "_body2" can be found.
            const auto inherited = deck.p.object(layoutId({"papel", ThemeVariant::light, "pt_BR"}, LayoutRole::twoContent)
                                                 + QStringLiteral("_body2"));
            EXPECT_EQ(after.object(ids.at(2))->base().frame, inherited->base().frame);
            EXPECT_EQ(after.slide(deck.slideId)->children().size(), 3);
        } else {
            EXPECT_EQ(after.slide(deck.slideId)->children().size(), 2);
        }
    }
}

TEST(ApplyTheme, PictureKeepsRoleFramesFollowUnlessMovedAndMissingOnesAreMade)
{
    // A picture placeholder meets the body of the new layout.
    const Deck picture = deckOn(LayoutRole::pictureCaption);
    const Presentation pictureAfter = relinked(picture, LayoutRole::titleContent);
    // Both have index 1, so they are paired, but the slide's object keeps the picture role and
    // does not become a body.
    EXPECT_EQ(pictureAfter.object(picture.placeholders.at(1))->base().placeholder,
              (PlaceholderLink{PlaceholderRole::picture, 1}));

    // An own frame equal to the inherited one goes; a moved one stays.
    Deck framed = deckOn(LayoutRole::titleContent, {{0, "T"}, {1, "B"}});
    const QString titleLayout = layoutId({"papel", ThemeVariant::light, "pt_BR"}, LayoutRole::titleContent);
    const auto layoutTitle = framed.p.object(titleLayout + QStringLiteral("_title0"));
    const auto layoutBody = framed.p.object(titleLayout + QStringLiteral("_body1"));
    const auto title = framed.p.object(framed.placeholders.at(0));
    const auto body = framed.p.object(framed.placeholders.at(1));
    // 12700 EMU is one point: even a small move counts as the person's own and must survive.
    const EmuFrame moved = layoutBody->base().frame->copyWith({.x = layoutBody->base().frame->x() + 12700});
    // The title gets the layout's frame as its own value, which looks the same on the page but is
    // stored on the object; the body gets a frame that really differs.
    framed.p = framed.p.apply(Change({EntityOp{title->id(), title, title->withFrame(layoutTitle->base().frame)},
                                      EntityOp{body->id(), body, body->withFrame(moved)}},
                                     ChangeName{EditName::moveObjects}));
    const Presentation framedAfter = relinked(framed, LayoutRole::titleContent);
    // No frame of its own means that the title follows the new layout. Had the equal copy stayed,
    // it would have held the title at the old layout's place.
    EXPECT_FALSE(framedAfter.object(title->id())->base().frame.has_value());
    EXPECT_EQ(framedAfter.object(body->id())->base().frame, moved);

    // A blank slide gets the title and body, never a footer.
    ObjectBase footerBase;
    // The footer is handed to relinkSlide in the list of placeholders, so its parent does not
    // matter; its role alone must keep it off the slide.
    footerBase.parentId = QStringLiteral("elsewhere");
    footerBase.placeholder = PlaceholderLink{PlaceholderRole::footer, 0};
    const auto footer =
        makeRef<ShapeObject>(QStringLiteral("footer"), footerBase, PresetGeometry::make(QStringLiteral("rect")));
    const Deck blank = deckOn(LayoutRole::blank);
    const Presentation blankAfter = relinked(blank, LayoutRole::titleContent, {footer});
    const QStringList made = blankAfter.slide(blank.slideId)->children();
    // Three placeholders were offered, title, body and footer, and two were made.
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(blankAfter.object(made[0])->base().placeholder->role, PlaceholderRole::title);
    EXPECT_EQ(blankAfter.object(made[1])->base().placeholder->role, PlaceholderRole::body);
}

TEST(ApplyTheme, PlaceholdersKeepTheirIndexWhateverTheirOrder)
{
    // The user brought the second column to the front: it still takes the
    // second column of the new layout, not the first free body.
    Deck deck = deckOn(LayoutRole::comparison, {{1, "A"}, {2, "a"}, {3, "B"}, {4, "b"}});
    const auto slide = deck.p.slide(deck.slideId);
    QStringList reordered = slide->children();
    // From the order 0, 1, 2, 3, 4 these moves give 0, 3, 4, 1, 2. Index 4 is moved first so that
    // 3 lands in front of it.
    reordered.move(reordered.indexOf(deck.placeholders.at(4)), 1);
    reordered.move(reordered.indexOf(deck.placeholders.at(3)), 1);
    deck.p = deck.p.apply(Change({EntityOp{slide->id(), slide, slide->copyWith({.children = reordered})}},
                                 ChangeName{EditName::reorderObjects}));
    const Presentation after = relinked(deck, LayoutRole::comparison);
    // Pairing by position would have given index 3 the place of index 1; each object must still
    // have the index it began with.
    for (const int index : {1, 2, 3, 4})
        EXPECT_EQ(after.object(deck.placeholders.at(index))->base().placeholder,
                  (PlaceholderLink{PlaceholderRole::body, index}))
            << index;
}

TEST(ApplyTheme, EffectsOnDeletedPlaceholdersGo)
{
    Deck deck = deckOn(LayoutRole::twoContent, {{0, "T"}});
    // One effect on the body that the new layout has no place for and that is empty, so it will be
    // deleted, and one on the title, which stays. The second is a copy with just its id and target
    // changed.
    Effect onBody;
    onBody.id = QStringLiteral("e1");
    onBody.target = EffectTarget{deck.placeholders.at(2), std::nullopt, std::nullopt};
    Effect onTitle = onBody;
    onTitle.id = QStringLiteral("e2");
    onTitle.target.objectId = deck.placeholders.at(0);
    const auto slide = deck.p.slide(deck.slideId);
    deck.p = deck.p.apply(Change(
        {EntityOp{slide->id(), slide,
                  slide->copyWith({.timeline = makeRef<AnimationTimeline>(AnimationTimeline{{onBody, onTitle}, {}})})}},
        ChangeName{EditName::editAnimation}));
    const Presentation after = relinked(deck, LayoutRole::titleContent);
    const auto& effects = after.slide(deck.slideId)->timeline()->effects;
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].id, "e2");
}

TEST(ApplyTheme, RestyleIsOneUndoStepOrNoneForTheSameBundle)
{
    const Presentation start = shipped().newPresentation("pt_BR", kWide);
    // The theme is not stored as a setting: the reference is read back from the ids in the deck.
    const auto ref = LibraryThemeRef::fromPresentation(start);
    ASSERT_TRUE(ref.has_value());
    auto ids = RandomIdSource::seeded(3);
    // Applying the theme that is already there gives no change at all, so there is nothing to put
    // on the undo stack.
    EXPECT_FALSE(LayoutOps::applyTheme(start, shipped().bundleFor(start, *ref), *ids).has_value());

    const LibraryThemeRef grafite{QStringLiteral("grafite"), ThemeVariant::light, QStringLiteral("pt_BR")};
    DocumentState state(start);
    const auto change = LayoutOps::applyTheme(start, shipped().bundleFor(start, grafite), *ids);
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->name(), ChangeName{EditName::applyTheme});
    state.apply(*change);
    // A reference into the state, so it shows the restyled deck only until undo below.
    const Presentation& after = state.current();
    EXPECT_EQ(LibraryThemeRef::fromPresentation(after), grafite);
    // The old theme's master must leave with the change, or the deck would have two and no longer
    // read back as one theme.
    EXPECT_FALSE(after.contains(ref->idPrefix() + QStringLiteral("_master")));
    const QString slideId = rootOf(after)->slideIds().front();
    // Restyling keeps the slides themselves and moves them to the new theme's layout of the same
    // role.
    EXPECT_EQ(slideId, rootOf(start)->slideIds().front());
    EXPECT_EQ(after.slide(slideId)->layoutId(), layoutId(grafite, LayoutRole::title));
    state.undo();
    // One undo brings back a presentation equal to the start, so the whole restyle was a single
    // step.
    EXPECT_EQ(state.current(), start);
}

TEST(ApplyTheme, SlideOnAnOtherLayoutMovesToTitleAndContent)
{
    Presentation start = shipped().newPresentation("pt_BR", kWide);
    const auto master = start.masters().front();
    // Position 6 is where the blank layout stands in the master's list; the check below stops the
    // test if that order changes.
    const auto blank = start.layout(master->layoutIds()[6]);
    ASSERT_EQ(blank->role(), LayoutRole::blank);
    // The same id, name and children with another role, so the master's list still points to it
    // and nothing else has to change.
    const auto other = makeRef<Layout>(blank->id(), blank->masterId(), blank->name(), LayoutRole::other, nullptr,
                                       std::nullopt, true, blank->children());
    auto ids = RandomIdSource::seeded(4);
    start = start.apply(Change({EntityOp{blank->id(), blank, other}}, ChangeName{EditName::editLayout}));
    // Built from the presentation that already has the changed layout. The slide is added after
    // the title slide, which is why it is read at index 1 below.
    start = start.apply(SlideOps::createSlide(start, blank->id(), *ids).change);
    const LibraryThemeRef linha{QStringLiteral("linha"), ThemeVariant::dark, QStringLiteral("pt_BR")};
    const Presentation after = start.apply(*LayoutOps::applyTheme(start, shipped().bundleFor(start, linha), *ids));
    // No layout of a library theme answers to the role `other`, so title and content takes its
    // place.
    EXPECT_EQ(after.slide(rootOf(after)->slideIds()[1])->layoutId(), layoutId(linha, LayoutRole::titleContent));
}

TEST(LibraryThemeRef, PrefixesReadBackOnlyFromOneMaster)
{
    const LibraryThemeRef dark{QStringLiteral("papel"), ThemeVariant::dark, QStringLiteral("pt_BR")};
    EXPECT_EQ(dark.idPrefix(), "lib.papel.escuro.pt_BR");
    EXPECT_EQ(dark.toString(), "LibraryThemeRef(lib.papel.escuro.pt_BR)");
    EXPECT_EQ(LibraryThemeRef::parse(dark.idPrefix()), dark);
    // Each string breaks one rule: a capital in the theme's id, a variant word other than claro or
    // escuro, a region in small letters, and a missing "lib." in front.
    for (const char* bad : {"lib.Papel.claro.en", "lib.papel.dark.en", "lib.papel.claro.pt_br", "papel.claro.en"})
        EXPECT_FALSE(LibraryThemeRef::parse(QString::fromLatin1(bad)).has_value()) << bad;

    const Presentation p = shipped().newPresentation("pt_BR", kWide, QStringLiteral("papel"), ThemeVariant::dark);
    EXPECT_EQ(LibraryThemeRef::fromPresentation(p), dark);
    // Two masters, each of a library theme: no reference.
    const ThemeBundle second = shipped().library().bundle(
        {QStringLiteral("linha"), ThemeVariant::light, QStringLiteral("pt_BR")}, kWide, ThemeTexts{});
    const ThemeBundle first = shipped().library().bundle(dark, kWide, ThemeTexts{});
    // Built by hand, because the usual operations leave a deck with one theme. It has no slides:
    // the masters alone decide the reference.
    std::vector<EntityRef> entities{makeRef<DocumentRoot>(kWide, DocumentMetadata{}, QStringList{},
                                                          QStringList{first.master->id(), second.master->id()},
                                                          DocumentDefaults{}, FormatDefaults::ooxml())};
    // Both bundles can go into one list since their prefixes differ, so no id occurs twice.
    for (const auto* bundle : {&first, &second})
        for (const auto& entity : bundle->entities())
            entities.push_back(entity);
    EXPECT_FALSE(LibraryThemeRef::fromPresentation(Presentation::fromEntities(entities)).has_value());
}

TEST(TemplatePresentation, SlidesCarryTheLanguagesTextsOneParagraphALine)
{
    const auto& library = shipped().library();
    const auto [texts, used] = shipped().textsFor("en");
    auto ids = RandomIdSource::seeded(8);
    for (const auto& spec : library.templates()) {
        // The variant is passed for the deck and is not taken from the template, so any template
        // can be started dark. The id source is optional: the second half of the test passes null.
        const Presentation p = library.fromTemplate(spec, kWide, texts, used, ids.get(), ThemeVariant::dark);
        EXPECT_EQ(rootOf(p)->slideIds().size(), qsizetype(spec.slides.size())) << spec.id.toStdString();
        EXPECT_EQ(LibraryThemeRef::fromPresentation(p),
                  (LibraryThemeRef{spec.themeId, ThemeVariant::dark, QStringLiteral("en")}));
    }

    core::TemplateSpec spec;
    spec.id = QStringLiteral("t");
    spec.name = QStringLiteral("t");
    spec.themeId = QStringLiteral("serifa");
    // The title's text is no known key, so it stands for itself and its line break splits it;
    // "aulaS2Title" is a key and is replaced by the English message.
    spec.slides = {{LayoutRole::titleContent, {{0, QStringLiteral("um\ndois")}, {1, QStringLiteral("aulaS2Title")}}}};
    const Presentation p = library.fromTemplate(spec, kWide, texts, used, nullptr, ThemeVariant::light);
    const auto slide = p.slide(rootOf(p)->slideIds().front());
    const auto title = p.require<ShapeObject>(slide->children()[0]);
    const auto& paragraphs = title->text()->paragraphs();
    ASSERT_EQ(paragraphs.size(), 2u);
    // Paragraph keys count from 1 in the order of the lines, so paragraphs made from one text can
    // be told apart.
    EXPECT_EQ(paragraphs[0]->props->key, 1);
    EXPECT_EQ(paragraphs[1]->props->key, 2);
    EXPECT_EQ(paragraphs[1]->runs[0]->text, "dois");
    EXPECT_EQ(textOf(p, slide->children()[1]), "What we will cover");
}

} // namespace theme_library_test
