// A deck like another office program's templates, whose every object carries
// a rotation with a rounding-error skew (tools/gen_rounding_skew_deck.py): it
// opens with each object as itself, and written anew as ODP and as PPTX it
// reopens with all of them, none kept as a skewed element.
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/codec_loss.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace odp_rounding_skew_test {

using namespace pellavo;

namespace {

struct ObjectFacts {
    model::EntityKind kind;
    model::EmuFrame frame;
    QString text;
};

std::vector<std::vector<ObjectFacts>> factsOf(const model::Presentation& presentation)
{
    std::vector<std::vector<ObjectFacts>> slides;
    for (const auto& slide : presentation.slides()) {
        std::vector<ObjectFacts> objects;
        for (const auto& object : presentation.objectsOf(*slide)) {
            const auto text = object->text();
            objects.push_back({object->kind(), object->base().frame.value_or(model::EmuFrame::zero),
                               text ? text->plainText() : QString()});
        }
        slides.push_back(std::move(objects));
    }
    return slides;
}

formats::OpenResult openDeck(const QString& path)
{
    auto actor = formats::DocumentActor::spawn();
    return actor->open(path).result.get();
}

} // namespace

TEST(OdpRoundingSkew, EveryObjectOpensAndSurvivesBeingWrittenAnew)
{
    const QString deck = QStringLiteral(PELLAVO_TEST_DATA "/rounding_skew.odp");
    ASSERT_TRUE(QFileInfo::exists(deck)) << "made by tools/gen_rounding_skew_deck.py";
    formats::installFormatCodecs();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    model::Presentation original;
    std::map<QString, formats::SaveResult> written;
    {
        auto actor = formats::DocumentActor::spawn();
        const formats::OpenResult opened = actor->open(deck).result.get();
        original = opened.presentation;
        ASSERT_TRUE(opened.inventory);
        for (const auto& item : opened.inventory->items())
            EXPECT_NE(item.feature, QStringLiteral("skewed")) << item.entityId.value_or(QString()).toStdString();
        for (const char* format : {"odp", "pptx"}) {
            const QString target = QDir(out.path()).filePath(QStringLiteral("rounding_skew.") + QLatin1String(format));
            written[QLatin1String(format)] =
                actor->convert(target, formats::CodecConvertRequest{QLatin1String(format), {}, {}, {}}).result.get();
        }
    }
    const auto before = factsOf(original);
    ASSERT_EQ(before.size(), 2U);
    ASSERT_EQ(before[0].size(), 9U);
    ASSERT_EQ(before[1].size(), 5U);
    bool hexagon = false;
    for (const auto& slide : before)
        for (const ObjectFacts& object : slide) {
            EXPECT_EQ(object.kind, model::EntityKind::shapeObject) << object.frame.toString().toStdString();
            hexagon = hexagon || object.text == u"2016";
        }
    EXPECT_TRUE(hexagon);
    // The hexagon's box, turned by the rotation nearest the file's transform
    // about the centre the file draws it at.
    EXPECT_EQ(before[0][1].frame, model::EmuFrame(3629880, 1566690, 1260000, 1090800, 0.01715));

    for (const auto& [format, save] : written) {
        SCOPED_TRACE(format.toStdString());
        ASSERT_TRUE(save.losses);
        // PPTX has no formulas of its own: the hexagons are written as their
        // outline. Nothing else is lost, and no object is left out.
        for (const formats::CodecLoss& loss : *save.losses)
            EXPECT_TRUE(!loss.entityId || (format == u"pptx" && loss.kind == u"shapeFormulas"))
                << loss.toString().toStdString();
        const auto after = factsOf(openDeck(save.path).presentation);
        ASSERT_EQ(after.size(), before.size());
        for (size_t s = 0; s < before.size(); ++s) {
            ASSERT_EQ(after[s].size(), before[s].size()) << "slide " << s + 1;
            for (size_t i = 0; i < before[s].size(); ++i) {
                const ObjectFacts& was = before[s][i];
                const ObjectFacts& is = after[s][i];
                EXPECT_EQ(is.kind, model::EntityKind::shapeObject) << "slide " << s + 1 << " object " << i;
                EXPECT_EQ(is.text, was.text) << "slide " << s + 1 << " object " << i;
                // Written rotations and lengths are rounded: within an EMU and
                // a hundred-thousandth of a degree.
                EXPECT_LE(std::llabs(is.frame.x() - was.frame.x()), 1) << "slide " << s + 1 << " object " << i;
                EXPECT_LE(std::llabs(is.frame.y() - was.frame.y()), 1) << "slide " << s + 1 << " object " << i;
                EXPECT_LE(std::llabs(is.frame.width() - was.frame.width()), 1) << "slide " << s + 1 << " object " << i;
                EXPECT_LE(std::llabs(is.frame.height() - was.frame.height()), 1) << "slide " << s + 1 << " object " << i;
                EXPECT_NEAR(is.frame.rotation(), was.frame.rotation(), 1e-5) << "slide " << s + 1 << " object " << i;
            }
        }
    }
}

} // namespace odp_rounding_skew_test
