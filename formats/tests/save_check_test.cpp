/*
 * Runs SaveCheck::compare and SaveCheck::run on pairs of small in-memory decks, one standing for
 * what was to be saved and the other for what was read back. deck() builds both sides with the
 * same ids, taking its objects from shapes() or oneObject() and an optional change to each slide,
 * so a pair differs just where the test makes it differ. Most tests pin the exact Portuguese
 * mismatch lines. The last two go through run(), which gets the read-back deck from a callback and
 * throws SaveCheckMismatch; the marker setting it consults is shared by the whole process, so the
 * test that changes it also resets it.
 */
#include "formats/actor/save_check.h"
#include "formats/tests/package_builder.h"
#include "model/chart/chart_model.h"
#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace save_check_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;
namespace fx = pellavo::formats::testing;

namespace {

// The paragraph key is fixed at 1, so two bodies built here differ in their text alone.
Ref<TextBody> textOf(const QString& text)
{
    auto attrs = ParagraphAttrs::defaults()->copyWith({.key = 1});
    return TextBody::empty()->copyWith(
        {.content = TextContent::make({Paragraph::make(std::move(attrs), {TextRun::make(text, RunProps::empty())})})});
}

// A deck of slides s1..sN, each holding the given objects (built per slide).
Presentation deck(int slides, const std::function<std::vector<EntityRef>(const QString& slideId, QStringList& children)>& objects,
                  const std::function<Ref<Slide>(Ref<Slide>)>& adjust = {})
{
    std::vector<EntityRef> entities;
    QStringList slideIds;
    for (int i = 1; i <= slides; ++i) {
        const QString id = QStringLiteral("s") + QString::number(i);
        slideIds.append(id);
        QStringList children;
        for (EntityRef& e : objects(id, children))
            entities.push_back(std::move(e));
        // `children` is complete here because the call to objects() filled it before the loop
        // above moved the first entity.
        Ref<Slide> slide = real::slide(id, QStringLiteral("l1"), children);
        // A default-constructed std::function is false, so without an adjustment the slide goes in
        // unchanged.
        entities.push_back(adjust ? adjust(slide) : slide);
    }
    // The root needs the full list of slide ids, so it is added after the loop.
    entities.push_back(real::root(slideIds, {QStringLiteral("m1")}));
    entities.push_back(real::theme(QStringLiteral("t1")));
    entities.push_back(real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}));
    entities.push_back(real::layout(QStringLiteral("l1"), QStringLiteral("m1")));
    return real::unchecked(entities);
}

// Object ids join the slide id and a counter: the second shape of slide 1 is "s1o1". Decks of
// different sizes therefore agree on the ids they share.
auto shapes(int count, const QString& text = QString())
{
    return [count, text](const QString& slideId, QStringList& children) {
        std::vector<EntityRef> out;
        for (int k = 0; k < count; ++k) {
            const QString id = slideId + QStringLiteral("o") + QString::number(k);
            children.append(id);
            // A null string, the default, gives a shape with no text body at all. A string of
            // blanks is not null and gives a body holding those blanks.
            out.push_back(real::shape(id, slideId, text.isNull() ? nullptr : textOf(text)));
        }
        return out;
    };
}

// The second point is left without a value, and the names are the same on each call, so charts
// built with the same ids differ in `value` alone.
Ref<ChartObject> chartWith(const QString& id, const QString& parent, double value)
{
    ChartModel model;
    model.categories = {QStringLiteral(" Q1 "), QStringLiteral("Q2")};
    ChartSeries series;
    series.name = QStringLiteral("Vendas");
    series.values = {value, std::nullopt};
    model.series = {series};
    return makeRef<ChartObject>(id, real::baseIn(parent), makeRef<ChartModel>(model));
}

// The id handed to `make` is also recorded as the slide's child ("s1x" on slide 1), so the maker
// must build its object under that id.
auto oneObject(const std::function<EntityRef(const QString& id, const QString& parent)>& make)
{
    return [make](const QString& slideId, QStringList& children) {
        const QString id = slideId + QStringLiteral("x");
        children.append(id);
        return std::vector<EntityRef>{make(id, slideId)};
    };
}

} // namespace

// The shapes' texts differ too ("a" and "b"), yet one line is expected: with 3 objects against 2
// there is no sure pairing, and further lines would be noise.
TEST(SaveCheck, ObjectCountMismatchIsTheSlidesOnlyText)
{
    // The read-back slide also differs in notes and effects; none of it is reported.
    const Presentation expected = deck(1, shapes(3, QStringLiteral("a")), [](Ref<Slide> s) {
        return s->withNotes(textOf(QStringLiteral("notas")));
    });
    const Presentation back = deck(1, shapes(2, QStringLiteral("b")));
    EXPECT_EQ(SaveCheck::compare(expected, back), QStringList{QStringLiteral("slide 1: o número de objetos: 3 ≠ 2")});
}

TEST(SaveCheck, MatchingDeckPassesAndStopsAtSixMismatches)
{
    const Presentation a = deck(10, shapes(2, QStringLiteral("um")));
    EXPECT_TRUE(SaveCheck::compare(a, deck(10, shapes(2, QStringLiteral("um")))).isEmpty());

    // All 20 shapes differ, two on each slide, but the list ends at six. The sixth is (3 - 1) * 2
    // + 2, the second object of slide 3.
    const QStringList found = SaveCheck::compare(a, deck(10, shapes(2, QStringLiteral("dois"))));
    ASSERT_EQ(found.size(), 6);
    EXPECT_EQ(found[0], QStringLiteral("slide 1, objeto 1: o texto: um ≠ dois"));
    EXPECT_EQ(found[5], QStringLiteral("slide 3, objeto 2: o texto: um ≠ dois"));

    // The nine slides both decks have are equal, so the slide count is the single line.
    const QStringList counts = SaveCheck::compare(a, deck(9, shapes(2, QStringLiteral("um"))));
    EXPECT_EQ(counts, QStringList{QStringLiteral("o número de slides: 10 ≠ 9")});
}

// Three blanks in a text body are compared with a shape that has no body; both count as empty.
TEST(SaveCheck, BlankTextEqualsNoText)
{
    EXPECT_TRUE(SaveCheck::compare(deck(1, shapes(1, QStringLiteral("   "))), deck(1, shapes(1))).isEmpty());
}

// At 100, a difference of 0.00005 passes and one of 0.0002 is reported, so the limit lies between
// the two. The message gives no values, just that the numbers differ.
TEST(SaveCheck, ChartValuesMatchWithinTheirTolerance)
{
    const auto chartDeck = [](double v) { return deck(1, oneObject([v](const QString& id, const QString& p) {
                                                          return EntityRef(chartWith(id, p, v));
                                                      })); };
    const Presentation expected = chartDeck(100);
    EXPECT_TRUE(SaveCheck::compare(expected, chartDeck(100.00005)).isEmpty());
    EXPECT_EQ(SaveCheck::compare(expected, chartDeck(100.0002)),
              QStringList{QStringLiteral("slide 1, objeto 1: os números do gráfico: os da memória ≠ outros")});
    // NaN is unequal even to itself, so two charts that both hold it still give a mismatch instead
    // of slipping through the tolerance.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SaveCheck::compare(chartDeck(nan), chartDeck(nan)).size(), 1);
}

TEST(SaveCheck, TablesCompareBySummary)
{
    // Builds a table of one cell; the sizes stay the same, and the cell's text is what varies.
    const auto tableDeck = [](const QString& cellText) {
        return deck(1, oneObject([cellText](const QString& id, const QString& p) {
                        TableCellData cell;
                        cell.body = textOf(cellText);
                        std::vector<std::vector<Ref<TableCellData>>> rows{{makeRef<TableCellData>(cell)}};
                        auto model = makeRef<TableModel>(std::vector<int64_t>{10}, std::vector<int64_t>{5}, rows);
                        return EntityRef(makeRef<TableObject>(id, real::baseIn(p), model));
                    }));
    };
    EXPECT_TRUE(SaveCheck::compare(tableDeck(QStringLiteral("a")), tableDeck(QStringLiteral("a"))).isEmpty());
    // The summary holds the dimensions, then the character U+0001, then the cell's text. That
    // separator appears in the message as it is.
    EXPECT_EQ(SaveCheck::compare(tableDeck(QStringLiteral("a")), tableDeck(QStringLiteral("b"))),
              QStringList{QStringLiteral("slide 1, objeto 1: a tabela: 1×1\u0001a ≠ 1×1\u0001b")});
}

// An empty group is accepted in place of a diagram of kind "radial-own", but in place of a "list"
// diagram it is a change of type.
TEST(SaveCheck, DiagramOfAnOwnKindMayComeBackAsAGroup)
{
    const auto diagramDeck = [](const QString& kind) {
        return deck(1, oneObject([kind](const QString& id, const QString& p) {
                        return EntityRef(makeRef<DiagramObject>(id, real::baseIn(p), kind, DiagramItems{},
                                                                DiagramOptions{}, QStringList{}, EmuRect{0, 0, 1, 1}));
                    }));
    };
    const Presentation groupBack = deck(1, oneObject([](const QString& id, const QString& p) {
                                            return EntityRef(real::group(id, p, {}));
                                        }));
    EXPECT_TRUE(SaveCheck::compare(diagramDeck(QStringLiteral("radial-own")), groupBack).isEmpty());
    EXPECT_EQ(SaveCheck::compare(diagramDeck(QStringLiteral("list")), groupBack),
              QStringList{QStringLiteral("slide 1, objeto 1: o tipo: ObjectType.diagram ≠ ObjectType.group")});
}

TEST(SaveCheck, EffectsTransitionsAndNotesAreCompared)
{
    // The slide has one shape whose two paragraphs carry the keys 7 and 9. `first` is used as both
    // ends of the effect's paragraph range. The shape's id and the effect's target are both built
    // as slide id plus "t" and must stay alike.
    const auto withEffects = [](std::optional<int> first) {
        return deck(1, [](const QString& slideId, QStringList& children) {
                        const QString id = slideId + QStringLiteral("t");
                        children.append(id);
                        return std::vector<EntityRef>{real::shape(id, slideId, real::textWithKeys({7, 9}))};
                    },
                    [first](Ref<Slide> s) {
                        return s->copyWith({.timeline = makeRef<AnimationTimeline>(AnimationTimeline{
                                                {real::effect(QStringLiteral("e1"), s->id() + QStringLiteral("t"),
                                                              first, first)},
                                                {}})});
                    });
    };
    // Paragraphs are reported by position, not by key: key 9 is the second one, so the range reads
    // 1-1. An effect without a range shows a dash for each end, joined by a third.
    EXPECT_EQ(SaveCheck::compare(withEffects(9), withEffects(std::nullopt)),
              QStringList{QStringLiteral("slide 1: os efeitos: 0:1-1 ≠ 0:---")});
    // Key 4 belongs to no paragraph and gives position -1 at both ends, hence "-1--1".
    EXPECT_EQ(SaveCheck::compare(withEffects(9), withEffects(4)),
              QStringList{QStringLiteral("slide 1: os efeitos: 0:1-1 ≠ 0:-1--1")});

    // With no type the slide is returned untouched, which is reported as "none".
    const auto withTransition = [](std::optional<QString> type) {
        return deck(1, shapes(0), [type](Ref<Slide> s) {
            if (!type)
                return s;
            DeckTransition t;
            t.type = *type;
            return s->copyWith({.transition = std::optional<DeckTransition>(t)});
        });
    };
    EXPECT_EQ(SaveCheck::compare(withTransition(QStringLiteral("fade")), withTransition(std::nullopt)),
              QStringList{QStringLiteral("slide 1: a transição: fade ≠ none")});
    // A transition of type "file" compares equal to no transition, unlike "fade" above.
    EXPECT_TRUE(SaveCheck::compare(withTransition(QStringLiteral("file")), withTransition(std::nullopt)).isEmpty());

    // Missing notes read as empty text, so nothing follows the sign in the message.
    const Presentation noted = deck(1, shapes(0), [](Ref<Slide> s) { return s->withNotes(textOf(QStringLiteral("n"))); });
    EXPECT_EQ(SaveCheck::compare(noted, deck(1, shapes(0))), QStringList{QStringLiteral("slide 1: as notas: n ≠ ")});
}

// The places left out are zero-based and refer to the expected deck. The slides read back fill the
// remaining places in order: with {1} left out, the second one read back is compared with slide 3.
TEST(SaveCheck, SlidesLeftOutCountInTheirPlacesAndAreNotCompared)
{
    const Presentation expected = deck(3, shapes(2, QStringLiteral("um")));
    // Read back: two slides, the second of them with one shape too few.
    const Presentation back = deck(2, [](const QString& slideId, QStringList& children) {
        return shapes(slideId == u"s2" ? 1 : 2, QStringLiteral("um"))(slideId, children);
    });
    struct Case {
        std::vector<size_t> leftOut;
        QStringList mismatches;
    };
    // In the last row 2 slides read back plus 2 left out make 4, against 3 expected. The first one
    // read back then stands for slide 3 and matches, and the short one has no partner, so the
    // count is the single line.
    const std::vector<Case> cases{
        // The short slide stands in the third place: that is the one named.
        {{1}, {QStringLiteral("slide 3: o número de objetos: 2 ≠ 1")}},
        {{0}, {QStringLiteral("slide 3: o número de objetos: 2 ≠ 1")}},
        {{2}, {QStringLiteral("slide 2: o número de objetos: 2 ≠ 1")}},
        {{}, {QStringLiteral("o número de slides: 3 ≠ 2"), QStringLiteral("slide 2: o número de objetos: 2 ≠ 1")}},
        {{0, 1}, {QStringLiteral("o número de slides: 3 ≠ 4")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftOut.size());
        EXPECT_EQ(SaveCheck::compare(expected, back, c.leftOut), c.mismatches);
    }
}

TEST(SaveCheck, RunThrowsTheMismatchesOfTheReadBack)
{
    // The callbacks below ignore the package, so its contents have no part in the result.
    Package p = fx::openPackage(fx::pictureDeck());
    const Presentation expected = deck(1, shapes(3));
    const Presentation back = deck(1, shapes(2));
    try {
        SaveCheck::run(p, expected, [&](Package&) { return back; });
        // Reached when run() returns normally; without it a check that never throws would pass
        // this test.
        FAIL() << "a differing read-back passed";
    } catch (const SaveCheckMismatch& e) {
        EXPECT_EQ(e.mismatches(), QStringList{QStringLiteral("slide 1: o número de objetos: 3 ≠ 2")});
        // The text form gives the number of mismatches, not their wording.
        EXPECT_EQ(e.toString(), QStringLiteral("SaveCheckMismatch(1)"));
    }
    EXPECT_NO_THROW(SaveCheck::run(p, expected, [&](Package&) { return expected; }));
}

TEST(SaveCheck, ProofMarkerSkipsTheCheckOnlyInProofRuns)
{
    // The setting is off unless switched on, and it is static, so this also relies on earlier
    // tests in the process having left it off.
    EXPECT_FALSE(SaveCheck::honoursProofMarker());
    fx::FileSpecs files = fx::pictureDeck();
    files.push_back({QStringLiteral("pellavo-prova.json"), "{}"});
    Package package = fx::openPackage(files);
    const Presentation expected = deck(1, shapes(3));
    const Presentation back = deck(1, shapes(2));
    for (bool proof : {false, true}) {
        SaveCheck::setHonoursProofMarker(proof);
        // Tells a skipped check from one that ran: with the marker honoured, the read-back must
        // not even be called.
        bool read = false;
        const auto readBack = [&](Package&) {
            read = true;
            return back;
        };
        if (proof) {
            EXPECT_NO_THROW(SaveCheck::run(package, expected, readBack));
            EXPECT_FALSE(read);
        } else {
            EXPECT_THROW(SaveCheck::run(package, expected, readBack), SaveCheckMismatch);
            EXPECT_TRUE(read);
        }
    }
    // The setting outlives the test. The checks above are EXPECTs, which do not return on failure,
    // so this reset is reached after a failed one as well.
    SaveCheck::setHonoursProofMarker(false);
}

} // namespace save_check_test
