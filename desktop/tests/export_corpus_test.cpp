// Every deck of both shared corpora exported through the export commands: a PDF
// that qpdf accepts with one page per slide, a notes PDF whose notes pdftotext
// finds, and one image per slide of the slide's aspect. Skips without the
// corpora or the tools (scripts/dev installs them).
#include "core/app/editor_parts.h"
#include "core/documents/document_session.h"
#include "core/tests/session_support.h"
#include "desktop/features/export/export_commands.h"
#include "desktop/tests/desktop_support.h"
#include "formats/tests/corpus_files.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/text/text_body.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace pellavo::desktop::export_corpus_test {

using apptest::awaitFuture;

// Blocks until the program ends or 120000 ms, two minutes, have passed. Only standard output comes
// back, read as UTF-8, so a tool's messages on standard error do not show up in a failure text
// built from the result.
QString run(const QString& program, const QStringList& args, int* status = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (status)
        *status = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Keeps letters and digits only, so that the spaces, line breaks and punctuation pdftotext lays
// out differently from the deck cannot spoil a search: "Hello, world 2" becomes "Helloworld2".
// Both sides of the comparison have to pass through here.
QString squeezed(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out.append(c);
    return out;
}

// The first words of the notes of the deck's first slide with notes, or none.
std::optional<QString> someNotes(const model::Presentation& deck)
{
    for (const auto& slide : deck.slides()) {
        if (!slide->notes())
            continue;
        // Squeezes first and cuts afterwards, so the 12 characters are all searchable ones. Notes
        // that leave fewer than 4 are passed over in favour of a later slide, because so short a
        // text could turn up in the PDF by chance.
        const QString text = squeezed(slide->notes()->plainText()).left(12);
        if (text.size() >= 4)
            return text;
    }
    return std::nullopt;
}

// Returns void because GTEST_SKIP and the ASSERT macros leave the function with a plain return.
// They end this helper, not its caller, which is enough as long as the call is the last statement
// of a test.
void exportAll(const QStringList& files)
{
    if (files.isEmpty())
        GTEST_SKIP() << "the shared corpus is absent";
    if (!QFile::exists(QStringLiteral("/usr/bin/qpdf")) || !QFile::exists(QStringLiteral("/usr/bin/pdftotext")))
        GTEST_SKIP() << "qpdf and pdftotext are installed by scripts/dev";
    apptest::ensureGuiApp();
    (void)render::FontRegistry::shared().loadBundled();
    core::testing::SessionFixture f;
    QTemporaryDir out;
    int decks = 0;
    int notesFound = 0;
    int withNotes = 0;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        std::shared_ptr<core::DocumentSession> session;
        try {
            session = f.open(file);
        } catch (const std::exception&) {
            continue; // what the readers refuse is their tests' business
        }
        const model::Presentation deck = session->state().current();
        const int slides = int(deck.slides().size());
        // A deck without slides has no page to compare, so it is closed and not counted among the
        // decks.
        if (slides == 0) {
            awaitFuture(session->close());
            continue;
        }
        ++decks;
        ExportCommands::Services services;
        // The lambda holds a shared pointer, so the session lives at least as long as the commands
        // that ask for it.
        services.activeSession = [session] { return session; };
        ExportCommands commands(std::move(services));

        PdfExportOptions all = pdfExportDefaults();
        // With hidden slides included, the expected page count is simply the number of slides in
        // the deck.
        all.includeHidden = true;
        // The running number keeps output names apart even when two corpus files share a name in
        // different folders.
        const QString pdf = out.filePath(QStringLiteral("%1.pdf").arg(decks));
        const auto summary = awaitFuture(commands.runPdfExport(all, pdf));
        ASSERT_TRUE(summary) << commands.lastReport().value_or("").toStdString();
        EXPECT_EQ(summary->pages, slides);
        int status = -1;
        const QString check = run(QStringLiteral("/usr/bin/qpdf"), {QStringLiteral("--check"), pdf}, &status);
        EXPECT_EQ(status, 0) << check.toStdString();
        const QString info = run(QStringLiteral("/usr/bin/pdfinfo"), {pdf});
        // The closing word boundary matters for short decks: for 1 slide the pattern matches
        // "Pages: 1" but not "Pages: 12".
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(slides))))
            << info.toStdString();

        if (const auto notes = someNotes(deck)) {
            PdfExportOptions notesLayout = all;
            notesLayout.layout = ExportLayout::notes;
            const QString notesPdf = out.filePath(QStringLiteral("%1-notes.pdf").arg(decks));
            const auto notesSummary = awaitFuture(commands.runPdfExport(notesLayout, notesPdf));
            ASSERT_TRUE(notesSummary);
            ++withNotes;
            const QString text = squeezed(run(QStringLiteral("/usr/bin/pdftotext"), {notesPdf, QStringLiteral("-")}));
            // Text in a face the PDF cannot embed is a picture with nothing to find.
            if (notesSummary->imageRuns == 0) {
                EXPECT_TRUE(text.contains(*notes)) << notes->toStdString();
            }
            // Counted even when some runs became pictures, since the first words may still be
            // there as text. The total feeds the printed line and the last check.
            if (text.contains(*notes))
                ++notesFound;
        }

        ImageExportOptions images;
        images.scope = ImageExportScope::all;
        images.includeHidden = true;
        images.size = ImageExportSize::custom;
        // Only the width is given; the height has to follow from the slide.
        images.customWidth = 320;
        const QString folder = out.filePath(QString::number(decks));
        ASSERT_TRUE(QDir().mkpath(folder));
        const auto written = awaitFuture(commands.runImageExport(images, folder + QStringLiteral("/Slide.png")));
        ASSERT_TRUE(written) << commands.lastReport().value_or("").toStdString();
        ASSERT_EQ(written->paths.size(), slides);
        // The first slide's rendered box gives the aspect for every image of the deck. A box of
        // 960 by 540 asks for 320 × 540 / 960 = 180 pixels, and the tolerance of 1 allows for
        // rounding.
        const model::Box box = core::EditorParts::renderer()->renderSlide(deck, deck.slides().front()->id())->box;
        for (const QString& image : written->paths) {
            const QImage read(image);
            ASSERT_FALSE(read.isNull());
            EXPECT_EQ(read.width(), 320);
            EXPECT_NEAR(double(read.height()), 320.0 * box.height / box.width, 1.0);
        }
        // Clearing the images and the PDF after each deck keeps the temporary folder from growing
        // with the whole corpus.
        QDir(folder).removeRecursively();
        QFile::remove(pdf);
        awaitFuture(session->close());
    }
    // Decks that cannot be opened are skipped in silence, so without this a run in which none
    // opened would pass.
    EXPECT_GT(decks, 0);
    std::cout << decks << " decks exported; of " << withNotes << " with notes, pdftotext found them in " << notesFound
              << "\n";
    // The search above is asserted only for PDFs without picture runs; this makes sure it
    // succeeded at least once.
    EXPECT_GT(notesFound, 0);
}

TEST(ExportCorpus, PptxDecks)
{
    exportAll(formats::testing::pptxCorpusFiles());
}

TEST(ExportCorpus, OdpDecks)
{
    exportAll(formats::testing::odpCorpusFiles());
}

} // namespace pellavo::desktop::export_corpus_test
