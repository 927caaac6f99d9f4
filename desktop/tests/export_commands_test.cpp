#include "core/documents/document_session.h"
#include "core/export/export_files.h"
#include "core/tests/session_support.h"
#include "desktop/features/export/export_commands.h"
#include "desktop/features/fonts/font_picker_button.h"
#include "desktop/features/fonts/missing_fonts_dialog.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/shared/export_channel.h"
#include "desktop/tests/desktop_support.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "desktop/tests/export_support.h"
#include "model/geometry/path_data.h"
#include "model/objects/shape_object.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "ox_kit/base/overlay_host.h"
#include "render/fonts/font_registry.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/dialogs/ux_progress_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <iostream>
#include <map>
#include <random>

#include <gtest/gtest.h>

namespace pellavo::desktop::export_commands_test {

using apptest::awaitFuture;
using apptest::spinUntil;
using apptest::ThreadStat;
using apptest::threadsIdle;
using apptest::threadStats;

using exporttest::deck;

struct FakeFileDialogs final : FileDialogs {
    std::optional<QString> answer;
    QStringList suggested;
    QStringList folders;
    model::Future<QStringList> openFiles(QWidget*, const QStringList&, bool) override
    {
        return model::Future<QStringList>::ready({});
    }
    model::Future<std::optional<QString>> saveFile(QWidget*, const QString&, const QString& name,
                                                   const QStringList&, const QString& folder) override
    {
        suggested << name;
        folders << folder;
        return model::Future<std::optional<QString>>::ready(answer);
    }
};

struct FakePrintPort final : core::PrintPort {
    core::PrintRoute routeTaken = core::PrintRoute::systemDialog;
    core::PrintResult result = core::PrintResult::sent;
    int prints = 0;
    bool broken = false; // fails instead of answering
    double width = 0;
    double height = 0;
    QByteArray pdf;
    core::PrintRoute route() const override { return routeTaken; }
    model::Future<core::PrintResult> print(const QByteArray& bytes, const QString&, double w, double h) override
    {
        ++prints;
        pdf = bytes;
        width = w;
        height = h;
        if (broken)
            return model::Future<core::PrintResult>::failed(std::make_exception_ptr(std::runtime_error("channel")));
        return model::Future<core::PrintResult>::ready(result);
    }
};

struct FakeRevealer final : FileRevealer {
    QStringList revealed;
    model::Future<bool> reveal(const QString& path) override
    {
        revealed << path;
        return model::Future<bool>::ready(true);
    }
};

class ExportCommandsTest : public ::testing::Test, apptest::GuiFirst {
protected:
    void SetUp() override
    {
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        (void)ox::OverlayHost::of(&window);
    }
    void TearDown() override
    {
        commands.reset();
        if (session)
            awaitFuture(session->close());
    }

    void make(int slides, std::shared_ptr<const core::ExportFiles> files = {})
    {
        session = f.env->createNew(customDeck ? *customDeck : deck(slides), f.newId());
        ExportCommands::Services s;
        s.activeSession = [this] { return session; };
        s.fileDialogs = &dialogs;
        s.printPort = &port;
        s.revealer = &revealer;
        s.context = [this]() -> QWidget* { return window.isVisible() ? &window : nullptr; };
        s.toasts = &toasts;
        s.currentSlide = [] { return std::optional<QString>("s1"); };
        s.selectedSlides = [] { return std::set<QString>{}; };
        // Left empty, the program's own dialog opens.
        if (!realPdfDialog)
            s.pdfDialog = [this](QWidget*, const PdfExportOptions& options, const ExportSource& source,
                                 PdfDialogMode mode, std::optional<core::PrintRoute>) {
                opened.push_back({options, mode});
                EXPECT_EQ(source.presentation.slides().size(), session->state().current().slides().size());
                return model::Future<std::optional<PdfExportOptions>>::ready(pdfAnswer.value_or(options));
            };
        s.confirmReplace = [this](QWidget*, int count) {
            confirmCounts.push_back(count);
            return model::Future<bool>::ready(confirm);
        };
        if (!realImageDialog)
            s.imageDialog = [this](QWidget*, const ImageExportOptions& options, const ExportSource&) {
                return model::Future<std::optional<ImageExportOptions>>::ready(imageAnswer.value_or(options));
            };
        s.files = std::move(files);
        commands = std::make_unique<ExportCommands>(std::move(s));
    }

    // The session of customDeck, exported through the program's own PDF and image dialogs.
    void makeWithTheProgramsDialogs(std::shared_ptr<const core::ExportFiles> files = {})
    {
        realPdfDialog = true;
        realImageDialog = true;
        make(0, std::move(files));
        imageAnswer.reset();
    }

    [[nodiscard]] QStringList toastTexts() const
    {
        QStringList out;
        for (const auto& t : toasts.toasts())
            out << t.message;
        return out;
    }
    [[nodiscard]] std::optional<ux::UxToastKind> lastKind() const
    {
        return toasts.toasts().empty() ? std::nullopt : std::optional(toasts.toasts().back().kind);
    }

    core::testing::SessionFixture f;
    QWidget window;
    ux::UxToastService toasts;
    FakeFileDialogs dialogs;
    FakePrintPort port;
    FakeRevealer revealer;
    std::shared_ptr<core::DocumentSession> session;
    std::unique_ptr<ExportCommands> commands;
    std::vector<std::pair<PdfExportOptions, PdfDialogMode>> opened;
    std::optional<PdfExportOptions> pdfAnswer;
    std::optional<ImageExportOptions> imageAnswer;
    std::vector<int> confirmCounts;
    bool confirm = false;
    QTemporaryDir out;
    // Set before make(): the session's deck, and the program's own PDF dialog.
    std::optional<model::Presentation> customDeck;
    bool realPdfDialog = false;
    bool realImageDialog = false;
};

// One slide holding one freeform of commands (in a 100000 x 100000 path box) on
// frame, filled and outlined in the colours given.
model::Presentation oneFreeformDeck(model::PathCommands commands, const model::EmuFrame& frame, uint32_t fill,
                                    uint32_t line, int64_t lineWidth)
{
    namespace real = model::testing::real;
    model::ObjectBase base = real::baseIn(QStringLiteral("s1"), frame);
    base.appearance = model::makeRef<model::AppearanceProps>(model::AppearanceProps{
        .fill = model::ColorFill::make(model::FixedColor::make(fill)),
        .stroke = model::makeRef<model::StrokeProps>(
            model::StrokeProps{.fill = model::ColorFill::make(model::FixedColor::make(line)), .width = lineWidth})});
    const auto shape = model::makeRef<model::ShapeObject>(
        QStringLiteral("o1"), base, model::PathGeometry::make(model::PathData(std::move(commands)), 100000, 100000));
    return real::unchecked({real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}), real::theme("t1"),
                            real::master("m1", "t1", {QStringLiteral("l1")}), real::layout("l1", "m1"),
                            real::slide("s1", "l1", {QStringLiteral("o1")}), shape});
}

// One slide holding one filled and outlined freeform of `segments` line segments:
// rows of short zigzags, so that the export dialog's preview (drawn by the
// raster engine, to which each scanline's crossings cost) stays quick while the
// PDF writer has every segment to write.
model::Presentation freeformDeck(int segments)
{
    model::PathCommands commands;
    commands.reserve(size_t(segments) + 2);
    commands.push_back(model::MoveTo::make({0, 0}));
    constexpr int kRow = 1000;
    for (int i = 0; i < segments; ++i) {
        const double x = double(i % kRow) * 100 + (i / kRow % 7) * 3;
        const double y = double(i / kRow) * 100000.0 / (segments / kRow + 1) + (i % 2) * 40;
        commands.push_back(model::LineTo::make({x, y}));
    }
    commands.push_back(model::ClosePath::instance());
    return oneFreeformDeck(std::move(commands), model::EmuFrame(457200, 457200, 8229600, 5943600), 0x9DC3E6, 0x1F4E79,
                           3175);
}

// One slide holding one filled and outlined freeform of `segments` lines between
// random points of its box, each crossing thousands of the others: the drawing
// that is hard to fill and stroke.
model::Presentation crossingDeck(int segments)
{
    model::PathCommands commands;
    commands.reserve(size_t(segments) + 2);
    commands.push_back(model::MoveTo::make({0, 0}));
    std::mt19937 random(107);
    std::uniform_int_distribution<int> at(0, 99999);
    for (int i = 0; i < segments; ++i) {
        const double x = at(random);
        commands.push_back(model::LineTo::make({x, double(at(random))}));
    }
    commands.push_back(model::ClosePath::instance());
    return oneFreeformDeck(std::move(commands), model::EmuFrame(1828800, 914400, 4572000, 4572000), 0x00FF00, 0xFF0000,
                           9525);
}

// Waits for a shown dialog of the window other than an export's progress dialog.
ux::UxDialog* awaitDialogBesideProgress(QWidget& window)
{
    ux::UxDialog* dialog = nullptr;
    spinUntil([&] {
        for (ux::UxDialog* d : window.findChildren<ux::UxDialog*>())
            if (!qobject_cast<ux::UxProgressDialog*>(d) && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    });
    return dialog;
}

TEST(ExportNames, BaseNamesDropPresentationExtensions)
{
    struct Case {
        std::optional<QString> path;
        QString title;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("/home/a/Q3 Review.PPTX"), QString(), QStringLiteral("Q3 Review")},
        {std::nullopt, QString(), QStringLiteral("Pellavo")},
        {std::nullopt, QStringLiteral(" Plan.odp"), QStringLiteral("Plan")},
        {QStringLiteral("C:\\docs\\Talk.pptm"), QStringLiteral("Other"), QStringLiteral("Talk")},
        {QStringLiteral("/a/notes.txt"), QString(), QStringLiteral("notes.txt")},
        {QStringLiteral("/a/.pptx"), QString(), QStringLiteral("Pellavo")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExportCommands::exportBaseName(c.path, c.title), c.expected) << c.expected.toStdString();
}

TEST(ExportNames, EachProblemHasItsNameAndItsSentence)
{
    using P = core::ExportProblem;
    struct Case {
        P problem;
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {P::cancelled, "cancelled", "Export canceled. Nothing was saved."},
        {P::nothingToExport, "nothingToExport", "No slide matches these options."},
        {P::notWritable, "notWritable", "This folder can’t be written to. Choose another one."},
        {P::diskFull, "diskFull", "The disk is full. Free up some space and try again."},
        {P::writeFailed, "writeFailed", "The file could not be saved."},
        {P::printFailed, "printFailed", "Printing did not go through. Try again or export a PDF."},
        {P::wouldReplace, "wouldReplace",
         "Files with the names of this export already exist in this folder. Nothing was saved."},
        {P::internal, "internal", "Something went wrong. Try again."},
    };
    const auto texts = englishAppTexts();
    for (const Case& c : cases) {
        EXPECT_EQ(core::valueName(c.problem), QString::fromLatin1(c.name));
        EXPECT_EQ(core::enumText(c.problem), QStringLiteral("ExportProblem.") + QString::fromLatin1(c.name));
        EXPECT_EQ(core::ExportException(c.problem).toString(),
                  QStringLiteral("ExportException(%1)").arg(QString::fromLatin1(c.name)));
        EXPECT_EQ(exportProblemText(*texts, c.problem), QString::fromUtf8(c.text)) << c.name;
    }
}

TEST(ExportNames, ProgressFractionsOfEachStage)
{
    using S = core::ExportStage;
    EXPECT_DOUBLE_EQ(exportFraction({S::preparing, 5, 10}), 0.3);
    EXPECT_DOUBLE_EQ(exportFraction({S::writing, 1, 2}), 0.775);
    EXPECT_DOUBLE_EQ(exportFraction({S::saving, 1, 1}), 1.0);
    EXPECT_DOUBLE_EQ(exportFraction({S::preparing, 3, 0}), 0.6) << "no total counts as done";
    EXPECT_DOUBLE_EQ(exportFraction({S::writing, 9, 3}), 0.95);
}

TEST_F(ExportCommandsTest, ExportPdfSuggestsANameWritesTheFileAndRemembersItsOwnOptions)
{
    make(3);
    dialogs.answer = out.filePath("Deck.pdf");
    PdfExportOptions chosen = pdfExportDefaults();
    chosen.layout = ExportLayout::handout;
    chosen.perPage = 2;
    pdfAnswer = chosen;
    commands->exportPdf();
    spinUntil([&] { return !toasts.toasts().empty(); });
    EXPECT_EQ(dialogs.suggested, QStringList{"Pellavo.pdf"});
    EXPECT_FALSE(commands->busy());
    QFile pdf(out.filePath("Deck.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
    EXPECT_EQ(toastTexts().back(), QStringLiteral("PDF exported: 2 pages."));
    ASSERT_TRUE(commands->lastReport());
    EXPECT_TRUE(commands->lastReport()->contains("\"pages\":2"));
    EXPECT_TRUE(commands->lastReport()->contains("Deck.pdf"));
    EXPECT_EQ(commands->pdfOptions(), chosen);
    EXPECT_EQ(commands->printOptions(), printDefaults()) << "print keeps its own";

    // Print opens with A4 and the last print options, not the PDF's.
    pdfAnswer.reset();
    port.result = core::PrintResult::opened;
    port.routeTaken = core::PrintRoute::openPdf;
    commands->print();
    spinUntil([&] { return port.prints == 1 && !commands->busy() && toasts.toasts().size() >= 2; });
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].first.pageSize, ExportPageSize::a4);
    EXPECT_EQ(opened[1].second, PdfDialogMode::print);
    EXPECT_NEAR(port.width, 841.8897637795276, 1e-6) << "a wide slide prints on a turned page";
    EXPECT_TRUE(port.pdf.startsWith("%PDF-"));
    EXPECT_EQ(toastTexts().back(), QStringLiteral("The PDF opened in your PDF reader: print from there."));
    EXPECT_TRUE(commands->lastReport()->startsWith(R"({"print":"opened","route":"openPdf","summary":{)"));
}

TEST_F(ExportCommandsTest, TheSavePanelsOfExportsOpenInTheDocumentsFolder)
{
    make(2);
    commands->exportPdf();
    spinUntil([&] { return dialogs.folders.size() == 1; });
    EXPECT_EQ(dialogs.folders.back(), QString()) << "an untitled deck has no folder of its own";

    QDir(out.path()).mkpath(QStringLiteral("decks"));
    const QString saved = out.filePath(QStringLiteral("decks/Plan.odp"));
    ASSERT_EQ(awaitFuture(session->save(saved)), core::SaveAttempt::saved);
    commands->exportPdf();
    spinUntil([&] { return dialogs.folders.size() == 2; });
    EXPECT_EQ(dialogs.folders.back(), out.filePath(QStringLiteral("decks")));
    commands->exportImages();
    spinUntil([&] { return dialogs.folders.size() == 3; });
    EXPECT_EQ(dialogs.folders.back(), out.filePath(QStringLiteral("decks")));
}

// Slides heavy enough that an export of them outlasts a look at the window: a
// freeform of many segments on each of 120.
model::Presentation longFreeformDeck()
{
    namespace real = model::testing::real;
    const model::Presentation one = freeformDeck(40000);
    std::vector<model::EntityRef> entities;
    QStringList ids;
    for (int i = 1; i <= 120; ++i)
        ids << QStringLiteral("s%1").arg(i);
    entities = {real::root(ids, {QStringLiteral("m1")}), real::theme("t1"), real::master("m1", "t1", {QStringLiteral("l1")}),
                real::layout("l1", "m1")};
    const auto shape = one.find<model::ShapeObject>(QStringLiteral("o1"));
    for (int i = 1; i <= 120; ++i) {
        const QString slide = QStringLiteral("s%1").arg(i);
        const QString object = QStringLiteral("o%1").arg(i);
        model::ObjectBase base = shape->base();
        base.parentId = slide;
        entities.push_back(real::slide(slide, "l1", {object}));
        entities.push_back(model::makeRef<model::ShapeObject>(object, base, shape->geometry(), nullptr));
    }
    return real::unchecked(entities);
}

// Counts the progress dialogs shown while it lives, and times the first.
struct ProgressDialogsShown : QObject {
    ProgressDialogsShown()
    {
        since.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ProgressDialogsShown() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<ux::UxProgressDialog*>(watched) && count++ == 0)
            firstMs = since.elapsed();
        return false;
    }
    int count = 0;
    QElapsedTimer since;
    qint64 firstMs = -1; // after this was made
};

// An export that ends within a moment puts up no progress dialog (whose scrim and
// paints cost several times a small export); a long one puts it up once it has
// run that moment.
TEST_F(ExportCommandsTest, OnlyAnExportThatRunsAWhilePutsUpItsProgressDialog)
{
    make(3);
    // An export that a busy machine stretched past the moment rightly puts the
    // dialog up, so each is judged only when it ended within it.
    int judged = 0;
    const auto exportAndLook = [&](const char* what, const auto& run) {
        const ProgressDialogsShown shown;
        QElapsedTimer took;
        took.start();
        const auto exported = run();
        // Due after the export's own moment (a coarse timer keeps within 5 % of its
        // interval): once it has fired, so has the export's, however late the loop.
        QTimer past;
        past.setSingleShot(true);
        past.start(ExportCommands::kProgressAfter + std::chrono::milliseconds(100));
        ASSERT_TRUE(awaitFuture(exported));
        const bool withinTheMoment = took.elapsed() < ExportCommands::kProgressAfter.count();
        spinUntil([&] { return !past.isActive(); });
        // A dialog that came up for a long export goes with it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto* dialog = window.findChild<ux::UxProgressDialog*>();
                return !dialog || !dialog->isVisible();
            },
            10000))
            << "a progress dialog stays up after the export ended: " << what;
        if (!withinTheMoment)
            return;
        ++judged;
        EXPECT_EQ(shown.count, 0) << "a progress dialog came up for a small export: " << what;
    };
    exportAndLook("pdf", [&] { return commands->runPdfExport(pdfExportDefaults(), out.filePath("Small.pdf")); });
    exportAndLook("images", [&] { return commands->runImageExport(ImageExportOptions{}, out.filePath("Small.png")); });
    EXPECT_EQ(toastTexts().size(), 2u) << "each export still tells its outcome";
    if (judged == 0)
        GTEST_SKIP() << "both exports ran past " << ExportCommands::kProgressAfter.count()
                     << " ms on this machine: nothing to judge";
}

TEST_F(ExportCommandsTest, OneExportAtATimeAndACancelSavesNothing)
{
    customDeck = longFreeformDeck();
    make(0);
    const QString path = out.filePath("Big.pdf");
    const ProgressDialogsShown shown;
    auto running = commands->runPdfExport(pdfExportDefaults(), path);
    EXPECT_TRUE(commands->busy());
    commands->print();
    EXPECT_TRUE(opened.empty()) << "Print during an export does nothing";
    EXPECT_FALSE(awaitFuture(commands->runPrint(printDefaults())));
    EXPECT_EQ(port.prints, 0);

    ux::UxProgressDialog* progress = nullptr;
    spinUntil([&] { return (progress = window.findChild<ux::UxProgressDialog*>()) != nullptr; });
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(shown.count, 1);
    // However late a busy machine runs the loop, the dialog is never early (a coarse
    // timer keeps within 5 % of its interval).
    EXPECT_GE(shown.firstMs, ExportCommands::kProgressAfter.count() * 95 / 100)
        << "the progress dialog came up at once, " << shown.firstMs << " ms after the export started";
    progress->cancelButton()->buttonProps().onPressed();
    EXPECT_FALSE(awaitFuture(running));
    EXPECT_FALSE(commands->busy());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no part left";
    EXPECT_EQ(toastTexts().back(), QStringLiteral("Export canceled. Nothing was saved."));
    EXPECT_EQ(lastKind(), ux::UxToastKind::info);
    EXPECT_TRUE(commands->lastReport()->startsWith(R"({"problem":"cancelled","ms":)"));
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLAVO_STOP_UNJUDGED 1
#endif
#endif

TEST_F(ExportCommandsTest, CancelStopsTheWriterInTheMiddleOfAPageOfOneHugeFreeform)
{
    // Its progress, and with it Cancel, comes after kProgressAfter: a page this
    // long is then still at its first segments.
#ifdef PELLAVO_STOP_UNJUDGED
    customDeck = freeformDeck(500000);
#else
    customDeck = freeformDeck(2000000);
#endif
    realPdfDialog = true;
    make(1);
    const QByteArray worker = "pellavo.pdf";
    // The writers' threads are kept between exports. Their work is counted in
    // processor time, which a busy machine does not stretch as it stretches the
    // time on the clock. One is at work on the page once it has used the
    // processor for a few ticks since the export began (taking the first
    // messages costs none) and is running still.
    const auto ticks = [&] {
        long sum = 0;
        for (const auto& [thread, stat] : threadStats(worker))
            sum += stat.ticks;
        return sum;
    };
    std::map<QString, ThreadStat> before;
    const auto writing = [&] {
        for (const auto& [thread, stat] : threadStats(worker)) {
            const auto was = before.find(thread);
            if (stat.running && stat.ticks - (was == before.end() ? 0 : was->second.ticks) >= 3)
                return true;
        }
        return false;
    };
    const auto writerIdle = [&] { return threadsIdle({worker}); };
    spinUntil(writerIdle); // an earlier test's cancelled writer may still be ending

    // Exported whole, the page takes its writer this much processor time.
    const QString whole = out.filePath(QStringLiteral("Whole.pdf"));
    const long wholeFrom = ticks();
    auto full = commands->runPdfExport(pdfExportDefaults(), whole);
    ASSERT_TRUE(awaitFuture(full));
    spinUntil(writerIdle);
    const long pageTicks = ticks() - wholeFrom;
    QFile written(whole);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.read(5) == "%PDF-");
    written.close();
    ASSERT_GE(pageTicks, 15) << "the page must take clearly longer than the cancel poll";

    // As a person does: Export PDF, the dialog's Export button, then Cancel while
    // the writer is in the middle of the page.
    const QString cancelled = out.filePath(QStringLiteral("Cancelled.pdf"));
    dialogs.answer = cancelled;
    commands->exportPdf();
    ux::UxDialog* dialog = nullptr;
    spinUntil([&] {
        dialog = window.findChild<ux::UxDialog*>();
        return dialog && !qobject_cast<ux::UxProgressDialog*>(dialog) && dialog->isVisible();
    });
    const long exportFrom = ticks();
    QTest::mouseClick(dialog->actionButtons().back(), Qt::LeftButton);
    ux::UxProgressDialog* progress = nullptr;
    spinUntil([&] { return (progress = window.findChild<ux::UxProgressDialog*>()) != nullptr; });
    before = threadStats(worker);
    spinUntil(writing);
    const long cancelledAt = ticks();
    QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    spinUntil(writerIdle);
    const long stopTicks = ticks() - cancelledAt;
    // The page's segments are written over the first 55 % or so of its work; its
    // stream is then compressed whole, which no cancel stops. A Cancel that the
    // test's turns (on a busy machine) brought that late says nothing of the
    // segments.
    const long workedBeforeCancel = cancelledAt - exportFrom;
    const bool inTheSegments = workedBeforeCancel * 20 < pageTicks * 9;
    RecordProperty("page_ticks", int(pageTicks));
    RecordProperty("ticks_before_cancel", int(workedBeforeCancel));
    RecordProperty("ticks_after_cancel", int(stopTicks));
#ifdef PELLAVO_STOP_UNJUDGED
    // Instrumented, letting go of the page's half-written drawing costs as much as
    // a third of the page: the work no longer tells a writer that stops inside the
    // page from one that finishes it.
    std::cout << "[ NOTE     ] the writer worked " << stopTicks << " ticks after the cancel, where the page takes "
              << pageTicks << ": judged in builds without a sanitizer\n";
#else
    // Stopped within its next few thousand segments, the writer has only the
    // page's drawing to let go of.
    if (inTheSegments) {
        EXPECT_LT(stopTicks, pageTicks / 8) << "the writer worked " << stopTicks << " ticks after the cancel, where "
                                            << "the page takes " << pageTicks << " (" << workedBeforeCancel
                                            << " before it)";
    }
#endif
    spinUntil([&] { return !commands->busy(); });
    EXPECT_FALSE(QFile::exists(cancelled));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Whole.pdf")})
        << "no part left";
    EXPECT_EQ(toastTexts().back(), QStringLiteral("Export canceled. Nothing was saved."));
    EXPECT_TRUE(commands->lastReport()->startsWith(R"({"problem":"cancelled","ms":)"));
#ifndef PELLAVO_STOP_UNJUDGED
    if (!inTheSegments)
        GTEST_SKIP() << "Cancel came after " << workedBeforeCancel << " of the page's " << pageTicks
                     << " ticks, past its segments: the stop inside them is not judged";
#endif
}

TEST_F(ExportCommandsTest, TheWindowAnswersWhileALongExportRunsAndCancelEndsItAsSoonAsClicked)
{
    customDeck = longFreeformDeck();
    makeWithTheProgramsDialogs();
    // The threads that draw and encode slide images, and the processor time each
    // has used: work a busy machine does not stretch as it stretches the clock.
    const std::vector<QByteArray> drawing{"pellavo.export", "pellavo.png"};
    const auto drawingStats = [&] {
        std::map<QString, ThreadStat> stats;
        for (const QByteArray& name : drawing)
            stats.merge(threadStats(name));
        return stats;
    };
    const auto workedSince = [&](const std::map<QString, ThreadStat>& before) {
        std::map<QString, qint64> worked;
        for (const auto& [thread, stat] : drawingStats()) {
            const auto was = before.find(thread);
            worked[thread] = stat.ranNs - (was == before.end() ? 0 : was->second.ranNs);
        }
        return worked;
    };
    // One slide of the deck drawn and encoded alone: the work a drawing thread
    // has in hand at most when Cancel comes.
    qint64 slideNs = 0;
    {
        QTemporaryDir elsewhere;
        ImageExportOptions current;
        current.scope = ImageExportScope::current;
        const std::map<QString, ThreadStat> before = drawingStats();
        ASSERT_TRUE(awaitFuture(commands->runImageExport(current, elsewhere.filePath(QStringLiteral("One.png")))));
        spinUntil([&] { return threadsIdle(drawing); });
        for (const auto& [thread, ns] : workedSince(before))
            slideNs += ns;
        ASSERT_GT(slideNs, 0);
    }
    struct Case {
        const char* name;
        std::function<void()> command;
        QString file;
    };
    const std::vector<Case> cases{
        {"Export PDF", [&] { commands->exportPdf(); }, out.filePath(QStringLiteral("Long.pdf"))},
        {"Export images", [&] { commands->exportImages(); }, out.filePath(QStringLiteral("Long.png"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.answer = c.file;
        c.command();
        ux::UxDialog* dialog = nullptr;
        spinUntil([&] {
            dialog = window.findChild<ux::UxDialog*>();
            return dialog && !qobject_cast<ux::UxProgressDialog*>(dialog) && dialog->isVisible();
        });
        if (QString(c.name) == QLatin1String("Export images")) {
            // Every slide, as a person picks "All" in the dialog.
            auto* scope = dialog->findChild<ux::UxDropdown*>(QStringLiteral("export-image-scope"));
            ASSERT_NE(scope, nullptr);
            scope->dropdownProps().onChanged(int(ImageExportScope::all));
        }
        QTest::mouseClick(dialog->actionButtons().back(), Qt::LeftButton);
        ux::UxProgressDialog* progress = nullptr;
        spinUntil([&] { return (progress = window.findChild<ux::UxProgressDialog*>()) != nullptr; });

        // A timer of the window's own while the export runs: the longest the
        // program itself held a turn of the loop is how long the window did not answer.
        const apptest::LoopAnswer running = apptest::latenessWhile({}, 400);
        ASSERT_TRUE(running.measured) << "the interface thread's scheduler times cannot be read";
        ASSERT_TRUE(commands->busy()) << "the export must still run when Cancel is clicked";

        // Cancel's delay as a person waits it: from the click to the export
        // ended, its toast shown and the window free for the next command (the
        // progress dialog then fades out).
        const size_t toastsBefore = toasts.toasts().size();
        const apptest::WaitAnswer waited =
            apptest::spinTimed([&] { QTest::mouseClick(progress->cancelButton(), Qt::LeftButton); },
                               [&] { return !commands->busy() && toasts.toasts().size() > toastsBefore; });
        // The drawing threads hear the Cancel once the window's turn takes it,
        // which a busy machine delays; by the export's end they have.
        const std::map<QString, ThreadStat> atEnd = drawingStats();
        RecordProperty(std::string("turn_own_ms ") + c.name, int(running.ownMs));
        RecordProperty(std::string("cancel_own_ms ") + c.name, int(waited.ownMs));
        RecordProperty(std::string("cancel_ms ") + c.name, int(waited.clockMs));
        RecordProperty(std::string("cancel_worked_ms ") + c.name, int(waited.mostWorkedMs));
        EXPECT_LT(running.ownMs, 100) << "the window did not answer for " << running.told();
        EXPECT_LE(waited.ownMs, 100) << "Cancel took " << waited.told();
        EXPECT_EQ(toastTexts().back(), QStringLiteral("Export canceled. Nothing was saved."));
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no file and no part";
        if (QString(c.name) == QLatin1String("Export images")) {
            // The export ends at once, and its drawing threads stop inside the
            // slides in hand rather than drawing and encoding them to the end
            // behind the window's back.
            spinUntil([&] { return threadsIdle(drawing); });
            qint64 mostNs = 0;
            for (const auto& [thread, ns] : workedSince(atEnd))
                mostNs = std::max(mostNs, ns);
            RecordProperty("drawing_after_end_us", int(mostNs / 1000));
            RecordProperty("slide_us", int(slideNs / 1000));
            EXPECT_LT(mostNs * 4, slideNs) << "a drawing thread worked " << mostNs / 1000000 << " ms after the "
                                           << "cancelled export ended, where a slide takes " << slideNs / 1000000
                                           << " ms";
        }
    }
}

// Every drawing thread of an export reads the font registry slide after slide;
// a person who picks a font substitute meanwhile changes it from the window. The
// window answers as it does when idle: the change waits for no drawing.
TEST_F(ExportCommandsTest, TheWindowAnswersWhileAnExportDrawsAndAFontSubstituteIsChosen)
{
    render::FontRegistry& registry = render::FontRegistry::shared();
    (void)registry.loadBundled();
    const std::map<QString, QString> substitutes = registry.substitutes();
    const QString zorg = QStringLiteral("Zorg Sans");
    const auto zorgDrawnWith = [&] { return registry.match(zorg, false, false).family->name; };
    ASSERT_NE(zorgDrawnWith(), QStringLiteral("Caladea"));
    namespace real = model::testing::real;
    const model::Presentation naming =
        real::unchecked({real::root({"f1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                         real::layout("l1", "m1"), real::slide("f1", "l1", {"a"}),
                         real::shape("a", "f1", real::textInFonts({zorg}))});
    customDeck = longFreeformDeck();
    make(0);

    ImageExportOptions all;
    all.scope = ImageExportScope::all;
    auto exported = commands->runImageExport(all, out.filePath(QStringLiteral("Long.png")));
    // Every drawing thread at work once the export's progress is up.
    ux::UxProgressDialog* progress = nullptr;
    spinUntil([&] { return (progress = window.findChild<ux::UxProgressDialog*>()) && progress->isVisible(); });
    ASSERT_TRUE(commands->busy());
    // Tools › Missing fonts lists Zorg Sans; the person picks Caladea for it and
    // clicks Apply.
    auto done = showMissingFontsDialog(&window, naming, {.registry = &registry, .store = [](const QString&) {}});
    ux::UxDialog* dialog = awaitDialogBesideProgress(window);
    auto* picker = window.findChild<FontPickerButton*>(QStringLiteral("missing-font:") + zorg);
    ASSERT_NE(picker, nullptr);
    bool applied = false;
    const apptest::LoopAnswer choosing = apptest::latenessWhile(
        [&] {
            picker->props().onChanged(QStringLiteral("Caladea"));
            QTest::mouseClick(dialog->actionButtons().back(), Qt::LeftButton);
            spinUntil([&] { return done.isDone(); });
            applied = true;
        },
        500);
    ASSERT_TRUE(applied);
    const bool stillExporting = commands->busy();
    EXPECT_EQ(zorgDrawnWith(), QStringLiteral("Caladea"));
    registry.setSubstitutes(substitutes);
    if (commands->busy())
        QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    (void)awaitFuture(exported);
    ASSERT_TRUE(stillExporting) << "the export must still run when the substitute is applied";
    ASSERT_TRUE(choosing.measured) << "the interface thread's scheduler times cannot be read";
    RecordProperty("turn_own_ms", int(choosing.ownMs));
    RecordProperty("longest_gap_ms", int(choosing.lateMs));
    EXPECT_LT(choosing.ownMs, 50) << "the window did not answer for " << choosing.told();
}

// A person who has a dialog open when an export's progress is due keeps it: the
// progress comes up only once it has closed, and their click on its button
// reaches that button, not the progress put up over it.
TEST_F(ExportCommandsTest, TheProgressWaitsForADialogThePersonHasOpenAndLeavesThemTheirClick)
{
    namespace real = model::testing::real;
    const model::Presentation naming = real::unchecked(
        {real::root({"f1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
         real::slide("f1", "l1", {"a"}), real::shape("a", "f1", real::textInFonts({QStringLiteral("Zorg Sans")}))});
    customDeck = longFreeformDeck();
    make(0);
    const auto progressShown = [&] {
        const auto* progress = window.findChild<ux::UxProgressDialog*>();
        return progress && progress->isVisible();
    };
    ImageExportOptions all;
    all.scope = ImageExportScope::all;
    QElapsedTimer sinceExport;
    sinceExport.start();
    auto exported = commands->runImageExport(all, out.filePath(QStringLiteral("Long.png")));
    // Tools › Missing fonts, opened while the export runs.
    auto done = showMissingFontsDialog(&window, naming, {.registry = &render::FontRegistry::shared(),
                                                         .store = [](const QString&) {}});
    ux::UxDialog* dialog = awaitDialogBesideProgress(window);
    ASSERT_FALSE(progressShown()) << "the progress came before its time";
    // Past the time the progress is due and a few looks at the dialog after it.
    spinUntil([&] { return sinceExport.elapsed() > (ExportCommands::kProgressAfter * 3 / 2).count(); });
    if (!commands->busy())
        GTEST_SKIP() << "the export ended before its progress was due: nothing to hold back";
    EXPECT_FALSE(progressShown()) << "the progress came up over the open dialog";
    apptest::clickWhereShown(dialog->actionButtons().front());
    QDeadlineTimer patience(5000);
    while (!done.isDone() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(done.isDone()) << "the click on the open dialog's Cancel did not reach it";
    // Once it has closed, the progress comes while the export runs.
    spinUntil([&] { return progressShown() || !commands->busy(); });
    if (commands->busy()) {
        auto* progress = window.findChild<ux::UxProgressDialog*>();
        EXPECT_TRUE(progress->isVisible());
        apptest::clickWhereShown(progress->cancelButton());
    }
    (void)awaitFuture(exported);
    EXPECT_FALSE(commands->busy());
}

// Cancel while the one freeform of the slide is being drawn, as a person does it
// through the export dialogs, early and late in the drawing: the export is over
// within 100 ms of the click (and the turns the machine makes this thread wait
// for), and leaves nothing behind.
TEST_F(ExportCommandsTest, CancelEndsAnExportWithinATenthOfASecondWhileAMillionCrossingSegmentsAreDrawn)
{
    customDeck = crossingDeck(1000000);
    // Whether Cancel had been clicked when the export began to put a file in place.
    std::atomic<bool> clicked{false};
    std::atomic<int> placedAfterClick{0};
    std::atomic<int> placedBeforeClick{0};
    exporttest::StepAtReplace platform;
    platform.step = [&] { ++(clicked ? placedAfterClick : placedBeforeClick); };
    makeWithTheProgramsDialogs(std::make_shared<const core::ExportFiles>(&platform));
    struct Case {
        const char* name;
        std::function<void()> command;
        QString file;
        int afterMs; // from the dialog's Export button to the Cancel button
    };
    const QString pdf = out.filePath(QStringLiteral("Crossing.pdf"));
    const QString png = out.filePath(QStringLiteral("Crossing.png"));
    const auto exportPdf = [&] { commands->exportPdf(); };
    const auto exportImages = [&] { commands->exportImages(); };
    const std::vector<Case> cases{
        {"images, early", exportImages, png, 150}, {"images, in the drawing", exportImages, png, 700},
        {"images, late", exportImages, png, 1500}, {"PDF, early", exportPdf, pdf, 150},
        {"PDF, in the drawing", exportPdf, pdf, 700}, {"PDF, late", exportPdf, pdf, 1500},
    };
    int judged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spinUntil([&] { return !commands->busy(); });
        // This export's own dialogs: those of the last ones may still be fading out,
        // and one deleted meanwhile may leave its address to the new one.
        for (ux::UxProgressDialog* d : window.findChildren<ux::UxProgressDialog*>())
            d->setProperty("earlierExport", true);
        dialogs.answer = c.file;
        clicked = false;
        placedAfterClick = 0;
        placedBeforeClick = 0;
        c.command();
        ux::UxDialog* dialog = awaitDialogBesideProgress(window);
        QTest::mouseClick(dialog->actionButtons().back(), Qt::LeftButton);
        QElapsedTimer sinceExport;
        sinceExport.start();
        ux::UxProgressDialog* progress = nullptr;
        spinUntil([&] {
            for (ux::UxProgressDialog* d : window.findChildren<ux::UxProgressDialog*>())
                if (!d->property("earlierExport").toBool())
                    progress = d;
            return progress != nullptr;
        });
        spinUntil([&] { return sinceExport.elapsed() >= c.afterMs; });
        // A busy machine may have drawn it all by now: nothing is left to cancel.
        const bool running = commands->busy() && placedBeforeClick == 0;
        // The export's end closes the progress and shows the toast in the same turn.
        const apptest::WaitAnswer waited = apptest::spinTimed(
            [&] {
                if (!running)
                    return;
                QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
                // The click has told the export: a file put in place from now on
                // went on after Cancel (one begun during the click is not judged).
                clicked = true;
            },
            [&] { return !commands->busy(); });
        if (!running || placedBeforeClick > 0) {
            std::cout << "[ NOTE     ] " << c.name << " not judged: the export had drawn its slide and was putting "
                      << "its file in place (or was done) " << c.afterMs << " ms after Export, nothing left to cancel\n";
            for (const QString& file : QDir(out.path()).entryList(QDir::Files | QDir::Hidden))
                QFile::remove(out.filePath(file));
            continue;
        }
        ++judged;
        RecordProperty(std::string("cancel_ms ") + c.name, int(waited.clockMs));
        RecordProperty(std::string("cancel_own_ms ") + c.name, int(waited.ownMs));
        RecordProperty(std::string("cancel_worked_ms ") + c.name, int(waited.mostWorkedMs));
        EXPECT_EQ(placedAfterClick, 0) << "the export went on to put its file in place after Cancel";
        EXPECT_LE(waited.ownMs, 100) << "Cancel took " << waited.told();
        EXPECT_EQ(toastTexts().back(), QStringLiteral("Export canceled. Nothing was saved."));
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no file and no part";
    }
    EXPECT_GE(judged, 2) << "no cancel came while the slide was being drawn";
}

TEST_F(ExportCommandsTest, APrintPortThatFailsIsAPrintThatDidNotGoThrough)
{
    make(2);
    port.broken = true;
    const auto answer = awaitFuture(commands->runPrint(printDefaults()));
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, core::PrintResult::failed);
    EXPECT_EQ(port.prints, 1);
    EXPECT_FALSE(commands->busy());
    EXPECT_EQ(toastTexts().back(), QStringLiteral("Printing did not go through. Try again or export a PDF."));
    EXPECT_EQ(lastKind(), ux::UxToastKind::error);
    EXPECT_TRUE(commands->lastReport()->startsWith(R"({"print":"failed","problem":"printFailed","route":)"))
        << commands->lastReport()->toStdString();

    // The port answering `failed` itself tells the same, without a problem.
    port.broken = false;
    port.result = core::PrintResult::failed;
    EXPECT_EQ(awaitFuture(commands->runPrint(printDefaults())), core::PrintResult::failed);
    EXPECT_EQ(toastTexts().back(), QStringLiteral("Printing did not go through. Try again or export a PDF."));
    EXPECT_TRUE(commands->lastReport()->startsWith(R"({"print":"failed","route":)"));
}

TEST_F(ExportCommandsTest, AFullDiskEndsWithItsOwnText)
{
    formats::SaveFault fault;
    fault.point = formats::SavePoint{formats::SaveStep::writeTemporary, true};
    fault.kind = formats::SaveFaultKind::diskFull;
    make(2, std::make_shared<const core::ExportFiles>(nullptr, formats::saveFaultHook(fault)));
    EXPECT_FALSE(awaitFuture(commands->runPdfExport(pdfExportDefaults(), out.filePath("Full.pdf"))));
    EXPECT_FALSE(commands->busy());
    EXPECT_EQ(toastTexts().back(),
              QStringLiteral("The export did not finish. The disk is full. Free up some space and try again."));
    EXPECT_EQ(lastKind(), ux::UxToastKind::error);
    EXPECT_EQ(toasts.toasts().back().duration, std::chrono::milliseconds(5000));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);

    EXPECT_FALSE(awaitFuture(commands->runImageExport(ImageExportOptions{}, out.filePath("Full.png"))));
    EXPECT_EQ(toastTexts().back(),
              QStringLiteral("The export did not finish. The disk is full. Free up some space and try again."));
}

TEST_F(ExportCommandsTest, ImagesAskBeforeReplacingOtherFiles)
{
    make(3);
    ImageExportOptions all;
    all.scope = ImageExportScope::all;
    all.size = ImageExportSize::hd720;
    EXPECT_TRUE(awaitFuture(commands->runImageExport(all, out.filePath("Talk.png"))));
    EXPECT_EQ(toastTexts().back(), QStringLiteral("3 images exported."));
    ASSERT_TRUE(toasts.toasts().back().onUndo);
    EXPECT_EQ(toasts.toasts().back().undoLabel, QStringLiteral("Show in folder"));
    EXPECT_EQ(toasts.toasts().back().duration, std::chrono::milliseconds(8000))
        << "a toast with an action stays long enough to reach it";
    toasts.toasts().back().onUndo();
    EXPECT_EQ(revealer.revealed, QStringList{out.filePath("Talk 01.png")}) << "the first image";

    // A second export onto the same names: declining leaves everything alone.
    const QDateTime before = QFileInfo(out.filePath("Talk 02.png")).lastModified();
    commands->runImageExport(all, out.filePath("Talk.png")); // no agreement: refused
    spinUntil([&] { return !commands->busy(); });
    EXPECT_EQ(toastTexts().back(), QStringLiteral("The export did not finish. Files with the names of this export "
                                                  "already exist in this folder. Nothing was saved."));
    EXPECT_EQ(QFileInfo(out.filePath("Talk 02.png")).lastModified(), before);

    // Through the menu command: the save dialog, then the question about the
    // numbered files, which are not the chosen name itself.
    imageAnswer = all;
    dialogs.answer = out.filePath("Talk.png");
    confirm = false;
    commands->exportImages();
    spinUntil([&] { return confirmCounts.size() == 1; });
    EXPECT_EQ(confirmCounts.front(), 3);
    EXPECT_EQ(dialogs.suggested.back(), QStringLiteral("Pellavo.png"));
    QTest::qWait(50);
    EXPECT_FALSE(commands->busy()) << "declined: nothing runs";
    confirm = true;
    const size_t shown = toasts.toasts().size();
    commands->exportImages();
    spinUntil([&] { return toasts.toasts().size() > shown && !commands->busy(); });
    EXPECT_EQ(toastTexts().back(), QStringLiteral("3 images exported."));
    EXPECT_EQ(commands->imageOptions(), all);
}

} // namespace pellavo::desktop::export_commands_test
