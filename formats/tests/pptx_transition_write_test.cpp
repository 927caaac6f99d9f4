/*
 * Exercises the writing of slide transitions to PresentationML and checks that the reader takes
 * the result back. The helpers build a `DeckTransition`, pass it through `PptxTransitions::write`
 * or `effect`, and compare the serialized XML with literal markup, so attribute order and the
 * place of each namespace declaration count as part of the result. Later tests look at the element
 * tree itself, then put the written holder inside a slide root, serialize and parse it, and query
 * the outcome. The last test compares `read` with `TransitionCatalog::normalized`, since that is
 * the form a transition is expected to come back in.
 */
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_transitions.h"
#include "formats/pptx/pptx_xml.h"
#include "model/entity/extras.h"
#include "model/transition/transition_catalog.h"
#include "model/transition/transition_kind.h"

#include "xml_test_support.h"

#include <QStringList>

namespace pptx_transition_write_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::DeckTransition;
using pellavo::model::Extras;
using pellavo::model::SourceFormat;
using pellavo::model::TransitionCatalog;
using pellavo::model::TransitionKind;

namespace {

// These declarations are matched as literal text inside the expected markup, so each must equal
// the serializer's output character for character, quotes included.
const QString kMc = QStringLiteral("xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"");
const QString kP14 = QStringLiteral("xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"");
const QString kP159 = QStringLiteral("xmlns:p159=\"http://schemas.microsoft.com/office/powerpoint/2015/09/main\"");

// The default of 750 ms is one of the durations that `spd` can express by itself, so a test that
// passes no duration gets the plain form, without `mc:AlternateContent`, unless the type is morph.
DeckTransition transition(const QString& type, std::optional<QString> direction = std::nullopt, int durationMs = 750)
{
    DeckTransition t;
    t.type = type;
    t.direction = std::move(direction);
    t.durationMs = durationMs;
    return t;
}

// Replaces the extras as a whole: whatever items `t` carried before are gone, and the option is
// its only one. The copy is modified, not the caller's object.
DeckTransition withMorphOption(DeckTransition t, SourceFormat format, const QString& option)
{
    t.extras = Extras(format, {{QStringLiteral("morph"), QStringLiteral("option"), option}});
    return t;
}

// Gives a bare fragment: `p:` is used but not declared in it. That is enough for comparing text;
// `slidePartText` supplies the root that a parse needs.
QString written(const DeckTransition& t)
{
    PptxNames names;
    return PptxTransitions::write(t, names)->toXmlString();
}

// `effect` yields null for a type that has no effect element, and "(none)" lets such a case sit in
// the same table as the markup ones.
QString effectText(const DeckTransition& t)
{
    PptxNames names;
    const auto element = PptxTransitions::effect(t, names);
    return element ? element->toXmlString() : QStringLiteral("(none)");
}

// The markup of a transition whose duration needs p14:dur.
QString exactForm(const QString& timing, const QString& duration, const QString& effect)
{
    // The timing (%3) and the effect (%5) appear twice, because both branches must agree on
    // everything except `p14:dur`. The `p14` prefix is declared on the Choice only, which is why
    // the Fallback must not use it. The multi-argument `arg` substitutes all values in one pass,
    // so text that is inserted is not scanned for further place markers.
    return QStringLiteral("<mc:AlternateContent %1><mc:Choice %2 Requires=\"p14\">"
                          "<p:transition %3 p14:dur=\"%4\">%5</p:transition></mc:Choice>"
                          "<mc:Fallback><p:transition %3>%5</p:transition></mc:Fallback></mc:AlternateContent>")
        .arg(kMc, kP14, timing, duration, effect);
}

QString morphForm(const QString& timing, const QString& duration, const QString& option)
{
    // The Choice needs two declarations, `p159` for the morph element and `p14` for the duration,
    // although `Requires` names only `p159`. Unlike in `exactForm`, the branches differ in their
    // effect: the Fallback shows a fade.
    return QStringLiteral("<mc:AlternateContent %1><mc:Choice %2 %3 Requires=\"p159\">"
                          "<p:transition %4 p14:dur=\"%5\"><p159:morph option=\"%6\"/></p:transition></mc:Choice>"
                          "<mc:Fallback><p:transition %4><p:fade/></p:transition></mc:Fallback>"
                          "</mc:AlternateContent>")
        .arg(kMc, kP159, kP14, timing, duration, option);
}

// A fresh slide part as the slide writer makes it: the root declares a, r
// and p only, and the transition follows the colour map override.
XElementPtr slideRootHolding(XElementPtr written, PptxNames& names)
{
    // The holder should come from the same `names` object as this root, so that both use one
    // prefix for PresentationML.
    auto root = names.p(u"sld",
                        {{QStringLiteral("xmlns:a"), PptxNamespaces::a},
                         {QStringLiteral("xmlns:r"), PptxNamespaces::r},
                         {QStringLiteral("xmlns:p"), PptxNamespaces::p}},
                        {names.p(u"cSld"), names.p(u"clrMapOvr")});
    root->append(std::move(written));
    return root;
}

QString slidePartText(const DeckTransition& t)
{
    PptxNames names;
    auto written = PptxTransitions::write(t, names);
    return slideRootHolding(std::move(written), names)->toXmlString();
}

// Skips child nodes that are not elements. The pointers are borrowed from the tree and stay valid
// only while it lives.
std::vector<XElement*> childElements(const XElement& element)
{
    std::vector<XElement*> out;
    for (const auto& node : element.childNodes())
        if (auto* e = node->tryAs<XElement>())
            out.push_back(e);
    return out;
}

} // namespace

TEST(PptxTransitionWrite, SpeedNameFollowsTheDurationBands)
{
    // The bands meet halfway between the named speeds of 500, 750 and 1000 ms, and the midpoint
    // belongs to the slower one: 624 is fast and 625 med, 874 is med and 875 slow. Values beyond
    // either end, such as 0 and 60000, take the nearest name.
    const struct {
        int ms;
        const char* name;
    } cases[] = {
        {0, "fast"},   {10, "fast"},  {500, "fast"},  {624, "fast"},  {625, "med"},
        {750, "med"},  {874, "med"},  {875, "slow"},  {1000, "slow"}, {60000, "slow"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PptxTransitions::speedName(c.ms), QString::fromLatin1(c.name)) << c.ms;
}

TEST(PptxTransitionWrite, NamedSpeedWritesAPlainTransition)
{
    // 500, 750 and 1000 ms are exactly what the three names stand for, so no precision is lost and
    // no `p14:dur` is needed.
    EXPECT_EQ(written(transition(u"fade"_qs, std::nullopt, 750)),
              u"<p:transition spd=\"med\"><p:fade/></p:transition>");
    EXPECT_EQ(written(transition(u"wipe"_qs, u"down"_qs, 500)),
              u"<p:transition spd=\"fast\"><p:wipe dir=\"d\"/></p:transition>");
    EXPECT_EQ(written(transition(u"cover"_qs, u"rightDown"_qs, 1000)),
              u"<p:transition spd=\"slow\"><p:cover dir=\"rd\"/></p:transition>");
}

TEST(PptxTransitionWrite, OtherDurationsWriteTheExactOneInTheChoiceOnly)
{
    EXPECT_EQ(written(transition(u"push"_qs, u"up"_qs, 2000)),
              exactForm(u"spd=\"slow\""_qs, u"2000"_qs, u"<p:push dir=\"u\"/>"_qs));

    // None of these equals a named speed, so even values close to a band edge must keep their
    // exact number. For 624 the Choice has `spd="fast"` with `p14:dur="624"`, while the Fallback
    // has only `spd="fast"`.
    const struct {
        int ms;
        const char* speed;
    } bands[] = {{624, "fast"}, {625, "med"}, {874, "med"}, {875, "slow"}, {10, "fast"}, {60000, "slow"}};
    for (const auto& c : bands) {
        const QString duration = QString::number(c.ms);
        EXPECT_EQ(written(transition(u"fade"_qs, std::nullopt, c.ms)),
                  exactForm(QStringLiteral("spd=\"%1\"").arg(QLatin1String(c.speed)), duration, u"<p:fade/>"_qs))
            << c.ms;
    }
}

TEST(PptxTransitionWrite, AdvanceAttributesFollowTheSpeedAndPrecedeTheExactDuration)
{
    DeckTransition t = transition(u"split"_qs, u"verticalIn"_qs, 750);
    t.advanceOnClick = false;
    t.advanceAfterMs = 3000;
    EXPECT_EQ(written(t),
              u"<p:transition spd=\"med\" advClick=\"0\" advTm=\"3000\"><p:split orient=\"vert\" dir=\"in\"/>"
              "</p:transition>");

    // Only the duration changes, which moves the same transition from the plain to the alternate
    // form. The advance attributes must then appear in both branches, ahead of `p14:dur` in the
    // Choice.
    t.durationMs = 1500;
    EXPECT_EQ(written(t), exactForm(u"spd=\"slow\" advClick=\"0\" advTm=\"3000\""_qs, u"1500"_qs,
                                    u"<p:split orient=\"vert\" dir=\"in\"/>"_qs));

    // Advancing on click writes nothing; an advance time of zero is still a time.
    DeckTransition zero = transition(u"fade"_qs);
    zero.advanceAfterMs = 0;
    EXPECT_EQ(written(zero), u"<p:transition spd=\"med\" advTm=\"0\"><p:fade/></p:transition>");
}

TEST(PptxTransitionWrite, MorphAlwaysTakesTheAlternateFormWithItsOption)
{
    // Even at a named speed.
    EXPECT_EQ(written(transition(u"morph"_qs, std::nullopt, 500)),
              morphForm(u"spd=\"fast\""_qs, u"500"_qs, u"byObject"_qs));

    DeckTransition byWord = withMorphOption(transition(u"morph"_qs, std::nullopt, 1200), SourceFormat::pptx,
                                            u"byWord"_qs);
    byWord.advanceOnClick = false;
    EXPECT_EQ(written(byWord), morphForm(u"spd=\"slow\" advClick=\"0\""_qs, u"1200"_qs, u"byWord"_qs));

    // An option kept by another format is not ours to write.
    EXPECT_EQ(PptxTransitions::morphOption(withMorphOption(transition(u"morph"_qs), SourceFormat::odp, u"byWord"_qs)),
              u"byObject");
    // The first morph item counts.
    DeckTransition two = transition(u"morph"_qs);
    // The sound item stands first so that the lookup has to match on the item's name and not on
    // its position. Of the two morph items after it, `byChar` comes earlier and wins.
    two.extras = Extras(SourceFormat::pptx, {{u"sound"_qs, u"p:sndAc"_qs, QString()},
                                             {u"morph"_qs, u"option"_qs, u"byChar"_qs},
                                             {u"morph"_qs, u"option"_qs, u"byWord"_qs}});
    EXPECT_EQ(PptxTransitions::morphOption(two), u"byChar");
    // With extras present but no morph item among them, the option falls back to `byObject`, just
    // as with no extras.
    two.extras = Extras(SourceFormat::pptx, {{u"sound"_qs, u"p:sndAc"_qs, QString()}});
    EXPECT_EQ(PptxTransitions::morphOption(two), u"byObject");
}

TEST(PptxTransitionWrite, EffectOfEachKindAndDirection)
{
    // A direction that the kind doesn't take gives the same markup as no direction: `split` with
    // `left` becomes horizontal and out. Morph and file have no element here although `write` does
    // give them content, because `effect` alone doesn't cover what `write` adds for those two.
    const struct {
        const char* type;
        const char* direction; // null: none
        const char* effect;
    } cases[] = {
        {"fade", nullptr, "<p:fade/>"},
        {"fade", "black", "<p:fade thruBlk=\"1\"/>"},
        {"fade", "left", "<p:fade/>"}, // not a fade direction
        {"push", "left", "<p:push dir=\"l\"/>"},
        {"push", "right", "<p:push dir=\"r\"/>"},
        {"push", "up", "<p:push dir=\"u\"/>"},
        {"push", "down", "<p:push dir=\"d\"/>"},
        {"push", nullptr, "<p:push dir=\"l\"/>"},
        {"push", "leftUp", "<p:push dir=\"l\"/>"}, // only four sides push
        {"wipe", "right", "<p:wipe dir=\"r\"/>"},
        {"wipe", nullptr, "<p:wipe dir=\"l\"/>"},
        {"reveal", "leftUp", "<p:pull dir=\"lu\"/>"},
        {"reveal", "rightUp", "<p:pull dir=\"ru\"/>"},
        {"reveal", "leftDown", "<p:pull dir=\"ld\"/>"},
        {"reveal", "rightDown", "<p:pull dir=\"rd\"/>"},
        {"reveal", "black", "<p:pull dir=\"l\"/>"},
        {"cover", "up", "<p:cover dir=\"u\"/>"},
        {"cover", nullptr, "<p:cover dir=\"l\"/>"},
        {"split", "horizontalOut", "<p:split orient=\"horz\" dir=\"out\"/>"},
        {"split", "horizontalIn", "<p:split orient=\"horz\" dir=\"in\"/>"},
        {"split", "verticalOut", "<p:split orient=\"vert\" dir=\"out\"/>"},
        {"split", "verticalIn", "<p:split orient=\"vert\" dir=\"in\"/>"},
        {"split", nullptr, "<p:split orient=\"horz\" dir=\"out\"/>"},
        {"split", "left", "<p:split orient=\"horz\" dir=\"out\"/>"},
        {"none", nullptr, "(none)"},
        {"morph", nullptr, "(none)"},
        {"file", nullptr, "(none)"},
        {"zoom", "left", "(none)"},
    };
    for (const auto& c : cases) {
        // A null pointer must become an empty optional. Passing it to `fromLatin1` would give a
        // direction that is present but holds a null string, which is a different input.
        const auto direction = c.direction ? std::optional<QString>(QString::fromLatin1(c.direction)) : std::nullopt;
        EXPECT_EQ(effectText(transition(QString::fromLatin1(c.type), direction)), QString::fromLatin1(c.effect))
            << c.type << " " << (c.direction ? c.direction : "-");
    }
}

TEST(PptxTransitionWrite, FileAndNoneTypes)
{
    // Whatever direction and extras a kept effect had, it becomes a plain fade.
    DeckTransition file = transition(u"file"_qs, u"left"_qs, 750);
    file.extras = Extras(SourceFormat::pptx, {{u"transition"_qs, u"element"_qs, u"p14:vortex"_qs}});
    EXPECT_EQ(written(file), u"<p:transition spd=\"med\"><p:fade/></p:transition>");
    file.durationMs = 2000;
    EXPECT_EQ(written(file), exactForm(u"spd=\"slow\""_qs, u"2000"_qs, u"<p:fade/>"_qs));

    EXPECT_EQ(written(transition(u"none"_qs)), u"<p:transition spd=\"med\"/>");
    // `exactForm` with an empty effect leaves an open and close tag pair, whereas the serializer
    // closes an empty element in place. The replacement turns both transitions, Choice and
    // Fallback, into the short form and leaves the other closing tags alone. 700 ms lies in the
    // med band.
    EXPECT_EQ(written(transition(u"none"_qs, std::nullopt, 700)),
              exactForm(u"spd=\"med\""_qs, u"700"_qs, QString()).replace(u"></p:transition>"_qs, u"/>"_qs));
    // A kind outside the catalogue has no effect either.
    EXPECT_EQ(written(transition(u"zoom"_qs, u"in"_qs, 500)), u"<p:transition spd=\"fast\"/>");
}

TEST(PptxTransitionWrite, ChoiceAndFallbackNeverShareAnElement)
{
    // Both samples yield two branches: push because 2000 ms is not a named speed, morph even at
    // its default 750 ms.
    for (const DeckTransition& t : {transition(u"push"_qs, u"up"_qs, 2000), transition(u"morph"_qs)}) {
        PptxNames names;
        const auto holder = PptxTransitions::write(t, names);
        const auto transitions = PptxTransitions::transitionsIn(*holder);
        // An assertion that stops the test is needed here, as the lines below index both entries.
        ASSERT_EQ(transitions.size(), 2u) << t.type.toStdString();
        EXPECT_NE(transitions[0], transitions[1]);
        const auto first = childElements(*transitions[0]);
        const auto second = childElements(*transitions[1]);
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_NE(first[0], second[0]);
        // An element has one parent, so a shared effect could not answer correctly for both
        // transitions. Checking the parents also catches an effect that was moved from one branch
        // to the other.
        EXPECT_EQ(first[0]->parent(), transitions[0]);
        EXPECT_EQ(second[0]->parent(), transitions[1]);
        EXPECT_TRUE(PptxTransitions::inChoice(*transitions[0]));
        EXPECT_FALSE(PptxTransitions::inChoice(*transitions[1]));
    }
    // Each call builds anew.
    PptxNames names;
    const DeckTransition wipe = transition(u"wipe"_qs, u"up"_qs);
    // Both results live until the comparison ends, so differing addresses do mean two elements and
    // not a reused allocation.
    EXPECT_NE(PptxTransitions::effect(wipe, names), PptxTransitions::effect(wipe, names));
    // The effect comes back detached, ready for the caller to put into a transition.
    EXPECT_EQ(PptxTransitions::effect(wipe, names)->parent(), nullptr);
}

TEST(PptxTransitionWrite, DeclarationsAreSoundInsideASlideRootDeclaringOnlyARP)
{
    DeckTransition byWord = withMorphOption(transition(u"morph"_qs, std::nullopt, 1600), SourceFormat::pptx,
                                            u"byWord"_qs);
    for (const DeckTransition& t : {transition(u"push"_qs, u"up"_qs, 2000), byWord}) {
        const bool morph = t.type == u"morph";
        // Our reader refuses a prefix that is not bound in scope.
        const XmlPart part = parseText(slidePartText(t));
        const XElement& root = *part.root();
        // The holder counts as one candidate, even though it contains two transitions;
        // `transitionsIn` is what opens it up.
        const auto holders = PptxTransitions::candidates(root);
        ASSERT_EQ(holders.size(), 1u);
        const XElement& alternate = *holders[0];
        EXPECT_TRUE(alternate.isNamed(PptxNamespaces::mc, u"AlternateContent"));
        EXPECT_EQ(alternate.prefix(), u"mc");
        // Nothing was declared on the slide root for the transition.
        EXPECT_TRUE(root.namespaceOf(u"mc").isEmpty());
        EXPECT_TRUE(root.namespaceOf(u"p14").isEmpty());
        EXPECT_TRUE(root.namespaceOf(u"p159").isEmpty());

        const auto parts = childElements(alternate);
        ASSERT_EQ(parts.size(), 2u);
        const XElement& choice = *parts[0];
        const XElement& fallback = *parts[1];
        EXPECT_TRUE(choice.isNamed(PptxNamespaces::mc, u"Choice"));
        EXPECT_TRUE(fallback.isNamed(PptxNamespaces::mc, u"Fallback"));
        // Requires names a prefix bound where it stands.
        const QString required = choice.attr(u"Requires").value_or(QString());
        // An absent attribute has become an empty string, so it fails this comparison instead of
        // needing a check of its own.
        EXPECT_EQ(required, morph ? u"p159" : u"p14");
        // The lookup starts at the Choice, so a declaration placed further down, for instance on
        // the transition inside it, would not satisfy it.
        EXPECT_EQ(choice.namespaceOf(required), morph ? PptxNamespaces::p159 : PptxNamespaces::p14);

        const auto transitions = PptxTransitions::transitionsIn(alternate);
        ASSERT_EQ(transitions.size(), 2u);
        for (const XElement* each : transitions)
            EXPECT_TRUE(each->isNamed(PptxNamespaces::p, u"transition"));
        EXPECT_EQ(transitions[0]->attribute(PptxNamespaces::p14, u"dur"), QString::number(t.durationMs));
        EXPECT_FALSE(transitions[1]->attribute(PptxNamespaces::p14, u"dur").has_value());

        // The reference is to an element owned by the parsed part, so it outlives the temporary
        // vector it was fetched from.
        const XElement& chosenEffect = *childElements(*transitions[0]).front();
        const XElement& fallbackEffect = *childElements(*transitions[1]).front();
        if (morph) {
            EXPECT_TRUE(PptxMorph::isMorph(&chosenEffect));
            EXPECT_EQ(chosenEffect.attr(u"option"), u"byWord"_qs);
            EXPECT_TRUE(fallbackEffect.isNamed(PptxNamespaces::p, u"fade"));
        } else {
            EXPECT_TRUE(chosenEffect.isNamed(PptxNamespaces::p, u"push"));
            EXPECT_TRUE(fallbackEffect.isNamed(PptxNamespaces::p, u"push"));
        }
    }
}

TEST(PptxTransitionWrite, PatchedPartKeepsItsOwnPresentationPrefix)
{
    // A part that binds PresentationML to another prefix, and p14 to
    // something else: the written holder must still read correctly there.
    const XmlPart part = parseText(QStringLiteral(
        "<pml:sld xmlns:pml=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
        "xmlns:p14=\"urn:elsewhere\" xmlns:mc=\"urn:also-elsewhere\"><pml:cSld/></pml:sld>"));
    XElement& root = *part.root();
    // Built from the existing root, `names` picks up `pml` for PresentationML. The root's `mc` and
    // `p14` are bound to unrelated namespaces, so the holder has to declare its own, which shadow
    // them within its subtree.
    PptxNames names(&root);
    // 1234 ms is not a named speed, which forces the alternate form and so brings in both of the
    // clashing prefixes.
    const DeckTransition t = transition(u"reveal"_qs, u"rightUp"_qs, 1234);
    root.append(PptxTransitions::write(t, names));
    EXPECT_TRUE(root.toXmlString().contains(u"<pml:transition spd=\"slow\" p14:dur=\"1234\"><pml:pull dir=\"ru\"/>"));

    // Parsing the text again makes each prefix resolve from the declarations actually written, not
    // from what the in-memory elements hold.
    const XmlPart again = parseText(root.toXmlString());
    EXPECT_EQ(PptxTransitions::read(*again.root()), TransitionCatalog::normalized(t));
}

// Every kind and direction the catalogue knows, over durations at and between
// the named speeds, both click behaviours and advance times, and morph options.
TEST(PptxTransitionWrite, RoundTripsThroughTheReader)
{
    std::vector<DeckTransition> cases;
    const int durations[] = {500, 750, 1000, 10, 60000, 624, 625, 874, 875, 1234, 2000};
    const std::optional<int> advances[] = {std::nullopt, 0, 3000};
    // Counts cases across all kinds and directions to vary click and advance without multiplying
    // the list. The remainders by 2 and 3 run through all six pairs every six cases: 0 gives click
    // with no time, 1 no click with 0 ms, 2 click with 3000 ms, 3 no click with no time. The
    // eleven durations therefore meet every pair for each direction.
    size_t n = 0;
    for (const TransitionKind& kind : TransitionKind::catalog()) {
        // The leading empty entry covers a missing direction, and makes sure that a kind without
        // directions still gets its cases.
        std::vector<std::optional<QString>> directions{std::nullopt};
        for (const QString& d : kind.directions)
            directions.emplace_back(d);
        for (const auto& direction : directions)
            for (int ms : durations) {
                DeckTransition t = transition(kind.name, direction, ms);
                t.advanceOnClick = n % 2 == 0;
                t.advanceAfterMs = advances[n % 3];
                ++n;
                cases.push_back(t);
            }
    }
    // Each option is tried at a named speed and at another duration, since morph must keep both
    // option and duration either way.
    for (const char* option : {"byWord", "byChar"})
        for (int ms : {500, 2000})
            cases.push_back(withMorphOption(transition(u"morph"_qs, std::nullopt, ms), SourceFormat::pptx,
                                            QString::fromLatin1(option)));
    // Outside the model's bounds the reader clamps, as normalising does.
    cases.push_back(transition(u"wipe"_qs, u"up"_qs, 5));
    cases.push_back(transition(u"wipe"_qs, u"up"_qs, 70000));
    // A direction the kind does not take comes back as its default.
    cases.push_back(transition(u"push"_qs, u"leftDown"_qs, 750));

    for (const DeckTransition& t : cases) {
        PptxNames names;
        auto root = slideRootHolding(PptxTransitions::write(t, names), names);
        // The comparison is with the normalized form and not with `t`, because the added cases
        // change on the way: 5 and 70000 ms are clamped, and `leftDown` on a push gives way to the
        // default direction.
        const auto expected = TransitionCatalog::normalized(t);
        // In memory, as the patcher holds it, and as a part read from text.
        EXPECT_EQ(PptxTransitions::read(*root), expected) << t.toString().toStdString();
        const XmlPart part = parseText(root->toXmlString());
        EXPECT_EQ(PptxTransitions::read(*part.root()), expected) << t.toString().toStdString();
    }
}

} // namespace pptx_transition_write_test
