// Restyling the decks of the shared corpora with a library theme keeps every
// slide and every word: in the model, and through a new package read again,
// where the deck holds the one master of the theme. The corpus is not part of
// the project: the test skips when it is absent.
#include "core/themes/app_themes.h"
#include "core/themes/layout_ops.h"
#include "core/themes/theme_builder.h"
#include "core/tests/preview_painting.h"
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/objects/slide_object.h"
#include "model/text/text_body.h"
#include "render/drawlist/draw_list.h"
#include "render/fonts/font_registry.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include <QDir>
#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace theme_corpus_test {

using namespace pellavo;

namespace {

// The non-empty run texts of each slide in object order: a restyle deletes only
// empty placeholders and creates only empty ones.
std::vector<std::vector<QString>> wordsBySlide(const model::Presentation& presentation)
{
    std::vector<std::vector<QString>> out;
    for (const auto& slide : presentation.slides()) {
        std::vector<QString>& words = out.emplace_back();
        for (const auto& object : presentation.objectsUnder(*slide))
            if (const auto text = object->text())
                for (const auto& paragraph : text->paragraphs())
                    for (const auto& run : paragraph->runs)
                        if (!run->text.isEmpty())
                            words.push_back(run->text);
    }
    return out;
}

// The deck written anew in its own format and read again.
model::Presentation reread(const model::Presentation& presentation, const QString& target)
{
    const QString format = QFileInfo(target).suffix();
    (void)formats::DocumentActor::spawn()
        ->create(target, formats::CodecCreateRequest{format, presentation, {}, {}})
        .result.get();
    return formats::DocumentActor::spawn()->open(target).result.get().presentation;
}

} // namespace

TEST(ThemeCorpus, RestyledDecksKeepEverySlideAndWordWithOneMaster)
{
    const QStringList decks = formats::testing::pptxCorpusFiles() + formats::testing::odpCorpusFiles();
    if (decks.isEmpty())
        GTEST_SKIP() << "no corpus at " PELLAVO_SHARED_DATA;
    formats::installFormatCodecs();
    const auto themes = core::AppThemes::create();
    ASSERT_NE(themes, nullptr);
    const core::LibraryThemeRef grafite{QStringLiteral("grafite"), core::ThemeVariant::light, QStringLiteral("pt_BR")};
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());

    int restyled = 0;
    size_t words = 0;
    for (const QString& file : decks) {
        SCOPED_TRACE(file.toStdString());
        model::Presentation original;
        try {
            auto actor = formats::DocumentActor::spawn();
            original = actor->open(file).result.get().presentation;
        } catch (const std::exception&) {
            continue; // decks the readers refuse are the readers' business
        }
        auto ids = model::RandomIdSource::seeded(57);
        const auto change = core::LayoutOps::applyTheme(original, themes->bundleFor(original, grafite), *ids);
        ASSERT_TRUE(change.has_value());
        const model::Presentation after = original.apply(*change);
        EXPECT_EQ(after.slides().size(), original.slides().size());
        EXPECT_EQ(after.masters().size(), 1u);
        EXPECT_EQ(core::LibraryThemeRef::fromPresentation(after), grafite);
        const auto originalWords = wordsBySlide(original);
        EXPECT_EQ(wordsBySlide(after), originalWords);
        for (const auto& slideWords : originalWords)
            words += slideWords.size();

        // Through a file: the same against the deck written without the restyle,
        // so that what the writer itself leaves out does not count.
        const QString name = QFileInfo(file).completeBaseName();
        const QString suffix = QFileInfo(file).suffix();
        const model::Presentation plain =
            reread(original, QDir(out.path()).filePath(name + QStringLiteral("-plain.") + suffix));
        const model::Presentation styled =
            reread(after, QDir(out.path()).filePath(name + QStringLiteral("-grafite.") + suffix));
        EXPECT_EQ(styled.slides().size(), original.slides().size());
        EXPECT_EQ(styled.masters().size(), 1u);
        EXPECT_EQ(wordsBySlide(styled), wordsBySlide(plain));
        ++restyled;
    }
    EXPECT_GT(restyled, 100);
    EXPECT_GT(words, 100u); // the decks hold text to keep
}

// A library theme applied to a deck from ODP, whose own defaults fill and outline
// every shape, still draws the master's placeholders as empty boxes: nothing of a
// placeholder's box differs from the page around it.
TEST(ThemeCorpus, AThemesMasterPlaceholdersOnAnOdpDeckShowNoFillOrLine)
{
    const QStringList decks = formats::testing::odpCorpusFiles();
    if (decks.isEmpty())
        GTEST_SKIP() << "no ODP corpus at " PELLAVO_SHARED_DATA;
    core::testing::PreviewPainting painting;
    render::SlideRenderer& renderer = painting.renderer;
    formats::installFormatCodecs();
    const auto themes = core::AppThemes::create();
    ASSERT_NE(themes, nullptr);
    const core::LibraryThemeRef grafite{QStringLiteral("grafite"), core::ThemeVariant::light, QStringLiteral("pt_BR")};

    int looked = 0;
    for (const QString& file : decks) {
        if (looked == 3)
            break;
        SCOPED_TRACE(file.toStdString());
        model::Presentation original;
        try {
            original = formats::DocumentActor::spawn()->open(file).result.get().presentation;
        } catch (const std::exception&) {
            continue;
        }
        auto ids = model::RandomIdSource::seeded(11);
        const auto change = core::LayoutOps::applyTheme(original, themes->bundleFor(original, grafite), *ids);
        ASSERT_TRUE(change.has_value());
        const model::Presentation after = original.apply(*change);
        ASSERT_EQ(after.masters().size(), 1u);
        const auto master = after.masters().front();
        const auto page = renderer.renderSlide(after, master->id());
        ASSERT_TRUE(page);
        const int width = int(std::lround(page->box.width));
        const int height = int(std::lround(page->box.height));
        const QImage image = QImage::fromData(
            render::SlideImageExport::renderFileHere(*page, render::SlideImageFormat::png, width, height, 0).bytes, "PNG");
        ASSERT_EQ(image.size(), QSize(width, height));
        const QRgb background = image.pixel(width / 2, 1);
        const auto differs = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= width || y >= height)
                return false;
            const QRgb p = image.pixel(x, y);
            return std::abs(qRed(p) - qRed(background)) > 24 || std::abs(qGreen(p) - qGreen(background)) > 24
                || std::abs(qBlue(p) - qBlue(background)) > 24;
        };
        int placeholders = 0;
        for (const auto& object : after.objectsUnder(*master)) {
            if (!object->base().placeholder || !object->base().frame)
                continue;
            ++placeholders;
            const model::EmuFrame& f = *object->base().frame;
            // One pixel a point: 12700 EMU.
            const int left = int(std::lround(double(f.x()) / 12700.0));
            const int top = int(std::lround(double(f.y()) / 12700.0));
            const int right = int(std::lround(double(f.x() + f.width()) / 12700.0));
            const int bottom = int(std::lround(double(f.y() + f.height()) / 12700.0));
            const int midX = (left + right) / 2, midY = (top + bottom) / 2;
            QStringList marked;
            // The box's corners inside (a fill) and its edges (a line).
            for (const QPoint p : {QPoint(left + 3, top + 3), QPoint(right - 3, top + 3), QPoint(left + 3, bottom - 3),
                                   QPoint(right - 3, bottom - 3)})
                if (differs(p.x(), p.y()))
                    marked << QStringLiteral("fill at %1,%2").arg(p.x()).arg(p.y());
            for (int d = -1; d <= 1; ++d)
                for (const QPoint p : {QPoint(midX, top + d), QPoint(midX, bottom + d), QPoint(left + d, midY),
                                       QPoint(right + d, midY)})
                    if (differs(p.x(), p.y()))
                        marked << QStringLiteral("line at %1,%2").arg(p.x()).arg(p.y());
            EXPECT_TRUE(marked.isEmpty()) << object->base().name.toStdString() << ": "
                                          << marked.join(QStringLiteral(", ")).toStdString();
        }
        EXPECT_GE(placeholders, 2);
        ++looked;
    }
    EXPECT_GT(looked, 0);
}

} // namespace theme_corpus_test
