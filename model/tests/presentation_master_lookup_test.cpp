/*
 * Checks how a presentation finds the master and the colour map that apply to an entity, and how a
 * shape's default text body is chosen. One helper builds a minimal deck in which slide s1 points
 * to layout l1, l1 to master m1 and m1 to theme t1, with optional colour maps on the slide and the
 * layout. The lookup tests walk that chain from different starting points, including a slide whose
 * layout id leads nowhere. The last test needs no deck and compares shapes with and without a
 * placeholder link.
 */
#include "model/style/color_map.h"
#include "real_deck.h"

#include <gtest/gtest.h>

namespace presentation_master_lookup_test {

using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// Three maps that differ from one another, so an expected value tells which level of the chain
// supplied it.
const ColorMap swapText{{{ThemeColorRole::text1, ThemeSlot::light1}}};
const ColorMap swapBackground{{{ThemeColorRole::background1, ThemeSlot::dark1}}};
const ColorMap swapAccent{{{ThemeColorRole::accent1, ThemeSlot::accent2}}};

// std::nullopt means the layout or slide brings no map of its own; the master has swapText in
// every deck.
Presentation deck(std::optional<ColorMap> layoutMap, std::optional<ColorMap> slideMap)
{
    auto master = makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Mestre"), QStringLiteral("t1"), swapText,
                                  nullptr, QStringList{}, QStringList{QStringLiteral("l1")});
    auto layout = makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1"), QStringLiteral("Leiaute"),
                                  LayoutRole::blank, nullptr, layoutMap, true, QStringList{});
    auto slide = makeRef<Slide>(QStringLiteral("s1"), QStringLiteral("l1"), QString(), false, nullptr, slideMap);
    return Presentation::fromEntities({real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
                                       real::theme(QStringLiteral("t1")), master, layout, slide});
}

} // namespace

TEST(PresentationMasters, MasterForFollowsSlideLayoutMaster)
{
    const Presentation p = deck(std::nullopt, std::nullopt);
    const auto master = p.master(QStringLiteral("m1"));
    EXPECT_EQ(p.masterFor(*p.slide(QStringLiteral("s1"))), master);
    EXPECT_EQ(p.masterFor(*p.layout(QStringLiteral("l1"))), master);
    EXPECT_EQ(p.masterFor(*master), master);
    // A theme is the end of the chain and has no master above it, so the answer is null, not an
    // exception.
    EXPECT_EQ(p.masterFor(*p.theme(QStringLiteral("t1"))), nullptr);
    EXPECT_EQ(p.layoutOf(*p.slide(QStringLiteral("s1"))), p.layout(QStringLiteral("l1")));
}

TEST(PresentationMasters, ColorMapForTakesTheNearestOverride)
{
    struct Row {
        std::optional<ColorMap> layoutMap, slideMap;
        ColorMap slideExpected, layoutExpected;
    };
    // Third row traced: master swapText, layout swapBackground, slide swapAccent. The slide gets
    // its own swapAccent, while the layout gets swapBackground because it never looks down at the
    // slide.
    const Row rows[] = {
        {std::nullopt, std::nullopt, swapText, swapText},
        {swapBackground, std::nullopt, swapBackground, swapBackground},
        {swapBackground, swapAccent, swapAccent, swapBackground},
        {std::nullopt, swapAccent, swapAccent, swapText},
    };
    for (const auto& r : rows) {
        const Presentation p = deck(r.layoutMap, r.slideMap);
        EXPECT_EQ(p.colorMapFor(*p.slide(QStringLiteral("s1"))), r.slideExpected);
        EXPECT_EQ(p.colorMapFor(*p.layout(QStringLiteral("l1"))), r.layoutExpected);
        EXPECT_EQ(p.colorMapFor(*p.master(QStringLiteral("m1"))), swapText);
        EXPECT_EQ(p.colorMapFor(*p.theme(QStringLiteral("t1"))), ColorMap::standard());
    }
}

TEST(PresentationMasters, DanglingLayoutThrowsLikeRequire)
{
    // The orphan is not stored in the deck; the lookup starts from the entity passed in and fails
    // on its layout id "gone".
    const Slide orphan(QStringLiteral("s9"), QStringLiteral("gone"));
    const Presentation p = deck(std::nullopt, std::nullopt);
    try {
        (void)p.masterFor(orphan);
        FAIL() << "no throw";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("não há entidade com o identificador gone"));
    }
    EXPECT_THROW((void)p.colorMapFor(orphan), std::logic_error);
}

TEST(TextBodyDefaults, ShapeDefaultDependsOnThePlaceholderLink)
{
    const auto plain = real::shape(QStringLiteral("o1"), QStringLiteral("s1"));
    EXPECT_EQ(TextBody::defaultFor(*plain), TextBody::defaultFor(false));
    ObjectBase linked = real::baseIn(QStringLiteral("s1"));
    linked.placeholder = PlaceholderLink{PlaceholderRole::body, 1};
    const auto placeholder = real::shapeWith(QStringLiteral("o2"), linked);
    EXPECT_EQ(TextBody::defaultFor(*placeholder), TextBody::defaultFor(true));
    // Without this, the two checks above would also pass if both defaults were the same.
    EXPECT_NE(TextBody::defaultFor(true), TextBody::defaultFor(false));
}

} // namespace presentation_master_lookup_test
