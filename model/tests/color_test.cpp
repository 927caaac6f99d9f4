/*
 * Pins down the colour value types: fixed and theme colours, the slot colours of a theme, and the
 * map from roles to slots. A role leads to a slot by its default or by an override in ColorMap,
 * and the slot leads to an RGB value in ThemeColors. The values are compared by content and
 * derived by copying, so the tests check equality together with hashes, and that the source of a
 * derived value stays as it was.
 */
#include "model/base/hash.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/color_theme.h"
#include "model/style/theme_colors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace color_test {

using namespace pellavo::model;

namespace {
using K = ColorAdjustmentKind;
using R = ThemeColorRole;
using S = ThemeSlot;
} // namespace

TEST(ColorValue, EnumerationsKeepTheirOrderAndNames)
{
    // The numeric positions are fixed here, so inserting or moving an enumerator fails the test.
    // The last enumerator must match the count constant, or the loops below would miss values or
    // run past the end.
    EXPECT_EQ(int(K::tint), 0);
    EXPECT_EQ(int(K::lumMod), 16);
    EXPECT_EQ(int(K::invGamma), 27);
    EXPECT_EQ(int(K::unknown), kColorAdjustmentKindCount - 1);
    EXPECT_EQ(int(S::followedHyperlink), kThemeSlotCount - 1);
    EXPECT_EQ(int(R::followedHyperlink), kThemeColorRoleCount - 1);
    EXPECT_EQ(int(R::background2), 7);

    for (int i = 0; i < kColorAdjustmentKindCount; ++i)
        EXPECT_EQ(colorAdjustmentKindFromName(colorAdjustmentKindName(K(i))), K(i));
    for (int i = 0; i < kThemeSlotCount; ++i)
        EXPECT_EQ(themeSlotFromName(themeSlotName(S(i))), S(i));
    for (int i = 0; i < kThemeColorRoleCount; ++i)
        EXPECT_EQ(themeColorRoleFromName(themeColorRoleName(R(i))), R(i));
    // Lookup by name is case-sensitive and knows just the model's own names, so the short form tx1
    // finds nothing.
    EXPECT_FALSE(colorAdjustmentKindFromName(u"LumMod"));
    EXPECT_FALSE(themeColorRoleFromName(u"tx1"));

    EXPECT_EQ(toString(K::satOff), "ColorAdjustmentKind.satOff");
    EXPECT_EQ(toString(S::followedHyperlink), "ThemeSlot.followedHyperlink");
    EXPECT_EQ(toString(R::background1), "ThemeColorRole.background1");
}

TEST(ColorValue, RolesHaveTheirDefaultSlotsAndOnlyTheFirstFourAreFixed)
{
    const std::pair<R, S> rows[] = {
        {R::dark1, S::dark1},         {R::light1, S::light1},       {R::dark2, S::dark2},
        {R::light2, S::light2},       {R::text1, S::dark1},         {R::background1, S::light1},
        {R::text2, S::dark2},         {R::background2, S::light2},  {R::accent1, S::accent1},
        {R::accent6, S::accent6},     {R::hyperlink, S::hyperlink}, {R::followedHyperlink, S::followedHyperlink},
    };
    for (const auto& [role, slot] : rows)
        EXPECT_EQ(defaultSlot(role), slot) << themeColorRoleName(role).toStdString();
    // The roles before index 4 name a theme slot directly and can't be remapped; text, background,
    // accent and hyperlink roles can.
    for (int i = 0; i < kThemeColorRoleCount; ++i)
        EXPECT_EQ(isMappable(R(i)), i >= 4);
}

TEST(ColorValue, FixedColourKeepsTwentyFourBits)
{
    // The constructor keeps the low 24 bits, so -1, with all bits set, becomes white.
    EXPECT_EQ(FixedColor(0x7F123456).rgb, 0x123456);
    EXPECT_EQ(FixedColor(-1).rgb, 0xFFFFFF);
    EXPECT_EQ(FixedColor::make(0x1ABCDEF)->rgb, 0xABCDEF);
}

TEST(ColorValue, EqualityIsByKindAndValue)
{
    const Ref<ColorValue> black = FixedColor::make(0x000000);
    const Ref<ColorValue> text1 = ThemeColor::make(R::text1);
    EXPECT_FALSE(*black == *text1);
    EXPECT_FALSE(*text1 == *black);
    EXPECT_TRUE(*black == *FixedColor::make(0));
    EXPECT_FALSE(*black == *FixedColor::make(0, 0.5));
    // Alpha compares as a double, and NaN equals nothing, so two colours built alike with NaN
    // alpha differ.
    EXPECT_FALSE(*FixedColor::make(0, std::nan("")) == *FixedColor::make(0, std::nan("")));

    const ThemeColor a(R::accent1, {{K::lumMod, 75000}});
    EXPECT_EQ(a, ThemeColor(R::accent1, {{K::lumMod, 75000}}));
    // A lumOff of 0 would not shift the lightness, yet the colours differ: the adjustment lists
    // are compared, not the colours they lead to.
    EXPECT_FALSE(a == ThemeColor(R::accent1, {{K::lumMod, 75000}, {K::lumOff, 0}}));
    EXPECT_FALSE(a == ThemeColor(R::accent2, {{K::lumMod, 75000}}));
    EXPECT_EQ(a.hash(), ThemeColor(R::accent1, {{K::lumMod, 75000}}).hash());

    // Unknown elements share one kind, so their name and value text must take part in the
    // comparison.
    EXPECT_FALSE(ColorAdjustment::unknownElement("glow", "1") == ColorAdjustment::unknownElement("glow", "2"));
    // Two null colours are equal and a null never equals a colour, so optional colours can be
    // compared without a check first.
    EXPECT_TRUE(colorEquals(nullptr, nullptr));
    EXPECT_FALSE(colorEquals(black, nullptr));
    EXPECT_TRUE(colorEquals(black, FixedColor::make(0)));
}

TEST(ColorValue, CheckedDowncast)
{
    const Ref<ColorValue> c = ThemeColor::make(R::accent3);
    EXPECT_TRUE(c->is<ThemeColor>());
    EXPECT_EQ(c->as<ThemeColor>().role, R::accent3);
    // Asking for the wrong type throws instead of returning null; use is() first where the kind is
    // open.
    EXPECT_THROW((void)c->as<FixedColor>(), std::logic_error);
}

TEST(ColorValue, TextForms)
{
    EXPECT_EQ(FixedColor(0x4472C4).toString(), "FixedColor(#4472c4)");
    EXPECT_EQ(FixedColor(0x0000FF, 0.5).toString(), "FixedColor(#0000ff, 0.5)");
    EXPECT_EQ(ThemeColor(R::accent1).toString(), "ThemeColor(accent1)");
    EXPECT_EQ(ThemeColor(R::text1, {{K::lumMod, 65000}, ColorAdjustment::unknownElement("glow", "7")}).toString(),
              "ThemeColor(text1, [lumMod(65000), unknown(glow=7)])");
}

TEST(ColorValue, ArgbForDrawing)
{
    // 0.5 * 255 is 127.5, which rounds up to 128, or 0x80. Alpha outside 0 to 1 is limited, and
    // NaN draws as fully transparent.
    EXPECT_EQ(FixedColor(0xFF0000).toArgb(0.5), 0x80FF0000u);
    EXPECT_EQ(FixedColor(0xFF0000, 1.2).toArgb(), 0xFFFF0000u);
    EXPECT_EQ(FixedColor(0x123456).toArgb(2.0), 0xFF123456u);
    EXPECT_EQ(FixedColor(0x123456, 0.0).toArgb(), 0x00123456u);
    EXPECT_EQ(FixedColor(0x123456, -1.0).toArgb(), 0x00123456u);
    EXPECT_EQ(FixedColor(0x123456, std::nan("")).toArgb(), 0x00123456u);
}

TEST(ColorValue, PickedColourBecomesThemeColourOnlyWhenOpaqueAndMatchingARole)
{
    // The first swatch has no role, so picking it gives a fixed colour. The other two share one
    // RGB value, and the earlier one, accent1, must win.
    const std::vector<ThemeSwatch> swatches = {
        {0xFF0000, std::nullopt},
        {0x4472C4, R::accent1},
        {0x4472C4, R::accent5},
    };
    const auto themed = ColorValue::fromPicked(swatches, 0x4472C4, 1.0);
    ASSERT_TRUE(themed->isTheme());
    EXPECT_EQ(themed->as<ThemeColor>().role, R::accent1);
    EXPECT_TRUE(themed->as<ThemeColor>().adjustments.empty());

    // Even 0.999 keeps the colour fixed, because the theme colour made here carries no adjustment
    // that could hold the alpha.
    EXPECT_EQ(*ColorValue::fromPicked(swatches, 0x4472C4, 0.999), FixedColor(0x4472C4, 0.999));
    EXPECT_EQ(*ColorValue::fromPicked(swatches, 0xFF0000, 1.0), FixedColor(0xFF0000));
    EXPECT_TRUE(ColorValue::fromPicked(swatches, 0x4472C4, std::nan(""))->isFixed());
    // The picked value is cut to 24 bits before the search, so 0x14472C4 matches 0x4472C4.
    EXPECT_EQ(ColorValue::fromPicked(swatches, 0x14472C4, 1.0)->as<ThemeColor>().role, R::accent1);
}

TEST(ThemeColors, OfficeSetAndSlotAccess)
{
    const auto& office = ThemeColors::office();
    // The same object comes back on each call, so holding a reference to it is fine.
    EXPECT_EQ(&office, &ThemeColors::office());
    EXPECT_EQ(office[S::dark2], 0x44546A);
    EXPECT_EQ(office[S::accent4], 0xFFC000);
    EXPECT_EQ(office[S::followedHyperlink], 0x954F72);
    EXPECT_EQ(office.toString(),
              "ThemeColors(000000 ffffff 44546a e7e6e6 4472c4 ed7d31 a5a5a5 ffc000 5b9bd5 70ad47 0563c1 954f72)");
}

TEST(ThemeColors, WithSlotMasksAndKeepsTheOtherSlots)
{
    const auto& office = ThemeColors::office();
    const auto changed = office.withSlot(S::accent2, 0x7F010203);
    EXPECT_EQ(changed[S::accent2], 0x010203);
    for (int i = 0; i < kThemeSlotCount; ++i) {
        if (S(i) != S::accent2) {
            EXPECT_EQ(changed[S(i)], office[S(i)]);
        }
    }
    EXPECT_FALSE(changed == office);
    // 0xED7D31 is already the accent2 value of the set, so writing it again must give an equal set
    // with an equal hash.
    EXPECT_EQ(office.withSlot(S::accent2, 0xED7D31), office);
    EXPECT_EQ(office.withSlot(S::accent2, 0xED7D31).hash(), office.hash());
}

TEST(ColorMap, SlotOfFollowsTheMapForRemappableRolesOnly)
{
    const auto& standard = ColorMap::standard();
    EXPECT_EQ(standard.slotOf(R::text1), S::dark1);
    EXPECT_EQ(standard.slotOf(R::background1), S::light1);
    EXPECT_EQ(standard.slotOf(R::text2), S::dark2);
    EXPECT_EQ(standard.slotOf(R::background2), S::light2);
    EXPECT_EQ(standard.slotOf(R::accent4), S::accent4);
    EXPECT_EQ(standard.slotOf(R::hyperlink), S::hyperlink);

    // The entry for dark1 is ignored because that role is fixed, the one for text1 applies, and
    // text2, which has no entry, falls back to its default slot.
    const ColorMap map({{R::dark1, S::light1}, {R::text1, S::light1}});
    EXPECT_EQ(map.slotOf(R::dark1), S::dark1);
    EXPECT_EQ(map.slotOf(R::text1), S::light1);
    EXPECT_EQ(map.slotOf(R::text2), S::dark2);
}

TEST(ColorMap, WithSlotKeepsTheInvariants)
{
    const auto& standard = ColorMap::standard();
    for (R fixed : {R::dark1, R::light1, R::dark2, R::light2}) {
        const ColorMap out = standard.withSlot(fixed, S::accent1);
        EXPECT_TRUE(out.sameAs(standard));
    }
    const ColorMap mapped = standard.withSlot(R::text1, S::light1);
    // Repeated on a map that already has an override: setting a fixed role must leave that entry
    // alone, not reset the map.
    EXPECT_TRUE(mapped.withSlot(R::dark2, S::accent3).sameAs(mapped));

    EXPECT_TRUE(standard.withSlot(R::text1, S::dark1).sameAs(standard));
    // Setting a role back to its default slot removes its entry rather than storing a redundant
    // one. Equality and hash can then work on the entries alone.
    EXPECT_TRUE(mapped.withSlot(R::text1, S::dark1).sameAs(standard));
    EXPECT_EQ(mapped.overrides()->size(), 1u);
    EXPECT_TRUE(standard.isStandard());

    // The original is not changed by deriving from it.
    const ColorMap both = mapped.withSlot(R::background1, S::dark1);
    EXPECT_EQ(mapped.slotOf(R::background1), S::light1);
    EXPECT_EQ(both.slotOf(R::background1), S::dark1);
    EXPECT_EQ(both.slotOf(R::text1), S::light1);
}

TEST(ColorMap, EqualityHashAndText)
{
    const ColorMap a = ColorMap::standard().withSlot(R::text1, S::light1).withSlot(R::background1, S::dark1);
    // Lists the entries in the opposite order from the calls above; neither equality nor the hash
    // may depend on it.
    const ColorMap b({{R::background1, S::dark1}, {R::text1, S::light1}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a == ColorMap::standard());

    // Without entries and with an empty entry map are the same map.
    const ColorMap empty(ColorMap::Overrides{});
    EXPECT_EQ(empty, ColorMap::standard());
    EXPECT_EQ(empty.hash(), ColorMap::standard().hash());
    // The hash of a map without entries is that of an empty entry map, so both ways to build the
    // standard map agree.
    EXPECT_EQ(empty.hash(), hashOf(ColorMap::Overrides{}));
    // Entries that change nothing are dropped.
    EXPECT_EQ(ColorMap({{R::text1, S::dark1}, {R::light1, S::accent1}}), ColorMap::standard());

    EXPECT_EQ(ColorMap::standard().toString(), "ColorMap.standard");
    EXPECT_EQ(ColorMap({{R::text1, S::light1}}).toString(), "ColorMap({ThemeColorRole.text1: ThemeSlot.light1})");
}

TEST(ColorTheme, ComparesColoursAndMap)
{
    // A default theme is the office colours with the standard map, which is why resetting only the
    // map of b makes the two equal.
    const ColorTheme a;
    ColorTheme b{ThemeColors::office(), ColorMap::standard().withSlot(R::text1, S::light1)};
    EXPECT_FALSE(a == b);
    b.map = ColorMap::standard();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
}

} // namespace color_test
