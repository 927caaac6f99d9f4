/*
 * Tests the table of preset shapes and the parser that turns its line-based text into shape
 * definitions. A name leads to a text, the text is parsed into adjusts, guides, handles, sites, a
 * text rectangle and paths, and the parsed object is shared by later requests for that name. The
 * preset tests check the table as a whole and a few shapes in detail, then the parse tests feed
 * small hand-written texts, some malformed, straight to the parser. Formulas and coordinates stay
 * text throughout; nothing here evaluates them.
 */
#include "model/shapes/preset_shapes.h"
#include "model/shapes/shape_definition.h"
#include "model/base/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace preset_shapes_test {

using namespace pellavo::model;

namespace {

// One record per line, its first letter giving the type: a adjust, g guide, h handle, c site, r
// text rectangle, p path. The capital letters after a p line are that path's commands.
// RoundRectParsesToItsFields relies on the counts here: one a, seven g, one h, four c, one r and a
// path of nine commands.
const char* const kRoundRect = R"(a adj 16667
g a pin 0 adj 50000
g x1 */ ss a 100000
g x2 +- r 0 x1
g y2 +- b 0 x1
g il */ x1 29289 100000
g ir +- r 0 il
g ib +- b 0 il
h X adj 0 50000 - - - x1 t
c 3cd4 hc t
c cd2 l vc
c cd4 hc b
c 0 r vc
r il il ir ib
p - - norm 1
M l x1
A x1 x1 cd2 cd4
L x2 t
A x1 x1 3cd4 cd4
L r y2
A x1 x1 0 cd4
L x1 b
A x1 x1 cd4 cd4
Z
)";

// The handle line starts with "h P" where roundRect has "h X", which is what marks it as polar.
// Both rings are in one path, the inner one drawn with negative sweeps.
const char* const kDonut = R"(a adj 25000
g a pin 0 adj 50000
g dr */ ss a 100000
g iwd2 +- wd2 0 dr
g ihd2 +- hd2 0 dr
g idx cos wd2 2700000
g idy sin hd2 2700000
g il +- hc 0 idx
g ir +- hc idx 0
g it +- vc 0 idy
g ib +- vc idy 0
h P adj 0 50000 - - - dr vc
c 3cd4 hc t
c 3cd4 il it
c cd2 l vc
c cd4 il ib
c cd4 hc b
c cd4 ir ib
c 0 r vc
c 3cd4 ir it
r il it ir ib
p - - norm 1
M l vc
A wd2 hd2 cd2 cd4
A wd2 hd2 3cd4 cd4
A wd2 hd2 0 cd4
A wd2 hd2 cd4 cd4
Z
M dr vc
A iwd2 ihd2 cd2 -5400000
A iwd2 ihd2 cd4 -5400000
A iwd2 ihd2 0 -5400000
A iwd2 ihd2 3cd4 -5400000
Z
)";

// Three paths, each with a size of 6 by 6 instead of dashes: a filled one without stroke, then two
// stroked ones without fill.
const char* const kMagneticDisk = R"(g y3 */ h 5 6
c 3cd4 hc hd3
c 3cd4 hc t
c cd2 l vc
c cd4 hc b
c 0 r vc
r l hd3 r y3
p 6 6 norm 0
M 0 1
A 3 1 cd2 cd2
L 6 5
A 3 1 0 cd2
Z
p 6 6 none 1
M 6 1
A 3 1 0 cd2
p 6 6 none 1
M 0 1
A 3 1 cd2 cd2
L 6 5
A 3 1 0 cd2
Z
)";

// Returns the names in table order, so the expected lists must be written in that order too. The
// predicate is a plain function pointer, which accepts only lambdas without captures. Each name
// from names() must have a definition, since the result is dereferenced directly.
std::vector<QString> namesWhere(bool (*predicate)(const ShapeDefinition&))
{
    std::vector<QString> result;
    for (const QString& name : PresetShapes::names())
        if (predicate(*PresetShapes::definition(name)))
            result.push_back(name);
    return result;
}

std::vector<QString> qsList(std::initializer_list<const char*> names)
{
    std::vector<QString> result;
    for (const char* n : names)
        result.push_back(QString::fromLatin1(n));
    return result;
}

} // namespace

TEST(PresetShapes, QuotedDefinitionTextsAreVerbatim)
{
    // The comparison covers the whole text, including the newline after the last record, so
    // editing a preset means editing the copy above as well.
    EXPECT_EQ(PresetShapes::definitionText(u"roundRect"), QString::fromLatin1(kRoundRect));
    EXPECT_EQ(PresetShapes::definitionText(u"donut"), QString::fromLatin1(kDonut));
    EXPECT_EQ(PresetShapes::definitionText(u"flowChartMagneticDisk"), QString::fromLatin1(kMagneticDisk));
    EXPECT_EQ(PresetShapes::definitionText(u"noSuchShape"), std::nullopt);
}

TEST(PresetShapes, Has187NamesInAsciiOrderAboutThe127000CharactersOfText)
{
    const std::vector<QString> names = PresetShapes::names();
    ASSERT_EQ(names.size(), 187u);
    // Compares bytes, so capitals sort before small letters; a case-insensitive or locale-aware
    // sort would give another order.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const QString& a, const QString& b) { return a.toLatin1() < b.toLatin1(); }));
    EXPECT_EQ(names.front(), u"accentBorderCallout1"_qs);
    EXPECT_EQ(names.back(), u"wedgeRoundRectCallout"_qs);
    size_t characters = 0;
    for (const QString& name : names) {
        EXPECT_TRUE(PresetShapes::isPreset(name)) << name.toStdString();
        const QString text = *PresetShapes::definitionText(name);
        EXPECT_TRUE(text.endsWith(u'\n')) << name.toStdString();
        characters += size_t(text.size());
    }
    // A band rather than an exact total: it notices a large part of the text going missing without
    // failing on a small correction.
    EXPECT_GT(characters, 120000u);
    EXPECT_LT(characters, 135000u);
    // "noSmoking" sorts before "nonIsoscelesTrapezoid" in ASCII order.
    const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), QString::fromLatin1(n)); };
    // The names part at the third letter, where "S" has a lower code than "n". Both iterators come
    // from the same vector, so comparing them compares positions.
    EXPECT_LT(at("noSmoking"), at("nonIsoscelesTrapezoid"));
}

TEST(PresetShapes, CountsOfTextRectanglesSitesAndPolarHandles)
{
    EXPECT_EQ(namesWhere([](const ShapeDefinition& d) { return !d.textRect.has_value(); }),
              qsList({"chartPlus", "chartStar", "chartX", "line", "lineInv"}));
    EXPECT_EQ(namesWhere([](const ShapeDefinition& d) { return d.sites.empty(); }),
              qsList({"bentConnector2", "bentConnector3", "bentConnector4", "bentConnector5", "chartPlus", "chartStar",
                      "chartX", "curvedConnector2", "curvedConnector3", "curvedConnector4", "curvedConnector5",
                      "funnel", "straightConnector1"}));
    EXPECT_EQ(namesWhere([](const ShapeDefinition& d) {
                  return std::any_of(d.handles.begin(), d.handles.end(), [](const AdjustHandleDef& h) { return h.polar; });
              }),
              qsList({"arc", "blockArc", "chord", "circularArrow", "donut", "leftCircularArrow",
                      "leftRightCircularArrow", "mathNotEqual", "noSmoking", "pie"}));

    // Only paths that state a size add to the set. A dash leaves width or height empty, so
    // roundRect adds nothing, while flowChartMagneticDisk adds 6.
    std::set<int64_t> sizes;
    for (const QString& name : PresetShapes::names())
        for (const ShapePathDef& p : PresetShapes::definition(name)->paths) {
            if (p.width)
                sizes.insert(*p.width);
            if (p.height)
                sizes.insert(*p.height);
        }
    EXPECT_EQ(sizes, (std::set<int64_t>{1, 2, 5, 6, 8, 10, 20, 21600, 43200}));
}

TEST(PresetShapes, CalloutHandlesCarryTheFull32BitBounds)
{
    const auto callout = PresetShapes::definition(u"accentCallout1");
    ASSERT_TRUE(callout);
    // An assertion, not an expectation, because the lines below index into the list and would read
    // past its end if it were shorter.
    ASSERT_EQ(callout->handles.size(), 2u);
    // Bounds are kept as the text of the definition, so they are compared as strings and no
    // integer conversion can cut them.
    EXPECT_EQ(callout->handles[0].min1, u"-2147483647"_qs);
    EXPECT_EQ(callout->handles[0].max2, u"2147483647"_qs);
}

TEST(PresetShapes, RepeatedRequestsReturnTheSameInstance)
{
    const auto a = PresetShapes::definition(u"rect");
    ASSERT_TRUE(a);
    // Compares addresses, not contents: a second parse would give an equal definition but a
    // different object. The next check asks once with a QString and once with a literal, and both
    // must reach the same object.
    EXPECT_EQ(a.get(), PresetShapes::definition(u"rect").get());
    EXPECT_EQ(PresetShapes::definition(QStringLiteral("roundRect")).get(),
              PresetShapes::definition(u"roundRect").get());
    EXPECT_NE(a.get(), PresetShapes::definition(u"roundRect").get());
}

TEST(PresetShapes, ConcurrentFirstRequestsShareOneInstance)
{
    // "star32" is asked for nowhere else, so its slot is filled here for the first time.
    constexpr int kThreads = 8;
    // Sized before any worker starts and never resized, so each worker writes its own element
    // through the reference without a lock.
    std::vector<const ShapeDefinition*> seen(kThreads, nullptr);
    pellavo::model::WorkerPool threads(QStringLiteral("pellavo.test"));
    for (int i = 0; i < kThreads; ++i)
        threads.start([&seen, i] { seen[size_t(i)] = PresetShapes::definition(u"star32").get(); });
    // Must come before the results are read: it waits for all eight writes, and the workers hold a
    // reference to the local vector.
    threads.join();
    // Without this check, eight null results would agree with one another and the loop below would
    // pass.
    ASSERT_NE(seen[0], nullptr);
    for (const ShapeDefinition* d : seen)
        EXPECT_EQ(d, seen[0]);
}

TEST(PresetShapes, UnknownNamesAreNoPresets)
{
    // Near misses on purpose: lookup is exact, so a different capital, a trailing space or a
    // missing final digit is already another name. The name with a non-ASCII letter must be
    // refused as well, not fail in a conversion.
    for (const char16_t* name : {u"noSuchShape", u"", u"Rect", u"rect ", u"ret\u00e3ngulo", u"accentBorderCallout"}) {
        EXPECT_FALSE(PresetShapes::isPreset(name));
        EXPECT_EQ(PresetShapes::definition(name), nullptr);
        EXPECT_EQ(PresetShapes::definition(name), nullptr); // asking again changes nothing
    }
    EXPECT_FALSE(PresetShapes::isPreset(QString(200, u'a')));
}

TEST(PresetShapes, EllipseAndFlowChartConnectorAreEqual)
{
    const auto ellipse = PresetShapes::definition(u"ellipse");
    const auto connector = PresetShapes::definition(u"flowChartConnector");
    // Two names with the same content keep separate objects; only the comparison by value and the
    // hash treat them as one.
    EXPECT_NE(ellipse.get(), connector.get());
    EXPECT_EQ(*ellipse, *connector);
    EXPECT_EQ(ellipse->hash(), connector->hash());
}

TEST(PresetShapes, RoundRectParsesToItsFields)
{
    const auto d = PresetShapes::definition(u"roundRect");
    ASSERT_EQ(d->adjusts.size(), 1u);
    // The line "a adj 16667" gives only the number; the parser puts "val " in front so that an
    // adjust has a formula like any guide. adjustDefaults, checked at the end, turns it back into
    // the integer 16667.
    EXPECT_EQ(d->adjusts[0], (GuideDef{u"adj"_qs, u"val 16667"_qs}));
    EXPECT_EQ(d->guides.size(), 7u);
    ASSERT_EQ(d->handles.size(), 1u);
    // From "h X adj 0 50000 - - - x1 t": X gives polar false, adj with its minimum and maximum
    // fills the first group, the three dashes leave the second group empty, and x1 and t are the
    // position.
    EXPECT_EQ(d->handles[0], (AdjustHandleDef{false, u"adj"_qs, u"0"_qs, u"50000"_qs, std::nullopt, std::nullopt,
                                              std::nullopt, u"x1"_qs, u"t"_qs}));
    EXPECT_EQ(d->sites.size(), 4u);
    EXPECT_EQ(d->textRect, (TextRectDef{u"il"_qs, u"il"_qs, u"ir"_qs, u"ib"_qs}));
    ASSERT_EQ(d->paths.size(), 1u);
    EXPECT_EQ(d->paths[0].commands.size(), 9u);
    // Index 1 is the line "A x1 x1 cd2 cd4", right after the opening M. Its arguments remain names
    // and are not resolved to numbers.
    EXPECT_EQ(d->paths[0].commands[1], (PathCommandDef{PathCommandDefKind::arcTo, {u"x1"_qs, u"x1"_qs, u"cd2"_qs, u"cd4"_qs}}));
    EXPECT_EQ(d->paths[0].commands.back(), PathCommandDef::close());
    EXPECT_EQ(d->adjustDefaults(), (AdjustValues{{u"adj"_qs, 16667}}));
}

TEST(PresetShapes, DonutHandleIsPolarAndMagneticDiskPathsHaveTheirOwnSpace)
{
    const auto donut = PresetShapes::definition(u"donut");
    ASSERT_EQ(donut->handles.size(), 1u);
    EXPECT_TRUE(donut->handles[0].polar);
    EXPECT_EQ(donut->handles[0].ref1, u"adj"_qs);
    // The donut's handle changes a single adjust, so the second reference is a dash and must be
    // empty, not the text "-".
    EXPECT_EQ(donut->handles[0].ref2, std::nullopt);

    const auto disk = PresetShapes::definition(u"flowChartMagneticDisk");
    ASSERT_EQ(disk->paths.size(), 3u);
    EXPECT_EQ(disk->paths[0].width, 6);
    EXPECT_EQ(disk->paths[0].fill, PathFillMode::norm);
    EXPECT_FALSE(disk->paths[0].stroke);
    EXPECT_EQ(disk->paths[1].fill, PathFillMode::none);
    EXPECT_TRUE(disk->paths[1].stroke);
    // The second path is only "M 6 1" and one arc. A count of two shows that the next p line ended
    // it and that the third path's commands did not run into it.
    EXPECT_EQ(disk->paths[1].commands.size(), 2u);
}

TEST(ShapeDefinitionParse, PathLinesReadFillStrokeAndSize)
{
    // Each p line carries width, height, fill and stroke. An unknown fill falls back to norm, and
    // a size that is a dash or not a number is left empty. The stroke "yes" counts as on just like
    // "1", while "0" turns it off.
    const ShapeDefinition d = ShapeDefinition::parse(u"p 10 20 lightenLess 1\n"
                                                     "p - - noSuchFill 0\n"
                                                     "p 5 x darken yes\n"
                                                     "M 0 0\n");
    ASSERT_EQ(d.paths.size(), 3u);
    EXPECT_EQ(d.paths[0].width, 10);
    EXPECT_EQ(d.paths[0].height, 20);
    EXPECT_EQ(d.paths[0].fill, PathFillMode::lightenLess);
    EXPECT_TRUE(d.paths[0].stroke);
    EXPECT_TRUE(d.paths[0].commands.empty()); // a path followed directly by another is empty
    EXPECT_EQ(d.paths[1].width, std::nullopt);
    EXPECT_EQ(d.paths[1].fill, PathFillMode::norm);
    EXPECT_FALSE(d.paths[1].stroke);
    EXPECT_EQ(d.paths[2].height, std::nullopt); // not an integer
    EXPECT_TRUE(d.paths[2].stroke);
    EXPECT_EQ(d.paths[2].commands.size(), 1u);
}

TEST(ShapeDefinitionParse, CommandsBeforeTheFirstPathAndUnknownLinesAreDropped)
{
    // M, L and Z come before any p line and have no path to join, so they vanish, as do the blank
    // line and the unknown x record. The r lines belong to the shape, not to a path, and are
    // therefore read even there.
    const ShapeDefinition d = ShapeDefinition::parse(u"M 0 0\nL 1 1\nZ\n\nx whatever\nr l t r b\nr 1 2 3 4\n"
                                                     "p - - norm 1\nM l t\nA 1 2 3\nQ 1 2 3 4 5\n");
    ASSERT_EQ(d.paths.size(), 1u);
    ASSERT_EQ(d.paths[0].commands.size(), 3u);
    EXPECT_EQ(d.paths[0].commands[0].kind, PathCommandDefKind::moveTo);
    // Argument counts are the evaluator's business.
    EXPECT_EQ(d.paths[0].commands[1].args.size(), 3);
    EXPECT_EQ(d.paths[0].commands[2].args.size(), 5);
    EXPECT_EQ(d.textRect, (TextRectDef{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs})); // a later r replaces
    // Empty text is valid input and gives a definition without paths, not an error.
    EXPECT_TRUE(ShapeDefinition::parse(u"").paths.empty());
}

TEST(ShapeDefinitionParse, GuideKeepsEveryFormulaTokenAndAdjustIgnoresExtras)
{
    const ShapeDefinition d = ShapeDefinition::parse(u"a adj 50000 extra\ng xB +- xH 0 dxB 0\n"
                                                     "h P adj 0 50000 - - - dr vc\nc 3cd4 hc t\n");
    ASSERT_EQ(d.adjusts.size(), 1u);
    // Only the first token after the name is used, so "extra" disappears.
    EXPECT_EQ(d.adjusts[0].formula, u"val 50000"_qs);
    ASSERT_EQ(d.guides.size(), 1u);
    // Everything after the guide's name is kept as one formula, even the surplus last 0 that a
    // three-operand "+-" has no place for.
    EXPECT_EQ(d.guides[0], (GuideDef{u"xB"_qs, u"+- xH 0 dxB 0"_qs}));
    ASSERT_EQ(d.handles.size(), 1u);
    EXPECT_TRUE(d.handles[0].polar);
    EXPECT_EQ(d.handles[0].min1, u"0"_qs);
    EXPECT_EQ(d.handles[0].ref2, std::nullopt);
    EXPECT_EQ(d.handles[0].y, u"vc"_qs);
    // The tokens of a c line are stored in the order written, here 3cd4, hc, t, and remain text.
    EXPECT_EQ(d.sites, (std::vector<ConnectionSiteDef>{{u"3cd4"_qs, u"hc"_qs, u"t"_qs}}));
}

// The plainest preset: one path from a start point to an end point, never closed, and the text
// rectangle stays empty because no r line is given.
TEST(ShapeDefinitionParse, LineHasNoTextRectTwoSitesAndAMoveAndALine)
{
    const auto line = PresetShapes::definition(u"line");
    EXPECT_FALSE(line->textRect.has_value());
    EXPECT_EQ(line->sites.size(), 2u);
    ASSERT_EQ(line->paths.size(), 1u);
    ASSERT_EQ(line->paths[0].commands.size(), 2u);
    EXPECT_EQ(line->paths[0].commands[0].kind, PathCommandDefKind::moveTo);
    EXPECT_EQ(line->paths[0].commands[1].kind, PathCommandDefKind::lineTo);
}

} // namespace preset_shapes_test
