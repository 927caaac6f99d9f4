/*
 * Drives the PDF and image export forms, some built directly and some inside the dialogs that the
 * show functions put over a test window, and checks what they display and hand back. Most tests
 * follow one path: build options and a source, pass them to a form, change them through setOptions
 * or a field's own callback, then read labels, rows, preview and options again. Dialog tests also
 * hold the future the show function returns, which yields the chosen options or nothing after a
 * cancel. Because dialogs are found by searching the shared window, one has to be gone before the
 * next is looked up. The last test leaves forms aside and measures how the preview model's
 * pictures are tiled.
 */
#include "core/app/editor_parts.h"
#include "core/export/decoded_pictures.h"
#include "desktop/features/export/export_dialogs.h"
#include "desktop/features/export/export_preview.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/export_support.h"
#include "ox_kit/base/overlay_host.h"
#include "render/backends/draw_list_painter.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/raster/slide_raster.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace pellavo::desktop::export_dialogs_test {

using apptest::spinUntil;

// GuiFirst is a base class because bases are constructed before members: whatever it sets up is in
// place before the window member is built, and a QWidget needs a running QApplication.
class ExportDialogs : public ::testing::Test, apptest::GuiFirst {
protected:
    void SetUp() override
    {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Slide s1 is the current one in every source, and the selection is given by slide ids such as
    // "s2". Tests with the selected scope pass the ids; the others leave the set empty.
    ExportSource source(int slides, std::set<QString> selected = {})
    {
        return ExportSource{exporttest::deck(slides), core::EditorParts::renderer(), QString("s1"), std::move(selected)};
    }
    ux::UxDialog* shownDialog()
    {
        ux::UxDialog* dialog = nullptr;
        // Runs the event loop until a dialog is among the window's children, since it need not be
        // there as soon as the show function returns. The result stays null if none turns up, so
        // callers that go on to use it depend on the dialog having appeared.
        spinUntil([&] { return (dialog = window.findChild<ux::UxDialog*>()) != nullptr; });
        return dialog;
    }
    void TearDown() override
    {
        // Takes down whatever overlay a test left open, for instance after a failed assertion,
        // while the window still exists. The loop ends when the host has no current overlay left.
        if (auto* host = ox::OverlayHost::of(&window))
            while (auto* r = host->current())
                r->remove();
    }

    QWidget window;
};

TEST_F(ExportDialogs, ARangeThatDoesNotExistIsNamedAndCannotBeExported)
{
    auto answer = showPdfExportDialog(&window, pdfExportDefaults(), source(5));
    ux::UxDialog* dialog = shownDialog();
    auto* form = window.findChild<PdfExportForm*>();
    ASSERT_TRUE(form);
    // The action buttons are in order: the last is the primary one, and the first is the cancel
    // button other tests click.
    ux::UxButton* primary = dialog->actionButtons().back();
    EXPECT_EQ(primary->buttonProps().label, QStringLiteral("Export 5 pages"));
    EXPECT_TRUE(primary->buttonProps().onPressed);

    PdfExportOptions o = form->options();
    o.range = ExportRange::interval;
    form->setOptions(o);
    EXPECT_EQ(primary->buttonProps().label, QStringLiteral("Export 1 page")) << "from 1 to 1";
    // An interval that runs backwards, 3 to 2, holds no slide. The problem line, the primary
    // button and the preview all have to react to the same options.
    o.from = 3;
    o.to = 2;
    form->setOptions(o);
    EXPECT_FALSE(form->problemLine()->isHidden());
    EXPECT_EQ(form->problemLine()->text(), QStringLiteral("This range does not exist in this presentation."));
    // A disabled button is recognised by its empty callback, the same property that was set when
    // the dialog opened.
    EXPECT_FALSE(primary->buttonProps().onPressed) << "the primary button is disabled";
    EXPECT_EQ(form->preview()->model()->pages().size(), 0u);
    // The preview says there is nothing to show rather than standing blank.
    auto* page = form->findChild<ExportPagePreview*>();
    ASSERT_TRUE(page);
    const QImage shown = page->grab().toImage();
    ASSERT_FALSE(shown.isNull());
    // Any pixel that differs from the top left corner proves that something is drawn on the
    // background; the scan stops at the first one.
    bool drawn = false;
    for (int y = 0; y < shown.height() && !drawn; ++y)
        for (int x = 0; x < shown.width() && !drawn; ++x)
            drawn = shown.pixel(x, y) != shown.pixel(0, 0);
    EXPECT_TRUE(drawn) << "the empty preview shows its message";

    // A valid interval has to bring the button back to life. Calling its callback then resolves
    // the future with the options last set, not those the dialog was opened with.
    o.from = 2;
    o.to = 4;
    form->setOptions(o);
    EXPECT_TRUE(form->problemLine()->isHidden());
    primary->buttonProps().onPressed();
    const auto chosen = apptest::awaitFuture(answer);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->from, 2);
    EXPECT_EQ(chosen->to, 4);
}

TEST_F(ExportDialogs, RowsFollowTheLayoutPaperAndMode)
{
    PdfExportForm form(pdfExportDefaults(), source(7), PdfDialogMode::exportPdf, std::nullopt, &window);
    EXPECT_TRUE(form.orientationRow()->isHidden()) << "the page is the slide itself";
    EXPECT_TRUE(form.marginsRow()->isHidden());
    EXPECT_TRUE(form.framesBox()->isHidden());
    EXPECT_TRUE(form.colorRow()->isHidden()) << "no colour choice when exporting";

    PdfExportOptions o = form.options();
    o.layout = ExportLayout::handout;
    o.perPage = 3;
    form.setOptions(o);
    EXPECT_FALSE(form.orientationRow()->isHidden());
    EXPECT_FALSE(form.framesBox()->isHidden());
    // Seven slides at three a page fill two pages and leave one slide for a third.
    EXPECT_EQ(form.pageCount(), 3);
    EXPECT_EQ(form.preview()->model()->pageOpsOf(0).size(), 21u) << "the preview draws the rule lines";

    o.pageSize = ExportPageSize::a4;
    // Margins of 150 mm on two opposite sides take 300 mm, more than even the long side of A4, 297
    // mm, so no orientation leaves room.
    o.marginMm = 150;
    o.layout = ExportLayout::slides;
    form.setOptions(o);
    EXPECT_EQ(form.problemLine()->text(), QStringLiteral("The margins leave no room on the page."));
    EXPECT_FALSE(form.primaryEnabled());

    // Printing brings the colour row, and the route decides about the reader note: it shows when
    // the PDF is opened in a reader and stays hidden when the system's print dialog is used.
    PdfExportForm print(printDefaults(), source(2), PdfDialogMode::print, core::PrintRoute::openPdf, &window);
    EXPECT_FALSE(print.colorRow()->isHidden());
    EXPECT_FALSE(print.readerNote()->isHidden());
    EXPECT_EQ(print.primaryLabel(), QStringLiteral("Print 2 pages"));
    PdfExportForm dialogPrint(printDefaults(), source(2), PdfDialogMode::print, core::PrintRoute::systemDialog,
                              &window);
    EXPECT_TRUE(dialogPrint.readerNote()->isHidden());
}

// Each drop-down reads the options the form opens with, and the ones set later.
TEST_F(ExportDialogs, EveryDropDownShowsTheChosenOption)
{
    struct Shown {
        const char* key;
        const char* text;
    };
    PdfExportOptions opened = pdfExportDefaults();
    opened.range = ExportRange::selected;
    opened.layout = ExportLayout::handout;
    opened.perPage = 4;
    opened.pageSize = ExportPageSize::a4;
    opened.orientation = ExportOrientation::landscape;
    opened.quality = core::PdfImageQuality::dpi300;
    // Differs from the first set in every option checked below, so a drop-down that kept its
    // former text would be caught.
    PdfExportOptions later = opened;
    later.range = ExportRange::all;
    later.layout = ExportLayout::notes;
    later.perPage = 9;
    later.pageSize = ExportPageSize::letter;
    later.orientation = ExportOrientation::portrait;
    later.quality = core::PdfImageQuality::screen;
    const std::vector<Shown> whenOpened{{"export-range", "The selected ones"}, {"export-layout", "Handout"},
                                        {"export-per-page", "4"},              {"export-page", "A4"},
                                        {"export-orientation", "Landscape"},   {"export-quality", "300 dpi"}};
    const std::vector<Shown> whenChanged{{"export-range", "All"},
                                         {"export-layout", "The slide and its notes"},
                                         {"export-per-page", "9"},
                                         {"export-page", "Letter"},
                                         {"export-orientation", "Portrait"},
                                         {"export-quality", "For the screen"}};
    // One slide is selected so that the range "The selected ones" has something to stand for.
    PdfExportForm form(opened, source(7, {"s2"}), PdfDialogMode::exportPdf, std::nullopt, &window);
    for (const auto& [options, shown] : {std::pair{&opened, &whenOpened}, std::pair{&later, &whenChanged}}) {
        form.setOptions(*options);
        for (const Shown& s : *shown) {
            // Drop-downs are looked up by object name, so these keys have to match the names the
            // form gives its controls.
            auto* dropdown = form.findChild<ux::UxDropdown*>(QString::fromUtf8(s.key));
            ASSERT_TRUE(dropdown) << s.key;
            EXPECT_EQ(dropdown->shownText(), QString::fromUtf8(s.text)) << s.key;
        }
    }
    // Each count of slides a handout page holds is shown as itself.
    for (const int perPage : {2, 3, 4, 6, 9}) {
        PdfExportOptions handout = opened;
        // The layout stays a handout, the one these counts apply to, and only the count changes
        // from pass to pass.
        handout.perPage = perPage;
        form.setOptions(handout);
        auto* dropdown = form.findChild<ux::UxDropdown*>(QStringLiteral("export-per-page"));
        ASSERT_TRUE(dropdown);
        EXPECT_EQ(dropdown->shownText(), QString::number(perPage));
    }
}

// Every number field and the format's choice show the options the form is opened
// with and those set later, and a value typed past a field's bounds is held to them.
TEST_F(ExportDialogs, EveryNumberFieldAndTheFormatShowTheChosenValue)
{
    PdfExportOptions pdfOpened = pdfExportDefaults();
    // A custom page size is what gives the width and height fields their meaning. The later
    // options keep it and change only the numbers.
    pdfOpened.pageSize = ExportPageSize::custom;
    pdfOpened.customWidthMm = 250;
    pdfOpened.customHeightMm = 140;
    pdfOpened.marginMm = 12;
    PdfExportOptions pdfLater = pdfOpened;
    pdfLater.customWidthMm = 300;
    pdfLater.customHeightMm = 200;
    pdfLater.marginMm = 5;
    ImageExportOptions imageOpened;
    imageOpened.format = SlideImageFormat::jpeg;
    imageOpened.size = ImageExportSize::custom;
    imageOpened.customWidth = 3000;
    imageOpened.jpegQuality = 70;
    ImageExportOptions imageLater = imageOpened;
    imageLater.format = SlideImageFormat::png;
    imageLater.customWidth = 1600;
    imageLater.jpegQuality = 55;
    PdfExportForm pdf(pdfOpened, source(3), PdfDialogMode::exportPdf, std::nullopt, &window);
    ImageExportForm image(imageOpened, source(3), &window);
    // One row per number field: the form it belongs to, its object name, and the values expected
    // before and after setOptions.
    struct Shown {
        QWidget* form;
        const char* key;
        double opened;
        double later;
    };
    const Shown fields[] = {{&pdf, "export-custom-width", 250, 300},  {&pdf, "export-custom-height", 140, 200},
                            {&pdf, "export-margins", 12, 5},          {&image, "export-image-width", 3000, 1600},
                            {&image, "export-image-quality", 70, 55}};
    const auto field = [](QWidget* form, const char* key) {
        return form->findChild<ux::UxNumberField*>(QString::fromUtf8(key));
    };
    const auto format = [&image] {
        // Looked up as a plain QWidget and then cast, because the control is a class template and
        // Qt's meta-object system, on which findChild relies for its type, does not support
        // templates. A missing control gives an empty set, which fails the comparison instead of
        // crashing.
        auto* control = dynamic_cast<ux::UxSegmentedControl<int>*>(
            image.findChild<QWidget*>(QStringLiteral("export-image-format")));
        return control ? control->props().selected : std::set<int>{};
    };
    for (const Shown& s : fields) {
        // Asserted here once for every field, so the later loops can use the pointers without
        // checking again.
        ASSERT_TRUE(field(s.form, s.key)) << s.key;
        EXPECT_EQ(field(s.form, s.key)->props().value, s.opened) << s.key << " when opened";
    }
    EXPECT_EQ(format(), std::set<int>{int(SlideImageFormat::jpeg)});
    pdf.setOptions(pdfLater);
    image.setOptions(imageLater);
    for (const Shown& s : fields)
        EXPECT_EQ(field(s.form, s.key)->props().value, s.later) << s.key << " when changed";
    EXPECT_EQ(format(), std::set<int>{int(SlideImageFormat::png)});

    // The held value is the nearer bound: widths stay within 16 and 20000 pixels, JPEG quality
    // within 1 and 100.
    struct Typed {
        const char* key;
        double typed;
        int held;
        std::function<int()> kept;
    };
    const Typed typed[] = {{"export-image-width", 5, 16, [&image] { return image.options().customWidth; }},
                           {"export-image-width", 25000, 20000, [&image] { return image.options().customWidth; }},
                           {"export-image-quality", 0, 1, [&image] { return image.options().jpegQuality; }},
                           {"export-image-quality", 150, 100, [&image] { return image.options().jpegQuality; }}};
    for (const Typed& t : typed) {
        // Calls the field's change callback as typing would, then reads the form's options rather
        // than the field, since the options are what an export receives. The form is set to PNG by
        // now, and the quality is held to its bounds all the same.
        field(&image, t.key)->props().onChanged(t.typed);
        EXPECT_EQ(t.kept(), t.held) << t.key << " typed " << t.typed;
    }
}

// Both forms: the options in a column 380 wide down the whole height, the
// preview 16 to its right filling the rest.
TEST_F(ExportDialogs, TheOptionsColumnStandsLeftOfThePreview)
{
    PdfExportForm pdf(pdfExportDefaults(), source(3), PdfDialogMode::exportPdf, std::nullopt, &window);
    ImageExportForm image(ImageExportOptions{}, source(3), &window);
    const std::pair<QWidget*, ExportPreviewPane*> forms[] = {{&pdf, pdf.preview()}, {&image, image.preview()}};
    for (const auto& [form, preview] : forms) {
        SCOPED_TRACE(form->objectName().toStdString());
        // At a width of 880 the preview starts at 380 + 16 = 396 and gets the remaining 484.
        form->resize(880, form->height());
        form->show();
        // Lets the pending layout events run, so the geometry read next is the final one.
        QCoreApplication::processEvents();
        // Only direct children count, so a scroll area nested deeper in the form cannot be
        // mistaken for the options column.
        const auto* column = form->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(column);
        const auto box = [](const QWidget* w) { return std::vector<int>{w->x(), w->y(), w->width(), w->height()}; };
        EXPECT_EQ(box(column), (std::vector<int>{0, 0, 380, form->height()}));
        EXPECT_EQ(box(preview), (std::vector<int>{396, 0, 880 - 396, form->height()}));
        form->hide();
    }
}

TEST_F(ExportDialogs, PreviewPagesStepAndResetWhenTheOptionsChange)
{
    PdfExportForm form(pdfExportDefaults(), source(4), PdfDialogMode::exportPdf, std::nullopt, &window);
    form.resize(880, 440);
    form.show();
    ExportPreviewPane* pane = form.preview();
    pane->step(1);
    // The index counts from 0 and stops at the last page: 0 + 1 = 1, then 1 + 5 is held to 3 for
    // four slides.
    pane->step(5);
    EXPECT_EQ(pane->index(), 3);
    // Grabbing the pane makes it paint, so drawing the last page is exercised too.
    const QImage shot = pane->grab().toImage();
    EXPECT_GT(shot.width(), 0);
    PdfExportOptions o = form.options();
    // The quality changes neither the number nor the order of pages, yet the preview still goes
    // back to the first one.
    o.quality = core::PdfImageQuality::dpi300;
    form.setOptions(o);
    EXPECT_EQ(pane->index(), 0);
}

TEST_F(ExportDialogs, ImageDialogCountsItsSlidesAndClampsTheWidth)
{
    ImageExportOptions o;
    o.scope = ImageExportScope::selected;
    std::set<QString> twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.insert(QStringLiteral("s%1").arg(i));
    // Fourteen slides with twelve selected, so a label that counted the whole deck would read
    // differently.
    ImageExportForm form(o, source(14, twelve), &window);
    EXPECT_EQ(form.primaryLabel(), QStringLiteral("Export 12 images"));
    EXPECT_EQ(form.preview()->model()->slideIds().size(), 1u) << "the first of them";
    EXPECT_EQ(form.sizeLine()->text(), QStringLiteral("1920 × 1080 px"));

    o.size = ImageExportSize::custom;
    form.setOptions(o);
    // The typed 5 is raised to the lower bound of 16, and the size line follows the held value: 16
    // × 1080 / 1920 = 9.
    form.widthField()->props().onChanged(5);
    EXPECT_EQ(form.options().customWidth, 16);
    EXPECT_EQ(form.sizeLine()->text(), QStringLiteral("16 × 9 px"));

    // With the current scope the twelve selected slides no longer count.
    o.scope = ImageExportScope::current;
    form.setOptions(o);
    EXPECT_EQ(form.primaryLabel(), QStringLiteral("Export 1 image"));
}

TEST_F(ExportDialogs, TheImagePreviewCountsEveryImageTheExportWrites)
{
    // The count is the number of images to be written, although the preview itself need hold only
    // the first slide.
    struct Case {
        ImageExportScope scope;
        std::set<QString> selected;
        const char* count;
    };
    const Case cases[] = {
        {ImageExportScope::all, {}, "Page 1 of 8"},
        {ImageExportScope::selected, {"s2", "s5", "s7"}, "Page 1 of 3"},
        {ImageExportScope::current, {}, "Page 1 of 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ImageExportOptions o;
        o.scope = c.scope;
        auto answer = showImageExportDialog(&window, o, source(8, c.selected));
        ux::UxDialog* dialog = shownDialog();
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("export-preview-count"));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.count));
        auto* page = dialog->findChild<QWidget*>(QStringLiteral("export-preview-page"));
        ASSERT_TRUE(page);
        // The accessible name repeats the visible count, so a screen reader announces the same
        // position.
        EXPECT_EQ(page->accessibleName(), QStringLiteral("Preview, ") + QString::fromUtf8(c.count));
        QTest::mouseClick(dialog->actionButtons().front(), Qt::LeftButton);
        // Cancelling resolves the future without options.
        EXPECT_FALSE(apptest::awaitFuture(answer));
        // Waits until the old dialog is really gone; otherwise the next round's lookup could find
        // it again and read the count of the case before.
        spinUntil([&] { return !window.findChild<ux::UxDialog*>(); }, 5000);
    }
}

TEST_F(ExportDialogs, EachDialogKeepsItsBodyHeightWithTheFormColumnBesideThePreview)
{
    struct Case {
        const char* name;
        // The two show functions belong to different kinds of options, so each call is wrapped in
        // a function without a result. The answers are dropped because only the layout is of
        // interest here.
        std::function<void()> show;
        int height;
    };
    const Case cases[] = {
        {"pdf", [&] { (void)showPdfExportDialog(&window, pdfExportDefaults(), source(5)); }, 440},
        {"images", [&] { (void)showImageExportDialog(&window, ImageExportOptions{}, source(5)); }, 380},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        ux::UxDialog* dialog = shownDialog();
        ASSERT_TRUE(dialog);
        // Either form may be in the dialog; the second lookup runs only when the first finds
        // nothing.
        QWidget* form = dialog->findChild<PdfExportForm*>();
        if (!form)
            form = dialog->findChild<ImageExportForm*>();
        ASSERT_TRUE(form);
        auto* preview = form->findChild<ExportPreviewPane*>();
        auto* column = form->findChild<QScrollArea*>();
        ASSERT_TRUE(preview && column);
        // The preview has no usable geometry until it has been laid out, so its width serves as
        // the signal.
        spinUntil([&] { return preview->width() > 0; });
        EXPECT_EQ(form->height(), c.height);
        EXPECT_EQ(column->width(), 380);
        // QRect::right() is the last column inside the rectangle, 379 for a width of 380 starting
        // at 0. Adding 1 gives the first pixel past it, and 16 more is the gap, so the preview
        // starts at 396.
        EXPECT_EQ(preview->geometry().left(), column->geometry().right() + 1 + 16);
        QTest::mouseClick(dialog->actionButtons().front(), Qt::LeftButton);
        spinUntil([&] { return window.findChild<ux::UxDialog*>() == nullptr; });
    }
}

// Tab from the first option walks through the options and the dialog's buttons and
// comes back round; every stop is a control that draws its own focus.
TEST_F(ExportDialogs, TabWalksTheOptionsAndButtonsWithoutAnEmptyStop)
{
    struct Case {
        const char* name;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"pdf", [&] { (void)showPdfExportDialog(&window, pdfExportDefaults(), source(5)); }},
        {"images", [&] { (void)showImageExportDialog(&window, ImageExportOptions{}, source(5)); }},
    };
    // Keyboard focus is only given to widgets in the active window, so hasFocus() below would fail
    // without this wait.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        ux::UxDialog* dialog = shownDialog();
        ASSERT_TRUE(dialog);
        ux::UxButton* cancel = dialog->actionButtons().front();
        // The round starts and ends at the cancel button, which makes a full circle easy to
        // recognise.
        cancel->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(cancel->hasFocus());
        QStringList visited;
        bool back = false;
        // Thirty presses are the limit, so a focus that circles without reaching the cancel button
        // ends in a failure rather than an endless loop.
        for (int i = 0; i < 30 && !back; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_TRUE(now);
            // The trail of class and object names is kept for the failure messages, where it shows
            // at which stop the walk went wrong.
            visited << QString::fromLatin1(now->metaObject()->className()) + QLatin1Char(' ') + now->objectName();
            // A scroll area that takes the focus is the empty stop meant here: the options column
            // must pass Tab on to the controls inside it.
            EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(now)) << visited.join(QStringLiteral(", ")).toStdString();
            EXPECT_TRUE(dialog->isAncestorOf(now)) << "the focus stays in the dialog";
            back = now == cancel;
        }
        EXPECT_TRUE(back) << visited.join(QStringLiteral(", ")).toStdString();
        // More than three stops are needed, so a ring of little more than the dialog's own buttons
        // does not pass.
        EXPECT_GT(visited.size(), 3);
        QTest::mouseClick(cancel, Qt::LeftButton);
        spinUntil([&] { return window.findChild<ux::UxDialog*>() == nullptr; });
    }
}

namespace {

// A picture of one colour per quadrant (red, green / blue, white), as PNG bytes.
QByteArray quadrantsPng(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // Red fills the top left quadrant alone, so along a line through the upper half each red run
    // begins exactly where a tile begins.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, y < side / 2 ? (x < side / 2 ? 0xFFFF0000 : 0xFF00FF00)
                                              : (x < side / 2 ? 0xFF0000FF : 0xFFFFFFFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The preview decodes a picture at the size its small page covers; a tiled fill
// still repeats at 0.75 units per pixel of the picture itself, as the PDF does.
TEST(ExportPreview, TiledPicturesKeepTheirTileSizeAtThePreviewsScale)
{
    apptest::ensureGuiApp();
    constexpr int kSource = 512; // a tile of 384 units
    // Hands out the same picture for whatever id is asked, already finished, so no file is
    // involved.
    auto decoded = std::make_shared<core::DecodedPictures>(core::DecodedPictures::BytesOf([](const QString&) {
        return model::Future<std::optional<QByteArray>>::ready(quadrantsPng(kSource));
    }));
    const auto fill = render::ImageFill::make(QStringLiteral("tiles"), {}, true, 0.75, 1);
    const render::DrawList list(model::Box{0, 0, 800, 100},
                                {render::DrawPath::make(QString(), model::PathData::rect(0, 0, 800, 100), fill)},
                                0xFFFFFFFF, QStringLiteral("s"));
    // An empty presentation and no renderer are enough, because the model is used only for the
    // pictures it supplies to the painter.
    const ExportPreviewModel model(model::Presentation(), nullptr, {}, PdfExportOptions{}, decoded);
    // The pictures of the list have to be prepared before the first paint asks for them.
    apptest::awaitFuture(decoded->prepare(list));
    int arrivals = 0;
    const render::DrawListPainter painter(model.pictures([&arrivals] { ++arrivals; }));
    // 400 pixels across: the fill covers fewer pixels than the picture has.
    constexpr double kScale = 0.5;
    // Each paint may start a decode; paint again once it arrived, as the preview does.
    QImage out;
    // Starting at -1 guarantees a first paint. After that the loop repeats as long as a paint is
    // followed by an arrival, and ends once 2000 ms pass without one, so the last image was
    // painted with everything that had arrived.
    for (int seen = -1; seen != arrivals;) {
        seen = arrivals;
        out = render::rasterise(list, painter, int(800 * kScale), int(100 * kScale))
                  .convertToFormat(QImage::Format_ARGB32);
        const QDeadlineTimer quiet(2000);
        while (arrivals == seen && !quiet.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    // 0.75 × 512 × 0.5 = 192 pixels from one tile to the next. It is reckoned from the source
    // picture's side, not from the size it was decoded at.
    const double period = 0.75 * kSource * kScale;
    // Row 48 lies in the upper half of the first tile, where red and green alternate, and inside
    // the image, which is 50 pixels high.
    const int y = int(period / 4);
    // Green is tested as well as red because white also has a full red channel.
    const auto red = [&](int x) { return qRed(out.pixel(x, y)) > 128 && qGreen(out.pixel(x, y)) < 128; };
    std::vector<int> starts;
    // A start is a red pixel with none to its left; column 0 counts, as the first tile begins at
    // the edge.
    for (int x = 0; x < out.width(); ++x)
        if (red(x) && (x == 0 || !red(x - 1)))
            starts.push_back(x);
    // Across 400 pixels the tiles start at 0, 192 and 384, and 400 / 192 rounded up is 3. Tiles
    // sized from a picture decoded at half its side would be 96 apart and give 5.
    ASSERT_EQ(starts.size(), size_t(std::ceil(out.width() / period)));
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR(starts[i], i * period, 1) << "tile " << i;
}

} // namespace pellavo::desktop::export_dialogs_test
