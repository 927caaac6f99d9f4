// Saving a deck of the program's own in place: document settings, theme
// colours and tables through the whole patch.
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/package.h"
#include "formats/tests/package_builder.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"
#include "model/document/document_root.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/style/fill.h"
#include "model/style/theme_colors.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/tests/real_deck.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"
#include "model/theme/deck_theme.h"

#include <gtest/gtest.h>

namespace odp_patcher_parts_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// Elements are looked up by namespace URI and local name, so the checks below hold whatever
// prefixes the saved parts use for the meta and manifest vocabularies.
const QString kMetaNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
const QString kManifestNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0");

// The colour stays tied to the theme slot instead of being fixed: accent 1 with its luminance at
// 75 percent (75000 in thousandths of a percent). The deck is filled with it, and the recolouring
// test settles the same value again under the new theme to learn what the file must show.
Ref<ColorValue> accentDarker()
{
    return ThemeColor::make(ThemeColorRole::accent1, {ColorAdjustment(ColorAdjustmentKind::lumMod, 75000)});
}

// Body levels of these sizes (1/100 pt).
Ref<TextLevels> bodyLevels(const std::vector<int>& sizes)
{
    TextLevels levels;
    // The position in the list is the outline level, counted from 0. The deck passes {3200, 2800},
    // so level 0 is 32 pt and level 1 is 28 pt; the outline test reads the 2800 back.
    for (const int size : sizes) {
        // The size is the one property set here. Bold stays unset, which the outline test needs:
        // it turns bold on for the first level and looks whether the second one picked it up.
        RunProps run;
        run.size = size;
        levels.levels.push_back(makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), makeRef<RunProps>(run)}));
    }
    return makeRef<TextLevels>(std::move(levels));
}

// A generated deck: a shape filled with a darker accent 1, and a table.
QByteArray generatedDeck()
{
    ObjectBase shapeBase = real::baseIn(QStringLiteral("s1"));
    AppearanceProps look;
    look.fill = ColorFill::make(accentDarker());
    shapeBase.appearance = makeRef<AppearanceProps>(look);
    // One cell to a row makes a table of a single column, so the row test can read a row's text
    // from its first cell.
    std::vector<TableModel::Row> rows;
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        TableCellData cell;
        cell.body = TextBody::plain(text);
        rows.push_back({makeRef<TableCellData>(std::move(cell))});
    }
    // The measures are in EMU, 360000 to the centimetre: one column of 4 cm and three rows of 1
    // cm. The table object below gets a frame of 1440000 by 1080000 to match, and the number of
    // heights must equal the number of rows.
    const auto table = makeRef<TableModel>(std::vector<int64_t>{1440000}, std::vector<int64_t>(3, 360000), rows);
    // The entities refer to one another by id, and both ends have to agree: the root lists s1 and
    // m1, the slide names layout l1 and its children box and tab, the layout names master m1, and
    // the master names theme t1 and lists l1. The master has text styles for the body role alone.
    std::vector<EntityRef> entities{
        makeRef<DeckTheme>(QStringLiteral("t1"), QStringLiteral("Tema"), ThemeColors::office(), std::nullopt,
                           std::nullopt, std::nullopt, std::vector<Ref<Fill>>{}, 0),
        makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Office"), QStringLiteral("t1"), ColorMap{}, nullptr,
                        QStringList{}, QStringList{QStringLiteral("l1")},
                        MasterTextStyles{{TextStyleRole::body, bodyLevels({3200, 2800})}}),
        makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1"), QString(), LayoutRole::other, nullptr,
                        std::nullopt, true, QStringList{}),
        makeRef<Slide>(QStringLiteral("s1"), QStringLiteral("l1"), QString(), false, nullptr, std::nullopt, true,
                       QStringList{QStringLiteral("box"), QStringLiteral("tab")}, nullptr),
        real::shapeWith(QStringLiteral("box"), shapeBase),
        makeRef<TableObject>(QStringLiteral("tab"), real::baseIn(QStringLiteral("s1"), EmuFrame(0, 1000000, 1440000, 1080000)),
                             table),
        makeRef<DocumentRoot>(SlideSize{9144000, 6858000}, DocumentMetadata{}, QStringList{QStringLiteral("s1")},
                              QStringList{QStringLiteral("m1")}, DocumentDefaults{}, FormatDefaults::odf(),
                              std::vector<FontDeclaration>{}, 1, std::vector<SlideGuide>{})};
    // The deck holds no media item, so the callback that would supply media bytes has nothing to
    // give.
    const CodecGenerated generated =
        OdpGenerator::generate(Presentation::fromEntities(entities), [](const MediaItem&) { return std::nullopt; });
    MemoryByteSink sink;
    ZipWriter::write(generated.entries, sink);
    return sink.takeBytes();
}

// The patcher lives inside saveWith, so its report is handed out by value next to the saved bytes.
struct Saved {
    QByteArray bytes;
    OdpPatchReport report;
};

// The package saved after the change, through the whole patch.
Saved saveWith(const std::function<Presentation(const Presentation&)>& change)
{
    // The deck goes through the zip and the reader first. The change is therefore given the
    // presentation the reader made, together with anchors that belong to this package, and not the
    // entities built in generatedDeck. That is why the tests find their objects through the root,
    // the masters or the entity kind.
    Package package = openPackage(generatedDeck());
    OdpDocument document = OdpReader::read(package);
    const Presentation after = change(document.presentation);
    // The patcher gets the presentation before and after the change as well as the diff between
    // them. Both come from the same reading, so the diff holds the change and nothing the reader
    // did.
    OdpPatcher patcher(package, document.anchors, document.presentation, after, diffOf(document.presentation, after),
                       {});
    // patch() has to run before the report is asked for, since it is the call that settles which
    // parts are written.
    const QByteArray bytes = committedPackage(patcher.patch());
    return {bytes, patcher.report()};
}

// The part is returned by value and owns what root() leads to, so callers keep it in a local for
// as long as they walk its elements.
XmlPart partOf(const QByteArray& package, const QString& name)
{
    return XmlPart::parse(name, openPackage(package).readBytes(name));
}

// The first entity of that kind in the presentation's order, or null when there is none. The cast
// is not checked, so the kind must be the one that belongs to T.
template <class T>
Ref<T> firstOf(const Presentation& p, EntityKind kind)
{
    for (const EntityRef& entity : p.entities())
        if (entity->kind() == kind)
            return std::static_pointer_cast<const T>(entity);
    return nullptr;
}

} // namespace

TEST(OdpPatcherParts, DocumentSettingsGoToMetaStylesAndSettings)
{
    const Saved saved = saveWith([](const Presentation& p) {
        const auto root = p.find<DocumentRoot>(DocumentRoot::rootId());
        DocumentMetadata metadata = root->metadata();
        // The text has a space after one comma, an empty item and a trailing space. Each keyword
        // becomes an element of its own: the blanks are trimmed, and the empty item between beta
        // and gamma gives no element, which leaves three.
        metadata.keywords = QStringLiteral("alpha, beta,,gamma ");
        // Three settings change in one edit, and each has its own home in the package: the slide
        // size in styles.xml, the metadata in meta.xml and the guides in settings.xml. The root
        // keeps its id, so this is a change of the root and not a new entity.
        return edited(p, {root->copyWith({.guides = std::vector<SlideGuide>{{true, 3600000}},
                                          .metadata = metadata,
                                          .slideSize = SlideSize{12192000, 6858000}})});
    });
    // The sets are compared whole, so a rewritten content.xml would fail here. The manifest is
    // among the parts because settings.xml has to be declared in it; settings.xml itself is new to
    // the package and does not count as written.
    EXPECT_EQ(saved.report.written, (std::set<QString>{QStringLiteral("META-INF/manifest.xml"), QStringLiteral("meta.xml"),
                                                       QStringLiteral("styles.xml")}));
    QStringList keywords;
    const XmlPart meta = partOf(saved.bytes, QStringLiteral("meta.xml"));
    for (const XElement* e : meta.root()->element(kOdfOfficeNs, u"meta")->elements(kMetaNs, u"keyword"))
        keywords << e->text();
    EXPECT_EQ(keywords, (QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    const XmlPart styles = partOf(saved.bytes, QStringLiteral("styles.xml"));
    // The widths of the page layouts are gathered and one match is enough, as styles.xml may hold
    // a layout for other pages than the slides. 12192000 EMU divided by 360000 is 33.866667 cm.
    QStringList widths;
    for (const XElement* e : styles.root()->descendants())
        if (e->isNamed(kOdfStyleNs, u"page-layout-properties"))
            widths << e->attribute(kOdfFoNs, u"page-width").value_or(QString());
    EXPECT_TRUE(widths.contains(QStringLiteral("33.866667cm"))) << widths.join(u' ').toStdString();
    // The guides bring settings.xml, declared in the manifest.
    Package package = openPackage(saved.bytes);
    // The guide stands at 3600000 EMU, which is 10 cm or 10000 hundredths of a millimetre, the
    // unit used here; V marks it as vertical.
    EXPECT_TRUE(package.readBytes(u"settings.xml").contains("V10000"));
    bool declared = false;
    const XmlPart manifest = partOf(saved.bytes, QStringLiteral("META-INF/manifest.xml"));
    // Path and media type must sit on the same file-entry to count.
    for (const XElement* e : manifest.root()->elements(kManifestNs, u"file-entry"))
        declared = declared
            || (e->attribute(kManifestNs, u"full-path") == u"settings.xml"
                && e->attribute(kManifestNs, u"media-type") == u"text/xml");
    EXPECT_TRUE(declared);
    // Read again, the deck has what was saved.
    OdpDocument again = OdpReader::read(package);
    const auto root = again.presentation.find<DocumentRoot>(DocumentRoot::rootId());
    EXPECT_EQ(root->slideSize().width, 12192000);
    EXPECT_EQ(root->guides().size(), 1u);
}

TEST(OdpPatcherParts, ChangingAccentOneRecoloursDerivedFills)
{
    // withSlot gives a changed copy of the office colours. The same value goes into the edited
    // theme and into the expected colour, so the two cannot drift apart.
    const ThemeColors after = ThemeColors::office().withSlot(ThemeSlot::accent1, 0xC00000);
    const Saved saved = saveWith([&after](const Presentation& p) {
        const auto theme = firstOf<DeckTheme>(p, EntityKind::deckTheme);
        // The theme is built anew under its old id with its other values carried over, so the diff
        // shows one changed theme with new colours.
        return edited(p, {makeRef<DeckTheme>(theme->id(), theme->name(), after, theme->headingFont(),
                                             theme->bodyFont(), theme->typeScale(), theme->backgrounds(),
                                             theme->radius())});
    });
    const auto expected = ColorMath::settle(accentDarker(), after, ColorMap());
    // The mask keeps the 24 colour bits, and the padding gives six lower-case digits: 0x0a0000
    // would become #0a0000. The comparison below is textual, so both matter.
    const QString hex = QStringLiteral("#%1").arg(expected->rgb & 0xFFFFFF, 6, 16, QChar(u'0'));
    bool recoloured = false;
    const XmlPart content = partOf(saved.bytes, QStringLiteral("content.xml"));
    // A fill tied to the theme is written twice, as a complex colour element and as a plain
    // draw:fill-color. The complex element picks out the fills that depend on the theme; the plain
    // value must have followed, or a program that reads it alone would still show the old accent.
    for (const XElement* e : content.root()->descendants())
        if (e->isNamed(kOdfStyleNs, u"graphic-properties") && e->element(kOdfLoextNs, u"fill-complex-color"))
            recoloured = recoloured || e->attribute(kOdfDrawNs, u"fill-color") == hex;
    EXPECT_TRUE(recoloured) << hex.toStdString();
    // The theme element of the master page carries the new accent.
    bool themed = false;
    const XmlPart styles = partOf(saved.bytes, QStringLiteral("styles.xml"));
    for (const XElement* e : styles.root()->descendants())
        if (e->isNamed(kOdfLoextNs, u"color") && e->attribute(kOdfLoextNs, u"name") == u"accent1")
            themed = e->attribute(kOdfLoextNs, u"color-value") == u"#c00000";
    EXPECT_TRUE(themed);
}

TEST(OdpPatcherParts, TableRowInsertedInPlace)
{
    const Saved saved = saveWith([](const Presentation& p) {
        const auto table = firstOf<TableObject>(p, EntityKind::tableObject);
        const TableModel& model = *table->model();
        // The new cell starts as a copy of the one in row 1, column 0, the cell "b", so it has
        // that cell's properties. Replacing the text from 0 to its full length then changes the
        // words alone.
        TableCellData fresh = model.cellAt(1, 0);
        fresh.body = TextBody::replaceText(fresh.body, 0, fresh.body->plainText().size(), QStringLiteral("new"));
        std::vector<TableModel::Row> rows = model.rows;
        rows.insert(rows.begin() + 1, TableModel::Row{makeRef<TableCellData>(std::move(fresh))});
        // The row and its height go in at the same index, because the two lists run in parallel:
        // three rows and three heights become four of each.
        std::vector<int64_t> heights = model.rowHeights;
        heights.insert(heights.begin() + 1, heights.front());
        const auto grown = model.copyWith({.rowHeights = heights, .rows = rows});
        ObjectBase base = table->base();
        // The frame has to follow the table: four rows of 360000 give a height of 1440000 instead
        // of 1080000.
        base.frame = base.frame->copyWith({.height = grown->totalHeight()});
        return edited(p, {makeRef<TableObject>(table->id(), base, grown)});
    });
    EXPECT_TRUE(saved.report.written.count(QStringLiteral("content.xml")));
    Package package = openPackage(saved.bytes);
    OdpDocument again = OdpReader::read(package);
    const auto table = firstOf<TableObject>(again.presentation, EntityKind::tableObject);
    ASSERT_TRUE(table);
    QStringList texts;
    for (const TableModel::Row& row : table->model()->rows)
        texts << row.front()->body->plainText();
    // The new row must come back between a and b, which shows that it went in at its index and was
    // not appended.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("a"), QStringLiteral("new"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(OdpPatcherParts, MasterTitleStyleRewritesItsPresentationStyle)
{
    const Saved saved = saveWith([](const Presentation& p) {
        const auto master = p.masters().front();
        RunProps run;
        // 5000 is 50 pt. The generated master has styles for the body alone, so the title role is
        // a new entry in its map.
        run.size = 5000;
        TextLevels levels;
        levels.defaultLevel = makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), makeRef<RunProps>(run)});
        MasterTextStyles styles = master->textStyles();
        styles[TextStyleRole::title] = makeRef<TextLevels>(levels);
        return edited(p, {master->copyWith({.textStyles = styles})});
    });
    EXPECT_TRUE(saved.report.written.count(QStringLiteral("styles.xml")));
    Package package = openPackage(saved.bytes);
    OdpDocument again = OdpReader::read(package);
    const auto title = again.presentation.masters().front()->textStylesFor(TextStyleRole::title);
    ASSERT_TRUE(title);
    // The size was set on the default level, but it may come back there or on the first level.
    // When levels exist, the first one is laid over the default level, so the check holds in both
    // cases.
    const auto level = title->levels.empty() ? title->defaultLevel
                                             : TextLevelStyle::inherit(title->levels[0], *title->defaultLevel);
    EXPECT_EQ(level->run->size, 5000);
}

TEST(OdpPatcherParts, OutlineLevelChangeLeavesTheNextLevelAsItWas)
{
    // Filled in by the lambda, which runs inside saveWith, and checked after the save.
    std::optional<bool> secondBefore;
    const Saved saved = saveWith([&secondBefore](const Presentation& p) {
        const auto master = p.masters().front();
        const Ref<TextLevels> body = master->textStylesFor(TextStyleRole::body);
        secondBefore = body->styleAt(1)->run->bold;
        TextLevels levels = *body;
        // The level is about to be changed by index, so there must be at least one.
        if (levels.levels.empty())
            levels.levels.push_back(TextLevelStyle::empty());
        // The run properties are shared and constant, so the change is made on a copy, which keeps
        // the level's size, and the level is then replaced with a new object.
        RunProps run = *levels.levels[0]->run;
        run.bold = true;
        levels.levels[0] = makeRef<TextLevelStyle>(TextLevelStyle{levels.levels[0]->paragraph, makeRef<RunProps>(run)});
        MasterTextStyles styles = master->textStyles();
        styles[TextStyleRole::body] = makeRef<TextLevels>(levels);
        return edited(p, {master->copyWith({.textStyles = styles})});
    });
    // The test says something only if the second level was not bold to begin with. Where the
    // second level's style inherits from the first, bold on the first would show on both unless
    // the save prevents it.
    EXPECT_NE(secondBefore, std::optional<bool>(true));
    Package package = openPackage(saved.bytes);
    OdpDocument again = OdpReader::read(package);
    const auto body = again.presentation.masters().front()->textStylesFor(TextStyleRole::body);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->styleAt(0)->run->bold, true);
    EXPECT_NE(body->styleAt(1)->run->bold, std::optional<bool>(true));
    EXPECT_EQ(body->styleAt(1)->run->size, 2800);
}

} // namespace odp_patcher_parts_test
