// Formatting the first shape of each deck of the shared corpora through the object
// formatter, saved in place as the program saves and read again: the shape keeps
// its fill, opacity, line and name. The corpus is not part of the project: the test
// skips when it is absent.
#include "core/format/object_formatter.h"

#include "bench/deck_diff.h"
#include "bench/format_first_shape.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/codec/actor_failure.h"
#include "formats/tests/corpus_files.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace object_formatter_corpus_test {

using namespace pellavo;

TEST(ObjectFormatterCorpus, FormattedShapeSurvivesASaveInPlace)
{
    const QStringList decks = formats::testing::pptxCorpusFiles() + formats::testing::odpCorpusFiles();
    if (decks.isEmpty())
        GTEST_SKIP() << "no corpus at " PELLAVO_SHARED_DATA;
    formats::installFormatCodecs();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    int checked = 0;
    for (const QString& file : decks) {
        SCOPED_TRACE(file.toStdString());
        const QString copy = QDir(out.path()).filePath(QFileInfo(file).fileName());
        ASSERT_TRUE(QFile::copy(file, copy));
        auto actor = formats::DocumentActor::spawn();
        model::Presentation opened;
        try {
            opened = actor->open(copy).result.get().presentation;
        } catch (const std::exception&) {
            continue; // decks the readers refuse are the readers' business
        }
        const auto formatted = bench::formatFirstShape(opened);
        if (!formatted)
            continue;
        EXPECT_EQ(formatted->undoSteps, 1) << "one bracketed step";
        const auto diff = bench::diffBetween(opened, formatted->presentation);
        try {
            (void)actor->save(formats::CodecSaveRequest{diff, {}, {}, {}}).result.get();
        } catch (const formats::ActorFailure& failure) {
            ASSERT_EQ(failure.code(), formats::ActorErrorCode::unsupported);
            (void)actor->convert(copy, formats::CodecConvertRequest{QFileInfo(copy).suffix(), diff, {}, {}})
                .result.get();
        }
        actor.reset();

        const model::Presentation reread = formats::DocumentActor::spawn()->open(copy).result.get().presentation;
        ASSERT_GT(reread.slides().size(), size_t(formatted->slideIndex));
        const model::Ref<model::Slide> slide = reread.slides()[formatted->slideIndex];
        model::Ref<model::SlideObject> shape;
        for (const auto& object : reread.objectsUnder(*slide))
            if (object->base().name == u"Pellavo")
                shape = object;
        ASSERT_NE(shape, nullptr);
        const model::AppearanceProps& look = *shape->base().appearance;
        ASSERT_NE(look.fill, nullptr);
        ASSERT_TRUE(look.fill->is<model::ColorFill>()) << look.toString().toStdString();
        const auto& color = look.fill->as<model::ColorFill>().color;
        ASSERT_TRUE(color->isFixed());
        EXPECT_EQ(color->as<model::FixedColor>().rgb, 0xff0000);
        // PPTX has no opacity of its own: it is written into every colour's alpha.
        EXPECT_EQ(look.opacity.value_or(1.0) * color->as<model::FixedColor>().alpha, 0.5)
            << look.toString().toStdString();
        EXPECT_EQ(look.stroke->width, 25400);
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

} // namespace object_formatter_corpus_test
