// The text editing coordinator: opening by activation, closing on editor changes,
// empty text boxes, field texts, and fitting boxes to their text.
#include "engine/tests/text_edit_fixture.h"

#include "model/objects/group_object.h"
#include "model/objects/placeholder.h"
#include "engine/text_edit/text_edit_overlay.h"
#include "render/text/body_layout.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace text_deck;

// Takes positions in points and multiplies both axes by kPt, so a click can be written against the
// same numbers that pts() takes for the frames.
Vec2 emu(double x, double y)
{
    return {x * kPt, y * kPt};
}

TEST(TextEditing, ActivationSelectsTheWordThePointOrEverything)
{
    TextDeck deck({textShape("a", pts(10, 10, 300, 100), TextBody::plain("hello world")),
                   textShape("e", pts(10, 200, 300, 100), TextBody::plain(""))});
    EXPECT_FALSE(deck.text.editObject("missing"));

    // A double click reaches the text through the controller's activation.
    ASSERT_TRUE(deck.ed.controller.activate("a", emu(10 + 7.2 + 4, 10 + 3.6 + 8)));
    // The click is at (21.2, 21.6) points, a little inside the text area of the box that starts at
    // (10, 10). It lands in the first word, so offsets 0 to 5 are selected and not the whole 11
    // characters.
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 5}));
    EXPECT_EQ(deck.ed.controller.selection().value().ids, QStringList{"a"});
    // The count is read before the second request, because that request must raise it by exactly
    // one while the selection stays as it was.
    const int focused = deck.area.textFocus;
    // The point lies below the box, which ends at y = 110. Since "a" is already being edited, the
    // point has no effect on the selection.
    ASSERT_TRUE(deck.text.editObject("a", emu(200, 200)));
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 5})) << "the edited shape is only focused";
    EXPECT_EQ(deck.area.textFocus, focused + 1) << "the keys stay away from the text edited";

    // Opening "e" moves the session to another shape. Its text is empty, so there is no word to
    // take and the selection collapses to offset 0.
    deck.open("e", emu(150, 250));
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 0}));
    // Coming back to "a" without a point takes the other path: with no word to look for, the whole
    // text from 0 to 11 is selected.
    ASSERT_TRUE(deck.ed.controller.activate("a"));
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 11}));

    // Detaching the area ends the running session too, and from then on opening fails even for a
    // shape that exists and was editable a moment before.
    deck.text.detachArea(deck.area);
    EXPECT_FALSE(deck.text.session().value());
    EXPECT_FALSE(deck.text.editObject("a")) << "no area, no session";
}

// Four of the cases change the editor through its controller and the last one goes through the
// session itself. Whichever way the change comes, the coordinator must end up without a session.
TEST(TextEditing, EditorChangesCloseTheSession)
{
    struct Case {
        const char* name;
        // The action gets the whole deck, so a case can reach both the controller and the open
        // session.
        std::function<void(TextDeck&)> act;
    };
    const Case cases[] = {
        {"another object selected", [](TextDeck& d) { d.ed.controller.selectIds({"b"}); }},
        {"another slide", [](TextDeck& d) { d.ed.controller.setSlide(QStringLiteral("s2")); }},
        {"locked", [](TextDeck& d) { d.ed.controller.run(EditorCommand::lock); }},
        {"deleted", [](TextDeck& d) { d.ed.controller.run(EditorCommand::delete_); }},
        {"exit key", [](TextDeck& d) { d.session().handleIntent({TextIntentKind::exit}); }},
    };
    for (const Case& c : cases) {
        // A new deck for every case keeps a lock, a deletion or a slide change from reaching the
        // next one.
        TextDeck deck(editor_deck::deck({"a", "b"}, {textShape("a", pts(10, 10, 300, 100), TextBody::plain("text")),
                                        textShape("b", pts(10, 200, 300, 100), TextBody::plain("other"))}));
        deck.open("a");
        c.act(deck);
        EXPECT_FALSE(deck.text.session().value()) << c.name;
    }
}

TEST(TextEditing, EmptyTextBoxesGoAwayOnCloseButPlaceholdersStay)
{
    {
        // First case: nothing is typed between creating the box and closing it. The creation
        // itself is taken back, so the history ends at zero steps and holds no create and delete
        // pair.
        TextDeck deck(std::vector<EntityRef>{});
        const auto id = deck.ed.controller.createFromTool({EditorToolKind::textBox}, ObjectFrame{12700, 12700, 1270000, 381000});
        ASSERT_TRUE(id);
        deck.open(*id);
        deck.text.close();
        EXPECT_FALSE(deck.ed.document.current()[*id]) << "closed at once: the creation is undone";
        EXPECT_EQ(deck.ed.undoSteps(), 0u);
    }
    {
        // Second case: the box had text for a while, so typing steps lie on top of the creation
        // and it can no longer simply be undone. Closing has to record a deletion of its own.
        TextDeck deck(std::vector<EntityRef>{});
        const auto id = deck.ed.controller.createFromTool({EditorToolKind::textBox}, ObjectFrame{12700, 12700, 1270000, 381000});
        deck.open(*id);
        deck.type("ab");
        // The caret stands behind "ab" after typing, and two deletions empty the body again. The
        // box is then as empty as in the first case, but with a history.
        deck.session().handleIntent({TextIntentKind::deleteCharacter, false});
        deck.session().handleIntent({TextIntentKind::deleteCharacter, false});
        // Counted after the typing and deleting, so that the one step more expected below can come
        // from close() alone.
        const size_t steps = deck.ed.undoSteps();
        deck.text.close();
        EXPECT_FALSE(deck.ed.document.current()[*id]);
        EXPECT_EQ(deck.ed.undoSteps(), steps + 1);
        EXPECT_EQ(deck.ed.lastStep(), "ChangeName(delete, 1)");
    }
    {
        // Third case: a shape without text that is linked to a placeholder. It must survive the
        // close that removes an empty text box.
        ObjectBase base = pellavo::model::testing::real::baseIn("s1", pts(10, 10, 300, 100));
        base.placeholder = PlaceholderLink{PlaceholderRole::body, 1};
        auto empty = std::make_shared<AppearanceProps>();
        // The fill is explicitly none, so a visible fill cannot be the reason the shape stays.
        empty->fill = NoFill::instance();
        base.appearance = empty;
        TextDeck deck({pellavo::model::testing::real::shapeWith("p", base, TextBody::plain(""))});
        deck.open("p");
        deck.text.close();
        EXPECT_TRUE(deck.ed.document.current()["p"]);
    }
}

TEST(TextEditing, FieldsShowTheirSlideNumber)
{
    namespace real = pellavo::model::testing::real;
    // The field run stores one U+FFFC character as its text. The number is not in the document and
    // has to be worked out from the slide that holds the shape.
    const auto field = runProps([](RunProps& p) { p.field = FieldKind::slideNumber; });
    QStringList slides{"s1", "s2", "s3", "s4", "s5"};
    std::vector<EntityRef> entities{real::root(slides, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                    real::layout("l1", "m1")};
    // The shape is listed on the fifth slide and the other four are empty, so a number taken from
    // the wrong slide would not read 5.
    for (const QString& s : slides)
        entities.push_back(real::slide(s, "l1", s == "s5" ? QStringList{"n"} : QStringList{}));
    entities.push_back(textShape("n", pts(10, 10, 200, 50), body({{{QString(QChar(0xFFFC)), field}}}), false, "s5"));
    TextDeck deck(real::unchecked(entities));
    deck.ed.controller.setSlide(QStringLiteral("s5"));
    deck.open("n");
    // The text is read from the laid out runs of the open session and not from the stored body,
    // which still holds the U+FFFC character.
    const auto geometry = deck.text.boxGeometry();
    ASSERT_TRUE(geometry);
    QString shown;
    for (const auto& run : geometry->layout->runs())
        shown += run.text;
    EXPECT_EQ(shown, "5");
}

// A growing text box (points) and the frame it has after typing.
struct Grow {
    // These defaults are what a case written as {} gets: top anchored, left aligned and wrapped.
    TextAnchor anchor = TextAnchor::top;
    ParagraphAlign align = ParagraphAlign::left;
    bool wrap = true;
};

// The body starts as the single letter "x", which is why the tests below expect "xy" or "x"
// followed by breaks. Anchor and wrap go into the body properties, while the alignment has to be
// set on the paragraph.
Ref<ShapeObject> growing(const QString& id, const EmuFrame& frame, const Grow& grow, const QString& parent = "s1")
{
    const auto props = bodyProps([&grow](BodyProps& p) {
        p.autofit = Autofit{AutofitMode::growShape};
        p.anchor = grow.anchor;
        p.wrap = grow.wrap;
    });
    return textShape(id, frame, body({{{"x"}}}, props, [&grow](int, ParagraphAttrs& a) {
                         auto paragraph = std::make_shared<ParagraphProps>();
                         paragraph->alignment = grow.align;
                         a.props = paragraph;
                     }), false, parent);
}

// For each case the frame before and after one burst of typing is compared edge by edge. The
// anchor or alignment decides which edge stays, and a single undo must restore text and frame
// together.
TEST(TextFitting, GrowingBoxesKeepTheirAnchoredPointWithinTheTypingStep)
{
    struct Case {
        const char* name;
        Grow grow;
        QString typed; // one burst
        // Expected move of the left, top, right and bottom edges: -1 out or up, 0 none, 1 out or down.
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {"top anchored grows down", {}, "\n\n\n", 0, 0, 0, 1},
        {"middle anchored grows both ways", {TextAnchor::middle}, "\n\n\n", 0, -1, 0, 1},
        {"right aligned unwrapped grows left", {TextAnchor::top, ParagraphAlign::right, false}, "zzzzzzzzzzzzzzzz",
         -1, 0, 0, 0},
        {"a character more on a fitting line changes nothing", {}, "z", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TextDeck deck({growing("g", pts(100, 100, 300, 30), c.grow)});
        deck.open("g");
        // The frame starts at 30 points high whatever the text needs. This first letter makes the
        // box take its fitted size, so the comparison below measures the burst alone.
        deck.type("y"); // the box fits its one line
        const EmuFrame before = deck.ed.frameOf("g");
        // Without the pause the burst would join the step of the "y", and the undo at the end
        // would go back to "x" instead of "xy".
        deck.ed.clock.advanceMs(2000); // a new burst
        deck.type(c.typed);
        const EmuFrame after = deck.ed.frameOf("g");
        // Differences under 64 EMU, about 0.005 points, count as no move, so rounding in the
        // fitting does not look like a shifted edge.
        const auto sign = [](int64_t v) { return std::abs(v) < 64 ? 0 : (v < 0 ? -1 : 1); };
        EXPECT_EQ(sign(after.x() - before.x()), c.left) << c.name;
        EXPECT_EQ(sign(after.y() - before.y()), c.top) << c.name;
        // The right edge is x plus width. In the right aligned case x falls by as much as the
        // width rises, so the sum stays and the expected value is 0 although the box grew.
        EXPECT_EQ(sign(after.x() + after.width() - before.x() - before.width()), c.right) << c.name;
        EXPECT_EQ(sign(after.y() + after.height() - before.y() - before.height()), c.bottom) << c.name;
        ASSERT_TRUE(deck.session().undo());
        EXPECT_EQ(deck.textOf("g"), "xy") << c.name;
        EXPECT_EQ(deck.ed.frameOf("g"), before) << c.name << ": one undo takes text and growth";
    }
}

// The group is 200 points wide but its child space is 400, a scale of one half. The typing still
// goes into the text; it is just the fitting of the frame that is left out.
TEST(TextFitting, ShapesInScaledGroupsDoNotGrow)
{
    namespace real = pellavo::model::testing::real;
    // The group shows its children at half size.
    auto group = makeRef<GroupObject>("grp", real::baseIn("s1", pts(0, 0, 200, 200)), QStringList{"g"},
                                      EmuRect{0, 0, 400 * kPt, 400 * kPt});
    TextDeck deck(editor_deck::deck({"grp"}, {group, growing("g", pts(100, 100, 100, 30), {}, "grp")}));
    const EmuFrame before = deck.ed.frameOf("g");
    deck.open("g");
    deck.type("\n\n\n\n");
    EXPECT_EQ(deck.textOf("g"), "x\n\n\n\n");
    EXPECT_EQ(deck.ed.frameOf("g"), before);
}

} // namespace

namespace overlay {

using namespace text_deck;

// Alpha coverage, in pixels, of the row through y of an overlay painted at zoom.
double coverage(TextDeck& deck, double zoom, double y, std::optional<QColor> selection = std::nullopt)
{
    // The image starts fully transparent, so any alpha found in it later was put there by the
    // overlay.
    QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    TextEditOverlayPainter overlay;
    overlay.geometry = [&deck] { return deck.text.boxGeometry(); };
    // A pure scale without an offset, so a height y in the geometry lands in pixel row y * zoom,
    // the row that is summed below.
    overlay.transform = [zoom] { return std::optional(Affine{zoom, 0, 0, zoom, 0, 0}); };
    overlay.session = &deck.session();
    overlay.selectionColor = selection;
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        overlay.paint(painter, image.size());
    }
    // An opaque pixel adds 1 and a half covered one 0.5, so the sum is the painted width in pixels
    // even where antialiasing blurs the edges.
    double sum = 0;
    const int row = int(y * zoom);
    for (int x = 0; x < image.width(); ++x)
        sum += qAlpha(image.pixel(x, row)) / 255.0;
    return sum;
}

TEST(TextOverlay, MarksKeepTheirScreenSize)
{
    TextDeck deck({textShape("a", pts(10, 10, 300, 100), TextBody::plain("ab\ncd"))});
    SlideTextEditSession& session = deck.open("a");
    const auto geometry = deck.text.boxGeometry();
    ASSERT_TRUE(geometry);
    const auto& first = geometry->layout->lines().front();
    const double middle = first.top + first.height / 2;

    // A caret 1.5 pixels wide must measure the same at both zooms. If its width were scaled with
    // the text, zoom 2 would give about twice the value of zoom 1.
    session.select(1, 1);
    EXPECT_NEAR(coverage(deck, 2, middle), 1.5, 0.1) << "the caret at zoom 2";
    EXPECT_NEAR(coverage(deck, 1, middle), 1.5, 0.1);

    session.select(0, 2);
    const double chars = coverage(deck, 1, middle, QColor(Qt::red));
    // Offsets 0 to 5 add the break and "cd" to the selected "ab". "cd" lies on the second line and
    // does not cross the measured row, so the extra 5 pixels come from the mark for the break.
    session.select(0, 5);
    EXPECT_NEAR(coverage(deck, 1, middle, QColor(Qt::red)) - chars, 5, 0.5) << "the selected break";
    session.close();
    EXPECT_EQ(coverage(deck, 1, middle), 0) << "a closed session paints nothing";
}

} // namespace overlay

namespace shrink {

using namespace text_deck;

// Unlike a growing box, this one answers too much text with a smaller font scale. The scale is
// part of the document, so it has to be written in the typing step for one undo to remove both.
TEST(TextFitting, ShrinkingBodiesStoreTheirScaleInTheTypingStep)
{
    const auto shrinking = bodyProps([](BodyProps& p) { p.autofit = Autofit{AutofitMode::shrinkText}; });
    TextDeck deck({textShape("s", pts(100, 100, 200, 40), body({{{"x"}}}, shrinking))});
    const EmuFrame frame = deck.ed.frameOf("s");
    // Looks the shape up in the current document on every call, because an edit or an undo puts
    // another version of it there.
    const auto autofit = [&deck] {
        return *entityCast<ShapeObject>(deck.ed.document.current()["s"])->text()->props->autofit;
    };
    deck.open("s");
    // Four breaks after the "x" make five lines, too many for a box 40 points high at full size.
    deck.type("\n\n\n\n");
    const Autofit shrunk = autofit();
    ASSERT_TRUE(shrunk.fontScale);
    EXPECT_LT(*shrunk.fontScale, 100000);
    EXPECT_EQ(deck.ed.frameOf("s"), frame) << "a shrinking box keeps its size";
    ASSERT_TRUE(deck.session().undo());
    EXPECT_EQ(deck.textOf("s"), "x");
    EXPECT_FALSE(autofit().fontScale) << "one undo takes the text and the scale";
}

} // namespace shrink

namespace cells {

using namespace text_deck;

Ref<TableObject> table(bool merged)
{
    // The frame is 1828800 by 741680 EMU, that is 144 points wide with two rows of 370840 each.
    // The tests below rely on these numbers.
    return twoByTwoTable("t", merged, EmuFrame(127000, 127000, 1828800, 741680));
}

// Returns a copy of the heights, so a result kept by a test does not follow later edits.
std::vector<int64_t> rowHeights(TextDeck& deck)
{
    return entityCast<TableObject>(deck.ed.document.current()["t"])->model()->rowHeights;
}

// Row heights follow the text in one direction only. Typing raises the height of the edited row
// and the table frame with it, deleting leaves both, and undoing the typing brings the old heights
// back.
TEST(TextFitting, TableRowsGrowWithTheirCellTextAndNeverShrink)
{
    TextDeck deck({table(false)});
    EXPECT_FALSE(deck.text.editCell("t", 5, 0)) << "outside the table";
    ASSERT_TRUE(deck.text.editCell("t", 1, 0));
    ASSERT_TRUE(deck.text.boxGeometry()) << "the cell is laid out for caret and marks";
    EXPECT_EQ(deck.text.targetId(), "t");
    const int64_t frameHeight = deck.ed.frameOf("t").height();
    deck.type("\n\n\n");
    const std::vector<int64_t> grown = rowHeights(deck);
    EXPECT_EQ(grown[0], 370840) << "the other row keeps its height";
    EXPECT_GT(grown[1], 370840);
    EXPECT_EQ(deck.ed.frameOf("t").height(), grown[0] + grown[1]) << "the frame follows its rows";
    EXPECT_GT(deck.ed.frameOf("t").height(), frameHeight);

    // The pause makes the deletions a step apart from the typing, which is why two undos are
    // needed at the end.
    deck.ed.clock.advanceMs(2000);
    for (int i = 0; i < 3; ++i)
        deck.session().handleIntent({TextIntentKind::deleteCharacter, false});
    EXPECT_EQ(entityCast<TableObject>(deck.ed.document.current()["t"])->model()->cellAt(1, 0).body->plainText(), "c");
    EXPECT_EQ(rowHeights(deck), grown) << "rows never shrink";

    // The first undo brings the three breaks back, the second takes the typing away together with
    // the row height it caused.
    ASSERT_TRUE(deck.session().undo());
    ASSERT_TRUE(deck.session().undo());
    EXPECT_EQ(rowHeights(deck), (std::vector<int64_t>{370840, 370840})) << "one undo takes the text and the growth";
    EXPECT_EQ(deck.ed.frameOf("t").height(), frameHeight);
}

// Row 0, column 1 is covered by the merged cell that starts at column 0, so the request is
// redirected there and the typed text must be found in cell (0, 0).
TEST(TextEditing, ACellInAMergedAreaEditsTheMergedCell)
{
    TextDeck deck({table(true)});
    ASSERT_TRUE(deck.text.editCell("t", 0, 1, std::nullopt, true));
    EXPECT_EQ(deck.session().plainText(), "merged");
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 6}));
    // The whole text is selected, so the "X" replaces "merged" and is not added to it.
    deck.type("X");
    EXPECT_EQ(entityCast<TableObject>(deck.ed.document.current()["t"])->model()->cellAt(0, 0).body->plainText(), "X");
    EXPECT_EQ(deck.ed.lastStep(), "ChangeName(typing, 1)");
    ASSERT_TRUE(deck.text.boxGeometry());
    EXPECT_NEAR(deck.text.boxGeometry()->box.width, 144, 0.01) << "the merged cell spans both columns";

    // Asked again for the cell it edits, the session stays, takes the keys and
    // selects what it is asked to.
    const SlideTextEditSession* open = &deck.session();
    const int focused = deck.area.textFocus;
    ASSERT_TRUE(deck.text.editCell("t", 0, 1, std::nullopt, true));
    EXPECT_EQ(&deck.session(), open);
    EXPECT_EQ(deck.area.textFocus, focused + 1) << "the keys stay away from the cell edited";
    // The text is now "X", so selecting everything gives 0 to 1. The caret left by the typing
    // would have been a collapsed selection.
    EXPECT_EQ(deck.session().value().value(), (TextEditValue{0, 1}));
}

} // namespace cells
