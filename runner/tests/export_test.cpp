/*
 * Checks PDF printing and file reveal from both ends of the export channel, and the keep-awake
 * calls of the presentation channel. The runner tests that go through a channel encode a method
 * call by hand, give it to `answer` and unwrap the envelope, where a refusal surfaces as a thrown
 * `ox::ChannelError`. The library tests drive the print ports instead, against a scripted runner
 * or, in one place, the real export channel. Printed files are read back from a temporary folder,
 * so the checks rest on what reached the disk as well as on the reply. The dialog tests find Qt's
 * print dialog among the top-level widgets and operate it there.
 */
#include "desktop/shared/desktop_adapters.h"
#include "desktop/shared/export_channel.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/screen_saver_stand_in.h"
#include "ox_kit/channel/method_channel.h"
#include "runner/host/export_host.h"
#include "runner/host/presentation_host.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrintDialog>
#include <QTest>
#include <QLineEdit>
#include <QComboBox>
#include <QAbstractButton>
#include <QSpinBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace export_test {

using namespace pellavo;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;
namespace codec = ox::standard_method_codec;

// Writes A5 pages into memory, each with one filled rectangle. The painter already stands on the
// first page when it begins, so a new page is asked for only from the second round on: 3 pages
// take 2 calls of `newPage`.
QByteArray pdfOfPages(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(100, 100, 2000, 1000), QColor(20, 60, 200));
    }
    // Ending the painter completes the PDF; the buffer read before this would hold a truncated
    // file.
    painter.end();
    return buffer.data();
}

// Records the links it is asked to open and reports success, so a test can tell whether the
// fallback to the desktop was used without anything being launched.
struct Links final : desktop::LinkLauncher {
    bool open(const QString& link) override
    {
        opened << link;
        return true;
    }
    QStringList opened;
};

// Waits for the reply and unwraps its envelope. An error envelope comes out as a thrown
// `ox::ChannelError`, which the refusal checks below catch.
QVariant decodedReply(const model::Future<QByteArray>& reply)
{
    return codec::decodeEnvelope(awaitFuture(reply));
}

// The keys in `args` choose the path: with "toFile" the channel prints straight into that file,
// without it a print dialog opens.
QByteArray printCall(const QVariantMap& args)
{
    return codec::encodeCall({QStringLiteral("printPdf"), args});
}

TEST(RunnerPrinting, PaperFollowsThePageSizeLandscapeOnlyWhenWider)
{
    struct Case {
        double w, h;
        QPageLayout::Orientation orientation;
    };
    // The square page is the boundary: 600 is not wider than 600, so it stays portrait. For 842 x
    // 595 the layout turns to landscape and must still give back 842 x 595 as its full rectangle,
    // not the sides swapped.
    for (const Case& c : {Case{842, 595, QPageLayout::Landscape}, Case{600, 600, QPageLayout::Portrait},
                          Case{595, 842, QPageLayout::Portrait}, Case{960, 540, QPageLayout::Landscape}}) {
        const QPageLayout layout = runner::printLayoutFor(c.w, c.h);
        EXPECT_EQ(layout.orientation(), c.orientation) << c.w << "x" << c.h;
        EXPECT_EQ(layout.fullRect(QPageLayout::Point).size(), QSizeF(c.w, c.h)) << c.w << "x" << c.h;
        EXPECT_EQ(layout.margins(), QMarginsF(0, 0, 0, 0));
    }
}

TEST(RunnerPrinting, PrintsIntoAFileWithEveryPageAndRefusesWhatIsNoPdf)
{
    desktop::apptest::ensureGuiApp();
    Links links;
    // The second argument stands for the file manager. It answers false here, and no call in this
    // test asks for a reveal.
    runner::ExportChannel channel(&links, [](const QString&) { return false; });
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("impresso.pdf"));
    const QVariantMap reply =
        decodedReply(channel.answer(printCall({{"pdf", pdfOfPages(3)}, {"toFile", out}, {"jobName", "Deck"}}))).toMap();
    EXPECT_EQ(reply.value("ok"), QVariant(true));
    EXPECT_EQ(reply.value("pages").toLongLong(), 3);
    EXPECT_EQ(reply.value("bytes").toLongLong(), QFileInfo(out).size());
    EXPECT_GE(reply.value("ms").toDouble(), 0);
    // Printed anew, not the bytes copied: the file holds the pages at A4 portrait.
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // The page count, paper size and title are read by an outside tool, and these checks are left
    // out where it is not installed. The pages went in as A5, so a width of 595 points shows the
    // paper was chosen by the print and not taken from the source.
    if (!pdfinfo.isEmpty()) {
        QProcess info;
        info.start(pdfinfo, {out});
        ASSERT_TRUE(info.waitForFinished(30000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b")))) << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842")))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Title:           Deck"))) << text.toStdString();
    }

    const QVariantMap missing = decodedReply(
        channel.answer(printCall({{"pdf", pdfOfPages(1)}, {"toFile", dir.filePath("no/such/folder/x.pdf")}}))).toMap();
    // A file that cannot be written is not a refusal: the envelope is a success whose map says
    // "ok" false and "bytes" -1. The pages are still counted, because the PDF itself was readable.
    EXPECT_EQ(missing.value("ok"), QVariant(false));
    EXPECT_EQ(missing.value("bytes").toLongLong(), -1);
    EXPECT_EQ(missing.value("pages").toLongLong(), 1);

    // Empty bytes, a header with no document behind it, a string and a null all end in the same
    // refusal. `out` exists from the first print, so the refusal cannot come from the target.
    for (const QVariant& bad : {QVariant(QByteArray()), QVariant(QByteArray("%PDF-1.4 nothing")), QVariant("text"), QVariant()}) {
        try {
            (void)decodedReply(channel.answer(printCall({{"pdf", bad}, {"toFile", out}})));
            ADD_FAILURE() << "printed " << bad.toString().toStdString();
        } catch (const ox::ChannelError& refusal) {
            EXPECT_EQ(refusal.code, QStringLiteral("pdf"));
            EXPECT_EQ(refusal.message, QStringLiteral("PDF ausente ou ilegível"));
        }
    }
}

// One landscape A5 page whose left half is blue.
QByteArray landscapePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Without margins the viewport is the whole sheet, so the blue half starts at the paper's very
    // edge and the positions checked later can be computed from the page size alone.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF()));
    QPainter painter(&writer);
    const QRect page = painter.viewport();
    painter.fillRect(QRect(0, 0, page.width() / 2, page.height()), QColor(20, 60, 200));
    painter.end();
    return buffer.data();
}

// Prints a one-page PDF onto A4 portrait through `printPdfPages`, loads the written file again and
// renders it at 595 x 842. One pixel of the returned image is therefore one point of paper,
// counted from the top left.
QImage printedPage(const QByteArray& pdf, bool fit, const QString& out)
{
    QBuffer buffer;
    buffer.setData(pdf);
    // The document reads from this buffer while it draws, so the buffer is declared first and is
    // destroyed after it.
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // At 72 dots per inch a device unit equals a point, which keeps the printed file small and the
    // arithmetic plain.
    printer.setResolution(72);
    printer.setOutputFileName(out);
    // Puts the painter's origin at the corner of the paper instead of the corner of the printable
    // area.
    printer.setFullPage(true);
    printer.setPageLayout(runner::printLayoutFor(595, 842));
    EXPECT_TRUE(runner::printPdfPages(document, printer, fit));
    QFile file(out);
    file.open(QIODevice::ReadOnly);
    QBuffer printedBytes;
    printedBytes.setData(file.readAll());
    printedBytes.open(QIODevice::ReadOnly);
    QPdfDocument printed;
    printed.load(&printedBytes);
    EXPECT_EQ(printed.pageCount(), 1);
    return printed.render(0, QSize(595, 842));
}

// The fill is (20, 60, 200), so it passes both limits with room for rendering differences. Bare
// white paper has a blue of 255 too and is told apart by its red.
bool blue(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.blue() > 150 && c.red() < 80;
}

// The same landscape page is printed both ways, and single pixels tell where its blue half landed.
TEST(RunnerPrinting, TheDialogsPrintFitsAndTurnsThePageAndAFilePrintKeepsItsSize)
{
    desktop::apptest::ensureGuiApp();
    QTemporaryDir dir;
    // Fitted onto A4 portrait and turned a quarter clockwise: the left half comes on top.
    const QImage fitted = printedPage(landscapePdf(), true, dir.filePath(QStringLiteral("fit.pdf")));
    // Turned, the 595 x 420 page is 420 x 595, and 842 / 595 = 1.415 enlarges it to about 595 x
    // 842. The blue half then covers roughly y 0 to 421, so 150 is inside and 700 is not.
    EXPECT_TRUE(blue(fitted, 297, 150));
    EXPECT_FALSE(blue(fitted, 297, 700));
    // Turned but not enlarged, the page would be 420 wide and start near x = 87, leaving x = 20
    // bare.
    EXPECT_TRUE(blue(fitted, 20, 150)); // as wide as the paper
    // At its own size (595 x 420 points) in the middle of the paper, not turned.
    const QImage kept = printedPage(landscapePdf(), false, dir.filePath(QStringLiteral("kept.pdf")));
    // Centred at its own size the page spans y from (842 - 420) / 2 = 211 to 631, and its blue
    // half ends near x = 297. So (150, 421) is blue, (450, 421) is the empty half and y = 150 lies
    // above the page.
    EXPECT_TRUE(blue(kept, 150, 421));
    EXPECT_FALSE(blue(kept, 450, 421));
    EXPECT_FALSE(blue(kept, 150, 150)); // above the page: bare paper
}

// Returns the first visible print dialog, or null. Hidden ones are skipped, since a dialog that
// has ended may still be listed among the widgets.
QPrintDialog* openDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QPrintDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// An export channel whose print dialogs belong to a shown window.
struct WindowChannel {
    WindowChannel()
    {
        window.show();
        channel.setWindow(&window);
    }
    // First: the window below needs the application before it is made.
    QApplication* app = desktop::apptest::ensureGuiApp();
    // Members are built in this order and destroyed in reverse: the links exist before the channel
    // that takes their address and outlive it.
    Links links;
    runner::ExportChannel channel{&links, [](const QString&) { return false; }};
    QWidget window;
};

// The first call returns at once with its dialog open and its reply pending. The second returns
// only when its own dialog has ended, so its reply is already there when the call comes back.
TEST(RunnerPrinting, TheDialogIsWindowModalOneAtATimeAndACancelAnswersCancelled)
{
    WindowChannel w;
    runner::ExportChannel& channel = w.channel;
    const model::Future<QByteArray> first = channel.answer(printCall({{"pdf", pdfOfPages(2)}}));
    EXPECT_FALSE(first.isDone());
    EXPECT_TRUE(channel.dialogOpen());
    QPrintDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &w.window);

    // A second print while it is open gets a dialog of its own and is answered at its end.
    QPrintDialog* second = nullptr;
    // Armed before the second call, because nothing after that call runs until its dialog is
    // closed. The timer fires inside the dialog's event loop, picks the visible dialog that is not
    // the first one and cancels it.
    QTimer::singleShot(50, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QPrintDialog*>(w); d && d != dialog && d->isVisible())
                second = d;
        if (second)
            second->reject();
    });
    const model::Future<QByteArray> other = channel.answer(printCall({{"pdf", pdfOfPages(1)}}));
    ASSERT_TRUE(other.isDone());
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(decodedReply(other), QVariant(QVariantMap{{"result", "cancelled"}}));
    // Cancelling the second dialog must not answer the first print.
    EXPECT_FALSE(first.isDone());

    dialog->reject();
    EXPECT_EQ(decodedReply(first), QVariant(QVariantMap{{"result", "cancelled"}}));
    EXPECT_FALSE(channel.dialogOpen());
}

// The system dialog's "print to file" writes the export's own PDF, byte for byte
// and from the print worker, not a picture of every page; a range of pages still
// goes through the drawing of each page, of those pages only.
TEST(RunnerPrinting, PrintingToAFileThroughTheDialogWritesTheExportsOwnPdf)
{
    WindowChannel w;
    runner::ExportChannel& channel = w.channel;
    QTemporaryDir dir;
    const QByteArray pdf = pdfOfPages(3);
    // The first round prints the whole document, the second only pages 2 to 3. Both go through the
    // same dialog controls.
    for (const bool range : {false, true}) {
        SCOPED_TRACE(range);
        const QString out = dir.filePath(range ? QStringLiteral("range.pdf") : QStringLiteral("all.pdf"));
        const model::Future<QByteArray> reply =
            channel.answer(printCall({{"pdf", pdf}, {"width", 420.94}, {"height", 595.28}, {"jobName", "Deck"}}));
        QPrintDialog* dialog = nullptr;
        spinUntil([&] { return (dialog = openDialog()) != nullptr; }, 5000);
        // The controls are found by the object names Qt gives them inside its dialog. If a Qt
        // version names them differently, the assertions stop here before a null pointer is used.
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_TRUE(printers);
        const int pdfEntry = printers->count() - 1; // the last entry: the PDF file printer
        printers->setCurrentIndex(pdfEntry);
        // Setting the index from code does not emit `activated`, which Qt sends only for a user's
        // choice, so it is emitted by hand.
        emit printers->activated(pdfEntry);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(name);
        name->clear();
        // Typed key by key, since setting the text from code would not emit `textEdited` as a
        // user's typing does.
        QTest::keyClicks(name, out);
        if (range) {
            // Pages 2 to 3, in the dialog's own controls.
            auto* pages = dialog->findChild<QAbstractButton*>(QStringLiteral("printRange"));
            auto* from = dialog->findChild<QSpinBox*>(QStringLiteral("from"));
            auto* to = dialog->findChild<QSpinBox*>(QStringLiteral("to"));
            ASSERT_TRUE(pages && from && to);
            pages->click();
            // The upper end goes first, so that page 2 is entered as the lower end when the range
            // already reaches 3.
            to->setValue(3);
            from->setValue(2);
        }
        dialog->accept();
        // Accepting must return before the file exists. The reply is completed later, and
        // `decodedReply` below waits for it.
        EXPECT_FALSE(reply.isDone()) << "the file is written on the print worker";
        const QVariantMap answer = decodedReply(reply).toMap();
        EXPECT_EQ(answer.value("result").toString(), QStringLiteral("printed"));
        QFile written(out);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // One check for both rounds: the whole document must equal the export's bytes, and the
        // range must differ from them.
        EXPECT_EQ(bytes == pdf, !range);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument printed;
        printed.load(&buffer);
        EXPECT_EQ(printed.status(), QPdfDocument::Status::Ready);
        EXPECT_EQ(printed.pageCount(), range ? 2 : 3);
        if (range) {
            // Two pages have to stay under 4 MiB (4,194,304 bytes), which full pages stored as
            // high-resolution pictures would be likely to exceed.
            EXPECT_LT(bytes.size(), 4 * 1024 * 1024) << "pages drawn at the file's resolution";
        }
    }
}

TEST(RunnerReveal, ShowsTheFileInTheFileManagerElseOpensItsFolder)
{
    desktop::apptest::ensureGuiApp();
    Links links;
    QStringList shown;
    bool managerAnswers = true;
    // Captures `managerAnswers` by reference, so changing the variable later changes what the file
    // manager answers without building a new channel.
    runner::ExportChannel channel(&links, [&](const QString& path) {
        shown << path;
        return managerAnswers;
    });
    const auto reveal = [&](const QVariantMap& args) {
        return decodedReply(channel.answer(codec::encodeCall({QStringLiteral("reveal"), args})));
    };
    EXPECT_EQ(reveal({{"path", "/decks/out/a.pdf"}}), QVariant(true));
    EXPECT_EQ(shown, QStringList{"/decks/out/a.pdf"});
    // When the file manager has shown the file, the folder must not be opened as well.
    EXPECT_TRUE(links.opened.isEmpty());
    managerAnswers = false;
    EXPECT_EQ(reveal({{"path", "/decks/out/b.pdf"}}), QVariant(true));
    EXPECT_EQ(links.opened, QStringList{"file:///decks/out"});
    try {
        (void)reveal({});
        ADD_FAILURE() << "revealed without a path";
    } catch (const ox::ChannelError& refusal) {
        EXPECT_EQ(refusal.code, QStringLiteral("args"));
    }
}

// The library's ports over a runner that answers from a table.
struct ScriptedRunner {
    ScriptedRunner()
    {
        // The channel object is a temporary, and the handler stays registered on the messenger
        // after it is gone. The handler holds `this`, so a scripted runner must stay at one
        // address while its messenger is in use.
        ox::MethodChannel(QStringLiteral("pellavo/export"), &messenger).setMethodCallHandler([this](const ox::MethodCall& c) {
            calls.push_back(c.arguments.toMap());
            // The arguments are recorded before this point, so a failing call is still counted in
            // `calls`. A set `failure` wins over `reply`.
            if (failure)
                return model::Future<QVariant>::failed(failure);
            return model::Future<QVariant>::ready(reply);
        });
    }
    ox::BinaryMessenger messenger;
    QVariant reply;
    std::exception_ptr failure;
    std::vector<QVariantMap> calls;
};

TEST(LibraryPrinting, TheDialogsAnswerBecomesTheResultAndResultWinsOverOk)
{
    desktop::apptest::ensureGuiApp();
    ScriptedRunner runner;
    desktop::ExportChannel channel(&runner.messenger);
    desktop::MacPrintPort port(channel);
    struct Case {
        QVariant reply;
        core::PrintResult result;
    };
    // The second row carries both keys and must follow "result". Without "result" the "ok" flag
    // decides, a bare boolean counts as that flag, and a null reply is a failure.
    const Case cases[] = {
        {QVariantMap{{"result", "printed"}}, core::PrintResult::sent},
        {QVariantMap{{"result", "cancelled"}, {"ok", true}}, core::PrintResult::cancelled},
        {QVariantMap{{"ok", true}}, core::PrintResult::sent},
        {QVariant(true), core::PrintResult::sent},
        {QVariant(false), core::PrintResult::failed},
        {QVariant(), core::PrintResult::failed},
    };
    for (const Case& c : cases) {
        runner.reply = c.reply;
        EXPECT_EQ(awaitFuture(port.print("%PDF-", "Deck", 842, 595)), c.result) << c.reply.toString().toStdString();
    }
    // Refers into the vector of calls, and the next print appends to it and may move its elements.
    // The checks on `asked` therefore come before that print.
    const QVariantMap& asked = runner.calls.back();
    EXPECT_FALSE(asked.contains("toFile")); // absent, not empty
    EXPECT_EQ(asked.value("pdf"), QVariant(QByteArray("%PDF-")));
    EXPECT_EQ(asked.value("width").toDouble(), 842);
    EXPECT_EQ(asked.value("height").toDouble(), 595);
    EXPECT_EQ(asked.value("jobName"), QVariant("Deck"));
    runner.failure = std::make_exception_ptr(ox::ChannelError("operacao", "printOperation nil"));
    // An error reply becomes a failed result; it must not leave the port as an exception.
    EXPECT_EQ(awaitFuture(port.print("%PDF-", "Deck", 842, 595)), core::PrintResult::failed);
}

TEST(LibraryPrinting, ProofPrintsGoIntoTheirFolderAndCountOnlyWithAFile)
{
    desktop::apptest::ensureGuiApp();
    ScriptedRunner runner;
    desktop::ExportChannel channel(&runner.messenger);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("prova/exportados"));
    desktop::ProofPrintPort port(folder, channel);
    EXPECT_FALSE(port.last());
    runner.reply = QVariantMap{{"ok", true}, {"ms", 3.5}, {"bytes", 900}, {"pages", 2}};
    // The scripted runner claims success with 900 bytes but writes nothing. The port looks for the
    // file itself and does not take the reply's word.
    EXPECT_EQ(awaitFuture(port.print("%PDF-1.7", "Deck", 595, 842)), core::PrintResult::failed); // no file there
    ASSERT_TRUE(port.last());
    const QString path = port.last()->value("path").toString();
    EXPECT_TRUE(path.startsWith(folder + QStringLiteral("/impresso-")) && path.endsWith(QStringLiteral(".pdf")));
    // The length of the PDF handed in, "%PDF-1.7", which is 8 bytes; it is separate from the 900
    // the runner claimed to have written.
    EXPECT_EQ(port.last()->value("pdfBytes").toLongLong(), 8);
    EXPECT_EQ(port.last()->value("pages").toLongLong(), 2);
    EXPECT_EQ(runner.calls.back().value("toFile").toString(), path);
    // The port made the folder and its missing parent "prova" by itself, as the temporary folder
    // started empty.
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // The real runner prints the file, so the port sees it.
    Links links;
    ox::BinaryMessenger toRunner;
    runner::ExportChannel real(&links, [](const QString&) { return false; });
    real.attach(toRunner);
    desktop::ExportChannel realChannel(&toRunner);
    desktop::ProofPrintPort proof(folder, realChannel);
    EXPECT_EQ(awaitFuture(proof.print(pdfOfPages(2), "Deck", 595, 842)), core::PrintResult::sent);
    EXPECT_EQ(proof.last()->value("pages").toLongLong(), 2);
    EXPECT_EQ(proof.last()->value("bytes").toLongLong(), QFileInfo(proof.last()->value("path").toString()).size());

    // `port` still talks to the scripted runner, while `proof` talks to the real one, so this
    // failure touches only the first.
    runner.failure = std::make_exception_ptr(std::runtime_error("gone"));
    EXPECT_EQ(awaitFuture(port.print("%PDF-1.7", "Deck", 595, 842)), core::PrintResult::failed);
    // The runner's failure reaches the port as the channel's error reply.
    EXPECT_EQ(port.last()->value("ok"), QVariant(false));
    EXPECT_TRUE(port.last()->value("error").toString().endsWith(QStringLiteral("ChannelError")))
        << port.last()->value("error").toString().toStdString();
    // Only "ok" and "error" remain: the path and page count of the earlier print must not linger
    // in the new record.
    EXPECT_EQ(port.last()->size(), 2);
}

TEST(RunnerKeepAwake, AnswersWhetherTheScreenSaverHoldsAfterEachCall)
{
    desktop::apptest::ensureGuiApp();
    desktop::apptest::PrivateScreenSaverBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    runner::PresentationChannel channel(bus.address);
    const auto call = [&](const char* method, const QVariant& argument = {}) {
        return decodedReply(channel.answer(codec::encodeCall({QString::fromLatin1(method), argument})));
    };
    EXPECT_EQ(call("keepAwake", true), QVariant(true));
    EXPECT_EQ(call("keepAwake", true), QVariant(true));
    EXPECT_EQ(call("keepAwakeState"), QVariant(true));
    EXPECT_EQ(call("keepAwake", false), QVariant(false));
    // Two calls with true made a single inhibition, and one false released it. Requests are not
    // counted up, so the library need not pair them.
    EXPECT_EQ(bus.saver.inhibits.size(), 1u);
    EXPECT_EQ(bus.saver.released, std::vector<uint>{41});
    EXPECT_EQ(call("keepAwake", true), QVariant(true));
    // The string "true" is not a boolean, so it reads as off and lets go of the second hold. That
    // is why cookie 42 joins 41 in the released list.
    EXPECT_EQ(call("keepAwake", QStringLiteral("true")), QVariant(false)); // only the flag holds
    EXPECT_EQ(call("keepAwakeState"), QVariant(false));
    EXPECT_EQ(bus.saver.released, (std::vector<uint>{41, 42}));
    try {
        (void)call("proofCover");
        ADD_FAILURE() << "covered outside a proof run";
    } catch (const ox::ChannelError& refusal) {
        EXPECT_EQ(refusal.code, QStringLiteral("not-proof"));
    }
    // Unlike the cover, a restore outside a proof run is accepted and answers null.
    EXPECT_EQ(call("proofRestore"), QVariant());
    EXPECT_EQ(codec::decodeEnvelope(awaitFuture(channel.answerActivity(codec::encodeCall({"begin", {}})))), QVariant(true));
}

} // namespace export_test
