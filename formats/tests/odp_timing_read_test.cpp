// ODP animation nodes read into slide timelines: targets by element id, the
// effects of the main sequence, their behaviours, and what sets the flag.
#include "formats/odp/odp_anchors.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/package/package.h"
#include "formats/pptx/pptx_names.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/timing/odp_timing.h"
#include "formats/timing/pptx_timing.h"
#include "formats/timing/pptx_timing_reader.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace odp_timing_read_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;
using model::BehaviorKind;
using model::EffectClass;
using model::EffectTrigger;

namespace {

// The styles part shared by the decks here, with the one master page that their pages name. The
// tests build a page from small pieces of timing XML, read it through the whole reader, and
// compare the effects of the first slide and the flag for animation that could not be held. Others
// call the behaviour reader, the target index or the node tests directly, and the last ones send
// effects through PPTX and count them in real decks.
const QByteArray kStyles = odpStyles(R"~(<style:master-page style:name="Default"/>)~");

// A page with a titled frame (xml:id "f1", draw:id "d1") of three
// paragraphs (xml:id "p1", text:id "p2", none) and a rectangle "r1".
QByteArray pageWith(const QByteArray& timing)
{
    // The frame becomes object 0 and the rectangle object 1, an order the tests rely on. The ids
    // use three different attributes on purpose, and the third paragraph has none, so no effect
    // can name it.
    return R"~(<draw:page draw:master-page-name="Default">)~"
           R"~(<draw:frame xml:id="f1" draw:id="d1" svg:x="1cm" svg:y="1cm" svg:width="5cm" svg:height="3cm">)~"
           R"~(<draw:text-box><text:p xml:id="p1">a</text:p><text:p text:id="p2">b</text:p><text:p>c</text:p>)~"
           R"~(</draw:text-box></draw:frame>)~"
           R"~(<draw:rect xml:id="r1" svg:x="1cm" svg:y="5cm" svg:width="2cm" svg:height="2cm"/>)~"
        + timing + "</draw:page>";
}

// The groups go into the main sequence. The extra XML follows it but stays inside the timing root,
// which is where interactive sequences belong.
QByteArray mainSequence(const QByteArray& groups, const QByteArray& more = {})
{
    return R"~(<anim:par presentation:node-type="timing-root"><anim:seq presentation:node-type="main-sequence">)~"
        + groups + "</anim:seq>" + more + "</anim:par>";
}

// An effect sits two levels below the main sequence: the outer node waits for the click and the
// inner one places effects in time after it. Effects passed together therefore share one click.
QByteArray clickGroup(const QByteArray& effects, const QByteArray& begin = "indefinite")
{
    return R"~(<anim:par smil:begin=")~" + begin + R"~("><anim:par smil:begin="0s">)~" + effects
        + "</anim:par></anim:par>";
}

// A fade-in as office suites of that family write it.
QByteArray fadeIn(const QByteArray& target, const QByteArray& attributes = R"~(presentation:node-type="on-click")~",
                  const QByteArray& begin = "0s")
{
    // The attributes are inserted as they are, so an empty value makes an effect without a node
    // type. The begin value belongs to the effect node and is its delay. The same target is
    // written on both behaviours, and the longer of them lasts 0.5 s.
    return R"~(<anim:par smil:begin=")~" + begin + R"~(" smil:fill="hold" presentation:preset-class="entrance" )~"
           R"~(presentation:preset-id="ooo-entrance-fade-in" )~"
        + attributes + R"~(><anim:set smil:begin="0s" smil:dur="0.001s" smil:fill="hold" smil:targetElement=")~"
        + target
        + R"~(" smil:attributeName="visibility" smil:to="visible"/><anim:transitionFilter smil:dur="0.5s" )~"
          R"~(smil:targetElement=")~"
        + target + R"~(" smil:type="fade" smil:subtype="crossfade"/></anim:par>)~";
}

// Reads a deck and picks out what the timing tests compare. The slide and its effects are those of
// the first page.
struct Read {
    OdpDocument document;
    model::Ref<model::Slide> slide;
    std::vector<model::Effect> effects;
    bool flagged = false;

    explicit Read(const QByteArray& pages)
        : document([&] {
              // The package lives only inside this lambda, so the document is used after the
              // package is gone.
              Package package = openPackage(odpPackage(odpContent(pages), kStyles));
              return OdpReader::read(package);
          }())
    {
        slide = document.presentation.slides().at(0);
        effects = slide->timeline()->effects;
        // The flag is set by an inventory entry for animation on this slide. Entries for other
        // features or other slides do not count.
        for (const CompatItem& item : document.anchors->inventory.items())
            flagged = flagged || (item.feature == u"animation" && item.slideId == slide->id());
    }
    // Takes a position on the slide and returns the object id there: 0 for the frame and 1 for the
    // rectangle of the usual page.
    QString objectNamed(int index) const { return slide->children().at(index); }
    // The paragraph keys of an object's text.
    std::vector<int> keysOf(const QString& objectId) const
    {
        // The object must have text, so this may be asked for the frame but not for the rectangle.
        // The keys come in paragraph order, and effect targets name paragraphs by these keys.
        std::vector<int> keys;
        for (const auto& p : document.presentation.find<model::SlideObject>(objectId)->text()->paragraphs())
            keys.push_back(p->props->key);
        return keys;
    }
};

// The children of an effect node read as behaviours.
OdpBehaviorReader behavioursOf(const QByteArray& children)
{
    // The wrapping element plays the part of the effect node and declares the namespaces, so the
    // snippets can use their prefixes without declaring them.
    const XmlPart part = XmlPart::parse(QStringLiteral("content.xml"),
                                        "<anim:par " + kOdfNamespaces + ">" + children + "</anim:par>");
    OdpBehaviorReader reader;
    reader.read(*part.root(), 0);
    return reader;
}

} // namespace

TEST(OdpTiming, EffectsOfTheMainSequenceInDocumentOrder)
{
    // The second group begins with "next" instead of "indefinite". The third holds three effects
    // under one click: one on p2 delayed by 0.5 s, one on p1, and one without node type that names
    // the frame by its draw:id.
    const QByteArray effects = clickGroup(fadeIn("f1")) + clickGroup(fadeIn("r1", R"~(presentation:node-type="on-click")~"), "next")
        + clickGroup(fadeIn("p2", R"~(presentation:node-type="with-previous")~", "0.5s")
                     + fadeIn("p1", R"~(presentation:node-type="after-previous")~") + fadeIn("d1", {}));
    const Read read(pageWith(mainSequence(effects)));
    ASSERT_EQ(read.effects.size(), 5u);
    EXPECT_FALSE(read.flagged);
    const QString frame = read.objectNamed(0);
    const QString rect = read.objectNamed(1);
    const std::vector<int> keys = read.keysOf(frame);
    // The keys are used as indexes below, so their number has to be right first.
    ASSERT_EQ(keys.size(), 3u);
    // A target with two keys is a range of paragraphs, here of one paragraph each: p2 is the
    // second and p1 the first. f1 and d1 are two ids of one frame and lead to the same object. The
    // effect without node type starts on click although it comes last in its group.
    const std::vector<std::tuple<model::EffectTarget, EffectTrigger, int>> expected{
        {{frame}, EffectTrigger::onClick, 0},
        {{rect}, EffectTrigger::onClick, 0},
        {{frame, keys[1], keys[1]}, EffectTrigger::withPrevious, 500},
        {{frame, keys[0], keys[0]}, EffectTrigger::afterPrevious, 0},
        {{frame}, EffectTrigger::onClick, 0}, // a preset class without node type
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const model::Effect& e = read.effects[i];
        EXPECT_EQ(e.target, std::get<0>(expected[i]));
        EXPECT_EQ(e.trigger, std::get<1>(expected[i]));
        EXPECT_EQ(e.delayMs, std::get<2>(expected[i]));
        EXPECT_EQ(e.effectClass, EffectClass::entrance);
        EXPECT_EQ(e.preset, QStringLiteral("fade"));
        // The preset is known to the catalogue, so its name is enough and the behaviours of the
        // file are not copied.
        EXPECT_TRUE(e.behaviors.empty()) << "the recipe supplies them";
        // The visibility change takes 1 ms and the filter 500 ms, and the effect lasts as long as
        // the longer one.
        EXPECT_EQ(e.durationMs, 500);
        EXPECT_FALSE(e.id.isEmpty());
    }
    // The two effects share a preset and a trigger but still need ids of their own.
    EXPECT_NE(read.effects[0].id, read.effects[1].id);
}

// An effect whose behaviours take no time still lasts: no effect the reader
// makes is shorter than a millisecond.
TEST(OdpTiming, AnEffectOfInstantBehavioursLastsOneMillisecond)
{
    // The preset is unknown, so the duration has to come from the behaviour in the file, which is
    // 0 s long.
    const QByteArray instant =
        R"~(<anim:par presentation:node-type="on-click" presentation:preset-class="motion-path" )~"
        R"~(presentation:preset-id="ooo-motionpath-unknown">)~"
        R"~(<anim:animateMotion smil:dur="0s" smil:targetElement="r1" svg:path="M 0 0 L 0.5 0.5"/></anim:par>)~";
    const Read read(pageWith(mainSequence(clickGroup(instant))));
    ASSERT_EQ(read.effects.size(), 1u);
    // The minimum holds for the effect. The behaviour reader itself leaves a motion of 0 ms as it
    // is, as a case further down shows.
    EXPECT_EQ(read.effects[0].durationMs, 1);
}

// An effect without a matching preset is not dropped. It is read with the class for effects taken
// from the file and keeps its own behaviours, and this does not set the flag.
TEST(OdpTiming, EffectsKeptFromTheFile)
{
    // Several values are out of bounds on purpose: an acceleration above 1 and a deceleration that
    // is no number.
    const QByteArray motion =
        R"~(<anim:par presentation:node-type="on-click" presentation:preset-class="motion-path" )~"
        R"~(presentation:preset-id="ooo-motionpath-unknown" presentation:preset-sub-type="x" smil:repeatCount="indefinite" )~"
        R"~(smil:end="next" smil:accelerate="1.5" smil:decelerate="abc" smil:autoReverse="true">)~"
        R"~(<anim:animateMotion smil:dur="2s" smil:targetElement="r1" svg:path="M 0 0 L 0.5 0.5"/></anim:par>)~";
    // The custom class comes without a preset id, and its repeat count is far above what the
    // reader accepts.
    const QByteArray custom =
        R"~(<anim:par presentation:node-type="on-click" presentation:preset-class="custom" smil:repeatCount="5000">)~"
        R"~(<anim:animate smil:dur="1s" smil:targetElement="r1" smil:attributeName="opacity" smil:from="0" smil:to="1"/>)~"
        R"~(</anim:par>)~";
    const Read read(pageWith(mainSequence(clickGroup(motion) + clickGroup(custom))));
    ASSERT_EQ(read.effects.size(), 2u);
    const model::Effect& path = read.effects[0];
    EXPECT_EQ(path.effectClass, EffectClass::file);
    // What the model has no field for is kept as named parameters: the class of the file, the
    // preset id and the subtype.
    EXPECT_EQ(path.params, (std::map<QString, QString>{{QStringLiteral("fileClass"), QStringLiteral("motionPath")},
                                                       {QStringLiteral("odpPresetId"), QStringLiteral("ooo-motionpath-unknown")},
                                                       {QStringLiteral("odpSubtype"), QStringLiteral("x")}}));
    ASSERT_EQ(path.behaviors.size(), 1u);
    EXPECT_EQ(path.behaviors[0].kind, BehaviorKind::move);
    EXPECT_TRUE(path.behaviors[0].path.has_value());
    EXPECT_EQ(path.durationMs, 2000);
    // An endless repeat can mean two things. The end value "next" makes it last until the next
    // click and not until the slide ends.
    EXPECT_TRUE(path.repeat.untilNextClick);
    EXPECT_FALSE(path.repeat.untilEndOfSlide);
    // 1.5 is cut to 1, and text that is no number counts as 0.
    EXPECT_EQ(path.accelerate, 1.0);
    EXPECT_EQ(path.decelerate, 0.0);
    EXPECT_TRUE(path.autoReverse);

    const model::Effect& kept = read.effects[1];
    EXPECT_EQ(kept.effectClass, EffectClass::file);
    // Without a preset id or subtype there is nothing to remember, so a custom effect has no
    // parameters.
    EXPECT_TRUE(kept.params.empty());
    // 5000 repeats are limited to 1000.
    EXPECT_EQ(kept.repeat.count, 1000.0);
    ASSERT_EQ(kept.behaviors.size(), 1u);
    EXPECT_EQ(kept.behaviors[0].kind, BehaviorKind::opacity);
    // Limited values and unknown presets are not reported as animation that was lost.
    EXPECT_FALSE(read.flagged);
}

// The flag is for content that would be lost, so the cases pair things that set it with similar
// ones that must not.
TEST(OdpTiming, WhatTheModelCannotHoldSetsTheFlag)
{
    const QByteArray plain = clickGroup(fadeIn("r1"));
    // A sequence started by a click on the rectangle. The model has no place for the fade in it,
    // so the effect is left out and flagged.
    const QByteArray interactiveEffect =
        R"~(<anim:seq presentation:node-type="interactive-sequence"><anim:par smil:begin="r1.click">)~" + fadeIn("f1")
        + "</anim:par></anim:seq>";
    // The same kind of sequence, but its one effect node is a media call. It adds no effect and
    // sets no flag.
    const QByteArray interactiveMedia =
        R"~(<anim:seq presentation:node-type="interactive-sequence"><anim:par smil:begin="r1.click">)~"
        R"~(<anim:par presentation:node-type="on-click" presentation:preset-class="media-call">)~"
        R"~(<anim:command smil:targetElement="r1" anim:command="toggle-pause"/></anim:par></anim:par></anim:seq>)~";
    struct Case {
        const char* what;
        QByteArray timing;
        size_t effects;
        bool flagged;
    };
    // The plain sequence is in most cases, so a count of 1 means that the extra part added nothing
    // and did no harm to its neighbour. An unknown sequence in the root sets the flag even when
    // empty, and so does a node beside the root. In the last flagged case the effect is kept for
    // its visibility change although the command next to it cannot be held.
    const std::vector<Case> cases{
        {"a plain main sequence", mainSequence(plain), 1, false},
        {"an effect on an element that made no object", mainSequence(plain + clickGroup(fadeIn("nowhere"))), 1, true},
        {"an interactive sequence of effects", mainSequence(plain, interactiveEffect), 1, true},
        {"an interactive sequence of media calls", mainSequence(plain, interactiveMedia), 1, false},
        {"a sync node and a bare audio",
         mainSequence(plain, R"~(<anim:par smil:begin="id1.begin"/><anim:audio smil:begin="indefinite"/>)~"), 1, false},
        {"another sequence in the root", mainSequence(plain, R"~(<anim:seq presentation:node-type="other"/>)~"), 1,
         true},
        {"an anim element beside the root", mainSequence(plain) + "<anim:par/>", 1, true},
        {"a behaviour the model cannot hold",
         mainSequence(clickGroup(R"~(<anim:par presentation:node-type="on-click" presentation:preset-class="custom">)~"
                                 R"~(<anim:command smil:targetElement="r1"/><anim:set smil:targetElement="r1" )~"
                                 R"~(smil:attributeName="visibility" smil:to="visible"/></anim:par>)~")),
         1, true},
        {"no timing at all", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Read read(pageWith(c.timing));
        // The count and the flag are checked apart, since an effect can be read and the slide
        // still be flagged.
        EXPECT_EQ(read.effects.size(), c.effects);
        EXPECT_EQ(read.flagged, c.flagged);
    }
}

// The limit counts effects and not clicks: all 2001 are in one group. The one too many is dropped,
// and the flag says so.
TEST(OdpTiming, AtMostTwoThousandEffectsAPage)
{
    QByteArray effects;
    for (int i = 0; i < 2001; ++i)
        effects += fadeIn("r1", R"~(presentation:node-type="with-previous")~");
    const Read read(pageWith(mainSequence(clickGroup(effects))));
    EXPECT_EQ(read.effects.size(), 2000u);
    EXPECT_TRUE(read.flagged);
}

TEST(OdpTiming, TargetIndexPrefersObjectsAndFirstOwners)
{
    // Some ids occur twice: "d1" on the frame and on the last rectangle, "dup" on a paragraph and
    // on the rectangle after it.
    const XmlPart part = XmlPart::parse(
        QStringLiteral("content.xml"),
        "<draw:page " + kOdfNamespaces
            + R"~(><draw:frame xml:id="x1" draw:id="d1"><draw:text-box><text:p text:id="t1"/><text:p xml:id="dup"/>)~"
              R"~(</draw:text-box></draw:frame><draw:rect draw:id="dup"/><draw:rect draw:id="d1"/></draw:page>)~");
    const XElement* page = part.root();
    // Descendants come in document order, so the fixed indexes below depend on the markup above.
    // Adding an element there shifts them.
    const std::vector<XElement*> shapes = page->descendants().toVector();
    // shapes: frame, text-box, p t1, p dup, rect dup, rect d1
    OdpAnchors anchors(nullptr, nullptr, nullptr, nullptr);
    anchors.elements.put(QStringLiteral("frame"), shapes[0]);
    anchors.elements.put(QStringLiteral("rect"), shapes[4]);
    anchors.elements.put(QStringLiteral("second"), shapes[5]);
    // The keys 3 and 7 differ from the positions 0 and 1, so a mix-up of key and position would
    // show.
    anchors.paragraphs.put(QStringLiteral("frame"), std::map<int, const XElement*>{{3, shapes[2]}, {7, shapes[3]}});
    const OdpTargetIndex index(anchors);
    EXPECT_EQ(index.targetOf(QStringLiteral("x1")), (model::EffectTarget{QStringLiteral("frame")}));
    // Two objects have this id, and the first in the document owns it.
    EXPECT_EQ(index.targetOf(QStringLiteral("d1")), (model::EffectTarget{QStringLiteral("frame")}));
    EXPECT_EQ(index.targetOf(QStringLiteral("t1")), (model::EffectTarget{QStringLiteral("frame"), 3, 3}));
    // The paragraph with this id comes earlier in the document, but an object goes before a
    // paragraph, whatever their order.
    EXPECT_EQ(index.targetOf(QStringLiteral("dup")), (model::EffectTarget{QStringLiteral("rect")}));
    EXPECT_EQ(index.targetOf(QStringLiteral("nowhere")), std::nullopt);
    // A missing attribute arrives as an empty optional and gives no target, the same as an unknown
    // id.
    EXPECT_EQ(index.targetOf(std::nullopt), std::nullopt);
}

TEST(OdpTiming, TheTargetOfANodeMayComeFromItsFirstBehaviour)
{
    // The effect node names no target. Its first behaviour is one level deeper and points at the
    // rectangle, while a later and shallower one points at the frame.
    const QByteArray node = R"~(<anim:par presentation:node-type="on-click" presentation:preset-class="entrance">)~"
                            R"~(<anim:par><anim:set smil:targetElement="r1" smil:attributeName="visibility" )~"
                            R"~(smil:to="visible"/></anim:par><anim:set smil:targetElement="f1" )~"
                            R"~(smil:attributeName="visibility" smil:to="visible"/></anim:par>)~";
    const Read read(pageWith(mainSequence(clickGroup(node))));
    ASSERT_EQ(read.effects.size(), 1u);
    // The first in document order counts, not the one nearest to the effect node, so the target is
    // the rectangle.
    EXPECT_EQ(read.effects[0].target.objectId, read.objectNamed(1));
}

// Behaviours are compared whole, so a field that the reader fills without need fails a case just
// as a missing one does.
TEST(OdpBehaviors, SmilElementsBecomeBehaviours)
{
    // Cases that leave out the last field expect that nothing was unsupported.
    struct Case {
        const char* what;
        QByteArray children;
        std::vector<model::Behavior> expected;
        bool unsupported = false;
    };
    // Sets the kind and the times and leaves the other fields at their defaults, so that the lines
    // below name what a case is about.
    const auto make = [](BehaviorKind kind, int offset, int duration) {
        model::Behavior b;
        b.kind = kind;
        b.offsetMs = offset;
        b.durationMs = duration;
        return b;
    };
    // The element has no duration, but the behaviour gets 1 ms.
    model::Behavior shown = make(BehaviorKind::visibility, 0, 1);
    shown.visible = true;
    model::Behavior fade = make(BehaviorKind::opacity, 0, 1000);
    fade.from = 0.0;
    fade.to = 1.0;
    model::Behavior fromOne = make(BehaviorKind::opacity, 0, 1000);
    fromOne.from = 1.0;
    fromOne.to = 0.25;
    // The way back begins where the way there ends, at 500 ms, with from and to exchanged. The two
    // together last 1000 ms.
    model::Behavior back = make(BehaviorKind::opacity, 500, 500);
    back.from = 1.0;
    back.to = 0.0;
    model::Behavior forth = make(BehaviorKind::opacity, 0, 500);
    forth.from = 0.0;
    forth.to = 1.0;
    // The filter names a bar wipe from left to right, but its direction is reversed and its mode
    // is out. The result is a plain wipe with direction "left" that hides.
    model::Behavior wipe = make(BehaviorKind::reveal, 0, 1000);
    wipe.reveal = QStringLiteral("wipe");
    wipe.revealDirection = QStringLiteral("left");
    wipe.revealIn = false;
    model::Behavior kept = make(BehaviorKind::reveal, 0, 1000);
    // Type, subtype and direction are joined behind a prefix, so a filter the table does not know
    // can still be told apart. Without a mode the filter shows the object.
    kept.reveal = QStringLiteral("odp:zigZagWipe/leftToRight/reverse");
    kept.revealIn = true;
    // "By 2" multiplies the starting size, which gives 1 to 2 and not 1 to 3. A single number
    // applies to both axes.
    model::Behavior grow = make(BehaviorKind::scale, 0, 1000);
    grow.from = 1.0;
    grow.fromY = 1.0;
    grow.to = 2.0;
    grow.toY = 2.0;
    // Two numbers set the axes apart, and the start stays at 1 for both.
    model::Behavior squash = grow;
    squash.to = 0.5;
    squash.toY = 1.5;
    // For a rotation "by" is added to the start: 90 + 180 = 270. Without a start, as in the next
    // case, the start stays unset and 180 is the end.
    model::Behavior spin = make(BehaviorKind::rotate, 0, 1000);
    spin.from = 90.0;
    spin.to = 270.0;
    model::Behavior turn = make(BehaviorKind::rotate, 0, 1000);
    turn.to = 180.0;
    // Horizontal and vertical motion are separate elements in the file. Two with the same timing
    // are put together into one move with both coordinates.
    model::Behavior move = make(BehaviorKind::move, 0, 1000);
    move.fromPosition = model::AnimPosition{QStringLiteral("x"), QStringLiteral("y")};
    move.toPosition = model::AnimPosition{QStringLiteral("x+0.5"), QStringLiteral("y-0.5")};
    // On its own, a motion along one axis still needs positions with two coordinates, so the other
    // one simply stays where it is.
    model::Behavior moveX = move;
    moveX.toPosition = model::AnimPosition{QStringLiteral("x+0.5"), QStringLiteral("y")};
    model::Behavior moveY = make(BehaviorKind::move, 0, 2000);
    moveY.fromPosition = model::AnimPosition{QStringLiteral("x"), QStringLiteral("y")};
    moveY.toPosition = model::AnimPosition{QStringLiteral("x"), QStringLiteral("y-0.5")};
    model::Behavior recolor = make(BehaviorKind::color, 0, 1000);
    // The two colours of the file are written with and without a leading hash, and both are
    // accepted.
    recolor.colorTarget = model::ColorTarget::fill;
    recolor.fromColor = model::parseFixedColorHex(u"#ff0000");
    recolor.toColor = model::parseFixedColorHex(u"00ff00");
    // Stands for a motion along a path of no duration. The path is not filled in here, so the loop
    // below treats this case apart.
    model::Behavior still = make(BehaviorKind::move, 0, 0);

    // The flag marks what could not be expressed: a formula with $, a colour word, a command, an
    // element of another vocabulary. It does not stop the reading, so the visibility change after
    // the command is still there. A fill setting is different: it is left out without setting the
    // flag. For the pair of x and y, a different duration or a second x ends the waiting first
    // half, which then becomes a move of its own.
    const std::vector<Case> cases{
        {"visibility without duration",
         R"~(<anim:set smil:begin="0s" smil:attributeName="visibility" smil:to="visible"/>)~", {shown}},
        {"opacity from 0 to 1",
         R"~(<anim:animate smil:dur="1s" smil:attributeName="opacity" smil:from="0" smil:to="1"/>)~", {fade}},
        {"opacity with only a to starts from 1",
         R"~(<anim:animate smil:dur="1s" smil:attributeName="opacity" smil:to="0.25"/>)~", {fromOne}},
        {"an opacity formula using $",
         R"~(<anim:animate smil:dur="1s" smil:attributeName="opacity" smil:values="0;$"/>)~", {}, true},
        {"x and y of one timing make one move",
         R"~(<anim:animate smil:dur="1s" smil:attributeName="x" smil:values="x;x+0.5"/>)~"
         R"~(<anim:animate smil:dur="1s" smil:attributeName="y" smil:values="y;y-0.5"/>)~",
         {move}},
        {"x and y of different durations make two",
         R"~(<anim:animate smil:dur="1s" smil:attributeName="x" smil:values="x;x+0.5"/>)~"
         R"~(<anim:animate smil:dur="2s" smil:attributeName="y" smil:values="y;y-0.5"/>)~",
         {moveX, moveY}},
        {"a second x flushes the first",
         R"~(<anim:animate smil:dur="1s" smil:attributeName="x" smil:values="x;x+0.5"/>)~"
         R"~(<anim:animate smil:dur="1s" smil:attributeName="x" smil:values="x;x+0.5"/>)~",
         {moveX, moveX}},
        {"auto-reverse adds the way back",
         R"~(<anim:animate smil:dur="0.5s" smil:autoReverse="true" smil:attributeName="opacity" smil:from="0" smil:to="1"/>)~",
         {forth, back}},
        {"a reversed wipe that hides",
         R"~(<anim:transitionFilter smil:dur="1s" smil:type="barWipe" smil:subtype="leftToRight" smil:direction="reverse" smil:mode="out"/>)~",
         {wipe}},
        {"a filter outside the table is kept by name",
         R"~(<anim:transitionFilter smil:dur="1s" smil:type="zigZagWipe" smil:subtype="leftToRight" smil:direction="reverse"/>)~",
         {kept}},
        {"scale by 2", R"~(<anim:animateTransform smil:dur="1s" svg:type="scale" smil:by="2"/>)~", {grow}},
        {"scale to two numbers", R"~(<anim:animateTransform smil:dur="1s" svg:type="scale" smil:to="0.5,1.5"/>)~",
         {squash}},
        {"rotate from and by",
         R"~(<anim:animateTransform smil:dur="1s" svg:type="rotate" smil:from="90" smil:by="180"/>)~", {spin}},
        {"rotate by alone", R"~(<anim:animateTransform smil:dur="1s" svg:type="rotate" smil:by="180"/>)~", {turn}},
        {"a colour from values",
         R"~(<anim:animateColor smil:dur="1s" smil:attributeName="fill-color" smil:values="#ff0000;00ff00"/>)~",
         {recolor}},
        {"a colour that is no colour",
         R"~(<anim:animateColor smil:dur="1s" smil:attributeName="fill-color" smil:to="red"/>)~", {}, true},
        {"a motion of no duration keeps it",
         R"~(<anim:animateMotion smil:dur="0s" svg:path="M 0 0 L 1 1"/>)~", {still}},
        {"a command sets the flag, its siblings are read",
         R"~(<anim:command anim:command="play"/><anim:set smil:attributeName="visibility" smil:to="visible"/>)~",
         {shown}, true},
        {"ignored fill settings", R"~(<anim:set smil:attributeName="fill" smil:to="solid"/>)~", {}},
        {"an element of another vocabulary", R"~(<draw:rect/>)~", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OdpBehaviorReader read = behavioursOf(c.children);
        // The sizes must match before the loop uses one index for both lists.
        ASSERT_EQ(read.behaviors.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Just the duration and the presence of a path are compared for the motion of no
            // duration, because the expected value holds no path.
            if (c.expected[i].kind == BehaviorKind::move && c.expected[i].durationMs == 0) {
                EXPECT_EQ(read.behaviors[i].durationMs, 0);
                EXPECT_TRUE(read.behaviors[i].path.has_value());
                continue;
            }
            EXPECT_EQ(read.behaviors[i], c.expected[i]) << read.behaviors[i].toString().toStdString();
        }
        EXPECT_EQ(read.unsupported, c.unsupported);
    }
}

TEST(OdpBehaviors, NestingStopsBelowSixteenLevels)
{
    QByteArray children = R"~(<anim:set smil:attributeName="visibility" smil:to="visible"/>)~";
    // Seventeen containers are one too many. The behaviour inside is not read, and the loss is
    // flagged instead of passing silently.
    for (int i = 0; i < 17; ++i)
        children = "<anim:par>" + children + "</anim:par>";
    const OdpBehaviorReader deep = behavioursOf(children);
    EXPECT_TRUE(deep.behaviors.empty());
    EXPECT_TRUE(deep.unsupported);

    children = R"~(<anim:set smil:begin="0.25s" smil:attributeName="visibility" smil:to="hidden"/>)~";
    // Sixteen containers are still read, and an iterate node counts as a container like a par
    // node.
    for (int i = 0; i < 16; ++i)
        children = R"~(<anim:iterate smil:begin="0.5s">)~" + children + "</anim:iterate>";
    const OdpBehaviorReader nested = behavioursOf(children);
    ASSERT_EQ(nested.behaviors.size(), 1u);
    EXPECT_FALSE(nested.unsupported);
    // The begin times add up on the way in: sixteen times 500 ms and the 250 ms of the behaviour
    // itself give 8250.
    EXPECT_EQ(nested.behaviors[0].offsetMs, 16 * 500 + 250);
    EXPECT_EQ(nested.behaviors[0].visible, false);
}

TEST(OdpTiming, UndeclaredPresentationPrefixesCountOnlyForLooseLookups)
{
    // Made in memory: the presentation prefix is bound nowhere in scope.
    const QString anim = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:animation:1.0");
    // The attributes have a prefix but no declaration, a state that a parsed file would not have.
    // An exact lookup by namespace fails on them, and a loose one by written name succeeds.
    const auto par = [&anim](XElement::AttributeList attributes, std::vector<XNodePtr> children = {}) {
        return makeNode<XElement>(QStringLiteral("anim:par"), anim, std::move(attributes), std::move(children));
    };
    const auto sequenceOf = [&anim](std::vector<XNodePtr> children) {
        return makeNode<XElement>(QStringLiteral("anim:seq"), anim,
                                  XElement::AttributeList{{QStringLiteral("presentation:node-type"),
                                                           QStringLiteral("interactive-sequence")}},
                                  std::move(children));
    };
    XElementPtr call = par({{QStringLiteral("presentation:preset-class"), QStringLiteral("media-call")}});
    XElementPtr entrance = par({{QStringLiteral("presentation:preset-class"), QStringLiteral("entrance")},
                                {QStringLiteral("presentation:node-type"), QStringLiteral("on-click")}});
    // The two tests differ by design: a media call is recognised by the loose lookup, an effect
    // node by the exact one alone.
    EXPECT_TRUE(OdpTiming::isMediaCall(*call));
    EXPECT_FALSE(OdpTiming::isEffectNode(*entrance));

    const XElementPtr mixed = sequenceOf({call, entrance});
    // Neither child is an effect node by the exact lookup, so the list is empty. That alone must
    // not be read as a sequence of nothing but media.
    EXPECT_TRUE(OdpTiming::effectNodes(*mixed).empty());
    // The entrance is no effect node by the exact lookups, but its loose
    // class still makes the sequence more than media.
    EXPECT_FALSE(OdpTiming::isMediaOnlySequence(*mixed));
    const XElementPtr media = sequenceOf(
        {par({{QStringLiteral("presentation:preset-class"), QStringLiteral("media-call")}})});
    EXPECT_TRUE(OdpTiming::isMediaOnlySequence(*media));
}

// Effects read from ODP and written to PPTX read back with the same preset,
// target, trigger, delay and duration.
TEST(OdpTiming, EffectsReadFromOdpSurviveAPptxRoundTrip)
{
    // In an exit the filter runs first, and the object is hidden at 0.499 s for 1 ms, so both end
    // at 0.5 s. The effect itself starts 0.25 s late.
    const QByteArray exitFade =
        R"~(<anim:par presentation:node-type="after-previous" smil:begin="0.25s" presentation:preset-class="exit" )~"
        R"~(presentation:preset-id="ooo-exit-fade-out"><anim:transitionFilter smil:dur="0.5s" smil:targetElement="r1" )~"
        R"~(smil:type="fade" smil:subtype="crossfade" smil:mode="out"/><anim:set smil:begin="0.499s" smil:dur="0.001s" )~"
        R"~(smil:targetElement="r1" smil:attributeName="visibility" smil:to="hidden"/></anim:par>)~";
    // The three effects cover a paragraph, a whole object and an exit with a delay, with a
    // different trigger for each.
    const Read read(pageWith(
        mainSequence(clickGroup(fadeIn("p2") + fadeIn("r1", R"~(presentation:node-type="with-previous")~") + exitFade))));
    ASSERT_EQ(read.effects.size(), 3u);
    const QString frame = read.objectNamed(0);
    const QString rect = read.objectNamed(1);

    // The writer needs to turn object ids into shape ids. The map is made by hand here, since no
    // PPTX slide is written, and the presentation is borrowed from the deck that was read.
    PptxModelTargets targets;
    targets.presentation = &read.document.presentation;
    targets.spidOf = [&](const QString& id) -> std::optional<QString> {
        if (id == frame)
            return QStringLiteral("2");
        if (id == rect)
            return QStringLiteral("3");
        return std::nullopt;
    };
    PptxNames names;
    PptxTimingWriter writer(names, model::AnimationCatalog::standard());
    QStringList lost;
    // The callback collects effects that the writer could not write. The list has to stay empty,
    // or the comparison below would lack a partner for some of them.
    const XElementPtr timing =
        writer.timing(*read.slide->timeline(), targets, [&lost](const model::Effect& e) { lost.append(e.id); });
    ASSERT_TRUE(timing);
    EXPECT_TRUE(lost.isEmpty());
    // The reader takes a slide element and finds the timing inside it, so a bare slide is made to
    // hold it.
    XElementPtr slide = names.p(u"sld");
    slide->append(timing);
    const auto paragraphs = [&](QStringView id) { return read.keysOf(id.toString()); };
    // The way back from shape ids to object ids, the exact reverse of the map above. If the two
    // did not agree, the targets could not match.
    const PptxTargetIndex index(
        [&](QStringView spid) -> std::optional<QString> {
            if (spid == u"2")
                return frame;
            if (spid == u"3")
                return rect;
            return std::nullopt;
        },
        [&](QStringView id) { return id == frame ? paragraphs(id) : std::vector<int>{}; });
    // The id maker returns the same string each time, so the ids of the effects say nothing here
    // and are not compared.
    const PptxTimingRead back =
        PptxTimingReader(index, [] { return QStringLiteral("b"); }, model::AnimationCatalog::standard()).read(*slide);
    EXPECT_FALSE(back.unsupported);
    ASSERT_EQ(back.timeline.effects.size(), 3u);
    // Behaviours are not compared, just the values that the two formats must agree on.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const model::Effect& before = read.effects[i];
        const model::Effect& after = back.timeline.effects[i];
        EXPECT_EQ(after.effectClass, before.effectClass);
        EXPECT_EQ(after.preset, before.preset);
        EXPECT_EQ(after.target, before.target);
        EXPECT_EQ(after.trigger, before.trigger);
        EXPECT_EQ(after.delayMs, before.delayMs);
        EXPECT_EQ(after.durationMs, before.durationMs);
    }
    // The loop would also pass if both sides were wrong in the same way, so the exit is checked
    // against fixed values too.
    EXPECT_EQ(read.effects[2].effectClass, EffectClass::exit);
    EXPECT_EQ(read.effects[2].preset, QStringLiteral("fade"));
}

// Decks of the shared corpus: as many effects as the main sequence has
// effect nodes (media calls aside).
TEST(OdpTiming, CorpusDecksKeepTheirEffectCounts)
{
    // The expected counts are taken from the raw XML with regular expressions and not with the
    // reader, so a mistake in the reader cannot hide in both numbers.
    const QDir dir(QStringLiteral(PELLAVO_SHARED_DATA "/odp-corpus"));
    const QStringList files = dir.entryList({QStringLiteral("*.odp")}, QDir::Files, QDir::Name);
    // Without the decks the test is shown as skipped, so a missing folder does not look like a
    // pass.
    if (files.isEmpty())
        GTEST_SKIP() << "no ODP corpus";
    // The main sequence may be a single empty tag, in which case the captured part is empty and
    // the count is 0. Otherwise the capture ends at the first closing seq tag.
    static const QRegularExpression mainSeq(
        QStringLiteral("presentation:node-type=\"main-sequence\"[^>]*?(?:/>|>(.*?)</anim:seq>)"),
        QRegularExpression::DotMatchesEverythingOption);
    // A match uses up the whole start tag, so a node with both a node type and a preset class is
    // counted once.
    static const QRegularExpression effectNode(
        QStringLiteral("<anim:par[^>]*presentation:(?:node-type=\"(?:on-click|with-previous|after-previous)\"|preset-class=\"(?!media-call)[^\"]*\")[^>]*>"));
    int animated = 0;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        Package package = openPackageFile(dir.absoluteFilePath(name));
        const QString content = QString::fromUtf8(package.readBytes(QStringLiteral("content.xml")));
        // A deck without animation nodes is passed over and does not count as animated.
        if (!content.contains(u"<anim:"))
            continue;
        ++animated;
        std::vector<size_t> expected;
        // The character after the name must be a space or the end of the tag, so that longer
        // element names such as draw:page-thumbnail do not start a page.
        for (auto pages = QRegularExpression(QStringLiteral("<draw:page[ >].*?</draw:page>"),
                                             QRegularExpression::DotMatchesEverythingOption)
                              .globalMatch(content);
             pages.hasNext();) {
            const QString page = pages.next().captured(0);
            size_t count = 0;
            // A page without a main sequence still adds a 0, which keeps the list in step with the
            // slides.
            if (const auto main = mainSeq.match(page); main.hasMatch())
                for (auto nodes = effectNode.globalMatch(main.captured(1)); nodes.hasNext(); nodes.next())
                    ++count;
            expected.push_back(count);
        }
        const OdpDocument document = OdpReader::read(package);
        const auto slides = document.presentation.slides();
        // The slides and the counts are matched by position, so their numbers must agree before
        // the loop.
        ASSERT_EQ(slides.size(), expected.size());
        for (size_t i = 0; i < slides.size(); ++i)
            EXPECT_EQ(slides[i]->timeline()->effects.size(), expected[i]) << "page " << i;
    }
    // If no deck had animation, the loop would have compared nothing, so at least one is required.
    EXPECT_GT(animated, 0);
}

} // namespace odp_timing_read_test
