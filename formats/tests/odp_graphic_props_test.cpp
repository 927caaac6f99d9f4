/*
 * Checks how ODF graphic styles turn into the model's fills, strokes, shadows, opacity and
 * document defaults. Most cases write a style "s", often with a parent "p", as XML text, put it
 * behind a shared set of named gradients, pictures, dashes and markers, and read the resulting
 * appearance back. Fills are compared as text, so that an unset fill, an explicit absence of fill
 * and a wrong kind of fill look different in a failure. Other cases hand a single element straight
 * to the style sheet's static functions. A recurring rule is that a style holds what it declares
 * itself, while the parent chain is consulted to complete those values.
 */
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_named_defs.h"

#include "model/document/document_root.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/style/theme_colors.h"
#include "model/text/body_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"

#include "odp_style_fixture.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace odp_graphic_props_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::AppearanceProps;
using pellavo::model::ArrowSize;
using pellavo::model::ArrowType;
using pellavo::model::Dash;
using pellavo::model::DashPreset;
using pellavo::model::Fill;
using pellavo::model::GradientFill;
using pellavo::model::GradientKind;
using pellavo::model::LineCap;
using pellavo::model::LineJoin;
using pellavo::model::OuterShadow;
using pellavo::model::Ref;

// Builds one graphic style as XML. The graphic text is pasted in unescaped as attributes, so it
// must bring its own quotes, and children go inside the graphic-properties element. Naming a
// parent does not define it: the caller has to append that style too.
QString styleXml(const char* name, const char* graphic, const char* parent = nullptr, const char* children = "")
{
    QString xml = QStringLiteral("<style:style style:family=\"graphic\" style:name=\"") + QString::fromUtf8(name)
        + u'"';
    // A null parent leaves the attribute out. This differs from the empty parent texts in the
    // tables below, where "p" exists but declares nothing.
    if (parent)
        xml += QStringLiteral(" style:parent-style-name=\"") + QString::fromUtf8(parent) + u'"';
    return xml + QStringLiteral("><style:graphic-properties ") + QString::fromUtf8(graphic) + u'>'
        + QString::fromUtf8(children) + QStringLiteral("</style:graphic-properties></style:style>");
}

// Named drawing definitions the cases refer to.
const QString kDefinitions = QStringLiteral(
    "<draw:gradient draw:name=\"axial\" draw:style=\"axial\" draw:start-color=\"#000000\" "
    "draw:end-color=\"#ffffff\"/>"
    "<draw:gradient draw:name=\"radial\" draw:style=\"radial\" draw:start-color=\"#ff0000\" "
    "draw:end-color=\"#0000ff\" draw:cx=\"25%\"/>"
    "<draw:gradient draw:name=\"linear\" draw:start-color=\"#ff0000\" draw:end-color=\"#0000ff\" "
    "draw:angle=\"300\"/>"
    "<draw:opacity draw:name=\"fade\" draw:start=\"0%\" draw:end=\"100%\"/>"
    "<draw:fill-image draw:name=\"pic\" xlink:href=\"Pictures/a.png\"/>"
    "<draw:fill-image draw:name=\"lost\" xlink:href=\"Pictures/missing.png\"/>"
    "<draw:fill-image draw:name=\"bare\"/>"
    "<draw:stroke-dash draw:name=\"fine\" draw:dots1=\"1\" draw:dots1-length=\"300%\" draw:distance=\"100%\"/>"
    "<draw:marker draw:name=\"Arrow\"/><draw:marker draw:name=\"Circle\"/><draw:marker draw:name=\"Square 45\"/>"
    "<draw:marker draw:name=\"Line Arrow\"/><draw:marker draw:name=\"Arrow concave\"/>"
    "<draw:marker draw:name=\"Dimension Lines\"/>");

// A context in which exactly one picture can be found, so that cases can tell a resolved picture
// from a lost one.
OdfStyleContext withMedia()
{
    OdfStyleContext context;
    // An empty result says that the package has no such picture, which turns a bitmap fill into
    // NoFill. A context with no function at all is a different case: there the fill falls back to
    // its colour.
    context.mediaFor = [](const QString& href) -> std::optional<QString> {
        if (href == u"Pictures/a.png")
            return QStringLiteral("media-a");
        return std::nullopt;
    };
    return context;
}

// The appearance of common graphic style "s" among the definitions and these styles.
AppearanceProps appearanceOf(const QString& styles, bool image = false, const OdfStyleContext& context = withMedia())
{
    // The fixture ends with this function, so the appearance is returned as a copy. Definitions
    // come first and the case's styles after them. The image flag asks for the reading used for
    // pictures, whose opacity comes from another attribute.
    const OdfSheetFixture fixture(kDefinitions + styles);
    return *fixture.sheet().appearance(fixture.graphic("s"), context, image);
}

// A null fill means the style says nothing about it. It gets a text of its own so that it cannot
// be mistaken for NoFill, which is a decision to paint nothing.
QString fillText(const Ref<Fill>& fill)
{
    return fill ? fill->toString() : QStringLiteral("(unset)");
}

// Lists the stops of a gradient in order. Other fills fall through to their plain text, so one
// table can hold both and a wrong kind shows up as a readable mismatch.
QString stopsOf(const Ref<Fill>& fill)
{
    if (!fill || !fill->is<GradientFill>())
        return fillText(fill);
    QStringList parts;
    for (const auto& stop : fill->as<GradientFill>().stops)
        parts << stop.toString();
    return parts.join(u' ');
}

TEST(OdpGraphicProps, FillKindsAndTheirFallbacks)
{
    // The parent supplies what the child leaves out: an own colour under an inherited "none" still
    // gives NoFill, and an own opacity of 40% repeats the inherited green with alpha 0.4. With no
    // kind anywhere, an own colour is enough for a solid fill, but an own opacity is not. A
    // missing or unreadable colour, such as "red", becomes #729fcf. A gradient that cannot be
    // found falls back to the colour, and a hatch needs fill-hatch-solid to paint one.
    const struct {
        const char* own;
        const char* parent;
        const char* expected;
    } cases[] = {
        {"draw:fill-color=\"#ff0000\"", "draw:fill=\"none\"", "NoFill"},
        {"draw:fill-color=\"#ff0000\"", "", "ColorFill(FixedColor(#ff0000))"},
        {"draw:fill=\"solid\"", "", "ColorFill(FixedColor(#729fcf))"},
        {"draw:fill=\"solid\" draw:fill-color=\"red\"", "", "ColorFill(FixedColor(#729fcf))"},
        {"draw:opacity=\"40%\"", "draw:fill=\"solid\" draw:fill-color=\"#00ff00\"",
         "ColorFill(FixedColor(#00ff00, 0.4))"},
        {"draw:opacity=\"40%\"", "", "(unset)"},
        {"draw:fill=\"gradient\" draw:fill-gradient-name=\"nowhere\" draw:fill-color=\"#123456\"", "",
         "ColorFill(FixedColor(#123456))"},
        {"draw:fill=\"gradient\"", "", "ColorFill(FixedColor(#729fcf))"},
        {"draw:fill=\"bitmap\" draw:fill-image-name=\"pic\"", "", "PictureFill(media-a)"},
        // A picture fill whose picture is not named or not in the package is no
        // fill, never its colour.
        {"draw:fill=\"bitmap\" draw:fill-image-name=\"lost\" draw:fill-color=\"#123456\"", "", "NoFill"},
        {"draw:fill=\"bitmap\" draw:fill-color=\"#123456\"", "", "NoFill"},
        {"draw:fill=\"bitmap\" draw:fill-image-name=\"\"", "", "NoFill"},
        {"draw:fill=\"bitmap\" draw:fill-image-name=\"nowhere\" draw:fill-color=\"#123456\"", "", "NoFill"},
        {"draw:fill=\"bitmap\" draw:fill-image-name=\"bare\"", "", "NoFill"},
        {"draw:fill-image-name=\"\"", "draw:fill=\"bitmap\" draw:fill-image-name=\"pic\"", "NoFill"},
        {"draw:fill-color=\"#123456\"", "draw:fill=\"bitmap\"", "NoFill"},
        {"draw:fill=\"hatch\" draw:fill-hatch-solid=\"true\" draw:fill-color=\"#123456\"", "",
         "ColorFill(FixedColor(#123456))"},
        {"draw:fill=\"hatch\" draw:fill-color=\"#123456\"", "", "NoFill"},
        {"draw:fill=\"pattern\" draw:fill-color=\"#123456\"", "", "ColorFill(FixedColor(#123456))"},
        {"draw:fill-hatch-name=\"h\"", "draw:fill=\"hatch\" draw:fill-hatch-solid=\"true\"",
         "ColorFill(FixedColor(#729fcf))"},
    };
    // Both styles are written in each case, child before parent, so the order of definition must
    // not matter.
    for (const auto& c : cases)
        EXPECT_EQ(fillText(appearanceOf(styleXml("s", c.own, "p") + styleXml("p", c.parent)).fill),
                  QString::fromUtf8(c.expected))
            << c.own << " / " << c.parent;
}

TEST(OdpGraphicProps, OwnComplexColourChildrenKeepThemeColours)
{
    // This context has theme colours but no media lookup, which these cases do not need.
    OdfStyleContext context;
    // The slot is given the same value as the literal colours below, so the theme reference and
    // the fixed colour beside it agree.
    context.themeColors =
        pellavo::model::ThemeColors::office().withSlot(pellavo::model::ThemeSlot::accent1, 0x4472c4);
    // Children for both colours at once, so each case covers the fill and the stroke.
    const char* accent1 = "<loext:fill-complex-color loext:theme-type=\"accent1\"/>"
                          "<loext:stroke-complex-color loext:theme-type=\"accent1\"/>";
    const AppearanceProps own = appearanceOf(
        styleXml("s", "draw:fill-color=\"#4472c4\" draw:opacity=\"40%\" pellavo:opacity=\"50%\" "
                      "svg:stroke-color=\"#4472c4\"",
                 nullptr, accent1),
        false, context);
    // The opacity is divided by the object's own: 40% / 50% = 0.8, written as an alpha of 80000
    // where 100000 is opaque.
    EXPECT_EQ(fillText(own.fill), "ColorFill(ThemeColor(accent1, [alpha(80000)]))");
    // The stroke declares no opacity, so its theme colour carries no alpha. The fill's opacity
    // does not leak into it.
    EXPECT_EQ(fillText(own.stroke->fill), "ColorFill(ThemeColor(accent1))");
    // A complex colour on the parent does not reach the child's colours.
    const AppearanceProps inherited = appearanceOf(
        styleXml("s", "draw:fill-color=\"#4472c4\" svg:stroke-color=\"#4472c4\"", "p")
            + styleXml("p", "draw:fill=\"solid\"", nullptr, accent1),
        false, context);
    // The literal colour is the child's own, so it stands, and the parent's theme reference is not
    // paired with it.
    EXPECT_EQ(fillText(inherited.fill), "ColorFill(FixedColor(#4472c4))");
    EXPECT_EQ(fillText(inherited.stroke->fill), "ColorFill(FixedColor(#4472c4))");
    // A gradient keeps fixed colours whatever complex colour stands beside it.
    EXPECT_EQ(fillText(appearanceOf(styleXml("s", "draw:fill=\"gradient\" draw:fill-gradient-name=\"missing\" "
                                                  "draw:fill-color=\"#4472c4\"",
                                             nullptr, accent1),
                                    false, context)
                           .fill),
              "ColorFill(FixedColor(#4472c4))");
}

TEST(OdpGraphicProps, PictureFillsStretchOnlyWhenAskedTo)
{
    // Goes straight to the picture fill, so it may be used only with attributes that resolve to a
    // picture.
    const auto modeOf = [](const char* graphic) {
        const AppearanceProps props = appearanceOf(styleXml("s", graphic));
        return props.fill->as<pellavo::model::PictureFill>().mode;
    };
    // Stretching has to be asked for by name. The two checks after this show that "repeat" and a
    // missing attribute both tile.
    EXPECT_EQ(modeOf("draw:fill=\"bitmap\" draw:fill-image-name=\"pic\" style:repeat=\"stretch\""),
              pellavo::model::PictureFillMode::stretch);
    EXPECT_EQ(modeOf("draw:fill=\"bitmap\" draw:fill-image-name=\"pic\" style:repeat=\"repeat\""),
              pellavo::model::PictureFillMode::tile);
    EXPECT_EQ(modeOf("draw:fill=\"bitmap\" draw:fill-image-name=\"pic\""), pellavo::model::PictureFillMode::tile);
    // A picture has no colour to carry the opacity, so 25% lands in the fill's own alpha.
    const AppearanceProps alpha = appearanceOf(styleXml("s", "draw:fill=\"bitmap\" draw:fill-image-name=\"pic\" "
                                                             "draw:opacity=\"25%\""));
    EXPECT_EQ(alpha.fill->as<pellavo::model::PictureFill>().alpha, 0.25);
    // Without a media function no picture can be taken.
    EXPECT_EQ(fillText(appearanceOf(styleXml("s", "draw:fill=\"bitmap\" draw:fill-image-name=\"pic\""), false, {})
                           .fill),
              "ColorFill(FixedColor(#729fcf))");
}

TEST(OdpGraphicProps, GradientsMapStylesAnglesAndStops)
{
    // Returns the fill of a style that names one of the shared gradients. The temporary UTF-8
    // buffer lasts until the end of the full expression, so the pointer taken from it stays valid
    // while styleXml copies it.
    const auto gradientOf = [](const char* name) {
        return appearanceOf(styleXml("s", (QStringLiteral("draw:fill=\"gradient\" draw:fill-gradient-name=\"")
                                           + QString::fromUtf8(name) + u'"')
                                              .toUtf8()
                                              .constData()))
            .fill;
    };
    // An axial gradient becomes a linear one with its start colour in the middle: black at 0.5 and
    // the white end colour at both edges. With no angle given it runs at 90.
    const Ref<Fill> axial = gradientOf("axial");
    EXPECT_EQ(stopsOf(axial), "ColorStop(0.0, FixedColor(#ffffff)) ColorStop(0.5, FixedColor(#000000)) "
                              "ColorStop(1.0, FixedColor(#ffffff))");
    EXPECT_EQ(axial->as<GradientFill>().gradientKind, GradientKind::linear);
    EXPECT_EQ(axial->as<GradientFill>().angle, 90);

    // Ring-shaped gradients turn the order round. Stop 0.0 is the centre and takes the end colour,
    // blue, while the start colour, red, is at the rim.
    const Ref<Fill> radial = gradientOf("radial");
    EXPECT_EQ(stopsOf(radial), "ColorStop(0.0, FixedColor(#0000ff)) ColorStop(1.0, FixedColor(#ff0000))");
    EXPECT_EQ(radial->as<GradientFill>().gradientKind, GradientKind::radial);
    // A cx of 25% becomes 0.25. The cy was not given and falls to the middle, 0.5.
    EXPECT_EQ(radial->as<GradientFill>().centerX, 0.25);
    EXPECT_EQ(radial->as<GradientFill>().centerY, 0.5);
    // The 90 degree turn belongs to linear gradients and is not applied to a radial one.
    EXPECT_EQ(radial->as<GradientFill>().angle, 0);

    // A bare angle counts tenths of a degree, so 300 is 30 degrees and gives 90 - 30 = 60.
    EXPECT_EQ(gradientOf("linear")->as<GradientFill>().angle, 60);
}

TEST(OdpGraphicProps, GradientAnglesAndStopElements)
{
    // The model's angle is 90 minus the drawing's, brought into one turn: 900 tenths are 90
    // degrees and give 0, while 1800 give 90 - 180 = -90, which becomes 270. "45deg" is taken as
    // degrees. "1rad" ends at 90, the same as no angle.
    const struct {
        const char* attributes;
        double angle;
    } angles[] = {{"draw:angle=\"300\"", 60}, {"draw:angle=\"45deg\"", 45}, {"draw:angle=\"1rad\"", 90},
                  {"", 90},                   {"draw:angle=\"900\"", 0},    {"draw:angle=\"1800\"", 270}};
    for (const auto& c : angles) {
        const OdfElementFixture element(QStringLiteral("<draw:gradient ") + QString::fromUtf8(c.attributes)
                                        + QStringLiteral("/>"));
        EXPECT_EQ(OdfStyleSheet::gradient(element.element(), 1.0)->angle, c.angle) << c.attributes;
    }
    // Stop elements replace the start and end colours. For a radial gradient their offsets are
    // mirrored, so 0.3 becomes 0.7. The offset 2 is held at 1 and mirrors to 0, and blanks around
    // its colour are ignored. Two stops drop out: "50%" is not a plain number and "#00f" is not a
    // six-digit colour.
    const OdfElementFixture stops(QStringLiteral(
        "<draw:gradient draw:style=\"radial\">"
        "<loext:gradient-stop svg:offset=\"0.3\" loext:color-value=\"#00ff00\"/>"
        "<loext:gradient-stop svg:offset=\"50%\" loext:color-value=\"#ff0000\"/>"
        "<loext:gradient-stop svg:offset=\"2\" loext:color-value=\" #0000ff \"/>"
        "<loext:gradient-stop svg:offset=\"0.5\" loext:color-value=\"#00f\"/>"
        "</draw:gradient>"));
    // The opacity passed in goes into each stop that is kept, hence the 0.5 on both.
    const Ref<GradientFill> radial = OdfStyleSheet::gradient(stops.element(), 0.5);
    EXPECT_EQ(stopsOf(radial), "ColorStop(0.0, FixedColor(#0000ff, 0.5)) ColorStop(0.7, FixedColor(#00ff00, 0.5))");
    // A missing element gives a null gradient, which the caller can answer with another fill.
    EXPECT_EQ(OdfStyleSheet::gradient(nullptr, 1.0), nullptr);
}

// Only the ellipsoid style lays its colours on ellipses; it keeps them through an
// opacity gradient beside it and as the opacity gradient of a colour.
TEST(OdpGraphicProps, EllipsoidGradientsAreElliptical)
{
    // The square and rectangular styles share the false value with the linear ones, so the flag
    // cannot be derived from a gradient merely having a centre.
    const struct {
        const char* style;
        bool elliptical;
    } styles[] = {{"ellipsoid", true}, {"radial", false}, {"square", false}, {"rectangular", false},
                  {"linear", false},   {"axial", false}};
    // The opacity gradient is linear here on purpose: the shape of the result has to come from the
    // colour gradient, not from this element.
    const OdfElementFixture fade(QStringLiteral("<draw:opacity draw:start=\"0%\" draw:end=\"100%\"/>"));
    for (const auto& c : styles) {
        const QString style = QString::fromUtf8(c.style);
        const OdfElementFixture element(QStringLiteral("<draw:gradient draw:style=\"") + style + QStringLiteral("\"/>"));
        const Ref<GradientFill> gradient = OdfStyleSheet::gradient(element.element(), 1.0);
        EXPECT_EQ(gradient->elliptical, c.elliptical) << c.style;
        EXPECT_EQ(OdfStyleSheet::applyOpacityGradient(gradient, fade.element())->elliptical, c.elliptical) << c.style;
        // The same style name now stands on the opacity element, which is the one that decides the
        // shape when there is no colour gradient.
        const OdfElementFixture opacity(QStringLiteral("<draw:opacity draw:style=\"") + style
                                        + QStringLiteral("\" draw:start=\"0%\" draw:end=\"100%\"/>"));
        EXPECT_EQ(OdfStyleSheet::opacityGradient(*opacity.element(),
                                                 [](double alpha) {
                                                     // The function turns each alpha of the opacity
                                                     // gradient into a colour, so a solid fill can become
                                                     // a gradient of a single colour with changing alpha.
                                                     return pellavo::model::FixedColor::make(0xffffff, alpha);
                                                 })
                      ->elliptical,
                  c.elliptical)
            << c.style;
    }
}

TEST(OdpGraphicProps, OpacityGradientsSetStopAlphas)
{
    const OdfSheetFixture fixture(kDefinitions);
    // Transparent at the start, opaque at the end. The two calls below show which stop each value
    // goes to.
    const OdfElementFixture fade(QStringLiteral("<draw:opacity draw:start=\"0%\" draw:end=\"100%\"/>"));
    // The end colour is left out and reads as white.
    const OdfElementFixture linear(QStringLiteral("<draw:gradient draw:start-color=\"#ff0000\"/>"));
    // Neither colour is given, so this one runs from black at the start to white at the end, with
    // the order of its stops turned round.
    const OdfElementFixture radial(QStringLiteral("<draw:gradient draw:style=\"ellipsoid\"/>"));
    // The opacity of 0.3 is gone from the result: the alphas 0 and 1 replace it and are not
    // multiplied by it. In the ellipsoid check after this, the alpha follows the colour's role and
    // not its position, so black, the start colour, is the transparent one although it sits at
    // stop 1.0.
    EXPECT_EQ(stopsOf(OdfStyleSheet::applyOpacityGradient(OdfStyleSheet::gradient(linear.element(), 0.3),
                                                          fade.element())),
              "ColorStop(0.0, FixedColor(#ff0000, 0.0)) ColorStop(1.0, FixedColor(#ffffff))");
    EXPECT_EQ(stopsOf(OdfStyleSheet::applyOpacityGradient(OdfStyleSheet::gradient(radial.element(), 1.0),
                                                          fade.element())),
              "ColorStop(0.0, FixedColor(#ffffff)) ColorStop(1.0, FixedColor(#000000, 0.0))");
    // With no opacity element there is nothing to apply, and the gradient comes back equal to the
    // one given.
    const Ref<GradientFill> plain = OdfStyleSheet::gradient(linear.element(), 1.0);
    EXPECT_EQ(OdfStyleSheet::applyOpacityGradient(plain, nullptr), plain);
    // Through a style: the opacity gradient named beside the gradient.
    const AppearanceProps props = appearanceOf(styleXml("s", "draw:fill=\"gradient\" draw:fill-gradient-name=\"linear\" "
                                                             "draw:opacity-name=\"fade\""));
    EXPECT_EQ(stopsOf(props.fill), "ColorStop(0.0, FixedColor(#ff0000, 0.0)) ColorStop(1.0, FixedColor(#0000ff))");
}

// An opacity gradient applies to whatever fill stands beside it; a border paints
// the outer share of a gradient's run in its outer value alone.
TEST(OdpGraphicProps, OpacityGradientsApplyToEveryFillAndBordersHoldTheOuterValue)
{
    // Definitions beyond the shared ones: an elliptical fade with a border and an off-centre
    // middle, an axial fade, and a linear colour gradient with a border.
    const QString definitions = QStringLiteral(
        "<draw:opacity draw:name=\"glow\" draw:style=\"ellipsoid\" draw:cx=\"50%\" draw:cy=\"85%\" "
        "draw:start=\"20%\" draw:end=\"90%\" draw:border=\"25%\"/>"
        "<draw:opacity draw:name=\"band\" draw:style=\"axial\" draw:start=\"100%\" draw:end=\"0%\"/>"
        "<draw:gradient draw:name=\"bordered\" draw:start-color=\"#000032\" draw:end-color=\"#f60063\" "
        "draw:angle=\"20deg\" draw:border=\"30%\"/>");
    // A border share of 25% on "glow" leaves 0.9 at the centre, reaches 0.2 at 1 - 0.25 = 0.75 and
    // holds it to the rim. On a linear gradient the border lies at the start, so "bordered" holds
    // its first colour from 0.0 to 0.3. A named opacity gradient wins over draw:opacity, as the
    // first case shows with 100%.
    const struct {
        const char* graphic;
        const char* stops;
        // Empty for fills that are not gradients, which skips the kind check. The stops column
        // then holds the fill's plain text.
        std::optional<GradientKind> kind;
    } cases[] = {
        {"draw:fill=\"solid\" draw:fill-color=\"#ff0000\" draw:opacity=\"100%\" draw:opacity-name=\"fade\"",
         "ColorStop(0.0, FixedColor(#ff0000, 0.0)) ColorStop(1.0, FixedColor(#ff0000))", GradientKind::linear},
        {"draw:fill=\"solid\" draw:fill-color=\"#ffffff\" draw:opacity-name=\"glow\"",
         "ColorStop(0.0, FixedColor(#ffffff, 0.9)) ColorStop(0.75, FixedColor(#ffffff, 0.2)) "
         "ColorStop(1.0, FixedColor(#ffffff, 0.2))",
         GradientKind::radial},
        {"draw:fill-color=\"#00ff00\" draw:opacity-name=\"band\"",
         "ColorStop(0.0, FixedColor(#00ff00, 0.0)) ColorStop(0.5, FixedColor(#00ff00)) "
         "ColorStop(1.0, FixedColor(#00ff00, 0.0))",
         GradientKind::linear},
        {"draw:fill=\"gradient\" draw:fill-gradient-name=\"bordered\"",
         "ColorStop(0.0, FixedColor(#000032)) ColorStop(0.3, FixedColor(#000032)) ColorStop(1.0, FixedColor(#f60063))",
         GradientKind::linear},
        {"draw:fill=\"bitmap\" draw:fill-image-name=\"pic\" draw:opacity-name=\"fade\"",
         "PictureFill(media-a)", std::nullopt},
        {"draw:fill=\"solid\" draw:fill-color=\"#ff0000\" draw:opacity=\"40%\"", "ColorFill(FixedColor(#ff0000, 0.4))",
         std::nullopt},
    };
    for (const auto& c : cases) {
        const AppearanceProps props = appearanceOf(definitions + styleXml("s", c.graphic));
        EXPECT_EQ(stopsOf(props.fill), QString::fromUtf8(c.stops)) << c.graphic;
        if (c.kind) {
            // Ends the test before the cast when the fill is missing or of another kind.
            ASSERT_TRUE(props.fill && props.fill->is<GradientFill>()) << c.graphic;
            EXPECT_EQ(props.fill->as<GradientFill>().gradientKind, *c.kind) << c.graphic;
        }
    }
    const AppearanceProps glow =
        appearanceOf(definitions + styleXml("s", "draw:fill=\"solid\" draw:opacity-name=\"glow\""));
    // The centre comes from the opacity element, since the solid fill it turns into a gradient has
    // none of its own.
    EXPECT_EQ(glow.fill->as<GradientFill>().centerX, 0.5);
    EXPECT_EQ(glow.fill->as<GradientFill>().centerY, 0.85);
    // The border does not disturb the angle: 90 - 20 = 70.
    EXPECT_EQ(appearanceOf(definitions + styleXml("s", "draw:fill=\"gradient\" draw:fill-gradient-name=\"bordered\""))
                  .fill->as<GradientFill>()
                  .angle,
              70);
    // A picture holds one alpha: the mean of the gradient's two.
    const AppearanceProps picture = appearanceOf(
        definitions + styleXml("s", "draw:fill=\"bitmap\" draw:fill-image-name=\"pic\" draw:opacity-name=\"fade\""));
    // (0% + 100%) / 2 = 0.5.
    EXPECT_EQ(picture.fill->as<pellavo::model::PictureFill>().alpha, 0.5);
}

TEST(OdpGraphicProps, ObjectOpacityIsDividedOutOfTheStylesOwnValues)
{
    // The model applies the object's opacity on top of the fill's, so the style's own value is
    // divided first: 0.4 / 0.5 = 0.8. An inherited 40% is left as it is. 0.8 / 0.5 = 1.6 is held
    // at 1, an object opacity of 0 skips the division, and 0.1 / 0.3 is rounded to 0.33333.
    const struct {
        const char* own;
        const char* parent;
        double fillAlpha;
        std::optional<double> opacity;
    } cases[] = {
        {"draw:fill=\"solid\" pellavo:opacity=\"50%\" draw:opacity=\"40%\"", "", 0.8, 0.5},
        {"draw:fill=\"solid\" pellavo:opacity=\"50%\"", "draw:opacity=\"40%\"", 0.4, 0.5},
        {"draw:fill=\"solid\" pellavo:opacity=\"50%\" draw:opacity=\"80%\"", "", 1.0, 0.5},
        {"draw:fill=\"solid\" pellavo:opacity=\"0%\" draw:opacity=\"40%\"", "", 0.4, 0.0},
        {"draw:fill=\"solid\" pellavo:opacity=\"30%\" draw:opacity=\"10%\"", "", 0.33333, 0.3},
        {"draw:fill=\"solid\" draw:opacity=\"40%\"", "", 0.4, std::nullopt},
    };
    for (const auto& c : cases) {
        const AppearanceProps props = appearanceOf(styleXml("s", c.own, "p") + styleXml("p", c.parent));
        // The comparison allows only a few units in the last place, so the third in the table
        // matches because the reader rounds to five decimals.
        EXPECT_DOUBLE_EQ(props.fill->as<pellavo::model::ColorFill>().color->as<pellavo::model::FixedColor>().alpha,
                         c.fillAlpha)
            << c.own;
        // With no object opacity declared the field stays empty. It is not filled in with 1.
        EXPECT_EQ(props.opacity, c.opacity) << c.own;
    }
    // Pictures carry their opacity in draw:image-opacity and divide nothing.
    const AppearanceProps picture =
        appearanceOf(styleXml("s", "draw:image-opacity=\"70%\" pellavo:opacity=\"50%\" draw:fill=\"solid\" "
                                   "draw:opacity=\"40%\""),
                     true);
    // For a picture, draw:image-opacity supplies the object's opacity and pellavo:opacity is
    // passed over, so the fill beside it keeps its 0.4.
    EXPECT_EQ(picture.opacity, 0.7);
    EXPECT_DOUBLE_EQ(picture.fill->as<pellavo::model::ColorFill>().color->as<pellavo::model::FixedColor>().alpha, 0.4);
    // Stroke and shadow opacities are divided the same way; an opacity
    // gradient's stops are divided when the style names it itself.
    const AppearanceProps divided = appearanceOf(
        styleXml("s", "pellavo:opacity=\"50%\" svg:stroke-opacity=\"30%\" draw:shadow=\"visible\" "
                      "draw:shadow-opacity=\"20%\" draw:fill=\"gradient\" draw:fill-gradient-name=\"linear\" "
                      "draw:opacity-name=\"fade\""));
    // 0.3 / 0.5 = 0.6.
    EXPECT_DOUBLE_EQ(divided.stroke->fill->as<pellavo::model::ColorFill>().color->as<pellavo::model::FixedColor>().alpha,
                     0.6);
    // 0.2 / 0.5 = 0.4.
    EXPECT_DOUBLE_EQ(divided.shadow->color->as<pellavo::model::FixedColor>().alpha, 0.4);
    // The alphas 0 and 1 divided by 0.5 are 0 and 2, and the second is held at 1, so this pair
    // looks undivided.
    EXPECT_EQ(stopsOf(divided.fill), "ColorStop(0.0, FixedColor(#ff0000, 0.0)) ColorStop(1.0, FixedColor(#0000ff))");
    // Values below the object's opacity make the division visible: 0.25 / 0.5 = 0.5 and 0.4 / 0.5
    // = 0.8.
    const OdfSheetFixture half(kDefinitions
                               + QStringLiteral("<draw:opacity draw:name=\"half\" draw:start=\"25%\" draw:end=\"40%\"/>")
                               + styleXml("s", "pellavo:opacity=\"50%\" draw:fill=\"gradient\" "
                                               "draw:fill-gradient-name=\"linear\" draw:opacity-name=\"half\""));
    EXPECT_EQ(stopsOf(half.sheet().appearance(half.graphic("s"), {})->fill),
              "ColorStop(0.0, FixedColor(#ff0000, 0.5)) ColorStop(1.0, FixedColor(#0000ff, 0.8))");
}

TEST(OdpGraphicProps, StrokesReadWhatTheStyleDeclares)
{
    // The child declares a width and nothing else. The parent's dash and colour must not be copied
    // into it, or later changes to the parent would no longer show through.
    const AppearanceProps widthOnly = appearanceOf(styleXml("s", "svg:stroke-width=\"0.1cm\"", "p")
                                                   + styleXml("p", "draw:stroke=\"dash\" svg:stroke-color=\"#ff0000\""));
    // One centimetre is 360000 units, so 0.1cm is 36000.
    EXPECT_EQ(widthOnly.stroke->width, 36000);
    // Null and empty mean "not declared here", which lets the parent's values apply.
    EXPECT_EQ(widthOnly.stroke->fill, nullptr);
    EXPECT_EQ(widthOnly.stroke->dash, std::nullopt);
    EXPECT_EQ(widthOnly.stroke->cap, std::nullopt);
    EXPECT_EQ(widthOnly.stroke->join, std::nullopt);
    EXPECT_EQ(widthOnly.fill, nullptr);

    // Declaring part of a stroke pulls in what is needed to state that part: an own opacity
    // repeats the inherited colour with alpha 0.5, and an own colour under an inherited "none"
    // stays NoFill. A stroke with no colour uses #3465a4. A dash name counts only where the stroke
    // kind is "dash", own or inherited. Otherwise the dash is solid, and a name that is not
    // defined gives the plain dash preset.
    const struct {
        const char* own;
        const char* parent;
        const char* fill;
        std::optional<Dash> dash;
    } cases[] = {
        {"draw:stroke=\"none\"", "", "NoFill", std::nullopt},
        {"svg:stroke-color=\"#ff0000\"", "draw:stroke=\"none\"", "NoFill", std::nullopt},
        {"draw:stroke=\"solid\"", "", "ColorFill(FixedColor(#3465a4))", Dash(DashPreset::solid)},
        {"svg:stroke-opacity=\"50%\"", "svg:stroke-color=\"#00ff00\"", "ColorFill(FixedColor(#00ff00, 0.5))",
         std::nullopt},
        {"draw:stroke=\"dash\" draw:stroke-dash=\"fine\"", "", "ColorFill(FixedColor(#3465a4))",
         Dash(DashPreset::sysDash)},
        {"draw:stroke-dash=\"fine\"", "draw:stroke=\"dash\"", "(unset)", Dash(DashPreset::sysDash)},
        {"draw:stroke=\"dash\" draw:stroke-dash=\"unknown\"", "", "ColorFill(FixedColor(#3465a4))",
         Dash(DashPreset::dash)},
        {"draw:stroke-dash=\"fine\"", "", "(unset)", Dash(DashPreset::solid)},
    };
    // The stroke is used without a null check, so each case must declare at least one stroke
    // attribute.
    for (const auto& c : cases) {
        const AppearanceProps props = appearanceOf(styleXml("s", c.own, "p") + styleXml("p", c.parent));
        EXPECT_EQ(fillText(props.stroke->fill), QString::fromUtf8(c.fill)) << c.own << " / " << c.parent;
        EXPECT_EQ(props.stroke->dash, c.dash) << c.own << " / " << c.parent;
    }

    // The words differ between format and model: "butt" is the flat cap, and both "middle" and
    // "miter" give a mitred join. "flat" is not a cap word of the format, so it stays empty, as
    // does a join of "none".
    const struct {
        const char* attributes;
        std::optional<LineCap> cap;
        std::optional<LineJoin> join;
    } ends[] = {
        {"svg:stroke-linecap=\"butt\" draw:stroke-linejoin=\"middle\"", LineCap::flat, LineJoin::miter},
        {"svg:stroke-linecap=\"round\" draw:stroke-linejoin=\"round\"", LineCap::round, LineJoin::round},
        {"svg:stroke-linecap=\"square\" draw:stroke-linejoin=\"bevel\"", LineCap::square, LineJoin::bevel},
        {"svg:stroke-linecap=\"flat\" draw:stroke-linejoin=\"miter\"", std::nullopt, LineJoin::miter},
        {"draw:stroke-linejoin=\"none\"", std::nullopt, std::nullopt},
    };
    for (const auto& c : ends) {
        const AppearanceProps props = appearanceOf(styleXml("s", c.attributes));
        EXPECT_EQ(props.stroke->cap, c.cap) << c.attributes;
        EXPECT_EQ(props.stroke->join, c.join) << c.attributes;
    }
}

TEST(OdpGraphicProps, DashElementsBecomePresetsOrPatterns)
{
    // Lengths are in thousandths of a percent of the line width, so 100% is 100000. Absolute
    // lengths are measured against a line of 1pt, or 12700 units: 0.2cm is 72000 units and 72000 /
    // 12700 gives 566929. Dots and gaps alternate in the list. Two dots as long as their gaps stay
    // a custom pattern of four entries, although a single such pair is sysDot. The count "x" is
    // read as one dot, while two counts of zero leave no pattern and give the plain dash.
    const struct {
        const char* attributes;
        Dash dash;
    } cases[] = {
        {"draw:dots1=\"2\" draw:dots1-length=\"1pt\" draw:distance=\"100%\"",
         Dash::custom({100000, 100000, 100000, 100000})},
        {"draw:dots1=\"1\" draw:dots1-length=\"300%\" draw:distance=\"100%\"", Dash(DashPreset::sysDash)},
        {"draw:dots1=\"1\" draw:dots1-length=\"100%\" draw:distance=\"300%\"", Dash(DashPreset::dot)},
        {"draw:dots1=\"1\" draw:dots1-length=\"400%\" draw:distance=\"300%\" draw:dots2=\"1\" "
         "draw:dots2-length=\"100%\"",
         Dash(DashPreset::dashDot)},
        {"draw:dots1=\"0\" draw:dots2=\"0\"", Dash(DashPreset::dash)},
        {"", Dash(DashPreset::sysDot)}, // one dot of one width, one width apart
        {"draw:dots1=\"x\" draw:dots1-length=\"0.2cm\" draw:distance=\"0.1cm\"",
         Dash::custom({566929, 283465})},
    };
    for (const auto& c : cases) {
        const OdfElementFixture element(QStringLiteral("<draw:stroke-dash ") + QString::fromUtf8(c.attributes)
                                        + QStringLiteral("/>"));
        EXPECT_EQ(OdfStyleSheet::dash(element.element()), c.dash) << c.attributes;
    }
    // 20 + 20 dots with their gaps would make 80 entries. The list is cut at 32.
    const OdfElementFixture many(QStringLiteral("<draw:stroke-dash draw:dots1=\"20\" draw:dots1-length=\"50%\" "
                                                "draw:dots2=\"20\"/>"));
    const Dash dash = OdfStyleSheet::dash(many.element());
    // The segments are optional, since a preset dash has none, so this is asserted before the size
    // is read.
    ASSERT_TRUE(dash.segments);
    EXPECT_EQ(dash.segments->size(), 32u);
    // A dash that cannot be found arrives here as null and still has to look dashed.
    EXPECT_EQ(OdfStyleSheet::dash(nullptr), Dash(DashPreset::dash));
    // An empty pattern matches no preset, so the lookup must not take it for one.
    const std::vector<int32_t> solidLike;
    EXPECT_EQ(OdpNamedDefs::presetOf(solidLike), std::nullopt);
}

TEST(OdpGraphicProps, ArrowHeadsTakeTheirTypeFromTheMarkerName)
{
    // A name that is not known, or is empty, gives an explicit "none" and not an unset end. The
    // style did declare a marker, so an inherited arrow must not show through.
    const struct {
        const char* marker;
        std::optional<ArrowType> type;
    } cases[] = {
        {"Arrow", ArrowType::triangle},         {"Circle", ArrowType::oval},
        {"Square 45", ArrowType::diamond},      {"Line Arrow", ArrowType::open},
        {"Arrow concave", ArrowType::stealth},  {"Dimension Lines", ArrowType::open},
        {"Not a marker", ArrowType::none},      {"", ArrowType::none},
    };
    for (const auto& c : cases) {
        const AppearanceProps props = appearanceOf(
            styleXml("s", (QStringLiteral("draw:marker-end=\"") + QString::fromUtf8(c.marker) + u'"').toUtf8().constData()));
        // The end is optional and is read on the next line.
        ASSERT_TRUE(props.stroke->tailEnd) << c.marker;
        // The marker at the drawing's end is the model's tail end, and marker-start is the head
        // end. The check after this makes sure that one does not set the other.
        EXPECT_EQ(props.stroke->tailEnd->type, c.type) << c.marker;
        EXPECT_EQ(props.stroke->headEnd, std::nullopt) << c.marker;
    }
}

TEST(OdpGraphicProps, ArrowSizesCompareTheMarkerWithTheLine)
{
    // The size follows marker width divided by line width. 50000 / 36000 is about 1.4 and small,
    // 90000 / 36000 = 2.5 is medium, and 4 is the last medium value: 144000 still counts, 144001
    // is large. With no line width known, a thin line is assumed and 126000 comes out large. With
    // no marker width, the answer beside a 36000 line is medium.
    const struct {
        std::optional<int64_t> marker;
        std::optional<int64_t> stroke;
        ArrowSize size;
    } cases[] = {
        {126000, 36000, ArrowSize::medium}, {126000, std::nullopt, ArrowSize::large},
        {std::nullopt, 36000, ArrowSize::medium}, {50000, 36000, ArrowSize::small},
        {90000, 36000, ArrowSize::medium},   {144000, 36000, ArrowSize::medium},
        {144001, 36000, ArrowSize::large},   {126000, 10000, ArrowSize::large},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdfStyleSheet::arrowSize(c.marker, c.stroke), c.size);
    // Marker and stroke widths come through the chain.
    const AppearanceProps props = appearanceOf(styleXml("s", "draw:marker-start=\"Arrow\"", "p")
                                               + styleXml("p", "draw:marker-start-width=\"0.35cm\" "
                                                               "svg:stroke-width=\"0.1cm\""));
    // 0.35cm is 126000 and 0.1cm is 36000, so the ratio is 3.5. Both widths come from the parent,
    // since the child declares just the marker.
    EXPECT_EQ(props.stroke->headEnd->width, ArrowSize::medium);
    EXPECT_EQ(props.stroke->headEnd->length, ArrowSize::medium);
    // The inherited line width was used for the comparison but is not stored, because the child
    // did not declare it.
    EXPECT_EQ(props.stroke->width, std::nullopt);
}

TEST(OdpGraphicProps, ShadowsAreVisibleOrExplicitlyAbsent)
{
    // Asking for a shadow and nothing more gives grey, an offset of 108000 (0.3cm) both ways and
    // no blur.
    const AppearanceProps plain = appearanceOf(styleXml("s", "draw:shadow=\"visible\""));
    ASSERT_TRUE(plain.shadow);
    EXPECT_TRUE(plain.shadow->visible);
    EXPECT_EQ(plain.shadow->toString(), "OuterShadow(FixedColor(#808080), 108000, 108000, blur 0)");
    // Hidden is stored as a shadow that is switched off. Leaving it null would let a parent's
    // shadow through.
    EXPECT_EQ(appearanceOf(styleXml("s", "draw:shadow=\"hidden\"")).shadow, OuterShadow::none());
    // One own shadow attribute is enough to state the shadow here, with its visibility taken from
    // the parent.
    EXPECT_EQ(appearanceOf(styleXml("s", "draw:shadow-color=\"#ff0000\"", "p") + styleXml("p", "draw:shadow=\"visible\""))
                  .shadow->color->toString(),
              "FixedColor(#ff0000)");
    // No shadow attribute of its own, so the field stays null and the parent's shadow applies by
    // inheritance.
    EXPECT_EQ(appearanceOf(styleXml("s", "draw:fill=\"none\"", "p") + styleXml("p", "draw:shadow=\"visible\"")).shadow,
              nullptr);
    // Returns the blur alone. At least one own shadow attribute is needed, or the shadow would be
    // null.
    const auto blurOf = [](const char* own, const char* parent) {
        return appearanceOf(styleXml("s", own, "p") + styleXml("p", parent)).shadow->blur;
    };
    EXPECT_EQ(blurOf("draw:shadow=\"visible\" draw:shadow-blur=\"1mm\"", ""), 36000);
    // The loext attribute goes before the draw one even when it is inherited and the draw one is
    // the style's own: 2mm is 72000.
    EXPECT_EQ(blurOf("draw:shadow=\"visible\" draw:shadow-blur=\"1mm\"", "loext:shadow-blur=\"2mm\""), 72000);
    // An unreadable loext value still takes precedence and counts as 0. The readable 1mm is not
    // used in its place.
    EXPECT_EQ(blurOf("draw:shadow=\"visible\" draw:shadow-blur=\"1mm\"", "loext:shadow-blur=\"soft\""), 0);
    // Offsets may be negative: -1mm is -36000. The unreadable "x" falls back to the default of
    // 108000 for that axis and leaves the other alone.
    const AppearanceProps offsets =
        appearanceOf(styleXml("s", "draw:shadow=\"visible\" draw:shadow-offset-x=\"-1mm\" draw:shadow-offset-y=\"x\""));
    EXPECT_EQ(offsets.shadow->dx, -36000);
    EXPECT_EQ(offsets.shadow->dy, 108000);
}

TEST(OdpGraphicProps, CornerRadiusOpacityAndEmptyStyles)
{
    // 0.5cm is 180000. An opacity above 100% is stored as read, 1.5, and is not capped here,
    // unlike the divided alphas of fills.
    const AppearanceProps props = appearanceOf(styleXml("s", "draw:corner-radius=\"0.5cm\" pellavo:opacity=\"150%\""));
    EXPECT_EQ(props.cornerRadius, 180000);
    EXPECT_EQ(props.opacity, 1.5);
    EXPECT_TRUE(appearanceOf(styleXml("s", "")).isEmpty());
    // An unreadable radius counts as not declared, so it must not leave a zero radius behind.
    EXPECT_TRUE(appearanceOf(styleXml("s", "draw:corner-radius=\"round\"")).isEmpty());
    // This style has no graphic-properties element at all, while the cases above have an empty
    // one. Both must give an empty appearance and not a null one.
    const OdfSheetFixture bare(QStringLiteral("<style:style style:family=\"graphic\" style:name=\"s\"/>"));
    EXPECT_TRUE(bare.sheet().appearance(bare.graphic("s"), {})->isEmpty());
}

TEST(OdpGraphicProps, DocumentDefaultsComeFromTheDefaultGraphicStyle)
{
    // A default style of another family is passed over, which leaves the defaults equal to a fresh
    // value.
    const OdfSheetFixture none(QStringLiteral("<style:default-style style:family=\"paragraph\"/>"));
    EXPECT_EQ(none.sheet().documentDefaults({}), pellavo::model::DocumentDefaults{});
    // One default graphic style feeds three parts of the defaults: graphic properties give the
    // appearance and the text body's insets, while paragraph and text properties give the default
    // text level.
    const OdfSheetFixture fixture(QStringLiteral(
        "<style:default-style style:family=\"graphic\">"
        "<style:graphic-properties draw:fill=\"none\" svg:stroke-width=\"0.1cm\" fo:padding=\"1mm\"/>"
        "<style:paragraph-properties fo:text-align=\"center\"/>"
        "<style:text-properties fo:font-size=\"24pt\"/></style:default-style>"));
    const pellavo::model::DocumentDefaults defaults = fixture.sheet().documentDefaults({});
    EXPECT_EQ(fillText(defaults.appearance->fill), "NoFill");
    EXPECT_EQ(defaults.appearance->stroke->width, 36000);
    // Padding is not part of the appearance. It becomes the inset of the text body, and 1mm is
    // 36000.
    EXPECT_EQ(defaults.body->insetLeft, 36000);
    EXPECT_EQ(defaults.levels->defaultLevel->paragraph->alignment, pellavo::model::ParagraphAlign::center);
    // Font sizes are held in hundredths of a point, so 24pt is 2400.
    EXPECT_EQ(defaults.levels->defaultLevel->run->size, 2400);
    // The text settings go to the default level alone and are not spread over numbered levels.
    EXPECT_TRUE(defaults.levels->levels.empty());
}

} // namespace odp_graphic_props_test
