/*
 * Feeds small XML fragments of animation behaviour elements to the timing reader and compares the
 * behaviours it returns, plus a flag for content it did not read, with expected values. String
 * helpers build the XML and a second set of helpers builds the expected behaviours, so a test row
 * pairs one of each. Both tests go through one function that wraps the fragment in an effect node
 * and runs a fresh reader on it. The first test is a table of conversions and nesting depths; the
 * second checks the limit on the number of behaviours.
 */
#include "formats/timing/pptx_timing_reader.h"

#include "formats/xml/xml_tree.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/motion_path.h"
#include "model/style/color.h"

#include "xml_test_support.h"

#include <gtest/gtest.h>

namespace pptx_behavior_read_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::AnimPosition;
using pellavo::model::Behavior;
using pellavo::model::BehaviorKind;
using pellavo::model::ColorTarget;
using pellavo::model::FixedColor;

namespace {

// Declared once on the outermost element, so fragments can use the p and a prefixes freely. A
// fragment with another prefix must declare it itself, as the q:set row does.
const QString kNamespaces = QStringLiteral(
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"");

// The behaviours read from an effect node without a preset class (so no
// recipe takes them over), and the not-read flag.
std::pair<std::vector<Behavior>, bool> behaviorsOf(const QString& children)
{
    // The children are pasted in as text, so they must be well-formed XML and may be several
    // siblings in a row. The named local keeps the parsed part alive while the reader works on its
    // root.
    const XmlPart part = parseText(QStringLiteral("<p:par ") + kNamespaces
                                   + QStringLiteral("><p:cTn id=\"5\" nodeType=\"clickEffect\"><p:childTnLst>")
                                   + children + QStringLiteral("</p:childTnLst></p:cTn></p:par>"));
    // The target index is empty because the effect's target is passed straight to readEffect. The
    // constant id is enough, since each reader here reads a single effect.
    const PptxTimingReader reader(PptxTargetIndex({}, PptxTargetIndex::ParagraphLookup{}),
                                  [] { return QStringLiteral("e1"); }, pellavo::model::AnimationCatalog::standard());
    auto [effect, unread] = reader.readEffect(*part.root(), pellavo::model::EffectTarget{QStringLiteral("o1")});
    return {effect.behaviors, unread};
}

// A behaviour's common part: time node with delay and duration, target, names.
QString cBhvr(const QString& attribute, int delay, const QString& dur, const QString& nodeExtra = {})
{
    // The extra text lands directly after the closing quote of dur, so it must start with a space,
    // as the autoRev row's does. The duration is a string so that "indefinite" can be passed too.
    QString node = QStringLiteral("<p:cTn id=\"6\" dur=\"") + dur + u'"' + nodeExtra + u'>';
    // With a delay of 0 the start condition is left out altogether, so those rows expect an offset
    // of 0 from a node that states none.
    if (delay > 0)
        node += QStringLiteral("<p:stCondLst><p:cond delay=\"") + QString::number(delay)
                + QStringLiteral("\"/></p:stCondLst>");
    node += QStringLiteral("</p:cTn>");
    // An empty attribute drops the whole name list, for elements such as animScale or animEffect
    // that say by themselves what they change.
    QString names;
    if (!attribute.isEmpty())
        names = QStringLiteral("<p:attrNameLst><p:attrName>") + attribute + QStringLiteral("</p:attrName></p:attrNameLst>");
    return QStringLiteral("<p:cBhvr>") + node + QStringLiteral("<p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl>") + names
           + QStringLiteral("</p:cBhvr>");
}

// The second argument is raw attribute text, so a row can give from and to, or to alone.
QString anim(const QString& attribute, const QString& fromTo, int delay = 0, const QString& dur = QStringLiteral("500"))
{
    return QStringLiteral("<p:anim calcmode=\"lin\" valueType=\"num\" ") + fromTo + u'>' + cBhvr(attribute, delay, dur)
           + QStringLiteral("</p:anim>");
}

// Fields not set here keep the defaults of Behavior, so an expected value also relies on the
// reader leaving those fields alone.
Behavior at(BehaviorKind kind, int offset, int duration)
{
    Behavior b;
    b.kind = kind;
    b.offsetMs = offset;
    b.durationMs = duration;
    return b;
}

// Positions are expected in the model's spelling: "#ppt_x-0.5" becomes "x-0.5", and "ppt_y+0.1"
// without the hash becomes "y+0.1". An axis or start value that the XML does not give is expected
// as plain "x" or "y", the object's own place.
Behavior move(int offset, int duration, AnimPosition from, AnimPosition to)
{
    Behavior b = at(BehaviorKind::move, offset, duration);
    b.fromPosition = std::move(from);
    b.toPosition = std::move(to);
    return b;
}

// Only the start is optional: a rotation with by but no from has an end of 360 and no start.
// Scaling fills the Y pair as well, while opacity and rotation leave it empty. A fade in runs from
// 0 to 1 and a fade out from 1 to 0.
Behavior twoValues(BehaviorKind kind, int offset, int duration, std::optional<double> from, double to,
                   std::optional<double> fromY = std::nullopt, std::optional<double> toY = std::nullopt)
{
    Behavior b = at(kind, offset, duration);
    b.from = from;
    b.to = to;
    b.fromY = fromY;
    b.toY = toY;
    return b;
}

// Kind and direction are the model's names, not the filter's: "barn( outVertical )" is expected as
// "split" with "verticalOut". An unknown filter keeps its trimmed name behind "pptx:" and has no
// direction. Without a transition attribute the reveal counts as in.
Behavior reveal(QString kind, std::optional<QString> direction, bool in, int duration = 500)
{
    Behavior b = at(BehaviorKind::reveal, 0, duration);
    b.reveal = std::move(kind);
    b.revealDirection = std::move(direction);
    b.revealIn = in;
    return b;
}

// Wraps from the inside out, and 0 levels would return the text unchanged. The containers carry no
// delay, so depth alone is tested: 16 levels inside the effect node are read, while at 17 the
// content is dropped and the flag set.
QString nested(int levels, const QString& inner)
{
    QString text = inner;
    for (int i = 0; i < levels; ++i)
        text = QStringLiteral("<p:par><p:cTn id=\"9\"><p:childTnLst>") + text
               + QStringLiteral("</p:childTnLst></p:cTn></p:par>");
    return text;
}

} // namespace

// The flag is independent of the list: an unread command sets it while its sibling still yields a
// behaviour, and a fill.type set yields nothing yet leaves it clear.
TEST(PptxBehaviorReading, TurnsBehaviourElementsIntoBehaviours)
{
    // Also serves as the readable sibling next to elements that are not read, and as the innermost
    // content of the depth rows.
    const QString visible = QStringLiteral("<p:set>") + cBhvr(QStringLiteral("style.visibility"), 0, QStringLiteral("1"))
                            + QStringLiteral("<p:to><p:strVal val=\"visible\"/></p:to></p:set>");
    Behavior shown = at(BehaviorKind::visibility, 0, 1);
    shown.visible = true;
    Behavior fill = at(BehaviorKind::color, 0, 500);
    fill.colorTarget = ColorTarget::fill;
    fill.fromColor = FixedColor(0xFF0000);
    fill.toColor = FixedColor(0x0000FF);
    // The row's path ends in "E" and this one does not, so the two must parse to equal paths. The
    // expected value comes from the same parser, so the row checks that the path is passed on, not
    // how it is parsed.
    Behavior path = at(BehaviorKind::move, 0, 2000);
    path.path = pellavo::model::MotionPath::parse(u"M 0 0 L 0.25 0.1");
    // Separate x and y animations become one move only if their timing agrees. At 500 and 800 ms
    // they stay two moves, each holding the other axis still, and a second x starts a new move as
    // well.
    const QString x = QStringLiteral("ppt_x");
    const QString y = QStringLiteral("ppt_y");

    // Angles are in 60000ths of a degree, so 21600000 gives 360, and from 5400000 by 5400000 gives
    // 90 to 180. Scale is in thousandths of a percent, so 150000 gives 1.5. Three keys without
    // times split 1000 ms into two steps of 500. A container delay of 300 plus the behaviour's own
    // 200 gives offset 500. Auto-reverse adds a second behaviour that starts at 500, when the
    // first ends, with its values swapped.
    const struct {
        const char* what;
        QString children;
        std::vector<Behavior> behaviors;
        bool unread;
    } rows[] = {
        {"visibility", visible, {shown}, false},
        {"x and y of one timing join into one move",
         anim(x, QStringLiteral("from=\"#ppt_x-0.5\" to=\"#ppt_x\""))
             + anim(y, QStringLiteral("from=\"#ppt_y+0.1\" to=\"#ppt_y\"")),
         {move(0, 500, {"x-0.5", "y+0.1"}, {"x", "y"})},
         false},
        {"x and y of different lengths give two moves",
         anim(x, QStringLiteral("from=\"#ppt_x-0.5\" to=\"#ppt_x\""))
             + anim(y, QStringLiteral("from=\"ppt_y+0.1\" to=\"#ppt_y\""), 0, "800"),
         {move(0, 500, {"x-0.5", "y"}, {"x", "y"}), move(0, 800, {"x", "y+0.1"}, {"x", "y"})},
         false},
        {"a second x flushes the first",
         anim(x, QStringLiteral("to=\"1\"")) + anim(x, QStringLiteral("to=\"2\""), 500),
         {move(0, 500, {"x", "y"}, {"1", "y"}), move(500, 500, {"x", "y"}, {"2", "y"})},
         false},
        {"width and height scale",
         anim(QStringLiteral("ppt_w"), QStringLiteral("from=\"0\" to=\"#ppt_w\""))
             + anim(QStringLiteral("ppt_h"), QStringLiteral("from=\"0\" to=\"#ppt_h\"")),
         {twoValues(BehaviorKind::scale, 0, 500, 0, 1, 0, 1)},
         false},
        {"scale by", QStringLiteral("<p:animScale>") + cBhvr({}, 0, "500") + QStringLiteral("<p:by x=\"150000\" y=\"150000\"/></p:animScale>"),
         {twoValues(BehaviorKind::scale, 0, 500, 1, 1.5, 1, 1.5)},
         false},
        {"scale without by or to", QStringLiteral("<p:animScale>") + cBhvr({}, 0, "500") + QStringLiteral("</p:animScale>"), {}, true},
        {"rotation by", QStringLiteral("<p:animRot by=\"21600000\">") + cBhvr("r", 0, "500") + QStringLiteral("</p:animRot>"),
         {twoValues(BehaviorKind::rotate, 0, 500, std::nullopt, 360)},
         false},
        {"rotation from and by",
         QStringLiteral("<p:animRot from=\"5400000\" by=\"5400000\">") + cBhvr("r", 0, "500") + QStringLiteral("</p:animRot>"),
         {twoValues(BehaviorKind::rotate, 0, 500, 90, 180)},
         false},
        {"fade out", QStringLiteral("<p:animEffect transition=\"out\" filter=\"fade\">") + cBhvr({}, 0, "500") + QStringLiteral("</p:animEffect>"),
         {twoValues(BehaviorKind::opacity, 0, 500, 1, 0)},
         false},
        {"wipe in", QStringLiteral("<p:animEffect transition=\"in\" filter=\"wipe(left)\">") + cBhvr({}, 0, "500") + QStringLiteral("</p:animEffect>"),
         {reveal("wipe", "left", true)},
         false},
        {"barn out", QStringLiteral("<p:animEffect transition=\"out\" filter=\" barn( outVertical ) \">") + cBhvr({}, 0, "500") + QStringLiteral("</p:animEffect>"),
         {reveal("split", "verticalOut", false)},
         false},
        {"unknown filter kept by name", QStringLiteral("<p:animEffect filter=\" dissolve \">") + cBhvr({}, 0, "500") + QStringLiteral("</p:animEffect>"),
         {reveal("pptx:dissolve", std::nullopt, true)},
         false},
        {"image opacity", QStringLiteral("<p:animEffect filter=\"image\" prLst=\"opacity: 0.5\">") + cBhvr({}, 0, "500") + QStringLiteral("</p:animEffect>"),
         {twoValues(BehaviorKind::opacity, 0, 1, 0.5, 0.5)},
         false},
        {"three keys without times",
         QStringLiteral("<p:anim>") + cBhvr("style.opacity", 0, "1000")
             + QStringLiteral("<p:tavLst><p:tav><p:val><p:fltVal val=\"0\"/></p:val></p:tav><p:tav><p:val>"
                              "<p:fltVal val=\"1\"/></p:val></p:tav><p:tav><p:val><p:fltVal val=\"0.25\"/></p:val>"
                              "</p:tav></p:tavLst></p:anim>"),
         {twoValues(BehaviorKind::opacity, 0, 500, 0, 1), twoValues(BehaviorKind::opacity, 500, 500, 1, 0.25)},
         false},
        {"opacity with the progress variable", anim(QStringLiteral("style.opacity"), QStringLiteral("to=\"$\"")), {}, true},
        {"fill colour",
         QStringLiteral("<p:animClr clrSpc=\"rgb\" dir=\"cw\">") + cBhvr("fillcolor", 0, "500")
             + QStringLiteral("<p:from><a:srgbClr val=\"FF0000\"/></p:from><p:to><a:srgbClr val=\"0000ff\"/></p:to></p:animClr>"),
         {fill},
         false},
        {"scheme colour", QStringLiteral("<p:animClr>") + cBhvr("fillcolor", 0, "500") + QStringLiteral("<p:to><a:schemeClr val=\"accent1\"/></p:to></p:animClr>"),
         {}, true},
        {"motion path", QStringLiteral("<p:animMotion path=\"M 0 0 L 0.25 0.1 E\">") + cBhvr("", 0, "2000") + QStringLiteral("</p:animMotion>"),
         {path}, false},
        {"motion path that does not parse", QStringLiteral("<p:animMotion path=\"M 0 0 A 1 1\">") + cBhvr("", 0, "2000") + QStringLiteral("</p:animMotion>"),
         {}, true},
        {"fill type set is ignored", QStringLiteral("<p:set>") + cBhvr("fill.type", 0, "1") + QStringLiteral("<p:to><p:strVal val=\"solid\"/></p:to></p:set>"),
         {}, false},
        {"rotation set is not read", QStringLiteral("<p:set>") + cBhvr("style.rotation", 0, "1") + QStringLiteral("<p:to><p:strVal val=\"90\"/></p:to></p:set>"),
         {}, true},
        {"a command is not read but its siblings are",
         QStringLiteral("<p:cmd type=\"verb\" cmd=\"x\">") + cBhvr({}, 0, "1") + QStringLiteral("</p:cmd>") + visible,
         {shown}, true},
        {"an element of another namespace", QStringLiteral("<q:set xmlns:q=\"urn:q\"/>") + visible, {shown}, true},
        {"nested containers add their delays",
         QStringLiteral("<p:par><p:cTn id=\"9\"><p:stCondLst><p:cond delay=\"300\"/></p:stCondLst><p:childTnLst>")
             + QStringLiteral("<p:animEffect filter=\"fade\">") + cBhvr({}, 200, "500")
             + QStringLiteral("</p:animEffect></p:childTnLst></p:cTn></p:par>"),
         {twoValues(BehaviorKind::opacity, 500, 500, 0, 1)},
         false},
        {"sixteen levels are read", nested(16, visible), {shown}, false},
        {"seventeen levels are not", nested(17, visible), {}, true},
        {"auto-reverse adds the way back",
         QStringLiteral("<p:animScale>") + cBhvr({}, 0, "500", QStringLiteral(" autoRev=\"1\""))
             + QStringLiteral("<p:to x=\"200000\" y=\"200000\"/></p:animScale>"),
         {twoValues(BehaviorKind::scale, 0, 500, 1, 2, 1, 2), twoValues(BehaviorKind::scale, 500, 500, 2, 1, 2, 1)},
         false},
        {"an indefinite duration lasts 1 ms",
         QStringLiteral("<p:animEffect filter=\"fade\">") + cBhvr({}, 0, "indefinite") + QStringLiteral("</p:animEffect>"),
         {twoValues(BehaviorKind::opacity, 0, 1, 0, 1)},
         false},
    };
    for (const auto& row : rows) {
        // Adds the row's name to a failure message, as the assertions below are shared by the
        // whole table.
        SCOPED_TRACE(row.what);
        const auto [behaviors, unread] = behaviorsOf(row.children);
        EXPECT_EQ(unread, row.unread);
        // Must come before the loop, which indexes both lists with one counter. A mismatch ends
        // the whole test, so later rows are not run.
        ASSERT_EQ(behaviors.size(), row.behaviors.size());
        // Compares by position, so the order in which the reader returns the behaviours is part of
        // the expectation.
        for (size_t i = 0; i < behaviors.size(); ++i)
            EXPECT_EQ(behaviors[i], row.behaviors[i]) << i << ": " << behaviors[i].toString().toStdString();
    }
}

TEST(PptxBehaviorReading, KeepsAtMostAThousandBehavioursPerEffect)
{
    QString many;
    const QString visible = QStringLiteral("<p:set>") + cBhvr(QStringLiteral("style.visibility"), 0, QStringLiteral("1"))
                            + QStringLiteral("<p:to><p:strVal val=\"visible\"/></p:to></p:set>");
    // The copies are identical, so the count below also shows that equal behaviours are not
    // merged.
    for (int i = 0; i < 1001; ++i)
        many += visible;
    const auto [behaviors, unread] = behaviorsOf(many);
    EXPECT_EQ(behaviors.size(), 1000u);
    // The one behaviour beyond the limit is dropped, and the flag reports it.
    EXPECT_TRUE(unread);
    // The text is 1001 equal copies, so its size divided by 1001 is the exact length of one, and
    // the cut falls between two elements. Exactly 1000 must pass without the flag, here inside a
    // nested container rather than directly under the effect.
    const auto [exactly, full] = behaviorsOf(nested(1, many.left(many.size() / 1001 * 1000)));
    EXPECT_EQ(exactly.size(), 1000u);
    EXPECT_FALSE(full);
}

} // namespace pptx_behavior_read_test
