// Guides from the snap lines an ODP file keeps in settings.xml.
#include "formats/odp/odp_guides.h"
#include "formats/odp/read/odp_reader.h"
#include "formats/tests/odp_deck_fixture.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

#include <gtest/gtest.h>

namespace odp_guides_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace model = pellavo::model;

namespace {

// The size is in EMU, 360000 to the centimetre: 28 × 360000 = 10080000 and 15.75 × 360000 =
// 5670000.
const model::SlideSize kSlide{10080000, 5670000}; // 28 cm × 15.75 cm

QByteArray settingsWith(const QByteArray& items)
{
    return R"~(<?xml version="1.0" encoding="UTF-8"?><office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0"><office:settings><config:config-item-set config:name="ooo:view-settings">)~"
        + items + "</config:config-item-set></office:settings></office:document-settings>";
}

} // namespace

TEST(OdpGuides, SnapLinesBecomeGuides)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<model::SlideGuide> guides;
    };
    QString forty;
    // The lines run from V0 to V3900, well inside the slide, so only a cap on their number can
    // drop any. The first 32 are expected, the last at 31 × 36000 = 1116000.
    for (int i = 0; i < 40; ++i)
        forty += QStringLiteral("V") + QString::number(i * 100);
    std::vector<model::SlideGuide> first32;
    for (int i = 0; i < 32; ++i)
        first32.push_back({true, int64_t(i) * 36000});
    // One unit is a hundredth of a millimetre, 360 EMU, and true marks a vertical line. V28000
    // gives 10080000, exactly the edge, and stays; V28001 gives 10080360 and goes. A dropped entry
    // doesn't stop the ones after it, as H10 shows. In the cut case V10 ends at character 19999
    // and the digits of V20 start at 20001, so the text must end between them.
    const Case cases[] = {
        {"lines, a point and a negative one", "V1000H2000P300,400V-5", {{true, 360000}, {false, 720000}}},
        {"on the edge stays, beyond goes", "V28000H15750V28001H15751x junk", {{true, 10080000}, {false, 5670000}}},
        {"forty vertical", forty, first32},
        {"too long a number", "V99999999999999999999999H10", {{false, 3600}}},
        {"cut at the limit", QString(19996, u' ') + QStringLiteral("V10V20"), {{true, 3600}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OdpGuides::parse(c.text, kSlide), c.guides);
    }
}

TEST(OdpGuides, TheDeckTakesThemFromSettings)
{
    const QByteArray styles = odpStyles(
        R"~(<style:master-page style:name="A" style:page-layout-name="P"/>)~", {},
        R"~(<style:page-layout style:name="P"><style:page-layout-properties fo:page-width="28cm" fo:page-height="15.75cm"/></style:page-layout>)~");
    // Empty settings leave settings.xml out of the package altogether. The deduced return type is
    // a value, so the guides outlive the local document.
    const auto guidesOf = [&styles](const QByteArray& settings) {
        FileSpecs more;
        if (!settings.isEmpty())
            more.push_back({QStringLiteral("settings.xml"), settings});
        Package package = openPackage(odpPackage(odpContent("<draw:page/>"), styles, {}, more));
        const OdpDocument document = OdpReader::read(package);
        return document.presentation.find<model::DocumentRoot>(QStringLiteral("doc"))->guides();
    };
    const std::vector<model::SlideGuide> expected{{true, 360000}};
    // The H5 under another item name must not turn into a guide.
    EXPECT_EQ(guidesOf(settingsWith(R"~(<config:config-item config:name="Other" config:type="string">H5</config:config-item><config:config-item config:name="SnapLinesDrawing" config:type="string">V1000</config:config-item>)~")),
              expected);
    // The item name has to match in full: SnapLines alone gives nothing.
    EXPECT_TRUE(guidesOf(settingsWith(R"~(<config:config-item config:name="SnapLines" config:type="string">V1000</config:config-item>)~")).empty());
    EXPECT_TRUE(guidesOf({}).empty());
}

} // namespace odp_guides_test
