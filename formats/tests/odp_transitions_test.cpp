// Slide transitions of ODP pages: page style attributes and the timing's
// transition filter mapped onto the model's kinds.
#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/odp_transitions.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/extras.h"
#include "model/transition/deck_transition.h"
#include "model/transition/transition_kind.h"

#include <map>

#include <gtest/gtest.h>

namespace odp_transitions_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

// The reader's lookup callback is handed a full namespace URI rather than a prefix, so these
// constants must spell the URIs exactly as the reader passes them. A difference of one character
// would make prefixOf fall through to its last branch.
const QString kSmil = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0");
const QString kPresentation = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:presentation:1.0");
const QString kOwn = QStringLiteral("urn:quorvane:names:pellavo:1.0");

// Properties keyed by "smil:type" and the like.
using Properties = std::map<QString, QString>;

// Turns a namespace URI into the prefix used in the Properties keys. Any URI other than the two
// tested here gives "pellavo:", so a lookup in a further namespace would be searched for under
// that prefix.
QString prefixOf(const QString& ns)
{
    return ns == kSmil ? QStringLiteral("smil:") : ns == kPresentation ? QStringLiteral("presentation:") : QStringLiteral("pellavo:");
}

// Reads a transition the way the reader sees a page: the timing becomes the child markup of a page
// element, and the page style is played by a callback over the map. A property missing from the
// map is answered with nullopt, and the result is empty when the page has no transition.
std::optional<model::DeckTransition> transitionOf(const Properties& properties, const QByteArray& timing = {})
{
    // The wrapping element declares the ODF namespaces, without which the presentation:, anim: and
    // smil: prefixes in the timing text would be unbound.
    const XmlPart part = XmlPart::parse(QStringLiteral("content.xml"),
                                        "<draw:page " + kOdfNamespaces + ">" + timing + "</draw:page>");
    return OdpTransitions::read(*part.root(), [&properties](const QString& ns, QStringView name) {
        // The URI for smil with the name "type" is looked up as "smil:type".
        const auto found = properties.find(prefixOf(ns) + name.toString());
        return found == properties.end() ? std::nullopt : std::optional<QString>(found->second);
    });
}

// Builds a timing tree whose inner group begins with the slide and holds one transition filter.
// The attributes go inside the filter's open tag, while the extra markup becomes its sibling in
// the same group.
QByteArray filterGroup(const QByteArray& filterAttributes, const QByteArray& more = {})
{
    // The literal ends in a space after the element name, so that the first attribute stays
    // separate from it.
    return R"~(<anim:par presentation:node-type="timing-root"><anim:par smil:begin="id1.begin"><anim:transitionFilter )~"
        + filterAttributes + "/>" + more + "</anim:par></anim:par>";
}

// Flattens the preserved extras into "key name=value" strings, such as "transition
// smil:type=fade", so that a whole list compares in one step and prints readably on failure.
QStringList itemsOf(const model::DeckTransition& transition)
{
    QStringList out;
    for (const model::ExtraItem& item : transition.extras.items())
        out.append(item.key + u' ' + item.name + u'=' + item.xml);
    return out;
}

} // namespace

TEST(OdpTransitions, KindsAndDirectionsFromPageStyles)
{
    // The items default to an empty list, so a row that leaves them out also demands that nothing
    // was preserved beside the mapped kind.
    struct Case {
        const char* name;
        Properties properties;
        QString type;
        std::optional<QString> direction;
        QStringList items = {};
    };
    // The type "file" marks an effect with no counterpart in the model, whose attributes are kept
    // as extras. A fade over a colour maps when that colour is black or absent, so red becomes
    // "file". Directions tell where the movement goes: a slide from the top left gives rightDown,
    // and a top-to-bottom wipe in reverse gives up. The own morph attribute refines a plain fade
    // but gives way to a fade through black.
    const Case cases[] = {
        {"fade through black", {{"smil:type", "fade"}, {"smil:subtype", "fadeOverColor"}, {"smil:fadeColor", "#000000"}}, "fade", "black"},
        {"fade through red", {{"smil:type", "fade"}, {"smil:subtype", "fadeOverColor"}, {"smil:fadeColor", "#FF0000"}}, "file", std::nullopt,
         {"transition smil:type=fade", "transition smil:subtype=fadeOverColor"}},
        {"cross-fade", {{"smil:type", "fade"}, {"smil:subtype", "crossfade"}}, "fade", std::nullopt},
        {"reversed fade", {{"smil:type", "fade"}, {"smil:direction", "reverse"}}, "file", std::nullopt,
         {"transition smil:type=fade", "transition smil:direction=reverse"}},
        {"push without subtype", {{"smil:type", "pushWipe"}}, "push", "right"},
        {"push from a corner", {{"smil:type", "pushWipe"}, {"smil:subtype", "fromTopLeft"}}, "file", std::nullopt,
         {"transition smil:type=pushWipe", "transition smil:subtype=fromTopLeft"}},
        {"cover", {{"smil:type", "slideWipe"}, {"smil:subtype", "fromTopLeft"}}, "cover", "rightDown"},
        {"reveal", {{"smil:type", "slideWipe"}, {"smil:subtype", "fromTopLeft"}, {"smil:direction", "reverse"}}, "reveal", "rightDown"},
        {"wipe up", {{"smil:type", "barWipe"}, {"smil:subtype", "topToBottom"}, {"smil:direction", "reverse"}}, "wipe", "up"},
        {"split", {{"smil:type", "barnDoorWipe"}}, "split", "verticalOut"},
        {"split in", {{"smil:type", "barnDoorWipe"}, {"smil:subtype", "horizontal"}, {"smil:direction", "reverse"}}, "split", "horizontalIn"},
        {"morph", {{"smil:type", "fade"}, {"pellavo:transition", "morph"}}, "morph", std::nullopt},
        {"black fade stays", {{"smil:type", "fade"}, {"smil:subtype", "fadeOverColor"}, {"pellavo:transition", "morph"}}, "fade", "black"},
        {"unknown type", {{"smil:type", "clockWipe"}}, "file", std::nullopt, {"transition smil:type=clockWipe"}},
        {"style only", {{"presentation:transition-style", "fade-from-left"}}, "file", std::nullopt,
         {"transition presentation:transition-style=fade-from-left"}},
        {"style none", {{"presentation:transition-style", "none"}}, "none", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto transition = transitionOf(c.properties);
        // The lines below dereference the result, so an empty one has to end the test here.
        ASSERT_TRUE(transition);
        EXPECT_EQ(transition->type, c.type);
        EXPECT_EQ(transition->direction, c.direction);
        EXPECT_EQ(itemsOf(*transition), c.items);
        EXPECT_EQ(transition->extras.isEmpty(), c.items.isEmpty());
    }
}

// Each kind the show plays, in each direction it takes, written to a page style reads back
// as the same kind and direction (a cut as a cut).
TEST(OdpTransitions, EveryKindAndDirectionWrittenToAPageStyleReadsBack)
{
    // Walking the catalogue itself means that a kind added there is tested without touching this
    // test.
    for (const model::TransitionKind& kind : model::TransitionKind::catalog()) {
        std::vector<std::optional<QString>> directions(kind.directions.begin(), kind.directions.end());
        // A kind without directions still needs one pass, made with an empty direction. Without
        // this the inner loop would skip such a kind unnoticed.
        if (directions.empty())
            directions.emplace_back();
        for (const std::optional<QString>& direction : directions) {
            SCOPED_TRACE((kind.name + u' ' + direction.value_or(QStringLiteral("-"))).toStdString());
            model::DeckTransition transition;
            transition.type = kind.name;
            transition.direction = direction;
            transition.durationMs = 750;
            OdfNames names;
            StyleGroup group(QStringLiteral("style:drawing-page-properties"), QStringLiteral("drawing-page-properties"));
            // Writing fills the group's attributes under their prefixed names. These have to agree
            // with the keys transitionOf looks up, since the same map is handed back as the page's
            // properties.
            OdpTransitions::writeStyle(group, names, &transition);
            Properties written;
            for (const auto& [name, value] : group.attributes)
                written[name] = value;
            const auto back = transitionOf(written);
            if (kind.name == u"none") { // a cut: written as no effect at all
                // The message is evaluated on failure alone, and this check can fail only if a
                // value was read, so the dereference in it never meets an empty result.
                EXPECT_TRUE(!back || back->type == u"none") << back->type.toStdString();
                continue;
            }
            ASSERT_TRUE(back) << "nothing read back";
            EXPECT_EQ(back->type, kind.name) << "the kind read back";
            EXPECT_EQ(back->direction, direction) << "the direction read back";
        }
    }
}

TEST(OdpTransitions, DurationsAdvanceAndClicks)
{
    struct Case {
        const char* name;
        Properties properties;
        QByteArray timing;
        int durationMs;
        std::optional<int> advanceAfterMs;
        bool onClick;
    };
    // Without a speed or a filter length the duration is 2000 ms. A filter's length beats the
    // page's speed, so 0.5s wins over slow. Lengths above a minute are held at 60000: "2min" is
    // 120000 ms and comes back halved. An hour count too large to read falls back to 2000 instead
    // of the limit. An automatic page whose waiting time cannot be read advances after 0 ms.
    const Case cases[] = {
        {"automatic", {{"presentation:transition-type", "automatic"}, {"presentation:duration", "PT5S"}}, {}, 2000, 5000, true},
        {"automatic unreadable", {{"presentation:transition-type", "automatic"}, {"presentation:duration", "5s"}}, {}, 2000, 0, true},
        {"no click", {{"pellavo:advance-on-click", "false"}}, {}, 2000, std::nullopt, false},
        {"slow", {{"presentation:transition-speed", "slow"}}, {}, 3000, std::nullopt, true},
        {"filter wins", {{"presentation:transition-speed", "slow"}}, filterGroup(R"~(smil:type="fade" smil:dur="0.5s")~"), 500, std::nullopt, true},
        {"milliseconds", {}, filterGroup(R"~(smil:type="fade" smil:dur="750ms")~"), 750, std::nullopt, true},
        {"clock", {}, filterGroup(R"~(smil:type="fade" smil:dur="0:02")~"), 2000, std::nullopt, true},
        {"an hour is held", {}, filterGroup(R"~(smil:type="fade" smil:dur="1:00:00")~"), 60000, std::nullopt, true},
        {"minutes are held", {}, filterGroup(R"~(smil:type="fade" smil:dur="2min")~"), 60000, std::nullopt, true},
        {"huge hours", {}, filterGroup(R"~(smil:type="fade" smil:dur="99999999999999999999999:00:00")~"), 2000, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto transition = transitionOf(c.properties, c.timing);
        ASSERT_TRUE(transition);
        EXPECT_EQ(transition->durationMs, c.durationMs);
        EXPECT_EQ(transition->advanceAfterMs, c.advanceAfterMs);
        EXPECT_EQ(transition->advanceOnClick, c.onClick);
    }
    // No properties and no timing mean no transition, and a subtype without a type does not make
    // one either. The rows above show that an advance setting or a speed is enough.
    EXPECT_FALSE(transitionOf({}));
    EXPECT_FALSE(transitionOf({{"smil:subtype", "fromLeft"}}));
}

TEST(OdpTransitions, TheFilterCountsOnlyWithoutAPageType)
{
    // The filter alone reads as a wipe going up: top to bottom, reversed. The audio element next
    // to it has to survive as a sound extra.
    const QByteArray timing = filterGroup(R"~(smil:type="barWipe" smil:subtype="topToBottom" smil:direction="reverse")~",
                                          "<anim:audio/>");
    const auto fromFilter = transitionOf({}, timing);
    ASSERT_TRUE(fromFilter);
    EXPECT_EQ(fromFilter->type, QStringLiteral("wipe"));
    EXPECT_EQ(fromFilter->direction, QStringLiteral("up"));
    EXPECT_EQ(itemsOf(*fromFilter), QStringList{"sound anim:audio="});
    // The page's type brings its own (absent) subtype and direction.
    const auto fromPage = transitionOf({{"smil:type", "barWipe"}}, timing);
    ASSERT_TRUE(fromPage);
    // A wipe without a subtype goes right. If the filter's attributes were mixed into the page's
    // type, the result would be up.
    EXPECT_EQ(fromPage->direction, QStringLiteral("right"));
    // A group that does not begin with the slide holds no transition.
    const auto elsewhere = transitionOf(
        {}, R"~(<anim:par presentation:node-type="timing-root"><anim:par smil:begin="next"><anim:transitionFilter smil:type="fade"/></anim:par></anim:par>)~");
    EXPECT_FALSE(elsewhere);
}

TEST(OdpTransitions, ClockAndIsoValues)
{
    // A number without a unit counts as seconds, two fields are minutes and seconds, and three
    // start with hours: 1:02:03.5 is 3600 + 120 + 3.5 seconds. Three-digit minutes, a trailing
    // point and a sign are rejected. The hour comes back whole, so the one-minute limit on
    // durations is not applied by this parser.
    const std::pair<const char*, std::optional<int64_t>> clocks[] = {
        {"1.5s", 1500}, {" 2 ", 2000}, {".5", 500}, {"1h", 3600000}, {"1:02:03.5", 3723500}, {"0:02", 2000},
        {"1:2:3", 3723000}, {"1:123:3", std::nullopt}, {"1.", std::nullopt}, {"-1s", std::nullopt}, {"PT1S", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, ms] : clocks)
        EXPECT_EQ(OdpTransitions::clockMs(QString::fromLatin1(text)), ms) << text;
    // One day and one hour make 90000 seconds. A bare "P" and an hour count beyond the number
    // range are accepted as 0, unlike text without the leading P, which gives no value.
    const std::pair<const char*, std::optional<int64_t>> isos[] = {
        {"PT5S", 5000}, {"P1DT1H", 90000000}, {"PT1M0.5S", 60500}, {"P", 0}, {"PT99999999999999999999H", 0},
        {"5S", std::nullopt}, {"PT-1S", std::nullopt},
    };
    for (const auto& [text, ms] : isos)
        EXPECT_EQ(OdpTransitions::isoDurationMs(QString::fromLatin1(text)), ms) << text;
}

TEST(OdpTransitions, PagesCarryTheirTransitionAndFileKindsAreRecorded)
{
    // The first style holds a type the model knows and the second one it does not, which separates
    // mapped transitions from preserved ones in the same document.
    const QByteArray styles = R"~(<style:style style:name="dp1" style:family="drawing-page"><style:drawing-page-properties smil:type="pushWipe"/></style:style>)~"
                              R"~(<style:style style:name="dp2" style:family="drawing-page"><style:drawing-page-properties smil:type="clockWipe"/></style:style>)~";
    Package package = openPackage(odpPackage(
        odpContent(R"~(<draw:page draw:style-name="dp1"/><draw:page draw:style-name="dp2"/><draw:page/>)~", styles)));
    const OdpDocument document = OdpReader::read(package);
    const auto slides = document.presentation.slides();
    // The slides are indexed below, so a wrong count has to stop the test first.
    ASSERT_EQ(slides.size(), 3U);
    ASSERT_TRUE(slides[0]->transition());
    EXPECT_EQ(slides[0]->transition()->type, QStringLiteral("push"));
    ASSERT_TRUE(slides[1]->transition());
    EXPECT_EQ(slides[1]->transition()->type, QStringLiteral("file"));
    EXPECT_FALSE(slides[2]->transition());
    std::vector<std::optional<QString>> recorded;
    // The inventory may hold other features too, so the entries are filtered before they are
    // compared.
    for (const CompatItem& item : document.anchors->inventory.items())
        if (item.feature == u"transition")
            recorded.push_back(item.slideId);
    // Exactly one entry is expected, tied to the clockWipe page. The mapped push and the page
    // without a style must leave no record.
    EXPECT_EQ(recorded, std::vector<std::optional<QString>>{slides[1]->id()});
}

} // namespace odp_transitions_test
