/*
 * Compares the DrawingML that PptxWrite produces for lines, fills, crops, shadows and SVG pictures
 * with literal markup, then reads it back to see whether the model value survives. A fake
 * relationship source turns media ids into predictable relationship ids, and its counterpart turns
 * them back for the reader. The literal tables pin element order, rounding, clamping and left-out
 * defaults, and the read-back tests use values that those rules leave unchanged. Each written case
 * gets its own writer, so the log of requested pictures starts empty.
 */
#include "formats/pptx/pptx_appearance.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_write.h"

#include "model/objects/image_object.h"
#include "model/style/arrow_head.h"
#include "model/style/color.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/style/image_crop.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"

#include "xml_test_support.h"

#include <cmath>
#include <limits>
#include <map>

namespace pptx_write_fill_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::ArrowHead;
using pellavo::model::ArrowSize;
using pellavo::model::ArrowType;
using pellavo::model::ColorFill;
using pellavo::model::ColorStop;
using pellavo::model::Dash;
using pellavo::model::DashPreset;
using pellavo::model::Fill;
using pellavo::model::FixedColor;
using pellavo::model::GradientFill;
using pellavo::model::GradientKind;
using pellavo::model::ImageCrop;
using pellavo::model::ImageObject;
using pellavo::model::LineCap;
using pellavo::model::LineJoin;
using pellavo::model::NoFill;
using pellavo::model::ObjectBase;
using pellavo::model::OuterShadow;
using pellavo::model::PictureFill;
using pellavo::model::PictureFillMode;
using pellavo::model::Ref;
using pellavo::model::StrokeAlign;
using pellavo::model::StrokeProps;
using pellavo::model::ThemeColor;
using pellavo::model::ThemeColorRole;

namespace {

// Pictures get "rId" + the media id; media named "missing" get none.
class PictureIds final : public PptxWriteRefs {
public:
    // Media ids in the order the writer asked for them, refused ones included. Tests use it to
    // show that a picture is asked for once, or not at all.
    std::vector<QString> asked;

    // The markup tested here needs picture relationships only, so the other kinds of reference
    // answer with nothing.
    std::optional<QString> slide(const QString&) override { return std::nullopt; }
    std::optional<QString> image(const QString& mediaId) override
    {
        // Logged before the check below, so that a refused id still shows up in the list.
        asked.push_back(mediaId);
        if (mediaId.startsWith(u"missing"))
            return std::nullopt;
        return QStringLiteral("rId") + mediaId;
    }
    std::optional<QString> hyperlink(const QString&) override { return std::nullopt; }
    std::optional<PptxMediaIds> media(const QString&, bool) override { return std::nullopt; }
    std::optional<QString> chart(const pellavo::model::ChartObject&) override { return std::nullopt; }
    std::optional<QString> poster(bool) override { return std::nullopt; }
};

// What the reader resolves the ids above back to.
class PictureRelationships final : public PptxPictureSource {
public:
    // Undoes PictureIds::image by dropping the three characters "rId", so "rIdm1" gives back "m1".
    // An absent id or one without that prefix names no picture.
    std::optional<QString> pictureFor(std::optional<QStringView> id) override
    {
        if (!id || !id->startsWith(u"rId"))
            return std::nullopt;
        return id->mid(3).toString();
    }
    bool isExternalTarget(std::optional<QStringView>) const override { return false; }
    void recordExternalLink() override {}
};

// Lets a table expect "no element" as text. This keeps it apart from an element that is written
// but empty, such as "<a:ln/>".
QString textOf(const XElementPtr& element)
{
    return element ? element->toXmlString() : QStringLiteral("(nothing)");
}

// Joins the pairs as name=value in list order, for example "w=9525 cap=sq", so comparisons also
// cover the order of the attributes.
QString attributesOf(const XElement::AttributeList& attributes)
{
    QString text;
    for (const auto& [name, value] : attributes)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + name + "=" + value;
    return text;
}

// Members are initialised in the order they are declared, and write is built from the two above
// it. It must therefore stay last.
struct Writer {
    PptxNames names;
    PictureIds refs;
    PptxWrite write{names, refs};
};

// Written markup parsed back as a part would hold it, with a: and r: bound.
struct Written {
    // Owns the tree that element() points into, so a Written must outlive any use of that pointer.
    // A null element leaves the wrapper empty.
    XmlPart part;
    explicit Written(const XElementPtr& element)
        : part(parseText(QStringLiteral("<p:wrap xmlns:a=\"%1\" xmlns:p=\"%2\" xmlns:r=\"%3\">%4</p:wrap>")
                             .arg(PptxNamespaces::a, PptxNamespaces::p, PptxNamespaces::r,
                                  element ? element->toXmlString() : QString())))
    {
    }
    const XElement* element() const { return part.root()->firstElement(); }
};

Ref<FixedColor> red()
{
    return FixedColor::make(0xFF0000);
}

// Takes a plain function pointer, so the lambdas in the tables can capture nothing. In return, one
// expression can build a stroke with just the fields that a row is about.
StrokeProps strokeWith(void (*set)(StrokeProps&))
{
    StrokeProps stroke;
    set(stroke);
    return stroke;
}

} // namespace

// ---------------------------------------------------------------- lines

TEST(PptxWriteLine, WritesOnlyWhatTheStrokeSets)
{
    // A stroke with no field set gives no element, while a width set to 0 is a value and is
    // written. Widths are held to 0..20116800, so 30000000 comes out as the upper limit and -5 as
    // 0.
    const struct {
        StrokeProps stroke;
        const char* xml;
    } cases[] = {
        {StrokeProps{}, "(nothing)"},
        {strokeWith([](StrokeProps& s) { s.tailEnd = ArrowHead{ArrowType::triangle}; }),
         "<a:ln><a:tailEnd type=\"triangle\"/></a:ln>"},
        {strokeWith([](StrokeProps& s) { s.width = 30000000; }), "<a:ln w=\"20116800\"/>"},
        {strokeWith([](StrokeProps& s) { s.width = -5; }), "<a:ln w=\"0\"/>"},
        {strokeWith([](StrokeProps& s) { s.width = 0; }), "<a:ln w=\"0\"/>"},
        {strokeWith([](StrokeProps& s) { s.cap = LineCap::flat; }), "<a:ln cap=\"flat\"/>"},
        {strokeWith([](StrokeProps& s) { s.cap = LineCap::round; }), "<a:ln cap=\"rnd\"/>"},
        {strokeWith([](StrokeProps& s) { s.cap = LineCap::square; }), "<a:ln cap=\"sq\"/>"},
        {strokeWith([](StrokeProps& s) { s.alignment = StrokeAlign::center; }), "<a:ln algn=\"ctr\"/>"},
        {strokeWith([](StrokeProps& s) { s.alignment = StrokeAlign::inside; }), "<a:ln algn=\"in\"/>"},
        {strokeWith([](StrokeProps& s) { s.fill = NoFill::instance(); }), "<a:ln><a:noFill/></a:ln>"},
        // A set fill that cannot be written still makes a line of the other fields.
        {strokeWith([](StrokeProps& s) { s.fill = PictureFill::make("missing"); }), "<a:ln/>"},
        // Every field, in the schema's order however they were set.
        {strokeWith([](StrokeProps& s) {
             s.alignment = StrokeAlign::inside;
             // The second value is the arrow's width and the third its length, so large and small
             // become w="lg" and len="sm". The stealth head below leaves both at their default,
             // and neither is written.
             s.tailEnd = ArrowHead{ArrowType::oval, ArrowSize::large, ArrowSize::small};
             s.headEnd = ArrowHead{ArrowType::stealth};
             s.join = LineJoin::bevel;
             s.dash = Dash(DashPreset::sysDot);
             s.cap = LineCap::round;
             s.width = 12700;
             s.fill = ColorFill::make(red());
         }),
         "<a:ln w=\"12700\" cap=\"rnd\" algn=\"in\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
         "<a:prstDash val=\"sysDot\"/><a:bevel/><a:headEnd type=\"stealth\"/>"
         "<a:tailEnd type=\"oval\" w=\"lg\" len=\"sm\"/></a:ln>"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(textOf(w.write.line(c.stroke)), c.xml) << c.stroke.toString().toStdString();
    }
}

TEST(PptxWriteLine, AttributesAndChildrenServeCellBordersToo)
{
    // A cell border carries the same content as a line but under another element name, so the
    // attributes and the children can be had separately, without the a:ln around them.
    Writer w;
    StrokeProps border;
    border.width = 9525;
    border.cap = LineCap::square;
    border.fill = ColorFill::make(ThemeColor::make(ThemeColorRole::accent1));
    border.dash = Dash(DashPreset::dash);
    EXPECT_EQ(attributesOf(PptxWrite::lineAttributes(border)), "w=9525 cap=sq");
    // The fill must come before the dash, as it does inside a:ln.
    const auto children = w.write.lineChildren(border);
    ASSERT_EQ(children.size(), 2U);
    EXPECT_EQ(children[0]->toXmlString(), "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>");
    EXPECT_EQ(children[1]->toXmlString(), "<a:prstDash val=\"dash\"/>");
    // An unset stroke adds nothing in either list, so the caller can tell that there is no border
    // to write.
    EXPECT_TRUE(PptxWrite::lineAttributes(StrokeProps{}).empty());
    EXPECT_TRUE(w.write.lineChildren(StrokeProps{}).empty());
}

TEST(PptxWriteLine, DashesPresetOrCustomPairs)
{
    // Custom lengths are taken in pairs of dash and gap, and a last one without a partner is
    // dropped. {300000, 100000, 200000} therefore keeps one a:ds, and {400000} leaves an empty
    // a:custDash. A length of 0 within a pair is kept.
    const struct {
        Dash dash;
        const char* xml;
    } cases[] = {
        {Dash(DashPreset::solid), "<a:prstDash val=\"solid\"/>"},
        {Dash(DashPreset::dot), "<a:prstDash val=\"dot\"/>"},
        {Dash(DashPreset::dash), "<a:prstDash val=\"dash\"/>"},
        {Dash(DashPreset::dashDot), "<a:prstDash val=\"dashDot\"/>"},
        {Dash(DashPreset::longDash), "<a:prstDash val=\"lgDash\"/>"},
        {Dash(DashPreset::longDashDot), "<a:prstDash val=\"lgDashDot\"/>"},
        {Dash(DashPreset::longDashDotDot), "<a:prstDash val=\"lgDashDotDot\"/>"},
        {Dash(DashPreset::sysDot), "<a:prstDash val=\"sysDot\"/>"},
        {Dash(DashPreset::sysDash), "<a:prstDash val=\"sysDash\"/>"},
        {Dash(DashPreset::sysDashDot), "<a:prstDash val=\"sysDashDot\"/>"},
        {Dash(DashPreset::sysDashDotDot), "<a:prstDash val=\"sysDashDotDot\"/>"},
        {Dash::custom({300000, 100000, 200000}), "<a:custDash><a:ds d=\"300000\" sp=\"100000\"/></a:custDash>"},
        {Dash::custom({100000, 50000, 0, 250000}),
         "<a:custDash><a:ds d=\"100000\" sp=\"50000\"/><a:ds d=\"0\" sp=\"250000\"/></a:custDash>"},
        {Dash::custom({}), "<a:custDash/>"},
        {Dash::custom({400000}), "<a:custDash/>"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(textOf(w.write.dash(c.dash)), c.xml) << c.dash.toString().toStdString();
    }
    // A dash that names nothing draws solid.
    Dash blank;
    // With its preset cleared and no custom lengths given, the dash has neither form, and the
    // writer still has to produce a valid element.
    blank.preset.reset();
    Writer w;
    EXPECT_EQ(textOf(w.write.dash(blank)), "<a:prstDash val=\"solid\"/>");
}

TEST(PptxWriteLine, JoinsAndArrowEnds)
{
    Writer w;
    EXPECT_EQ(textOf(w.write.lineJoin(LineJoin::miter)), "<a:miter/>");
    EXPECT_EQ(textOf(w.write.lineJoin(LineJoin::round)), "<a:round/>");
    EXPECT_EQ(textOf(w.write.lineJoin(LineJoin::bevel)), "<a:bevel/>");

    // Medium is the size that goes unsaid, separately for width and length, so small with medium
    // writes only w="sm". The type is written even for "none", and the model's open arrow is
    // called "arrow" in the file.
    const struct {
        ArrowHead head;
        const char* xml;
    } cases[] = {
        {{ArrowType::open, ArrowSize::small, ArrowSize::medium}, "<a:headEnd type=\"arrow\" w=\"sm\"/>"},
        {{ArrowType::none}, "<a:headEnd type=\"none\"/>"},
        {{ArrowType::triangle, ArrowSize::medium, ArrowSize::large}, "<a:headEnd type=\"triangle\" len=\"lg\"/>"},
        {{ArrowType::stealth, ArrowSize::large, ArrowSize::large}, "<a:headEnd type=\"stealth\" w=\"lg\" len=\"lg\"/>"},
        {{ArrowType::diamond, ArrowSize::small, ArrowSize::small}, "<a:headEnd type=\"diamond\" w=\"sm\" len=\"sm\"/>"},
        {{ArrowType::oval}, "<a:headEnd type=\"oval\"/>"},
    };
    // The element name is passed in, so the same function can write either end of a line.
    for (const auto& c : cases)
        EXPECT_EQ(textOf(w.write.arrowEnd(u"headEnd", c.head)), c.xml) << c.head.toString().toStdString();
}

TEST(PptxWriteLine, EveryLineValueReadsBackTheSame)
{
    // Most strokes here set one field or a related pair, so a failure points to the value that did
    // not survive. The last one sets every field together.
    std::vector<StrokeProps> strokes;
    // Casts the counter to the enum, which requires the presets to be numbered from 0 without gaps
    // up to kDashPresetCount.
    for (int i = 0; i < pellavo::model::kDashPresetCount; ++i) {
        StrokeProps s;
        s.dash = Dash(DashPreset(i));
        strokes.push_back(s);
    }
    for (const auto cap : {LineCap::flat, LineCap::round, LineCap::square}) {
        StrokeProps s;
        s.cap = cap;
        strokes.push_back(s);
    }
    for (const auto join : {LineJoin::miter, LineJoin::round, LineJoin::bevel}) {
        StrokeProps s;
        s.join = join;
        strokes.push_back(s);
    }
    for (const auto type : {ArrowType::none, ArrowType::triangle, ArrowType::stealth, ArrowType::diamond,
                            ArrowType::oval, ArrowType::open})
        for (const auto size : {ArrowSize::small, ArrowSize::medium, ArrowSize::large}) {
            // The head varies its width with a fixed large length, the tail its length with a
            // fixed small width. A reader or writer that swapped the two would fail for some size.
            StrokeProps s;
            s.headEnd = ArrowHead{type, size, ArrowSize::large};
            s.tailEnd = ArrowHead{type, ArrowSize::small, size};
            strokes.push_back(s);
        }
    for (const auto align : {StrokeAlign::center, StrokeAlign::inside}) {
        StrokeProps s;
        s.alignment = align;
        // This is the widest line the writer lets through, so it has to come back unclamped.
        s.width = 20116800;
        strokes.push_back(s);
    }
    StrokeProps full;
    full.fill = ColorFill::make(FixedColor::make(0x123456, 0.35));
    full.width = 38100;
    // The number of lengths is even on purpose of the format: a last one without a partner would
    // not be written, and the stroke read back would differ.
    full.dash = Dash::custom({300000, 100000, 100000, 100000});
    full.cap = LineCap::round;
    full.join = LineJoin::round;
    full.headEnd = ArrowHead{ArrowType::open, ArrowSize::small, ArrowSize::large};
    full.tailEnd = ArrowHead{ArrowType::triangle};
    full.alignment = StrokeAlign::inside;
    strokes.push_back(full);

    PictureRelationships part;
    for (const auto& stroke : strokes) {
        Writer w;
        const Written written(w.write.line(stroke));
        // The reader gets the element by pointer, so written has to stay alive across this call.
        const auto read = readStroke(written.element(), &part);
        EXPECT_EQ(*read, stroke) << stroke.toString().toStdString() << " read as " << read->toString().toStdString();
    }
}

// ---------------------------------------------------------------- fills

TEST(PptxWriteFill, SolidGradientAndNone)
{
    const auto blue = FixedColor::make(0x0000FF);
    // Angles are written in 60000ths of a degree after being brought into one turn: -90 becomes
    // 270*60000 = 16200000, 360 becomes 0, and 45.5 gives 2730000. Positions count in 100000ths
    // and are rounded, so 0.123456 gives 12346. A radial centre is written as four insets, the
    // right and bottom ones being what remains to 1: a centre at 0.25, 1.2 gives r="75000" and
    // b="-20000". A gradient left without usable stops becomes a:noFill.
    const struct {
        Ref<Fill> fill;
        const char* xml;
    } cases[] = {
        {NoFill::instance(), "<a:noFill/>"},
        {ColorFill::make(FixedColor::make(0x00FF80, 0.5)),
         "<a:solidFill><a:srgbClr val=\"00FF80\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>"},
        {ColorFill::make(ThemeColor::make(ThemeColorRole::text1)),
         "<a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>"},
        // A single stop runs on to the end in its own colour.
        {GradientFill::make(GradientKind::linear, {{0.2, red()}}),
         "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"20000\"><a:srgbClr val=\"FF0000\"/></a:gs>"
         "<a:gs pos=\"100000\"><a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst>"
         "<a:lin ang=\"0\" scaled=\"0\"/></a:gradFill>"},
        {GradientFill::make(GradientKind::linear, {{0.0, red()}, {1.0, blue}}, -90),
         "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
         "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst>"
         "<a:lin ang=\"16200000\" scaled=\"0\"/></a:gradFill>"},
        {GradientFill::make(GradientKind::linear, {{0.0, red()}, {1.0, blue}}, 360),
         "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
         "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst>"
         "<a:lin ang=\"0\" scaled=\"0\"/></a:gradFill>"},
        // Positions are held to the gradient; NaN sits at its start.
        {GradientFill::make(GradientKind::linear,
                            {{-0.5, red()}, {std::numeric_limits<double>::quiet_NaN(), red()}, {0.123456, blue},
                             {1.5, blue}},
                            45.5),
         "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
         "<a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs pos=\"12346\"><a:srgbClr val=\"0000FF\"/></a:gs>"
         "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst>"
         "<a:lin ang=\"2730000\" scaled=\"0\"/></a:gradFill>"},
        {GradientFill::make(GradientKind::radial, {{0.0, red()}, {1.0, blue}}, 0, 0.5, 0.5),
         "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
         "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst><a:path path=\"circle\">"
         "<a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/></a:path></a:gradFill>"},
        // The centre is not clamped: the rectangle may reach outside the box.
        {GradientFill::make(GradientKind::radial, {{0.0, red()}, {1.0, blue}}, 0, 0.25, 1.2),
         "<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
         "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst><a:path path=\"circle\">"
         "<a:fillToRect l=\"25000\" t=\"120000\" r=\"75000\" b=\"-20000\"/></a:path></a:gradFill>"},
        {GradientFill::make(GradientKind::linear, {}), "<a:noFill/>"},
        // A stop without a colour has nothing to say.
        {GradientFill::make(GradientKind::radial, {{0.5, nullptr}}), "<a:noFill/>"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(textOf(w.write.fill(*c.fill)), c.xml) << c.fill->toString().toStdString();
    }
}

TEST(PptxWriteFill, PictureFillsNeedARelationshipId)
{
    // Without a relationship id there is nothing for r:embed to name, so the whole fill is left
    // out. Opacity is written only when it is below full, 0.4 as amt="40000". A crop holds left,
    // top, width and height, so {0.1, 0.0, 0.8, 1.0} leaves 1 - 0.1 - 0.8 = 0.1 on the right,
    // written as r="10000".
    const struct {
        Ref<Fill> fill;
        const char* xml;
    } cases[] = {
        {PictureFill::make("missing-1"), "(nothing)"},
        {PictureFill::make("m1"),
         "<a:blipFill rotWithShape=\"1\"><a:blip r:embed=\"rIdm1\"/><a:stretch><a:fillRect/></a:stretch></a:blipFill>"},
        {PictureFill::make("m2", PictureFillMode::tile, ImageCrop{0.1, 0.0, 0.8, 1.0}, 0.4),
         "<a:blipFill rotWithShape=\"1\"><a:blip r:embed=\"rIdm2\"><a:alphaModFix amt=\"40000\"/></a:blip>"
         "<a:srcRect l=\"10000\" r=\"10000\"/>"
         "<a:tile tx=\"0\" ty=\"0\" sx=\"100000\" sy=\"100000\" flip=\"none\" algn=\"tl\"/></a:blipFill>"},
        // Insets that all come to 0 write no source rectangle.
        {PictureFill::make("m3", PictureFillMode::stretch, ImageCrop{0.0, 0.0, 1.5, 1.0}, 0.0),
         "<a:blipFill rotWithShape=\"1\"><a:blip r:embed=\"rIdm3\"><a:alphaModFix amt=\"0\"/></a:blip>"
         "<a:stretch><a:fillRect/></a:stretch></a:blipFill>"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(textOf(w.write.fill(*c.fill)), c.xml) << c.fill->toString().toStdString();
        // The writer must ask for the picture exactly once, even when the id is refused. This
        // relies on the fresh Writer of each round and on each fill in the table naming a picture.
        EXPECT_EQ(w.refs.asked, std::vector<QString>{c.fill->mediaIds().front()});
    }
}

TEST(PptxWriteFill, FillsReadBackTheSame)
{
    using pellavo::model::ColorAdjustmentKind;
    // Adjustments form an ordered list, and the equality check after reading covers them along
    // with the role.
    const auto theme = ThemeColor::make(ThemeColorRole::accent2,
                                        {{ColorAdjustmentKind::lumMod, 75000}, {ColorAdjustmentKind::lumOff, 25000}});
    // The values here already have the form the writer would bring them to: angles from 0 up to
    // less than 360, positions from 0 to 1, and at least two stops in each gradient. Others, such
    // as an angle of -90, would come back changed and fail the comparison.
    const Ref<Fill> fills[] = {
        NoFill::instance(),
        ColorFill::make(red()),
        ColorFill::make(FixedColor::make(0xABCDEF, 0.25)),
        ColorFill::make(theme),
        GradientFill::make(GradientKind::linear, {{0.0, red()}, {0.35, theme}, {1.0, FixedColor::make(0x00FF00)}}, 0),
        GradientFill::make(GradientKind::linear, {{0.0, red()}, {1.0, theme}}, 270),
        GradientFill::make(GradientKind::linear, {{0.1, red()}, {0.9, theme}}, 123.45),
        GradientFill::make(GradientKind::radial, {{0.0, red()}, {1.0, theme}}, 0, 0.5, 0.5),
        GradientFill::make(GradientKind::radial, {{0.0, red()}, {1.0, theme}}, 0, 0.0, 1.0),
        GradientFill::make(GradientKind::radial, {{0.25, red()}, {0.75, theme}}, 0, 0.25, 0.75),
        PictureFill::make("m1"),
        PictureFill::make("m2", PictureFillMode::tile),
        PictureFill::make("m3", PictureFillMode::stretch, ImageCrop{0.1, 0.2, 0.6, 0.5}, 0.5),
        PictureFill::make("m4", PictureFillMode::tile, ImageCrop{0.0, 0.25, 1.0, 0.75}, 0.0),
    };
    PictureRelationships part;
    for (const auto& fill : fills) {
        Writer w;
        const Written written(w.write.fill(*fill));
        const auto read = readFill(written.element(), &part);
        // Must come before the comparison, which dereferences the result.
        ASSERT_TRUE(read) << fill->toString().toStdString();
        EXPECT_EQ(*read, *fill) << fill->toString().toStdString() << " read as " << read->toString().toStdString();
    }
}

TEST(PptxWriteFill, SingleStopReadsBackAsTwoOfOneColour)
{
    // The round trip is not exact for one stop. The writer adds a second at 1.0 in the same
    // colour, so what returns equals the two-stop gradient, not the one passed in.
    Writer w;
    PictureRelationships part;
    const Written written(w.write.fill(*GradientFill::make(GradientKind::linear, {{0.2, red()}}, 90)));
    const auto read = readFill(written.element(), &part);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, *GradientFill::make(GradientKind::linear, {{0.2, red()}, {1.0, red()}}, 90));
}

// ---------------------------------------------------------------- crops

TEST(PptxWriteFill, CropInsetsAreHeldToThePicture)
{
    // Left and top are held to 0..1 first, and the other two insets follow from the held values: a
    // left of -0.2 counts as 0, so r is 1 - 0 - 0.5 = 50000, not 70000. A height of -1 gives
    // b="50000", just what the top inset leaves. Insets are rounded to 100000ths, so 0.000004
    // vanishes while 0.000005 becomes 1, and those that come to 0 are left out. NaN counts as 0.
    const struct {
        ImageCrop crop;
        const char* attributes;
    } cases[] = {
        {ImageCrop::whole(), ""},
        {{0.1, 0.0, 0.8, 1.0}, "l=10000 r=10000"},
        {{0.0, 0.0, 1.5, 1.0}, ""},
        {{0.1, 0.2, 0.3, 0.4}, "l=10000 t=20000 r=60000 b=40000"},
        {{0.0, 0.0, 1.0, 0.5}, "b=50000"},
        {{-0.2, 1.3, 0.5, 0.5}, "t=100000 r=50000"},
        {{0.000004, 0.000005, 0.99999, 1.0}, "t=1 r=1"},
        {{0.5, 0.5, 0.75, -1.0}, "l=50000 t=50000 b=50000"},
        {{std::numeric_limits<double>::quiet_NaN(), 0.0, 0.5, 1.0}, "r=50000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attributesOf(PptxWrite::cropAttributes(c.crop)), c.attributes) << c.crop.toString().toStdString();
}

TEST(PptxWriteFill, CropsReadBackTheSame)
{
    // These crops lie inside the picture and their insets are whole 100000ths, so neither clamping
    // nor rounding alters them. The whole picture writes no attributes, so a bare a:srcRect has to
    // read back as uncropped.
    const ImageCrop crops[] = {
        ImageCrop::whole(),          {0.1, 0.0, 0.8, 1.0},   {0.1, 0.2, 0.3, 0.4},  {0.0, 0.0, 1.0, 0.5},
        {0.25, 0.25, 0.5, 0.5},      {0.5, 0.0, 0.5, 1.0},   {0.0, 0.99, 1.0, 0.01},
    };
    for (const auto& crop : crops) {
        const auto attributes = PptxWrite::cropAttributes(crop);
        Writer w;
        // cropAttributes gives only a list, so the element around it is made here for the reader
        // to look at.
        const Written written(w.names.a(u"srcRect", attributes));
        EXPECT_EQ(readSourceRect(written.element()), crop) << crop.toString().toStdString();
    }
}

// ---------------------------------------------------------------- shadows

TEST(PptxWriteEffects, OuterShadowByDistanceAndDirection)
{
    // Starts from a default OuterShadow and marks it visible, since a shadow that is not visible
    // is written as an empty list.
    const auto shadow = [](int64_t dx, int64_t dy, int64_t blur, Ref<pellavo::model::ColorValue> color) {
        OuterShadow s;
        s.visible = true;
        s.dx = dx;
        s.dy = dy;
        s.blur = blur;
        s.color = std::move(color);
        return s;
    };
    const auto black = FixedColor::make(0x000000, 0.35);
    // The offset becomes a length and an angle in 60000ths of a degree. For 38100, 38100 the
    // length is 38100 * 1.41421 = 53881.5, rounded to 53882, and 45 degrees give 2700000. For
    // -12700, -12700 the angle is 225 degrees, or 13500000. A distance, direction or blur of 0 is
    // left out, so a shadow without an offset carries only its blur.
    const struct {
        OuterShadow shadow;
        const char* xml;
    } cases[] = {
        {*OuterShadow::none(), "<a:effectLst/>"},
        {shadow(38100, 38100, 0, black),
         "<a:effectLst><a:outerShdw dist=\"53882\" dir=\"2700000\" algn=\"ctr\" rotWithShape=\"0\">"
         "<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst>"},
        {shadow(0, 0, 50800, black),
         "<a:effectLst><a:outerShdw blurRad=\"50800\" algn=\"ctr\" rotWithShape=\"0\">"
         "<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst>"},
        // Straight right has direction 0, which is left unsaid.
        {shadow(25400, 0, 0, red()),
         "<a:effectLst><a:outerShdw dist=\"25400\" algn=\"ctr\" rotWithShape=\"0\"><a:srgbClr val=\"FF0000\"/>"
         "</a:outerShdw></a:effectLst>"},
        // Up and to the left turns clockwise from the x axis, y growing downwards.
        {shadow(-12700, -12700, 12700, ThemeColor::make(ThemeColorRole::dark1)),
         "<a:effectLst><a:outerShdw blurRad=\"12700\" dist=\"17961\" dir=\"13500000\" algn=\"ctr\" "
         "rotWithShape=\"0\"><a:schemeClr val=\"dk1\"/></a:outerShdw></a:effectLst>"},
        // A negative blur would make the part invalid; a shadow without a colour is black.
        {shadow(0, 10000, -5, nullptr),
         "<a:effectLst><a:outerShdw dist=\"10000\" dir=\"5400000\" algn=\"ctr\" rotWithShape=\"0\">"
         "<a:srgbClr val=\"000000\"/></a:outerShdw></a:effectLst>"},
    };
    for (const auto& c : cases) {
        Writer w;
        EXPECT_EQ(textOf(w.write.effects(c.shadow)), c.xml) << c.shadow.toString().toStdString();
    }
}

TEST(PptxWriteEffects, ShadowsReadBackTheSame)
{
    // The file holds a rounded distance and angle, from which the reader has to recover the exact
    // whole offsets. The rows cover both axes, three of the diagonals, one uneven slope, and a
    // shadow with neither offset nor blur that must still come back visible.
    const struct {
        int64_t dx;
        int64_t dy;
        int64_t blur;
    } offsets[] = {
        {38100, 38100, 50800}, {0, 0, 0},      {25400, 0, 0},      {0, 25400, 12700}, {-25400, 0, 0},
        {0, -50800, 0},        {12700, -12700, 0}, {-38100, 38100, 63500}, {914400, 457200, 0},
    };
    for (const auto& o : offsets) {
        OuterShadow shadow;
        shadow.visible = true;
        shadow.dx = o.dx;
        shadow.dy = o.dy;
        shadow.blur = o.blur;
        shadow.color = FixedColor::make(0x202020, 0.6);
        Writer w;
        const Written written(w.write.effects(shadow));
        const auto read = readShadow(written.element());
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, shadow) << shadow.toString().toStdString() << " read as " << read->toString().toStdString();
    }
    // The empty list switches an inherited shadow off.
    Writer w;
    // Reading the empty list must give a shadow object with visible off, not a null result. Null
    // would mean that nothing was said, and the inherited shadow would stay.
    const Written off(w.write.effects(*OuterShadow::none()));
    const auto read = readShadow(off.element());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->visible);
}

// ---------------------------------------------------------------- SVG pictures

TEST(PptxWriteFill, SvgVersionOfAPictureIsABlipExtension)
{
    // Builds the same picture each time and varies only the optional SVG media id. The picture's
    // own id is "png1", which must not turn up among the ids asked for.
    const auto image = [](std::optional<QString> svg) {
        return ImageObject(QStringLiteral("o1"), ObjectBase{.parentId = QStringLiteral("s1"), .frame = std::nullopt},
                           QStringLiteral("png1"), ImageCrop::whole(), nullptr, 0.0, 0.0, false, std::move(svg));
    };
    Writer w;
    EXPECT_EQ(textOf(w.write.svgBlipExtension(image(std::nullopt))), "(nothing)");
    // A picture without an SVG version must not cause a request, since asking may create a
    // relationship that nothing uses.
    EXPECT_TRUE(w.refs.asked.empty());
    // When the id is refused the whole extension is dropped, not just its r:embed attribute.
    EXPECT_EQ(textOf(w.write.svgBlipExtension(image(QStringLiteral("missing-svg")))), "(nothing)");
    EXPECT_EQ(textOf(w.write.svgBlipExtension(image(QStringLiteral("svg1")))),
              "<a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip "
              "xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\" r:embed=\"rIdsvg1\"/>"
              "</a:ext></a:extLst>");
    // One request for each call that had an SVG id, in call order, the refused one included.
    EXPECT_EQ(w.refs.asked, (std::vector<QString>{"missing-svg", "svg1"}));

    // Parsed back, the element is in the SVG namespace whatever prefixes the part uses.
    const Written written(w.write.svgBlipExtension(image(QStringLiteral("svg1"))));
    const XElement* svgBlip = nullptr;
    // The blip extension is nested below a:extLst and a:ext, so the search covers all descendants
    // and matches by namespace and local name, not by prefix.
    for (const XElement* e : written.element()->descendants())
        if (e->isNamed(PptxNamespaces::asvg, u"svgBlip"))
            svgBlip = e;
    ASSERT_TRUE(svgBlip);
    EXPECT_EQ(svgBlip->relationshipAttr(u"embed"), QStringLiteral("rIdsvg1"));
}

TEST(PptxWriteFill, ElementsAreNamedThroughThePartsPrefixes)
{
    // This part binds the drawing namespace to "d" and the relationship namespace to "rel", so any
    // "a:" or "r:" fixed in the writer would show up in the expected text.
    auto part = parseText(QStringLiteral("<p:sld xmlns:p=\"%1\" xmlns:d=\"%2\" xmlns:rel=\"%3\"/>")
                              .arg(PptxNamespaces::p, PptxNamespaces::a, PptxNamespaces::r));
    // Built from the part's root, which is where it finds the prefixes to use. The default-built
    // names in Writer give the usual "a" and "r".
    PptxNames names(part.root());
    PictureIds refs;
    PptxWrite write(names, refs);
    StrokeProps stroke;
    stroke.fill = PictureFill::make("m1");
    stroke.join = LineJoin::miter;
    EXPECT_EQ(textOf(write.line(stroke)),
              "<d:ln><d:blipFill rotWithShape=\"1\"><d:blip rel:embed=\"rIdm1\"/><d:stretch><d:fillRect/></d:stretch>"
              "</d:blipFill><d:miter/></d:ln>");
    // Both prefixes are already declared on the root, so creating elements for this part must
    // leave the part itself unmodified.
    EXPECT_FALSE(part.changed());
}

} // namespace pptx_write_fill_test
