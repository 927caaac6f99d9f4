/*
 * Pins down what equality, hash and text form mean for a shape definition and for the geometry
 * kinds. The equality tests build equal values separately, then change one detail at a time and
 * expect a difference, so a field left out of a comparison shows up here. Hashes are compared only
 * between equal values, since unequal ones may collide. roundRectLike supplies a fresh sample on
 * every call, which a test can alter without touching another's copy.
 */
#include "model/shapes/connector_kind.h"
#include "model/shapes/shape_definition.h"
#include "model/shapes/shape_geometry.h"

#include <gtest/gtest.h>

namespace shape_geometry_test {

using namespace pellavo::model;

namespace {

// The roundRect definition, abridged to one guide of each kind.
ShapeDefinition roundRectLike()
{
    ShapeDefinition d;
    d.adjusts = {{u"adj"_qs, u"val 16667"_qs}};
    d.guides = {{u"a"_qs, u"pin 0 adj 50000"_qs}, {u"x1"_qs, u"*/ ss a 100000"_qs}};
    // The three empty options are the second axis, which this handle leaves unset; its text form
    // prints them as dashes.
    d.handles = {{false, u"adj"_qs, u"0"_qs, u"50000"_qs, std::nullopt, std::nullopt, std::nullopt, u"x1"_qs, u"t"_qs}};
    d.sites = {{u"3cd4"_qs, u"hc"_qs, u"t"_qs}, {u"0"_qs, u"r"_qs, u"vc"_qs}};
    d.textRect = TextRectDef{u"il"_qs, u"il"_qs, u"ir"_qs, u"ib"_qs};
    ShapePathDef p;
    p.commands = {{PathCommandDefKind::moveTo, {u"l"_qs, u"x1"_qs}},
                  {PathCommandDefKind::arcTo, {u"x1"_qs, u"x1"_qs, u"cd2"_qs, u"cd4"_qs}},
                  PathCommandDef::close()};
    d.paths = {p};
    return d;
}

} // namespace

TEST(ShapeDefinition, ComparesEveryListElementByElement)
{
    const ShapeDefinition a = roundRectLike();
    EXPECT_EQ(a, a);
    EXPECT_EQ(a, roundRectLike());
    EXPECT_EQ(a.hash(), roundRectLike().hash());

    ShapeDefinition b = roundRectLike();
    b.textRect.reset();
    EXPECT_NE(a, b);
    // Starting again from a fresh sample leaves a single difference between a and b, so a failure
    // points at one field.
    b = roundRectLike();
    b.handles[0].polar = true;
    EXPECT_NE(a, b);
    b = roundRectLike();
    b.handles[0].max2 = u"0"_qs; // absent and present tokens differ
    EXPECT_NE(a, b);
    b = roundRectLike();
    b.paths[0].stroke = false;
    EXPECT_NE(a, b);
    b = roundRectLike();
    b.paths[0].width = 6;
    EXPECT_NE(a, b);
    b = roundRectLike();
    // Alters just the last argument of the second command, so the comparison has to go down
    // through paths and commands into their arguments.
    b.paths[0].commands[1].args[3] = u"-5400000"_qs;
    EXPECT_NE(a, b);
    b = roundRectLike();
    std::swap(b.sites[0], b.sites[1]); // order matters
    EXPECT_NE(a, b);
    b = roundRectLike();
    // The first two guides still match here, so a comparison that stopped at the shorter list
    // would wrongly report equality.
    b.guides.push_back({u"x2"_qs, u"+- r 0 x1"_qs});
    EXPECT_NE(a, b);
}

TEST(ShapeDefinition, TextForms)
{
    const ShapeDefinition d = roundRectLike();
    // The summary gives counts only, and its nouns stay plural even for a count of 1.
    EXPECT_EQ(d.toString(), u"ShapeDefinition(1 ajustes, 2 guias, 1 caminhos)"_qs);
    EXPECT_EQ(ShapeDefinition{}.toString(), u"ShapeDefinition(0 ajustes, 0 guias, 0 caminhos)"_qs);
    EXPECT_EQ(d.adjusts[0].toString(), u"adj = val 16667"_qs);
    EXPECT_EQ(d.guides[1].toString(), u"x1 = */ ss a 100000"_qs);
    EXPECT_EQ(d.paths[0].commands[1].toString(), u"arcTo x1 x1 cd2 cd4"_qs);
    // The space after the kind name stays even when no arguments follow it.
    EXPECT_EQ(PathCommandDef::close().toString(), u"close "_qs);
    EXPECT_EQ(d.handles[0].toString(), u"AdjustHandleDef(X, adj, 0, 50000, -, -, -, x1, t)"_qs);
    EXPECT_EQ(d.sites[0].toString(), u"ConnectionSiteDef(3cd4, hc, t)"_qs);
    // Width and height print as dashes when the path sets no size of its own.
    EXPECT_EQ(d.paths[0].toString(), u"ShapePathDef(- × -, norm, stroke, 3 comandos)"_qs);
    EXPECT_EQ(toString(PathCommandDefKind::quadTo), u"PathCommandDefKind.quadTo"_qs);
}

TEST(ShapeDefinition, CloseCommandIsOneSharedValue)
{
    // Compares addresses, not contents, so close() has to return a reference to one lasting
    // object.
    EXPECT_EQ(&PathCommandDef::close(), &PathCommandDef::close());
    EXPECT_EQ(PathCommandDef::close().kind, PathCommandDefKind::close);
    EXPECT_TRUE(PathCommandDef::close().args.isEmpty());
}

TEST(PathFillMode, NamesReadBackExactly)
{
    for (auto m : {PathFillMode::norm, PathFillMode::none, PathFillMode::lighten, PathFillMode::lightenLess,
                   PathFillMode::darken, PathFillMode::darkenLess})
        EXPECT_EQ(pathFillModeFromName(pathFillModeName(m)), m);
    EXPECT_EQ(pathFillModeName(PathFillMode::lightenLess), u"lightenLess"_qs);
    // Reading is case-sensitive, and an unknown name gives no value rather than falling back to
    // norm.
    EXPECT_EQ(pathFillModeFromName(u"Norm"), std::nullopt);
    EXPECT_EQ(pathFillModeFromName(u""), std::nullopt);
    EXPECT_EQ(toString(PathFillMode::darkenLess), u"PathFillMode.darkenLess"_qs);
}

TEST(PresetGeometry, EqualByNameAndAdjustMap)
{
    const auto a = PresetGeometry::make(u"roundRect"_qs, {{u"adj"_qs, 5000}});
    const auto b = PresetGeometry::make(u"roundRect"_qs, {{u"adj"_qs, 5000}});
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), b->hash());
    // A preset without adjust values differs from one that stores some: the stored map counts, so
    // {} and {adj: 5000} are unequal.
    EXPECT_NE(*a, *PresetGeometry::make(u"roundRect"_qs));
    EXPECT_NE(*a, *PresetGeometry::make(u"roundRect"_qs, {{u"adj"_qs, 5001}}));
    EXPECT_NE(*a, *PresetGeometry::make(u"rect"_qs, {{u"adj"_qs, 5000}}));
    EXPECT_NE(*a, *PresetGeometry::make(u"roundRect"_qs, {{u"adj1"_qs, 5000}}));
}

TEST(PresetGeometry, TextFormListsAdjustsOnlyWhenPresent)
{
    EXPECT_EQ(PresetGeometry(u"rect"_qs).toString(), u"PresetGeometry(rect)"_qs);
    // The values go in as adj2, adj1 and come out as adj1, adj2: the text follows key order, not
    // insertion order.
    EXPECT_EQ(PresetGeometry(u"bentConnector4"_qs, {{u"adj2"_qs, -7}, {u"adj1"_qs, 30000}}).toString(),
              u"PresetGeometry(bentConnector4, {adj1: 30000, adj2: -7})"_qs);
}

TEST(OoxmlGeometry, EqualByDefinitionAndHashesAsIt)
{
    const auto def = makeRef<ShapeDefinition>(roundRectLike());
    const auto a = OoxmlGeometry::make(def);
    // A second, separately allocated definition shows that equality looks at the content and not
    // at the pointer.
    const auto b = OoxmlGeometry::make(makeRef<ShapeDefinition>(roundRectLike()));
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), def->hash());
    EXPECT_EQ(a->hash(), b->hash());
    ShapeDefinition other = roundRectLike();
    other.adjusts.clear();
    EXPECT_NE(*a, *OoxmlGeometry::make(makeRef<ShapeDefinition>(other)));
    EXPECT_EQ(a->toString(), u"OoxmlGeometry(ShapeDefinition(1 ajustes, 2 guias, 1 caminhos))"_qs);
}

TEST(OdfGeometry, ComparesEveryTextAndTheEquations)
{
    OdfGeometry::Fields f;
    f.type = u"mso-spt100"_qs;
    f.modifiers = u"5400"_qs;
    f.equations = {{u"f0"_qs, u"$0 *2"_qs}, {u"f1"_qs, u"width - ?f0"_qs}};
    f.enhancedPath = u"M 0 0 L 21600 21600 Z N"_qs;
    const auto a = OdfGeometry::make(f);
    EXPECT_EQ(*a, *OdfGeometry::make(f));
    EXPECT_EQ(a->hash(), OdfGeometry::make(f)->hash());
    // No view box was set in the fields, so this is the default that the geometry reports.
    EXPECT_EQ(a->viewBox(), u"0 0 21600 21600"_qs);

    // Copies all fields, so each change below is measured against the unchanged f that a was built
    // from.
    auto g = f;
    g.equations[1].formula = u"height - ?f0"_qs;
    EXPECT_NE(*a, *OdfGeometry::make(g));
    g = f;
    g.stretchX = 10800;
    EXPECT_NE(*a, *OdfGeometry::make(g));
    g = f;
    g.gluePoints = u""_qs; // empty text is not the same as none
    EXPECT_NE(*a, *OdfGeometry::make(g));

    EXPECT_EQ(a->toString(), u"OdfGeometry(mso-spt100, 2 equações)"_qs);
    EXPECT_EQ(OdfGeometry({}).toString(), u"OdfGeometry(sem tipo, 0 equações)"_qs);
}

TEST(PathGeometry, EqualBySizeFlagAndPath)
{
    const PathData square = PathData::rect(0, 0, 10, 10);
    const auto a = PathGeometry::make(square, 10, 10, true);
    const auto b = PathGeometry::make(PathData::rect(0, 0, 10, 10), 10, 10, true);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_NE(*a, *PathGeometry::make(square, 10, 11, true));
    EXPECT_NE(*a, *PathGeometry::make(square, 10, 10, false));
    EXPECT_NE(*a, *PathGeometry::make(PathData::rect(0, 0, 10, 9), 10, 10, true));
    EXPECT_EQ(a->toString(), u"PathGeometry(10 × 10, 5 comandos)"_qs);
}

TEST(ShapeGeometry, KindsNeverEqualEachOtherAndCastsAreChecked)
{
    // Both are held through the base type, so the comparison below has to find out the actual
    // kinds before it looks at their fields.
    const Ref<ShapeGeometry> preset = PresetGeometry::make(u"rect"_qs);
    const Ref<ShapeGeometry> path = PathGeometry::make(PathData::rect(0, 0, 1, 1), 1, 1);
    EXPECT_NE(*preset, *path);
    EXPECT_TRUE(preset->is<PresetGeometry>());
    EXPECT_FALSE(preset->is<PathGeometry>());
    EXPECT_EQ(preset->as<PresetGeometry>().name, u"rect"_qs);
    // A cast to the wrong kind throws instead of returning a bad reference; the void cast only
    // discards the result.
    EXPECT_THROW((void)preset->as<OdfGeometry>(), std::logic_error);
    // Null is a legal argument: two nulls are equal, one null equals no geometry, and two objects
    // are compared by value, as the separately made rect below shows.
    EXPECT_TRUE(geometryEquals(nullptr, nullptr));
    EXPECT_FALSE(geometryEquals(preset, nullptr));
    EXPECT_TRUE(geometryEquals(preset, PresetGeometry::make(u"rect"_qs)));
}

TEST(ConnectorKind, TextForms)
{
    EXPECT_EQ(toString(ConnectorKind::curved), u"ConnectorKind.curved"_qs);
    EXPECT_EQ(connectorKindName(ConnectorKind::elbow), u"elbow"_qs);
}

} // namespace shape_geometry_test
