/*
 * Checks the drawing state a metafile player keeps and the SVG text it makes from that state, with
 * no metafile records involved. A test sets pen, brush, text colour or page transform on a small
 * player subclass, calls path builders and drawing operations directly, and compares the returned
 * path text, the state or the document. Path builders return text with the page transform already
 * applied; drawPath turns such text into an element, or adds none while a path is being recorded.
 * Tests that compare drawn elements finish the document through a helper that cuts off the outer
 * svg tags.
 */
#include "render/vector/metafile_state.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace metafile_state_test {

using namespace pellavo::render::metafile;

namespace {

// A player whose page transform the test sets.
class ProbePlayer : public Player {
public:
    // The empty view leaves nothing to play, so the state changes only through the calls a test
    // makes.
    explicit ProbePlayer(SvgDocument& document) : Player(QByteArrayView(), document) {}
    [[nodiscard]] Affine pageTransform() const override { return page; }
    Dc& dc() { return m_state; }
    // Assigning an empty text starts a recording; from then on lineTo and drawPath add no element
    // to the document.
    void beginPath() { m_recording = QString(); }
    Affine page;
};

// Gives an empty string both for a missing attribute and for an empty value, so a test that must
// tell them apart also searches for the name. The blank before the name keeps "width" from
// matching the end of "stroke-width".
QString attribute(const QString& element, const char* name)
{
    const QRegularExpression pattern(QLatin1Char(' ') + QLatin1String(name) + QLatin1String("=\"([^\"]*)\""));
    return pattern.match(element).captured(1);
}

QString body(SvgDocument& document)
{
    const QString svg = document.finish();
    // The cut starts after the first '>', which holds as long as no attribute value of the root
    // tag contains that character.
    const qsizetype start = svg.indexOf(QLatin1Char('>')) + 1;
    // The 6 characters dropped at the end are the closing svg tag.
    return svg.mid(start, svg.size() - start - 6);
}

} // namespace

TEST(MetafileState, StrokeWidthFollowsTheScaleWithFloors)
{
    // The width is pen width times scale: 3 * 10 = 30 and 5 * 0.5 = 2.5. The product 1 * 0.1 is
    // raised to the floor of 0.5, and pen width 0 gives 1 at both scales tried.
    const struct {
        double scale, penWidth;
        const char* width;
    } cases[] = {{10, 0, "1"}, {0.1, 1, "0.5"}, {10, 3, "30"}, {1, 0, "1"}, {0.5, 5, "2.5"}};
    for (const auto& c : cases) {
        SvgDocument document;
        ProbePlayer player(document);
        player.page = Affine{c.scale, 0, 0, c.scale, 0, 0};
        // A colour has red in its lowest byte, so 0x0000FF comes out as #ff0000.
        player.dc().pen = Pen{0, c.penWidth, 0x0000FF};
        player.drawPath(player.polylinePath({{0, 0}, {10, 0}}, false), false);
        const QString element = body(document);
        EXPECT_EQ(attribute(element, "stroke-width"), QLatin1String(c.width)) << c.scale << " " << c.penWidth;
        EXPECT_EQ(attribute(element, "stroke"), QLatin1String("#ff0000"));
    }
}

TEST(MetafileState, PenStyleGivesDashesJoinsAndCaps)
{
    // The low digit of the style picks the dashes, in multiples of the pen width: at width 2, "6
    // 2" is three widths drawn and one left out. The higher bits pick the join (0x1000 bevel,
    // 0x2000 miter) and the cap (0x100 square, 0x200 butt); without them both are round.
    const struct {
        int style;
        std::vector<QPointF> points;
        const char* dashes; // empty: no dash array
        const char* join;
        const char* cap;
    } cases[] = {
        {1, {{0, 0}, {100, 0}}, "6 2", "round", "round"},
        {2, {{0, 0}, {100, 0}}, "2 2", "round", "round"},
        {3 | 0x1000 | 0x100, {{0, 0}, {100, 0}}, "6 2 2 2", "bevel", "square"},
        {4 | 0x2000 | 0x200, {{0, 0}, {100, 0}}, "6 2 2 2 2 2", "miter", "butt"},
        {0, {{0, 0}, {100, 0}}, "", "round", "round"},
        {1, {{0, 0}, {500000, 0}}, "", "round", "round"}, // 500000 * 2 / (4 * 2) dashes: too many
    };
    for (const auto& c : cases) {
        SvgDocument document;
        ProbePlayer player(document);
        player.dc().pen = Pen{c.style, 2, 0};
        player.drawPath(player.polylinePath(c.points, false), false);
        const QString element = body(document);
        EXPECT_EQ(attribute(element, "stroke-dasharray"), QLatin1String(c.dashes)) << c.style;
        // The check above reads a missing attribute as empty, so this one makes sure a solid line
        // has no dash attribute at all.
        EXPECT_EQ(element.contains(QLatin1String("stroke-dasharray")), *c.dashes != 0);
        EXPECT_EQ(attribute(element, "stroke-linejoin"), QLatin1String(c.join));
        EXPECT_EQ(attribute(element, "stroke-linecap"), QLatin1String(c.cap));
    }
}

TEST(MetafileState, NullPenAndNullBrushDecideWhatIsDrawn)
{
    // Pen style 5 and brush style 1 draw nothing. If neither pen nor brush is left, or the path is
    // not to be filled and the pen is null, no element is added. Brush style 3 fills with #808080
    // and not with the brush's own colour.
    const struct {
        int penStyle, brushStyle;
        bool filled;
        const char* expected;
    } cases[] = {
        {5, 0, true, R"(<path d="M0 0L1 0L1 1Z" fill="#00ff00" fill-rule="evenodd" stroke="none"/>)"},
        {5, 1, true, ""},
        {5, 0, false, ""},
        {0, 1, true, R"(<path d="M0 0L1 0L1 1Z" fill="none" stroke="#000000" stroke-width="1" stroke-linejoin="round" stroke-linecap="round"/>)"},
        {5, 3, true, R"(<path d="M0 0L1 0L1 1Z" fill="#808080" fill-rule="evenodd" stroke="none"/>)"},
    };
    for (const auto& c : cases) {
        SvgDocument document;
        ProbePlayer player(document);
        player.dc().pen = Pen{c.penStyle, 0, 0};
        player.dc().brush = Brush{c.brushStyle, 0x00FF00};
        player.drawPath(player.polylinePath({{0, 0}, {1, 0}, {1, 1}}, true), c.filled);
        // The whole element is compared, so a changed order of attributes fails too.
        EXPECT_EQ(body(document), QLatin1String(c.expected)) << c.penStyle << c.brushStyle << c.filled;
    }
}

TEST(MetafileState, ArcsEllipsesAndRoundedCorners)
{
    SvgDocument document;
    ProbePlayer player(document);
    // The four numbers are left, top, right and bottom: the ellipse has its centre at 50 25 and
    // radii of 50 and 25.
    const RectF box{0, 0, 100, 50};
    // Start and end on one ray: the whole ellipse, counter-clockwise on the page.
    const QString whole = player.arcPath({100, 25}, {100, 25}, true, box, false);
    EXPECT_EQ(whole.count(QLatin1Char('C')), 4);
    // The control points lie 0.5523 of a radius along the tangent: 25 - 25 * 0.5523 = 11.19 and 50
    // + 50 * 0.5523 = 77.61.
    EXPECT_TRUE(whole.startsWith(QLatin1String("M100 25C100 11.19 77.61 0 50 0"))) << qPrintable(whole);
    // A quarter from the right to the top.
    const QString quarter = player.arcPath({100, 25}, {50, 0}, false, box, false);
    EXPECT_EQ(quarter.count(QLatin1Char('C')), 1);
    // With the third argument false the arc begins with a line to its start instead of a move, so
    // it can continue a path.
    EXPECT_TRUE(quarter.startsWith(QLatin1String("L100 25C")) && quarter.endsWith(QLatin1String(" 50 0")));
    // From the top to the right counter-clockwise is three quarters.
    EXPECT_EQ(player.arcPath({50, 0}, {100, 25}, true, box, false).count(QLatin1Char('C')), 3);
    // A box with no height here, and one with no width in the next line, give empty text.
    EXPECT_EQ(player.ellipsePath({0, 10, 100, 10}), QString());
    EXPECT_EQ(player.arcPath({0, 0}, {1, 1}, true, {5, 0, 5, 50}, false), QString());
    const QString ellipse = player.ellipsePath(box);
    EXPECT_TRUE(ellipse.startsWith(QLatin1String("M100 25C")) && ellipse.endsWith(QLatin1Char('Z')));
    EXPECT_EQ(ellipse.count(QLatin1Char('C')), 4);

    // Corners wider than the box are cut to half its width.
    const QString rounded = player.roundRectPath({0, 0, 100, 40}, 1000, 10);
    // The corner ellipse of 1000 by 10 would have radii 500 and 5; the first is cut to 50, so the
    // top edge shrinks to the point 50 0.
    EXPECT_TRUE(rounded.startsWith(QLatin1String("M100 5C"))) << qPrintable(rounded);
    EXPECT_TRUE(rounded.contains(QLatin1String("L50 0C")));
    EXPECT_EQ(rounded.count(QLatin1Char('M')), 1);
    // Corners without width make a plain rectangle, even though a corner height is given.
    EXPECT_EQ(player.roundRectPath({0, 0, 100, 40}, 0, 10), player.rectanglePath(0, 0, 100, 40));
}

TEST(MetafileState, BezierAndPolylineTexts)
{
    SvgDocument document;
    ProbePlayer player(document);
    // Maps x to 2x + 1 and y to 2y, so the point 1 2 becomes 3 4.
    player.page = Affine{2, 0, 0, 2, 1, 0};
    EXPECT_EQ(player.polylinePath({{1, 2}, {3, 4}}, true), QLatin1String("M3 4L7 8Z"));
    // After the start point each curve takes three points; the fifth point begins a group that is
    // not complete and is left out.
    EXPECT_EQ(player.bezierPath({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {9, 9}}), QLatin1String("M1 0C3 0 5 0 7 0"));
    // With the flag set there is no move: all three points belong to a curve that goes on from the
    // current point.
    EXPECT_EQ(player.bezierPath({{1, 0}, {2, 0}, {3, 0}}, true), QLatin1String("C3 0 5 0 7 0"));
}

TEST(MetafileState, RectangleClipsIntersectUntilTheTransformTurns)
{
    SvgDocument document;
    ProbePlayer player(document);
    player.intersectClipRect(0, 0, 50, 50);
    player.intersectClipRect(25, 25, 100, 100);
    // The clip list is a pointer that the next line dereferences, so the test has to stop here if
    // it is null.
    ASSERT_TRUE(player.state().clips);
    EXPECT_EQ(*player.state().clips, std::vector<QString>{QStringLiteral("M25 25L50 25L50 50L25 50Z")});
    player.intersectClipRect(60, 60, 70, 70); // disjoint: an empty rectangle that hides everything
    // The left edge is the larger of 25 and 60, the right edge the smaller of 50 and 70. As 50
    // lies left of 60, the box collapses to the point 60 60 instead of turning inside out.
    EXPECT_EQ(*player.state().clips, std::vector<QString>{QStringLiteral("M60 60L60 60L60 60L60 60Z")});

    SvgDocument turned;
    ProbePlayer rotated(turned);
    // A quarter turn that sends x y to -y x, so the corner 10 0 lands on 0 10.
    rotated.page = Affine{0, 1, -1, 0, 0, 0};
    rotated.intersectClipRect(0, 0, 10, 10);
    rotated.intersectClipRect(5, 5, 10, 10);
    ASSERT_TRUE(rotated.state().clips);
    // Under a turned transform the second rectangle is kept as a path of its own and not merged
    // into the first.
    EXPECT_EQ(rotated.state().clips->size(), 2u);
    EXPECT_EQ(rotated.state().clips->at(0), QLatin1String("M0 0L0 10L-10 10L-10 0Z"));

    // With the two clips above this makes 42 calls, and the list must stop growing at
    // maxClipPaths.
    for (int i = 0; i < 40; ++i)
        rotated.intersectClipRect(0, 0, 10 + i, 10);
    EXPECT_EQ(rotated.state().clips->size(), size_t(Player::maxClipPaths));
}

TEST(MetafileState, SaveAndRestore)
{
    SvgDocument document;
    ProbePlayer player(document);
    // The stack holds 256 states, with colours 0 to 255; the current state ends up with colour
    // 256, which is not saved.
    for (uint32_t i = 0; i < 257; ++i) {
        player.dc().textColour = i;
        player.saveState(); // the 257th is ignored
    }
    player.dc().textColour = 999;
    player.restoreState(-1);
    EXPECT_EQ(player.state().textColour, 255u);
    player.restoreState(0); // like -1
    EXPECT_EQ(player.state().textColour, 254u);
    // A positive number counts from the bottom of the stack: 1 is the first state saved, and the
    // states above it are dropped with it.
    player.restoreState(1);
    EXPECT_EQ(player.state().textColour, 0u);
    player.dc().textColour = 7;
    player.restoreState(-1); // the stack is empty now
    EXPECT_EQ(player.state().textColour, 7u);
    player.saveState();
    player.dc().textColour = 8;
    player.restoreState(40); // outside the stack: the last one
    EXPECT_EQ(player.state().textColour, 7u);
}

TEST(MetafileState, LinesOutsideAndInsideAPath)
{
    SvgDocument document;
    ProbePlayer player(document);
    player.moveTo(1, 1);
    player.lineTo(2, 2);
    player.lineTo(3, 1);
    // Outside a path every lineTo is an element of its own.
    EXPECT_EQ(document.elementCount(), 2);
    player.beginPath();
    player.lineTo(5, 5);
    player.moveTo(7, 7);
    player.lineTo(8, 8);
    player.drawPath(QStringLiteral("M0 0L1 1"), true); // recorded, not drawn
    EXPECT_EQ(document.elementCount(), 2);
    // This is the text a line from the last position, 3 1, would have left had it been drawn
    // during the recording.
    EXPECT_FALSE(body(document).contains(QLatin1String("M3 1L5 5")));
}

TEST(MetafileState, RasterOperationFills)
{
    // The first operation paints with the brush, so a null brush leaves nothing. The third draws
    // nothing even with a visible brush. The last two paint black and white whatever the brush,
    // the white one even with a null brush.
    const struct {
        uint32_t rop;
        int brushStyle;
        const char* fill; // empty: nothing drawn
    } cases[] = {{0x00F00021, 0, "#112233"}, {0x00F00021, 1, ""}, {0x005A0049, 0, ""},
                 {0x00000042, 0, "#000000"}, {0x00FF0062, 1, "#ffffff"}};
    for (const auto& c : cases) {
        SvgDocument document;
        ProbePlayer player(document);
        player.dc().brush = Brush{c.brushStyle, 0x332211};
        // Takes left, top, width and height: 1 2 3 4 covers x from 1 to 4 and y from 2 to 6.
        player.ropFill(c.rop, 1, 2, 3, 4);
        const QString element = body(document);
        EXPECT_EQ(attribute(element, "fill"), QLatin1String(c.fill)) << std::hex << c.rop;
        if (*c.fill) {
            EXPECT_EQ(element, QLatin1String("<path d=\"M1 2L4 2L4 6L1 6Z\" fill=\"") + QLatin1String(c.fill)
                                   + QLatin1String("\" stroke=\"none\"/>"));
        }
    }
}

TEST(MetafileState, PathLengthEstimate)
{
    // The line is 5 long and closing the path adds the 5 back to the start.
    EXPECT_DOUBLE_EQ(metafilePathLength(QStringLiteral("M0 0L3 4Z")), 10);
    // A curve counts as the length of its control polygon, 1 + 1 + 1, which is never shorter than
    // the curve itself.
    EXPECT_DOUBLE_EQ(metafilePathLength(QStringLiteral("M0 0C0 1 1 1 1 0")), 3);
    // Text with a Q in it gives infinity and not a partial sum.
    EXPECT_TRUE(std::isinf(metafilePathLength(QStringLiteral("M0 0Q1 1"))));
}

} // namespace metafile_state_test
