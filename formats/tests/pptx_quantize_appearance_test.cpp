#include "formats/pptx/pptx_appearance.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_quantize.h"
#include "formats/pptx/write/pptx_write.h"

#include "model/resolve/resolved_appearance.h"
#include "model/style/appearance_props.h"
#include "model/style/arrow_head.h"
#include "model/style/color.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "model/style/image_crop.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"

#include "xml_test_support.h"

#include <cmath>
#include <functional>
#include <limits>

namespace pptx_quantize_appearance_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::AppearanceProps;
using pellavo::model::ArrowHead;
using pellavo::model::ArrowSize;
using pellavo::model::ArrowType;
using pellavo::model::ColorAdjustment;
using pellavo::model::ColorAdjustmentKind;
using pellavo::model::ColorFill;
using pellavo::model::ColorStop;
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
using pellavo::model::ResolvedAppearance;
using pellavo::model::StrokeAlign;
using pellavo::model::StrokeProps;
using pellavo::model::ThemeColor;
using pellavo::model::ThemeColorRole;

namespace {

// NaN and infinity are inputs that must be replaced by a storable number. NaN is unequal even to
// itself, so one that slipped through would fail a comparison by value, in a direct check or after
// reading back.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Media named "nobytes..." have no picture bytes.
const PptxQuantize::MediaBytesTest kHasBytes = [](const QString& id) { return !id.startsWith(u"nobytes"); };

// Every picture gets "rId" + its media id.
class QuantRefs final : public PptxWriteRefs {
public:
    // Fills, lines, effects and crops can refer to pictures at most, so the lookups for slides,
    // links, media, charts and posters report that they have nothing.
    std::optional<QString> slide(const QString&) override { return std::nullopt; }
    // The prefix must match the one pictureFor() strips. Media id "m1" is written as "rIdm1" and
    // comes back as "m1"; changing one side alone would break the round trip of picture fills.
    std::optional<QString> image(const QString& mediaId) override { return QStringLiteral("rId") + mediaId; }
    std::optional<QString> hyperlink(const QString&) override { return std::nullopt; }
    std::optional<PptxMediaIds> media(const QString&, bool) override { return std::nullopt; }
    std::optional<QString> chart(const pellavo::model::ChartObject&) override { return std::nullopt; }
    std::optional<QString> poster(bool) override { return std::nullopt; }
};

// ... and reads back as that media id.
class QuantPictures final : public PptxPictureSource {
public:
    std::optional<QString> pictureFor(std::optional<QStringView> id) override
    {
        // An absent id, or one QuantRefs did not make, yields no picture instead of a wrong media
        // id.
        if (!id || !id->startsWith(u"rId"))
            return std::nullopt;
        // Skips the three characters of "rId".
        return id->mid(3).toString();
    }
    bool isExternalTarget(std::optional<QStringView>) const override { return false; }
    void recordExternalLink() override {}
};

// Written elements parsed back as a part would hold them, a:, p: and r: bound.
struct Written {
    // Owns the parsed markup. root() and first() hand out plain pointers obtained from it, which
    // is why the callers keep their Written in a local until the reading is done.
    XmlPart part;
    // The wrapper element binds the prefixes the written fragments use, since they carry no
    // bindings that a parser could rely on by themselves. The four values go into one arg() call,
    // so a percent sign in the markup is not mistaken for a further placeholder.
    explicit Written(const std::vector<XElementPtr>& elements)
        : part(parseText(QStringLiteral("<p:spPr xmlns:a=\"%1\" xmlns:p=\"%2\" xmlns:r=\"%3\">%4</p:spPr>")
                             .arg(PptxNamespaces::a, PptxNamespaces::p, PptxNamespaces::r, markup(elements))))
    {
    }
    // Joins the elements in the order given and skips null ones, so a writer that produces no
    // element leaves the wrapper without that child.
    static QString markup(const std::vector<XElementPtr>& elements)
    {
        QString text;
        for (const auto& element : elements)
            if (element)
                text += element->toXmlString();
        return text;
    }
    const XElement* root() const { return part.root(); }
    const XElement* first() const { return part.root()->firstElement(); }
};

// Writes a value and reads it back through the real writer and readers. The member order matters:
// write is built from names and refs, and members are initialised in the order they are declared.
struct Round {
    PptxNames names;
    QuantRefs refs;
    QuantPictures pictures;
    PptxWrite write{names, refs};

    // The single fill element is the wrapper's first child, which is what the reader wants. The
    // picture source is passed along so that a relationship id in the markup becomes a media id
    // again.
    Ref<Fill> fill(const Fill& fill)
    {
        const Written w({write.fill(fill)});
        return readFill(w.first(), &pictures);
    }
    Ref<StrokeProps> stroke(const StrokeProps& stroke)
    {
        const Written w({write.line(stroke)});
        return readStroke(w.first(), &pictures);
    }
    Ref<OuterShadow> shadow(const OuterShadow& shadow)
    {
        const Written w({write.effects(shadow)});
        return readShadow(w.first());
    }
    // A crop that needs no insets gets no element at all, so the absent case is read as a null
    // source rectangle. That is how the whole picture makes the trip.
    ImageCrop crop(const ImageCrop& crop)
    {
        // Static, unlike the other writers used here: it gives just the attributes, and the
        // element around them is made below with names.
        const auto insets = PptxWrite::cropAttributes(crop);
        if (insets.empty())
            return readSourceRect(nullptr);
        const Written w({names.a(u"srcRect", insets)});
        return readSourceRect(w.first());
    }
    // The parts of an appearance an spPr holds (no opacity).
    Ref<AppearanceProps> appearance(const AppearanceProps& look)
    {
        std::vector<XElementPtr> parts;
        if (look.fill)
            parts.push_back(write.fill(*look.fill));
        // The stroke is written without a check, so the appearance passed in must have one. Fill
        // and shadow may be missing. The parts are pushed as fill, line, effects, the order in
        // which the schema lists them inside a shape's properties.
        parts.push_back(write.line(*look.stroke));
        if (look.shadow)
            parts.push_back(write.effects(*look.shadow));
        const Written w(parts);
        // Reads from the wrapper itself and not its first child, because here the wrapper plays
        // the part of the real spPr holding several elements.
        return readAppearance(w.root(), &pictures);
    }
};

Ref<FixedColor> fixed(int64_t rgb, double alpha = 1.0)
{
    return FixedColor::make(rgb, alpha);
}

// A theme colour carries its changes as a list of adjustments and has no alpha argument here,
// which matters in the fading tests below.
Ref<ThemeColor> accent(std::vector<ColorAdjustment> adjustments = {})
{
    return ThemeColor::make(ThemeColorRole::accent2, std::move(adjustments));
}

Ref<Fill> gradient(GradientKind kind, std::vector<ColorStop> stops, double angle = 0.0, double cx = 0.5,
                   double cy = 0.5)
{
    return GradientFill::make(kind, std::move(stops), angle, cx, cy);
}

// Lets a case name just the settings it is about. The setter works on a local value, which is
// moved into a shared object once it is finished.
Ref<StrokeProps> strokeWith(const std::function<void(StrokeProps&)>& set)
{
    StrokeProps stroke;
    set(stroke);
    return pellavo::model::makeRef<StrokeProps>(std::move(stroke));
}

// The defaults are already storable, so a case that gives offsets alone is testing the offsets: an
// alpha of 0.4 is exactly 40000 steps of the grid.
Ref<OuterShadow> shadowOf(int64_t dx, int64_t dy, int64_t blur = 0, Ref<ColorValue> color = fixed(0x000000, 0.4),
                          bool visible = true)
{
    return pellavo::model::makeRef<OuterShadow>(OuterShadow{visible, std::move(color), dx, dy, blur});
}

// Used for failure messages. Gradients get their angle, centre and stops spelled out.
// std::to_string prints six decimals, enough to tell neighbouring steps of 0.00001 apart, but a
// smaller difference will not show.
std::string text(const Ref<Fill>& fill)
{
    if (!fill)
        return "null";
    if (!fill->is<GradientFill>())
        return fill->toString().toStdString();
    const auto& g = fill->as<GradientFill>();
    std::string out = fill->toString().toStdString() + " angle " + std::to_string(g.angle) + " centre "
        + std::to_string(g.centerX) + "," + std::to_string(g.centerY) + " [";
    for (const ColorStop& stop : g.stops)
        out += stop.toString().toStdString() + " ";
    return out + "]";
}

} // namespace

TEST(PptxQuantizeAppearance, FractionsLandOnTheHundredThousandthGrid)
{
    // The grid has 100000 steps to one: 0.123456 is 12345.6 steps, rounds to 12346 and gives
    // 0.12346. The unsigned form clamps to 0..1 and the signed one to -1..1, and values that are
    // not finite become 0 in both, so infinity does not end up at the upper limit.
    const struct {
        double value;
        double unsignedResult;
        double signedResult;
    } cases[] = {
        {0.123456, 0.12346, 0.12346},
        {-0.123456, 0.0, -0.12346},
        {0.000005, 0.00001, 0.00001}, // halves away from zero
        {-0.000005, 0.0, -0.00001},
        {1.7, 1.0, 1.0},
        {-1.7, 0.0, -1.0},
        {0.35, 0.35, 0.35},
        {kNaN, 0.0, 0.0},
        {kInf, 0.0, 0.0},
        {-kInf, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        // EXPECT_EQ compares doubles exactly. The quantised value has to be the same double as the
        // literal, not merely close to it, or comparing after reading back would fail later on.
        EXPECT_EQ(PptxQuantize::fraction(c.value), c.unsignedResult) << c.value;
        EXPECT_EQ(PptxQuantize::signedFraction(c.value), c.signedResult) << c.value;
        // Already on the grid: a fixed point.
        EXPECT_EQ(PptxQuantize::fraction(c.unsignedResult), c.unsignedResult);
        EXPECT_EQ(PptxQuantize::signedFraction(c.signedResult), c.signedResult);
    }
}

TEST(PptxQuantizeAppearance, ColorsKeepTheirAlphaOnTheGridAndOnlyKnownAdjustments)
{
    // The last case rounds up to opaque: 0.999996 is 99999.6 steps, which becomes 100000.
    const struct {
        double alpha;
        double expected;
    } alphas[] = {{0.123456, 0.12346}, {1.7, 1.0}, {kNaN, 0.0}, {-0.5, 0.0}, {0.999996, 1.0}};
    for (const auto& c : alphas) {
        const auto quantised = PptxQuantize::color(fixed(0x123456, c.alpha));
        ASSERT_TRUE(quantised && quantised->isFixed());
        EXPECT_EQ(quantised->as<FixedColor>().alpha, c.expected) << c.alpha;
        EXPECT_EQ(quantised->as<FixedColor>().rgb, 0x123456);
    }

    // On the grid already, or opaque: the very same colour.
    for (const Ref<ColorValue>& color : {Ref<ColorValue>(fixed(0xFF0000)), Ref<ColorValue>(fixed(0xFF0000, 0.5)),
                                         Ref<ColorValue>(accent({{ColorAdjustmentKind::lumMod, 75000}}))})
        EXPECT_EQ(PptxQuantize::color(color), color) << color->toString().toStdString();

    // The unknown adjustments stand before and between the known ones, so this also shows that
    // dropping them leaves the others in their order.
    const auto withUnknown = accent({ColorAdjustment::unknownElement("glowish", "3"),
                                     {ColorAdjustmentKind::lumMod, 75000},
                                     ColorAdjustment::unknownElement("alphaX", ""),
                                     {ColorAdjustmentKind::lumOff, 25000}});
    const auto kept = PptxQuantize::color(withUnknown);
    EXPECT_EQ(*kept, *accent({{ColorAdjustmentKind::lumMod, 75000}, {ColorAdjustmentKind::lumOff, 25000}}));
    // The second pass finds nothing to drop and must return its argument.
    EXPECT_EQ(PptxQuantize::color(kept), kept);
    EXPECT_EQ(PptxQuantize::color(nullptr), nullptr);
}

// The heart of it: awkward values, once quantised, are a fixed point of the
// rules (the very same object) and write and read back exactly equal.
TEST(PptxQuantizeAppearance, QuantisedFillsAreFixedPointsThatReadBackEqual)
{
    // Each case has to survive quantising as some fill. A colour fill without a colour would come
    // out as null and stop the test at the first assertion, so it is checked separately below. The
    // mix covers values off the grid, out of range and not finite, stops out of order or without a
    // colour, and crops reaching past the picture.
    const Ref<Fill> cases[] = {
        NoFill::instance(),
        ColorFill::make(fixed(0x336699)),
        ColorFill::make(fixed(0x336699, 0.123456)),
        ColorFill::make(fixed(0x336699, 1e-9)),
        ColorFill::make(fixed(0x336699, kNaN)),
        ColorFill::make(accent({{ColorAdjustmentKind::tint, 40000}, ColorAdjustment::unknownElement("odd", "1")})),
        gradient(GradientKind::linear, {{0.0, fixed(0xFF0000)}, {1.0, accent()}}),
        gradient(GradientKind::linear, {{0.7, fixed(0x111111, 0.333333)}, {0.2, accent()}, {0.7, fixed(0x222222)}},
                 -90.0),
        gradient(GradientKind::linear, {{0.123456789, fixed(0x111111)}, {1.2, fixed(0x222222)}}, 33.3333333),
        gradient(GradientKind::linear, {{-0.5, fixed(0x111111)}, {kNaN, fixed(0x222222)}}, 359.9999999),
        gradient(GradientKind::linear, {{0.4, fixed(0x111111)}}, 1e12),
        gradient(GradientKind::linear, {{0.4, fixed(0x111111)}, {0.6, nullptr}}, kNaN, 0.2, 0.9),
        gradient(GradientKind::radial, {{0.0, fixed(0x111111)}, {1.0, fixed(0x222222)}}, 45.0, 0.333333, 0.6666666),
        gradient(GradientKind::radial, {{0.0, fixed(0x111111)}, {1.0, fixed(0x222222)}}, 0.0, -0.2, 1.4),
        gradient(GradientKind::radial, {{0.3, accent()}}, 0.0, 0.00001, 0.99999),
        PictureFill::make("m1"),
        PictureFill::make("m2", PictureFillMode::tile, ImageCrop{0.1234567, 0.2, 0.5555555, 0.3333333}, 0.4444444),
        PictureFill::make("m3", PictureFillMode::stretch, ImageCrop{0.2, 0.0, 0.9, 1.0}, 1.5),
        PictureFill::make("m4", PictureFillMode::stretch, ImageCrop{-0.1, -0.1, 1.2, 1.2}, kNaN),
    };
    for (const Ref<Fill>& input : cases) {
        SCOPED_TRACE(text(input));
        const auto once = PptxQuantize::fill(input, kHasBytes);
        ASSERT_TRUE(once);
        // Compares the Refs, not their contents. Returning an equal copy would fail here, although
        // the values had settled.
        EXPECT_EQ(PptxQuantize::fill(once, kHasBytes), once);
        // A fresh Round for each case, so nothing the writer or its names gathered from an earlier
        // fill can affect this one.
        Round round;
        const auto back = round.fill(*once);
        ASSERT_TRUE(back);
        EXPECT_TRUE(*back == *once) << "quantised " << text(once) << "\nread back " << text(back);
    }
}

TEST(PptxQuantizeAppearance, GradientsGetSortedStopsAndAStoredAngleOrCentre)
{
    const auto red = fixed(0xFF0000);
    const auto blue = fixed(0x0000FF);
    const auto green = fixed(0x00FF00);

    // One stop runs on to the end.
    const auto single = PptxQuantize::fill(gradient(GradientKind::linear, {{0.4, red}}), kHasBytes);
    // A gradient needs two stops, so the lone one at 0.4 is repeated at 1.0 with the same colour.
    EXPECT_EQ(*single, *gradient(GradientKind::linear, {{0.4, red}, {1.0, red}}));

    // Sorted by position; equal positions keep their order.
    const auto sorted =
        PptxQuantize::fill(gradient(GradientKind::linear, {{0.7, red}, {0.2, blue}, {0.7, green}}), kHasBytes);
    // Red and green share position 0.7 and must stay in that order: two stops in one place make a
    // hard edge, and swapping them would change which colour lies on which side.
    EXPECT_EQ(*sorted, *gradient(GradientKind::linear, {{0.2, blue}, {0.7, red}, {0.7, green}}));

    // Angles are brought into one turn and stored in steps of 1/60000 degree. -90 becomes 270 and
    // 720.5 becomes 0.5. 12.3456789 times 60000 is about 740740.73, so 740741 steps are stored;
    // the expected value is written as that division to get the identical double.
    const struct {
        double angle;
        double stored;
    } angles[] = {{-90.0, 270.0}, {360.0, 0.0}, {720.5, 0.5}, {12.3456789, 740741.0 / 60000.0}, {kNaN, 0.0}};
    for (const auto& c : angles) {
        const auto quantised =
            PptxQuantize::fill(gradient(GradientKind::linear, {{0.0, red}, {1.0, blue}}, c.angle, 0.1, 0.2), kHasBytes);
        const auto& g = quantised->as<GradientFill>();
        EXPECT_EQ(g.angle, c.stored) << c.angle;
        // A linear gradient has no use for a centre, so the 0.1 and 0.2 passed in are reset to the
        // middle. The radial case below is the mirror image: its centre is kept on the grid and
        // its angle of 30 goes to 0.
        EXPECT_EQ(g.centerX, 0.5);
        EXPECT_EQ(g.centerY, 0.5);
    }

    const auto radial = PptxQuantize::fill(
        gradient(GradientKind::radial, {{0.0, red}, {1.0, blue}}, 30.0, 0.333333, 1.2), kHasBytes);
    EXPECT_EQ(radial->as<GradientFill>().angle, 0.0);
    EXPECT_EQ(radial->as<GradientFill>().centerX, 0.33333);
    EXPECT_EQ(radial->as<GradientFill>().centerY, 1.0);

    // Nothing left to paint.
    EXPECT_EQ(PptxQuantize::fill(gradient(GradientKind::linear, {}), kHasBytes), NoFill::instance());
    // A stop without a colour does not count, which leaves this gradient as empty as the one
    // above. Both become an explicit NoFill and not null.
    EXPECT_EQ(PptxQuantize::fill(gradient(GradientKind::linear, {{0.5, nullptr}}), kHasBytes), NoFill::instance());
}

TEST(PptxQuantizeAppearance, FillsOnTheGridComeBackAsTheSameObject)
{
    // Each value here is already a whole number of steps, such as 0.25 as 25000, and the stops are
    // sorted with coloured ends. With nothing to change, quantising must not build a new object.
    const Ref<Fill> cases[] = {
        NoFill::instance(),
        ColorFill::make(fixed(0x336699, 0.25)),
        ColorFill::make(accent({{ColorAdjustmentKind::lumMod, 60000}})),
        gradient(GradientKind::linear, {{0.0, fixed(0xFF0000)}, {0.25, accent()}, {1.0, fixed(0x00FF00, 0.5)}},
                 270.0),
        gradient(GradientKind::radial, {{0.0, fixed(0xFF0000)}, {1.0, accent()}}, 0.0, 0.25, 0.75),
        PictureFill::make("m1", PictureFillMode::tile, ImageCrop{0.1, 0.2, 0.5, 0.25}, 0.5),
    };
    for (const Ref<Fill>& fill : cases)
        EXPECT_EQ(PptxQuantize::fill(fill, kHasBytes), fill) << text(fill);
    EXPECT_EQ(PptxQuantize::fill(nullptr, kHasBytes), nullptr);
}

TEST(PptxQuantizeAppearance, PictureFillsWithoutBytesAndColourlessFillsGo)
{
    // NoFill states that nothing is painted, while null states nothing about the fill. A picture
    // that cannot be written becomes the former; the colourless fill at the end of this test
    // becomes the latter.
    EXPECT_EQ(PptxQuantize::fill(PictureFill::make("nobytes-1"), kHasBytes), NoFill::instance());
    // Without a test every picture is taken to have its bytes.
    const auto picture = PictureFill::make("nobytes-1");
    EXPECT_EQ(PptxQuantize::fill(picture, {}), picture);
    // An empty a:solidFill reads as no fill stated at all.
    EXPECT_EQ(PptxQuantize::fill(ColorFill::make(nullptr), kHasBytes), nullptr);
}

TEST(PptxQuantizeAppearance, CropsGoThroughTheSourceRectangleInsets)
{
    // Fields are left, top, width and height. The file stores insets from the four edges, so 0.2
    // plus 0.9 reaches 1.1, the right inset stops at 0 and the width becomes 0.8. A negative left
    // or top moves to 0 with the size kept: -0.2 with width 0.5 gives 0 with width 0.5. NaN counts
    // as 0, so a NaN height leaves nothing visible and falls back to the whole picture.
    const struct {
        ImageCrop crop;
        ImageCrop expected;
    } cases[] = {
        {ImageCrop::whole(), ImageCrop::whole()},
        {{0.2, 0.0, 0.9, 1.0}, {0.2, 0.0, 0.8, 1.0}}, // past the right edge
        {{0.2, 0.1, 0.0, 0.5}, ImageCrop::whole()},   // nothing visible
        {{0.5, 0.0, 0.5, 1.0}, {0.5, 0.0, 0.5, 1.0}},
        {{0.0, 0.0, 1.0000001, 1.0}, ImageCrop::whole()}, // no inset left
        {{0.1234567, 0.3, 0.4, 0.3333333}, {0.12346, 0.3, 0.4, 0.33333}},
        {{-0.2, -0.2, 0.5, 0.5}, {0.0, 0.0, 0.5, 0.5}},
        {{kNaN, 0.25, 0.5, kNaN}, ImageCrop::whole()},
        {{kNaN, 0.25, 0.5, 0.5}, {0.0, 0.25, 0.5, 0.5}},
    };
    for (const auto& c : cases) {
        const ImageCrop once = PptxQuantize::crop(c.crop);
        EXPECT_EQ(once, c.expected) << c.crop.toString().toStdString() << " gave " << once.toString().toStdString();
        EXPECT_EQ(PptxQuantize::crop(once), once);
        Round round;
        // The whole picture takes the path without an element in Round::crop, the others go
        // through a real srcRect.
        EXPECT_EQ(round.crop(once), once) << once.toString().toStdString();
    }
}

TEST(PptxQuantizeAppearance, QuantisedStrokesAreFixedPointsThatReadBackEqual)
{
    // Strokes start from defaults, so each of the short cases disturbs a single setting: width,
    // alignment, dash or fill. The casts make alignments outside the named ones, and the last case
    // sets everything together to show that the parts do not disturb one another.
    const Ref<StrokeProps> cases[] = {
        strokeWith([](StrokeProps& s) { s.width = 30000000; }),
        strokeWith([](StrokeProps& s) { s.width = -5; }),
        strokeWith([](StrokeProps& s) { s.width = 0; }),
        strokeWith([](StrokeProps& s) { s.alignment = StrokeAlign::center; }),
        strokeWith([](StrokeProps& s) { s.alignment = static_cast<StrokeAlign>(7); }),
        strokeWith([](StrokeProps& s) { s.dash = Dash::custom({100000, -3, 300000}); }),
        strokeWith([](StrokeProps& s) { s.dash = Dash::custom({200000000, 50000}); }),
        strokeWith([](StrokeProps& s) { s.dash = Dash::custom({100000}); }),
        strokeWith([](StrokeProps& s) { s.dash = Dash::custom({}); }),
        strokeWith([](StrokeProps& s) {
            // A dash normally has either a preset or segments. This one is given both, and the
            // next has its preset cleared, to show that quantising settles on a form that can be
            // written.
            Dash both(DashPreset::dot);
            both.segments = std::vector<int32_t>{1, 2};
            s.dash = both;
        }),
        strokeWith([](StrokeProps& s) {
            Dash neither;
            neither.preset.reset();
            s.dash = neither;
        }),
        strokeWith([](StrokeProps& s) { s.fill = ColorFill::make(fixed(0x00FF00, 0.66666666)); }),
        strokeWith([](StrokeProps& s) { s.fill = PictureFill::make("nobytes-2"); }),
        strokeWith([](StrokeProps& s) {
            s.fill = gradient(GradientKind::linear, {{0.9, fixed(0x010203)}, {0.1, accent()}}, -45.5);
            s.width = 12700;
            s.dash = Dash(DashPreset::sysDashDotDot);
            s.cap = LineCap::round;
            s.join = LineJoin::bevel;
            s.headEnd = ArrowHead{ArrowType::stealth, ArrowSize::large, ArrowSize::small};
            s.tailEnd = ArrowHead{ArrowType::oval};
            s.alignment = StrokeAlign::inside;
        }),
    };
    for (const Ref<StrokeProps>& input : cases) {
        SCOPED_TRACE(input->toString().toStdString());
        const auto once = PptxQuantize::stroke(input, kHasBytes);
        // A quantised stroke is not null, even for a null input: the shared empty stroke takes its
        // place, as the next test checks.
        ASSERT_TRUE(once);
        EXPECT_EQ(PptxQuantize::stroke(once, kHasBytes), once);
        Round round;
        const auto back = round.stroke(*once);
        EXPECT_EQ(*back, *once) << "quantised " << once->toString().toStdString() << "\nread back "
                                << back->toString().toStdString();
    }
}

TEST(PptxQuantizeAppearance, StrokesHoldTheSchemaRangesAndStoredDashes)
{
    const auto wide = PptxQuantize::stroke(strokeWith([](StrokeProps& s) { s.width = 30000000; }), kHasBytes);
    // The width is clamped to the format's upper limit of 20116800 EMU, which is 1584 points at
    // 12700 EMU each.
    EXPECT_EQ(wide->width, 20116800);
    const auto unknownAlign =
        PptxQuantize::stroke(strokeWith([](StrokeProps& s) { s.alignment = static_cast<StrokeAlign>(2); }), kHasBytes);
    EXPECT_EQ(unknownAlign->alignment, StrokeAlign::center);

    // Custom dashes are stored as pairs of dash and gap, so the unpaired 300 is dropped. With a
    // single segment no pair remains and the line becomes solid.
    EXPECT_EQ(PptxQuantize::dash(Dash::custom({100, 200, 300})), Dash::custom({100, 200}));
    EXPECT_EQ(PptxQuantize::dash(Dash::custom({100})), Dash(DashPreset::solid));
    // Segments are clamped one by one: -1 rises to 0 and 200000001 falls to 100000000.
    EXPECT_EQ(PptxQuantize::dash(Dash::custom({-1, 200000001})), Dash::custom({0, 100000000}));
    EXPECT_EQ(PptxQuantize::dash(Dash(DashPreset::longDashDot)), Dash(DashPreset::longDashDot));

    // Nothing set: the shared empty stroke; set and on the grid: the same one.
    EXPECT_EQ(PptxQuantize::stroke(pellavo::model::makeRef<StrokeProps>(), kHasBytes), StrokeProps::empty());
    EXPECT_EQ(PptxQuantize::stroke(nullptr, kHasBytes), StrokeProps::empty());
    const auto plain = strokeWith([](StrokeProps& s) {
        s.width = 9525;
        s.fill = ColorFill::make(fixed(0x123456));
        s.dash = Dash::custom({300000, 100000});
        s.alignment = StrokeAlign::inside;
    });
    EXPECT_EQ(PptxQuantize::stroke(plain, kHasBytes), plain);
    // A line whose only setting was a picture without bytes still says "no line".
    const auto picture = PptxQuantize::stroke(strokeWith([](StrokeProps& s) { s.fill = PictureFill::make("nobytes"); }),
                                              kHasBytes);
    // The fill must stay as an explicit NoFill. Dropping it would leave the stroke without any
    // setting, which says nothing about the line instead of saying there is none.
    EXPECT_EQ(picture->fill, NoFill::instance());
}

TEST(PptxQuantizeAppearance, ShadowOffsetsSettleOnThePolarGrid)
{
    // A spread of offsets, from a few EMU to past the largest coordinate.
    std::vector<std::pair<int64_t, int64_t>> offsets{
        {10, 10},  {0, 0},      {1, 0},          {0, -1},         {-3, 7},    {38100, 38100}, {-25400, 12345},
        {1, 1000000}, {123456789, -987654321}, {9144000, 1}, {int64_t(1) << 50, int64_t(1) << 50},
        {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}};
    // A fixed seed and a plain linear congruential step give the same 400 offsets on each run, so
    // a failure can be repeated.
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 400; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // The scale runs from 1 to 2^23 and starts over after 24 rounds, so small and large
        // offsets are both well covered. The remainder takes the sign of the dividend, which puts
        // offsets in all four quadrants.
        const int scale = 1 << (i % 24);
        offsets.emplace_back(int64_t(int32_t(state >> 32) % scale), int64_t(int32_t(state) % scale));
    }
    for (const auto& [dx, dy] : offsets) {
        SCOPED_TRACE(std::to_string(dx) + ", " + std::to_string(dy));
        // The format stores a distance and a direction, not dx and dy. Rounding those two moves
        // the offset slightly, and the moved offset must then convert to the same pair again, or
        // each save would shift the shadow a little further.
        const auto once = PptxQuantize::shadow(shadowOf(dx, dy, 50800));
        EXPECT_EQ(PptxQuantize::shadow(once), once);
        Round round;
        const auto back = round.shadow(*once);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, *once) << "quantised " << once->dx << ", " << once->dy << "; read " << back->dx << ", "
                                << back->dy;
        // Within the polar grid's reach of the original offset.
        const double distance = std::hypot(double(dx), double(dy));
        // Leaves out the two entries beyond any storable coordinate, which are cut back and land
        // far from where they began. For the rest, 2 EMU covers the rounding of whole numbers, and
        // the share that grows with distance covers the direction: one step of 1/60000 degree is
        // about 2.9e-7 radians, well under 1e-6.
        if (distance < 1e12) {
            EXPECT_LE(std::abs(double(once->dx - dx)), 2.0 + distance * 1e-6);
            EXPECT_LE(std::abs(double(once->dy - dy)), 2.0 + distance * 1e-6);
        }
    }
    // On the grid already: unchanged, the same object.
    const auto onGrid = shadowOf(10, 10, 50800);
    // 10, 10 is about 14.14 away at 45 degrees. A whole distance of 14 gives 9.9 in each
    // direction, which rounds to 10 again.
    EXPECT_EQ(PptxQuantize::shadow(onGrid), onGrid);
}

TEST(PptxQuantizeAppearance, ShadowsTurnOnWithStoredColourAndBlurOrBecomeTheStandardOffShadow)
{
    // An invisible shadow loses its colour, offset and blur and becomes the shared none() object,
    // so two shadows that are off do not differ by settings nobody sees.
    const auto off = PptxQuantize::shadow(shadowOf(38100, 38100, 50800, fixed(0xFF0000), false));
    EXPECT_EQ(off, OuterShadow::none());
    EXPECT_EQ(PptxQuantize::shadow(OuterShadow::none()), OuterShadow::none());
    Round round;
    EXPECT_EQ(*round.shadow(*off), *off);

    // One trouble per case: a negative blur, a blur far too large, an alpha off the grid, an
    // adjustment that cannot be stored, and no colour at all. The last one must still come out
    // with a colour, as the loop asserts.
    const Ref<OuterShadow> cases[] = {
        shadowOf(38100, 38100, -5),
        shadowOf(38100, 0, std::numeric_limits<int64_t>::max()),
        shadowOf(0, 25400, 12700, fixed(0x808080, 0.123456)),
        shadowOf(0, 25400, 12700, accent({ColorAdjustment::unknownElement("x", "1")})),
        shadowOf(-12700, 0, 0, nullptr),
    };
    for (const Ref<OuterShadow>& input : cases) {
        SCOPED_TRACE(input->toString().toStdString());
        const auto once = PptxQuantize::shadow(input);
        EXPECT_TRUE(once->visible);
        EXPECT_GE(once->blur, 0);
        ASSERT_TRUE(once->color);
        EXPECT_EQ(PptxQuantize::shadow(once), once);
        EXPECT_EQ(*round.shadow(*once), *once) << once->toString().toStdString();
    }
    EXPECT_EQ(PptxQuantize::shadow(shadowOf(1, 1, -5))->blur, 0);
    EXPECT_EQ(PptxQuantize::shadow(shadowOf(1, 1, 0, fixed(0x808080, 0.123456)))->color->as<FixedColor>().alpha,
              0.12346);
    EXPECT_EQ(PptxQuantize::shadow(nullptr), nullptr);
}

TEST(PptxQuantizeAppearance, AppearancesQuantiseEachPartAndDropCornersAndOpacityUnlessKept)
{
    // Each part needs work: a single stop, an alpha and centre off the grid, a negative width, an
    // odd number of dash segments and an offset off the polar grid.
    AppearanceProps look;
    look.fill = gradient(GradientKind::radial, {{0.5, fixed(0x112233, 0.777777)}}, 10.0, 0.123456, 0.654321);
    look.stroke = strokeWith([](StrokeProps& s) {
        s.width = -1;
        s.fill = ColorFill::make(fixed(0x445566, 0.5));
        s.dash = Dash::custom({1, 2, 3});
    });
    look.shadow = shadowOf(-1234567, 7654321, 3);
    look.opacity = 0.4444444;
    look.cornerRadius = 91440;
    const auto input = pellavo::model::makeRef<AppearanceProps>(look);

    const auto dropped = PptxQuantize::appearance(input, kHasBytes, false);
    EXPECT_FALSE(dropped->opacity);
    EXPECT_FALSE(dropped->cornerRadius);
    // The parts must match what quantising them alone gives, so the appearance adds no rules of
    // its own for fill, stroke and shadow.
    EXPECT_EQ(*dropped->fill, *PptxQuantize::fill(look.fill, kHasBytes));
    EXPECT_EQ(*dropped->stroke, *PptxQuantize::stroke(look.stroke, kHasBytes));
    EXPECT_EQ(*dropped->shadow, *PptxQuantize::shadow(look.shadow));
    EXPECT_EQ(PptxQuantize::appearance(dropped, kHasBytes, false), dropped);
    Round round;
    // Only the version without opacity can make this trip, since Round::appearance() writes fill,
    // line and effects alone.
    EXPECT_EQ(*round.appearance(*dropped), *dropped) << dropped->toString().toStdString();

    const auto kept = PptxQuantize::appearance(input, kHasBytes, true);
    EXPECT_EQ(kept->opacity, 0.44444);
    EXPECT_EQ(PptxQuantize::appearance(kept, kHasBytes, true), kept);
    // Keeping no opacity drops the one it has.
    EXPECT_FALSE(PptxQuantize::appearance(kept, kHasBytes, false)->opacity);

    // Only an unwritable part: nothing is left.
    AppearanceProps corner;
    // The flag passed as true concerns opacity. A corner radius is dropped either way, and with
    // nothing else set the shared empty appearance is returned.
    corner.cornerRadius = 100;
    EXPECT_EQ(PptxQuantize::appearance(pellavo::model::makeRef<AppearanceProps>(corner), kHasBytes, true),
              AppearanceProps::empty());
    EXPECT_EQ(PptxQuantize::appearance(AppearanceProps::empty(), kHasBytes, true), AppearanceProps::empty());
}

TEST(PptxQuantizeAppearance, FadingFoldsOpacityIntoFixedColourAlphas)
{
    const auto red = ColorFill::make(fixed(0xFF0000, 0.8));
    const auto theme = ColorFill::make(accent());
    const auto picture = PictureFill::make("m1", PictureFillMode::tile, ImageCrop{0.1, 0.1, 0.5, 0.5}, 0.5);
    const auto mixed = gradient(GradientKind::radial, {{0.0, fixed(0x00FF00)}, {1.0, accent()}}, 0.0, 0.2, 0.3);

    // Pictures and full opacity: nothing changes.
    for (const Ref<Fill>& fill : {Ref<Fill>(red), Ref<Fill>(picture), Ref<Fill>(mixed)}) {
        // The third argument says the object is a picture, whose fill is left as it is whatever
        // the opacity.
        EXPECT_EQ(PptxQuantize::faded(fill, 0.5, true), fill);
        EXPECT_EQ(PptxQuantize::faded(fill, 1.0, false), fill);
        EXPECT_EQ(PptxQuantize::faded(fill, 1.5, false), fill);
    }
    // A theme colour has no alpha to multiply, so it is returned untouched, as is a gradient made
    // of theme colours alone at the end of this test.
    EXPECT_EQ(PptxQuantize::faded(theme, 0.5, false), theme);
    EXPECT_EQ(PptxQuantize::faded(NoFill::instance(), 0.5, false), NoFill::instance());
    EXPECT_EQ(PptxQuantize::faded(nullptr, 0.5, false), nullptr);

    // The opacity multiplies what is there: alpha 0.8 times 0.5 gives 0.4, and for a picture fill
    // its own opacity of 0.5 becomes 0.25.
    EXPECT_EQ(*PptxQuantize::faded(red, 0.5, false), *ColorFill::make(fixed(0xFF0000, 0.4)));
    EXPECT_EQ(*PptxQuantize::faded(picture, 0.5, false),
              *PictureFill::make("m1", PictureFillMode::tile, ImageCrop{0.1, 0.1, 0.5, 0.5}, 0.25));
    // In a mixed gradient the fixed stop fades and the theme stop does not. Kind, positions and
    // centre are carried over.
    EXPECT_EQ(*PptxQuantize::faded(mixed, 0.25, false),
              *gradient(GradientKind::radial, {{0.0, fixed(0x00FF00, 0.25)}, {1.0, accent()}}, 0.0, 0.2, 0.3));
    const auto themeOnly = gradient(GradientKind::linear, {{0.0, accent()}, {1.0, accent()}});
    EXPECT_EQ(PptxQuantize::faded(themeOnly, 0.5, false), themeOnly);
}

TEST(PptxQuantizeAppearance, ResolvedLooksFoldOpacityIntoColoursExceptForPictures)
{
    ResolvedAppearance resolved;
    resolved.fill = ColorFill::make(fixed(0xFF0000));
    resolved.lineFill = ColorFill::make(fixed(0x0000FF, 0.333333));
    resolved.lineWidth = 25400;
    resolved.dash = Dash(DashPreset::dash);
    resolved.cap = LineCap::square;
    resolved.join = LineJoin::miter;
    resolved.headEnd = ArrowHead{ArrowType::triangle};
    resolved.strokeAlign = StrokeAlign::inside;
    resolved.shadow = shadowOf(38100, 38100, 50800, fixed(0x000000, 0.35));
    resolved.opacity = 0.5;
    resolved.cornerRadius = 5000;

    // Not a picture, so the opacity of 0.5 is folded into the colours and then removed from the
    // result; keeping both would fade the shape twice.
    const auto shape = PptxQuantize::resolvedAppearance(resolved, false, kHasBytes);
    EXPECT_EQ(*shape->fill, *ColorFill::make(fixed(0xFF0000, 0.5)));
    EXPECT_FALSE(shape->opacity);
    EXPECT_FALSE(shape->cornerRadius);
    StrokeProps line;
    // The line fades along with the fill: 0.333333 times 0.5 is 0.1666665, which rounds to
    // 0.16667.
    line.fill = ColorFill::make(fixed(0x0000FF, 0.16667));
    line.width = 25400;
    line.dash = Dash(DashPreset::dash);
    line.cap = LineCap::square;
    line.join = LineJoin::miter;
    line.headEnd = ArrowHead{ArrowType::triangle};
    // The resolved look never had its tail end set, yet the stroke states a default arrow head for
    // it. A resolved look spells out each line setting instead of leaving gaps.
    line.tailEnd = ArrowHead{};
    line.alignment = StrokeAlign::inside;
    EXPECT_EQ(*shape->stroke, line) << shape->stroke->toString().toStdString();
    // The shadow keeps its alpha of 0.35: folding opacity does not reach it.
    EXPECT_EQ(*shape->shadow, *PptxQuantize::shadow(resolved.shadow));
    // What it gives is already quantised.
    EXPECT_EQ(PptxQuantize::appearance(shape, kHasBytes, false), shape);

    const auto pictureLook = PptxQuantize::resolvedAppearance(resolved, true, kHasBytes);
    // For a picture the opacity stays a separate value, so the fill is unchanged and the line's
    // alpha is rounded but not halved.
    EXPECT_EQ(pictureLook->opacity, 0.5);
    EXPECT_EQ(*pictureLook->fill, *resolved.fill);
    EXPECT_EQ(*pictureLook->stroke->fill, *ColorFill::make(fixed(0x0000FF, 0.33333)));

    // A picture fill whose bytes are gone paints nothing.
    resolved.fill = PictureFill::make("nobytes-3");
    EXPECT_EQ(PptxQuantize::resolvedAppearance(resolved, false, kHasBytes)->fill, NoFill::instance());
}

} // namespace pptx_quantize_appearance_test
