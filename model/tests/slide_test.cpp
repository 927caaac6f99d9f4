// Slides: copies that remove or keep optional fields, facet distinctions, the
// order of references, guide filtering and text forms.
#include "model/document/slide.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace slide_test {

using namespace pellavo::model;

namespace {

// Results come in facet number order, so expected lists must use that order too. Comparing the
// whole list also proves that no other facet changed.
std::vector<Facet> differingFacets(const Entity& a, const Entity& b)
{
    std::vector<Facet> out;
    for (int f = 0; f < kValueFacetCount; ++f)
        if (!a.facetEquals(Facet(f), b))
            out.push_back(Facet(f));
    return out;
}

// Records references exactly as they are reported, without sorting or removing repeats, so that
// tests can check both.
std::vector<std::pair<QString, RefKind>> refsOf(const Entity& e)
{
    std::vector<std::pair<QString, RefKind>> refs;
    e.forEachRef([&refs](const QString& id, RefKind kind) { refs.emplace_back(id, kind); });
    return refs;
}

// An absent styleId gives a paragraph that refers to no style. The paragraph has no runs, since
// the tests that use it look at references, not text.
Ref<Paragraph> styledParagraph(int key, std::optional<QString> styleId)
{
    return Paragraph::make(makeRef<ParagraphAttrs>(ParagraphAttrs{.styleId = std::move(styleId), .key = key}), {});
}

// Makes one paragraph per entry, with keys counting up from 1 so that they stay distinct even when
// two paragraphs share a style.
Ref<TextBody> notesWithStyles(std::vector<std::optional<QString>> styles)
{
    TextContent::ParagraphList paragraphs;
    int key = 1;
    for (auto& style : styles)
        paragraphs.push_back(styledParagraph(key++, std::move(style)));
    return makeRef<TextBody>(TextBody{.content = TextContent::make(std::move(paragraphs))});
}

// Makes one effect per target, with ids e1, e2 and so on. Ids come from the position, so a target
// listed twice still gets two separate effects.
Ref<AnimationTimeline> timelineOn(const QStringList& targets)
{
    std::vector<Effect> effects;
    int n = 0;
    for (const QString& target : targets) {
        Effect e;
        e.id = QStringLiteral("e") + QString::number(++n);
        e.target = {.objectId = target};
        e.preset = "fade";
        e.durationMs = 500;
        effects.push_back(std::move(e));
    }
    return makeRef<AnimationTimeline>(AnimationTimeline{std::move(effects)});
}

// Without a direction the field stays absent, so transitionOf("push") differs from push(), which
// sets "left". The facet table relies on that difference.
DeckTransition transitionOf(const QString& type, std::optional<QString> direction = std::nullopt)
{
    DeckTransition t;
    t.type = type;
    t.direction = std::move(direction);
    return t;
}

DeckTransition push()
{
    return transitionOf("push", QString("left"));
}

// Pairs text with a light slot and background with a dark one, the reverse of the usual mapping,
// so it can be told apart from ColorMap::standard().
ColorMap swappedMap()
{
    return ColorMap({{ThemeColorRole::text1, ThemeSlot::light1}, {ThemeColorRole::background1, ThemeSlot::dark1}});
}

// A slide with every optional field present.
Ref<Slide> fullSlide()
{
    // The false after the colour map is showMasterObjects, whose default is true. Using the other
    // value here lets the copy tests notice if it is lost. Each call builds new fills, bodies and
    // timelines, which the equality test depends on.
    return makeRef<Slide>("s1", "l1", "Intro", false, ColorFill::make(FixedColor::make(0x112233)), swappedMap(),
                          false, QStringList{"o1", "o2"}, TextBody::plain("Notas"), timelineOn({"o1"}), push(),
                          SlideFooter{.showSlideNumber = true});
}

// Positions are consecutive: guidesAt(true, 5, -5) gives vertical guides at -5 to -1.
std::vector<SlideGuide> guidesAt(bool vertical, int count, int64_t first = 0)
{
    std::vector<SlideGuide> guides;
    for (int i = 0; i < count; ++i)
        guides.push_back({vertical, first + i});
    return guides;
}

} // namespace

// ---- guides ----

TEST(SlideGuide, KeepValidKeepsTheFirst32OfEachOrientationInInputOrder)
{
    // Both orientations exceed the limit, with 40 vertical guides at 100 to 139 and 34 horizontal
    // ones at 500 to 533. A shared cap of 32 would keep about 16 of each.
    std::vector<SlideGuide> in;
    const auto vertical = guidesAt(true, 40, 100);
    const auto horizontal = guidesAt(false, 34, 500);
    // Interleave, so that the cap of one orientation cannot eat into the other.
    for (size_t i = 0; i < 40; ++i) {
        in.push_back(vertical[i]);
        if (i < horizontal.size())
            in.push_back(horizontal[i]);
    }
    // The height comes before the width in this call. All positions lie well inside both, so the
    // cap alone decides what is dropped.
    const auto kept = SlideGuide::keepValid(in, 6858000, 12192000);

    // Expects 64 guides, still alternating. Grouping the result by orientation would fail even
    // with the right guides in it.
    std::vector<SlideGuide> expected;
    for (size_t i = 0; i < 40; ++i) {
        if (i < 32)
            expected.push_back(vertical[i]);
        if (i < 32)
            expected.push_back(horizontal[i]);
    }
    EXPECT_EQ(kept, expected);
}

// A vertical guide is an x position and is limited by the width; a horizontal one is a y position
// and is limited by the height. Both ends of the range count as valid.
TEST(SlideGuide, KeepValidBoundsEachOrientationByItsOwnSide)
{
    const int64_t height = 6858000;
    const int64_t width = 12192000;
    struct Row {
        const char* what;
        SlideGuide guide;
        bool kept;
    };
    // The two rows that lie between height and width would give the opposite result if the two
    // sides were swapped.
    const std::vector<Row> rows{
        {"vertical at exactly the width", {true, width}, true},
        {"vertical just past the width", {true, width + 1}, false},
        {"horizontal at exactly the height", {false, height}, true},
        {"horizontal just past the height", {false, height + 1}, false},
        {"horizontal past the height but inside the width", {false, width}, false},
        {"vertical past the height but inside the width", {true, height + 1}, true},
        {"at zero", {true, 0}, true},
        {"vertical at -1", {true, -1}, false},
        {"horizontal at -1", {false, -1}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each guide is passed alone, so the cap of 32 cannot influence the outcome.
        const auto kept = SlideGuide::keepValid({row.guide}, height, width);
        EXPECT_EQ(kept.size(), row.kept ? 1u : 0u);
    }
    // Dropped guides do not count against the 32.
    auto in = guidesAt(true, 5, -5);
    // Five guides below zero come ahead of 32 valid ones at 10 to 41. If the dropped ones used up
    // places, just 27 of the valid ones would be left.
    const auto valid = guidesAt(true, 32, 10);
    in.insert(in.end(), valid.begin(), valid.end());
    EXPECT_EQ(SlideGuide::keepValid(in, height, width), valid);
    EXPECT_TRUE(SlideGuide::keepValid({}, height, width).empty());
}

TEST(SlideGuide, TextFormNamesTheAxis)
{
    EXPECT_EQ((SlideGuide{true, 914400}).toString(), "SlideGuide(x = 914400)");
    EXPECT_EQ((SlideGuide{false, 0}).toString(), "SlideGuide(y = 0)");
    // The same position on another axis is a different guide. For hashes, the test asks just that
    // equal guides agree.
    EXPECT_NE((SlideGuide{true, 5}), (SlideGuide{false, 5}));
    EXPECT_EQ((SlideGuide{true, 5}).hash(), (SlideGuide{true, 5}).hash());
}

// ---- footer ----

TEST(SlideFooter, DefaultShowsNothingAndEveryFieldCounts)
{
    const SlideFooter none;
    EXPECT_FALSE(none.showFooter || none.showDate || none.showSlideNumber);
    EXPECT_TRUE(none.footerText.isEmpty());
    EXPECT_FALSE(none.fixedDate);
    EXPECT_EQ(none.toString(), "SlideFooter()");

    // Each entry sets a single field, so a field left out of the comparison would make its entry
    // equal to the default. The last one matters most: a fixed date that is present but empty is
    // not the same as no fixed date.
    const std::vector<SlideFooter> others{
        {.showFooter = true}, {.showDate = true}, {.showSlideNumber = true}, {.footerText = "x"},
        {.fixedDate = QString("")},
    };
    for (const SlideFooter& f : others)
        EXPECT_NE(none, f) << f.toString().toStdString();
    const SlideFooter full{true, true, true, "Empresa", QString("1/2/2025")};
    EXPECT_EQ(full, (SlideFooter{true, true, true, "Empresa", QString("1/2/2025")}));
    EXPECT_EQ(full.hash(), (SlideFooter{true, true, true, "Empresa", QString("1/2/2025")}).hash());
    // Switches appear as words and texts in quotes, and parts that are off or absent are left out,
    // as the empty form above shows.
    EXPECT_EQ(full.toString(), "SlideFooter(rodapé, data, número, \"Empresa\", data fixa \"1/2/2025\")");
}

// ---- construction and copies ----

TEST(Slide, DefaultsAreAPlainVisibleSlideWithTheEmptyTimeline)
{
    const Slide s("s1", "l1");
    EXPECT_EQ(s.layoutId(), "l1");
    EXPECT_TRUE(s.name().isEmpty());
    EXPECT_FALSE(s.hidden());
    EXPECT_FALSE(s.background());
    EXPECT_FALSE(s.colorMapOverride());
    EXPECT_TRUE(s.showMasterObjects());
    EXPECT_TRUE(s.children().isEmpty());
    EXPECT_FALSE(s.notes());
    EXPECT_EQ(s.timeline(), AnimationTimeline::empty());
    EXPECT_FALSE(s.transition());
    EXPECT_EQ(s.footer(), SlideFooter{});
    EXPECT_TRUE(s.extras().isEmpty());

    // An explicit null timeline is replaced by the shared empty one, so readers of timeline() need
    // no null check after this constructor. Notes and background, by contrast, may be null.
    const Slide nullTimeline("s1", "l1", {}, false, nullptr, std::nullopt, true, {}, nullptr, nullptr);
    EXPECT_EQ(nullTimeline.timeline(), AnimationTimeline::empty());
}

// copyWith has to tell a field that was not mentioned, which is kept, from one given as null or as
// an empty optional, which is removed.
TEST(Slide, CopyWithRemovesAbsentFieldsOnlyWhenAskedTo)
{
    const auto s = fullSlide();

    const auto unchanged = s->copyWith({.name = "Outro"});
    // The fill and notes are compared as references, so the copy shares them with the original
    // instead of cloning them.
    EXPECT_EQ(unchanged->background(), s->background());
    EXPECT_EQ(unchanged->colorMapOverride(), s->colorMapOverride());
    EXPECT_EQ(unchanged->notes(), s->notes());
    EXPECT_EQ(unchanged->transition(), s->transition());
    EXPECT_EQ(unchanged->name(), "Outro");

    // The colour map and the transition are held by value, so their removal is asked for with a
    // typed empty optional rather than a null pointer.
    const auto cleared = s->copyWith({.background = nullptr,
                                      .colorMapOverride = std::optional<ColorMap>(),
                                      .notes = nullptr,
                                      .transition = std::optional<DeckTransition>()});
    EXPECT_FALSE(cleared->background());
    EXPECT_FALSE(cleared->colorMapOverride());
    EXPECT_FALSE(cleared->notes());
    EXPECT_FALSE(cleared->transition());
    // Four cleared fields give three facets, because background and colour map override both
    // belong to appearance.
    EXPECT_EQ(differingFacets(*s, *cleared),
              (std::vector<Facet>{Facet::appearance, Facet::text, Facet::transition}));

    // Clearing one of the two appearance fields leaves the other.
    const auto noBackground = s->copyWith({.background = nullptr});
    EXPECT_FALSE(noBackground->background());
    EXPECT_EQ(noBackground->colorMapOverride(), swappedMap());
}

TEST(Slide, CopyWithReplacesEveryGivenFieldAndCarriesShowMasterObjects)
{
    const auto s = fullSlide();
    const Ref<Fill> picture = PictureFill::make("pic");
    const auto timeline = timelineOn({"o3"});
    const auto notes = TextBody::plain("Outras");
    // Every value given here differs from the one in fullSlide, so a field that was ignored would
    // keep its old value and fail its check below.
    const auto c = s->copyWith({.background = picture,
                                .children = QStringList{"o3"},
                                .colorMapOverride = ColorMap::standard(),
                                .footer = SlideFooter{.showDate = true},
                                .hidden = true,
                                .id = "s9",
                                .layoutId = "l2",
                                .name = "Fim",
                                .notes = notes,
                                .timeline = timeline,
                                .transition = transitionOf("fade")});
    EXPECT_EQ(c->id(), "s9");
    EXPECT_EQ(c->layoutId(), "l2");
    EXPECT_EQ(c->name(), "Fim");
    EXPECT_TRUE(c->hidden());
    EXPECT_EQ(c->background(), picture);
    EXPECT_EQ(c->colorMapOverride(), ColorMap::standard());
    EXPECT_FALSE(c->showMasterObjects()); // carried over
    EXPECT_EQ(c->children(), QStringList{"o3"});
    EXPECT_EQ(c->notes(), notes);
    EXPECT_EQ(c->timeline(), timeline);
    EXPECT_EQ(c->transition(), transitionOf("fade"));
    EXPECT_EQ(c->footer(), SlideFooter{.showDate = true});

    // An empty argument still creates a new slide: the references differ while the slides they
    // point to are equal.
    const auto copy = s->copyWith({});
    EXPECT_NE(copy, s);
    EXPECT_EQ(*copy, *s);
}

TEST(Slide, WithChildrenAndWithNotesReplaceOnlyTheirField)
{
    const auto s = fullSlide();
    // The same two ids in another order count as a change, since the order of children is part of
    // the slide's content.
    const auto reordered = s->withChildren({"o2", "o1"});
    EXPECT_EQ(reordered->children(), (QStringList{"o2", "o1"}));
    EXPECT_EQ(differingFacets(*s, *reordered), std::vector<Facet>{Facet::children});
    EXPECT_EQ(reordered->id(), "s1");

    const auto silent = s->withNotes(nullptr);
    EXPECT_FALSE(silent->notes());
    EXPECT_EQ(differingFacets(*s, *silent), std::vector<Facet>{Facet::text});
    const auto notes = TextBody::plain("Nova");
    // Notes can be put back on a slide that has none, and the body passed in is used as it is.
    EXPECT_EQ(silent->withNotes(notes)->notes(), notes);
}

// Reaches the slide through the general container interface, the way code that does not know the
// concrete type would.
TEST(Slide, ServesAsAnObjectContainer)
{
    const EntityRef s = fullSlide();
    const ObjectContainer* container = ObjectContainer::of(s);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->children(), (QStringList{"o1", "o2"}));

    const EntityRef moved = container->withChildren({"o2"});
    // withChildren on the interface returns a general entity, so the test casts it back to check
    // that the result is still a slide with its id and other fields intact.
    const auto slide = entityCast<Slide>(moved);
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->id(), "s1");
    EXPECT_EQ(slide->children(), QStringList{"o2"});
    EXPECT_EQ(differingFacets(*s, *slide), std::vector<Facet>{Facet::children});
}

// ---- facets and equality ----

TEST(Slide, EachFieldChangesOnlyItsFacet)
{
    const auto s = fullSlide();
    // Despite its name, this copy turns showMasterObjects on, from false in fullSlide to true. It
    // repeats the remaining arguments from the original so that nothing else differs.
    const Ref<Slide> hiddenMasters =
        makeRef<Slide>("s1", "l1", "Intro", false, s->background(), s->colorMapOverride(), true, s->children(),
                       s->notes(), s->timeline(), s->transition(), s->footer());
    struct Row {
        const char* what;
        Ref<Slide> changed;
        std::vector<Facet> facets;
    };
    // Several changes are as small as possible: the background colour moves by one unit, from
    // 0x112233 to 0x112234, and the transition merely loses its direction.
    const std::vector<Row> rows{
        {"layout", s->copyWith({.layoutId = "l2"}), {Facet::links}},
        {"name", s->copyWith({.name = ""}), {Facet::naming}},
        {"hidden", s->copyWith({.hidden = true}), {Facet::behavior}},
        {"show master objects", hiddenMasters, {Facet::behavior}},
        {"footer", s->copyWith({.footer = SlideFooter{}}), {Facet::behavior}},
        {"background", s->copyWith({.background = ColorFill::make(FixedColor::make(0x112234))}), {Facet::appearance}},
        {"colour map", s->copyWith({.colorMapOverride = ColorMap::standard()}), {Facet::appearance}},
        {"children", s->copyWith({.children = QStringList{"o2", "o1"}}), {Facet::children}},
        {"notes", s->copyWith({.notes = TextBody::plain("Notas!")}), {Facet::text}},
        {"timeline", s->copyWith({.timeline = timelineOn({"o2"})}), {Facet::animation}},
        {"transition", s->copyWith({.transition = transitionOf("push")}), {Facet::transition}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(differingFacets(*s, *row.changed), row.facets);
        EXPECT_FALSE(*s == *row.changed);
        // The hash stays the same for every change in the table while equality does not. Equal
        // hashes therefore do not mean equal slides, and a hash cannot be used to detect an edit.
        EXPECT_EQ(s->hash(), row.changed->hash());
    }
}

TEST(Slide, EqualContentInOtherObjectsCompareEqual)
{
    const auto a = fullSlide();
    const auto b = fullSlide(); // new fills, bodies and timelines, equal by value
    // Comparing references tests identity, so the two fills differ here although they have the
    // same colour. Comparing the slides themselves goes by value.
    EXPECT_NE(a->background(), b->background());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), b->hash());
    // A differently-named entity of the same content is another entity.
    EXPECT_FALSE(*a == *a->copyWith({.id = "s2"}));
}

// ---- references ----

TEST(Slide, ReportsLayoutChildrenBackgroundNotesStylesAndTargetsInOrder)
{
    // Styles are reported once per paragraph that names one, so st1 appears twice and the unstyled
    // paragraph adds nothing. Targets o2, o1, o2 shrink to o2, o1, in order of first appearance
    // rather than sorted.
    const Slide s("s1", "l1", "", false, PictureFill::make("bg"), std::nullopt, true, {"o1", "o2"},
                  notesWithStyles({QString("st1"), std::nullopt, QString("st2"), QString("st1")}),
                  timelineOn({"o2", "o1", "o2"}));
    const std::vector<std::pair<QString, RefKind>> expected{
        {"l1", RefKind::layout}, {"o1", RefKind::child},  {"o2", RefKind::child},  {"bg", RefKind::media},
        {"st1", RefKind::style}, {"st2", RefKind::style}, {"st1", RefKind::style}, // repeats kept
        {"o2", RefKind::object}, {"o1", RefKind::object},                          // each target once
    };
    EXPECT_EQ(refsOf(s), expected);
}

TEST(Slide, ReportsNoMediaForOtherBackgroundsAndNoStylesWithoutNotes)
{
    const Slide colour("s1", "l1", "", false, ColorFill::make(FixedColor::make(0)));
    EXPECT_EQ(refsOf(colour), (std::vector<std::pair<QString, RefKind>>{{"l1", RefKind::layout}}));
    // A slide with no children, notes styles or picture still reports its layout, which is the
    // single reference counted here and below.
    const Slide none("s1", "l1", "", false, NoFill::instance());
    EXPECT_EQ(refsOf(none).size(), 1u);
    const Slide plainNotes("s1", "l1", "", false, nullptr, std::nullopt, true, {}, TextBody::plain("a\nb"));
    EXPECT_EQ(refsOf(plainNotes).size(), 1u);
}

// ---- text ----

TEST(Slide, TextFormQuotesTheNameOnlyWhenThereIsOne)
{
    EXPECT_EQ(fullSlide()->toString(), "Slide(s1 \"Intro\", 2 objetos)");
    EXPECT_EQ(Slide("s7", "l1").toString(), "Slide(s7, 0 objetos)");
    // The number follows the current children, not the original two, and an empty name drops the
    // quotes along with the name.
    EXPECT_EQ(fullSlide()->withChildren({"a", "b", "c"})->copyWith({.name = ""})->toString(),
              "Slide(s1, 3 objetos)");
}

} // namespace slide_test
