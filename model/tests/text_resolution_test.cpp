// Text resolution: the paragraph and run cascade, faces from the theme, hyperlink
// looks, body property limits, paragraph reuse and field texts.
#include "model/resolve/text_resolution.h"

#include "model/resolve/resolved_body.h"
#include "model/resolve/resolver.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace text_resolution_test {

using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// Each slot has its own value, so an expected rgb in a test names the slot it came from: 0x0B0B0B
// can only be the hyperlink colour and 0x101010 only dark 1. Keep the values distinct when
// changing them.
ThemeColors linkColors()
{
    return ThemeColors::fromValues({.dark1 = 0x101010,
                                    .light1 = 0xFFFFFF,
                                    .dark2 = 0x030303,
                                    .light2 = 0x040404,
                                    .accent1 = 0x050505,
                                    .accent2 = 0x060606,
                                    .accent3 = 0x070707,
                                    .accent4 = 0x080808,
                                    .accent5 = 0x090909,
                                    .accent6 = 0x0A0A0A,
                                    .hyperlink = 0x0B0B0B,
                                    .followedHyperlink = 0x0C0C0C});
}

// A slide s1 on layout l1 of master m1 whose theme has fonts and the colours above;
// masterBodyStyles become the master's text styles for role other.
Presentation deck(bool withTheme, Ref<TextLevels> masterOther = nullptr)
{
    // Role other is the one the tests below read back through resolveTextBody. With a null
    // masterOther the role stays unset, and the values under test come from the list style, the
    // paragraph, the run or the standard values.
    MasterTextStyles styles;
    if (masterOther)
        styles[TextStyleRole::other] = masterOther;
    // The master names theme t1 whether or not the theme is added below. With withTheme false, no
    // entity in the list has that id, which is how the tests reach the fallback without a theme.
    auto master = makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Mestre"), QStringLiteral("t1"), ColorMap{},
                                  nullptr, QStringList{}, QStringList{QStringLiteral("l1")}, styles);
    std::vector<EntityRef> entities{
        real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
        master,
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1")),
    };
    // The heading font has only a Latin name, while the body font has a different name for each
    // script. A resolved face therefore shows both which theme font and which script entry was
    // used.
    if (withTheme)
        entities.push_back(makeRef<DeckTheme>(
            QStringLiteral("t1"), QStringLiteral("Tema"), linkColors(), ThemeFontSpec{QStringLiteral("Head Sans")},
            ThemeFontSpec{QStringLiteral("Body Serif"), QStringLiteral("Body EA"), QStringLiteral("Body CS")},
            std::nullopt, std::vector<Ref<Fill>>{}, 0));
    return real::unchecked(entities);
}

// Takes its argument by value, so a test can pass a named local and the moved-from object is the
// copy, not the test's own variable.
Ref<RunProps> runProps(RunProps props)
{
    return makeRef<RunProps>(std::move(props));
}

// The level is stored as given, without a range check here, so a test can pass 12 or -3 and see
// how resolution handles it. The run defaults belong to the paragraph and rank between the list
// style and a run's own properties.
Ref<Paragraph> para(std::vector<Ref<TextRun>> runs, int level = 0, Ref<RunProps> runDefaults = RunProps::empty())
{
    ParagraphAttrs attrs;
    attrs.level = level;
    attrs.runDefaults = std::move(runDefaults);
    return Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), std::move(runs));
}

// Builds the body by position: properties, list style, content. A test that leaves out the last
// two arguments adds no settings of its own at body level, so the result shows what the
// paragraphs, the master and the standard values give.
Ref<TextBody> body(std::vector<Ref<Paragraph>> paragraphs, Ref<BodyProps> props = BodyProps::empty(),
                   Ref<TextLevels> listStyle = TextLevels::empty())
{
    return makeRef<TextBody>(TextBody{std::move(props), std::move(listStyle), TextContent::make(std::move(paragraphs))});
}

// Fills only the default level and leaves the list of numbered levels empty. The run properties
// are still expected at deeper levels: a paragraph at level 3 over a master style built here
// settles to that style's size.
Ref<TextLevels> levelsWithRun(RunProps run)
{
    TextLevels levels;
    levels.defaultLevel = makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), runProps(std::move(run))});
    return makeRef<TextLevels>(std::move(levels));
}

} // namespace

// Colour and underline are settled separately for a link. Run a sets neither and gets both from
// the link look, b keeps its red but is still underlined, c refuses the underline but still takes
// the link colour, and d has no link at all.
TEST(TextResolution, UrlRunTakesHyperlinkColourAndUnderlineUnlessItSetsThem)
{
    Resolver resolver(deck(true));
    const ObjectResolution context = resolver.resolutionForSlide(QStringLiteral("s1"));
    const LinkAction url = UrlLink{QStringLiteral("https://example.org")};

    RunProps plainLink;
    plainLink.link = url;
    RunProps colouredLink;
    colouredLink.link = url;
    colouredLink.color = FixedColor::make(0xFF0000);
    RunProps ownUnderline;
    ownUnderline.link = url;
    // An underline of none is a value that was set, unlike an underline left unset as in the two
    // runs above. The link look may fill in only the unset one.
    ownUnderline.underline = UnderlineStyle::none;
    const auto resolved = context.resolveTextBody(body({para({
        TextRun::make(QStringLiteral("a"), runProps(plainLink)),
        TextRun::make(QStringLiteral("b"), runProps(colouredLink)),
        TextRun::make(QStringLiteral("c"), runProps(ownUnderline)),
        TextRun::make(QStringLiteral("d"), RunProps::empty()),
    })}));
    const auto& runs = resolved->paragraphs.at(0)->runs;
    // Stops the test on a wrong count, because the indexing below does no bounds check.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0]->props->color->rgb, 0x0B0B0B);
    EXPECT_EQ(runs[0]->props->underline, UnderlineStyle::single);
    EXPECT_EQ(runs[0]->props->link, std::optional<LinkAction>(url));
    EXPECT_EQ(runs[1]->props->color->rgb, 0xFF0000);
    EXPECT_EQ(runs[1]->props->underline, UnderlineStyle::single);
    EXPECT_EQ(runs[2]->props->color->rgb, 0x0B0B0B);
    EXPECT_EQ(runs[2]->props->underline, UnderlineStyle::none);
    // Plain text: text 1 through the standard map (dark 1), not underlined.
    EXPECT_EQ(runs[3]->props->color->rgb, 0x101010);
    EXPECT_EQ(runs[3]->props->underline, UnderlineStyle::none);
    EXPECT_FALSE(runs[3]->props->link.has_value());
}

// The action sits in the same link field as a URL, so the link look has to depend on the kind of
// action and not merely on the field being filled. The run keeps dark 1 and no underline.
TEST(TextResolution, PreservedActionDoesNotLookLikeALink)
{
    Resolver resolver(deck(true));
    RunProps preserved;
    preserved.link = PreservedAction{};
    const auto resolved = resolver.resolutionForSlide(QStringLiteral("s1")).resolveTextBody(
        body({para({TextRun::make(QStringLiteral("x"), runProps(preserved))})}));
    const auto& run = *resolved->paragraphs.at(0)->runs.at(0)->props;
    EXPECT_EQ(run.color->rgb, 0x101010);
    EXPECT_EQ(run.underline, UnderlineStyle::none);
}

TEST(TextResolution, ThemeFontsGiveThemeFacesAndInterWithoutTheme)
{
    RunProps heading;
    // The Latin face asks for the heading font and the other two for the body font, so one run
    // shows that each script follows its own reference. The same text is then resolved against a
    // deck with the theme and one without.
    heading.latinFont = FontRef{ThemeFont{ThemeFontSlot::heading}};
    heading.eastAsianFont = FontRef{ThemeFont{ThemeFontSlot::body}};
    heading.complexFont = FontRef{ThemeFont{ThemeFontSlot::body}};
    const auto text = body({para({TextRun::make(QStringLiteral("h"), runProps(heading)),
                                  TextRun::make(QStringLiteral("b"), RunProps::empty())})});
    {
        Resolver resolver(deck(true));
        const auto resolved = resolver.resolutionForSlide(QStringLiteral("s1")).resolveTextBody(text);
        const auto& runs = resolved->paragraphs.at(0)->runs;
        EXPECT_EQ(runs[0]->props->latin, QStringLiteral("Head Sans"));
        // The reference stays available beside the resolved name, so the result still tells that
        // the face came from the theme's heading slot.
        EXPECT_EQ(runs[0]->props->latinRef, FontRef{ThemeFont{ThemeFontSlot::heading}});
        EXPECT_EQ(runs[0]->props->eastAsian, std::optional<QString>(QStringLiteral("Body EA")));
        EXPECT_EQ(runs[0]->props->complexScript, std::optional<QString>(QStringLiteral("Body CS")));
        // Inherited from the standard values: the body font, no other faces.
        EXPECT_EQ(runs[1]->props->latin, QStringLiteral("Body Serif"));
        // The theme's body font does name an East Asian face, but a run that never asks for one
        // gets no value rather than that name.
        EXPECT_FALSE(runs[1]->props->eastAsian.has_value());
    }
    {
        Resolver resolver(deck(false));
        const auto resolved = resolver.resolutionForSlide(QStringLiteral("s1")).resolveTextBody(text);
        const auto& run = *resolved->paragraphs.at(0)->runs.at(0)->props;
        // Without a theme the heading reference still has to end in a usable Latin name, while the
        // two other scripts are left without a value even though the run refers to them.
        EXPECT_EQ(run.latin, QStringLiteral("Inter"));
        EXPECT_FALSE(run.eastAsian.has_value());
        EXPECT_FALSE(run.complexScript.has_value());
    }
}

TEST(TextResolution, RunPropertiesFollowTheCascadeOrder)
{
    // The master sets everything and each closer layer overrides only part of it, so each result
    // shows which layer won. For the first run, size goes 4000, 3000, 2000, bold goes true, false,
    // italic goes true, false, and the face is set by the master alone.
    RunProps masterRun;
    masterRun.size = 4000;
    masterRun.bold = true;
    masterRun.italic = true;
    masterRun.latinFont = FontRef{NamedFont{QStringLiteral("Master Face")}};
    Resolver resolver(deck(true, levelsWithRun(masterRun)));
    const ObjectResolution context = resolver.resolutionForSlide(QStringLiteral("s1"));

    RunProps listRun;
    listRun.size = 3000;
    listRun.bold = false;
    RunProps defaults;
    defaults.size = 2000;
    RunProps own;
    own.italic = false;
    const auto resolved = context.resolveTextBody(
        body({para({TextRun::make(QStringLiteral("x"), runProps(own))}, 0, runProps(defaults)),
              para({TextRun::make(QStringLiteral("y"), RunProps::empty())})},
             BodyProps::empty(), levelsWithRun(listRun)));
    const auto& first = *resolved->paragraphs.at(0)->runs.at(0)->props;
    EXPECT_EQ(first.size, 2000);     // paragraph run defaults over the list style
    EXPECT_FALSE(first.bold);        // list style over the master
    EXPECT_FALSE(first.italic);      // the run's own
    EXPECT_EQ(first.latin, QStringLiteral("Master Face"));
    // This paragraph has no run defaults and its run sets nothing, so the cascade stops at the
    // list style: 3000 from the list, italic from the master.
    const auto& second = *resolved->paragraphs.at(1)->runs.at(0)->props;
    EXPECT_EQ(second.size, 3000);
    EXPECT_TRUE(second.italic);
    // The end of a paragraph has no run of its own and settles from the paragraph's layers, here
    // to the list style's size.
    EXPECT_EQ(resolved->paragraphs.at(1)->endProps->size, 3000);
}

// A body given no paragraphs still resolves to one without runs. Its end properties carry the
// cascaded size, so there is a look to read even where there is no text.
TEST(TextResolution, EmptyBodyHasOneParagraphWithCascadedEndLook)
{
    RunProps masterRun;
    masterRun.size = 4400;
    Resolver resolver(deck(true, levelsWithRun(masterRun)));
    const auto resolved =
        resolver.resolutionForSlide(QStringLiteral("s1")).resolveTextBody(body({}));
    ASSERT_EQ(resolved->paragraphs.size(), 1u);
    EXPECT_TRUE(resolved->paragraphs[0]->runs.empty());
    EXPECT_EQ(resolved->paragraphs[0]->endProps->size, 4400);
}

TEST(TextResolution, DecksResolvedInTurnKeepTheirOwnMasterAndDocumentFallbacks)
{
    // The fallbacks below the object's own styles are shared between bodies of one
    // deck; decks alive at the same time must never see each other's.
    RunProps large;
    large.size = 4000;
    RunProps small;
    small.size = 1000;
    small.bold = true;
    // The array keeps all four decks alive together. The first and last have equal styles but are
    // separate decks, and the third has neither a master style nor a theme.
    const Presentation decks[] = {deck(true, levelsWithRun(large)), deck(true, levelsWithRun(small)),
                                  deck(false), deck(true, levelsWithRun(large))};
    struct Expected {
        int size;
        bool bold;
        QString latin;
    };
    // The third row holds the standard values: size 1800, not bold, and Inter because no theme
    // supplies a body font.
    const Expected expected[] = {{4000, false, QStringLiteral("Body Serif")},
                                 {1000, true, QStringLiteral("Body Serif")},
                                 {1800, false, QStringLiteral("Inter")},
                                 {4000, false, QStringLiteral("Body Serif")}};
    // The second round comes back to each deck after the others have been resolved, for example to
    // the 4000 deck after the 1000 one. A fallback kept under the wrong deck would show up as
    // another row's values.
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < std::size(decks); ++i) {
            SCOPED_TRACE(i);
            // A new resolver for each step means that a value carried over from another deck could
            // only come from something that outlives a single resolver.
            Resolver resolver(decks[i]);
            const auto resolved = resolver.resolutionForSlide(QStringLiteral("s1"))
                                      .resolveTextBody(body({para({TextRun::make(QStringLiteral("x"), RunProps::empty())}, 3)}));
            const auto& run = *resolved->paragraphs.at(0)->runs.at(0)->props;
            EXPECT_EQ(run.size, expected[i].size);
            EXPECT_EQ(run.bold, expected[i].bold);
            EXPECT_EQ(run.latin, expected[i].latin);
        }
    }
}

// The nine sizes run from 1000 at level 0 to 1008 at level 8, so the size tells which level was
// picked. Level 12 ends at 8 and gives 1008, level -3 ends at 0 and gives 1000. The paragraphs
// have no runs, so the end properties are read.
TEST(TextResolution, LevelsAreClampedToTheNineLevels)
{
    TextLevels list;
    for (int i = 0; i < 9; ++i) {
        RunProps r;
        r.size = 1000 + i;
        list.levels.push_back(makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), runProps(r)}));
    }
    Resolver resolver(deck(true));
    const auto resolved = resolver.resolutionForSlide(QStringLiteral("s1")).resolveTextBody(
        body({para({}, 12), para({}, -3)}, BodyProps::empty(), makeRef<TextLevels>(list)));
    EXPECT_EQ(resolved->paragraphs.at(0)->endProps->size, 1008);
    EXPECT_EQ(resolved->paragraphs.at(1)->endProps->size, 1000);
}

// Sharing must depend on everything that affects the result. The first two paragraphs have equal
// settings and share, while the third differs only in its level and must not: level 0 gives 1100
// and level 1 gives 1200.
TEST(TextResolution, ParagraphsAndRunsOfTheSameSetsShareSettledPropertiesAndNoOthers)
{
    TextLevels list;
    for (int i = 0; i < 2; ++i) {
        RunProps r;
        r.size = 1100 + 100 * i;
        list.levels.push_back(makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), runProps(r)}));
    }
    RunProps bold;
    bold.bold = true;
    RunProps linked;
    linked.link = LinkAction{UrlLink{QStringLiteral("https://exemplo.pt")}};
    Resolver resolver(deck(true));
    const auto resolved = resolver.resolutionForSlide(QStringLiteral("s1")).resolveTextBody(
        body({para({TextRun::make(QStringLiteral("a"), RunProps::empty()), TextRun::make(QStringLiteral("b"), runProps(bold))}),
              para({TextRun::make(QStringLiteral("c"), RunProps::empty()), TextRun::make(QStringLiteral("d"), runProps(linked))}),
              para({TextRun::make(QStringLiteral("e"), RunProps::empty())}, 1)},
             BodyProps::empty(), makeRef<TextLevels>(list)));
    const ResolvedParagraph& first = *resolved->paragraphs.at(0);
    const ResolvedParagraph& second = *resolved->paragraphs.at(1);
    const ResolvedParagraph& deeper = *resolved->paragraphs.at(2);
    // The same paragraph set and the same run set: the very same settled objects.
    EXPECT_EQ(first.props, second.props);
    EXPECT_EQ(first.runs.at(0)->props, second.runs.at(0)->props);
    // A run that sets nothing settles to the same values as the paragraph end, so both hold one
    // object.
    EXPECT_EQ(first.runs.at(0)->props, first.endProps);
    EXPECT_EQ(first.runs.at(0)->props->size, 1100);
    // Another run set, another level: their own values.
    EXPECT_TRUE(first.runs.at(1)->props->bold);
    EXPECT_FALSE(first.runs.at(0)->props->bold);
    // Runs c and d sit in one paragraph and differ only in the link. The link and its underline
    // must stay with d and not reach the object that c shares with the first paragraph.
    EXPECT_TRUE(second.runs.at(1)->props->link.has_value());
    EXPECT_EQ(second.runs.at(1)->props->underline, UnderlineStyle::single);
    EXPECT_FALSE(second.runs.at(0)->props->link.has_value());
    EXPECT_EQ(deeper.runs.at(0)->props->size, 1200);
    EXPECT_EQ(deeper.endProps->size, 1200);
    EXPECT_EQ(first.endProps->size, 1100);
}

// The 80 runs all set nothing and only the paragraph defaults differ, from 1000 to 1079. If two
// sets were confused, a paragraph would show another's size, for instance 1000 where 1079 is
// expected.
TEST(TextResolution, BodyOfManyDifferentParagraphSetsSettlesEachOnItsOwn)
{
    std::vector<Ref<Paragraph>> paragraphs;
    for (int i = 0; i < 80; ++i) {
        RunProps defaults;
        defaults.size = 1000 + i;
        paragraphs.push_back(para({TextRun::make(QStringLiteral("x"), RunProps::empty())}, 0, runProps(defaults)));
    }
    Resolver resolver(deck(true));
    const auto resolved = resolver.resolutionForSlide(QStringLiteral("s1")).resolveTextBody(body(paragraphs));
    ASSERT_EQ(resolved->paragraphs.size(), paragraphs.size());
    for (int i = 0; i < 80; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(resolved->paragraphs[size_t(i)]->runs.at(0)->props->size, 1000 + i);
        EXPECT_EQ(resolved->paragraphs[size_t(i)]->endProps->size, 1000 + i);
    }
}

TEST(TextResolution, BodyPropertiesAreClampedAndDefaulted)
{
    struct Case {
        int columns;
        int64_t spacing;
        int expectedColumns;
        int64_t expectedSpacing;
    };
    // The cases lie below, above and inside the limits. Columns are held to 1 through 16 and
    // spacing to 0 through 50000000, so 40 becomes 16 and -5 becomes 0, while 3 and 1000 pass
    // unchanged.
    const Case cases[] = {{0, -5, 1, 0}, {40, 60000000, 16, 50000000}, {3, 1000, 3, 1000}};
    Resolver resolver(deck(true));
    const ObjectResolution context = resolver.resolutionForSlide(QStringLiteral("s1"));
    for (const Case& c : cases) {
        BodyProps props;
        props.columns = c.columns;
        props.columnSpacing = c.spacing;
        const auto resolved = context.resolveTextBody(body({}, makeRef<BodyProps>(props)));
        EXPECT_EQ(resolved->props.columns, c.expectedColumns);
        EXPECT_EQ(resolved->props.columnSpacing, c.expectedSpacing);
        // The case sets neither the inset nor the anchor, so these two checks show the default
        // values and not the limits.
        EXPECT_EQ(resolved->props.insetLeft, 91440);
        EXPECT_EQ(resolved->props.anchor, TextAnchor::top);
    }
}

TEST(TextResolution, UnchangedParagraphsAreTakenOverFromThePreviousBody)
{
    Resolver resolver(deck(true));
    const ObjectResolution context = resolver.resolutionForSlide(QStringLiteral("s1"));
    // Both bodies hold this same paragraph object. Building an equal one for the second body would
    // test something else, as the reuse checked here is for a paragraph that was not replaced.
    const auto kept = para({TextRun::make(QStringLiteral("kept"), RunProps::empty())});
    // The first call has no earlier body and passes null. The second passes the first result, with
    // the same context and role, so the only difference is the last paragraph.
    const auto before = TextResolution::resolveBody(
        context, body({kept, para({TextRun::make(QStringLiteral("old"), RunProps::empty())})}), {}, {},
        TextStyleRole::other, nullptr);
    const auto after = TextResolution::resolveBody(
        context, body({kept, para({TextRun::make(QStringLiteral("new"), RunProps::empty())})}), {}, {},
        TextStyleRole::other, before);
    EXPECT_EQ(after->paragraphs.at(0).get(), before->paragraphs.at(0).get());
    // The second paragraph has the same position and equal properties in both bodies but other
    // text, so position alone must not decide what is taken over.
    EXPECT_NE(after->paragraphs.at(1).get(), before->paragraphs.at(1).get());
    EXPECT_EQ(after->paragraphs.at(1)->runs.at(0)->text, QStringLiteral("new"));
}

TEST(TextResolution, FieldRunsShowTheTextGivenForTheirKind)
{
    Resolver resolver(deck(true));
    const ObjectResolution context = resolver.resolutionForSlide(QStringLiteral("s1"));
    RunProps number;
    number.field = FieldKind::slideNumber;
    RunProps date;
    date.field = FieldKind::dateTime;
    const auto plain = para({TextRun::make(QStringLiteral("plain"), RunProps::empty())});
    // Field runs store U+FFFC, the object replacement character, as a placeholder. Resolving the
    // body leaves it in place and records the field kind in the run's properties. The text comes
    // later, from fillFields.
    const auto resolved = context.resolveTextBody(
        body({plain, para({TextRun::make(QStringLiteral("Slide "), RunProps::empty()),
                           TextRun::make(QString(QChar(0xFFFC)), runProps(number)),
                           TextRun::make(QString(QChar(0xFFFC)), runProps(date))})}));
    ASSERT_TRUE(resolved->hasFields());
    EXPECT_EQ(resolved->paragraphs[1]->runs[1]->props->field, std::optional(FieldKind::slideNumber));

    // The callback is given a field kind and returns its text, or nullopt when it has none. Here
    // the slide number becomes 7 and the date gets no text.
    const auto filled = ResolvedBody::fillFields(resolved, [](FieldKind kind) -> std::optional<QString> {
        if (kind == FieldKind::slideNumber)
            return QStringLiteral("7");
        return std::nullopt;
    });
    ASSERT_NE(filled.get(), resolved.get());
    // Only what contains a field is replaced. The plain paragraph, the run before the number and
    // the end properties are the same objects as in the resolved body, which keeps a filled copy
    // small.
    EXPECT_EQ(filled->paragraphs[0].get(), resolved->paragraphs[0].get());
    const auto& runs = filled->paragraphs[1]->runs;
    EXPECT_EQ(runs[0].get(), resolved->paragraphs[1]->runs[0].get());
    EXPECT_EQ(runs[1]->text, QStringLiteral("7"));
    // A kind without text shows as empty, so the placeholder character does not remain visible.
    EXPECT_EQ(runs[2]->text, QString());
    EXPECT_EQ(filled->paragraphs[1]->endProps.get(), resolved->paragraphs[1]->endProps.get());
    // The stored body is untouched.
    EXPECT_EQ(resolved->paragraphs[1]->runs[1]->text, QString(QChar(0xFFFC)));

    const auto noFields = context.resolveTextBody(body({plain}));
    EXPECT_FALSE(noFields->hasFields());
    // A body without fields comes back as the very same object, and no callback is needed for it.
    EXPECT_EQ(ResolvedBody::fillFields(noFields, nullptr).get(), noFields.get());
}

TEST(TextResolution, ShapeTextIsResolvedIntoTheObject)
{
    RunProps masterRun;
    masterRun.size = 3200;
    auto p = deck(true, levelsWithRun(masterRun));
    ObjectBase base = real::baseIn(QStringLiteral("s1"));
    auto box = makeRef<ShapeObject>(QStringLiteral("box"), std::move(base),
                                    PresetGeometry::make(QStringLiteral("rect")),
                                    body({para({TextRun::make(QStringLiteral("hi"), RunProps::empty())})}));
    // The slide is built again under the same id, now listing the box, and is put over the one
    // from deck. The box has to be in the store as well, since the slide refers to it only by id.
    auto slide = real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {QStringLiteral("box")});
    p = Presentation(p.store().put(QStringLiteral("box"), box).put(QStringLiteral("s1"), slide));
    // The resolver is created after p has been replaced, so it works on the presentation that
    // contains the box.
    Resolver resolver(p);
    const auto resolved = resolver.resolveObject(QStringLiteral("box"));
    ASSERT_TRUE(resolved->body);
    // Neither the run, the paragraph nor the body sets a size, so 3200 can only have come from the
    // master's style for role other, this time through resolveObject instead of a direct call for
    // the text.
    EXPECT_EQ(resolved->body->paragraphs.at(0)->runs.at(0)->props->size, 3200);
}

} // namespace text_resolution_test
