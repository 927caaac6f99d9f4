#include "formats/pptx/pptx_appearance.h"

#include "formats/pptx/pptx_xml.h"
#include "model/style/dash.h"

#include "xml_test_support.h"

#include <map>

namespace pptx_appearance_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::AppearanceProps;
using pellavo::model::ArrowHead;
using pellavo::model::ArrowSize;
using pellavo::model::ArrowType;
using pellavo::model::ColorFill;
using pellavo::model::ColorValue;
using pellavo::model::Dash;
using pellavo::model::DashPreset;
using pellavo::model::Fill;
using pellavo::model::FixedColor;
using pellavo::model::GradientFill;
using pellavo::model::GradientKind;
using pellavo::model::ImageCrop;
using pellavo::model::LineCap;
using pellavo::model::LineJoin;
using pellavo::model::NoFill;
using pellavo::model::OuterShadow;
using pellavo::model::PictureFill;
using pellavo::model::PictureFillMode;
using pellavo::model::Ref;
using pellavo::model::StrokeAlign;
using pellavo::model::StrokeProps;
using pellavo::model::ThemeColor;
using pellavo::model::ThemeColorRole;

namespace {

// Markup inside a wrapper that binds a:, p: and r:; the part stays alive with it.
struct Markup {
    XmlPart part;
    explicit Markup(const QString& markup)
        : part(parseText(QStringLiteral("<p:wrap xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                        "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                        "relationships\">%1</p:wrap>")
                             .arg(markup)))
    {
    }
    const XElement* element() const { return part.root()->firstElement(); }
};

// Relationships of a part: id to media id, or to an external target.
class FakePart final : public PptxPictureSource {
public:
    std::map<QString, QString> media;
    std::map<QString, bool> external;
    int externalLinks = 0;

    std::optional<QString> pictureFor(std::optional<QStringView> id) override
    {
        if (!id)
            return std::nullopt;
        const auto found = media.find(id->toString());
        if (found == media.end())
            return std::nullopt;
        return found->second;
    }
    bool isExternalTarget(std::optional<QStringView> id) const override
    {
        return id && external.contains(id->toString());
    }
    void recordExternalLink() override { ++externalLinks; }
};

std::optional<int32_t> rgbOf(const Ref<ColorValue>& c)
{
    if (!c || !c->isFixed())
        return std::nullopt;
    return static_cast<int32_t>(c->as<FixedColor>().rgb);
}

std::optional<int32_t> fillRgb(const Ref<Fill>& fill)
{
    if (!fill || !fill->is<ColorFill>())
        return std::nullopt;
    return rgbOf(fill->as<ColorFill>().color);
}

Ref<Fill> fillOfMarkup(const QString& markup, PptxPictureSource* part = nullptr)
{
    Markup m(markup);
    return readFill(m.element(), part);
}

// A theme format scheme with three fill styles (red, phClr, green), two line
// styles (the second coloured phClr, the first without a fill), one effect style
// with a shadow and two background fill styles (blue, phClr).
const QString kFormatScheme = QStringLiteral(
    "<a:fmtScheme>"
    "<a:fillStyleLst>"
    "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
    "</a:fillStyleLst>"
    "<a:lnStyleLst>"
    "<a:ln w=\"9525\" cap=\"rnd\"><a:prstDash val=\"dash\"/></a:ln>"
    "<a:ln w=\"25400\"><a:solidFill><a:schemeClr val=\"phClr\"><a:shade val=\"50000\"/></a:schemeClr></a:solidFill></a:ln>"
    "</a:lnStyleLst>"
    "<a:effectStyleLst>"
    "<a:effectStyle><a:effectLst><a:outerShdw dist=\"38100\" dir=\"5400000\" blurRad=\"40000\">"
    "<a:schemeClr val=\"phClr\"/></a:outerShdw></a:effectLst></a:effectStyle>"
    "<a:effectStyle><a:effectLst/></a:effectStyle>"
    "</a:effectStyleLst>"
    "<a:bgFillStyleLst>"
    "<a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "</a:bgFillStyleLst>"
    "</a:fmtScheme>");

struct Theme {
    Markup markup{kFormatScheme};
    FakePart part;
    PptxStyleLists styles = PptxStyleLists::fromFormatScheme(markup.element(), &part);
};

} // namespace

TEST(PptxFill, FillElementsReadAsTheirModelFills)
{
    EXPECT_TRUE(fillOfMarkup(QStringLiteral("<a:noFill/>"))->is<NoFill>());
    EXPECT_EQ(fillRgb(fillOfMarkup(QStringLiteral("<a:solidFill><a:srgbClr val=\"123456\"/></a:solidFill>"))),
              0x123456);
    // No colour child states no fill at all, which is not the same as NoFill.
    EXPECT_EQ(fillOfMarkup(QStringLiteral("<a:solidFill/>")), nullptr);
    EXPECT_EQ(fillOfMarkup(QStringLiteral("<a:unknownFill/>")), nullptr);
    // Scheme colours stay theme colours.
    auto theme = fillOfMarkup(QStringLiteral("<a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill>"));
    ASSERT_TRUE(theme && theme->is<ColorFill>());
    ASSERT_TRUE(theme->as<ColorFill>().color->isTheme());
    EXPECT_EQ(theme->as<ColorFill>().color->as<ThemeColor>().role, ThemeColorRole::accent2);
}

TEST(PptxFill, FillChildPicksTheFirstFillElementAndGroupFillPassesThrough)
{
    Markup m(QStringLiteral("<p:spPr><a:xfrm/><a:prstGeom/><a:grpFill/><a:solidFill><a:srgbClr val=\"FF0000\"/>"
                            "</a:solidFill></p:spPr>"));
    const XElement* child = fillChild(m.element());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->localName(), u"grpFill");
    const auto group = ColorFill::make(FixedColor::make(0x00FF00));
    EXPECT_EQ(fillOf(m.element(), nullptr, group), group);
    EXPECT_EQ(fillOf(m.element(), nullptr), nullptr);
    EXPECT_EQ(fillChild(nullptr), nullptr);
}

TEST(PptxFill, PhClrTakesThePlaceholderColour)
{
    Markup m(QStringLiteral("<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"));
    EXPECT_EQ(readFill(m.element(), nullptr), nullptr);
    EXPECT_EQ(fillRgb(readFill(m.element(), nullptr, nullptr, FixedColor::make(0xABCDEF))), 0xABCDEF);
}

TEST(PptxFill, GradientStopsAreSortedAndColourlessStopsDropped)
{
    auto fill = fillOfMarkup(QStringLiteral(
        "<a:gradFill><a:gsLst>"
        "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs>"
        "<a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
        "<a:gs pos=\"30000\"/>"
        "<a:gs pos=\"50000\"><a:srgbClr val=\"00FF00\"/></a:gs>"
        "<a:gs pos=\"150000\"><a:srgbClr val=\"FFFFFF\"/></a:gs>"
        "</a:gsLst><a:lin ang=\"5400000\" scaled=\"1\"/></a:gradFill>"));
    ASSERT_TRUE(fill && fill->is<GradientFill>());
    const auto& g = fill->as<GradientFill>();
    EXPECT_EQ(g.gradientKind, GradientKind::linear);
    ASSERT_EQ(g.stops.size(), 4u);
    EXPECT_EQ(g.stops[0].position, 0.0);
    EXPECT_EQ(rgbOf(g.stops[0].color), 0xFF0000);
    EXPECT_EQ(g.stops[1].position, 0.5);
    EXPECT_EQ(g.stops[2].position, 1.0);
    EXPECT_EQ(rgbOf(g.stops[2].color), 0x0000FF);
    EXPECT_EQ(g.stops[3].position, 1.0); // 150 % clamps to the end
    EXPECT_DOUBLE_EQ(g.angle, 90.0);
    EXPECT_EQ(g.centerX, 0.5);
    EXPECT_EQ(g.centerY, 0.5);

    EXPECT_EQ(fillOfMarkup(QStringLiteral("<a:gradFill><a:gsLst><a:gs pos=\"0\"/></a:gsLst></a:gradFill>")),
              nullptr);
}

TEST(PptxFill, GradientAnglesWrapIntoAFullTurn)
{
    auto fill = fillOfMarkup(QStringLiteral("<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"000000\"/>"
                                            "</a:gs></a:gsLst><a:lin ang=\"-5400000\"/></a:gradFill>"));
    ASSERT_TRUE(fill && fill->is<GradientFill>());
    EXPECT_DOUBLE_EQ(fill->as<GradientFill>().angle, 270.0);
}

TEST(PptxFill, PathGradientsBecomeRadialAroundTheirFillRectangle)
{
    struct Case {
        QString rect;
        double cx;
        double cy;
    };
    const Case cases[] = {
        {QStringLiteral("<a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/>"), 0.5, 0.5},
        {QStringLiteral("<a:fillToRect l=\"100000\" r=\"0\"/>"), 1.0, 0.5},
        {QStringLiteral("<a:fillToRect t=\"100000\" b=\"-100000\"/>"), 0.5, 1.0}, // clamped
        {QString(), 0.5, 0.5},
    };
    for (const auto& c : cases) {
        auto fill = fillOfMarkup(QStringLiteral("<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"000000\"/>"
                                                "</a:gs></a:gsLst><a:path path=\"rect\">%1</a:path>"
                                                "<a:lin ang=\"5400000\"/></a:gradFill>")
                                     .arg(c.rect));
        ASSERT_TRUE(fill && fill->is<GradientFill>()) << c.rect.toStdString();
        const auto& g = fill->as<GradientFill>();
        EXPECT_EQ(g.gradientKind, GradientKind::radial);
        EXPECT_EQ(g.angle, 0.0);
        EXPECT_DOUBLE_EQ(g.centerX, c.cx) << c.rect.toStdString();
        EXPECT_DOUBLE_EQ(g.centerY, c.cy) << c.rect.toStdString();
    }
}

// A pattern is drawn as the colour it shows from a distance: its two colours
// mixed by the share of the preset's cell each covers, alphas included, so a
// thin hatch on a clear ground is a light veil, not a block of its lines' colour.
TEST(PptxFill, PatternsShowTheirColoursMixedByTheShareEachCovers)
{
    const QString red = QStringLiteral("<a:srgbClr val=\"FF0000\"/>");
    const QString blue = QStringLiteral("<a:srgbClr val=\"0000FF\"/>");
    const QString clear = QStringLiteral("<a:srgbClr val=\"FFFFFF\"><a:alpha val=\"0\"/></a:srgbClr>");
    const QString accent = QStringLiteral("<a:schemeClr val=\"accent1\"/>");
    const QString background = QStringLiteral("<a:schemeClr val=\"bg1\"/>");
    struct Case {
        const char* preset; // null: no prst
        QString fg;         // empty: no fgClr
        QString bg;         // empty: no bgClr
        const char* color;  // null: no fill
    };
    const Case cases[] = {
        {"pct5", red, blue, "FixedColor(#0d00f2)"},
        {"pct50", red, blue, "FixedColor(#800080)"},
        {"pct90", red, blue, "FixedColor(#e6001a)"},
        {"dkHorz", red, blue, "FixedColor(#800080)"},      // two lines of every four
        {"horz", red, blue, "FixedColor(#2000df)"},        // one line of eight
        {"wdUpDiag", QStringLiteral("<a:srgbClr val=\"000000\"/>"), clear, "FixedColor(#000000, 0.375)"},
        {"horz", red, QStringLiteral("<a:srgbClr val=\"0000FF\"><a:alpha val=\"50000\"/></a:srgbClr>"),
         "FixedColor(#3900c6, 0.5625)"},
        {"pct5", red, QString(), "FixedColor(#ff0000)"},   // one colour given: that one
        {"dkHorz", QString(), blue, "FixedColor(#0000ff)"},
        {"pct", red, blue, "FixedColor(#ff0000)"},         // no preset the format knows: the foreground
        {nullptr, red, blue, "FixedColor(#ff0000)"},
        {"pct99999999999999999999", red, blue, "FixedColor(#ff0000)"},
        {"dkHorz", QString(), QString(), nullptr},
        // Theme colours mix where the other colour is clear, else the larger share stands.
        {"wdUpDiag", accent, clear, "ThemeColor(accent1, [alphaMod(37500)])"},
        {"ltDnDiag", accent, background, "ThemeColor(background1)"},
        {"dkDnDiag", accent, background, "ThemeColor(accent1)"},
    };
    for (const auto& c : cases) {
        QString markup = c.preset ? QStringLiteral("<a:pattFill prst=\"%1\">").arg(QString::fromLatin1(c.preset))
                                  : QStringLiteral("<a:pattFill>");
        if (!c.fg.isEmpty())
            markup += QStringLiteral("<a:fgClr>") + c.fg + QStringLiteral("</a:fgClr>");
        if (!c.bg.isEmpty())
            markup += QStringLiteral("<a:bgClr>") + c.bg + QStringLiteral("</a:bgClr>");
        markup += QStringLiteral("</a:pattFill>");
        const auto fill = fillOfMarkup(markup);
        if (!c.color) {
            EXPECT_EQ(fill, nullptr) << markup.toStdString();
            continue;
        }
        ASSERT_TRUE(fill && fill->is<ColorFill>()) << markup.toStdString();
        EXPECT_EQ(fill->as<ColorFill>().color->toString(), QString::fromLatin1(c.color)) << markup.toStdString();
    }
}

TEST(PptxFill, PictureFillsResolveTheirBlipAndReadCropModeAndOpacity)
{
    FakePart part;
    part.media[QStringLiteral("rId2")] = QStringLiteral("media-7");
    auto fill = fillOfMarkup(QStringLiteral("<a:blipFill><a:blip r:embed=\"rId2\"><a:alphaModFix amt=\"40000\"/>"
                                            "</a:blip><a:srcRect l=\"10000\" t=\"20000\" r=\"30000\" b=\"-5000\"/>"
                                            "<a:tile/></a:blipFill>"),
                             &part);
    ASSERT_TRUE(fill && fill->is<PictureFill>());
    const auto& p = fill->as<PictureFill>();
    EXPECT_EQ(p.mediaId, QStringLiteral("media-7"));
    EXPECT_EQ(p.mode, PictureFillMode::tile);
    EXPECT_DOUBLE_EQ(p.alpha, 0.4);
    EXPECT_EQ(p.crop, ImageCrop::fromInsets(10000, 20000, 30000, 0));

    auto plain = fillOfMarkup(QStringLiteral("<a:blipFill><a:blip r:embed=\"rId2\"/><a:stretch/></a:blipFill>"),
                              &part);
    ASSERT_TRUE(plain && plain->is<PictureFill>());
    EXPECT_EQ(plain->as<PictureFill>().mode, PictureFillMode::stretch);
    EXPECT_EQ(plain->as<PictureFill>().alpha, 1.0);
    EXPECT_EQ(plain->as<PictureFill>().crop, ImageCrop::whole());
    EXPECT_EQ(part.externalLinks, 0);
}

TEST(PptxFill, LinkedPicturesAreReportedAndGiveNoFill)
{
    FakePart part;
    part.external[QStringLiteral("rId9")] = true;
    EXPECT_EQ(fillOfMarkup(QStringLiteral("<a:blipFill><a:blip r:link=\"rId3\"/></a:blipFill>"), &part), nullptr);
    EXPECT_EQ(part.externalLinks, 1);
    EXPECT_EQ(fillOfMarkup(QStringLiteral("<a:blipFill><a:blip r:embed=\"rId9\"/></a:blipFill>"), &part), nullptr);
    EXPECT_EQ(part.externalLinks, 2);
    // A picture that simply cannot be imported is not a link.
    EXPECT_EQ(fillOfMarkup(QStringLiteral("<a:blipFill><a:blip r:embed=\"rId4\"/></a:blipFill>"), &part), nullptr);
    EXPECT_EQ(part.externalLinks, 2);
}

TEST(PptxFill, SourceRectanglesClampAndGiveWholePictureWhenNothingRemains)
{
    EXPECT_EQ(readSourceRect(nullptr), ImageCrop::whole());
    Markup over(QStringLiteral("<a:srcRect l=\"60000\" r=\"50000\"/>"));
    EXPECT_EQ(readSourceRect(over.element()), ImageCrop::whole());
    Markup negative(QStringLiteral("<a:srcRect l=\"-10000\" r=\"20000\"/>"));
    const auto crop = readSourceRect(negative.element());
    EXPECT_DOUBLE_EQ(crop.left, 0.0);
    EXPECT_DOUBLE_EQ(crop.width, 0.8);
    EXPECT_DOUBLE_EQ(crop.height, 1.0);
}

TEST(PptxStroke, LineReadsEveryProperty)
{
    Markup m(QStringLiteral("<a:ln w=\"12700\" cap=\"sq\" algn=\"in\" cmpd=\"dbl\">"
                            "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>"
                            "<a:prstDash val=\"lgDashDot\"/><a:bevel/>"
                            "<a:headEnd type=\"arrow\" w=\"lg\" len=\"sm\"/><a:tailEnd type=\"bogus\" w=\"huge\"/>"
                            "</a:ln>"));
    const auto stroke = readStroke(m.element(), nullptr);
    EXPECT_EQ(fillRgb(stroke->fill), 0x00FF00);
    EXPECT_EQ(stroke->width, 12700);
    EXPECT_EQ(stroke->dash, Dash(DashPreset::longDashDot));
    EXPECT_EQ(stroke->cap, LineCap::square);
    EXPECT_EQ(stroke->join, LineJoin::bevel);
    EXPECT_EQ(stroke->alignment, StrokeAlign::inside);
    EXPECT_EQ(stroke->headEnd, (ArrowHead{ArrowType::open, ArrowSize::large, ArrowSize::small}));
    EXPECT_EQ(stroke->tailEnd, (ArrowHead{ArrowType::none, ArrowSize::medium, ArrowSize::medium}));
}

TEST(PptxStroke, AbsentLineIsTheSharedEmptyStroke)
{
    EXPECT_EQ(readStroke(nullptr, nullptr), StrokeProps::empty());
    Markup m(QStringLiteral("<a:ln cap=\"odd\" algn=\"x\"/>"));
    EXPECT_TRUE(readStroke(m.element(), nullptr)->isEmpty());
}

TEST(PptxStroke, DashesPresetWinsUnknownIsSolidCustomIsFlattened)
{
    struct Case {
        QString inner;
        std::optional<Dash> dash;
    };
    const Case cases[] = {
        {QStringLiteral("<a:prstDash val=\"dash\"/><a:custDash><a:ds d=\"1\" sp=\"2\"/></a:custDash>"),
         Dash(DashPreset::dash)},
        {QStringLiteral("<a:custDash><a:ds d=\"1\" sp=\"2\"/></a:custDash><a:prstDash val=\"dot\"/>"),
         Dash(DashPreset::dot)},
        {QStringLiteral("<a:prstDash val=\"wavy\"/>"), Dash(DashPreset::solid)},
        {QStringLiteral("<a:prstDash/>"), Dash(DashPreset::solid)},
        {QStringLiteral("<a:custDash><a:ds d=\"300000\" sp=\"100000\"/><a:ds d=\"-5\" sp=\"200000000\"/>"
                        "<a:ds sp=\"50%\"/></a:custDash>"),
         Dash::custom({300000, 100000, 0, 100000000, 0, 50000})},
        {QStringLiteral("<a:custDash/>"), Dash(DashPreset::solid)},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        Markup m(QStringLiteral("<a:ln w=\"1\">%1</a:ln>").arg(c.inner));
        EXPECT_EQ(readStroke(m.element(), nullptr)->dash, c.dash) << c.inner.toStdString();
    }
}

TEST(PptxStroke, JoinPrefersRoundThenBevelThenMiter)
{
    Markup both(QStringLiteral("<a:ln><a:miter lim=\"800000\"/><a:round/></a:ln>"));
    EXPECT_EQ(readStroke(both.element(), nullptr)->join, LineJoin::round);
    Markup miter(QStringLiteral("<a:ln><a:miter/></a:ln>"));
    EXPECT_EQ(readStroke(miter.element(), nullptr)->join, LineJoin::miter);
}

TEST(PptxStroke, GroupFillInsideALineGivesNoFill)
{
    Markup m(QStringLiteral("<a:ln w=\"100\"><a:grpFill/></a:ln>"));
    EXPECT_EQ(readStroke(m.element(), nullptr)->fill, nullptr);
}

TEST(PptxShadow, OffsetsFollowDistanceAndDirection)
{
    struct Case {
        const char16_t* dist;
        const char16_t* dir;
        int64_t dx;
        int64_t dy;
    };
    const Case cases[] = {
        {u"38100", u"2700000", 26941, 26941},
        {u"38100", u"5400000", 0, 38100},
        {u"38100", u"0", 38100, 0},
        {u"38100", u"10800000", -38100, 0},
        {u"38100", u"8100000", -26941, 26941}, // halves away from zero on both signs
        {u"-500", u"2700000", 0, 0},           // negative distances count as 0
    };
    for (const auto& c : cases) {
        Markup m(QStringLiteral("<a:effectLst><a:outerShdw dist=\"%1\" dir=\"%2\" blurRad=\"50800\">"
                                "<a:srgbClr val=\"112233\"/></a:outerShdw></a:effectLst>")
                     .arg(QString::fromUtf16(c.dist), QString::fromUtf16(c.dir)));
        const auto shadow = readShadow(m.element());
        ASSERT_NE(shadow, nullptr);
        EXPECT_TRUE(shadow->visible);
        EXPECT_EQ(shadow->dx, c.dx) << QString::fromUtf16(c.dir).toStdString();
        EXPECT_EQ(shadow->dy, c.dy) << QString::fromUtf16(c.dir).toStdString();
        EXPECT_EQ(shadow->blur, 50800);
        EXPECT_EQ(rgbOf(shadow->color), 0x112233);
    }
}

TEST(PptxShadow, AbsentListInheritsAListWithoutShadowSwitchesItOff)
{
    EXPECT_EQ(readShadow(nullptr), nullptr);
    Markup glowOnly(QStringLiteral("<a:effectLst><a:glow rad=\"10\"/></a:effectLst>"));
    EXPECT_EQ(readShadow(glowOnly.element()), OuterShadow::none());

    Markup bare(QStringLiteral("<a:effectLst><a:outerShdw><a:schemeClr val=\"phClr\"/></a:outerShdw></a:effectLst>"));
    const auto black = readShadow(bare.element());
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->dx, 0);
    EXPECT_EQ(black->blur, 0);
    ASSERT_TRUE(black->color && black->color->isFixed());
    EXPECT_EQ(black->color->as<FixedColor>().rgb, 0);
    EXPECT_EQ(black->color->as<FixedColor>().alpha, 1.0);
    EXPECT_EQ(rgbOf(readShadow(bare.element(), FixedColor::make(0x445566))->color), 0x445566);
}

TEST(PptxEffects, UnsupportedEffectsAreReportedInOrder)
{
    EXPECT_TRUE(unsupportedEffects(nullptr).isEmpty());
    Markup m(QStringLiteral("<p:spPr><a:pattFill prst=\"dkHorz\"/><a:ln><a:pattFill/></a:ln>"
                            "<a:effectLst><a:blur/><a:prstShdw/><a:innerShdw/><a:softEdge/><a:reflection/>"
                            "<a:glow/><a:outerShdw/></a:effectLst><a:effectDag/><a:scene3d/><a:sp3d/></p:spPr>"));
    EXPECT_EQ(unsupportedEffects(m.element()),
              (QStringList{QStringLiteral("glow"), QStringLiteral("reflection"), QStringLiteral("softEdge"), QStringLiteral("innerShadow"), QStringLiteral("blur"),
                           QStringLiteral("glow"), QStringLiteral("extrusion"), QStringLiteral("patternFill")}));
    Markup lineOnly(QStringLiteral("<p:spPr><a:ln><a:pattFill/></a:ln><a:effectLst><a:outerShdw/></a:effectLst>"
                                   "</p:spPr>"));
    EXPECT_EQ(unsupportedEffects(lineOnly.element()), QStringList{QStringLiteral("patternFill")});
}

TEST(PptxAppearance, ShapePropertiesGiveFillLineShadowAndOpacity)
{
    const auto group = ColorFill::make(FixedColor::make(0x010203));
    Markup m(QStringLiteral("<p:spPr><a:grpFill/><a:ln w=\"100\"/><a:effectLst/></p:spPr>"));
    const auto appearance = readAppearance(m.element(), nullptr, group, 0.5);
    EXPECT_EQ(appearance->fill, group);
    EXPECT_EQ(appearance->stroke->width, 100);
    EXPECT_EQ(appearance->shadow, OuterShadow::none());
    EXPECT_EQ(appearance->opacity, 0.5);
    EXPECT_FALSE(appearance->cornerRadius.has_value());

    const auto absent = readAppearance(nullptr, nullptr, group, 0.25);
    EXPECT_EQ(absent->fill, nullptr);
    EXPECT_EQ(absent->stroke, StrokeProps::empty());
    EXPECT_EQ(absent->opacity, 0.25);
    EXPECT_EQ(readAppearance(nullptr, nullptr), AppearanceProps::empty());
}

TEST(PptxStyleRefs, FillReferenceIndexRules)
{
    Theme theme;
    struct Case {
        const char16_t* idx;
        bool noFill;
        std::optional<int32_t> rgb;
    };
    const Case cases[] = {
        {u"0", true, std::nullopt},
        {u"1000", true, std::nullopt},
        {u"1", false, 0xFF0000},
        {u"2", false, 0x808080},    // phClr takes the reference's colour
        {u"3", false, 0x00FF00},
        {u"5", false, 0x808080},    // beyond the list: the reference's own colour
        {u"1001", false, 0x0000FF}, // first background fill style
        {u"1002", false, 0x808080},
        {u"1003", false, 0x808080},
        {u"-4", false, 0x808080},   // selects nothing
        {u"x", true, std::nullopt}, // unreadable index counts as 0
    };
    for (const auto& c : cases) {
        Markup m(QStringLiteral("<a:fillRef idx=\"%1\"><a:srgbClr val=\"808080\"/></a:fillRef>")
                     .arg(QString::fromUtf16(c.idx)));
        const auto fill = readFillRef(m.element(), theme.styles);
        ASSERT_NE(fill, nullptr) << QString::fromUtf16(c.idx).toStdString();
        EXPECT_EQ(fill->is<NoFill>(), c.noFill) << QString::fromUtf16(c.idx).toStdString();
        EXPECT_EQ(fillRgb(fill), c.rgb) << QString::fromUtf16(c.idx).toStdString();
    }
    Markup colourless(QStringLiteral("<a:fillRef idx=\"7\"/>"));
    EXPECT_EQ(readFillRef(colourless.element(), theme.styles), nullptr);
    EXPECT_EQ(readFillRef(nullptr, theme.styles), nullptr);
}

TEST(PptxStyleRefs, FillReferenceKeepsSchemeColoursUnevaluated)
{
    Theme theme;
    Markup m(QStringLiteral("<a:fillRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:fillRef>"));
    const auto fill = readFillRef(m.element(), theme.styles);
    ASSERT_TRUE(fill && fill->is<ColorFill>());
    ASSERT_TRUE(fill->as<ColorFill>().color->isTheme());
    EXPECT_EQ(fill->as<ColorFill>().color->as<ThemeColor>().role, ThemeColorRole::accent1);
}

TEST(PptxStyleRefs, LineReferenceIndexRules)
{
    Theme theme;
    Markup zero(QStringLiteral("<a:lnRef idx=\"0\"><a:srgbClr val=\"808080\"/></a:lnRef>"));
    const auto none = readLineRef(zero.element(), theme.styles);
    ASSERT_NE(none->fill, nullptr);
    EXPECT_TRUE(none->fill->is<NoFill>());
    EXPECT_FALSE(none->width.has_value());

    // The second style: phClr takes the reference's colour, kept as a theme
    // colour with its shade.
    Markup second(QStringLiteral("<a:lnRef idx=\"2\"><a:schemeClr val=\"accent3\"/></a:lnRef>"));
    const auto two = readLineRef(second.element(), theme.styles);
    EXPECT_EQ(two->width, 25400);
    ASSERT_TRUE(two->fill && two->fill->is<ColorFill>());
    const auto& color = two->fill->as<ColorFill>().color;
    ASSERT_TRUE(color->isTheme());
    EXPECT_EQ(color->as<ThemeColor>().role, ThemeColorRole::accent3);
    EXPECT_EQ(color->as<ThemeColor>().adjustments.size(), 1u);

    // A style without a fill takes the reference's colour, keeping the rest.
    Markup first(QStringLiteral("<a:lnRef idx=\"1\"><a:srgbClr val=\"808080\"/></a:lnRef>"));
    const auto one = readLineRef(first.element(), theme.styles);
    EXPECT_EQ(fillRgb(one->fill), 0x808080);
    EXPECT_EQ(one->width, 9525);
    EXPECT_EQ(one->cap, LineCap::round);
    EXPECT_EQ(one->dash, Dash(DashPreset::dash));

    // Out of range: only the colour.
    Markup far(QStringLiteral("<a:lnRef idx=\"9\"><a:srgbClr val=\"808080\"/></a:lnRef>"));
    const auto nine = readLineRef(far.element(), theme.styles);
    EXPECT_EQ(fillRgb(nine->fill), 0x808080);
    EXPECT_FALSE(nine->width.has_value());

    EXPECT_EQ(readLineRef(nullptr, theme.styles), StrokeProps::empty());
}

TEST(PptxStyleRefs, EffectReferenceKeepsOnlyVisibleShadows)
{
    Theme theme;
    Markup first(QStringLiteral("<a:effectRef idx=\"1\"><a:srgbClr val=\"445566\"/></a:effectRef>"));
    const auto shadow = readEffectRef(first.element(), theme.styles);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->dx, 0);
    EXPECT_EQ(shadow->dy, 38100);
    EXPECT_EQ(rgbOf(shadow->color), 0x445566);
    for (const char16_t* idx : {u"0", u"2", u"3"}) {
        Markup m(QStringLiteral("<a:effectRef idx=\"%1\"/>").arg(QString::fromUtf16(idx)));
        EXPECT_EQ(readEffectRef(m.element(), theme.styles), nullptr) << QString::fromUtf16(idx).toStdString();
    }
}

TEST(PptxStyleRefs, StyleElementGivesTheAppearanceOfItsReferences)
{
    Theme theme;
    Markup m(QStringLiteral("<p:style><a:lnRef idx=\"2\"><a:srgbClr val=\"111111\"/></a:lnRef>"
                            "<a:fillRef idx=\"1\"><a:srgbClr val=\"222222\"/></a:fillRef>"
                            "<a:effectRef idx=\"2\"><a:srgbClr val=\"333333\"/></a:effectRef>"
                            "<a:fontRef idx=\"minor\"/></p:style>"));
    const auto appearance = readStyleAppearance(m.element(), theme.styles);
    EXPECT_EQ(fillRgb(appearance->fill), 0xFF0000);
    EXPECT_EQ(appearance->stroke->width, 25400);
    EXPECT_EQ(appearance->shadow, nullptr);
    EXPECT_EQ(readStyleAppearance(nullptr, theme.styles), AppearanceProps::empty());
}

TEST(PptxBackground, PropertiesOrThemeReference)
{
    Theme theme;
    Markup props(QStringLiteral("<p:bg><p:bgPr><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
                                "</p:bgPr></p:bg>"));
    // No placeholder outside a style reference.
    EXPECT_EQ(readBackground(props.element(), &theme.part, theme.styles), nullptr);

    Markup ref(QStringLiteral("<p:bg><p:bgRef idx=\"1002\"><a:srgbClr val=\"ABCDEF\"/></p:bgRef></p:bg>"));
    EXPECT_EQ(fillRgb(readBackground(ref.element(), &theme.part, theme.styles)), 0xABCDEF);
    Markup first(QStringLiteral("<p:bg><p:bgRef idx=\"1001\"><a:srgbClr val=\"ABCDEF\"/></p:bgRef></p:bg>"));
    EXPECT_EQ(fillRgb(readBackground(first.element(), &theme.part, theme.styles)), 0x0000FF);
    Markup none(QStringLiteral("<p:bg><p:bgRef idx=\"1000\"/></p:bg>"));
    EXPECT_TRUE(readBackground(none.element(), &theme.part, theme.styles)->is<NoFill>());
    Markup empty(QStringLiteral("<p:bg/>"));
    EXPECT_EQ(readBackground(empty.element(), &theme.part, theme.styles), nullptr);
    EXPECT_EQ(readBackground(nullptr, &theme.part, theme.styles), nullptr);
}

TEST(PptxStyleRefs, ThemePicturesResolveThroughTheThemePart)
{
    Markup markup(QStringLiteral("<a:fmtScheme><a:fillStyleLst><a:blipFill><a:blip r:embed=\"rId1\"/></a:blipFill>"
                                 "</a:fillStyleLst></a:fmtScheme>"));
    FakePart themePart;
    themePart.media[QStringLiteral("rId1")] = QStringLiteral("media-theme");
    const auto styles = PptxStyleLists::fromFormatScheme(markup.element(), &themePart);
    Markup ref(QStringLiteral("<a:fillRef idx=\"1\"/>"));
    const auto fill = readFillRef(ref.element(), styles);
    ASSERT_TRUE(fill && fill->is<PictureFill>());
    EXPECT_EQ(fill->as<PictureFill>().mediaId, QStringLiteral("media-theme"));
}

TEST(PptxStyleRefs, StyleNamesHashTheKeyWithFnv1a)
{
    // FNV-1a of the empty key is the offset basis; of "a" (one unit) 0xe40c292c.
    EXPECT_EQ(shapeStyleName(u""), QStringLiteral("p:style:811c9dc5"));
    EXPECT_EQ(shapeStyleName(u"a"), QStringLiteral("p:style:e40c292c"));
    const QString key = QStringLiteral("ppt/theme/theme1.xml") + QChar(0) + QStringLiteral("<p:style/>");
    EXPECT_EQ(shapeStyleName(key), shapeStyleName(key));
    EXPECT_NE(shapeStyleName(key), shapeStyleName(QStringLiteral("ppt/theme/theme2.xml") + QChar(0) + QStringLiteral("<p:style/>")));
    EXPECT_EQ(shapeStyleName(key).size(), 16);
}

} // namespace pptx_appearance_test
