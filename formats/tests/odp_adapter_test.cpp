/*
 * Builds small presentations in memory and checks what OdpAdapter changes in them and which losses
 * strokeAlignLosses and tableEffectLosses name. deckOf puts a complete deck around the objects it
 * is handed; a typical test then asks OdpAdapter::needs which kinds of change apply, runs adapt,
 * and compares the result with the untouched input deck. Objects find their place by parent id, so
 * the fixed ids for slide, layout and master tie the helpers together.
 */
#include "formats/convert/odp_adapter.h"
#include "formats/tests/xml_test_support.h"
#include "model/document/document_root.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolver.h"
#include "model/style/color_map.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/table/table_model.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace odp_adapter_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

const QString kSlide = QStringLiteral("s1");
const QString kLayout = QStringLiteral("l1");
const QString kMaster = QStringLiteral("m1");

Ref<DocumentRoot> rootWithLevels(const Ref<TextLevels>& levels)
{
    DocumentDefaults defaults = real::root({kSlide}, {kMaster})->defaults();
    defaults.levels = levels;
    return real::root({kSlide}, {kMaster})->copyWith({.defaults = defaults});
}

// A checked deck: root, theme, master, layout and one slide holding the objects.
Presentation deckOf(std::vector<EntityRef> objects, Ref<DocumentRoot> root = rootWithLevels(TextLevels::empty()),
                    Ref<Master> master = nullptr, std::optional<ColorMap> slideColorMap = std::nullopt)
{
    QStringList children;
    QStringList layoutChildren;
    // This runs before anything else is added to objects, because the cast treats each element as
    // a slide object. Those whose parent is the slide are listed there and all others go to the
    // layout, so an object has to belong to one of the two.
    for (const EntityRef& e : objects) {
        const QString& parent = static_cast<const SlideObject&>(*e).base().parentId;
        (parent == kSlide ? children : layoutChildren).append(e->id());
    }
    objects.push_back(makeRef<Slide>(kSlide, kLayout, QString(), false, nullptr, slideColorMap, true, children));
    objects.push_back(std::move(root));
    objects.push_back(real::theme(QStringLiteral("t1")));
    // A master passed in has to name kLayout as its layout itself, as the stock one does here,
    // because the layout added next points to kMaster.
    objects.push_back(master ? master : real::master(kMaster, QStringLiteral("t1"), {kLayout}));
    objects.push_back(real::layout(kLayout, kMaster, layoutChildren));
    return Presentation::fromEntities(objects);
}

Ref<ShapeObject> lined(const QString& id, std::optional<StrokeAlign> align, int64_t width, bool visible = true)
{
    StrokeProps stroke;
    // An invisible line still has its width and alignment but is painted with NoFill, which keeps
    // it distinct from a shape that has no stroke at all.
    stroke.fill = visible ? Ref<Fill>(ColorFill::make(FixedColor::make(0x112233))) : Ref<Fill>(NoFill::instance());
    stroke.width = width;
    stroke.alignment = align;
    AppearanceProps look;
    look.stroke = makeRef<StrokeProps>(stroke);
    ObjectBase base = real::baseIn(kSlide);
    base.appearance = makeRef<AppearanceProps>(look);
    return real::shapeWith(id, base);
}

// Without text the shape is an empty placeholder, a difference that matters for pictures. The
// parent is the slide unless a layout placeholder is wanted.
Ref<ShapeObject> placeholderShape(const QString& id, PlaceholderRole role, int index, Ref<TextBody> text = nullptr,
                                  const QString& parent = kSlide)
{
    ObjectBase base = real::baseIn(parent);
    base.placeholder = PlaceholderLink{role, index};
    return real::shapeWith(id, base, std::move(text));
}

Ref<TableObject> tableWith(const QString& id, Extras tableExtras, Extras cellExtras = {})
{
    TableCellData cell;
    cell.extras = std::move(cellExtras);
    // One row with one cell is enough: kept markup can sit on the table or on that cell, and each
    // is given separately.
    std::vector<std::vector<Ref<TableCellData>>> rows{{makeRef<TableCellData>(cell)}};
    auto model = makeRef<TableModel>(std::vector<int64_t>{10}, std::vector<int64_t>{5}, rows, std::nullopt,
                                     TableBands{}, nullptr, std::move(tableExtras));
    return makeRef<TableObject>(id, real::baseIn(kSlide), model);
}

Extras pptx(std::vector<ExtraItem> items)
{
    return Extras(SourceFormat::pptx, std::move(items));
}

} // namespace

TEST(OdpAdapter, StrokeAlignLossesNameVisibleLinesDrawnInside)
{
    // Only the first line meets all three conditions: drawn inside, wider than 0 and painted. Each
    // of the others breaks exactly one of them.
    const Presentation deck = deckOf({lined(QStringLiteral("inside"), StrokeAlign::inside, 12700),
                                      lined(QStringLiteral("centred"), StrokeAlign::center, 12700),
                                      lined(QStringLiteral("thin"), StrokeAlign::inside, 0),
                                      lined(QStringLiteral("invisible"), StrokeAlign::inside, 12700, false)});
    const auto losses = strokeAlignLosses(deck);
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0], (CodecLoss{QStringLiteral("strokeAlign"), kSlide, QStringLiteral("inside")}));
}

TEST(OdpAdapter, TableEffectsComeFromKeptPptxMarkupOnly)
{
    // The two diagonals differ only in their fill, so telling them apart means reading the kept
    // markup and not just the name of the item.
    const QString diagonal = QStringLiteral(
        "<a:lnTlToBr xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:solidFill/></a:lnTlToBr>");
    const QString plainDiagonal = QStringLiteral(
        "<a:lnTlToBr xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:noFill/></a:lnTlToBr>");
    struct Row {
        const char* what;
        Extras table;
        Extras cell;
        bool effect;
    };
    // An item gives the place the markup was kept for, its name and its value. Flags go by value:
    // "on" with blanks around it and "true" count as set, "0" does not. For effectLst, gradFill
    // and cell3D a meaningless element is enough, so their presence alone counts.
    const std::vector<Row> rows = {
        {"nothing kept", {}, {}, false},
        {"right to left", pptx({{"tblPr", "rtl", " on "}}), {}, true},
        {"rtl off", pptx({{"tblPr", "rtl", "0"}}), {}, false},
        {"effect list", pptx({{"tblPr/el", "a:effectLst", "<x/>"}}), {}, true},
        {"table fill", pptx({{"tblPr/el", "a:gradFill", "<x/>"}}), {}, true},
        {"odp items are not looked at", Extras(SourceFormat::odp, {{"tblPr", "rtl", "1"}}), {}, false},
        {"vertical cell", {}, pptx({{"tcPr", "vert", "vert270"}}), true},
        {"horizontal cell", {}, pptx({{"tcPr", "vert", "horz"}}), false},
        {"centred anchor", {}, pptx({{"tcPr", "anchorCtr", "true"}}), true},
        {"3D cell", {}, pptx({{"tcPr/el", "a:cell3D", "<x/>"}}), true},
        {"filled diagonal", {}, pptx({{"tcPr/el", "a:lnTlToBr", diagonal}}), true},
        {"unfilled diagonal", {}, pptx({{"tcPr/el", "a:lnTlToBr", plainDiagonal}}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Presentation deck = deckOf({tableWith(QStringLiteral("t"), row.table, row.cell)});
        const auto losses = tableEffectLosses(deck);
        if (row.effect) {
            ASSERT_EQ(losses.size(), 1u);
            EXPECT_EQ(losses[0], (CodecLoss{QStringLiteral("effect"), kSlide, QStringLiteral("t")}));
        } else {
            EXPECT_TRUE(losses.empty());
        }
    }
}

TEST(OdpAdapter, DocumentNeedingNothingComesBackTheSame)
{
    // A free shape and a title placeholder are both things adapt leaves alone, so no need is
    // reported and the result is the same presentation.
    const Presentation deck = deckOf({real::shape(QStringLiteral("a"), kSlide),
                                      placeholderShape(QStringLiteral("t"), PlaceholderRole::title, 0)});
    EXPECT_FALSE(OdpAdapter::needs(deck).any());
    EXPECT_TRUE(OdpAdapter::adapt(deck).sameAs(deck));
}

TEST(OdpAdapter, ObjectPlaceholdersBecomeBodyPlaceholders)
{
    const auto filled = real::textWithKeys({1});
    // The picture placeholder with text is treated like an object placeholder, while the empty one
    // keeps its role. Index numbers are carried over, so obj goes from object 3 to body 3.
    const Presentation deck = deckOf({placeholderShape(QStringLiteral("obj"), PlaceholderRole::object, 3),
                                      placeholderShape(QStringLiteral("pic"), PlaceholderRole::picture, 4, filled),
                                      placeholderShape(QStringLiteral("emptyPic"), PlaceholderRole::picture, 5),
                                      real::shape(QStringLiteral("free"), kSlide)});
    EXPECT_EQ(OdpAdapter::needs(deck), (OdpAdaptNeeds{.bodyStyles = true}));
    const Presentation adapted = OdpAdapter::adapt(deck);
    EXPECT_FALSE(adapted.sameAs(deck));
    // The link is dereferenced without a check, so this suits only objects that are expected to
    // still have one.
    const auto linkOf = [&](const char* id) { return *adapted.object(QString::fromLatin1(id))->base().placeholder; };
    EXPECT_EQ(linkOf("obj"), (PlaceholderLink{PlaceholderRole::body, 3}));
    EXPECT_EQ(linkOf("pic"), (PlaceholderLink{PlaceholderRole::body, 4}));
    EXPECT_EQ(linkOf("emptyPic"), (PlaceholderLink{PlaceholderRole::picture, 5}));
    EXPECT_EQ(adapted.object(QStringLiteral("free")), deck.object(QStringLiteral("free")));
    EXPECT_EQ(adapted[QStringLiteral("m1")], deck[QStringLiteral("m1")]);
    // The input is never changed.
    EXPECT_EQ(deck.object(QStringLiteral("obj"))->base().placeholder->role, PlaceholderRole::object);
}

TEST(OdpAdapter, DefaultLevelsAreWrittenOutOnRootAndMasters)
{
    // An argument left as nullopt stays unset in the level, which is what makes inheritance
    // visible: a value found there later must have been filled in.
    const auto level = [](std::optional<bool> bold, std::optional<int> size) {
        RunProps run;
        run.bold = bold;
        run.size = size;
        auto style = std::make_shared<TextLevelStyle>();
        style->run = makeRef<RunProps>(run);
        return Ref<TextLevelStyle>(style);
    };
    // The root sets size 1800 on the default level and bold on level 1 only, and the master's
    // title style sets its own bold and size on level 1. Each expected value below can thus be
    // traced to one source.
    TextLevels rootLevels;
    rootLevels.defaultLevel = level(std::nullopt, 1800);
    rootLevels.levels = {level(true, std::nullopt)};
    TextLevels titleLevels;
    titleLevels.levels = {level(false, 4400)};
    const Ref<Master> master = makeRef<Master>(kMaster, QStringLiteral("Mestre"), QStringLiteral("t1"), ColorMap{},
                                               nullptr, QStringList{}, QStringList{kLayout},
                                               MasterTextStyles{{TextStyleRole::title, makeRef<TextLevels>(titleLevels)}});
    const Presentation deck = deckOf({}, rootWithLevels(makeRef<TextLevels>(rootLevels)), master);
    EXPECT_EQ(OdpAdapter::needs(deck), (OdpAdaptNeeds{.defaultLevels = true}));
    const Presentation adapted = OdpAdapter::adapt(deck);

    const auto root = adapted.require<DocumentRoot>(Presentation::rootId());
    const TextLevels& explicitRoot = *root->defaults().levels;
    // The default level gains bold from the first level, beside its own size.
    EXPECT_EQ(explicitRoot.defaultLevel->run->bold, true);
    EXPECT_EQ(explicitRoot.defaultLevel->run->size, 1800);
    ASSERT_EQ(explicitRoot.levels.size(), 9u);
    EXPECT_EQ(explicitRoot.levels[0]->run->bold, true);
    // Levels that were not given take over the default level's own 1800 but not the bold of level
    // 1, so bold stays unset on level 9.
    EXPECT_EQ(explicitRoot.levels[8]->run->bold, std::nullopt);
    EXPECT_EQ(explicitRoot.levels[8]->run->size, 1800);

    const auto styles = adapted.master(kMaster)->textStyles();
    ASSERT_EQ(styles.count(TextStyleRole::title), 1u);
    EXPECT_EQ(styles.count(TextStyleRole::subtitle), 0u);
    const TextLevels& title = *styles.at(TextStyleRole::title);
    // The title's default level stays empty; its values are carried by the nine explicit levels
    // instead.
    EXPECT_TRUE(title.defaultLevel->isEmpty());
    ASSERT_EQ(title.levels.size(), 9u);
    EXPECT_EQ(title.levels[0]->run->bold, false); // its own value wins
    EXPECT_EQ(title.levels[0]->run->size, 4400);
    EXPECT_EQ(title.levels[1]->run->size, 1800); // filled from the root's level
    // The master had no body style; the one added carries the root's bold on level 1.
    const TextLevels& body = *styles.at(TextStyleRole::body);
    EXPECT_EQ(body.levels[0]->run->bold, true);
}

TEST(OdpAdapter, FooterFamilyPlaceholdersOnSlidesBecomeFreeShapes)
{
    AppearanceProps look;
    look.fill = ColorFill::make(FixedColor::make(0x00FF00));
    ObjectBase layoutBase = real::baseIn(kLayout, EmuFrame(100, 200, 300, 400));
    layoutBase.placeholder = PlaceholderLink{PlaceholderRole::date, 0};
    layoutBase.appearance = makeRef<AppearanceProps>(look);
    // No frame and no fill of its own: the slide's date shape relies on the layout placeholder
    // with the same role and index for both.
    ObjectBase slideBase = real::baseIn(kSlide, std::nullopt);
    slideBase.placeholder = PlaceholderLink{PlaceholderRole::date, 0};
    slideBase.name = QStringLiteral("Data");
    const Presentation deck = deckOf({real::shapeWith(QStringLiteral("ld"), layoutBase),
                                      real::shapeWith(QStringLiteral("d"), slideBase, real::textWithKeys({1}))});
    EXPECT_EQ(OdpAdapter::needs(deck), (OdpAdaptNeeds{.detachedPlaceholders = true}));

    const Presentation adapted = OdpAdapter::adapt(deck);
    const auto shape = adapted.find<ShapeObject>(QStringLiteral("d"));
    ASSERT_TRUE(shape);
    // Once the link is gone nothing can be inherited through it, so the frame, the fill and the
    // look of the text must now be in the shape itself.
    EXPECT_FALSE(shape->base().placeholder);
    EXPECT_EQ(shape->base().name, QStringLiteral("Data"));
    EXPECT_EQ(shape->base().frame, EmuFrame(100, 200, 300, 400)); // the layout's, now its own
    ASSERT_TRUE(shape->base().appearance->fill);
    EXPECT_TRUE(*shape->base().appearance->fill == *ColorFill::make(FixedColor::make(0x00FF00)));
    // The text carries its resolved look explicitly.
    const auto& paragraph = *shape->text()->paragraphs().front();
    EXPECT_TRUE(paragraph.props->props->alignment.has_value());
    EXPECT_TRUE(paragraph.runs.front()->props->size.has_value());
    EXPECT_TRUE(paragraph.runs.front()->props->color);
    EXPECT_EQ(paragraph.runs.front()->text, QStringLiteral("p1"));
    // The layout's own placeholder stays as it is.
    EXPECT_EQ(adapted[QStringLiteral("ld")], deck[QStringLiteral("ld")]);
}

TEST(OdpAdapter, PlaceholdersSharingAnOutlineClassGetTheirTextWrittenOut)
{
    // The object placeholder is to become a body one, which leaves two body placeholders on one
    // slide, each with its own counterpart on the layout. Index 1 and index 2 keep them apart.
    const Presentation deck = deckOf(
        {placeholderShape(QStringLiteral("lb"), PlaceholderRole::body, 1, nullptr, kLayout),
         placeholderShape(QStringLiteral("lo"), PlaceholderRole::object, 2, nullptr, kLayout),
         placeholderShape(QStringLiteral("b"), PlaceholderRole::body, 1, real::textWithKeys({1, 2})),
         placeholderShape(QStringLiteral("o"), PlaceholderRole::object, 2, real::textWithKeys({3}))});
    const OdpAdaptNeeds needs = OdpAdapter::needs(deck);
    EXPECT_TRUE(needs.sharedClasses);
    EXPECT_TRUE(needs.bodyStyles);

    const Presentation adapted = OdpAdapter::adapt(deck);
    const auto body = adapted.find<ShapeObject>(QStringLiteral("b"));
    ASSERT_EQ(body->text()->paragraphs().size(), 2u);
    EXPECT_TRUE(body->text()->props->anchor.has_value());
    // The second paragraph is looked at as well, so the writing out has to reach past the first.
    EXPECT_TRUE(body->text()->paragraphs()[1]->runs.front()->props->latinFont.has_value());
    EXPECT_EQ(*body->base().placeholder, (PlaceholderLink{PlaceholderRole::body, 1}));
    const auto object = adapted.find<ShapeObject>(QStringLiteral("o"));
    EXPECT_EQ(*object->base().placeholder, (PlaceholderLink{PlaceholderRole::body, 2}));
    EXPECT_TRUE(object->text()->paragraphs()[0]->runs.front()->props->size.has_value());
    // Layout objects are not slide objects of a shared class: they stay.
    EXPECT_EQ(adapted[QStringLiteral("lb")], deck[QStringLiteral("lb")]);
}

TEST(OdpAdapter, SlideColourMapIsWrittenIntoItsColoursAndDropped)
{
    // Only text1 is redirected, so it reads as light1 on this slide, while background1 keeps its
    // usual meaning, which is light1 as well.
    const ColorMap textOnLight(ColorMap::Overrides{{ThemeColorRole::text1, ThemeSlot::light1}});
    AppearanceProps look;
    look.fill = ColorFill::make(ThemeColor::make(ThemeColorRole::text1, {}));
    ObjectBase filledBase = real::baseIn(kSlide);
    filledBase.appearance = makeRef<AppearanceProps>(look);
    const Ref<Master> master = makeRef<Master>(kMaster, QStringLiteral("Mestre"), QStringLiteral("t1"), ColorMap{},
                                               ColorFill::make(ThemeColor::make(ThemeColorRole::background1, {})),
                                               QStringList{}, QStringList{kLayout});
    const Presentation deck = deckOf({real::shape(QStringLiteral("text"), kSlide, real::textWithKeys({1})),
                                      real::shapeWith(QStringLiteral("filled"), filledBase)},
                                     rootWithLevels(TextLevels::empty()), master, textOnLight);
    EXPECT_EQ(OdpAdapter::needs(deck), (OdpAdaptNeeds{.colorMaps = true}));

    // The colour seen before the change is resolved from the input deck and serves as the measure:
    // after the rewriting the run has to carry that same colour without the map.
    Resolver resolver(deck);
    const Ref<FixedColor> settled = resolver.resolveObject(QStringLiteral("text"))->body->paragraphs[0]->runs[0]->props->color;

    const Presentation adapted = OdpAdapter::adapt(deck);
    const auto slide = adapted.slide(kSlide);
    // With the override gone the slide reads through its master's map again, so a colour left as
    // text1 would change its look; that is why the colours have to be rewritten along with it.
    EXPECT_FALSE(slide->colorMapOverride());
    // The master's background, now the slide's own, read under the slide's map.
    ASSERT_TRUE(slide->background());
    EXPECT_TRUE(*slide->background() == *ColorFill::make(ThemeColor::make(ThemeColorRole::light1, {})));

    const auto text = adapted.find<ShapeObject>(QStringLiteral("text"));
    const Ref<ColorValue> runColor = text->text()->paragraphs()[0]->runs[0]->props->color;
    ASSERT_TRUE(runColor);
    EXPECT_TRUE(colorEquals(runColor, settled));

    const auto filled = adapted.find<ShapeObject>(QStringLiteral("filled"));
    // The fill stays a theme colour and now names light1, so it still follows the theme.
    EXPECT_TRUE(*filled->base().appearance->fill == *ColorFill::make(ThemeColor::make(ThemeColorRole::light1, {})));
    // The master had the standard map: it is left as it was.
    EXPECT_TRUE(adapted.master(kMaster)->colorMap().isStandard());
}

TEST(OdpAdapter, MasterColourMapIsBakedIntoItsTextLevels)
{
    // Both roles are turned round, so the map is clearly not the standard one and has to be
    // dropped from the master.
    const ColorMap swapped(ColorMap::Overrides{{ThemeColorRole::text1, ThemeSlot::light1},
                                               {ThemeColorRole::background1, ThemeSlot::dark1}});
    RunProps run;
    run.color = ThemeColor::make(ThemeColorRole::text1, {});
    TextLevelStyle level;
    level.run = makeRef<RunProps>(run);
    TextLevels title;
    title.levels = {makeRef<TextLevelStyle>(level)};
    const Ref<Master> master =
        makeRef<Master>(kMaster, QStringLiteral("Mestre"), QStringLiteral("t1"), swapped, nullptr, QStringList{},
                        QStringList{kLayout}, MasterTextStyles{{TextStyleRole::title, makeRef<TextLevels>(title)}});
    const Presentation deck = deckOf({}, rootWithLevels(TextLevels::empty()), master);
    const Presentation adapted = OdpAdapter::adapt(deck);
    const auto baked = adapted.master(kMaster);
    // The map can become standard only because its effect has moved into the colours; doing one
    // without the other would change what the text looks like.
    EXPECT_TRUE(baked->colorMap().isStandard());
    const TextLevels& levels = *baked->textStyles().at(TextStyleRole::title);
    ASSERT_EQ(levels.levels.size(), 9u);
    // Mapped once, not twice: text1 went to light1.
    EXPECT_TRUE(colorEquals(levels.levels[0]->run->color, ThemeColor::make(ThemeColorRole::light1, {})));
}

TEST(OdpAdapter, PptxDefaultsAreTold)
{
    // Rebuilds the stock root with the same content and the given flavour, so the first two decks
    // below differ in nothing else.
    const auto rootWith = [](Ref<FormatDefaults> flavour) {
        const auto plain = rootWithLevels(TextLevels::empty());
        return makeRef<DocumentRoot>(plain->slideSize(), plain->metadata(), plain->slideIds(), plain->masterIds(),
                                     plain->defaults(), std::move(flavour));
    };
    EXPECT_TRUE(OdpAdapter::hasPptxDefaults(deckOf({}, rootWith(FormatDefaults::ooxml()))));
    EXPECT_FALSE(OdpAdapter::hasPptxDefaults(deckOf({}, rootWith(FormatDefaults::odf()))));
    // An empty presentation has no root to ask, and the answer is false instead of a failure.
    EXPECT_FALSE(OdpAdapter::hasPptxDefaults(Presentation()));
}

} // namespace odp_adapter_test
