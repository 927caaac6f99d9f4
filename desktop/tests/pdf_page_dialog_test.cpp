/*
 * Checks the page chooser for PDFs and the dialog around it: the pixel size of previews, fast
 * stepping between pages, and when Insert may answer. The document here holds each drawing request
 * as an open promise, so a test decides when and in what order drawings arrive, including late
 * ones. Each picture's width is 10 plus its page index, which lets the image shown tell which page
 * it came from. Page numbers given to set() start at 1, while pageIndex(), answer() and the
 * dialog's result start at 0.
 */
#include "desktop/features/pdf_import/pdf_page_dialog.h"
#include "desktop/tests/desktop_support.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/values/ux_number_field.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace pellavo::desktop::pdf_page_dialog_test {

using apptest::spinUntil;

QByteArray pngOf(int w, int h, QColor color)
{
    // Lossless PNG keeps the exact width, which the tests read back to identify the page.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pages whose drawings the test answers when it likes; page `broken` draws nothing.
struct HeldPages final : core::PdfPagesDocument {
    std::vector<core::PdfPageSize> sizes;
    // One entry for each request, in the order asked, kept after it is answered. The size
    // therefore counts the loads made so far, and a page asked for twice has two entries.
    std::vector<std::pair<int, model::Promise<std::optional<QByteArray>>>> pending;
    // The default of -1 matches no page, so each page draws until a test picks a broken one.
    int broken = -1;
    bool isClosed = false;
    const std::vector<core::PdfPageSize>& pages() const override { return sizes; }
    model::Future<std::optional<QByteArray>> renderPage(int index, int, int) override
    {
        // The wanted pixel size is ignored; the future stays open until answer() is called for
        // this index.
        pending.emplace_back(index, model::Promise<std::optional<QByteArray>>());
        return pending.back().second.future();
    }
    void close() override { isClosed = true; }
    bool closed() const override { return isClosed; }
    // Answers the drawing of `index` (its page number as the picture's width).
    void answer(int index)
    {
        // All requests for the page are completed, as it may have been asked for more than once.
        // The broken page completes with nullopt: an answer without a picture, not an error.
        for (auto& p : pending)
            if (p.first == index)
                p.second.complete(index == broken ? std::nullopt
                                                  : std::optional<QByteArray>(pngOf(10 + index, 10, Qt::white)));
    }
};

TEST(PdfPagePreview, PixelSizesOfPages)
{
    struct Case {
        core::PdfPageSize page;
        int longSide;
        std::pair<int, int> expected;
    };
    // The long side becomes the given length and the short side is scaled and rounded: 595 x 480 /
    // 842 = 339.2 gives 339, and 595 x 1920 / 842 = 1356.8 gives 1357. A very thin page would come
    // to 0.24 pixels and is held at 1.
    const Case cases[] = {
        {{842, 595}, 480, {480, 339}}, {{595, 842}, 480, {339, 480}}, {{500, 500}, 480, {480, 480}},
        {{595, 842}, 1920, {1357, 1920}}, {{1, 2000}, 480, {1, 480}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(previewPixelSize(c.page, c.longSide), c.expected) << c.page.width << " x " << c.page.height;
    // A zero, NaN or infinite side cannot be scaled, so such sizes are refused before any pixel
    // size is worked out.
    EXPECT_FALSE(isDrawablePageSize({0, 10}));
    EXPECT_FALSE(isDrawablePageSize({std::nan(""), 10}));
    EXPECT_FALSE(isDrawablePageSize({INFINITY, 10}));
    EXPECT_TRUE(isDrawablePageSize({1, 1}));
}

TEST(PdfPagePreview, QuickStepsEndOnTheLastPageAndAPageThatCannotBeDrawnSaysSo)
{
    apptest::ensureGuiApp();
    QWidget window;
    auto pages = std::make_shared<HeldPages>();
    // Six pages, numbered 1 to 6 in the field; the broken index 1 is the page the user knows as 2.
    pages->sizes.assign(6, core::PdfPageSize{842, 595});
    pages->broken = 1;
    PdfPageChooser chooser(pages, &window);
    EXPECT_TRUE(chooser.loading());
    const auto* field = chooser.findChild<ux::UxNumberField*>(QStringLiteral("pdf-page-number"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("1")) << "the first page is offered first";
    ASSERT_FALSE(pages->pending.empty());
    // Building the chooser already asks for the first page, without any call to set().
    EXPECT_EQ(pages->pending.front().first, 0);
    // Steps on without answering anything. The page index follows each step at once; only the
    // picture lags behind.
    for (int n = 2; n <= 5; ++n)
        chooser.set(n);
    EXPECT_EQ(chooser.pageIndex(), 4);
    // The newest drawing comes first; the older ones after it are stale.
    pages->answer(4);
    spinUntil([&] { return !chooser.loading(); });
    EXPECT_EQ(chooser.image().width(), 14) << "page 5's picture";
    // These include the broken page, so a late "nothing to draw" must not turn the newer page into
    // a failure either.
    for (int i = 0; i < 4; ++i)
        pages->answer(i);
    QCoreApplication::processEvents();
    // A short extra wait gives a wrongly accepted late answer time to show before the width is
    // read again.
    QTest::qWait(50);
    EXPECT_EQ(chooser.image().width(), 14) << "never an older page's";
    const size_t asked = pages->pending.size();
    // 5.2 rounds to 5, the page already drawn, so the number of requests must not grow.
    chooser.set(5.2);
    EXPECT_EQ(pages->pending.size(), asked) << "the page shown already: no new load";

    chooser.set(0);
    EXPECT_EQ(chooser.pageIndex(), 0) << "0 selects page 1";
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    // Fractions round to the nearest page: 2.6 means page 3, which is index 2.
    chooser.set(2.6);
    EXPECT_EQ(chooser.pageIndex(), 2);
    chooser.set(2);
    pages->answer(1);
    spinUntil([&] { return !chooser.loading(); });
    EXPECT_TRUE(chooser.failed()) << "page 2 draws nothing";
    // Numbers past the end are held at the last page, and the field shows the corrected 6 instead
    // of the 99.
    chooser.set(99);
    EXPECT_EQ(chooser.pageIndex(), 5);
    EXPECT_EQ(field->text(), QStringLiteral("6"));
    EXPECT_FALSE(pages->closed()) << "the chooser only borrows the document";
}

// The dialog's Insert, from its button or Enter, answers the page shown; a page that
// cannot be drawn turns Insert off, Enter included.
TEST(PdfPageDialog, EnterInsertsThePageShownAndNothingWhileItCannotBeDrawn)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto pages = std::make_shared<HeldPages>();
    pages->sizes.assign(3, core::PdfPageSize{842, 595});
    pages->broken = 1;
    auto answer = showPdfPageDialog(&window, pages, QStringLiteral("slides.pdf"));
    ux::UxDialog* dialog = nullptr;
    // The dialog is created after the call returns or shortly later, so the search repeats until
    // it is found.
    spinUntil([&] { return (dialog = window.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    auto* chooser = dialog->findChild<PdfPageChooser*>();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(dialog->props().title, QStringLiteral("Insert PDF Page"));
    ASSERT_EQ(dialog->actionButtons().size(), 2u);
    EXPECT_EQ(dialog->actionButtons().back()->buttonProps().label, QStringLiteral("Insert"));

    chooser->set(2);
    // The first page's drawing is stale by now; it is answered too, to show that it does not
    // switch Insert on for page 2.
    pages->answer(0);
    pages->answer(1);
    spinUntil([&] { return !chooser->loading(); });
    ASSERT_TRUE(chooser->failed()) << "page 2 draws nothing";
    // A button is off when it has no onPressed handler, so the test reads the handler itself.
    EXPECT_FALSE(dialog->actionButtons().back()->buttonProps().onPressed) << "Insert is on for a page that cannot be drawn";
    // The key goes to the dialog and not to the button, so this covers the dialog's own handling
    // of Enter.
    QTest::keyClick(dialog, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.isDone()) << "Enter inserted a page that cannot be drawn";

    // A page that fails is no dead end: choosing one that draws turns Insert on again.
    chooser->set(3);
    pages->answer(2);
    spinUntil([&] { return !chooser->loading(); });
    EXPECT_TRUE(dialog->actionButtons().back()->buttonProps().onPressed) << "Insert is off for a page drawn";
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.isDone(); }, 5000)) << "Enter did not insert the page shown";
    // Page 3 in the field is answered as index 2.
    EXPECT_EQ(apptest::awaitFuture(answer), std::optional<int>(2));
}

} // namespace pellavo::desktop::pdf_page_dialog_test
