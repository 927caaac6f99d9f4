// The theme editor's edit and its live contrast check: colours resolved through
// the theme and colour map, text sizes deciding the requirement, and backgrounds of
// one colour, a gradient or a picture.
#include "core/master_edit/theme_edit.h"

#include "core/a11y_check/accessibility_check.h"

#include "core/themes/app_themes.h"

#include "model/document/document_state.h"
#include "model/objects/master.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/tests/real_deck.h"
#include "model/theme/deck_theme.h"

#include <gtest/gtest.h>

namespace theme_edit_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::ContrastIssue;
using pellavo::core::ThemeContrast;
using pellavo::core::ThemeEdit;

namespace {

// A placeholder whose first paragraph's own character look is the given one, while
// its run says something else (the check reads the paragraph, not the runs).
Ref<ShapeObject> textHolder(const QString& id, const QString& parentId, PlaceholderRole role, Ref<ColorValue> color,
                            int size, bool bold = false, bool hidden = false)
{
    ObjectBase base = baseIn(parentId);
    base.placeholder = PlaceholderLink{role, 0};
    base.hidden = hidden;
    // Sizes are in hundredths of a point, so 4400 is 44 pt and 1750 is 17.5 pt.
    auto look = makeRef<RunProps>(RunProps{.size = size, .bold = bold, .color = std::move(color)});
    auto attrs = ParagraphAttrs::defaults()->copyWith({.key = 1, .runDefaults = look});
    // The run is black, which passes easily on white. A check that read runs would therefore miss
    // the failures that the paragraph colours are chosen to cause.
    auto run = TextRun::make(QStringLiteral("x"), makeRef<RunProps>(RunProps{.color = FixedColor::make(0x000000)}));
    return shapeWith(id, std::move(base),
                     TextBody::empty()->copyWith({.content = TextContent::make({Paragraph::make(attrs, {run})})}));
}

// The master id is fixed, so a deck that uses these layouts must call its master "m1". A null
// background leaves the layout without a fill of its own.
Ref<Layout> withBackground(const QString& id, Ref<Fill> background, const QStringList& children)
{
    return makeRef<Layout>(id, QStringLiteral("m1"), id, LayoutRole::other, std::move(background), std::nullopt, true,
                           children);
}

// The heading font carries a second name and the body font does not, so a test can tell whether
// changing the first name keeps the second.
Ref<DeckTheme> namedTheme(std::optional<ThemeFontSpec> heading = ThemeFontSpec{QStringLiteral("Serif"), QStringLiteral("Mincho")})
{
    return makeRef<DeckTheme>(QStringLiteral("t1"), QStringLiteral("Tema"), ThemeColors::office(), heading,
                              ThemeFontSpec{QStringLiteral("Sans")}, std::nullopt, std::vector<Ref<Fill>>{}, 0);
}

// One shared fill, built on first use and kept for the whole run, so the returned reference stays
// valid.
const Ref<Fill>& white()
{
    static const Ref<Fill> fill = ColorFill::make(FixedColor::make(0xFFFFFF));
    return fill;
}

} // namespace

// An edit starts from the values the master already has, and only what differs from them becomes
// an operation; with no difference there is no change at all.
TEST(ThemeEditChange, BlankValuesKeepTheThemeAndChangesAreOneStep)
{
    const Presentation p = Presentation::fromEntities(
        {root({}, {"m1"}), namedTheme(), master("m1", "t1", {"l1"}), withBackground("l1", nullptr, {})});
    const ThemeEdit start = ThemeEdit::forMaster(p, "m1");
    EXPECT_EQ(start.headingFont, "Serif");
    EXPECT_EQ(start.name, "Tema");
    EXPECT_FALSE(start.toChange(p, "m1"));
    // A space, an empty string and a tab all count as blank, so the edit equals the starting
    // values and yields no change.
    EXPECT_FALSE(start.copyWith({.bodyFont = QString(" "), .headingFont = QString(), .name = QString("\t")}).toChange(p, "m1"));
    EXPECT_TRUE(start.preview(p, "m1") == p);

    // The spaces around the values are trimmed before they are stored: " Mono " becomes "Mono" and
    // "  Novo  " becomes "Novo".
    const ThemeEdit edit = start.copyWith({.headingFont = QStringLiteral(" Mono "), .name = QStringLiteral("  Novo  ")});
    const auto change = edit.toChange(p, "m1");
    ASSERT_TRUE(change);
    EXPECT_EQ(change->name(), (ChangeName{EditName::editTheme}));
    const Presentation after = edit.preview(p, "m1");
    const auto theme = after.theme("t1");
    EXPECT_EQ(theme->name(), "Novo");
    // Only the first name of the heading font is replaced; "Mincho" survives the edit.
    EXPECT_EQ(theme->headingFont(), (ThemeFontSpec{QStringLiteral("Mono"), QStringLiteral("Mincho")}));
    EXPECT_EQ(theme->bodyFont()->latin, "Sans");

    // The background is set, then removed again; the theme step comes first.
    const ThemeEdit filled = edit.copyWith({.masterBackground = [] { return white(); }});
    const auto both = filled.toChange(p, "m1");
    ASSERT_TRUE(both);
    // Stops here if the count is wrong, because the next line indexes the operations.
    ASSERT_EQ(both->ops().size(), 2u);
    EXPECT_EQ(both->ops()[0].id, "t1");
    const Presentation withBackground = filled.preview(p, "m1");
    EXPECT_TRUE(fillEquals(withBackground.master("m1")->background(), white()));
    // The fill comes from a callable, so a null result can ask for removal, which is different
    // from not giving the field. The edit is read from the deck that already has the background.
    const auto removed = ThemeEdit::forMaster(withBackground, "m1")
                             .copyWith({.masterBackground = [] { return Ref<Fill>(); }})
                             .toChange(withBackground, "m1");
    ASSERT_TRUE(removed);
    // One operation is enough: the edit was started from the changed deck, so its font and name
    // already match the theme and only the background differs.
    EXPECT_EQ(removed->ops().size(), 1u);
    EXPECT_EQ(ThemeEdit::forMaster(withBackground, "m1").copyWith({.masterBackground = [] { return Ref<Fill>(); }})
                  .preview(withBackground, "m1").master("m1")->background(),
              nullptr);
}

// Each layout sets up one situation, and the expected list holds just the combinations that must
// fail. What is missing from that list matters as much, since the sizes of the two lists are
// compared.
TEST(ThemeContrastCheck, ResolvedColoursAgainstEachLayoutsBackground)
{
    const auto hexOf = [](int32_t rgb) { return FixedColor::make(rgb); };
    // #767676 on white is 4.54, #777777 4.48: a required 4.5 falls between them.
    const Ref<Fill> gradient = GradientFill::make(
        GradientKind::linear, {ColorStop{0.0, hexOf(0xFFFFFF)}, ColorStop{1.0, ThemeColor::make(ThemeColorRole::dark2)}});
    // White text on this picture must give no issue: the expected list has no entry for "lPic",
    // neither for its body nor for the hyperlink colour.
    const Ref<Fill> picture = makeRef<PictureFill>(QStringLiteral("i1"), PictureFillMode::stretch, ImageCrop{}, 1.0);
    const Presentation p = Presentation::fromEntities({
        root({}, {"m1"}),
        namedTheme(),
        master("m1", "t1", {"lWhite", "lGrad", "lPic", "lEmpty", "lLarge"}),
        media("i1"),
        // White 44 pt title on white (bold or not, it needs 3.0); 14 pt bold grey
        // passes, 14 pt regular fails; a hidden one and a plain shape are not read.
        withBackground("lWhite", white(), {"title", "bold14", "plain14", "hid", "deco"}),
        textHolder("title", "lWhite", PlaceholderRole::title, ThemeColor::make(ThemeColorRole::background1), 4400),
        textHolder("bold14", "lWhite", PlaceholderRole::body, hexOf(0x949494), 1400, true),
        textHolder("plain14", "lWhite", PlaceholderRole::subtitle, hexOf(0x777777), 1400),
        textHolder("hid", "lWhite", PlaceholderRole::footer, hexOf(0xFFFFFF), 1200, false, true),
        shape("deco", "lWhite", TextBody::plain(QStringLiteral("x"))),
        // Against both stops, the worse reported: black 12 pt on white and on dark2.
        withBackground("lGrad", gradient, {"body"}),
        textHolder("body", "lGrad", PlaceholderRole::body, hexOf(0x000000), 1200),
        withBackground("lPic", picture, {"white"}),
        textHolder("white", "lPic", PlaceholderRole::body, hexOf(0xFFFFFF), 1200),
        // No placeholders: still the hyperlink colour, once (the theme's own, here on
        // its own colour).
        withBackground("lEmpty", ColorFill::make(hexOf(0x0563C1)), {}),
        // Large text begins at 18 pt: there the same grey passes, at 17.5 pt it fails.
        withBackground("lLarge", white(), {"plain18", "plain175"}),
        textHolder("plain18", "lLarge", PlaceholderRole::body, hexOf(0x949494), 1800),
        textHolder("plain175", "lLarge", PlaceholderRole::subtitle, hexOf(0x949494), 1750),
    });
    const std::vector<ContrastIssue> issues = ThemeContrast::check(p, "m1");

    const ThemeColors& office = ThemeColors::office();
    // Expected ratios come from the same function the check is compared against, with text first
    // and background second, so the issues can be matched by plain equality instead of a
    // tolerance.
    const double onDark2 = pellavo::core::contrastRatio(*hexOf(0), *hexOf(office.rgbOf(ThemeSlot::dark2)));
    const double plain = pellavo::core::contrastRatio(*hexOf(0x777777), *hexOf(0xFFFFFF));
    const double linkOnDark2 = pellavo::core::contrastRatio(*hexOf(office.rgbOf(ThemeSlot::hyperlink)),
                                                            *hexOf(office.rgbOf(ThemeSlot::dark2)));
    const double grey = pellavo::core::contrastRatio(*hexOf(0x949494), *hexOf(0xFFFFFF));
    // These guards protect the fixture itself: if the office dark2 were light enough for black
    // text to reach 4.5, the gradient case would no longer be a failure.
    ASSERT_LT(onDark2, 4.5);
    // The grey has to lie between the two requirements, so that the same colour passes as large or
    // bold text, which needs 3.0, and fails at 17.5 pt, which needs 4.5.
    ASSERT_TRUE(grey >= 3.0 && grey < 4.5) << grey;
    EXPECT_NEAR(plain, 4.478, 0.001);
    // Each row gives the layout, the role, the ratio and the required ratio; an empty role stands
    // for the hyperlink colour. The title resolves to white on white, a ratio of 1.0, and so does
    // the link on "lEmpty", whose background is the link's own colour.
    std::vector<ContrastIssue> expected{
        {"lWhite", PlaceholderRole::title, 1.0, 3.0},
        {"lEmpty", std::nullopt, 1.0, 4.5},
        {"lGrad", PlaceholderRole::body, onDark2, 4.5},
        {"lGrad", std::nullopt, linkOnDark2, 4.5},
        {"lWhite", PlaceholderRole::subtitle, plain, 4.5},
        {"lLarge", PlaceholderRole::subtitle, grey, 4.5},
    };
    std::stable_sort(expected.begin(), expected.end(),
                     [](const ContrastIssue& a, const ContrastIssue& b) { return a.ratio < b.ratio; });
    ASSERT_EQ(issues.size(), expected.size()) << "a colour passed or failed against the wrong requirement (18 pt is large text)";
    // Each expected issue is searched for in any position, because two of them share the ratio 1.0
    // and their order is not what is tested here.
    for (const ContrastIssue& want : expected)
        EXPECT_NE(std::find(issues.begin(), issues.end(), want), issues.end())
            << want.layoutId.toStdString() << " " << want.ratio;
    // The worst ratio comes first. Starting at 1 gives each issue a predecessor to be compared
    // with.
    for (size_t i = 1; i < issues.size(); ++i)
        EXPECT_LE(issues[i - 1].ratio, issues[i].ratio);

}

// Guards the shipped themes: a new colour or text size that drops below its required contrast in
// either variant fails here, with the theme's id in the message.
TEST(ThemeContrastCheck, EveryLibraryThemeAndVariantFindsNothing)
{
    const auto themes = pellavo::core::AppThemes::create();
    ASSERT_TRUE(themes);
    int checked = 0;
    for (const auto& theme : themes->library().themes())
        for (const auto variant : {pellavo::core::ThemeVariant::light, pellavo::core::ThemeVariant::dark}) {
            // The slide size is in EMU, 914400 to the inch, so this is 13.33 by 7.5 inches, a 16:9
            // page.
            const Presentation deck =
                themes->newPresentation(QStringLiteral("pt_BR"), SlideSize{12192000, 6858000}, theme.id, variant);
            for (const auto& master : deck.masters()) {
                const auto issues = ThemeContrast::check(deck, master->id());
                // Issues are sorted by ratio, so the front one printed here is the worst of that
                // master.
                EXPECT_TRUE(issues.empty()) << theme.id.toStdString() << " " << int(variant) << ": "
                                            << (issues.empty() ? 0.0 : issues.front().ratio);
                ++checked;
            }
        }
    // Keeps the test from passing on an empty or shrunken library, where the loops would find
    // nothing because they checked little. With one master a deck, 12 means six themes in two
    // variants.
    EXPECT_GE(checked, 12);
}

} // namespace theme_edit_test
