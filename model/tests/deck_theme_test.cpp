/*
 * Pins which differences between deck themes count as a change. One helper builds a theme from
 * defaults, so each comparison alters a single argument and then asks the whole-object equality,
 * the per-facet comparison or the hash about it. Other tests follow the media references a theme
 * reports through a callback, the fallback to the built-in colours and the text forms. The font
 * and type scale values held by a theme are also checked on their own.
 */
#include "model/theme/deck_theme.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace deck_theme_test {

using namespace pellavo::model;

namespace {

const TypeScale kScale{4400, 4000, 2400, 2800, 2400, 2000, 1200, 6000};

// The id is fixed to "t1" and the fonts cannot be varied here, so a test about fonts has to call
// the constructor itself.
DeckTheme theme(QString name = "Papel", std::vector<Ref<Fill>> backgrounds = {},
                std::optional<ThemeColors> colors = ThemeColors::office(), int64_t radius = 76200,
                std::optional<TypeScale> scale = kScale, Extras extras = {})
{
    return DeckTheme("t1", std::move(name), std::move(colors), ThemeFontSpec{"Inter"}, ThemeFontSpec{"Inter", "Noto Sans CJK"},
                     scale, std::move(backgrounds), radius, std::move(extras));
}

std::vector<std::pair<QString, RefKind>> refsOf(const Entity& e)
{
    std::vector<std::pair<QString, RefKind>> refs;
    // The callback appends in call order and keeps repeats, so the result shows both the order and
    // the number of reports.
    e.forEachRef([&refs](const QString& id, RefKind kind) { refs.emplace_back(id, kind); });
    return refs;
}

} // namespace

TEST(DeckTheme, EqualityComparesFacetsNotExtras)
{
    const DeckTheme a = theme();
    EXPECT_EQ(a, theme());
    EXPECT_EQ(a.hash(), theme().hash());
    EXPECT_TRUE(a.is<DeckTheme>());
    EXPECT_EQ(a.kind(), EntityKind::deckTheme);

    // Extras take no part in equality: a theme that carries a kept XML fragment still equals one
    // without it.
    const DeckTheme withExtras = theme("Papel", {}, ThemeColors::office(), 76200, kScale,
                                       Extras(SourceFormat::pptx, {{"theme", "objectDefaults", "<a:objectDefaults/>"}}));
    EXPECT_EQ(a, withExtras);

    const DeckTheme renamed = theme("Outro");
    EXPECT_FALSE(a == renamed);
    EXPECT_FALSE(a.facetEquals(Facet::naming, renamed));
    EXPECT_TRUE(a.facetEquals(Facet::appearance, renamed));
    // Same kind and id, different content: unequal but hashing alike.
    EXPECT_EQ(a.hash(), renamed.hash());

    // Colours belong to the appearance facet and leave text untouched. The corner cases below add
    // the radius and absent colours to appearance, and the type scale to text.
    const DeckTheme recoloured = theme("Papel", {}, ThemeColors::office().withSlot(ThemeSlot::accent1, 0x123456));
    EXPECT_FALSE(a.facetEquals(Facet::appearance, recoloured));
    EXPECT_TRUE(a.facetEquals(Facet::text, recoloured));
    EXPECT_FALSE(a.facetEquals(Facet::appearance, theme("Papel", {}, ThemeColors::office(), 0)));
    EXPECT_FALSE(a.facetEquals(Facet::appearance, theme("Papel", {}, std::nullopt)));
    EXPECT_FALSE(a.facetEquals(Facet::text, theme("Papel", {}, ThemeColors::office(), 76200, std::nullopt)));

    // The second font spec lacks its second name, which alone is enough to make the text facet
    // differ.
    const DeckTheme otherFonts("t1", "Papel", ThemeColors::office(), ThemeFontSpec{"Inter"}, ThemeFontSpec{"Inter"},
                               kScale, {}, 76200);
    EXPECT_FALSE(a.facetEquals(Facet::text, otherFonts));
}

TEST(DeckTheme, BackgroundsCompareByContent)
{
    // The fills in the two themes are created by separate calls, so comparing references by
    // address would not find them equal.
    const DeckTheme a = theme("Papel", {ColorFill::make(FixedColor::make(0xFFFFFF)), PictureFill::make("m1")});
    const DeckTheme b = theme("Papel", {ColorFill::make(FixedColor::make(0xFFFFFF)), PictureFill::make("m1")});
    EXPECT_EQ(a, b);
    const DeckTheme c = theme("Papel", {ColorFill::make(FixedColor::make(0xFFFFFF))});
    EXPECT_FALSE(a == c);
    // The same two fills in reverse order make a different theme.
    const DeckTheme d = theme("Papel", {PictureFill::make("m1"), ColorFill::make(FixedColor::make(0xFFFFFF))});
    EXPECT_FALSE(a == d);
}

TEST(DeckTheme, ReportsMediaOfPictureBackgroundsInOrder)
{
    EXPECT_TRUE(refsOf(theme()).empty());
    // The gradient and the empty fill contribute nothing, and "m2" is reported twice because
    // repeats are not merged.
    const DeckTheme t = theme("Papel", {PictureFill::make("m2"),
                                        GradientFill::make(GradientKind::linear, {{0, ThemeColor::make(ThemeColorRole::accent1)}}),
                                        NoFill::instance(), PictureFill::make("m1"), PictureFill::make("m2")});
    const std::vector<std::pair<QString, RefKind>> expected = {
        {"m2", RefKind::media}, {"m1", RefKind::media}, {"m2", RefKind::media}};
    EXPECT_EQ(refsOf(t), expected);
}

TEST(DeckTheme, ColoursFallBackToTheBuiltInSet)
{
    // Comparing addresses shows that the fallback hands out the shared built-in set rather than a
    // copy.
    EXPECT_EQ(&theme("x", {}, std::nullopt).colorsOrOffice(), &ThemeColors::office());
    const auto custom = ThemeColors::office().withSlot(ThemeSlot::dark2, 0x222222);
    EXPECT_EQ(theme("x", {}, custom).colorsOrOffice(), custom);
}

TEST(DeckTheme, TextForms)
{
    EXPECT_EQ(theme().toString(), "DeckTheme(t1 \"Papel\")");
    EXPECT_EQ((ThemeFontSpec{"Inter", "Noto"}).toString(), "ThemeFontSpec(Inter)");
    EXPECT_EQ(kScale.toString(), "TypeScale(4400, 4000, 2400, 2800, 2400, 2000, 1200, 6000)");
}

TEST(ThemeFontSpec, ComparesAllThreeNames)
{
    EXPECT_EQ((ThemeFontSpec{"A", "B", "C"}), (ThemeFontSpec{"A", "B", "C"}));
    EXPECT_EQ((ThemeFontSpec{"A", "B", "C"}).hash(), (ThemeFontSpec{"A", "B", "C"}).hash());
    EXPECT_FALSE((ThemeFontSpec{"A", "B", "C"}) == (ThemeFontSpec{"A", "B", std::nullopt}));
    // A name that is not set differs from one that is set to an empty string.
    EXPECT_FALSE((ThemeFontSpec{"A"}) == (ThemeFontSpec{"A", QString()}));
}

TEST(TypeScale, ListFormRoundTripsAndRejectsOtherLengths)
{
    const auto list = kScale.toList();
    EXPECT_EQ(TypeScale::fromList(std::vector<int32_t>(list.begin(), list.end())), kScale);
    EXPECT_FALSE(TypeScale::fromList({1, 2, 3}));
    // Nine values are refused just like three: a longer list is not cut down to the eight that a
    // scale holds.
    EXPECT_FALSE(TypeScale::fromList(std::vector<int32_t>(9, 100)));
    TypeScale other = kScale;
    other.display = 6600;
    EXPECT_FALSE(other == kScale);
}

} // namespace deck_theme_test
