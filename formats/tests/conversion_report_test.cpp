/*
 * Checks how a ConversionReport is put together from what the reader noted in an inventory and
 * what the target codec names as lost. The presentation passed along supplies the slide order, the
 * extras that give an effect its own kind, and the slides on which a master or layout shows. The
 * losses are ranked by slide and then counted per kind in groups, with one group for the document
 * as a whole. ConversionResult::preview gets its losses by running the codec found for the format,
 * and its report has to equal the one made after the conversion.
 */
#include "formats/convert/conversion.h"
#include "formats/tests/fake_codec.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace conversion_report_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

const QString kOne = QStringLiteral("s1");
const QString kTwo = QStringLiteral("s2");

// Two slides s1 and s2 (in that order), s1 holding shape "kept" and shape
// "glowing", whose glow and pattern fill the reader kept as effects.
Presentation twoSlides()
{
    // Glow stands twice among the three extras, so a report that names each kind once per object
    // has to drop one of them.
    ObjectBase glowing = real::baseIn(kOne);
    glowing.extras = Extras(SourceFormat::pptx, {ExtraItem{QStringLiteral("effect"), QStringLiteral("glow"), QString()},
                                                 ExtraItem{QStringLiteral("effect"), QStringLiteral("patternFill"), QString()},
                                                 ExtraItem{QStringLiteral("effect"), QStringLiteral("glow"), QString()}});
    return real::unchecked({
        real::shape(QStringLiteral("kept"), kOne),
        real::shapeWith(QStringLiteral("glowing"), std::move(glowing)),
        real::slide(kOne, QStringLiteral("l1"), {QStringLiteral("kept"), QStringLiteral("glowing")}),
        real::slide(kTwo, QStringLiteral("l1")),
        real::root({kOne, kTwo}, {QStringLiteral("m1")}),
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
    });
}

CodecLoss loss(const char* kind, std::optional<QString> slide = std::nullopt, std::optional<QString> entity = std::nullopt)
{
    return CodecLoss{QString::fromLatin1(kind), std::move(slide), std::move(entity)};
}

CompatItem item(CompatLevel level, const char* feature, std::optional<QString> slide = std::nullopt,
                std::optional<QString> entity = std::nullopt)
{
    return CompatItem{level, QString::fromLatin1(feature), std::move(slide), std::move(entity)};
}

} // namespace

TEST(ConversionReport, InventoryItemsTheTargetCannotCarryBecomeLossesOnce)
{
    const CompatInventory inventory({
        item(CompatLevel::visible, "slideSizeDiffers"),
        item(CompatLevel::visible, "deepGroup", kOne, QStringLiteral("g")),
        // The copy is written from the model, which draws these effects only
        // roughly and holds them only as the source's markup: each is lost, by its
        // own kind where the reader named it.
        item(CompatLevel::visible, "effect", kOne, QStringLiteral("kept")),
        item(CompatLevel::visible, "effect", kOne, QStringLiteral("glowing")),
        item(CompatLevel::visible, "effect", kOne, QStringLiteral("deleted")),
        item(CompatLevel::refused, "macro"),
        item(CompatLevel::refused, "macro"),                                   // identical: once
        item(CompatLevel::preserved, "comment", kTwo, QStringLiteral("named")), // a given loss names it
    });
    // The codec's own loss for the object named takes the place of the comment the reader noted
    // there, so slide 2 ends up with strokeAlign alone.
    const ConversionReport report = ConversionReport::build(
        QStringLiteral("pptx"), inventory, {loss("strokeAlign", kTwo, QStringLiteral("named"))}, twoSlides(),
        QStringLiteral("odp"));
    // Macro has no slide and comes first. The shape kept has no extras, so its effect stays
    // effect; glowing becomes glow and patternFill; deleted is not in the presentation and keeps
    // the general kind. With strokeAlign on slide 2 that makes six.
    EXPECT_EQ(report.losses(), (std::vector<CodecLoss>{loss("macro"), loss("effect", kOne, QStringLiteral("kept")),
                                                       loss("glow", kOne, QStringLiteral("glowing")),
                                                       loss("patternFill", kOne, QStringLiteral("glowing")),
                                                       loss("effect", kOne, QStringLiteral("deleted")),
                                                       loss("strokeAlign", kTwo, QStringLiteral("named"))}));
    EXPECT_EQ(report.groups()[1].toString(), QStringLiteral("slide 1: effect 2, glow 1, patternFill 1"));
    EXPECT_EQ(report.toString(), QStringLiteral("ConversionReport(pptx → odp, 6 itens)"));

    // A null source format prints as novo. Neither item counts as a loss, whether its level is
    // visible or preserved, and a report without losses has no groups, not even an empty one for
    // the document.
    const ConversionReport sizesOnly = ConversionReport::build(
        std::nullopt,
        CompatInventory({item(CompatLevel::visible, "slideSizeDiffers"), item(CompatLevel::preserved, "deepGroup")}), {},
        twoSlides(), QStringLiteral("pptx"));
    EXPECT_TRUE(sizesOnly.losses().empty());
    EXPECT_TRUE(sizesOnly.groups().empty());
    EXPECT_EQ(sizesOnly.toString(), QStringLiteral("ConversionReport(novo → pptx, 0 itens)"));
}

// A loss the target names for an object covers what the reader noted of that object,
// except what lies inside an object the copy still shows: its chart points and lines,
// the colour behind its words. Those the report names beside the object's own loss.
TEST(ConversionReport, DetailsInsideAWrittenObjectAreNamedBesideItsOwnLoss)
{
    // The object kept is a plain shape in twoSlides, so it is the feature's name, not the type of
    // the object, that decides what is still listed.
    const CompatInventory inventory({
        item(CompatLevel::preserved, "chartPointColors", kOne, QStringLiteral("kept")),
        item(CompatLevel::preserved, "chartSmoothLines", kOne, QStringLiteral("kept")),
        item(CompatLevel::preserved, "chartMarkers", kOne, QStringLiteral("kept")),
        item(CompatLevel::preserved, "chartShading", kOne, QStringLiteral("kept")),
        item(CompatLevel::preserved, "chartAxisOptions", kOne, QStringLiteral("kept")),
        item(CompatLevel::preserved, "chartSeriesLabels", kOne, QStringLiteral("kept")),
        item(CompatLevel::preserved, "chartLayout", kOne, QStringLiteral("kept")),
        item(CompatLevel::preserved, "textHighlight", kOne, QStringLiteral("kept")),
        item(CompatLevel::preserved, "comment", kOne, QStringLiteral("kept")), // covered by the object's loss
    });
    const ConversionReport report =
        ConversionReport::build(QStringLiteral("odp"), inventory, {loss("chartAppearance", kOne, QStringLiteral("kept"))},
                                twoSlides(), QStringLiteral("pptx"));
    ASSERT_EQ(report.groups().size(), 1u);
    // Eight of the nine notes stay beside the codec's loss, which comes first; only the comment is
    // covered. Each kind was noted once, hence the ones.
    EXPECT_EQ(report.groups()[0].toString(),
              QStringLiteral("slide 1: chartAppearance 1, chartPointColors 1, chartSmoothLines 1, chartMarkers 1, "
                             "chartShading 1, chartAxisOptions 1, chartSeriesLabels 1, chartLayout 1, textHighlight 1"));
}

TEST(ConversionReport, LossesAreRankedBySlideAndCountedPerKind)
{
    // The slides are mixed, and the effects of slide 2 stand apart at positions 0 and 4, so
    // neither ranking nor counting can rely on neighbours in the input.
    const std::vector<CodecLoss> given = {
        loss("effect", kTwo, QStringLiteral("a")),        loss("strokeAlign", kOne, QStringLiteral("b")),
        loss("effect", QStringLiteral("gone"), QStringLiteral("c")), loss("strokeAlign", kTwo, QStringLiteral("d")),
        loss("effect", kTwo, QStringLiteral("e")),
    };
    const ConversionReport report =
        ConversionReport::build(QStringLiteral("pptx"), std::nullopt, given, twoSlides(), QStringLiteral("odp"));
    // A deleted slide ranks after every slide, keeping ties in their order.
    EXPECT_EQ(report.losses(), (std::vector<CodecLoss>{given[1], given[0], given[3], given[4], given[2]}));
    ASSERT_EQ(report.groups().size(), 3u);
    EXPECT_EQ(report.groups()[0].toString(), QStringLiteral("slide 1: strokeAlign 1"));
    EXPECT_EQ(report.groups()[1].toString(), QStringLiteral("slide 2: effect 2, strokeAlign 1"));
    EXPECT_EQ(report.groups()[1].slideId, kTwo);
    // An unknown slide has no number, so its loss joins the document's group, which stands last
    // here because the ranking put that loss last.
    EXPECT_EQ(report.groups()[2].toString(), QStringLiteral("documento: effect 1"));
    EXPECT_FALSE(report.groups()[2].slideNumber.has_value());

    // A loss without slide comes first and opens the document group.
    const ConversionReport withDocument = ConversionReport::build(
        std::nullopt, std::nullopt, {given[2], loss("macro")}, twoSlides(), QStringLiteral("pptx"));
    // given[2] was passed first, yet macro leads: a loss without a slide ranks before the known
    // slides, one on a missing slide after them. Both still share one group.
    EXPECT_EQ(withDocument.losses()[0], loss("macro"));
    ASSERT_EQ(withDocument.groups().size(), 1u);
    EXPECT_EQ(withDocument.groups()[0].toString(), QStringLiteral("documento: macro 1, effect 1"));
}

// What a layout or master holds is lost on every slide that shows it: the report
// names it there, not once for the whole presentation. A slide that hides its master's
// objects does not show them; one with a background of its own hides its master's
// background. A loss of no object, or of a layout no slide uses, stays the document's.
TEST(ConversionReport, LossesOfMastersAndLayoutsAreNamedOnTheSlidesThatShowThem)
{
    const QString m1 = QStringLiteral("m1");
    const QString l1 = QStringLiteral("l1");
    const QString l2 = QStringLiteral("l2");
    // All three slides use l1. A null fill means the slide has no background of its own and shows
    // that of its master.
    const auto slide = [&](const char* id, bool showsMaster, bool ownBackground) {
        return makeRef<Slide>(QString::fromLatin1(id), l1, QString(), false,
                              ownBackground ? ColorFill::make(FixedColor::make(0xff0000)) : nullptr, std::nullopt,
                              showsMaster);
    };
    const Presentation deck = real::unchecked({
        real::root({QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}, {m1}),
        real::theme(QStringLiteral("t1")),
        real::master(m1, QStringLiteral("t1"), {l1, l2}, {QStringLiteral("mo")}),
        real::shape(QStringLiteral("mo"), m1),
        real::layout(l1, m1, {QStringLiteral("lo")}),
        real::shape(QStringLiteral("lo"), l1),
        real::layout(l2, m1, {QStringLiteral("unused")}),
        real::shape(QStringLiteral("unused"), l2),
        slide("s1", true, false),
        slide("s2", false, false),
        slide("s3", true, true),
    });
    // None of the five losses names a slide; the entity alone leads to the slides. Giving m1
    // itself, rather than an object on it, stands for the master's background.
    const ConversionReport report = ConversionReport::build(
        QStringLiteral("odp"), std::nullopt,
        {loss("shapeFormulas", std::nullopt, QStringLiteral("mo")), loss("hatchFill", std::nullopt, QStringLiteral("lo")),
         loss("imageEffect", std::nullopt, m1), loss("shapeFormulas", std::nullopt, QStringLiteral("unused")),
         loss("macro")},
        deck, QStringLiteral("pptx"));
    QStringList groups;
    for (const ConversionGroup& group : report.groups())
        groups.append(group.toString());
    // mo and lo show on slides 1 and 3, since hiding the master's objects on slide 2 hides the
    // layout's too. The imageEffect of m1 reaches slides 1 and 2, as slide 3 has its own
    // background. Five losses thus become eight counts, two of them for the document.
    EXPECT_EQ(groups, (QStringList{QStringLiteral("documento: shapeFormulas 1, macro 1"),
                                   QStringLiteral("slide 1: shapeFormulas 1, hatchFill 1, imageEffect 1"),
                                   QStringLiteral("slide 2: imageEffect 1"),
                                   QStringLiteral("slide 3: shapeFormulas 1, hatchFill 1")}));
}

TEST(ConversionReport, MacrosDroppedOnlyForMacroFilesSavedAsPptx)
{
    const auto report = ConversionReport::macrosDropped(QStringLiteral("pptm"), QStringLiteral("pptx"),
                                                        QStringLiteral("/tmp/Deck.PPTX"));
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->losses(), std::vector<CodecLoss>{loss("macro")});
    ASSERT_EQ(report->groups().size(), 1u);
    EXPECT_EQ(report->groups()[0].toString(), QStringLiteral("documento: macro 1"));
    EXPECT_EQ(report->to(), QStringLiteral("pptx"));

    // A null result means there is nothing to tell: here the source is not a macro format.
    EXPECT_FALSE(ConversionReport::macrosDropped(QStringLiteral("pptx"), QStringLiteral("pptx"), QStringLiteral("a.pptx")));
    // The suffix pptm wins over the target format pptx, so nothing is reported as dropped. In the
    // next call no target format is given and the suffix alone decides.
    EXPECT_FALSE(ConversionReport::macrosDropped(QStringLiteral("ppsm"), QStringLiteral("pptx"), QStringLiteral("a.pptm")));
    EXPECT_TRUE(ConversionReport::macrosDropped(QStringLiteral("potm"), std::nullopt, QStringLiteral("a.pptx")));
}

TEST(ConversionResult, PreviewListsWhatTheFinalReportLists)
{
    FakeCodec odp(QStringLiteral("odp"), PackageKind::odf);
    odp.generatedLosses = {loss("effect", kOne, QStringLiteral("kept")), loss("transition", kTwo)};
    // The lookup hands out a plain pointer to the local odp, which has to outlive the preview;
    // null says that no codec writes the format.
    const auto generators = [&](const QString& format) -> DocumentCodec* {
        return format == QLatin1String("odp") ? &odp : nullptr;
    };
    const Presentation deck = twoSlides();
    const ConversionResult preview =
        ConversionResult::preview(deck, QStringLiteral("odp"), QStringLiteral("odp"), std::nullopt, generators, {});
    // This report gets the same losses by hand, without running the codec, so equality shows that
    // the preview adds and drops nothing.
    const ConversionReport after = ConversionReport::afterConversion(deck, QStringLiteral("odp"), QStringLiteral("odp"),
                                                                     std::nullopt, odp.generatedLosses);
    EXPECT_EQ(preview.report, after);
    EXPECT_EQ(preview.report.losses().size(), 2u);
    // A document read from ODP is written as it is.
    ASSERT_TRUE(odp.lastGenerated.has_value());
    EXPECT_TRUE(odp.lastGenerated->sameAs(deck));

    // The lookup gives null for pdf, and preview throws instead of returning an empty report that
    // would look like a conversion without losses.
    EXPECT_THROW((void)ConversionResult::preview(deck, QStringLiteral("pdf"), std::nullopt, std::nullopt, generators, {}),
                 std::invalid_argument);
}

} // namespace conversion_report_test
