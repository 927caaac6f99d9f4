/*
 * Checks layouts and masters as immutable values: their defaults, their copies, their text forms
 * and how a change in one field shows up when two versions are compared. The comparison tests
 * start from one base object, vary a single field per row and ask the facet helper which facets
 * differ. That ties each field to exactly one facet, so a field missing from its facet or leaking
 * into a second one fails its row. Masters are also checked for how they look up text styles by
 * role.
 */
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/color.h"

#include <gtest/gtest.h>

#include <functional>

namespace master_layout_test {

using namespace pellavo::model;

namespace {

// Asks facetEquals for each facet number from 0 up to, but not including, kValueFacetCount. The
// result is therefore in ascending facet order, and an expected list with several facets would
// have to be written in that order. Equal entities give an empty list.
std::vector<Facet> differingFacets(const Entity& a, const Entity& b)
{
    std::vector<Facet> out;
    for (int f = 0; f < kValueFacetCount; ++f)
        if (!a.facetEquals(Facet(f), b))
            out.push_back(Facet(f));
    return out;
}

// Builds a fresh object tree on each call, so two calls with the same size give separate objects
// with equal content. The tests use this to tell comparison by content from comparison by
// identity.
Ref<TextLevels> levelsWithDefault(int size)
{
    auto run = makeRef<RunProps>(RunProps{.size = size});
    return makeRef<TextLevels>(TextLevels{makeRef<TextLevelStyle>(TextLevelStyle{.run = run}), {}});
}

ColorMap swappedText()
{
    // Maps a text role to a light slot, which gives the copy tests a map they can tell from a
    // default ColorMap.
    return ColorMap({{ThemeColorRole::text1, ThemeSlot::light1}});
}

} // namespace

TEST(Layout, NewLayoutDefaults)
{
    const Layout layout(u"l1"_qs, u"m1"_qs);
    EXPECT_EQ(layout.role(), LayoutRole::other);
    EXPECT_TRUE(layout.showMasterObjects());
    EXPECT_EQ(layout.name(), QString());
    EXPECT_EQ(layout.background(), nullptr);
    EXPECT_EQ(layout.colorMapOverride(), std::nullopt);
    EXPECT_TRUE(layout.children().isEmpty());
    EXPECT_TRUE(layout.extras().isEmpty());
}

TEST(Layout, CopyKeepsRoleBackgroundAndOverride)
{
    const auto bg = ColorFill::make(FixedColor::make(0x112233));
    const auto layout = makeRef<Layout>(u"l1"_qs, u"m1"_qs, u"Título"_qs, LayoutRole::title, bg, swappedText(), true,
                                        QStringList{u"o1"_qs});
    // Names just two fields; the others must carry over from the source. The source was built with
    // showMasterObjects true, so false here proves that the given value was applied and not taken
    // for "unset".
    const auto copy = layout->copyWith({.masterId = u"m2"_qs, .showMasterObjects = false});
    EXPECT_EQ(copy->id(), u"l1"_qs);
    EXPECT_EQ(copy->masterId(), u"m2"_qs);
    EXPECT_FALSE(copy->showMasterObjects());
    EXPECT_EQ(copy->name(), u"Título"_qs);
    EXPECT_EQ(copy->role(), LayoutRole::title);
    EXPECT_EQ(copy->background(), bg);
    EXPECT_EQ(copy->colorMapOverride(), swappedText());
    EXPECT_EQ(copy->children(), QStringList{u"o1"_qs});
    EXPECT_TRUE(copy->extras().isEmpty());
    // Replaces the whole child list instead of adding to it: o1 is gone afterwards, while the name
    // stays.
    const Ref<Layout> rechilded = layout->withChildren({u"o2"_qs, u"o3"_qs});
    EXPECT_EQ(rechilded->children(), (QStringList{u"o2"_qs, u"o3"_qs}));
    EXPECT_EQ(rechilded->name(), layout->name());
    const ObjectContainer* container = ObjectContainer::of(*layout);
    // Stops the test here on null, because the next line dereferences the pointer. Changing
    // children through the container view must still yield a Layout.
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->withChildren({})->is<Layout>());
}

TEST(Layout, FieldsLandInTheirFacets)
{
    using Make = std::function<Ref<Layout>()>;
    const auto plain = makeRef<Layout>(u"l1"_qs, u"m1"_qs, u"A"_qs);
    struct Row { const char* what; Make make; std::vector<Facet> facets; };
    // Each row repeats the arguments of plain and changes one of them. The constructor takes its
    // arguments by position, so later fields need the defaults spelled out before them. The
    // override row passes a default ColorMap against no override at all: an override that is
    // present counts as a difference even when its map is the default one.
    const Row rows[] = {
        {"name", [] { return makeRef<Layout>(u"l1"_qs, u"m1"_qs, u"B"_qs); }, {Facet::naming}},
        {"role", [] { return makeRef<Layout>(u"l1"_qs, u"m1"_qs, u"A"_qs, LayoutRole::blank); }, {Facet::naming}},
        {"background",
         [] {
             return makeRef<Layout>(u"l1"_qs, u"m1"_qs, u"A"_qs, LayoutRole::other, NoFill::instance());
         },
         {Facet::appearance}},
        {"override",
         [] {
             return makeRef<Layout>(u"l1"_qs, u"m1"_qs, u"A"_qs, LayoutRole::other, nullptr, ColorMap());
         },
         {Facet::appearance}},
        {"master", [] { return makeRef<Layout>(u"l1"_qs, u"m2"_qs, u"A"_qs); }, {Facet::links}},
        {"master objects",
         [] { return makeRef<Layout>(u"l1"_qs, u"m1"_qs, u"A"_qs, LayoutRole::other, nullptr, std::nullopt, false); },
         {Facet::behavior}},
        {"children",
         [] {
             return makeRef<Layout>(u"l1"_qs, u"m1"_qs, u"A"_qs, LayoutRole::other, nullptr, std::nullopt, true,
                                    QStringList{u"o"_qs});
         },
         {Facet::children}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(differingFacets(*plain, *row.make()), row.facets) << row.what;
    // A separately built layout with the same arguments, and a copy with no changes, must both
    // equal the original.
    EXPECT_EQ(*plain, *makeRef<Layout>(u"l1"_qs, u"m1"_qs, u"A"_qs));
    EXPECT_EQ(*plain, *plain->copyWith({}));
}

TEST(Layout, TextForms)
{
    EXPECT_EQ(Layout(u"l_1"_qs, u"m"_qs, u"Título"_qs, LayoutRole::title).toString(), u"Layout(l_1 \"Título\", title)"_qs);
    EXPECT_EQ(toString(LayoutRole::pictureCaption), u"LayoutRole.pictureCaption"_qs);
    EXPECT_EQ(layoutRoleFromName(u"titleContent"), LayoutRole::titleContent);
    // A name that matches no role gives no value; it is not turned into LayoutRole::other.
    EXPECT_EQ(layoutRoleFromName(u"obj"), std::nullopt);
}

TEST(Master, TextStylesForFallsBackFromSubtitleToBody)
{
    const auto body = levelsWithDefault(2000);
    const auto title = levelsWithDefault(4400);
    // The empty arguments stand, in order, for the colour map, background, children and layout
    // ids, so that the styles land in the last parameter. Body and title get different sizes, so a
    // lookup that returns the wrong one is noticed.
    const Master master(u"m1"_qs, u"Papel"_qs, u"t1"_qs, {}, nullptr, {}, {},
                        {{TextStyleRole::body, body}, {TextStyleRole::title, title}});
    EXPECT_EQ(master.textStylesFor(TextStyleRole::title), title);
    EXPECT_EQ(master.textStylesFor(TextStyleRole::body), body);
    // The master has no subtitle entry, so the lookup goes on to body. Notes and other have no
    // such second step and get the shared empty levels, even though body is present.
    EXPECT_EQ(master.textStylesFor(TextStyleRole::subtitle), body);
    EXPECT_EQ(master.textStylesFor(TextStyleRole::notes), TextLevels::empty());
    EXPECT_EQ(master.textStylesFor(TextStyleRole::other), TextLevels::empty());

    // With an entry of its own, subtitle must win over body.
    const auto subtitle = levelsWithDefault(3200);
    const Master withSubtitle(u"m1"_qs, u"Papel"_qs, u"t1"_qs, {}, nullptr, {}, {},
                              {{TextStyleRole::body, body}, {TextStyleRole::subtitle, subtitle}});
    EXPECT_EQ(withSubtitle.textStylesFor(TextStyleRole::subtitle), subtitle);
    // With neither subtitle nor body, the fallback ends in the empty levels and not in a null
    // reference.
    const Master bare(u"m1"_qs, u"Papel"_qs, u"t1"_qs);
    EXPECT_EQ(bare.textStylesFor(TextStyleRole::subtitle), TextLevels::empty());
}

TEST(Master, CopyKeepsNameAndBackground)
{
    const auto bg = PictureFill::make(u"i1"_qs);
    const auto master = makeRef<Master>(u"m1"_qs, u"Papel"_qs, u"t1"_qs, ColorMap(), bg, QStringList{u"o1"_qs},
                                        QStringList{u"l1"_qs});
    const auto copy = master->copyWith({.colorMap = swappedText(), .themeId = u"t2"_qs});
    EXPECT_EQ(copy->id(), u"m1"_qs);
    EXPECT_EQ(copy->name(), u"Papel"_qs);
    EXPECT_EQ(copy->background(), bg);
    EXPECT_EQ(copy->themeId(), u"t2"_qs);
    EXPECT_EQ(copy->colorMap(), swappedText());
    EXPECT_EQ(copy->children(), QStringList{u"o1"_qs});
    EXPECT_EQ(copy->layoutIds(), QStringList{u"l1"_qs});
    EXPECT_TRUE(copy->extras().isEmpty());
    // Layout ids are kept apart from the child objects: emptying the children must leave them
    // alone, although both lists belong to the same facet.
    EXPECT_EQ(master->withChildren({})->layoutIds(), QStringList{u"l1"_qs});
    EXPECT_TRUE(master->withChildren({})->children().isEmpty());
}

TEST(Master, FieldsLandInTheirFacets)
{
    const auto base = makeRef<Master>(u"m1"_qs, u"A"_qs, u"t1"_qs, ColorMap(), nullptr, QStringList{u"o1"_qs},
                                      QStringList{u"l1"_qs}, MasterTextStyles{{TextStyleRole::body, levelsWithDefault(1800)}});
    struct Row { const char* what; Ref<Master> other; std::vector<Facet> facets; };
    // Children and layouts share Facet::children. The role row keeps size 1800 but files it under
    // another role, so the key of a text style must count as well as its content. The name and
    // background rows are built through the constructor and reuse the text styles of base, which
    // keeps the text facet equal.
    const Row rows[] = {
        {"theme", base->copyWith({.themeId = u"t2"_qs}), {Facet::links}},
        {"colour map", base->copyWith({.colorMap = swappedText()}), {Facet::appearance}},
        {"children", base->copyWith({.children = QStringList{}}), {Facet::children}},
        {"layouts", base->copyWith({.layoutIds = QStringList{u"l1"_qs, u"l2"_qs}}), {Facet::children}},
        {"text styles", base->copyWith({.textStyles = MasterTextStyles{{TextStyleRole::body, levelsWithDefault(2000)}}}),
         {Facet::text}},
        {"text style roles",
         base->copyWith({.textStyles = MasterTextStyles{{TextStyleRole::other, levelsWithDefault(1800)}}}),
         {Facet::text}},
        {"name", makeRef<Master>(u"m1"_qs, u"B"_qs, u"t1"_qs, ColorMap(), nullptr, QStringList{u"o1"_qs},
                                 QStringList{u"l1"_qs}, base->textStyles()),
         {Facet::naming}},
        {"background", makeRef<Master>(u"m1"_qs, u"A"_qs, u"t1"_qs, ColorMap(), NoFill::instance(),
                                       QStringList{u"o1"_qs}, QStringList{u"l1"_qs}, base->textStyles()),
         {Facet::appearance}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(differingFacets(*base, *row.other), row.facets) << row.what;
    // Text styles compare by content.
    EXPECT_EQ(*base, *base->copyWith({.textStyles = MasterTextStyles{{TextStyleRole::body, levelsWithDefault(1800)}}}));
    EXPECT_EQ(base->toString(), u"Master(m1 \"A\")"_qs);
}

} // namespace master_layout_test
