// Every deck of the shared corpora exports through the export worker to a PDF that
// passes qpdf's check, with one page per slide, and pdftotext finds the text of
// every run drawn on each page.
// The corpora are not part of the project: the tests skip when they are absent.
#include "formats/actor/document_actor.h"
#include "formats/actor/pptx_codec.h"
#include "formats/tests/corpus_files.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "render/drawlist/draw_text.h"
#include "render/pdf/pdf_exporter.h"
#include "render/pdf/pdf_prepass.h"
#include "render/pdf/pdf_writer.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

#include "gui_app.h"
#include "pdf_test_support.h"

#include <gtest/gtest.h>

#include <iostream>

namespace corpus_pdf_test {

using namespace pellavo;

// Letters and digits only: pdftotext decides the spaces and line breaks itself.
QString squeezed(const QString& text)
{
    // Keeps the letters and digits in their order, so "Q3 - 12%" becomes "Q312". A text of
    // punctuation alone comes out empty, which the collecting step in exportCorpus uses to leave
    // it out. The loop goes by UTF-16 unit, so characters stored as surrogate pairs are dropped
    // from both sides of the comparison.
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out.append(c);
    return out;
}

// Runs in a face the PDF cannot embed are raster patches and have no text to find.
bool embeddable(const render::DrawTextRun& run, const render::FontRegistry& registry)
{
    // A family the registry has no loaded face for gives null here, and the run then counts as not
    // embeddable.
    const render::LoadedFontFace* face = registry.loadedFace(run.family);
    return face && face->info.coverage.coversText(run.text);
}

// The return type must stay void: the ASSERT macros and GTEST_SKIP return from the function they
// stand in. A failed ASSERT on one deck therefore ends the whole corpus run, while a failed EXPECT
// lets it go on.
void exportCorpus(const QStringList& files)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/pdftotext")) || !QFile::exists(pdf_test_support::kQpdf))
        GTEST_SKIP() << "qpdf and pdftotext are installed by scripts/dev";
    formats::installFormatCodecs();
    render::FontRegistry& registry = gui_app::loadedRegistry();
    render::SlideTextLayouter layouter(registry);
    int decks = 0;
    int pages = 0;
    int runsFound = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        // A fresh actor for each deck. The media callback below captures both the actor and the
        // deck by reference, so both have to live until the export of this deck has finished.
        auto actor = formats::DocumentActor::spawn();
        model::Presentation deck;
        try {
            deck = actor->open(file).result.get().presentation;
        } catch (const std::exception&) {
            continue; // decks the reader refuses are the reader tests' business
        }
        if (deck.slides().empty())
            continue;
        ++decks;
        render::SlideRenderer renderer({}, layouter);
        render::PdfPrepass prepass(
            false,
            [&](const QString& id) -> std::optional<QByteArray> {
                const auto item = deck.mediaItem(id);
                if (!item)
                    return std::nullopt;
                // A failed read becomes an empty answer, the same as an unknown media id, so that
                // no exception leaves the callback.
                try {
                    return actor->readEntry(item->source().path).result.get();
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            },
            render::PdfImageQuality::screen, registry);
        std::vector<render::PdfExportSlide> slides;
        std::vector<render::PdfExportPage> pageSpecs;
        std::vector<QStringList> expected;
        for (const auto& slide : deck.slides()) {
            const render::DrawListRef list = renderer.renderSlide(deck, slide->id());
            QStringList texts;
            // pdftotext leaves out what lies off the page, so text running past an
            // edge is not looked for.
            const model::Box& pageBox = list->box;
            render::walkOps(list->ops, [&](const render::DrawOp& op) {
                const model::Box& b = op.bounds();
                // One unit of slack on each side. On a page box from 0 to 960, text spanning -0.5
                // to 960.5 is still looked for, and text starting at -2 is not. The test is on the
                // bounds of the whole op, so one overhanging edge leaves out all of its runs.
                const bool onPage = b.x >= pageBox.x - 1 && b.y >= pageBox.y - 1 && b.x + b.width <= pageBox.x + pageBox.width + 1
                    && b.y + b.height <= pageBox.y + pageBox.height + 1;
                // The kind has to be tested before the static_cast, which checks nothing itself.
                if (op.kind() == render::DrawOp::Kind::text && onPage)
                    for (const render::DrawTextRun& run : static_cast<const render::DrawText&>(op).runs)
                        if (!squeezed(run.text).isEmpty() && (run.argb >> 24) != 0 && embeddable(run, registry))
                            texts.append(squeezed(run.text));
                return true;
            });
            // Pushed for every slide, even with no texts, so that expected[i] stays the list for
            // page i.
            expected.push_back(texts);
            slides.push_back(render::PdfExportSlide{list, slide->id(), slide->id()});
            render::PdfExportPage page{list->box.width, list->box.height, {}, slide->id()};
            // The placed slide is named by its index in slides, so the push above must come first:
            // for the third slide the size is 3 and the index 2.
            page.parts.emplace_back(render::PdfPlacedSlide{int(slides.size()) - 1,
                                                           model::Box{0, 0, list->box.width, list->box.height}});
            pageSpecs.push_back(std::move(page));
        }
        // slides and pageSpecs are moved away here; the checks below count by deck.slides() and
        // expected instead.
        const auto replies = pdf_test_support::exportThroughWorker(prepass, std::move(slides), std::move(pageSpecs),
                                                                   render::PdfWriteSettings{QStringLiteral("corpus")});
        ASSERT_FALSE(replies.empty());
        // The last reply decides the outcome, and get_if gives null when it is of another kind.
        // The check for an empty list comes first because back() needs an element.
        const auto* done = std::get_if<render::PdfExportDone>(&replies.back());
        ASSERT_TRUE(done) << "the export worker did not answer a file";
        const QByteArray pdf = pdf_test_support::workerPdf(replies);
        pdf_test_support::expectQpdfClean(pdf);
        EXPECT_EQ(pdf_test_support::pagesOf(pdf).size(), deck.slides().size());
        // pdftotext ends each page with a form feed, so three pages split into four parts, the
        // last one empty. That is why the size is compared with "at least". If there is no text at
        // all the split still gives one part, and a deck of two or more slides stops at the
        // assertion.
        const QStringList pageTexts = pdf_test_support::pdfText(pdf).value_or(QString()).split(QLatin1Char('\f'));
        ASSERT_GE(pageTexts.size(), qsizetype(deck.slides().size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const QString found = squeezed(pageTexts[qsizetype(i)]);
            for (const QString& text : expected[i]) {
                EXPECT_TRUE(found.contains(text)) << "page " << i + 1 << " lacks \"" << text.toStdString() << "\"";
                // Counts every run looked for, found or not.
                ++runsFound;
            }
        }
        pages += int(deck.slides().size());
    }
    // Fails when every deck was refused or had no slides, which would otherwise pass with nothing
    // checked.
    EXPECT_GT(decks, 0);
    std::cout << "exported " << decks << " decks, " << pages << " pages, " << runsFound << " text runs checked\n";
}

TEST(CorpusPdf, EveryPptxDeckExportsWithItsText)
{
    const QStringList files = formats::testing::pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no PPTX corpus at " PELLAVO_SHARED_DATA "/pptx-corpus";
    // Reached only with at least one file, since an empty list would fail the deck count at the
    // end of exportCorpus.
    exportCorpus(files);
}

TEST(CorpusPdf, EveryOdpDeckExportsWithItsText)
{
    const QStringList files = formats::testing::odpCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no ODP corpus at " PELLAVO_SHARED_DATA "/odp-corpus";
    exportCorpus(files);
}

} // namespace corpus_pdf_test
