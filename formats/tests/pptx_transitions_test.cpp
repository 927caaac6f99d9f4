/*
 * Feeds small pieces of transition markup to PptxTransitions and compares what comes back with the
 * expected model values. The markup goes into a slide root that binds the prefixes, is parsed, and
 * is read into an optional DeckTransition whose type, direction, duration, advance settings and
 * extras are then checked. Tables cover the attribute rules, while separate tests cover which of
 * several transitions counts and in what order extras are listed. The last tests skip the full
 * read and call the finder and reader functions on parsed elements, which belong to the Slide and
 * need it to stay alive.
 */
#include "formats/pptx/pptx_transitions.h"

#include "formats/pptx/pptx_xml.h"
#include "model/entity/extras.h"

#include "xml_test_support.h"

namespace pptx_transitions_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::DeckTransition;
using pellavo::model::ExtraItem;
using pellavo::model::SourceFormat;

namespace {

// A slide root binding p, mc, p14 and p159 around the given markup.
struct Slide {
    // Owns the parsed tree. Element pointers taken from root() are good only as long as this Slide
    // exists, so tests that keep such pointers hold the Slide in a local variable.
    XmlPart part;
    explicit Slide(const QString& markup)
        : part(parseText(
              QStringLiteral("<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                             "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                             "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\" "
                             "xmlns:p159=\"http://schemas.microsoft.com/office/powerpoint/2015/09/main\">"
                             "<p:cSld/>%1</p:sld>")
                  .arg(markup)))
    {
    }
    // Dereferences the root unchecked, so the markup passed in has to be well formed.
    const XElement& root() const { return *part.root(); }
    std::optional<DeckTransition> read() const { return PptxTransitions::read(root()); }
};

// The Slide is a temporary that dies at the end of the return statement, so the transition handed
// back must not refer to the parsed tree.
std::optional<DeckTransition> readOne(const QString& markup)
{
    return Slide(markup).read();
}

// The transition of a p:transition holding one effect element.
std::optional<DeckTransition> readEffect(const QString& effect)
{
    return readOne(QStringLiteral("<p:transition>%1</p:transition>").arg(effect));
}

QString directionText(const std::optional<DeckTransition>& t)
{
    if (!t)
        return QStringLiteral("<no transition>");
    return t->direction.value_or(QStringLiteral("<none>"));
}

// An absent transition yields an empty list, so a test that expects items fails on the comparison
// instead of dereferencing an empty optional.
std::vector<ExtraItem> itemsOf(const std::optional<DeckTransition>& t)
{
    return t ? t->extras.items() : std::vector<ExtraItem>{};
}

// Both branches say spd="slow", which alone would mean 1000 ms. Only the Choice has p14:dur, so a
// result of 2000 ms shows that the duration came from the same branch as the morph.
const QString kMorphChoice = QStringLiteral(
    "<mc:AlternateContent><mc:Choice Requires=\"p159\">"
    "<p:transition spd=\"slow\" p14:dur=\"2000\"><p159:morph option=\"byObject\"/></p:transition>"
    "</mc:Choice><mc:Fallback><p:transition spd=\"slow\"><p:fade/></p:transition></mc:Fallback>"
    "</mc:AlternateContent>");

} // namespace

TEST(PptxTransitions, SlideWithoutTransitionHasNone)
{
    // An empty fragment leaves p:cSld as the slide's only child.
    EXPECT_FALSE(readOne(QString()).has_value());
    // An AlternateContent block is not enough by itself: its Choice holds some other element, so
    // there is still no transition to report.
    EXPECT_FALSE(readOne(QStringLiteral("<mc:AlternateContent><mc:Choice Requires=\"p14\"><p:clrMapOvr/>"
                                        "</mc:Choice></mc:AlternateContent>"))
                     .has_value());
    // Only the slide's own children count, not a transition nested elsewhere.
    EXPECT_FALSE(readOne(QStringLiteral("<p:extLst><p:transition><p:fade/></p:transition></p:extLst>")).has_value());
}

TEST(PptxTransitions, PlainFadeWithSpeed)
{
    // With no p14:dur the speed decides, and slow stands for 1000 ms. The missing thruBlk leaves
    // the direction unset, and the missing advance attributes mean advance on click with no timer.
    const auto t = readOne(QStringLiteral("<p:transition spd=\"slow\"><p:fade/></p:transition>"));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->type, u"fade");
    EXPECT_FALSE(t->direction.has_value());
    EXPECT_EQ(t->durationMs, 1000);
    EXPECT_TRUE(t->advanceOnClick);
    EXPECT_FALSE(t->advanceAfterMs.has_value());
    EXPECT_TRUE(t->extras.isEmpty());
}

TEST(PptxTransitions, TransitionWithOnlySoundIsTypeNoneWithSoundItem)
{
    // Neither p:sndAc nor p:extLst counts as an effect, so none is left and the type becomes
    // "none". The transition itself still exists, and the sound survives as an extra under its
    // element name with an empty value.
    const auto t = readOne(QStringLiteral("<p:transition><p:sndAc><p:stSnd><p:snd name=\"x\"/></p:stSnd></p:sndAc>"
                                          "<p:extLst/></p:transition>"));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->type, u"none");
    EXPECT_FALSE(t->direction.has_value());
    EXPECT_EQ(t->extras.format(), SourceFormat::pptx);
    EXPECT_EQ(itemsOf(t), (std::vector<ExtraItem>{{u"sound"_qs, u"p:sndAc"_qs, QString()}}));
}

TEST(PptxTransitions, MorphInChoiceBeatsFadeInFallback)
{
    const auto t = readOne(kMorphChoice);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->type, u"morph");
    EXPECT_FALSE(t->direction.has_value());
    EXPECT_EQ(t->durationMs, 2000); // the Choice's p14:dur, not the Fallback's speed
    EXPECT_TRUE(t->extras.isEmpty()); // byObject is the default option

    // A Choice wins over transitions that come before it, too.
    const auto late = readOne(QStringLiteral("<mc:AlternateContent><mc:Fallback><p:transition><p:fade/>"
                                             "</p:transition></mc:Fallback><mc:Choice Requires=\"p159\">"
                                             "<p:transition><p159:morph/></p:transition></mc:Choice>"
                                             "</mc:AlternateContent>"));
    // Here the Fallback stands first in the document, so taking the first transition found would
    // give "fade".
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->type, u"morph");
    // The same holds against a plain p:transition placed directly on the slide before the block.
    const auto afterPlain = readOne(QStringLiteral("<p:transition><p:fade/></p:transition>") + kMorphChoice);
    ASSERT_TRUE(afterPlain.has_value());
    EXPECT_EQ(afterPlain->type, u"morph");
}

TEST(PptxTransitions, ChoiceWinsEvenWhenItsEffectIsUnknown)
{
    // The reader must not fall back to the fade merely because it knows that effect. The vortex
    // becomes type "file", its dir="r" is not turned into a direction, and the 1200 ms of the
    // Choice stand.
    const auto t = readOne(QStringLiteral(
        "<mc:AlternateContent><mc:Choice Requires=\"p14\">"
        "<p:transition p14:dur=\"1200\"><p14:vortex dir=\"r\"/></p:transition>"
        "</mc:Choice><mc:Fallback><p:transition><p:fade/><p:sndAc/></p:transition></mc:Fallback>"
        "</mc:AlternateContent>"));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->type, u"file");
    EXPECT_FALSE(t->direction.has_value());
    EXPECT_EQ(t->durationMs, 1200);
    // The effect's item first, then the sound the Fallback carries.
    EXPECT_EQ(itemsOf(t), (std::vector<ExtraItem>{{u"transition"_qs, u"element"_qs, u"p14:vortex"_qs},
                                                   {u"sound"_qs, u"p:sndAc"_qs, QString()}}));
}

TEST(PptxTransitions, UnknownEffectsKeepTheirQualifiedNameAsWritten)
{
    // The prefix is bound on the effect element itself, outside the root's declarations, and the
    // stored value still carries it as "x:glitter".
    const auto other = readOne(QStringLiteral("<p:transition><x:glitter xmlns:x=\"urn:other\"/></p:transition>"));
    EXPECT_EQ(itemsOf(other), (std::vector<ExtraItem>{{u"transition"_qs, u"element"_qs, u"x:glitter"_qs}}));
    // Being in the p namespace does not make an effect known: randomBar also ends up as "file",
    // with its name kept in the extras.
    const auto classic = readEffect(QStringLiteral("<p:randomBar dir=\"vert\"/>"));
    ASSERT_TRUE(classic.has_value());
    EXPECT_EQ(classic->type, u"file");
    EXPECT_EQ(itemsOf(classic), (std::vector<ExtraItem>{{u"transition"_qs, u"element"_qs, u"p:randomBar"_qs}}));
}

TEST(PptxTransitions, EffectTable)
{
    struct Case {
        const char16_t* effect;
        const char16_t* type;
        const char16_t* direction; // nullptr: none
    };
    // A missing dir means left for push, cover and pull. Push and wipe accept sides only, so "lu"
    // or "rd" turns the whole effect into "file", whereas cover and pull take corners as well.
    // Codes are case-sensitive, hence "L" is unknown. Split defaults to horizontal and out, yet an
    // orient of "sideways" reads as vertical. For thruBlk, "1" and "true" count and "on" does not.
    const Case cases[] = {
        {u"<p:fade/>", u"fade", nullptr},
        {u"<p:fade thruBlk=\"true\"/>", u"fade", u"black"},
        {u"<p:fade thruBlk=\"1\"/>", u"fade", u"black"},
        {u"<p:fade thruBlk=\"on\"/>", u"fade", nullptr},
        {u"<p:push/>", u"push", u"left"},
        {u"<p:push dir=\"u\"/>", u"push", u"up"},
        {u"<p:push dir=\"lu\"/>", u"file", nullptr},
        {u"<p:wipe dir=\"d\"/>", u"wipe", u"down"},
        {u"<p:wipe dir=\"rd\"/>", u"file", nullptr},
        {u"<p:wipe dir=\"x\"/>", u"file", nullptr},
        {u"<p:cover/>", u"cover", u"left"},
        {u"<p:cover dir=\"ld\"/>", u"cover", u"leftDown"},
        {u"<p:cover dir=\"L\"/>", u"file", nullptr},
        {u"<p:pull dir=\"rd\"/>", u"reveal", u"rightDown"},
        {u"<p:pull dir=\"ru\"/>", u"reveal", u"rightUp"},
        {u"<p:pull/>", u"reveal", u"left"},
        {u"<p:split/>", u"split", u"horizontalOut"},
        {u"<p:split orient=\"vert\" dir=\"in\"/>", u"split", u"verticalIn"},
        {u"<p:split orient=\"vert\"/>", u"split", u"verticalOut"},
        {u"<p:split dir=\"in\"/>", u"split", u"horizontalIn"},
        {u"<p:split orient=\"sideways\" dir=\"out\"/>", u"split", u"verticalOut"},
        {u"<p159:morph/>", u"morph", nullptr},
        {u"<p14:vortex/>", u"file", nullptr},
        {u"<p159:prism/>", u"file", nullptr},
    };
    for (const Case& c : cases) {
        const QString effect = QString::fromUtf16(c.effect);
        // Names the row in any failure message. The ASSERT below leaves the whole test, so a row
        // without a transition also stops the rows after it.
        SCOPED_TRACE(effect.toStdString());
        const auto t = readEffect(effect);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->type, QString::fromUtf16(c.type));
        EXPECT_EQ(directionText(t), c.direction ? QString::fromUtf16(c.direction) : QStringLiteral("<none>"));
    }
}

TEST(PptxTransitions, EffectIsTheFirstChildOtherThanSoundAndExtensions)
{
    // Sound and extension list are passed over although they come first, cover is taken, and the
    // fade behind it is ignored.
    const auto t = readOne(QStringLiteral("<p:transition><p:sndAc/><p:extLst/><p:cover dir=\"u\"/><p:fade/>"
                                          "</p:transition>"));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->type, u"cover");
    EXPECT_EQ(directionText(t), u"up");
}

TEST(PptxTransitions, DurationFromP14DurElseSpeed)
{
    struct Case {
        const char16_t* attributes;
        int expected;
    };
    // The duration is parsed as a whole number, with surrounding spaces, a plus sign and hex
    // allowed: 0x7D0 is 7*256 + 13*16 = 2000. Text that does not parse falls back to the speed,
    // while a number that parses but is out of range is held to 10..60000 ms. That is why
    // 99999999999 gives 60000, yet a number too long for 64 bits gives the 500 of a missing speed.
    const Case cases[] = {
        {u"", 500},                               // fast when nothing is said
        {u"spd=\"med\"", 750},
        {u"spd=\"medium\"", 500},                 // not a speed of the table
        {u"spd=\"fast\" p14:dur=\"2000\"", 2000}, // the duration wins over the speed
        {u"spd=\"slow\" p14:dur=\" 0x7D0 \"", 2000},
        {u"spd=\"slow\" p14:dur=\"+1500\"", 1500},
        {u"spd=\"slow\" p14:dur=\"2.5\"", 1000},  // no reals: the speed counts
        {u"spd=\"slow\" p14:dur=\"abc\"", 1000},
        {u"spd=\"slow\" dur=\"2000\"", 1000},     // only p14:dur is a duration
        {u"p14:dur=\"0\"", 10},                   // clamped by the model
        {u"p14:dur=\"120000\"", 60000},
        {u"p14:dur=\"99999999999\"", 60000},      // beyond int: held, then clamped
        {u"p14:dur=\"-99999999999\"", 10},
        {u"p14:dur=\"99999999999999999999\"", 500}, // beyond 64 bits: not a number
    };
    for (const Case& c : cases) {
        const QString attributes = QString::fromUtf16(c.attributes);
        SCOPED_TRACE(attributes.toStdString());
        const auto t = readOne(QStringLiteral("<p:transition %1><p:fade/></p:transition>").arg(attributes));
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->durationMs, c.expected);
    }
}

TEST(PptxTransitions, AdvanceRules)
{
    struct Case {
        const char16_t* attributes;
        bool onClick;
        std::optional<int> after;
    };
    // An unreadable advTm leaves the timer unset, which differs from 0: "soon" gives no value,
    // while "-5" is a number and is raised to 0. The upper limit is one day, 24*60*60*1000 =
    // 86400000 ms.
    const Case cases[] = {
        {u"", true, std::nullopt},
        {u"advClick=\"false\"", false, std::nullopt},
        {u"advClick=\"0\"", false, std::nullopt},
        {u"advClick=\"off\"", true, std::nullopt}, // only 0 and false turn it off
        {u"advClick=\"1\" advTm=\"3000\"", true, 3000},
        {u"advTm=\" 3000 \"", true, 3000},
        {u"advTm=\"soon\"", true, std::nullopt},
        {u"advTm=\"1.5\"", true, std::nullopt},
        {u"advTm=\"-5\"", true, 0},                 // clamped by the model
        {u"advTm=\"999999999\"", true, 86400000},
    };
    for (const Case& c : cases) {
        const QString attributes = QString::fromUtf16(c.attributes);
        SCOPED_TRACE(attributes.toStdString());
        // The element has no children, so the type stays "none" in each row; advance settings are
        // read without needing an effect.
        const auto t = readOne(QStringLiteral("<p:transition %1/>").arg(attributes));
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->type, u"none");
        EXPECT_EQ(t->advanceOnClick, c.onClick);
        EXPECT_EQ(t->advanceAfterMs, c.after);
    }
}

TEST(PptxTransitions, MorphOptionOtherThanByObjectIsKept)
{
    const auto byWord = readEffect(QStringLiteral("<p159:morph option=\"byWord\"/>"));
    EXPECT_EQ(itemsOf(byWord), (std::vector<ExtraItem>{{u"morph"_qs, u"option"_qs, u"byWord"_qs}}));
    // The sound comes first in the markup, but the effect's item is listed before it. Code
    // comparing extras has to expect this fixed order, not document order.
    const auto withSound = readOne(QStringLiteral("<p:transition><p:sndAc/><p159:morph option=\"byChar\"/>"
                                                  "</p:transition>"));
    EXPECT_EQ(itemsOf(withSound), (std::vector<ExtraItem>{{u"morph"_qs, u"option"_qs, u"byChar"_qs},
                                                          {u"sound"_qs, u"p:sndAc"_qs, QString()}}));
    EXPECT_TRUE(readEffect(QStringLiteral("<p159:morph option=\"byObject\"/>"))->extras.isEmpty());
}

TEST(PptxTransitions, FirstTransitionCountsWhenNoneIsInAChoice)
{
    // Without a Choice document order decides, so the wipe is read and the later fade is ignored.
    const auto t = readOne(QStringLiteral("<p:transition><p:wipe dir=\"r\"/></p:transition>"
                                          "<p:transition><p:fade/></p:transition>"));
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->type, u"wipe");
    EXPECT_EQ(directionText(t), u"right");
}

TEST(PptxTransitions, ElementFinders)
{
    // Three children could hold a transition: a plain one, the morph block, and a block whose
    // Choice holds only p:timing. The last must not become a candidate, which leaves two, in
    // document order.
    const Slide slide(QStringLiteral("<p:transition><p:fade/></p:transition>") + kMorphChoice
                      + QStringLiteral("<mc:AlternateContent><mc:Choice Requires=\"p14\"><p:timing/></mc:Choice>"
                                       "</mc:AlternateContent>"));
    const auto candidates = PptxTransitions::candidates(slide.root());
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_TRUE(PptxTransitions::isTransition(candidates[0]));
    EXPECT_EQ(candidates[1]->localName(), u"AlternateContent");

    // A candidate may be the transition itself or a block around it. For a plain transition the
    // answer is that same element, so callers can treat both kinds alike.
    EXPECT_EQ(PptxTransitions::transitionsIn(*candidates[0]), std::vector<XElement*>{candidates[0]});
    // The block gives its Choice's transition first and its Fallback's second, and the index
    // checks below depend on that order.
    const auto inAlternate = PptxTransitions::transitionsIn(*candidates[1]);
    ASSERT_EQ(inAlternate.size(), 2u);
    EXPECT_TRUE(PptxTransitions::inChoice(*inAlternate[0]));
    EXPECT_FALSE(PptxTransitions::inChoice(*inAlternate[1]));
    EXPECT_TRUE(PptxMorph::inChoice(*inAlternate[0]));
    EXPECT_FALSE(PptxMorph::inChoice(*candidates[0]));

    // A morph is found both from the surrounding block and from the transition that directly holds
    // it, but not from the Fallback's fade or the plain transition.
    EXPECT_TRUE(PptxMorph::carries(*candidates[1]));
    EXPECT_TRUE(PptxMorph::carries(*inAlternate[0]));
    EXPECT_FALSE(PptxMorph::carries(*inAlternate[1]));
    EXPECT_FALSE(PptxMorph::carries(*candidates[0]));
    EXPECT_TRUE(PptxMorph::isMorph(inAlternate[0]->firstElement()));
    // Null is accepted and is simply not a morph, so a caller may pass a lookup result unchecked.
    EXPECT_FALSE(PptxMorph::isMorph(nullptr));
    EXPECT_FALSE(PptxMorph::isMorph(candidates[0]->firstElement()));

    // An effect is recognised by not being sound or extension list. The prism passes, although
    // reading it gives type "file".
    const auto sound = Slide(QStringLiteral("<p:transition><p:sndAc/><p:extLst/><p14:prism/></p:transition>"));
    const auto kids = sound.root().element(PptxNamespaces::p, u"transition")->children();
    EXPECT_FALSE(PptxTransitions::isEffect(kids[0]->as<XElement>()));
    EXPECT_FALSE(PptxTransitions::isEffect(kids[1]->as<XElement>()));
    EXPECT_TRUE(PptxTransitions::isEffect(kids[2]->as<XElement>()));
}

TEST(PptxTransitions, DirectionCodesReadTheWritersTableBackwards)
{
    // Walks the shared code table itself, so reader and writer cannot drift apart unnoticed.
    for (const PptxDirectionCode& entry : kPptxDirectionCodes)
        EXPECT_EQ(PptxTransitions::directionOf(entry.code), entry.direction.toString());
    // Pins the table's size; adding or removing a code means updating this number.
    EXPECT_EQ(std::size(kPptxDirectionCodes), 8u);
    // The input is a file code such as "l", not the model's name for the direction, and an empty
    // code has no direction either.
    EXPECT_FALSE(PptxTransitions::directionOf(u"left").has_value());
    EXPECT_FALSE(PptxTransitions::directionOf(u"").has_value());
}

TEST(PptxTransitions, ClassicReaderIgnoresOtherNamespaces)
{
    // The local name matches the classic fade but the namespace does not. Both readers must turn
    // it down, so that the full read ends in "file" instead of "fade".
    const Slide slide(QStringLiteral("<p:transition><p14:fade/></p:transition>"));
    const XElement* effect = slide.root().element(PptxNamespaces::p, u"transition")->firstElement();
    EXPECT_FALSE(PptxTransitions::readClassicEffect(*effect).has_value());
    EXPECT_FALSE(PptxTransitions::readMorphEffect(*effect).has_value());
    EXPECT_EQ(readEffect(QStringLiteral("<p14:fade/>"))->type, u"file");
}

} // namespace pptx_transitions_test
