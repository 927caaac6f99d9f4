// Slide timelines written as ODP animation nodes: click groups and steps,
// effect nodes, SMIL behaviours, target ids, reused nodes, and whole pages
// that the ODP reader reads back as the same timeline.
#include "formats/codec/codec_loss.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/odp/write/odp_generator.h"
#include "formats/package/package.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/write/pptx_generator.h"
#include "formats/timing/odp_timing_writer.h"
#include "formats/xml/xml_part.h"
#include "formats/xml/xml_tree.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/zip_writer.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/animation/motion_path.h"
#include "model/document/document_root.h"
#include "model/media/media_item.h"
#include "model/media/media_source.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/tests/real_deck.h"
#include "model/transition/deck_transition.h"

#include "package_builder.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace odp_timing_write_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// Checks the animation writer at several depths with the helpers declared first. Direct tests hand
// Effect or Behavior values to OdpTimingWriter, with Page standing in for a parsed page so that
// ids are set on real elements, and compare attributes or exact XML. Round trips build a Deck,
// from which RoundTrip generates a package, zips it in memory, opens it again and pairs written
// object ids with the read ones before effects are compared. The last test goes through PPTX
// first, so the ODP generator is fed a timeline that a reader produced.
const QString kS = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0");

// Leaves from, to, path, colours and the other fields of a kind at their defaults. Tests rely on
// that: a scale or rotation without a start is written as a change by an amount, not between two
// values.
Behavior span(BehaviorKind kind, int offset = 0, int duration = 500)
{
    Behavior b;
    b.kind = kind;
    b.offsetMs = offset;
    b.durationMs = duration;
    return b;
}

// Going from exactly 0 to 1 makes the writer emit a crossfade transitionFilter; 0.2 to 0.8 would
// come out as an animate on opacity. It is also the default behaviour of fileEffect, so its 500 ms
// are the default length of such an effect.
Behavior fadeIn(int offset = 0, int duration = 500)
{
    Behavior b = span(BehaviorKind::opacity, offset, duration);
    b.from = 0.0;
    b.to = 1.0;
    return b;
}

// An effect kept from a file: its own behaviours, its class as a parameter.
Effect fileEffect(const QString& id, const QString& object, EffectTrigger trigger,
                  std::vector<Behavior> behaviors = {fadeIn()}, const char* fileClass = "emphasis")
{
    Effect e;
    e.id = id;
    e.target = EffectTarget{object};
    e.effectClass = EffectClass::file;
    // A null class leaves the parameter out, which the writer turns into preset-class custom. A
    // stored name is translated, as motionPath to motion-path.
    if (fileClass)
        e.params.emplace(QStringLiteral("fileClass"), QString::fromLatin1(fileClass));
    e.params.emplace(QStringLiteral("odpPresetId"), QStringLiteral("ooo-emphasis-kept"));
    e.trigger = trigger;
    e.behaviors = std::move(behaviors);
    // Taken from the behaviours so that the two agree. Later steps are placed by this length:
    // after a single fadeIn() of 500 ms, the next after-previous step begins at 0.5s.
    e.durationMs = EffectTiming::spanMs(e.behaviors);
    return e;
}

Effect recipeEffect(EffectClass effectClass, const char* kind, const QString& id, const EffectTarget& target,
                    EffectTrigger trigger = EffectTrigger::onClick)
{
    // Goes through the catalogue so that preset and length are the recipe's own; an entrance fade,
    // for instance, is written with preset id ooo-entrance-fade-in and lasts 0.5s.
    const auto recipe = AnimationCatalog::standard().byKind(effectClass, QString::fromLatin1(kind));
    EXPECT_TRUE(recipe) << kind;
    return recipe->createEffect(target, id, trigger);
}

// Direct children in document order, with text nodes passed over so that an index counts elements.
// The pointers belong to the parent's tree and are good only while that tree lives.
std::vector<XElement*> childrenOf(const XElement* e)
{
    std::vector<XElement*> out;
    for (const XNodePtr& node : e->childNodes())
        if (XElement* child = node->tryAs<XElement>())
            out.push_back(child);
    return out;
}

// Elements of a parsed page stand for its objects: o1 with three
// paragraphs, o2, and o3 that already has ids.
struct Page {
    // The paragraph keys 10, 11 and 12 differ from the places 0, 1 and 2, so code that took a key
    // for an index would be caught.
    Presentation presentation = real::unchecked(
        {real::shape(QStringLiteral("o1"), QStringLiteral("s1"), real::textWithKeys({10, 11, 12})),
         real::shape(QStringLiteral("o2"), QStringLiteral("s1")), real::shape(QStringLiteral("o3"), QStringLiteral("s1"))});
    OdfNames names;
    // The second paragraph is a text:h inside a list, so keys must be matched to paragraphs
    // through nested elements, not to direct text:p children. Of the two rects one has no id, and
    // the other has an xml:id and a draw:id that differ, which shows which of them is preferred.
    XmlPart part = XmlPart::parse(
        QStringLiteral("content.xml"),
        "<draw:page xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
        "<draw:frame><draw:text-box><text:p>a</text:p><text:list><text:list-item><text:h>b</text:h></text:list-item>"
        "</text:list><text:p>c</text:p></draw:text-box></draw:frame><draw:rect/>"
        "<draw:rect xml:id=\"given\" draw:id=\"drawn\"/></draw:page>");
    // Borrowed pointers into part, which belongs to the same Page and so keeps them usable.
    std::map<QString, XElement*> elements;

    Page()
    {
        // The order of the page's children settles which element stands for which object: the
        // frame is o1, the bare rect o2, the rect with ids o3. A change to the markup means a
        // change to these indices.
        const auto children = childrenOf(part.root());
        elements = {{QStringLiteral("o1"), children[0]}, {QStringLiteral("o2"), children[1]},
                    {QStringLiteral("o3"), children[2]}};
    }
    // Holds the address of presentation and a lambda that captures this, so the result must not
    // outlive its Page. Ids given through one result are visible through the next, since they are
    // set on the shared elements. An id without an element gives null, which tests use with o9 to
    // provoke a refusal.
    OdpElementTargets targets() const
    {
        OdpElementTargets t;
        t.presentation = &presentation;
        t.elementOf = [this](const QString& id) -> XElement* {
            const auto found = elements.find(id);
            return found == elements.end() ? nullptr : found->second;
        };
        return t;
    }
};

QString attrOf(const XElement* e, QStringView name)
{
    // A missing attribute becomes a dash, so absent and present values compare as plain strings
    // and an absent one can be seen in a failure message.
    return e->odfAttr(kS, name).value_or(QStringLiteral("-"));
}

// One behaviour can give several nodes, as a move gives an animate for x and one for y. Joining
// them checks number, order and content in one comparison.
QString xmlOf(const std::vector<XElementPtr>& elements)
{
    QString xml;
    for (const auto& e : elements)
        xml += e->toXmlString();
    return xml;
}

// --- whole packages ---

struct Deck {
    // The slide has to stay first, since a later test replaces entities.front() as the slide.
    std::vector<EntityRef> entities;
    QStringList slides{QStringLiteral("s1")};
    // Keyed by media item id, not by the package name in the item's source.
    std::map<QString, QByteArray> media;

    // Adds the theme, master, layout and root that the slide's references need. It works on a
    // copy, so entities can still be edited and the presentation built again.
    Presentation presentation() const
    {
        std::vector<EntityRef> all = entities;
        all.push_back(real::theme(QStringLiteral("t1")));
        all.push_back(makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Office"), QStringLiteral("t1"), ColorMap{},
                                      nullptr, QStringList{}, QStringList{QStringLiteral("l1")}));
        all.push_back(makeRef<Layout>(QStringLiteral("l1"), QStringLiteral("m1"), QString(), LayoutRole::other, nullptr,
                                      std::nullopt, true, QStringList{}));
        all.push_back(makeRef<DocumentRoot>(SlideSize{9144000, 6858000}, DocumentMetadata{}, slides,
                                            QStringList{QStringLiteral("m1")}, DocumentDefaults{}, FormatDefaults::odf(),
                                            std::vector<FontDeclaration>{}, 1, std::vector<SlideGuide>{}));
        return Presentation::fromEntities(all);
    }
};

// Payload of the clip. The media item takes its stated size from here, so the two cannot drift
// apart.
const QByteArray kMp4 = QByteArray::fromHex("0000001C6674797069736F6D0000020069736F6D69736F326D703431")
    + QByteArray::fromHex("000000086D646174");

// Slide s1 holding o1 (paragraph keys 1 to 3), o2, a group g1 of g1a and
// g1b (paragraph key 1), and unless left out a picture and a clip that
// starts on a click.
Deck deckWith(std::vector<Effect> effects, std::optional<DeckTransition> transition = std::nullopt,
              MediaStart clipStart = MediaStart::onClick, bool withMedia = true)
{
    Deck d;
    const QString s1 = QStringLiteral("s1");
    // Names its children up front, so this list and the objects added below have to match, with
    // media and without.
    d.entities.push_back(makeRef<Slide>(
        s1, QStringLiteral("l1"), QString(), false, nullptr, std::nullopt, true,
        withMedia ? QStringList{"o1", "o2", "g1", "pic", "clip"} : QStringList{"o1", "o2", "g1"}, nullptr,
        makeRef<AnimationTimeline>(AnimationTimeline{std::move(effects), {}}), std::move(transition), SlideFooter{}));
    // Keys count from 1 in paragraph order. Round trips compare paragraph keys without translating
    // them, unlike object ids, so these have to be the keys a reader gives by itself.
    d.entities.push_back(real::shape(QStringLiteral("o1"), s1, real::textWithKeys({1, 2, 3})));
    d.entities.push_back(real::shape(QStringLiteral("o2"), s1));
    // The nested shapes have g1 as parent, not the slide. Effects aimed at g1a and g1b cover
    // targets inside a group.
    d.entities.push_back(real::group(QStringLiteral("g1"), s1, {QStringLiteral("g1a"), QStringLiteral("g1b")}));
    d.entities.push_back(real::shape(QStringLiteral("g1a"), QStringLiteral("g1")));
    d.entities.push_back(real::shape(QStringLiteral("g1b"), QStringLiteral("g1"), real::textWithKeys({1})));
    // Stops before the media and leaves d.media empty, for a test whose media lookup answers with
    // nothing.
    if (!withMedia)
        return d;
    const QByteArray png = OdpGenerator::solidPng(16, 0x3366cc);
    d.entities.push_back(makeRef<MediaItem>(QStringLiteral("png"), MediaKind::image, QStringLiteral("image/png"),
                                            png.size(), QString(),
                                            MediaSource{MediaSourceKind::package, QStringLiteral("a.png")}));
    d.entities.push_back(real::picture(QStringLiteral("pic"), s1, QStringLiteral("png")));
    d.entities.push_back(makeRef<MediaItem>(QStringLiteral("mv"), MediaKind::video, QStringLiteral("video/mp4"),
                                            kMp4.size(), QString(),
                                            MediaSource{MediaSourceKind::package, QStringLiteral("x.mp4")}));
    // The start mode is slide timing too: a clip started by a click puts an effect node of its own
    // on the written page, even when the timeline holds no effects.
    d.entities.push_back(makeRef<MediaObject>(QStringLiteral("clip"), real::baseIn(s1), QStringLiteral("mv"),
                                              std::nullopt, clipStart));
    d.media = {{QStringLiteral("png"), png}, {QStringLiteral("mv"), kMp4}};
    return d;
}

// Does its whole job in the constructor; tests then read the members. The order of declaration
// matters, because members are initialised in that order and document is built from generated.
struct RoundTrip {
    CodecGenerated generated;
    OdpDocument document;
    Ref<Slide> slide;
    // The written content.xml as text, for counting attributes and for failure messages.
    QString content;
    // True when the reader's inventory lists an animation feature, meaning that part of the timing
    // did not read as supported.
    bool flagged = false;
    // Object ids of the written deck to those read back, by place; objects
    // the generator could not write are left out.
    std::map<QString, QString> ids;

    explicit RoundTrip(const Deck& deck)
        : generated([&] {
              // A named local, so that the presentation lives until generate has returned.
              const Presentation presentation = deck.presentation();
              return OdpGenerator::generate(presentation, [&deck](const MediaItem& item) -> std::optional<QByteArray> {
                  // An item without bytes in the deck answers nullopt and leaves the outcome to
                  // the generator.
                  const auto found = deck.media.find(item.id());
                  return found == deck.media.end() ? std::nullopt : std::optional(found->second);
              });
          }()),
          document([this] {
              // Goes through real zip bytes instead of handing the entries across, so the
              // packaging is covered as well as the XML.
              MemoryByteSink sink;
              ZipWriter::write(generated.entries, sink);
              Package package = pellavo::formats::testing::openPackage(sink.takeBytes());
              return OdpReader::read(package);
          }())
    {
        for (const auto& entry : generated.entries)
            if (entry.name() == u"content.xml")
                content = QString::fromUtf8(entry.asNew()->bytes);
        slide = document.presentation.slides().at(0);
        for (const CompatItem& item : document.anchors->inventory.items())
            flagged = flagged || item.feature == u"animation";
        const Presentation written = deck.presentation();
        // Objects named by a loss are skipped on the written side. If they were counted, the pairs
        // after them would shift by one and ids would lead to the wrong objects.
        QSet<QString> unwritten;
        for (const CodecLoss& loss : generated.losses)
            if (loss.entityId)
                unwritten.insert(*loss.entityId);
        QStringList before;
        for (const auto& object : written.objectsUnder(*written.slides().at(0)))
            if (!unwritten.contains(object->id()))
                before.append(object->id());
        QStringList after;
        for (const auto& object : document.presentation.objectsUnder(*slide))
            after.append(object->id());
        // Not ASSERT_EQ, because fatal gtest assertions cannot be used in a constructor. The run
        // goes on after a mismatch, so the loop below is bounded by the shorter list.
        EXPECT_EQ(before.size(), after.size());
        for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i)
            ids[before[i]] = after[i];
    }

    // Gives a loss as kind@slide, for instance animation@s1, with nothing after the sign when the
    // loss names no slide.
    QStringList lossKinds() const
    {
        QStringList kinds;
        for (const CodecLoss& loss : generated.losses)
            kinds.append(loss.kind + u'@' + loss.slideId.value_or(QString()));
        return kinds;
    }
};

} // namespace

// A with-previous effect shares the step before it, an after-previous effect opens a new step, and
// a click opens a new group. Effects a and b last 500 ms, so c's step begins at 0.5s.
TEST(OdpTimingWriting, LaysEffectsOutInClickGroupsAndSteps)
{
    Page page;
    OdpTimingWriter writer(page.names, AnimationCatalog::standard());
    const std::vector<Effect> effects{fileEffect("a", "o1", EffectTrigger::onClick),
                                      fileEffect("b", "o2", EffectTrigger::withPrevious),
                                      fileEffect("c", "o1", EffectTrigger::afterPrevious),
                                      fileEffect("d", "o2", EffectTrigger::onClick)};
    const XElementPtr root = writer.timingRoot(AnimationTimeline{effects, {}}, page.targets(), {});
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isNamed(kOdfAnimNs, u"par"));
    EXPECT_EQ(root->odfAttr(kOdfPresentationNs, u"node-type"), std::optional<QString>("timing-root"));
    ASSERT_EQ(childrenOf(root.get()).size(), 1u);
    const XElement* main = childrenOf(root.get())[0];
    EXPECT_TRUE(main->isNamed(kOdfAnimNs, u"seq"));
    EXPECT_EQ(main->odfAttr(kOdfPresentationNs, u"node-type"), std::optional<QString>("main-sequence"));

    // (group begin, [(step begin, [effect node-type ...]) ...]) per group.
    using Steps = std::vector<std::pair<QString, QStringList>>;
    // Flattens the tree into nested lists so that one comparison covers the nesting, the begin
    // times and the node types.
    std::vector<std::pair<QString, Steps>> layout;
    for (const XElement* group : childrenOf(main)) {
        Steps steps;
        for (const XElement* step : childrenOf(group)) {
            QStringList nodes;
            for (const XElement* node : childrenOf(step))
                nodes.append(node->odfAttr(kOdfPresentationNs, u"node-type").value_or(QString()));
            steps.emplace_back(attrOf(step, u"begin"), nodes);
        }
        layout.emplace_back(attrOf(group, u"begin"), steps);
    }
    // Step times count from the start of their own group, which is why d is back at 0s although it
    // plays after the others.
    const std::vector<std::pair<QString, Steps>> expected{
        {"next", {{"0s", {"on-click", "with-previous"}}, {"0.5s", {"after-previous"}}}},
        {"next", {{"0s", {"on-click"}}}},
    };
    EXPECT_EQ(layout, expected);

    // Effects before the first click start with the slide, in group 0.
    const auto groups = writer.arrange({fileEffect("a", "o1", EffectTrigger::withPrevious),
                                        fileEffect("b", "o2", EffectTrigger::afterPrevious),
                                        fileEffect("c", "o1", EffectTrigger::onClick)},
                                       page.targets());
    ASSERT_EQ(groups.size(), 2u);
    // A group that waits for a click begins at next. This one has nothing to wait for and begins
    // at 0s, while b still follows a after its 500 ms.
    EXPECT_EQ(attrOf(groups[0].get(), u"begin"), "0s");
    EXPECT_EQ(childrenOf(groups[0].get()).size(), 2u);
    EXPECT_EQ(attrOf(childrenOf(groups[0].get())[1], u"begin"), "0.5s");
    EXPECT_EQ(attrOf(groups[1].get(), u"begin"), "next");

    // An empty timeline gives no root at all, so a page without effects gets no empty timing tree.
    EXPECT_FALSE(writer.timingRoot(AnimationTimeline{}, page.targets(), {}));
}

// Pins one complete recipe effect as serialised text, attribute order included, and then goes
// through presets and repeats as tables.
TEST(OdpTimingWriting, WritesTheEffectNodeAndItsRepeat)
{
    Page page;
    OdpTimingWriter writer(page.names, AnimationCatalog::standard());
    Effect fade = recipeEffect(EffectClass::entrance, "fade", "e1", EffectTarget{"o2"}, EffectTrigger::afterPrevious);
    // Becomes the begin of the effect node, 1250 ms as 1.25s. The behaviours inside still begin at
    // 0s, as their times are relative to the node.
    fade.delayMs = 1250;
    fade.accelerate = 0.25;
    fade.decelerate = 0.5;
    fade.autoReverse = true;
    // An entrance has to make the shape visible before it can fade in, hence the set on visibility
    // ahead of the filter. The page's o2 has no id, so this call also gives it pellavo-o2, which
    // both children then name as their target.
    EXPECT_EQ(writer.effectNode(fade, page.targets())->toXmlString(),
              "<anim:par smil:begin=\"1.25s\" smil:fill=\"hold\" smil:accelerate=\"0.25\" smil:decelerate=\"0.5\" "
              "smil:autoReverse=\"true\" presentation:node-type=\"after-previous\" presentation:preset-class=\"entrance\" "
              "presentation:preset-id=\"ooo-entrance-fade-in\">"
              "<anim:set smil:begin=\"0s\" smil:dur=\"0.001s\" smil:fill=\"hold\" smil:targetElement=\"pellavo-o2\" "
              "smil:attributeName=\"visibility\" smil:to=\"visible\"/>"
              "<anim:transitionFilter smil:begin=\"0s\" smil:dur=\"0.5s\" smil:targetElement=\"pellavo-o2\" "
              "smil:type=\"fade\" smil:subtype=\"crossfade\"/></anim:par>");

    // Class and preset of effects kept from files; a recipe's subtype.
    const struct {
        const char* what;
        Effect effect;
        std::optional<QString> presetClass;
        std::optional<QString> presetId;
        std::optional<QString> subtype;
    } presets[] = {
        {"file effect with a class", fileEffect("f", "o2", EffectTrigger::onClick, {fadeIn()}, "motionPath"),
         "motion-path", "ooo-emphasis-kept", std::nullopt},
        {"file effect without a class", fileEffect("g", "o2", EffectTrigger::onClick, {fadeIn()}, nullptr), "custom",
         "ooo-emphasis-kept", std::nullopt},
        {"fly in from the left",
         [] {
             Effect e = recipeEffect(EffectClass::entrance, "fly", "h", EffectTarget{"o2"});
             // Replaces the parameters as a whole. The direction is turned into the sub-type
             // from-left when the node is written.
             e.params = {{QStringLiteral("direction"), QStringLiteral("left")}};
             return e;
         }(),
         "entrance", "ooo-entrance-fly-in", "from-left"},
    };
    for (const auto& row : presets) {
        SCOPED_TRACE(row.what);
        const XElementPtr node = writer.effectNode(row.effect, page.targets());
        EXPECT_EQ(node->odfAttr(kOdfPresentationNs, u"preset-class"), row.presetClass);
        EXPECT_EQ(node->odfAttr(kOdfPresentationNs, u"preset-id"), row.presetId);
        // A nullopt row demands that the attribute be absent, not merely empty.
        EXPECT_EQ(node->odfAttr(kOdfPresentationNs, u"preset-sub-type"), row.subtype);
    }

    const struct {
        const char* what;
        // The count, then the flags for stopping at the next click and at the end of the slide.
        // Either flag makes the written count indefinite, whatever the number says.
        EffectRepeat repeat;
        QString count;
        QString end;
    } repeats[] = {
        {"once", {1, false, false}, "-", "-"},
        {"2.5 times", {2.5, false, false}, "2.5", "-"},
        {"not a number", {std::nan(""), false, false}, "-", "-"},
        {"until the next click", {1, true, false}, "indefinite", "next"},
        {"until the end of the slide", {1, false, true}, "indefinite", "-"},
    };
    for (const auto& row : repeats) {
        SCOPED_TRACE(row.what);
        Effect effect = fileEffect("r", "o2", EffectTrigger::onClick);
        effect.repeat = row.repeat;
        const XElementPtr node = writer.effectNode(effect, page.targets());
        EXPECT_EQ(attrOf(node.get(), u"repeatCount"), row.count);
        // Both open-ended cases repeat indefinitely, but just the click case has an end to write;
        // the other runs until the slide is over.
        EXPECT_EQ(attrOf(node.get(), u"end"), row.end);
        // Rewriting a repeat replaces what the node held.
        writer.writeRepeat(*node, EffectRepeat{3, false, false});
        // The rows leave the node in different states, and the same call must bring them to the
        // same result. The next-click row is the one where a left-over end would show.
        EXPECT_EQ(attrOf(node.get(), u"repeatCount"), "3");
        EXPECT_EQ(attrOf(node.get(), u"end"), "-");
    }
}

// Needs no page: behaviorNodes gets the target from the caller among the common attributes, so a
// literal id will do.
TEST(OdpBehaviorWriting, WritesEachKindAsSmilElements)
{
    // In the expected strings the common attributes stand after begin, dur and fill and before
    // those of the kind, which fixes the order the writer has to keep.
    const QString timing = QStringLiteral("smil:targetElement=\"t\"");
    // Expected text of an attribute animation between two values, hence the key times 0 and 1.
    const auto animate = [&](const char* name, const char* values, const char* begin = "0s", const char* dur = "0.5s") {
        return QStringLiteral("<anim:animate smil:begin=\"") + QString::fromLatin1(begin)
            + QStringLiteral("\" smil:dur=\"") + QString::fromLatin1(dur) + QStringLiteral("\" smil:fill=\"hold\" ")
            + timing + QStringLiteral(" smil:attributeName=\"") + QString::fromLatin1(name)
            + QStringLiteral("\" smil:values=\"") + QString::fromLatin1(values)
            + QStringLiteral("\" smil:keyTimes=\"0;1\"/>");
    };
    // A set cannot be written without length, so 0 is raised to 1 ms: this one and hidden, whose
    // duration is 1, both come out as 0.001s.
    Behavior shown = span(BehaviorKind::visibility, 0, 0);
    shown.visible = true;
    Behavior hidden = span(BehaviorKind::visibility, 700, 1);
    hidden.visible = false;
    // The counterpart of fadeIn(): from 1 to 0 uses the same crossfade filter, marked with mode
    // out.
    Behavior fadeOut = span(BehaviorKind::opacity);
    fadeOut.from = 1.0;
    fadeOut.to = 0.0;
    // Neither end is a full 0 or 1, so the crossfade filter does not fit and the values themselves
    // are written.
    Behavior partly = span(BehaviorKind::opacity);
    partly.from = 0.2;
    partly.to = 0.8;
    // Equal ends mean no change over time, so a set to 0.5 takes the place of an animation.
    Behavior held = span(BehaviorKind::opacity);
    held.from = 0.5;
    held.to = 0.5;
    // Has a horizontal offset alone. The vertical axis is still written, as y;y, so a move by an
    // offset gives a pair of nodes.
    Behavior offsets = span(BehaviorKind::move);
    offsets.to = 0.25;
    // The expressions pass through as they are, and the two positions are split by axis:
    // 0-width/2;x for x and y;y for y.
    Behavior positions = span(BehaviorKind::move, 100, 900);
    positions.fromPosition = AnimPosition{"0-width/2", "y"};
    positions.toPosition = AnimPosition{"x", "y"};
    Behavior path = span(BehaviorKind::move, 250);
    path.path = MotionPath::parse(u"M 0 0 L 0.25 0.1");
    // Without a start the change is from the object's own size and fits one transform by 1.5,2.
    Behavior bigger = span(BehaviorKind::scale);
    bigger.to = 1.5;
    bigger.toY = 2;
    // With a start, width and height are animated apart and the factors become expressions: 0
    // stays 0, 0.5 becomes 0.5*height, and 1 becomes the bare width or height.
    Behavior grow = span(BehaviorKind::scale);
    grow.from = 0;
    grow.fromY = 0.5;
    grow.to = 1;
    grow.toY = 1;
    // Without a start a rotation is an animateTransform by 360; turnFrom has one and becomes an
    // animate on rotate from 90 to -45.5.
    Behavior turn = span(BehaviorKind::rotate);
    turn.to = 360;
    Behavior turnFrom = span(BehaviorKind::rotate);
    turnFrom.from = 90;
    turnFrom.to = -45.5;
    // Upwards is the downward bar wipe run backwards: topToBottom with direction reverse.
    Behavior wipeUp = span(BehaviorKind::reveal);
    wipeUp.reveal = QStringLiteral("wipe");
    wipeUp.revealDirection = QStringLiteral("up");
    wipeUp.revealIn = true;
    // Falls back to a crossfade, since this filter has no ODP counterpart; revealIn false still
    // shows as mode out.
    Behavior kept = span(BehaviorKind::reveal);
    kept.reveal = QStringLiteral("pptx:dissolve");
    kept.revealIn = false;
    // The fill target gives a second node that sets the fill to solid, so that the colour has a
    // solid fill to act on. The stroke row has no such companion.
    Behavior red = span(BehaviorKind::color);
    red.colorTarget = ColorTarget::fill;
    red.toColor = FixedColor(0xff0000);
    // Colours are written as six lower-case hex digits, so 0xABCDEF becomes #abcdef. The start
    // colour adds smil:from, which red lacks.
    Behavior line = span(BehaviorKind::color);
    line.colorTarget = ColorTarget::stroke;
    line.fromColor = FixedColor(0x123456);
    line.toColor = FixedColor(0xABCDEF);

    const struct {
        const char* what;
        Behavior behavior;
        QString xml;
    } rows[] = {
        {"shown, a duration of 0 written as 1 ms", shown,
         "<anim:set smil:begin=\"0s\" smil:dur=\"0.001s\" smil:fill=\"hold\" " + timing
             + " smil:attributeName=\"visibility\" smil:to=\"visible\"/>"},
        {"hidden later", hidden,
         "<anim:set smil:begin=\"0.7s\" smil:dur=\"0.001s\" smil:fill=\"hold\" " + timing
             + " smil:attributeName=\"visibility\" smil:to=\"hidden\"/>"},
        {"fade out", fadeOut,
         "<anim:transitionFilter smil:begin=\"0s\" smil:dur=\"0.5s\" " + timing
             + " smil:type=\"fade\" smil:subtype=\"crossfade\" smil:mode=\"out\"/>"},
        {"opacity between two values", partly, animate("opacity", "0.2;0.8")},
        {"opacity held", held,
         "<anim:set smil:begin=\"0s\" smil:dur=\"0.5s\" smil:fill=\"hold\" " + timing
             + " smil:attributeName=\"opacity\" smil:to=\"0.5\"/>"},
        {"move by an offset", offsets, animate("x", "x;x+0.25") + animate("y", "y;y")},
        {"move between positions", positions,
         animate("x", "0-width/2;x", "0.1s", "0.9s") + animate("y", "y;y", "0.1s", "0.9s")},
        {"motion path", path,
         "<anim:animateMotion smil:begin=\"0.25s\" smil:dur=\"0.5s\" smil:fill=\"hold\" " + timing
             + " svg:path=\"M 0 0 L 0.25 0.1\"/>"},
        {"scale from the own size", bigger,
         "<anim:animateTransform smil:begin=\"0s\" smil:dur=\"0.5s\" smil:fill=\"hold\" " + timing
             + " svg:type=\"scale\" smil:by=\"1.5,2\"/>"},
        {"scale from another size", grow, animate("width", "0;width") + animate("height", "0.5*height;height")},
        {"rotation by", turn,
         "<anim:animateTransform smil:begin=\"0s\" smil:dur=\"0.5s\" smil:fill=\"hold\" " + timing
             + " svg:type=\"rotate\" smil:by=\"360\"/>"},
        {"rotation from and to", turnFrom, animate("rotate", "90;-45.5")},
        {"wipe upwards", wipeUp,
         "<anim:transitionFilter smil:begin=\"0s\" smil:dur=\"0.5s\" " + timing
             + " smil:type=\"barWipe\" smil:subtype=\"topToBottom\" smil:direction=\"reverse\"/>"},
        {"a filter ODP does not have", kept,
         "<anim:transitionFilter smil:begin=\"0s\" smil:dur=\"0.5s\" " + timing
             + " smil:type=\"fade\" smil:subtype=\"crossfade\" smil:mode=\"out\"/>"},
        {"fill colour to red", red,
         "<anim:animateColor smil:begin=\"0s\" smil:dur=\"0.5s\" smil:fill=\"hold\" " + timing
             + " smil:attributeName=\"fill-color\" smil:to=\"#ff0000\" anim:color-interpolation=\"rgb\" "
               "anim:color-interpolation-direction=\"clockwise\"/>"
               "<anim:set smil:begin=\"0s\" smil:dur=\"0.5s\" smil:fill=\"hold\" "
             + timing + " smil:attributeName=\"fill\" smil:to=\"solid\"/>"},
        {"line colour", line,
         "<anim:animateColor smil:begin=\"0s\" smil:dur=\"0.5s\" smil:fill=\"hold\" " + timing
             + " smil:attributeName=\"line-color\" smil:from=\"#123456\" smil:to=\"#abcdef\" "
               "anim:color-interpolation=\"rgb\" anim:color-interpolation-direction=\"clockwise\"/>"},
    };
    OdfNames names;
    OdpTimingWriter writer(names, AnimationCatalog::standard());
    const OdpTimingWriter::Attributes common{{QStringLiteral("smil:targetElement"), QStringLiteral("t")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(xmlOf(writer.behaviorNodes(row.behavior, common)), row.xml);
    }
    // A colour change without an end has nothing to animate to, so the writer throws instead of
    // emitting a node without a value.
    Behavior noEnd = span(BehaviorKind::color);
    try {
        (void)writer.behaviorNodes(noEnd, common);
        ADD_FAILURE() << "a colour change without an end colour was written";
    } catch (const OdpTimingUnsupported& refusal) {
        // The wording is pinned as well: toString() puts the type name around the Portuguese
        // detail.
        EXPECT_EQ(refusal.toString(), QString::fromUtf8("OdpTimingUnsupported(a mudança de cor não tem cor final)"));
    }
}

// A filter maps to a type, a subtype and a reversed flag. A known filter with a direction it
// cannot use, such as wipe with in or split with a bare out, gives nothing, and so does an unknown
// filter.
TEST(OdpBehaviorWriting, RevealFiltersAndTimes)
{
    const struct {
        const char* filter;
        const char* direction;
        std::optional<OdpRevealFilter> expected;
    } rows[] = {
        {"wipe", "down", OdpRevealFilter{"barWipe", "topToBottom", false}},
        {"wipe", "up", OdpRevealFilter{"barWipe", "topToBottom", true}},
        {"wipe", "right", OdpRevealFilter{"barWipe", "leftToRight", false}},
        {"wipe", "left", OdpRevealFilter{"barWipe", "leftToRight", true}},
        {"wipe", "in", std::nullopt},
        {"box", "in", OdpRevealFilter{"irisWipe", "rectangle", true}},
        {"box", nullptr, OdpRevealFilter{"irisWipe", "rectangle", false}},
        {"circle", "in", OdpRevealFilter{"ellipseWipe", "horizontal", true}},
        {"circle", "out", OdpRevealFilter{"ellipseWipe", "horizontal", false}},
        {"split", "horizontalIn", OdpRevealFilter{"barnDoorWipe", "horizontal", true}},
        {"split", "horizontalOut", OdpRevealFilter{"barnDoorWipe", "horizontal", false}},
        {"split", "verticalIn", OdpRevealFilter{"barnDoorWipe", "vertical", true}},
        {"split", "verticalOut", OdpRevealFilter{"barnDoorWipe", "vertical", false}},
        {"split", "out", std::nullopt},
        {"odp:clockWipe/twoBladeVertical", "left", OdpRevealFilter{"clockWipe", "twoBladeVertical", false}},
        {"odp:fanWipe/centerTop/reverse", nullptr, OdpRevealFilter{"fanWipe", "centerTop", true}},
        {"odp:fanWipe", nullptr, std::nullopt},
        {"pptx:dissolve", nullptr, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.filter) + " " + (row.direction ? row.direction : "-"));
        // Names with the odp: prefix carry type and subtype themselves, plus an optional third
        // part for reverse. The direction does not count for them: clockWipe with left stays
        // unreversed, and fanWipe with /reverse is reversed without one. A name that lacks the
        // subtype gives nothing.
        EXPECT_EQ(OdpTimingWriter::filterOf(QString::fromLatin1(row.filter),
                                            row.direction ? std::optional(QString::fromLatin1(row.direction)) : std::nullopt),
                  row.expected);
    }
    EXPECT_FALSE(OdpTimingWriter::filterOf(std::nullopt, QStringLiteral("up")));
    EXPECT_EQ(OdpTimingWriter::timeText(0), "0s");
    EXPECT_EQ(OdpTimingWriter::timeText(1), "0.001s");
    EXPECT_EQ(OdpTimingWriter::timeText(500), "0.5s");
    // A whole day has to come out in plain digits, not in exponent form, just as 500 ms comes out
    // as 0.5s without trailing zeros.
    EXPECT_EQ(OdpTimingWriter::timeText(86400000), "86400s");
}

// Asking for an id sets it on an element that has none, and asking again finds it there. The order
// of the checks therefore matters, since a call can change the page that the next one sees.
TEST(OdpTimingWriting, AimsAtElementIdsAndGivesThemWhereMissing)
{
    Page page;
    OdpTimingWriter writer(page.names, AnimationCatalog::standard());
    Effect second = fileEffect("p", "o1", EffectTrigger::onClick);
    // First and last key are equal, so the target is one paragraph; 11 is the second of o1's keys
    // 10, 11 and 12.
    second.target = EffectTarget{QStringLiteral("o1"), 11, 11};
    const XElementPtr node = writer.effectNode(second, page.targets());
    // The second paragraph of o1 is the text:h inside the list.
    const XElement* heading = page.elements.at("o1")->descendants().toVector().at(4);
    ASSERT_EQ(heading->localName(), u"h");
    EXPECT_EQ(heading->odfAttr(kXmlNamespace, u"id"), std::optional<QString>("pellavo-o1-p11"));
    EXPECT_FALSE(page.elements.at("o1")->odfAttr(kXmlNamespace, u"id")) << "only the paragraph gets an id";
    const XElement* behaviour = childrenOf(node.get()).at(0);
    EXPECT_EQ(attrOf(behaviour, u"targetElement"), "pellavo-o1-p11");
    // A paragraph target carries sub-item text beside the id of the paragraph.
    EXPECT_EQ(behaviour->odfAttr(kOdfAnimNs, u"sub-item"), std::optional<QString>("text"));
    // Asked again, the id the element now has is the answer.
    EXPECT_EQ(page.targets().paragraphIdFor("o1", 11), std::optional<QString>("pellavo-o1-p11"));

    const OdpElementTargets targets = page.targets();
    EXPECT_EQ(targets.idFor("o2"), std::optional<QString>("pellavo-o2"));
    // A shape gets its new id twice, as draw:id and as xml:id, with the same value in both.
    EXPECT_EQ(page.elements.at("o2")->odfAttr(kOdfDrawNs, u"id"), std::optional<QString>("pellavo-o2"));
    EXPECT_EQ(page.elements.at("o2")->odfAttr(kXmlNamespace, u"id"), std::optional<QString>("pellavo-o2"));
    // The two ids of o3 differ, which shows the order of preference: xml:id wins, and after its
    // removal draw:id is used before a new id would be made.
    EXPECT_EQ(targets.idFor("o3"), std::optional<QString>("given"));
    page.elements.at("o3")->removeAttribute(kXmlNamespace, u"id");
    EXPECT_EQ(targets.idFor("o3"), std::optional<QString>("drawn"));
    // An unknown object, an unknown key and an object without text all give nullopt rather than an
    // id that nothing in the page has.
    EXPECT_FALSE(targets.idFor("o9"));
    EXPECT_FALSE(targets.paragraphIdFor("o1", 99));
    EXPECT_FALSE(targets.paragraphIdFor("o2", 1)) << "o2 has no text";

    // With a fresh id source (saving in place) and a paragraph lookup.
    OdpElementTargets patching = page.targets();
    // Gets the proposed id and returns the one to use; what comes back is set on the element
    // unchanged, here with -2 at the end.
    patching.freshId = [](const QString& base) { return base + QStringLiteral("-2"); };
    // Index 5 is the last text:p, right after the heading, so key 12 leads to the paragraph it
    // belongs to.
    XElement* third = page.elements.at("o1")->descendants().toVector().at(5);
    patching.paragraphOf = [third](const QString& id, int key) { return id == u"o1" && key == 12 ? third : nullptr; };
    EXPECT_EQ(patching.paragraphIdFor("o1", 12), std::optional<QString>("pellavo-o1-p12-2"));
    EXPECT_EQ(third->odfAttr(kXmlNamespace, u"id"), std::optional<QString>("pellavo-o1-p12-2"));
    // Two of its paragraphs have ids by now, but the frame had none. The fresh source serves
    // shapes as well as paragraphs.
    EXPECT_EQ(patching.idFor("o1"), std::optional<QString>("pellavo-o1-2"));
}

// Two kinds of loss share one callback: effects dropped because their element cannot be found, and
// effects written with less than they had.
TEST(OdpTimingWriting, LeavesOutEffectsWithoutTargetAndNamesPartialOnes)
{
    Page page;
    OdpTimingWriter writer(page.names, AnimationCatalog::standard());
    Effect range = fileEffect("range", "o1", EffectTrigger::onClick);
    // Covers three paragraphs, while a node aims at one element, so the effect is written for part
    // of its range and reported.
    range.target = EffectTarget{QStringLiteral("o1"), 10, 12};
    Behavior dissolve = span(BehaviorKind::reveal);
    dissolve.reveal = QStringLiteral("pptx:dissolve");
    const std::vector<Effect> effects{fileEffect("gone", "o9", EffectTrigger::onClick),
                                      fileEffect("kept", "o2", EffectTrigger::onClick), range,
                                      fileEffect("dissolve", "o2", EffectTrigger::withPrevious, {dissolve}),
                                      fileEffect("noParagraph", "o2", EffectTrigger::onClick)};
    std::vector<Effect> withParagraph = effects;
    // The object o2 has an element but no text, so a paragraph target on it fails just as a
    // missing object does.
    withParagraph[4].target = EffectTarget{QStringLiteral("o2"), 1, 1};
    QStringList lost;
    const XElementPtr root =
        writer.timingRoot(AnimationTimeline{withParagraph, {}}, page.targets(), [&lost](const Effect& e) { lost.append(e.id); });
    ASSERT_TRUE(root);
    // Left out: the effects without element; written with less: the rest.
    EXPECT_EQ(lost, (QStringList{"gone", "noParagraph", "range", "dissolve"}));
    // Effect nodes are told from groups and steps by their preset-class. The three are kept, range
    // and dissolve.
    int nodes = 0;
    for (const XElement* e : root->descendants())
        nodes += e->odfAttr(kOdfPresentationNs, u"preset-class") ? 1 : 0;
    EXPECT_EQ(nodes, 3);

    QStringList none;
    // With its one effect dropped the timeline counts as empty and gives no root, yet the loss is
    // still reported.
    EXPECT_FALSE(writer.timingRoot(AnimationTimeline{{effects[0]}, {}}, page.targets(),
                                   [&none](const Effect& e) { none.append(e.id); }));
    EXPECT_EQ(none, QStringList{"gone"});

    // Without a lost function the refusal reaches the caller.
    try {
        (void)writer.arrange({effects[1], effects[0]}, page.targets());
        ADD_FAILURE() << "no refusal";
    } catch (const OdpTimingUnsupported& refusal) {
        // The effect kept can be placed, so the refusal is about o9. The same message is available
        // without the type name through detail().
        EXPECT_EQ(refusal.toString(), QString::fromUtf8("OdpTimingUnsupported(o alvo o9 não está no arquivo)"));
        EXPECT_EQ(refusal.detail(), QString::fromUtf8("o alvo o9 não está no arquivo"));
    }
}

// A file's own node is kept when the effect differs from its old state in timing alone; the node
// is then moved and its times are rewritten. Another difference, such as a new target, gives a new
// node.
TEST(OdpTimingWriting, ReusedNodesMoveAndTakeTheNewTiming)
{
    Page page;
    OdpTimingWriter writer(page.names, AnimationCatalog::standard());
    // One behaviour begins at 0s and the other at 0.25s, so that scaling can be seen on a later
    // start as well as on one that must stay zero.
    const XmlPart file = XmlPart::parse(
        QStringLiteral("content.xml"),
        "<anim:seq xmlns:anim=\"urn:oasis:names:tc:opendocument:xmlns:animation:1.0\" "
        "xmlns:smil=\"urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0\" "
        "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\">"
        "<anim:par smil:begin=\"next\"><anim:par smil:begin=\"0s\">"
        "<anim:par smil:begin=\"0.2s\" smil:fill=\"hold\" smil:accelerate=\"0.5\" presentation:node-type=\"on-click\" "
        "presentation:preset-class=\"emphasis\" smil:repeatCount=\"2\">"
        "<anim:animate smil:begin=\"0s\" smil:dur=\"0.5s\" smil:targetElement=\"drawn\"/>"
        "<anim:set smil:begin=\"0.25s\" smil:dur=\"0.001s\" smil:targetElement=\"drawn\"/>"
        "</anim:par></anim:par></anim:par></anim:seq>");
    // Below the seq come the group at 0, the step at 1 and the effect node at 2.
    XElement* kept = file.root()->descendants().toVector().at(2);
    // Has to describe the node as the file holds it, with delay 0.2s, acceleration 0.5 and count
    // 2, because the new timing is worked out against it.
    Effect old = fileEffect("k", "o3", EffectTrigger::onClick, {fadeIn(0, 500)});
    old.delayMs = 200;
    old.accelerate = 0.5;
    old.repeat.count = 2;
    Effect now = old;
    now.trigger = EffectTrigger::withPrevious;
    now.delayMs = 0;
    now.accelerate = 0;
    now.repeat = EffectRepeat{1, true, false};
    now.autoReverse = true;
    // The old length is 500 ms, so the times inside the node are multiplied by 1000 / 500 = 2.
    now.durationMs = 1000;
    // Keyed by effect id. The old effect and its node are held by pointer, so both must be alive
    // when arrange runs.
    const OdpTimingWriter::ReuseMap reuse{{QStringLiteral("k"), {&old, kept}}};
    const auto groups = writer.arrange({fileEffect("n", "o2", EffectTrigger::onClick), now}, page.targets(), reuse);
    ASSERT_EQ(groups.size(), 1u);
    const auto steps = childrenOf(groups[0].get());
    ASSERT_EQ(steps.size(), 1u);
    const auto nodes = childrenOf(steps[0]);
    // The click of n opens the group and the reused effect is with-previous now, so both land in
    // the same step.
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1], kept) << "the file's node is moved, not rebuilt";
    // What remains below the seq is the old group and step; the effect node and its two behaviours
    // have left.
    EXPECT_EQ(file.root()->descendants().toVector().size(), 2u) << "and taken out of its old place";
    EXPECT_EQ(kept->odfAttr(kOdfPresentationNs, u"node-type"), std::optional<QString>("with-previous"));
    EXPECT_EQ(attrOf(kept, u"begin"), "0s");
    // An acceleration back at 0 loses its attribute, whereas begin is written even when it is 0s.
    EXPECT_EQ(attrOf(kept, u"accelerate"), "-");
    EXPECT_EQ(attrOf(kept, u"repeatCount"), "indefinite");
    EXPECT_EQ(attrOf(kept, u"end"), "next");
    EXPECT_EQ(attrOf(kept, u"autoReverse"), "true");
    // Durations and later starts below the node doubled; zeros stay.
    const auto behaviours = childrenOf(kept);
    EXPECT_EQ(attrOf(behaviours[0], u"begin") + u' ' + attrOf(behaviours[0], u"dur"), "0s 1s");
    // Doubled from 0.25s and 0.001s; even the one-millisecond set is scaled like the rest.
    EXPECT_EQ(attrOf(behaviours[1], u"begin") + u' ' + attrOf(behaviours[1], u"dur"), "0.5s 0.002s");

    // Another change than timing builds a new node.
    Effect moved = old;
    moved.target = EffectTarget{QStringLiteral("o2")};
    Effect again = old;
    // By now kept hangs in the tree held by groups, which has to stay alive for the pointer
    // comparison below to mean anything.
    const OdpTimingWriter::ReuseMap second{{QStringLiteral("k"), {&again, kept}}};
    const auto rebuilt = writer.arrange({moved}, page.targets(), second);
    EXPECT_NE(childrenOf(childrenOf(rebuilt[0].get())[0])[0], kept);
    // Trigger, delay, easing, repeat, reversal and duration may differ; a different target is
    // already too much.
    EXPECT_TRUE(OdpTimingWriter::sameButTiming(old, now));
    EXPECT_FALSE(OdpTimingWriter::sameButTiming(old, moved));
}

// Pages written by the generator and read back by the ODP reader give the
// timeline that was written.
TEST(OdpTimingRoundTrip, PagesReadBackAsTheSameTimeline)
{
    const auto recipe = [](EffectClass effectClass, const char* kind, const char* id, EffectTarget target,
                           EffectTrigger trigger = EffectTrigger::onClick) {
        return recipeEffect(effectClass, kind, QString::fromLatin1(id), target, trigger);
    };
    // The size before a push gives both id and trigger: c0 waits for a click, c1 starts with it,
    // c2 follows, c3 waits again. Groups, shared steps and later steps are thus spread over the
    // recipes of the four classes.
    std::vector<Effect> catalogue;
    for (EffectClass cls : {EffectClass::entrance, EffectClass::exit, EffectClass::emphasis, EffectClass::motionPath})
        for (const auto& r : AnimationCatalog::standard().recipesOf(cls))
            catalogue.push_back(r->createEffect(EffectTarget{"o2"}, QStringLiteral("c") + QString::number(catalogue.size()),
                                                catalogue.size() % 3 == 0 ? EffectTrigger::onClick
                                                : catalogue.size() % 3 == 1 ? EffectTrigger::withPrevious
                                                                            : EffectTrigger::afterPrevious));
    Effect slowFade = recipe(EffectClass::entrance, "fade", "f1", EffectTarget{"o1"});
    slowFade.durationMs = 800;
    slowFade.delayMs = 250;
    slowFade.accelerate = 0.25;
    slowFade.decelerate = 0.5;
    Effect flyLeft = recipe(EffectClass::exit, "fly", "f2", EffectTarget{"o2"}, EffectTrigger::afterPrevious);
    flyLeft.params = {{QStringLiteral("direction"), QStringLiteral("left")}};
    Effect wipeTop = recipe(EffectClass::entrance, "wipe", "f3", EffectTarget{"o2"}, EffectTrigger::withPrevious);
    wipeTop.params = {{QStringLiteral("direction"), QStringLiteral("top")}};

    // Lasts 1 ms on purpose. A duration of 0 would be written as 0.001s, read back as 1 and fail
    // the comparison; hidden follows the same rule.
    Behavior visible = span(BehaviorKind::visibility, 0, 1);
    visible.visible = true;
    Behavior rotate = span(BehaviorKind::rotate, 0, 1000);
    rotate.from = 90;
    rotate.to = 180;
    // Has no start, unlike rotate, because the two forms are written as different elements and
    // both have to be read.
    Behavior spin = span(BehaviorKind::rotate, 100, 400);
    spin.to = -720;
    Behavior color = span(BehaviorKind::color, 200, 300);
    color.colorTarget = ColorTarget::stroke;
    color.toColor = FixedColor(0x123456);
    // Its companion node, the set of fill to solid, has to be read as part of this colour change.
    // Taken for a behaviour of its own, it would make the behaviour counts differ.
    Behavior fill = span(BehaviorKind::color, 0, 300);
    fill.colorTarget = ColorTarget::fill;
    fill.fromColor = FixedColor(0xE53935);
    fill.toColor = FixedColor(0x1e88e5);
    Behavior text = span(BehaviorKind::color, 0, 300);
    text.colorTarget = ColorTarget::text;
    text.toColor = FixedColor(0x00ff00);
    Behavior split = span(BehaviorKind::reveal, 0, 700);
    split.reveal = QStringLiteral("split");
    split.revealDirection = QStringLiteral("horizontalOut");
    split.revealIn = false;
    Behavior clock = span(BehaviorKind::reveal, 50, 400);
    // Type, subtype and reversal all travel in the name, so no direction is needed for the filter
    // to read back the same.
    clock.reveal = QStringLiteral("odp:clockWipe/twoBladeVertical/reverse");
    clock.revealIn = true;
    Behavior path = span(BehaviorKind::move, 0, 1500);
    path.path = MotionPath::parse(u"M 0 0 C 0.1 -0.15 0.2 0.15 0.3 0");
    // A scale that starts at 1 may stand in the middle of the list, unlike grow, which starts at
    // another size and is written as width and height animations.
    Behavior bigger = span(BehaviorKind::scale, 0, 400);
    bigger.from = 1;
    bigger.fromY = 1;
    bigger.to = 1.5;
    bigger.toY = 0.5;
    Behavior partly = span(BehaviorKind::opacity, 0, 600);
    partly.from = 0.2;
    partly.to = 0.8;
    Behavior hidden = span(BehaviorKind::visibility, 600, 1);
    hidden.visible = false;
    Behavior move = span(BehaviorKind::move, 100, 900);
    move.fromPosition = AnimPosition{"x-0.5", "y+height"};
    move.toPosition = AnimPosition{"x", "y"};
    Behavior grow = span(BehaviorKind::scale, 0, 400);
    grow.from = 0.5;
    grow.fromY = 2;
    grow.to = 1;
    grow.toY = 1;
    // Moves and scales written as attribute animations are gathered per level
    // on reading, and so come last.
    Effect everything = fileEffect("k1", "o2", EffectTrigger::onClick,
                                   {visible, rotate, spin, color, fill, text, split, clock, path, bigger, partly, hidden,
                                    fadeIn(300, 200), move, grow});
    // Has no class, which is written as custom and must be read back as no class again. The kept
    // sub-type travels in a parameter of its own.
    Effect custom = fileEffect("k2", "g1a", EffectTrigger::withPrevious, {fadeIn()}, nullptr);
    custom.params.emplace(QStringLiteral("odpSubtype"), QStringLiteral("kept-subtype"));
    Effect twice = fileEffect("k3", "pic", EffectTrigger::afterPrevious, {fadeIn(0, 400)}, "exit");
    // The three repeats cover a fractional count, a stop at the next click and a stop with the
    // slide, on effects of different classes.
    twice.repeat = EffectRepeat{2.5, false, false};
    twice.autoReverse = true;
    Effect untilClick = fileEffect("k4", "o1", EffectTrigger::onClick, {fadeIn()}, "entrance");
    untilClick.repeat = EffectRepeat{1, true, false};
    Effect untilEnd = fileEffect("k5", "g1b", EffectTrigger::withPrevious, {fadeIn()}, "motionPath");
    untilEnd.repeat = EffectRepeat{1, false, true};

    // Takes the target by value and returns the changed copy. First and last key are the same, so
    // nothing of the target is lost in writing.
    const auto paragraph = [](EffectTarget target, int key) {
        target.firstParagraphKey = key;
        target.lastParagraphKey = key;
        return target;
    };
    DeckTransition push;
    push.type = QStringLiteral("push");
    push.direction = QStringLiteral("left");

    const struct {
        const char* what;
        std::vector<Effect> effects;
        std::optional<DeckTransition> transition;
        // Serves as input and as expected result: the clip read back must have this start, apart
        // from the effects.
        MediaStart clipStart;
    } cases[] = {
        {"every recipe of the catalogue", catalogue, std::nullopt, MediaStart::onEnter},
        {"recipes with parameters, timing and easing", {slowFade, flyLeft, wipeTop}, std::nullopt, MediaStart::onEnter},
        {"file effects of every behaviour kind", {everything, custom}, std::nullopt, MediaStart::onEnter},
        {"by paragraph, before the first click",
         {recipe(EffectClass::entrance, "appear", "p1", paragraph(EffectTarget{"o1"}, 2), EffectTrigger::withPrevious),
          recipe(EffectClass::entrance, "appear", "p2", paragraph(EffectTarget{"o1"}, 3), EffectTrigger::afterPrevious),
          recipe(EffectClass::emphasis, "spin", "p3", paragraph(EffectTarget{"g1b"}, 1)),
          recipe(EffectClass::exit, "fade", "p4", paragraph(EffectTarget{"o1"}, 1), EffectTrigger::afterPrevious)},
         std::nullopt, MediaStart::onEnter},
        {"repeats and reversal", {twice, untilClick, untilEnd}, std::nullopt, MediaStart::onEnter},
        {"a clip started by a click and effects on it",
         {recipe(EffectClass::entrance, "fade", "m1", EffectTarget{"clip"}),
          recipe(EffectClass::emphasis, "pulse", "m2", EffectTarget{"o2"}, EffectTrigger::afterPrevious)},
         std::nullopt, MediaStart::onClick},
        {"a clip started with the slide beside effects of the slide start",
         {recipe(EffectClass::entrance, "zoom", "m3", EffectTarget{"clip"}, EffectTrigger::withPrevious)}, std::nullopt,
         MediaStart::onEnter},
        {"a transition beside the effects",
         {recipe(EffectClass::entrance, "fly", "t1", EffectTarget{"o2"}, EffectTrigger::withPrevious)}, push,
         MediaStart::onClick},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RoundTrip trip(deckWith(c.effects, c.transition, c.clipStart));
        EXPECT_TRUE(trip.generated.losses.empty()) << trip.lossKinds().join(u' ').toStdString();
        EXPECT_FALSE(trip.flagged) << "everything written reads as supported";
        const auto& back = trip.slide->timeline()->effects;
        // Fatal because the loop indexes both lists. A clip's click mistaken for an effect would
        // show here as one effect too many.
        ASSERT_EQ(back.size(), c.effects.size()) << trip.content.toStdString();
        for (size_t i = 0; i < back.size(); ++i) {
            // The reader gives ids of its own, so the effect id is taken from the result and the
            // object id goes through the map. After that the whole effect has to match.
            Effect expected = c.effects[i];
            expected.id = back[i].id;
            expected.target.objectId = trip.ids.at(expected.target.objectId);
            EXPECT_EQ(back[i], expected) << expected.toString().toStdString() << " read as "
                                         << back[i].toString().toStdString();
            ASSERT_EQ(back[i].behaviors.size(), expected.behaviors.size()) << expected.toString().toStdString();
            // Repeats part of the comparison above, so that a failure names the behaviour that
            // differs.
            for (size_t b = 0; b < back[i].behaviors.size(); ++b)
                EXPECT_EQ(back[i].behaviors[b], expected.behaviors[b]) << expected.behaviors[b].toString().toStdString();
        }
        const auto clip = trip.document.presentation.find<MediaObject>(trip.ids.at("clip"));
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->start(), c.clipStart);
        EXPECT_EQ(trip.slide->transition(), c.transition);
        // Effects, clip start and transition have to share one timing root; a second root on the
        // page would be counted here.
        EXPECT_EQ(trip.content.count(QStringLiteral("presentation:node-type=\"timing-root\"")), 1);
    }
}

// Three effects go in and two come out: x is lost with its element, range shrinks to its first
// paragraph, and both are reported under the slide.
TEST(OdpTimingRoundTrip, GeneratorReportsWhatItCannotWrite)
{
    Effect range = recipeEffect(EffectClass::entrance, "appear", "r", EffectTarget{"o1", 1, 2});
    Effect ok = recipeEffect(EffectClass::entrance, "appear", "ok", EffectTarget{"o2"});
    // A media object showing a picture item is not written, so an effect on
    // it has no element to aim at.
    const auto withStill = [](std::vector<Effect> effects) {
        Deck deck = deckWith(std::move(effects));
        // Relies on deckWith putting the slide first. The slide is const, so a copy with the
        // longer child list takes its place.
        auto slide = std::static_pointer_cast<const Slide>(deck.entities.front());
        QStringList children = slide->children();
        children.append(QStringLiteral("still"));
        deck.entities.front() = slide->copyWith({.children = children});
        // The slide's child list and the entities have to agree, so still is added to both. Its
        // media id is that of the picture item, not of the video.
        deck.entities.push_back(
            makeRef<MediaObject>(QStringLiteral("still"), real::baseIn(QStringLiteral("s1")), QStringLiteral("png")));
        return deck;
    };
    const RoundTrip trip(withStill({recipeEffect(EffectClass::entrance, "fade", "x", EffectTarget{"still"}), ok, range}));
    // The list may also hold the loss of the media object itself, so the other kinds are filtered
    // out.
    QStringList kinds = trip.lossKinds().filter(QStringLiteral("animation"));
    EXPECT_EQ(kinds, (QStringList{"animation@s1", "animation@s1"}));
    const auto& back = trip.slide->timeline()->effects;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].target, EffectTarget{trip.ids.at("o2")});
    EXPECT_EQ(back[1].target, (EffectTarget{trip.ids.at("o1"), 1, 1})) << "the first paragraph of the range";

    const RoundTrip none(withStill({recipeEffect(EffectClass::entrance, "fade", "x", EffectTarget{"still"})}));
    EXPECT_EQ(none.lossKinds().filter(QStringLiteral("animation")), QStringList{"animation@s1"});
    EXPECT_TRUE(none.slide->timeline()->effects.empty());
    // The clip's click is the page's only timing.
    EXPECT_EQ(none.content.count(QStringLiteral("presentation:preset-class=")), 1);
}

// Effects of every class and trigger, by paragraph too, read from a PPTX
// package and written to ODP read back as they were read from PPTX.
TEST(OdpTimingRoundTrip, EffectsReadFromPptxKeepEverythingInOdp)
{
    const auto recipe = [](EffectClass effectClass, const char* kind, const char* id, EffectTarget target,
                           EffectTrigger trigger, int delayMs = 0) {
        Effect e = recipeEffect(effectClass, kind, QString::fromLatin1(id), target, trigger);
        e.delayMs = delayMs;
        return e;
    };
    Effect flyIn = recipe(EffectClass::entrance, "fly", "a", EffectTarget{"o1", 1, 1}, EffectTrigger::onClick);
    flyIn.params = {{QStringLiteral("direction"), QStringLiteral("topRight")}};
    const Deck deck = deckWith(
        {flyIn, recipe(EffectClass::entrance, "fly", "b", EffectTarget{"o1", 2, 2}, EffectTrigger::afterPrevious),
         recipe(EffectClass::emphasis, "spin", "c", EffectTarget{"o2"}, EffectTrigger::withPrevious, 300),
         recipe(EffectClass::motionPath, "line", "d", EffectTarget{"g1a"}, EffectTrigger::onClick),
         recipe(EffectClass::exit, "wipe", "e", EffectTarget{"g1b", 1, 1}, EffectTrigger::afterPrevious, 1000),
         recipe(EffectClass::exit, "fade", "f", EffectTarget{"o1"}, EffectTrigger::onClick)},
        std::nullopt, MediaStart::onClick, false);
    // Answers with nothing, which suits a deck built without its picture and clip.
    const auto noMedia = [](const MediaItem&) -> std::optional<QByteArray> { return std::nullopt; };
    // Takes the reader as a parameter so that both formats go through the same steps of zipping,
    // opening and reading.
    const auto read = [](const CodecGenerated& generated, auto reader) {
        MemoryByteSink sink;
        ZipWriter::write(generated.entries, sink);
        Package package = pellavo::formats::testing::openPackage(sink.takeBytes());
        return reader(package).presentation;
    };
    const CodecGenerated pptx = PptxGenerator(deck.presentation(), noMedia, std::nullopt).generate();
    const Presentation fromPptx = read(pptx, [](Package& p) { return PptxReader::read(p); });
    // Fed with the presentation read from PPTX, not with the deck, so the ODP side has to carry
    // what that reader makes of the effects.
    const CodecGenerated odp = OdpGenerator::generate(fromPptx, noMedia);
    EXPECT_TRUE(odp.losses.empty());
    const Presentation fromOdp = read(odp, [](Package& p) { return OdpReader::read(p); });

    const auto effectsOf = [](const Presentation& p) { return p.slides().at(0)->timeline()->effects; };
    const auto objectsOf = [](const Presentation& p) {
        QStringList ids;
        for (const auto& object : p.objectsUnder(*p.slides().at(0)))
            ids.append(object->id());
        return ids;
    };
    const std::vector<Effect> viaPptx = effectsOf(fromPptx);
    const std::vector<Effect> viaOdp = effectsOf(fromOdp);
    // Pinned to the deck's six effects, since two lists that were equally short would pass the
    // next check.
    ASSERT_EQ(viaPptx.size(), 6u);
    ASSERT_EQ(viaOdp.size(), viaPptx.size());
    const QStringList pptxObjects = objectsOf(fromPptx);
    const QStringList odpObjects = objectsOf(fromOdp);
    ASSERT_EQ(pptxObjects.size(), odpObjects.size());
    for (size_t i = 0; i < viaOdp.size(); ++i) {
        Effect expected = viaPptx[i];
        expected.id = viaOdp[i].id;
        // Matches objects by their place, as the ids of the two readers need not agree. For an id
        // that is not found indexOf gives -1 and value() an empty string, so the problem shows as
        // a failed comparison.
        expected.target.objectId = odpObjects.value(pptxObjects.indexOf(expected.target.objectId));
        EXPECT_EQ(viaOdp[i], expected) << expected.toString().toStdString() << " read as "
                                       << viaOdp[i].toString().toStdString();
        // What the PPTX road kept of the deck's own effect.
        const Effect& written = deck.presentation().slides().at(0)->timeline()->effects.at(i);
        // Compared field by field, because object ids may change on the way; these are the fields
        // held to the original effect.
        EXPECT_EQ(viaPptx[i].preset, written.preset);
        EXPECT_EQ(viaPptx[i].trigger, written.trigger);
        EXPECT_EQ(viaPptx[i].delayMs, written.delayMs);
        EXPECT_EQ(viaPptx[i].durationMs, written.durationMs);
        EXPECT_EQ(viaPptx[i].target.firstParagraphKey, written.target.firstParagraphKey);
    }
}

} // namespace odp_timing_write_test
