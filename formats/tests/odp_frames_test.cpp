// Frames of ODF drawing elements: position, size and draw:transform.
#include "formats/odp/odp_xml.h"
#include "formats/tests/odp_deck_fixture.h"
#include "formats/xml/xml_part.h"

#include <gtest/gtest.h>

namespace odp_frames_test {

using namespace pellavo::formats;
using pellavo::model::EmuFrame;

namespace {

// Puts the attributes on a lone draw:rect that is also the root, so OdfFrames::read gets an
// element with no page or style around it. The namespace declarations stand on the same tag
// because the svg: and draw: prefixes in the attributes have to be declared for the text to parse.
XmlPart shapeWith(const QByteArray& attributes)
{
    return XmlPart::parse(QStringLiteral("content.xml"),
                          "<draw:rect " + pellavo::formats::testing::kOdfNamespaces + " " + attributes + "/>");
}

// One row of the table: the attributes as a file writes them and the frame they should give in
// EMU, 360000 to a centimetre and 360 to a bare number. The frame's optional fifth value is a
// clockwise turn in degrees, while rotate() in ODF takes radians counterclockwise, so a quarter
// turn there reads as 270 here.
struct FrameCase {
    const char* name;
    const char* attributes;
    EmuFrame frame;
    // True when the frame cannot hold the transform: it does not parse, reaches too far, or does
    // more than move and turn the box. The frame is then the box without its transform in the
    // first two cases and the bounds of the transformed corners in the third.
    bool skewed;
};

} // namespace

// A turned box is kept as its unturned size around the turned centre. In the quarter turn the box
// of 4 by 2 cm has its centre at (2, 1); the rotation takes it to (1, -2) and the translation to
// (3, 3). Taking off half the size gives (1, 2) cm, which is 360000 and 720000 EMU.
TEST(OdfFrames, ReadsPositionSizeAndTransforms)
{
    // The angle expected for a rounding-error skew depends on the box's proportions. The skew
    // cancels the turn of the vertical side, leaving 0.03 degrees on the horizontal one, and the
    // sides weigh in by their squares: 0.03 * 16 / (16 + 4) is 0.024 for 4 by 2 cm, and 0.03 * 625
    // / (625 + 196) is about 1370 / 60000 for 25 by 14 cm.
    const FrameCase cases[] = {
        {"plain", R"~(svg:x="2cm" svg:y="1cm" svg:width="4cm" svg:height="3cm")~",
         EmuFrame(720000, 360000, 1440000, 1080000), false},
        {"negative width", R"~(svg:width="-2cm" svg:height="1cm")~", EmuFrame(0, 0, 0, 360000), false},
        {"unreadable lengths count as 0", R"~(svg:x="abc" svg:width="1CM" svg:height="2.5cm")~",
         EmuFrame(0, 0, 0, 900000), false},
        {"rotate 0 then translate", R"~(svg:width="4cm" svg:height="3cm" draw:transform="rotate (0) translate (2cm 1cm)")~",
         EmuFrame(720000, 360000, 1440000, 1080000), false},
        {"quarter turn", R"~(svg:width="4cm" svg:height="2cm" draw:transform="rotate (1.5707963268) translate (2cm 5cm)")~",
         EmuFrame(360000, 720000, 1440000, 720000, 270), false},
        {"thirty degrees", R"~(svg:width="2cm" svg:height="2cm" draw:transform="rotate(0.5235987756)")~",
         EmuFrame(131769, -228231, 720000, 720000, 330), false},
        {"comma between operations", R"~(svg:width="4cm" svg:height="3cm" draw:transform="rotate(0.5), translate(1cm 1cm)")~",
         EmuFrame(0, 0, 1440000, 1080000), true},
        {"text after the list", R"~(svg:width="1cm" svg:height="1cm" draw:transform="translate(1cm) x")~",
         EmuFrame(0, 0, 360000, 360000), true},
        {"wrong argument count", R"~(svg:width="1cm" svg:height="1cm" draw:transform="rotate(1 2)")~",
         EmuFrame(0, 0, 360000, 360000), true},
        {"camel case only", R"~(svg:width="1cm" svg:height="1cm" draw:transform="skewx(0.2)")~",
         EmuFrame(0, 0, 360000, 360000), true},
        {"scale is no rotation", R"~(svg:x="1cm" svg:width="1cm" svg:height="2cm" draw:transform="scale(2)")~",
         EmuFrame(720000, 0, 720000, 1440000), true},
        {"mirror is no rotation", R"~(svg:width="1cm" svg:height="1cm" draw:transform="scale(-1 1) translate(3cm)")~",
         EmuFrame(720000, 0, 360000, 360000), true},
        {"skew gives the sheared bounds", R"~(svg:width="1000" svg:height="1000" draw:transform="skewX(0.7853981634)")~",
         EmuFrame(-360000, 0, 720000, 360000), true},
        {"empty transform is the identity", R"~(svg:x="1.4999mm" svg:y="1mm" svg:width="1cm" svg:height="1cm" draw:transform="")~",
         EmuFrame(53996, 36000, 360000, 360000), false},
        {"svg:x moves first", R"~(svg:x="1cm" svg:width="1cm" svg:height="1cm" draw:transform="translate(3cm 0)")~",
         EmuFrame(1440000, 0, 360000, 360000), false},
        {"svg:x is rotated too", R"~(svg:x="1cm" svg:width="2cm" svg:height="2cm" draw:transform="rotate(3.1415926536)")~",
         EmuFrame(-1080000, -720000, 720000, 720000, 180), false},
        {"matrix of a rotation", R"~(svg:width="2cm" svg:height="2cm" draw:transform="matrix(0 -1 1 0 1cm 2cm)")~",
         EmuFrame(360000, 0, 720000, 720000, 270), false},
        {"matrix with an unreadable value", R"~(svg:width="2cm" svg:height="2cm" draw:transform="matrix(0 -1 1 0 1cm x)")~",
         EmuFrame(0, 0, 720000, 720000), true},
        {"matrix of a translation", R"~(svg:width="2cm" svg:height="2cm" draw:transform="matrix(1 0 0 1 1cm 2cm)")~",
         EmuFrame(360000, 720000, 720000, 720000), false},
        {"matrix with an unreadable first value", R"~(svg:width="2cm" svg:height="2cm" draw:transform="matrix(x 0 0 1 0 0)")~",
         EmuFrame(0, 0, 720000, 720000), true},
        {"bounds beyond any slide", R"~(svg:width="1cm" svg:height="1cm" draw:transform="scale(1e12)")~",
         EmuFrame(0, 0, 360000, 360000), true},
        {"a rotation moved beyond any slide", R"~(svg:width="1cm" svg:height="1cm" draw:transform="translate(1e300cm)")~",
         EmuFrame(0, 0, 360000, 360000), true},
        // 27777777778 hundredths of a millimetre put the centre just past 1e13 EMU.
        {"a centre at the limit", R"~(svg:width="0" svg:height="0" draw:transform="rotate(0) translate(27777777778 0)")~",
         EmuFrame(0, 0, 0, 0), true},
        {"a centre just inside the limit", R"~(svg:width="0" svg:height="0" draw:transform="rotate(0) translate(27777777777 0)")~",
         EmuFrame(9999999999720, 0, 0, 0), false},
        // Another office program writes rotations with a skew of a rounding error:
        // within half a point of the nearest rotation they are that rotation,
        // centred where the file draws the box.
        {"a rounding-error skew is its rotation",
         R"~(svg:width="4cm" svg:height="2cm" draw:transform="skewX (-0.000523598775598299) rotate (-0.000523598775597623) translate (10.083cm 4.351cm)")~",
         EmuFrame(3629880, 1566737, 1440000, 720000, 0.024), false},
        {"a rounding-error skew of a slide-wide box",
         R"~(svg:width="25cm" svg:height="14cm" draw:transform="skewX (-0.000523598775598299) rotate (-0.000523598775597623) translate (10.083cm 4.351cm)")~",
         EmuFrame(3629879, 1568717, 9000000, 5040000, 1370.0 / 60000), false},
        // On a 25 cm square the corners of skewX(0.0019) lie 6049 EMU from the
        // nearest rotation's, those of skewX(0.0021) 6686 EMU.
        {"a skew just within half a point", R"~(svg:width="25cm" svg:height="25cm" draw:transform="skewX(0.0019)")~",
         EmuFrame(-8550, 0, 9000000, 9000000, 3266.0 / 60000), false},
        {"a skew just beyond half a point", R"~(svg:width="25cm" svg:height="25cm" draw:transform="skewX(0.0021)")~",
         EmuFrame(-18900, 0, 9018900, 9000000), true},
        {"a skew of five degrees", R"~(svg:width="4cm" svg:height="2cm" draw:transform="skewX(0.0872664626) translate(2cm 1cm)")~",
         EmuFrame(657008, 360000, 1502992, 720000), true},
        {"a scale of a rounding error", R"~(svg:width="4cm" svg:height="2cm" draw:transform="scale(1.0001) translate(1cm 1cm)")~",
         EmuFrame(360072, 360036, 1440000, 720000), false},
        {"a rotation that no angle holds", R"~(svg:width="1cm" svg:height="1cm" draw:transform="rotate(1e999)")~",
         EmuFrame(0, 0, 360000, 360000), true},
    };
    for (const FrameCase& c : cases) {
        const XmlPart part = shapeWith(c.attributes);
        const OdfFrame read = OdfFrames::read(*part.root());
        // The frame is printed value by value, so a failing row shows which of position, size and
        // rotation is off.
        EXPECT_EQ(read.frame, c.frame) << c.name << ": " << read.frame.x() << " " << read.frame.y() << " "
                                       << read.frame.width() << " " << read.frame.height() << " "
                                       << read.frame.rotation();
        EXPECT_EQ(read.skewed, c.skewed) << c.name;
    }
}

// The two flags after the element are the horizontal and the vertical flip the caller found
// elsewhere. They belong to a box that can be mirrored in place; bounds around a sheared outline
// have no such meaning, so they come back without flips.
TEST(OdfFrames, CarriesTheCallersFlipsOnlyOnRealFrames)
{
    const XmlPart plain = shapeWith(R"~(svg:width="1cm" svg:height="1cm")~");
    const OdfFrame flipped = OdfFrames::read(*plain.root(), true, false);
    EXPECT_TRUE(flipped.frame.flipH());
    EXPECT_FALSE(flipped.frame.flipV());

    // One radian is a plain rotation, so the frame is a real one and keeps the flip.
    const XmlPart rotated = shapeWith(R"~(svg:width="1cm" svg:height="1cm" draw:transform="rotate(1)")~");
    EXPECT_TRUE(OdfFrames::read(*rotated.root(), false, true).frame.flipV());

    const XmlPart skewed = shapeWith(R"~(svg:width="1cm" svg:height="1cm" draw:transform="skewY(0.3)")~");
    // Both flips are asked for here, so the last check shows that both are dropped and not just
    // one.
    const OdfFrame bounds = OdfFrames::read(*skewed.root(), true, true);
    EXPECT_TRUE(bounds.skewed);
    EXPECT_FALSE(bounds.frame.flipH() || bounds.frame.flipV());
}

// Operations apply to a point from left to right. The origin moves to (1, 2) first and the scale
// then makes it (3, 6), in units of 360 EMU; the other order would leave it at (1, 2).
TEST(OdfMatrix, ComposesOperationsInTheOrderWritten)
{
    // translate then scale: the translation is scaled too.
    const auto m = OdfMatrix::parse(u"translate(1 2) scale(3)");
    // parse gives an empty optional for text it rejects, so this must hold before m is
    // dereferenced.
    ASSERT_TRUE(m);
    const auto p = m->apply(0, 0);
    EXPECT_DOUBLE_EQ(p.x, 3 * 360.0);
    EXPECT_DOUBLE_EQ(p.y, 6 * 360.0);

    // Blank text is the identity and not a failure, which is what lets an empty draw:transform
    // leave a shape unskewed.
    EXPECT_EQ(OdfMatrix::parse(u"  "), OdfMatrix{});
    // A value that is not a number is refused at parsing, so it cannot spread into a frame's
    // coordinates.
    EXPECT_FALSE(OdfMatrix::parse(u"rotate(nan)"));
    EXPECT_FALSE(OdfMatrix::parse(u"rotate((1))"));
    EXPECT_TRUE(OdfMatrix::parse(u"translate(1cm,2cm)")); // commas inside the arguments are fine
}

} // namespace odp_frames_test
