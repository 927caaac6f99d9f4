#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/write/odp_frame_writer.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/xml/xml_part.h"

#include "model/geometry/emu_frame.h"

#include <gtest/gtest.h>

namespace odp_write_place_test {

using namespace pellavo::formats;
using namespace pellavo::model;

namespace {

const QString kPlaceContent = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\">"
    "<draw:custom-shape svg:width='2cm' svg:height='1cm' svg:x='1cm' svg:y='1cm'>"
    "<draw:enhanced-geometry draw:mirror-horizontal='true'/></draw:custom-shape>"
    "<draw:frame draw:transform='skewX (0.2) translate (1cm 1cm)' svg:width='2cm' svg:height='1cm'/>"
    "<draw:connector svg:x1='1cm' svg:y1='1cm' svg:x2='3cm' svg:y2='2cm' svg:d='M0 0L1 1' svg:viewBox='0 0 2 1'/>"
    "</office:document-content>");

struct Placed {
    XmlPart part;
    XElement* shape;
    XElement* skewed;
    XElement* connector;
};

Placed parsed()
{
    XmlPart part = XmlPart::parse(QStringLiteral("content.xml"), kPlaceContent.toUtf8());
    XElement* root = part.root();
    XElement* shape = root->element(kOdfDrawNs, u"custom-shape");
    XElement* skewed = root->element(kOdfDrawNs, u"frame");
    XElement* connector = root->element(kOdfDrawNs, u"connector");
    return {std::move(part), shape, skewed, connector};
}

// The shape as read: 1 cm, 1 cm, 2 cm x 1 cm, mirrored.
EmuFrame shapeAt(int64_t dx, double rotation = 0, bool flipH = true)
{
    return EmuFrame(360000 + dx, 360000, 720000, 360000, rotation, flipH);
}

} // namespace

TEST(OdpFrameWriter, ExactElementsChangeOnlyWhatMoved)
{
    {
        Placed p = parsed();
        EXPECT_FALSE(OdpFrameWriter::place(*p.shape, shapeAt(0)));
        EXPECT_FALSE(OdpFrameWriter::place(*p.shape, shapeAt(1)));
        EXPECT_EQ(p.part.bytes(), kPlaceContent.toUtf8()) << "within one EMU nothing is written";
    }
    {
        Placed p = parsed();
        EXPECT_TRUE(OdpFrameWriter::place(*p.shape, shapeAt(360000)));
        EXPECT_EQ(p.shape->attribute(kOdfSvgNs, u"x"), QStringLiteral("2cm"));
        EXPECT_EQ(p.shape->attribute(kOdfSvgNs, u"y"), QStringLiteral("1cm"));
        // Placing again reports no new change of an element already changed.
        EXPECT_FALSE(OdpFrameWriter::place(*p.shape, shapeAt(720000)));
        EXPECT_EQ(p.shape->attribute(kOdfSvgNs, u"x"), QStringLiteral("3cm"));
        const QString text = QString::fromUtf8(p.part.bytes());
        EXPECT_TRUE(text.contains(QStringLiteral("svg:width='2cm' svg:height='1cm' svg:x='3cm' svg:y='1cm'"))) << text.toStdString();
    }
    {
        Placed p = parsed();
        const EmuFrame turned = shapeAt(0, 90);
        EXPECT_TRUE(OdpFrameWriter::place(*p.shape, turned));
        EXPECT_FALSE(p.shape->attribute(kOdfSvgNs, u"x"));
        EXPECT_FALSE(p.shape->attribute(kOdfSvgNs, u"y"));
        EXPECT_EQ(p.shape->attribute(kOdfDrawNs, u"transform"), OdpPartWriter::transformText(turned));
        const OdfFrame back = OdfFrames::read(*XmlPart::parse(QStringLiteral("c"), p.part.bytes())
                                                   .root()
                                                   ->element(kOdfDrawNs, u"custom-shape"),
                                              true, false);
        EXPECT_EQ(back.frame, turned);
        // Turned back: the transform goes, the position returns to svg:x and svg:y.
        EXPECT_FALSE(OdpFrameWriter::place(*p.shape, shapeAt(0)));
        EXPECT_FALSE(p.shape->attribute(kOdfDrawNs, u"transform"));
        EXPECT_EQ(p.shape->attribute(kOdfSvgNs, u"x"), QStringLiteral("1cm"));
    }
    {
        Placed p = parsed();
        EXPECT_TRUE(OdpFrameWriter::place(*p.shape, shapeAt(0, 0, false)));
        const XElement* geometry = p.shape->element(kOdfDrawNs, u"enhanced-geometry");
        EXPECT_FALSE(geometry->attribute(kOdfDrawNs, u"mirror-horizontal"));
        EXPECT_TRUE(OdpFrameWriter::place(*parsed().shape, EmuFrame(360000, 360000, 720000, 360000, 0, true, true)));
    }
    // An element made in memory is the writer's own: never placed.
    XElement fresh(QStringLiteral("draw:frame"), kOdfDrawNs);
    EXPECT_FALSE(OdpFrameWriter::place(fresh, shapeAt(360000)));
    EXPECT_FALSE(fresh.attribute(kOdfSvgNs, u"x"));
}

TEST(OdpFrameWriter, SkewedElementsGetATransformAppended)
{
    Placed p = parsed();
    const EmuFrame current = OdfFrames::read(*p.skewed).frame;
    ASSERT_TRUE(OdfFrames::read(*p.skewed).skewed);
    EXPECT_FALSE(OdpFrameWriter::place(*p.skewed, current));
    EXPECT_TRUE(p.part.bytes() == kPlaceContent.toUtf8());

    EmuFrame moved(current.x() + 360000, current.y(), current.width(), current.height());
    EXPECT_TRUE(OdpFrameWriter::place(*p.skewed, moved));
    EXPECT_EQ(p.skewed->attribute(kOdfDrawNs, u"transform"),
              QStringLiteral("skewX (0.2) translate (1cm 1cm) translate (1cm 0cm)"));

    Placed q = parsed();
    EmuFrame grown(current.x(), current.y(), current.width() * 2, current.height());
    EXPECT_TRUE(OdpFrameWriter::place(*q.skewed, grown));
    const QString transform = *q.skewed->attribute(kOdfDrawNs, u"transform");
    EXPECT_TRUE(transform.startsWith(QStringLiteral("skewX (0.2) translate (1cm 1cm) translate (-"))) << transform.toStdString();
    EXPECT_TRUE(transform.contains(QStringLiteral(") scale (2 1) translate ("))) << transform.toStdString();
}

TEST(OdpFrameWriter, LinesTakeNewEndsAndDropTheirRoute)
{
    {
        Placed p = parsed();
        EXPECT_FALSE(OdpFrameWriter::place(*p.connector, EmuFrame(360000, 360000, 720000, 360000)));
        EXPECT_TRUE(p.connector->attribute(kOdfSvgNs, u"d")) << "an unchanged route stays";
    }
    Placed p = parsed();
    // Flipped horizontally: from the top-right corner to the bottom-left one.
    EXPECT_TRUE(OdpFrameWriter::place(*p.connector, EmuFrame(360000, 360000, 720000, 360000, 0, true)));
    EXPECT_EQ(p.connector->attribute(kOdfSvgNs, u"x1"), QStringLiteral("3cm"));
    EXPECT_EQ(p.connector->attribute(kOdfSvgNs, u"x2"), QStringLiteral("1cm"));
    EXPECT_FALSE(p.connector->attribute(kOdfSvgNs, u"d"));
    EXPECT_FALSE(p.connector->attribute(kOdfSvgNs, u"viewBox"));

    const std::pair<EmuFrame, std::array<int64_t, 4>> ends[] = {
        {EmuFrame(0, 0, 100, 50), {0, 0, 100, 50}},
        {EmuFrame(0, 0, 100, 50, 0, true), {100, 0, 0, 50}},
        {EmuFrame(0, 0, 100, 50, 0, false, true), {0, 50, 100, 0}},
        {EmuFrame(0, 0, 100, 0, 90), {50, -50, 50, 50}},
    };
    for (const auto& [frame, expected] : ends)
        EXPECT_EQ(OdpFrameWriter::lineEnds(frame), expected) << frame.toString().toStdString();
}

} // namespace odp_write_place_test
