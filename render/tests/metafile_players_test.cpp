/*
 * Builds small metafiles in memory, converts them to SVG and compares the text that comes out:
 * path data, fills, strokes, clip groups, view box and size. The input goes from a builder through
 * MetafileSvg::toSvg; where the numbers of played, faulty and ignored records matter, a player is
 * also run directly over the same bytes. Because the comparisons are textual, number formatting
 * and the order of attributes and elements are part of what is checked. Rectangles in WMF records
 * run bottom, right, top, left, while those in EMF records run left, top, right, bottom.
 */
#include "render/tests/metafile_builder.h"
#include "render/vector/emf_player.h"
#include "render/vector/metafile_svg.h"
#include "render/vector/wmf_player.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace metafile_players_test {

using namespace pellavo::render;
using namespace pellavo::render::testing;

namespace {

MetafileRefusal refusalOf(const QByteArray& bytes)
{
    try {
        (void)MetafileSvg::toSvg(bytes);
    } catch (const MetafileRefused& refused) {
        return refused.reason();
    }
    // Reached only when conversion succeeds. The value returned next is a real reason, so the
    // failure has to be recorded here.
    ADD_FAILURE() << "converted";
    return MetafileRefusal::notMetafile;
}

// Lists path data in document order. Clip paths in the definitions count too, so a clipped drawing
// yields more entries than it draws.
QStringList pathData(const QString& svg)
{
    QStringList out;
    static const QRegularExpression pattern(QStringLiteral("<path d=\"([^\"]*)\""));
    auto matches = pattern.globalMatch(svg);
    while (matches.hasNext())
        out << matches.next().captured(1);
    return out;
}

// The document after its definitions (or after its opening tag when it has none).
QString drawnPart(const QString& svg)
{
    const qsizetype defs = svg.indexOf(QLatin1String("</defs>"));
    return svg.mid(defs >= 0 ? defs + 7 : svg.indexOf(QLatin1Char('>'), svg.indexOf(QLatin1String("<svg"))) + 1);
}

// Splits a 32-bit value into two words, low word first. Red is in the lowest byte: 0x0000FF gives
// 0x00FF and 0 and comes out as #ff0000. Raster operations are split the same way.
QByteArray colourWords(uint32_t colour)
{
    return words16({int(colour & 0xFFFF), int(colour >> 16)});
}

// EMF rectangle record fields: left, top, right, bottom.
constexpr int emrRectangle = 43;

} // namespace

// The placeable box is 1000 by 500 at 1000 units to the inch, so one inch by half an inch, or 96
// by 48 pixels. The window of 2000 by 1000 is laid over that box, which halves the coordinates:
// (2000, 1000) comes out as (1000, 500).
TEST(WmfPlayer, PlaceableBoundsGiveViewBoxSizeAndMapping)
{
    WmfBuilder builder(PlaceableBox{0, 0, 1000, 500, 1000});
    builder.window(0, 0, 2000, 1000).record(0x0325, {2, 0, 0, 2000, 1000});
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(width="96" height="48" viewBox="0 0 1000 500")~"))) << qPrintable(svg);
    EXPECT_EQ(pathData(svg), QStringList{QStringLiteral("M0 0L1000 500")});
}

TEST(WmfPlayer, WindowBoxWithoutPlaceableHeader)
{
    // Without a placeable header the first window is the view box. An origin of 100 with an extent
    // of -200 covers -100 to 100, so the box begins at -100, and the shape keeps its logical
    // coordinates. The longer side becomes 480 pixels: 200 by 100 gives 480 by 240.
    WmfBuilder builder;
    builder.window(100, 0, -200, 100).record(0x041B, {40, 30, 20, 10}).window(5, 5, 1, 1); // later boxes are ignored
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(width="480" height="240" viewBox="-100 0 200 100")~"))) << qPrintable(svg);
    EXPECT_EQ(pathData(svg), QStringList{QStringLiteral("M10 20L30 20L30 40L10 40Z")});

    // One logical unit across is a window like any other: only an empty one is refused.
    WmfBuilder tiny;
    // The rectangle fills the window. Here the height is the longer side, so 1 by 2 becomes 240 by
    // 480.
    tiny.window(0, 0, 1, 2).record(0x041B, {2, 1, 0, 0});
    const QString tinySvg = MetafileSvg::toSvg(tiny.bytes());
    EXPECT_TRUE(tinySvg.contains(QLatin1String(R"~(width="240" height="480" viewBox="0 0 1 2")~"))) << qPrintable(tinySvg);
    EXPECT_EQ(pathData(tinySvg), QStringList{QStringLiteral("M0 0L1 0L1 2L0 2Z")});
}

// The files must be refused for their headers. Those with a rectangle have something to draw, so
// an empty picture cannot be the reason.
TEST(WmfPlayer, BadHeaders)
{
    QByteArray shortPlaceable = WmfBuilder(PlaceableBox{0, 0, 10, 10, 96}).bytes().left(30);
    QByteArray wrongHeaderSize = WmfBuilder(PlaceableBox{0, 0, 10, 10, 96}).record(0x041B, {4, 3, 2, 1}).bytes();
    // Skips the placeable header and the type word to reach the low byte of the header size, which
    // then reads 10 words instead of 9.
    wrongHeaderSize[22 + 2] = 10;
    const QByteArray cases[] = {
        shortPlaceable,
        wrongHeaderSize,
        WmfBuilder().record(0x041B, {40, 30, 20, 10}).bytes(),                        // no window extent
        WmfBuilder().window(0, 0, 0, 100).record(0x041B, {40, 30, 20, 10}).bytes(),   // zero extent
        WmfBuilder(PlaceableBox{0, 0, 0, 500, 96}).record(0x041B, {40, 30, 20, 10}).bytes(), // empty bounds
    };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(refusalOf(bytes), MetafileRefusal::badHeader) << bytes.toHex().constData();
}

TEST(WmfPlayer, ObjectTableReusesTheFirstEmptySlot)
{
    WmfBuilder builder;
    builder.window(0, 0, 100, 100);
    // The pens take slots 0, 1 and 2. Their parameters are the style, two width words and the
    // colour.
    for (uint32_t colour : {0x000001u, 0x000002u, 0x000003u})
        builder.record(0x02FA, words16({0, 1, 0}) + colourWords(colour));
    // Deleting slot 1 leaves a gap that the brush must fill: put at the end, as object 3, it would
    // not be what selecting 1 finds. Slot 2 still holds the third pen, whose colour 0x000003 comes
    // out as #030000, so freeing a slot moves no other object.
    builder.record(0x01F0, {1})                                            // delete the second pen
        .record(0x02FC, words16({0}) + colourWords(0x0000FF) + words16({0})) // red brush lands at 1
        .record(0x012D, {1})
        .record(0x012D, {2})                                               // the third pen
        .record(0x012D, {9})                                               // beyond the table: ignored
        .record(0x041B, {40, 30, 20, 10});
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(fill="#ff0000")~"))) << qPrintable(svg);
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(stroke="#030000")~"))) << qPrintable(svg);
}

// Each shape is followed by a line from (7, 7) to (8, 8), which must be the last path: a shape
// that is flat, empty or cut short may draw nothing, but must not stop the records behind it.
TEST(WmfPlayer, ShapesAndPolyRecords)
{
    // A polyline claiming three points with two present is dropped whole. A polypolygon keeps the
    // figures that fit: with counts 3 and 9 and four points, the first three make a triangle and
    // the second figure is left out. Chord and pie give the end point, the start point and then
    // the box, y first: from (100, 50) to (50, 0) in a box of 0 to 100.
    const struct {
        const char* name;
        int function;
        QByteArray params;
        QStringList paths;
    } cases[] = {
        {"rectangle", 0x041B, words16({40, 30, 20, 10}), {QStringLiteral("M10 20L30 20L30 40L10 40Z")}},
        {"polygon", 0x0324, words16({3, 0, 0, 10, 0, 10, 10}), {QStringLiteral("M0 0L10 0L10 10Z")}},
        {"polyline short", 0x0325, words16({3, 0, 0, 10, 0}), {}},
        {"polyline empty", 0x0325, words16({0}), {}},
        {"polypolygon", 0x0538, words16({2, 3, 3, 0, 0, 1, 0, 1, 1, 5, 5, 6, 5, 6, 6}),
         {QStringLiteral("M0 0L1 0L1 1ZM5 5L6 5L6 6Z")}},
        {"polypolygon cut", 0x0538, words16({2, 3, 9, 0, 0, 1, 0, 1, 1, 5, 5}), {QStringLiteral("M0 0L1 0L1 1Z")}},
        {"ellipse flat", 0x0418, words16({10, 30, 10, 10}), {}},
        {"ellipse", 0x0418, words16({40, 30, 20, 10}), {}},
        {"chord", 0x0830, words16({0, 50, 50, 100, 100, 100, 0, 0}), {}},
        {"pie", 0x081A, words16({0, 50, 50, 100, 100, 100, 0, 0}), {}},
    };
    for (const auto& c : cases) {
        WmfBuilder builder;
        builder.window(0, 0, 100, 100).record(c.function, c.params).record(0x0325, {2, 7, 7, 8, 8});
        const QStringList paths = pathData(MetafileSvg::toSvg(builder.bytes()));
        ASSERT_FALSE(paths.isEmpty()) << c.name;
        EXPECT_EQ(paths.last(), QLatin1String("M7 7L8 8")) << c.name;
        if (c.function == 0x0830) {
            // The arc runs from the right of the circle to its top, a quarter turn, which is one
            // cubic curve; the closing Z is the chord.
            ASSERT_EQ(paths.size(), 2);
            EXPECT_TRUE(paths[0].startsWith(QLatin1String("M100 50C")) && paths[0].endsWith(QLatin1Char('Z')));
            EXPECT_EQ(paths[0].count(QLatin1Char('C')), 1);
        } else if (c.function == 0x0418 && c.params == words16({40, 30, 20, 10})) {
            // The ellipse in the box 10..30 by 20..40, from its right end round.
            ASSERT_EQ(paths.size(), 2) << c.name;
            EXPECT_TRUE(paths[0].startsWith(QLatin1String("M30 30C")) && paths[0].endsWith(QLatin1Char('Z'))) << qPrintable(paths[0]);
            EXPECT_EQ(paths[0].count(QLatin1Char('C')), 4);
        } else if (c.function == 0x081A) {
            ASSERT_EQ(paths.size(), 2);
            EXPECT_TRUE(paths[0].startsWith(QLatin1String("M50 50L100 50C")) && paths[0].endsWith(QLatin1Char('Z')));
        } else {
            // The flat ellipse comes here too, because the branch for ellipses compares the
            // parameters as well as the function.
            EXPECT_EQ(paths.mid(0, paths.size() - 1), c.paths) << c.name;
        }
    }
}

// Lines, rounded rectangles, arcs, the fill rule and the saved state each change what
// is drawn as the format says (points are y before x); a palette, a pattern brush
// or a region takes a slot of the object table, so the pen made after it is object 1.
TEST(WmfPlayer, LineStateAndObjectRecordsChangeWhatIsDrawn)
{
    const QString pen = QStringLiteral(R"~(stroke="#000000" stroke-width="1" stroke-linejoin="round" stroke-linecap="round"/>)~");
    const QString redPen = QStringLiteral(R"~(stroke="#ff0000" stroke-width="3" stroke-linejoin="round" stroke-linecap="round"/>)~");
    const QString white = QStringLiteral(R"~(fill="#ffffff" fill-rule="evenodd" )~");
    const QString square = QStringLiteral(R"~(<path d="M0 0L5 0L5 5L0 5Z" )~");
    const QByteArray redPenRecord = words16({0, 3, 0, 0x00FF, 0}); // solid, width 3, red
    const auto window = [] {
        WmfBuilder builder;
        builder.window(0, 0, 100, 100);
        return builder;
    };
    // The rounded rectangle gives corner height 6 and width 4 before its box, so the radii are 2
    // across and 3 down: the path starts at (20, 3) and its first curve ends at (18, 0). The arc
    // stays open and unfilled.
    const struct {
        const char* what;
        // In the slot cases the pen is made second and object 1 is selected. If the palette, brush
        // or region took no slot, the pen would be object 0 and the stroke would stay black.
        WmfBuilder records;
        // Restoring the state closes the clip group, so the second rectangle follows it. A bitmap
        // pattern brush is shown as plain grey.
        QString drawn; // the SVG after its definitions
    } cases[] = {
        {"a line from where the pen was moved", window().record(0x0214, {1, 2}).record(0x0213, {5, 6}),
         R"~(<path d="M2 1L6 5" fill="none" )~" + pen},
        {"a rectangle rounded by half its corner's width and height", window().record(0x061C, {6, 4, 10, 20, 0, 0}),
         R"~(<path d="M20 3C20 1.34 19.1 0 18 0L2 0C0.9 -0 0 1.34 0 3L0 7C0 8.66 0.9 10 2 10L18 10C19.1 10 20 8.66 20 7Z" )~"
             + white + pen},
        {"an arc from its start round to its end", window().record(0x0817, {0, 50, 50, 100, 100, 100, 0, 0}),
         R"~(<path d="M100 50C100 22.39 77.61 0 50 0" fill="none" )~" + pen},
        {"the winding fill rule", window().record(0x0106, {2}).record(0x041B, {5, 5, 0, 0}),
         square + R"~(fill="#ffffff" fill-rule="nonzero" )~" + pen},
        {"a restored state forgets the clip",
         window()
             .record(0x001E, QByteArray())
             .record(0x0416, {4, 4, 1, 1})
             .record(0x041B, {5, 5, 0, 0})
             .record(0x0127, {-1})
             .record(0x041B, {6, 6, 0, 0}),
         R"~(<g clip-path="url(#c0)">)~" + square + white + pen + R"~(</g><path d="M0 0L6 0L6 6L0 6Z" )~" + white + pen},
        {"a palette takes a slot",
         window().record(0x00F7, {0x300, 0}).record(0x02FA, redPenRecord).record(0x012D, {1}).record(0x041B, {5, 5, 0, 0}),
         square + white + redPen},
        {"a pattern brush takes a slot",
         window().record(0x01F9, {0}).record(0x02FA, redPenRecord).record(0x012D, {1}).record(0x041B, {5, 5, 0, 0}),
         square + white + redPen},
        {"a region takes a slot",
         window().record(0x06FF, {0}).record(0x02FA, redPenRecord).record(0x012D, {1}).record(0x041B, {5, 5, 0, 0}),
         square + white + redPen},
        {"a bitmap pattern brush", window().record(0x0142, {0, 0}).record(0x012D, {0}).record(0x041B, {5, 5, 0, 0}),
         square + R"~(fill="#808080" fill-rule="evenodd" )~" + pen},
    };
    for (const auto& c : cases) {
        const QString svg = MetafileSvg::toSvg(c.records.bytes());
        EXPECT_EQ(drawnPart(svg), c.drawn + QLatin1String("</svg>")) << c.what;
    }
}

TEST(WmfPlayer, AClipRectangleHoldsWhatFollowsUntilTheClipRegionIsSelectedAgain)
{
    WmfBuilder builder;
    builder.window(0, 0, 100, 100)
        .record(0x0416, {50, 50, 10, 10}) // META_INTERSECTCLIPRECT: bottom, right, top, left
        .record(0x041B, {80, 80, 0, 0})
        .record(0x012C, {0})              // META_SELECTCLIPREGION: no clip
        .record(0x041B, {90, 90, 60, 60});
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(<clipPath id="c0"><path d="M10 10L50 10L50 50L10 50Z"/></clipPath>)~")))
        << qPrintable(svg);
    // The rectangle keeps its full 80 by 80 data; the group around it does the clipping.
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(<g clip-path="url(#c0)"><path d="M0 0L80 0L80 80L0 80Z")~")))
        << "the rectangle drawn under the clip: " << qPrintable(svg);
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(</g><path d="M60 60L90 60L90 90L60 90Z")~")))
        << "the rectangle after the clip region: " << qPrintable(svg);
}

TEST(WmfPlayer, PatBltFillsByRasterOperation)
{
    // 0x00F00021 is PATCOPY, which depends on the brush alone and so becomes a plain fill.
    // 0x005A0049 is PATINVERT, which combines the brush with the pixels already there; no
    // rectangle is expected for it.
    const struct {
        uint32_t rop;
        bool drawn;
    } cases[] = {{0x00F00021, true}, {0x005A0049, false}};
    for (const auto& c : cases) {
        WmfBuilder builder;
        // After the operation come height 4, width 3, y 2 and x 1, so the area runs from (1, 2) to
        // (4, 6). The last line gives the file something to show when the fill is left out.
        builder.window(0, 0, 100, 100)
            .record(0x02FC, words16({0}) + colourWords(0x00FF00) + words16({0}))
            .record(0x012D, {0})
            .record(0x061D, colourWords(c.rop) + words16({4, 3, 2, 1}))
            .record(0x0325, {2, 7, 7, 8, 8});
        const QString svg = MetafileSvg::toSvg(builder.bytes());
        EXPECT_EQ(svg.contains(QLatin1String(R"~(<path d="M1 2L4 2L4 6L1 6Z" fill="#00ff00" stroke="none"/>)~")), c.drawn)
            << qPrintable(svg);
    }
}

// A record too short for its fields costs only itself, because its size still tells where the next
// begins. A size of two words is less than the three-word prefix, so playback cannot step on and
// the last rectangle never appears.
TEST(WmfPlayer, AShortRecordEndsPlaybackAndFaultyRecordsAreSkipped)
{
    WmfBuilder builder;
    builder.window(0, 0, 100, 100)
        .record(0x041B, {4, 3, 2, 1})
        .record(0x041B, {4, 3})              // too short for its fields: skipped
        .record(0x0201, {0x1234, 0})         // background colour: played
        .record(0x0626, {1, 2, 3, 4, 5, 6}) // META_ESCAPE: read past
        .raw(words16({2, 0, 0x041B}))         // a size of two words ends playback
        .record(0x041B, {40, 30, 20, 10});
    const QByteArray bytes = builder.bytes();
    EXPECT_EQ(pathData(MetafileSvg::toSvg(bytes)), QStringList{QStringLiteral("M1 2L3 2L3 4L1 4Z")});
    metafile::SvgDocument document;
    metafile::WmfPlayer player(bytes, document);
    player.play();
    // The four played are window origin, window extent, rectangle and background colour; the short
    // rectangle is the faulty one and the escape the ignored one. The record that ends playback is
    // in none of the counts.
    EXPECT_EQ(player.counts().played, 4);
    EXPECT_EQ(player.counts().faulty, 1);
    EXPECT_EQ(player.counts().ignored, 1);
}

// A record of three words, its size and function with no parameters (SaveDC), is
// a whole record: it plays, and what follows it plays too.
TEST(WmfPlayer, ARecordWithoutParametersPlaysAndSoDoesWhatFollows)
{
    WmfBuilder builder;
    builder.window(0, 0, 100, 100).record(0x001E, QByteArray()).record(0x041B, {4, 3, 2, 1});
    const QByteArray bytes = builder.bytes();
    EXPECT_EQ(pathData(MetafileSvg::toSvg(bytes)), QStringList{QStringLiteral("M1 2L3 2L3 4L1 4Z")});
    metafile::SvgDocument document;
    metafile::WmfPlayer player(bytes, document);
    player.play();
    // The end record that the builder adds is not among the four.
    EXPECT_EQ(player.counts().played, 4) << "window origin and extent, save and rectangle";
}

TEST(EmfPlayer, FrameGivesViewBoxAndBoundsServeWhenItIsEmpty)
{
    // The frame is in hundredths of a millimetre: 2540 by 1270 is 25.4 by 12.7 mm, or 96 by 48
    // pixels at 96 to the inch. The view box is in device pixels, 4 to the millimetre: 25.4 * 4 =
    // 101.6 and 12.7 * 4 = 50.8.
    EmfBuilder::Header header;
    header.frameRight = 2540;
    header.frameBottom = 1270;
    const QByteArray framed = EmfBuilder(header).record(emrRectangle, {0, 0, 10, 10}).bytes();
    EXPECT_TRUE(MetafileSvg::toSvg(framed).contains(QLatin1String(R"~(width="96" height="48" viewBox="0 0 101.6 50.8")~")));

    // A frame of no size is empty, so the bounds take over, in pixels and with both edges counted:
    // 109 - 10 + 1 = 100 wide and 69 - 20 + 1 = 50 high.
    EmfBuilder::Header empty;
    empty.frameRight = 0;
    empty.frameBottom = 0;
    empty.boundsLeft = 10;
    empty.boundsTop = 20;
    empty.boundsRight = 109;
    empty.boundsBottom = 69;
    const QString svg = MetafileSvg::toSvg(EmfBuilder(empty).record(emrRectangle, {0, 0, 10, 10}).bytes());
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(width="100" height="50" viewBox="10 20 100 50")~"))) << qPrintable(svg);
}

TEST(EmfPlayer, BadHeaders)
{
    EmfBuilder::Header nothing;
    nothing.frameRight = 0;
    nothing.frameBottom = 0;
    nothing.boundsRight = -5;
    QByteArray tooLong = EmfBuilder().record(emrRectangle, {0, 0, 1, 1}).bytes();
    // Bytes 4 and 5 are the low half of the header's size. FF 7F reads as 32767, far past the end
    // of a file of 132 bytes.
    tooLong[4] = char(0xFF);
    tooLong[5] = char(0x7F);
    QByteArray tooShort = EmfBuilder().record(emrRectangle, {0, 0, 1, 1}).bytes();
    tooShort[4] = 80;
    const QByteArray cases[] = {tooShort, tooLong,
                                EmfBuilder(nothing).record(emrRectangle, {0, 0, 1, 1}).bytes()};
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(refusalOf(bytes), MetafileRefusal::badHeader);
}

TEST(EmfPlayer, MapModesAndWorldTransform)
{
    // Reference device 4 px per mm.
    EmfBuilder::Header header;
    header.devicePxX = 1000;
    header.deviceMmX = 250;
    header.devicePxY = 1000;
    header.deviceMmY = 250;
    // Each case sets up a mapping and draws a line from (0, 0) to (1000, 1000). Himetric counts
    // hundredths of a millimetre with y upwards: 1000 is 10 mm, or 40 pixels, hence (40, -40).
    // Window extents of 100 under viewport extents of 200 and -400 ask for scales of 2 and -4.
    // Isotropic mode uses the smaller size for both and keeps the signs; anisotropic mode keeps
    // both scales, and with the viewport origin gives 5 + 2000 and 6 - 4000.
    const struct {
        const char* name;
        // Bare records: bytes(false) leaves out the end record, which would stop playback before
        // the line, and mid(88) cuts the header, so only the one given in the loop counts.
        QByteArray records;
        // The window origin is subtracted and the viewport origin added: 0 - 10 + 1 = -9. World
        // transforms are floats given by their bits, 0x40000000 for 2 and 0x41200000 for 10. Mode
        // 2 applies the new transform before the old one, so x is (1000 + 10) * 2 = 2020; the
        // other order would give 2010.
        const char* path;
    } cases[] = {
        {"himetric", EmfBuilder().record(17, {3}).bytes(false).mid(88), "M0 0L40 -40"},
        {"isotropic",
         EmfBuilder().record(17, {7}).record(9, {100, 100}).record(11, {200, -400}).bytes(false).mid(88), "M0 0L2000 -2000"},
        {"anisotropic",
         EmfBuilder().record(17, {8}).record(9, {100, 100}).record(11, {200, -400}).record(12, {5, 6}).bytes(false).mid(88),
         "M5 6L2005 -3994"},
        {"text with origins", EmfBuilder().record(10, {10, 10}).record(12, {1, 2}).bytes(false).mid(88), "M-9 -8L991 992"},
        {"world scale", EmfBuilder().record(35, words32({0x40000000, 0, 0, 0x40000000, 0, 0})).bytes(false).mid(88),
         "M0 0L2000 2000"},
        {"world modified", EmfBuilder()
                               .record(35, words32({0x40000000, 0, 0, 0x40000000, 0, 0}))
                               .record(36, words32({0x3F800000, 0, 0, 0x3F800000, 0x41200000, 0, 2}))
                               .bytes(false)
                               .mid(88),
         "M20 0L2020 2000"},
    };
    for (const auto& c : cases) {
        EmfBuilder builder(header);
        builder.raw(c.records).record(4, {0, 0, 0, 0, 2, 0, 0, 1000, 1000}); // EMR_POLYLINE
        const QStringList paths = pathData(MetafileSvg::toSvg(builder.bytes()));
        EXPECT_EQ(paths, QStringList{QLatin1String(c.path)}) << c.name;
    }
}

TEST(EmfPlayer, PathBracketsFillStrokeAndClip)
{
    EmfBuilder builder;
    // Between begin (59) and end (60) lines are gathered and not drawn, so the file yields one
    // path, and filling it (62) adds no stroke. Record 61 closes the figure, hence the Z.
    builder.record(59, {})
        .record(27, {0, 0})
        .record(54, {10, 0})
        .record(54, {10, 10})
        .record(61, {})
        .record(60, {})
        .record(62, {});
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    EXPECT_EQ(pathData(svg), QStringList{QStringLiteral("M0 0L10 0L10 10Z")});
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(fill="#ffffff" fill-rule="evenodd" stroke="none"/>)~")));

    EmfBuilder clipped;
    // The first path becomes the clip (67, with mode 5 to replace) and the second is stroked
    // inside it. The last record, 68, aborts a path when none is open and changes nothing.
    clipped.record(59, {})
        .record(43, {0, 0, 5, 5})
        .record(60, {})
        .record(67, {5})
        .record(59, {})
        .record(27, {1, 1})
        .record(54, {2, 2})
        .record(60, {})
        .record(64, {})
        .record(64, {}) // the ended path is used up
        .record(68, {});
    const QString clippedSvg = MetafileSvg::toSvg(clipped.bytes());
    EXPECT_TRUE(clippedSvg.contains(QLatin1String(R"~(<clipPath id="c0"><path d="M0 0L5 0L5 5L0 5Z"/></clipPath>)~")));
    EXPECT_TRUE(clippedSvg.contains(QLatin1String(R"~(<g clip-path="url(#c0)"><path d="M1 1L2 2" fill="none" stroke="#000000")~")));
    EXPECT_EQ(pathData(clippedSvg).size(), 2);
}

// After an arc-to the current position is the point of the ellipse on the ray from its centre towards
// the end point; a box of no height or no width divides by 1 for its missing radius, so the figure
// that follows starts where the file's own program drew it.
TEST(EmfPlayer, ArcToLeavesTheCurrentPositionOnTheEllipseTowardsItsEnd)
{
    constexpr int emrMoveTo = 27, emrLineTo = 54, emrArcTo = 55;
    // The first end point, (50, -50), lies above the circle; the ray to it from the centre (50,
    // 50) meets the circle at (50, 0). In the box of no height the radii count as 50 and 1, so
    // (100, 51) is one unit off the centre both ways, which is 45 degrees, and x is 50 + 50 *
    // 0.7071 = 85.36.
    const struct {
        const char* name;
        std::initializer_list<int64_t> arc; // box, start, end
        const char* line;
    } cases[] = {
        {"circle, end beyond the top", {0, 0, 100, 100, 100, 50, 50, -50}, "M50 0L0 0"},
        // 50 + 50 cos 45 degrees: the rise of 1 over a run of 50 / 50.
        {"box of no height", {0, 50, 100, 50, 0, 50, 100, 51}, "M85.36 50L0 0"},
        {"box of no width", {50, 0, 50, 100, 50, 0, 51, 100}, "M50 85.36L0 0"},
    };
    for (const auto& c : cases) {
        EmfBuilder builder;
        builder.record(emrMoveTo, {0, 100}).record(emrArcTo, words32(c.arc)).record(emrLineTo, {0, 0});
        const QStringList paths = pathData(MetafileSvg::toSvg(builder.bytes()));
        ASSERT_FALSE(paths.isEmpty()) << c.name;
        EXPECT_EQ(paths.back(), QString::fromLatin1(c.line)) << c.name << ": the line after the arc";
    }

    // In a path bracket the figure runs on from the current position into the arc and out of it.
    EmfBuilder recorded;
    // The move comes before the bracket opens, yet the figure starts there, with a line to the
    // start of the arc.
    recorded.record(emrMoveTo, {0, 100})
        .record(59, {})
        .record(emrArcTo, words32({0, 0, 100, 100, 100, 50, 50, -50}))
        .record(emrLineTo, {0, 0})
        .record(60, {})
        .record(64, {});
    const QStringList paths = pathData(MetafileSvg::toSvg(recorded.bytes()));
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(paths[0].startsWith(QLatin1String("M0 100L100 50C")) && paths[0].endsWith(QLatin1String(" 50 0L0 0")))
        << qPrintable(paths[0]);
}

// Each curve and poly record draws its own figure, in 32-bit and 16-bit points: a Bézier run
// goes on from the current position and leaves it at its last point, a polygon is filled and
// closed, a polyline is not, and a poly-poly record draws each of its figures while its
// counts hold points.
TEST(EmfPlayer, CurveAndPolyRecordsDrawTheirFigures)
{
    constexpr int emrMoveTo = 27, emrLineTo = 54, emrBeginPath = 59, emrEndPath = 60, emrStrokePath = 64;
    // Bounds and counts are 32-bit even where the points are 16-bit, so the two parts are packed
    // separately.
    const auto points16 = [](int count, std::initializer_list<int> xy) { return words32({0, 0, 0, 0, count}) + words16(xy); };
    const auto polyPoly16 = [](std::initializer_list<int64_t> counts, std::initializer_list<int> xy) {
        return words32(counts) + words16(xy);
    };
    const QByteArray bezierTo = words32({0, 0, 0, 0, 3, 20, 0, 30, 0, 40, 10});
    // The line after a run shows where the position ended. After record 5 it starts at (40, 10),
    // the run's last point; after record 2, which brings its own first point, it still starts at
    // (5, 5). In the last case the counts are 2 and 5 but only three points are present, so the
    // second figure, with one point left, is not drawn.
    const struct {
        const char* what;
        QByteArray records;
        QStringList figures; // "d | fill" of each path drawn
    } cases[] = {
        {"a Bézier run from the current position",
         EmfBuilder().record(emrMoveTo, {10, 10}).record(5, bezierTo).record(emrLineTo, {0, 0}).bytes(false).mid(88),
         {"M10 10C20 0 30 0 40 10 | none", "M40 10L0 0 | none"}},
        {"a Bézier run of 16-bit points",
         EmfBuilder()
             .record(emrMoveTo, {10, 10})
             .record(88, points16(3, {20, 0, 30, 0, 40, 10}))
             .record(emrLineTo, {0, 0})
             .bytes(false)
             .mid(88),
         {"M10 10C20 0 30 0 40 10 | none", "M40 10L0 0 | none"}},
        {"a Bézier run in a path bracket",
         EmfBuilder()
             .record(emrMoveTo, {10, 10})
             .record(emrBeginPath, {})
             .record(5, bezierTo)
             .record(emrLineTo, {0, 0})
             .record(emrEndPath, {})
             .record(emrStrokePath, {})
             .bytes(false)
             .mid(88),
         {"M10 10C20 0 30 0 40 10L0 0 | none"}},
        {"a Bézier curve, leaving the current position",
         EmfBuilder()
             .record(emrMoveTo, {5, 5})
             .record(2, {0, 0, 0, 0, 4, 0, 0, 10, 0, 20, 10, 30, 10})
             .record(emrLineTo, {0, 5})
             .bytes(false)
             .mid(88),
         {"M0 0C10 0 20 10 30 10 | none", "M5 5L0 5 | none"}},
        {"a Bézier curve of 16-bit points", EmfBuilder().record(85, points16(4, {0, 0, 10, 0, 20, 10, 30, 10})).bytes(false).mid(88),
         {"M0 0C10 0 20 10 30 10 | none"}},
        {"a polygon", EmfBuilder().record(3, {0, 0, 0, 0, 3, 0, 0, 10, 0, 10, 10}).bytes(false).mid(88),
         {"M0 0L10 0L10 10Z | #ffffff"}},
        {"a polygon of 16-bit points", EmfBuilder().record(86, points16(3, {0, 0, 10, 0, 10, 10})).bytes(false).mid(88),
         {"M0 0L10 0L10 10Z | #ffffff"}},
        {"a polyline of 16-bit points", EmfBuilder().record(87, points16(3, {0, 0, 10, 0, 10, 10})).bytes(false).mid(88),
         {"M0 0L10 0L10 10 | none"}},
        {"two polylines",
         EmfBuilder().record(7, {0, 0, 0, 0, 2, 4, 2, 2, 0, 0, 10, 0, 20, 20, 30, 30}).bytes(false).mid(88),
         {"M0 0L10 0M20 20L30 30 | none"}},
        {"two polylines of 16-bit points",
         EmfBuilder().record(90, polyPoly16({0, 0, 0, 0, 2, 4, 2, 2}, {0, 0, 10, 0, 20, 20, 30, 30})).bytes(false).mid(88),
         {"M0 0L10 0M20 20L30 30 | none"}},
        {"two polygons of 16-bit points",
         EmfBuilder()
             .record(91, polyPoly16({0, 0, 0, 0, 2, 6, 3, 3}, {0, 0, 10, 0, 10, 10, 20, 20, 30, 20, 30, 30}))
             .bytes(false)
             .mid(88),
         {"M0 0L10 0L10 10ZM20 20L30 20L30 30Z | #ffffff"}},
        {"a second polygon with more points than are left",
         EmfBuilder().record(8, {0, 0, 0, 0, 2, 3, 2, 5, 0, 0, 10, 0, 10, 10}).bytes(false).mid(88),
         {"M0 0L10 0Z | #ffffff"}},
    };
    // Depends on fill coming right after d; a path without it, such as that of a clip, is not
    // listed.
    static const QRegularExpression figure(QStringLiteral("<path d=\"([^\"]*)\" fill=\"([^\"]*)\""));
    for (const auto& c : cases) {
        QStringList figures;
        auto matches = figure.globalMatch(MetafileSvg::toSvg(EmfBuilder().raw(c.records).bytes()));
        while (matches.hasNext()) {
            const auto match = matches.next();
            figures << match.captured(1) + QLatin1String(" | ") + match.captured(2);
        }
        EXPECT_EQ(figures, c.figures) << c.what;
    }
}

TEST(EmfPlayer, StockObjectsAndPens)
{
    EmfBuilder builder;
    // Numbers with the top bit set name stock objects, which need no creating; 3 is the handle
    // that the pen record gives itself. Style 0x2001 combines a dash with a mitred join. At width
    // 4 the dash array is 12 4, three widths on and one off.
    builder.record(37, {0x80000008})                       // null pen
        .record(37, {0x80000004})                          // black brush
        .record(43, {0, 0, 5, 5})
        .record(95, {3, 0, 0, 0, 0, 0x2001, 4, 0, 0x00FF00}) // EMR_EXTCREATEPEN: dash, miter, width 4, green
        .record(37, {3})
        .record(37, {0x80000005})                          // null brush
        .record(43, {0, 0, 5, 5});
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    EXPECT_TRUE(svg.contains(QLatin1String(R"~(<path d="M0 0L5 0L5 5L0 5Z" fill="#000000" fill-rule="evenodd" stroke="none"/>)~")));
    EXPECT_TRUE(svg.contains(QLatin1String(
        R"~(<path d="M0 0L5 0L5 5L0 5Z" fill="none" stroke="#00ff00" stroke-width="4" stroke-linejoin="miter" stroke-linecap="round" stroke-dasharray="12 4"/>)~")))
        << qPrintable(svg);
}

// The shape, state and object records each change what is drawn as the format says:
// lines on from the current position, the box a figure is inscribed in, the fill
// rule, a clip rectangle and the saved state that forgets it, a pen's colour and
// width, a deleted object that can no longer be selected, pattern brushes, and a
// path bracket both filled and stroked.
TEST(EmfPlayer, ShapeStateAndObjectRecordsChangeWhatIsDrawn)
{
    const QString pen = QStringLiteral(R"~(stroke="#000000" stroke-width="1" stroke-linejoin="round" stroke-linecap="round"/>)~");
    const QString white = QStringLiteral(R"~(fill="#ffffff" fill-rule="evenodd" )~");
    const QString square = QStringLiteral(R"~(<path d="M0 0L5 0L5 5L0 5Z" )~");
    // Lines on from the current position come out as one path for each segment: (1, 1) to (5, 1),
    // then (5, 1) to (5, 5). The rounded rectangle gives its corner width before the height, 4 and
    // 6, so the radii are 2 and 3.
    const struct {
        const char* what;
        // A new file starts with the default pen and white brush, so selecting the deleted pen
        // leaves the black stroke and not the red one. Both kinds of pattern brush are shown as
        // plain grey.
        EmfBuilder records;
        // The text is compared literally, down to the -0 that some curves print, so a change in
        // number formatting fails here.
        QString drawn; // the SVG after its definitions
    } cases[] = {
        {"lines on from the current position", EmfBuilder().record(27, {1, 1}).record(6, {0, 0, 0, 0, 2, 5, 1, 5, 5}),
         R"~(<path d="M1 1L5 1" fill="none" )~" + pen + R"~(<path d="M5 1L5 5" fill="none" )~" + pen},
        {"lines of 16-bit points on from the current position",
         EmfBuilder().record(27, {1, 1}).record(89, words32({0, 0, 0, 0, 2}) + words16({5, 1, 5, 5})),
         R"~(<path d="M1 1L5 1" fill="none" )~" + pen + R"~(<path d="M5 1L5 5" fill="none" )~" + pen},
        {"an ellipse in its box", EmfBuilder().record(42, {0, 0, 20, 10}),
         R"~(<path d="M20 5C20 2.24 15.52 0 10 0C4.48 -0 0 2.24 0 5C-0 7.76 4.48 10 10 10C15.52 10 20 7.76 20 5Z" )~"
             + white + pen},
        {"a rectangle rounded by half its corner's width and height", EmfBuilder().record(44, {0, 0, 20, 10, 4, 6}),
         R"~(<path d="M20 3C20 1.34 19.1 0 18 0L2 0C0.9 -0 0 1.34 0 3L0 7C0 8.66 0.9 10 2 10L18 10C19.1 10 20 8.66 20 7Z" )~"
             + white + pen},
        {"an arc from its start round to its end", EmfBuilder().record(45, {0, 0, 100, 100, 100, 50, 50, 0}),
         R"~(<path d="M100 50C100 22.39 77.61 0 50 0" fill="none" )~" + pen},
        {"a chord closed across", EmfBuilder().record(46, {0, 0, 100, 100, 100, 50, 50, 0}),
         R"~(<path d="M100 50C100 22.39 77.61 0 50 0Z" )~" + white + pen},
        {"a pie closed through the centre", EmfBuilder().record(47, {0, 0, 100, 100, 100, 50, 50, 0}),
         R"~(<path d="M50 50L100 50C100 22.39 77.61 0 50 0Z" )~" + white + pen},
        {"the winding fill rule", EmfBuilder().record(19, {2}).record(43, {0, 0, 5, 5}),
         square + R"~(fill="#ffffff" fill-rule="nonzero" )~" + pen},
        {"a clip rectangle", EmfBuilder().record(30, {1, 1, 4, 4}).record(43, {0, 0, 5, 5}),
         R"~(<g clip-path="url(#c0)">)~" + square + white + pen + "</g>"},
        {"a restored state forgets the clip",
         EmfBuilder().record(33, {}).record(30, {1, 1, 4, 4}).record(43, {0, 0, 5, 5}).record(34, {-1}).record(43, {0, 0, 6, 6}),
         R"~(<g clip-path="url(#c0)">)~" + square + white + pen + R"~(</g><path d="M0 0L6 0L6 6L0 6Z" )~" + white + pen},
        {"a pen of its own", EmfBuilder().record(38, {1, 0, 3, 3, 0x0000FF}).record(37, {1}).record(43, {0, 0, 5, 5}),
         square + white + R"~(stroke="#ff0000" stroke-width="3" stroke-linejoin="round" stroke-linecap="round"/>)~"},
        {"a deleted pen is not selected",
         EmfBuilder().record(38, {1, 0, 3, 3, 0x0000FF}).record(40, {1}).record(37, {1}).record(43, {0, 0, 5, 5}),
         square + white + pen},
        {"a monochrome pattern brush", EmfBuilder().record(93, {2}).record(37, {2}).record(43, {0, 0, 5, 5}),
         square + R"~(fill="#808080" fill-rule="evenodd" )~" + pen},
        {"a bitmap pattern brush", EmfBuilder().record(94, {2}).record(37, {2}).record(43, {0, 0, 5, 5}),
         square + R"~(fill="#808080" fill-rule="evenodd" )~" + pen},
        {"a path both filled and stroked",
         EmfBuilder().record(59, {}).record(27, {0, 0}).record(54, {10, 0}).record(54, {10, 10}).record(60, {}).record(63, {}),
         R"~(<path d="M0 0L10 0L10 10" )~" + white + pen},
    };
    for (const auto& c : cases) {
        const QString svg = MetafileSvg::toSvg(c.records.bytes());
        EXPECT_EQ(drawnPart(svg), c.drawn + QLatin1String("</svg>")) << c.what;
        if (c.drawn.startsWith(QLatin1String("<g clip"))) {
            // Both clip cases use the box (1, 1) to (4, 4). drawnPart cuts the definitions off, so
            // the whole text is searched here.
            EXPECT_TRUE(svg.contains(QLatin1String(R"~(<clipPath id="c0"><path d="M1 1L4 1L4 4L1 4Z"/></clipPath>)~")))
                << c.what << ": " << qPrintable(svg);
        }
    }
}

TEST(EmfPlayer, DamagedRecordsAreSkipped)
{
    EmfBuilder builder;
    builder.record(4, {0, 0, 0, 0, 1000, 0, 0}) // claims 1000 points
        .record(43, {0, 0, 5, 5})
        .record(70, {4, 0x2B464D45})             // EMR_GDICOMMENT: read past
        .record(8, {0, 0, 0, 0, 200000, 3});     // too many polygons: ignored
    const QByteArray bytes = builder.bytes();
    EXPECT_EQ(pathData(MetafileSvg::toSvg(bytes)), QStringList{QStringLiteral("M0 0L5 0L5 5L0 5Z")});
    metafile::SvgDocument document;
    metafile::EmfPlayer player(bytes, document);
    player.play();
    // The three totals add up to 4, the number of records added.
    EXPECT_EQ(player.counts().faulty, 1);
    EXPECT_EQ(player.counts().ignored, 1);
    EXPECT_EQ(player.counts().played, 2);

    // Only EMF+ comments: nothing to show.
    EmfBuilder plus;
    plus.record(70, {8, 0x2B464D45, 0x4001, 0});
    // The header is good, so the reason is an empty picture and not badHeader.
    EXPECT_EQ(refusalOf(plus.bytes()), MetafileRefusal::empty);
}

TEST(EmfPlayer, RegionClips)
{
    EmfBuilder builder;
    // The first field is the size of the region data, a 32-byte header and 16 bytes for one
    // rectangle. The second is the mode: 5 replaces the clip and 1 intersects with it. Size 0 with
    // mode 5 removes the clip.
    builder.record(75, {48, 5, 32, 1, 1, 32, 0, 0, 10, 10, 0, 0, 10, 10}) // copy one rectangle
        .record(43, {0, 0, 5, 5})
        .record(75, {48, 1, 32, 1, 1, 32, 0, 0, 0, 0, 2, 2, 8, 8})        // and: nested
        .record(43, {1, 1, 5, 5})
        .record(75, {0, 5})                                              // copy nothing: no clip
        .record(43, {2, 2, 5, 5});
    const QString svg = MetafileSvg::toSvg(builder.bytes());
    const qsizetype body = svg.indexOf(QLatin1String("</defs>"));
    ASSERT_GT(body, 0);
    const QString tail = svg.mid(body + 7);
    EXPECT_TRUE(tail.startsWith(QLatin1String(R"~(<g clip-path="url(#c0)"><path d="M0 0L5 0L5 5L0 5Z")~"))) << qPrintable(tail);
    // An intersection is expressed by nesting: the open group is closed, then the first clip is
    // opened again with the second inside it, so only what lies in both shows.
    EXPECT_TRUE(tail.contains(QLatin1String(R"~(</g><g clip-path="url(#c0)"><g clip-path="url(#c1)"><path d="M1 1)~"))) << qPrintable(tail);
    EXPECT_TRUE(tail.contains(QLatin1String(R"~(</g></g><path d="M2 2)~"))) << qPrintable(tail);
}

} // namespace metafile_players_test
