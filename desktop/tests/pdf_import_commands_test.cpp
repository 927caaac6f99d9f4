/*
 * Runs the PDF import commands against a live workspace and checks both ways in: a whole PDF as a
 * new tab, and one page as a picture on the current slide. Test PDFs with a chosen number of pages
 * come from the program's own exporter. The fixture owns the window, the toasts and the workspace
 * bloc, and hands pointers to them to each commands object it makes. A test awaits the outcome
 * first and then the tab, because the two arrive separately.
 */
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/document_session.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/documents/recents_store.h"
#include "core/app/workspace/files_channel.h"
#include "core/tests/session_support.h"
#include "desktop/features/export/pdf_export_job.h"
#include "desktop/features/pdf_import/pdf_import_commands.h"
#include "core/pdf_import/pdf_import_limits.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/export_support.h"
#include "desktop/tests/program_rest.h"
#include "render/slide/slide_renderer.h"
#include "core/app/editor_parts.h"
#include "ux_kit/toasts/ux_toast.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/shared/desktop_adapters.h"
#include "model/objects/image_object.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace pellavo::desktop::pdf_import_commands_test {

using apptest::awaitFuture;
using apptest::spinUntil;

// A PDF of `pages` blank pages from our own writer.
QByteArray pdfOf(int pages)
{
    // The job's context lives on this stack frame. That is enough because awaitFuture does not
    // return until the job has finished.
    QObject context;
    PdfExportRequest request{pdfExportDefaults(), exporttest::deck(pages), core::EditorParts::renderer(),
                             exporttest::idsOf(pages), QString(), QString(), {}};
    return awaitFuture(runPdfJob(&context, request, std::make_shared<formats::CancelToken>())).bytes;
}

// GuiFirst has to stay the first base: bases are built in order and before members, and the
// QWidget member needs the application object to exist already.
struct Import : apptest::GuiFirst, core::testing::SessionFixture, ::testing::Test {
    Import()
    {
        window.resize(800, 600);
        window.show();
        bloc = std::make_unique<core::WorkspaceBloc>(
            false, env, std::make_shared<core::MacFilesChannel>(std::make_shared<core::RefusingFilesMethods>()),
            core::OpenTabsStore(env->dirs), std::make_shared<core::RecentsStore>(env->dirs));
        // The start is handled as an event, so the constructor waits for ready; tests may then
        // import at once.
        bloc->add(std::make_shared<core::WorkspaceStarted>(false));
        spinUntil([this] { return bloc->state()->ready; });
    }
    // Shutdown is awaited while every member is still alive. The bloc is declared last and
    // therefore destroyed first, before the toasts and the window.
    ~Import() override { awaitFuture(bloc->shutdown()); }

    PdfImportCommands commands()
    {
        // The services are plain pointers into the fixture, so a commands object must not outlive
        // the test that made it.
        PdfImportCommands::Services s;
        s.workspace = bloc.get();
        s.context = [this]() -> QWidget* { return &window; };
        s.toasts = &toasts;
        return PdfImportCommands(s);
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The full path is returned, and the local QFile closes as the function ends, so the bytes
        // are on disk before the caller uses the name.
        return f.fileName();
    }
    // The temporary commands object lives to the end of the full expression, which includes the
    // wait for its future.
    core::PdfImportOutcome import(const QString& file) { return awaitFuture(commands().importFile(file)); }
    QString lastToast() const { return toasts.toasts().empty() ? QString() : toasts.toasts().back().message; }

    QWidget window;
    ux::UxToastService toasts;
    std::unique_ptr<core::WorkspaceBloc> bloc;
};

TEST_F(Import, APdfBecomesANewTabOfOneSlideAPage)
{
    const QString file = write("plan.pdf", pdfOf(3));
    const auto outcome = import(file);
    EXPECT_FALSE(outcome.problem);
    EXPECT_EQ(outcome.slides, 3);
    EXPECT_TRUE(outcome.blankPages.empty());
    // The outcome can be there before the workspace lists the tab, so the tab count is waited for
    // and not read straight away.
    spinUntil([&] { return bloc->state()->tabs.size() == 1; });
    const auto session = bloc->sessionFor(bloc->state()->tabs.front().id);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->state().current().slides().size(), 3u);
    EXPECT_FALSE(session->path()) << "a new, untitled document";
    // lastOutcome is static, so it is reached without the commands object that ran the import,
    // which is already gone here.
    EXPECT_EQ(PdfImportCommands::lastOutcome()->slides, 3);
}

TEST_F(Import, ProblemsAreToldOnceAndOpenNoTab)
{
    // Both separators are cut off whatever the platform, so a Windows path gives the bare name on
    // Linux too.
    EXPECT_EQ(pdfDisplayName("C:\\docs\\plan.pdf"), QStringLiteral("plan.pdf"));
    EXPECT_EQ(pdfDisplayName("/docs/plan.pdf"), QStringLiteral("plan.pdf"));

    // The .pdf ending does not help a text file: the content decides.
    const auto notPdf = import(write("notes.pdf", "just some text, no PDF here"));
    EXPECT_EQ(notPdf.problem, core::PdfImportProblem::notPdf);
    EXPECT_EQ(lastToast(), QStringLiteral("Couldn’t use “notes.pdf”. The file is not a PDF."));

    // Over 1 GiB is refused before anything is read: a sparse file costs no disk.
    QFile huge(path("huge.pdf"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over the limit, to pin the refusal to the exact boundary together with the check at
    // the limit below.
    ASSERT_TRUE(huge.resize(core::kPdfImportMaxBytes + 1));
    huge.close();
    EXPECT_EQ(readPdf(huge.fileName()).problem, core::PdfImportProblem::tooLarge);
    EXPECT_FALSE(readPdf(huge.fileName()).bytes) << "refused unread";
    // ReadWrite does not truncate, so the resize takes off just the one byte that was too many.
    ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
    ASSERT_TRUE(huge.resize(core::kPdfImportMaxBytes));
    huge.close();
    // A file of zeros is no PDF either, so the check asks only that the length is not the reason
    // given.
    EXPECT_NE(readPdf(huge.fileName()).problem, core::PdfImportProblem::tooLarge) << "exactly 1 GiB passes the length";
    QFile::remove(huge.fileName());

    const QString plain = write("plain.pdf", pdfOf(1));
    const QString locked = path("locked.pdf");
    // The password case runs only where qpdf is installed at this path and encrypts the file
    // successfully; elsewhere it is passed over without a failure. The arguments are the user
    // password, the owner password and the key length, with "--" ending the encryption options.
    if (QFile::exists(QStringLiteral("/usr/bin/qpdf")) &&
        QProcess::execute(QStringLiteral("/usr/bin/qpdf"), {"--encrypt", "user", "owner", "256", "--", plain, locked}) == 0) {
        EXPECT_EQ(import(locked).problem, core::PdfImportProblem::password);
        EXPECT_TRUE(lastToast().contains(QStringLiteral("password-protected")));
    }

    // 501 pages is the smallest count refused; the next test shows that 500 still imports.
    const auto tooMany = import(write("long.pdf", pdfOf(501)));
    EXPECT_EQ(tooMany.problem, core::PdfImportProblem::tooManyPages);
    EXPECT_EQ(lastToast(), QStringLiteral("Couldn’t use “long.pdf”. The PDF has more than 500 pages, the import limit."));
    // This path was never written, so the file cannot be opened at all.
    EXPECT_EQ(import(path("missing.pdf")).problem, core::PdfImportProblem::unreadable);
    // One check at the end serves all the refusals above, since a tab opened by any of them would
    // still be in the list.
    EXPECT_FALSE(apptest::untilDoneOrRested([&] { return !bloc->state()->tabs.empty(); })) << "a refused PDF opened a tab";
}

TEST_F(Import, FiveHundredPagesAreTheMostThatImport)
{
    // The input uses the constant but the results are compared with a literal 500, as is the toast
    // text above. Changing the limit therefore fails here until the expectations are changed as
    // well.
    const auto outcome = import(write("most.pdf", pdfOf(core::kPdfImportMaxPages)));
    EXPECT_FALSE(outcome.problem) << "the limit itself imports";
    EXPECT_EQ(outcome.slides, 500);
    spinUntil([&] { return bloc->state()->tabs.size() == 1; });
    const auto session = bloc->sessionFor(bloc->state()->tabs.front().id);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->state().current().slides().size(), 500u);
}

TEST_F(Import, OnePageGoesOnTheCurrentSlideWithItsAltText)
{
    // This session is made directly and not through the workspace, so the test has to delete the
    // tab and close the session itself, in that order, as the tab works on the session.
    auto session = env->createNew(exporttest::deck(1), newId());
    ObjectServices objects{std::make_shared<MemoryClipboard>(), nullptr, &toasts};
    auto* tab = new TabEditor(session, &window, &objects);
    ASSERT_TRUE(tab->objectActions());
    const QString file = write("plan.pdf", pdfOf(3));
    // The page argument counts from 0 while the alt text counts from 1: index 1 gives "Page 2 of
    // plan.pdf".
    const auto outcome = awaitFuture(commands().insertPageFrom(*tab->objectActions(), file, 1));
    ASSERT_TRUE(outcome.objectId);
    EXPECT_EQ(outcome.slides, 1);
    const auto picture = session->state().current().find<model::ImageObject>(*outcome.objectId);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->base().altText, QStringLiteral("Page 2 of plan.pdf"));
    delete tab;
    awaitFuture(session->close());
}

} // namespace pellavo::desktop::pdf_import_commands_test
