// The chart dialog driven as a user drives it: a chart inserted from the
// command, its data pasted from a spreadsheet and typed into the grid, Apply, and
// the chart saved as PPTX and ODP and read back with its series, categories and
// values. Also the dialog's refusals: a refused cell keeps it open, Cancel keeps
// the starter chart (and the starter diagram); drop-downs get the focus back.
#include "desktop/features/charts/chart_commands.h"

#include "desktop/features/charts/chart_editor.h"
#include "desktop/features/charts/chart_edits.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/features/diagrams/diagram_editor.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/tests/desktop_support.h"
#include "model/tests/emoji_at_limit.h"
#include "engine/editor/view/preview_frame.h"
#include "engine/tests/editor_deck.h"
#include "formats/actor/odp_codec.h"
#include "formats/actor/pptx_codec.h"
#include "formats/package/package.h"
#include "formats/zip/byte_sink.h"
#include "formats/zip/byte_source.h"
#include "formats/zip/zip_writer.h"
#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"
#include "ox_kit/base/overlay_host.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/grid/ux_data_table.h"
#include "ux_kit/tabs/ux_tab_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace chart_dialog_test {

using namespace pellavo;
using namespace pellavo::desktop;
using namespace editor_deck;
using apptest::spinUntil;

namespace {

// Drives the chart and diagram dialogs inside a shown window, over a document held in memory. A
// command opens a dialog and returns a future; the test edits through widgets or the editor's
// state, presses an action button or a key, then awaits the future and compares the document, the
// selection and the undo list. Edits stay in the editor's working model until Apply, so many
// checks read both models. The Window fixture owns what the dialogs need, including this
// clipboard, which answers a read before the call returns. The options form tests build on the
// same fixture with a chart dialog already open on its second tab.
class HeldClipboard final : public engine::EditorClipboardPort {
public:
    // Tests fill this directly to play the part of a copy made in another program.
    engine::ClipboardContent content;
    void write(const engine::ClipboardPayload& payload) override { content = {payload.marker, payload.text}; }
    void read(std::function<void(engine::ClipboardContent)> reply) override { reply(content); }
};

// Member order matters here. The controller is built from the document and the clock, so both are
// declared before it and outlive it. The widget comes last and is destroyed first, while the
// controller and renderer its dialogs were given still exist.
struct Window : apptest::GuiFirst {
    // The comma expression loads the bundled fonts before the registry reaches the layouter, so
    // text is measured with the same fonts wherever the tests run.
    Window()
        : layouter((void(render::FontRegistry::shared().loadBundled()), render::FontRegistry::shared())),
          renderer({}, layouter), document(oneSlideDeck({})),
          controller(std::make_shared<EditorController>(document, EditorControllerOptions{.clock = &clock}))
    {
        controller->setSlide(QStringLiteral("s1"));
        controller->setViewSize(1008, 588);
        // Assigned here rather than in the initializer list because the clipboard member is
        // declared after the controller and does not exist yet when the controller is built.
        controller->clipboard = clipboard;
        window.resize(1280, 820);
        window.show();
    }
    ~Window()
    {
        // Several tests end with a dialog still open. Each round pops one and lets events run so
        // its route can go; the bound of five keeps a route that never leaves from hanging the
        // test run.
        for (int i = 0; i < 5 && window.findChild<ox::OverlayRoute*>(); ++i) {
            if (auto* dialog = window.findChild<ux::UxDialog*>())
                ux::uxPopRoute(dialog, std::nullopt);
            QCoreApplication::processEvents();
        }
    }
    // The editor appears some time after the command returns, so this waits up to five seconds. It
    // gives null on a timeout, which callers check. It finds the first editor in the window, so a
    // dialog that is still fading out must be gone before a second one is looked up.
    ChartEditor* editor()
    {
        ChartEditor* found = nullptr;
        spinUntil([&] { return (found = window.findChild<ChartEditor*>()) != nullptr; }, 5000);
        return found;
    }
    // Buttons go by position: 0 cancels and 1 applies. A failed assertion here leaves only this
    // helper, not the test that called it.
    void press(int action)
    {
        auto* dialog = window.findChild<ux::UxDialog*>();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->actionButtons().at(size_t(action)), Qt::LeftButton);
    }
    // Enter on a cell, the text typed, Enter again.
    void type(ChartEditor* editor, int row, int column, const QString& text)
    {
        ux::UxDataTable* table = editor->dataTable();
        table->setFocus();
        // Positions count the headers: row 0 holds the series names and column 0 the categories.
        // Cell {2, 2} is therefore series[1].values[1], and {3, 0} is categories[2].
        editor->state().table().select(ux::UxCellPosition{row, column});
        QTest::keyClick(table, Qt::Key_Return);
        QLineEdit* line = nullptr;
        // Return only starts the edit; the cell's line edit turns up later. The condition also
        // stores the pointer used below.
        spinUntil([&] {
            auto* cell = table->findChild<ux::UxDataCellTextEditor*>();
            return cell && (line = cell->lineEdit()) != nullptr;
        }, 5000);
        // Selecting what the cell holds makes the typed text replace it instead of adding to it.
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
    }

    ManualEditorClock clock;
    render::SlideTextLayouter layouter;
    render::SlideRenderer renderer;
    DocumentState document;
    std::shared_ptr<EditorController> controller;
    std::shared_ptr<HeldClipboard> clipboard = std::make_shared<HeldClipboard>();
    // Declared last so that it goes first: the dialogs inside it are children of this widget.
    QWidget window;
};

// Takes a presentation through a whole save and open without touching the disk: the codec's
// entries are zipped into memory, the bytes are opened as a package, and the same codec reads that
// package. A value survives only if both the writing and the reading side handle it.
template <class Codec>
Presentation savedAndRead(const Presentation& presentation)
{
    Codec codec;
    formats::CancelToken token;
    // The media lookup answers nothing for any item, which is enough for a deck whose content
    // under test is a chart.
    const auto generated = codec.generate(presentation, token, [](const MediaItem&) { return std::nullopt; },
                                          std::nullopt);
    formats::MemoryByteSink sink;
    formats::ZipWriter::write(generated.entries, sink);
    formats::Package package = formats::Package::open(std::make_shared<formats::MemoryByteSource>(sink.takeBytes()));
    return codec.read(package, token).presentation;
}

// Walks the slides in order and gives the first chart it meets, or null when there is none, which
// is how a chart lost in saving shows up.
Ref<ChartObject> onlyChart(const Presentation& presentation)
{
    for (const auto& slide : presentation.slides())
        for (const auto& object : presentation.objectsOf(*slide))
            if (auto chart = entityCast<ChartObject>(object))
                return chart;
    return nullptr;
}

} // namespace

TEST(ChartDialog, InsertedChartTakesPastedAndTypedDataThroughSaveAndReopen)
{
    Window w;
    // Tabs between cells and CRLF between rows, as a spreadsheet copies them. The empty first cell
    // is the corner above the categories and beside the series names.
    w.clipboard->content.text = QStringLiteral("\tNorth\tSouth\r\nQ1\t1\t2\r\nQ2\t3\t4\r\n");
    auto inserted = ChartCommands::insertChart(&w.window, w.controller, w.renderer, ChartType::column);
    ChartEditor* editor = w.editor();
    ASSERT_NE(editor, nullptr);
    // Counted once the dialog is open, so the step that inserted the starter chart is already
    // included and Apply should add exactly one more.
    const size_t steps = w.document.history().undoList().size();
    EXPECT_GT(editor->preview()->aspect(), 0);

    auto* paste = editor->findChild<QWidget*>(QStringLiteral("chart-paste"));
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    QTest::mouseClick(paste, Qt::LeftButton);
    // The grid reads as the sheet pasted: each value under its series, beside its category.
    const auto sheet = [&] {
        // Reads the cells' accessible names, which is what a screen reader would be given, not the
        // model behind them. A cell with no widget or no interface reads as "?", so a missing cell
        // shows up in the comparison instead of crashing the test.
        QStringList rows;
        ux::UxDataTable* table = editor->dataTable();
        for (int row = 0; row < 3; ++row) {
            QStringList cells;
            for (int column = 0; column < 3; ++column) {
                QWidget* cell = table->cellWidget({row, column});
                QAccessibleInterface* read = cell ? QAccessible::queryAccessibleInterface(cell) : nullptr;
                cells << (read ? read->text(QAccessible::Name) : QStringLiteral("?"));
            }
            rows << cells.join(u'|');
        }
        return rows;
    };
    (void)QTest::qWaitFor([&] { return sheet().at(1).startsWith(QStringLiteral("Q1")); }, 5000);
    EXPECT_EQ(sheet(), (QStringList{"|North|South", "Q1|1|2", "Q2|3|4"}));
    // Replaces the pasted 4 of South in Q2, checked below as series[1].values[1].
    w.type(editor, 2, 2, QStringLiteral("42.5"));
    // Row 3 lies just below the two pasted rows, so this names a third category.
    w.type(editor, 3, 0, QStringLiteral("Q3"));
    EXPECT_EQ(editor->state().error(), std::nullopt);
    // Nothing reached the document before Apply.
    EXPECT_EQ(w.document.history().undoList().size(), steps);
    w.press(1);
    const auto id = apptest::awaitFuture(inserted);
    ASSERT_TRUE(id);
    // The paste and both typed cells reach the document together, as a single undo step.
    EXPECT_EQ(w.document.history().undoList().size(), steps + 1);

    const ChartModel& applied = *w.document.current().find<ChartObject>(*id)->model();
    ASSERT_GE(applied.series.size(), 2u);
    EXPECT_EQ(applied.series[0].name, QStringLiteral("North"));
    EXPECT_EQ(applied.series[1].name, QStringLiteral("South"));
    EXPECT_EQ(applied.categories[0], QStringLiteral("Q1"));
    EXPECT_EQ(applied.categories[2], QStringLiteral("Q3"));
    EXPECT_EQ(applied.series[0].values[0], 1.0);
    EXPECT_EQ(applied.series[1].values[1], 42.5);

    // Both formats are written from the same applied document, and the label tells in a failure
    // message which one lost something.
    const std::pair<const char*, Presentation> reopened[] = {
        {"pptx", savedAndRead<formats::PptxCodec>(w.document.current())},
        {"odp", savedAndRead<formats::OdpCodec>(w.document.current())},
    };
    for (const auto& [format, presentation] : reopened) {
        const auto chart = onlyChart(presentation);
        ASSERT_TRUE(chart) << format;
        const ChartModel& read = *chart->model();
        ASSERT_EQ(read.series.size(), applied.series.size()) << format;
        EXPECT_EQ(read.categories, applied.categories) << format;
        for (size_t j = 0; j < applied.series.size(); ++j) {
            EXPECT_EQ(read.series[j].name, applied.series[j].name) << format << j;
            // Compares the whole list of values, so rows without a typed number have to come back
            // the same way too.
            EXPECT_EQ(read.series[j].values, applied.series[j].values) << format << j;
        }
    }
}

TEST(ChartDialog, ARefusedCellKeepsTheDialogOpenAndCancelKeepsTheStarterChart)
{
    Window w;
    auto inserted = ChartCommands::insertChart(&w.window, w.controller, w.renderer, ChartType::bar);
    ChartEditor* editor = w.editor();
    ASSERT_NE(editor, nullptr);
    // A copy, not a reference, so later changes to the editor's working model cannot alter what
    // Cancel is compared with.
    const ChartModel starter = editor->state().model();
    const size_t steps = w.document.history().undoList().size();
    // A cell left mid-edit with no number: Apply ends the edit, the grid refuses it.
    ux::UxDataTable* table = editor->dataTable();
    // The steps of the type helper are repeated here without the closing Return, because the edit
    // has to be still open when Apply is pressed.
    table->setFocus();
    editor->state().table().select(ux::UxCellPosition{1, 1});
    QTest::keyClick(table, Qt::Key_Return);
    QLineEdit* line = nullptr;
    spinUntil([&] {
        auto* cell = table->findChild<ux::UxDataCellTextEditor*>();
        return cell && (line = cell->lineEdit()) != nullptr;
    }, 5000);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("lots"));
    w.press(1);
    QCoreApplication::processEvents();
    // Apply must first end the open edit. The text is refused, so the future stays unanswered and
    // no undo step is recorded.
    EXPECT_FALSE(inserted.isDone()) << "the dialog stays open";
    EXPECT_EQ(editor->state().error(), QStringLiteral("\u201Clots\u201D is not a number."));
    ASSERT_NE(editor->notice(), nullptr);
    EXPECT_EQ(w.document.history().undoList().size(), steps);

    w.press(0);
    // Cancel still answers with an id: the starter chart entered the document before the dialog
    // opened, and cancelling drops only the dialog's edits.
    const auto id = apptest::awaitFuture(inserted);
    ASSERT_TRUE(id);
    EXPECT_EQ(*w.document.current().find<ChartObject>(*id)->model(), starter);
    // The count matches the one taken when the dialog opened, so cancelling neither adds a step
    // nor undoes the insertion.
    EXPECT_EQ(w.document.history().undoList().size(), steps);
    EXPECT_EQ(w.controller->selection().value().ids, QStringList{*id});
}

TEST(ChartDialog, AChartWithoutHeightIsPreviewedAtSixteenByNine)
{
    Window w;
    auto model = makeRef<ChartModel>(ChartModel{});
    model = makeRef<ChartModel>(model->copyWith({.categories = std::vector<QString>{"A"}}));
    // The frame is 300 wide and 0 high, so its own proportions would mean dividing by zero; the
    // preview is expected to fall back to 16 / 9.
    const auto flat = makeRef<ChartObject>(QStringLiteral("flat"),
                                           pellavo::model::testing::real::baseIn(QStringLiteral("s1"),
                                                                                  pts(10, 10, 300, 0)),
                                           model);
    // One change carries both halves: the new object, with null as its state before, and the slide
    // with the object listed as its child. Without the second half the chart would exist but
    // belong to no slide.
    w.document.apply(Change({EntityOp{"flat", nullptr, flat},
                             EntityOp{"s1", w.document.current()["s1"],
                                      ObjectContainer::of(w.document.current()["s1"])->withChildren({"flat"})}},
                            ChangeName(EditName::create)));
    auto opened = ChartCommands::openEditor(&w.window, *w.controller, w.renderer, QStringLiteral("flat"));
    ChartEditor* editor = w.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_DOUBLE_EQ(editor->preview()->aspect(), 16.0 / 9.0);
    // The future then answers false, meaning that the document was not changed.
    w.press(1); // Apply without an edit records nothing
    EXPECT_FALSE(apptest::awaitFuture(opened));
}


// The dialog from the keyboard alone: Escape in a cell ends only that cell's edit,
// Escape on the grid lets go of the cell, Escape with nothing held cancels the
// dialog; Enter on a cell edits it and Enter anywhere else applies.
TEST(ChartDialog, EscapeAndEnterFromTheKeyboardEndTheCellTheSelectionOrTheDialog)
{
    Window w;
    auto inserted = ChartCommands::insertChart(&w.window, w.controller, w.renderer, ChartType::column);
    ChartEditor* editor = w.editor();
    ASSERT_NE(editor, nullptr);
    const std::optional<double> before = editor->state().model().series[0].values[0];
    const size_t steps = w.document.history().undoList().size();
    // The grid is rebuilt as the selection changes: look it up anew each time.
    const auto table = [&] { return editor->dataTable(); };
    // Asks the table's state rather than looking for the editor widget, since the widget can
    // outlive the edit it served.
    const auto editing = [&] { return editor->state().table().editing().has_value(); };
    // Enter on the selected cell, the text typed; the cell's line edit is answered.
    const auto startTyping = [&](const QString& text) -> QLineEdit* {
        // A finished cell editor lingers until deleted later; it must not be the one found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Works on whichever cell is selected, so a cell must be selected before the call. The
        // edit is left open and its line edit returned, which lets the caller choose Escape or
        // Return to end it.
        table()->setFocus();
        QTest::keyClick(table(), Qt::Key_Return);
        QLineEdit* line = nullptr;
        spinUntil([&] {
            auto* cell = table()->findChild<ux::UxDataCellTextEditor*>();
            // Both conditions are needed: the state must say an edit is running and the widget for
            // it must have its line edit.
            return editing() && cell && (line = cell->lineEdit()) != nullptr;
        }, 5000);
        line->selectAll();
        QTest::keyClicks(line, text);
        return line;
    };
    // Cell {1, 1} is the first value of the first series, the one compared before and after each
    // key.
    editor->state().table().select(ux::UxCellPosition{1, 1});

    QTest::keyClick(startTyping(QStringLiteral("99")), Qt::Key_Escape);
    spinUntil([&] { return !editing(); }, 2000);
    EXPECT_FALSE(inserted.isDone()) << "Escape in a cell leaves the dialog open";
    EXPECT_EQ(editor->state().model().series[0].values[0], before) << "and keeps the cell's value";

    // No cell is selected again here, so this also shows that Escape in a cell ended the edit but
    // left the selection on it.
    QTest::keyClick(startTyping(QStringLiteral("7")), Qt::Key_Return);
    spinUntil([&] { return !editing(); }, 2000);
    EXPECT_EQ(editor->state().model().series[0].values[0], 7.0);
    EXPECT_EQ(w.document.history().undoList().size(), steps) << "nothing reaches the slide before Apply";

    // Escape on the grid lets go of the cell; the dialog stays.
    ASSERT_TRUE(editor->state().table().selected().has_value());
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->state().table().selected().has_value());
    EXPECT_FALSE(inserted.isDone());

    // Enter with the focus on the dialog itself applies.
    auto* dialog = w.window.findChild<ux::UxDialog*>();
    ASSERT_NE(dialog, nullptr);
    // With the focus away from the grid, Return no longer starts a cell edit and goes to the
    // dialog.
    dialog->setFocus();
    QTest::keyClick(dialog, Qt::Key_Return);
    const auto id = apptest::awaitFuture(inserted);
    ASSERT_TRUE(id);
    ASSERT_EQ(w.document.history().undoList().size(), steps + 1);
    // The step is named as an edit of one chart, apart from the step that inserted it.
    EXPECT_EQ(w.document.history().undoList().back().change.name().toString(),
              QStringLiteral("ChangeName(editChart, 1)"));
    EXPECT_EQ(w.document.current().find<ChartObject>(*id)->model()->series[0].values[0], 7.0);

    // Opened again and a value typed, Escape on the grid with nothing held cancels.
    spinUntil([&] { return w.window.findChild<ox::OverlayRoute*>() == nullptr; }, 5000); // the first has faded out
    auto opened = ChartCommands::openEditor(&w.window, *w.controller, w.renderer, *id);
    // The table and editing helpers capture this variable by reference, so assigning it points
    // them at the second dialog as well.
    editor = w.editor();
    ASSERT_NE(editor, nullptr);
    editor->state().table().select(ux::UxCellPosition{1, 1});
    QTest::keyClick(startTyping(QStringLiteral("3")), Qt::Key_Return);
    spinUntil([&] { return !editing(); }, 2000);
    // The working model now holds 3 while the document still has the applied 7, which is the
    // difference Cancel has to discard.
    EXPECT_EQ(editor->state().model().series[0].values[0], 3.0);
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Escape); // lets go of the cell
    QTest::keyClick(table(), Qt::Key_Escape); // nothing held: the dialog goes
    EXPECT_FALSE(apptest::awaitFuture(opened)) << "Cancel answers no change";
    // Still the one step from the first dialog's Apply.
    EXPECT_EQ(w.document.history().undoList().size(), steps + 1);
    EXPECT_EQ(w.document.current().find<ChartObject>(*id)->model()->series[0].values[0], 7.0);
}

// Larger desktop text widens the grid's columns and, from 145 %, lets the
// diagram's outline field start at two lines so the dialog still fits.
// Tab on either tab of the chart dialog goes from control to control and comes back
// round; the scrolling column of options takes no stop of its own, which would show
// nothing.
TEST(ChartDialog, TabOnEitherTabVisitsOnlyControls)
{
    Window w;
    QApplication::setActiveWindow(&w.window);
    // Keyboard focus moves between widgets only in an active window, so the walk below would mean
    // nothing without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    (void)ChartCommands::insertChart(&w.window, w.controller, w.renderer, ChartType::column);
    ChartEditor* editor = w.editor();
    ASSERT_NE(editor, nullptr);
    auto* dialog = w.window.findChild<ux::UxDialog*>();
    ASSERT_NE(dialog, nullptr);
    for (const int tab : {0, 1}) {
        SCOPED_TRACE(tab == 0 ? "data" : "options");
        // Calls the bar's own handler, so the tab changes without a click; the rounds of events
        // after it let the new page settle.
        editor->tabBar()->barProps().onChanged(tab);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // Starts from the last action button, so the walk leaves the buttons, passes through the
        // page and has to come back round.
        const apptest::TabRound round = apptest::walkTab(dialog->actionButtons().back(), dialog);
        EXPECT_TRUE(apptest::wentRoundThroughControls(round));
        // Guards against a walk that circles among the action buttons and never enters the page.
        EXPECT_GT(round.visited.size(), 3) << "more than the buttons";
    }
}

// The text scale is shared by the whole process, so each case sets it before building a fresh
// window and the last one is undone at the end.
TEST(ChartDialog, LargerTextWidensTheGridColumnsAndShortensTheOutlineField)
{
    struct Case {
        double scale;
        double categoryWidth;
        double seriesWidth;
        int outlineLines;
    };
    // Widths are the base of 150 and 104 times the scale, for example 104 * 1.44 = 149.76. The
    // outline has 8 lines at 1.44 and 2 at 1.45, which pins the threshold from both sides.
    const Case cases[] = {
        {1.0, 150, 104, 8},
        {1.44, 216, 149.76, 8},
        {1.45, 217.5, 150.8, 2},
        {1.5, 225, 156, 2},
    };
    // A destructor does the reset because a failed assertion returns from the test early, and a
    // scale left behind would change the tests that run after it.
    struct ScaleReset {
        ~ScaleReset() { TextScale::setSource({}); }
    } reset;
    for (const Case& c : cases) {
        // The scale is captured by value, so the source does not depend on the loop's case.
        TextScale::setSource([scale = c.scale] { return scale; });
        {
            Window w;
            (void)ChartCommands::insertChart(&w.window, w.controller, w.renderer, ChartType::column);
            ChartEditor* editor = w.editor();
            ASSERT_NE(editor, nullptr) << c.scale;
            const auto& columns = editor->dataTable()->props().columns;
            ASSERT_GE(columns.size(), 2u);
            EXPECT_DOUBLE_EQ(columns[0].width, c.categoryWidth) << c.scale;
            EXPECT_DOUBLE_EQ(columns[1].width, c.seriesWidth) << c.scale;
            // Closes the chart dialog before the diagram's opens in the same window.
            w.press(0);
            QCoreApplication::processEvents();

            (void)DiagramCommands::insertDiagram(&w.window, w.controller, w.renderer, QStringLiteral("list"));
            DiagramEditor* diagram = nullptr;
            spinUntil([&] { return (diagram = w.window.findChild<DiagramEditor*>()) != nullptr; }, 5000);
            ASSERT_NE(diagram, nullptr) << c.scale;
            auto* outline = diagram->findChild<ux::UxTextField*>(QStringLiteral("diagram-items"));
            ASSERT_NE(outline, nullptr);
            EXPECT_EQ(outline->props().minLines, c.outlineLines) << c.scale;
        }
    }
}

} // namespace chart_dialog_test

namespace chart_options_form_test {

using namespace pellavo;
using namespace pellavo::desktop;
using namespace editor_deck;
using apptest::spinUntil;

namespace {

// A chart dialog standing on its options tab. The base class brings the window and document, and
// its destructor closes the dialog that these tests leave open.
struct Form : chart_dialog_test::Window {
    // The command's future is dropped on purpose: these tests look at the working model and the
    // form's rows, not at what the dialog answers.
    explicit Form(ChartType type)
    {
        (void)ChartCommands::insertChart(&window, controller, renderer, type);
        form = editor();
        form->tabBar()->barProps().onChanged(1);
        settle();
    }
    // To be called after a change that may rebuild the form, before looking up its rows again.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // Plain event processing does not deliver deferred deletions when no event loop is
        // running, so they are sent by hand. Otherwise a row that was just removed could still be
        // found, and the checks that it is gone would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Gives null when the form has no such row, which the tests use to check that a row is hidden.
    // Look a widget up again after a rebuild instead of keeping the pointer.
    template <class T>
    T* find(const QString& name) const
    {
        return form->findChild<T*>(name);
    }
    ChartEditor* form = nullptr;
};

} // namespace

TEST(ChartOptionsForm, ATitleTypedToTheLimitNeverKeepsHalfAnEmoji)
{
    // Each case fills the title with a number of plain letters, then commits the emoji followed by
    // another letter. The emoji takes two UTF-16 units, so with a single place left a cut by
    // length alone would keep the first unit and leave broken text.
    for (const auto& c : pellavo::model::testing::emojiAtLimit(u'a')) {
        SCOPED_TRACE(c.letters);
        Form f(ChartType::column);
        auto* title = f.find<ux::UxTextField>(QStringLiteral("chart-title"));
        ASSERT_NE(title, nullptr);
        QLineEdit* line = title->lineEdit();
        ASSERT_NE(line, nullptr);
        line->setFocus();
        QTest::keyClicks(line, QString(c.letters, u'a'));
        // An emoji arrives as the input method's commit, both halves at once.
        QInputMethodEvent typed;
        typed.setCommitString(pellavo::model::testing::kLimitEmoji + QStringLiteral("x"));
        QCoreApplication::sendEvent(line, &typed);
        EXPECT_EQ(line->text(), c.kept);
        // The model is checked as well as the field, since the two could be cut in different ways.
        EXPECT_EQ(f.form->state().model().title, c.kept);
    }
}

TEST(ChartOptionsForm, RowsFollowTheTypeAndTheModelKeepsWhatIsHidden)
{
    Form f(ChartType::column);
    ASSERT_NE(f.form, nullptr);
    EXPECT_EQ(f.form->state().selectedTab(), 1);
    EXPECT_NE(f.find<ux::UxDropdown>(QStringLiteral("chart-variation")), nullptr);
    ASSERT_NE(f.find<ux::UxDropdown>(QStringLiteral("chart-type")), nullptr);
    // Hands the new type straight to the drop-down's handler; choosing it through the menu is
    // covered by the keyboard test below.
    f.find<ux::UxDropdown>(QStringLiteral("chart-type"))->dropdownProps().onChanged(int(ChartType::scatter));
    f.settle();
    EXPECT_EQ(f.form->state().model().type, ChartType::scatter);
    // A scatter chart has no variations and no percent labels, so those rows must be gone rather
    // than merely disabled.
    EXPECT_EQ(f.find<ux::UxDropdown>(QStringLiteral("chart-variation")), nullptr);
    EXPECT_EQ(f.find<QWidget>(QStringLiteral("chart-label-percent")), nullptr);
    EXPECT_NE(f.find<QWidget>(QStringLiteral("chart-axis-min-x")), nullptr) << "a scatter chart's x axis has limits";

    // Titles: spaces alone remove it, spaces around a word stay.
    auto* title = f.find<ux::UxTextField>(QStringLiteral("chart-title"));
    ASSERT_NE(title, nullptr);
    // Sets the visible text and then reports it through the handler, since the test stands in for
    // typing.
    title->controller()->setText(QStringLiteral("   "));
    title->props().onChanged(QStringLiteral("   "));
    EXPECT_EQ(f.form->state().model().title, std::nullopt);
    title->props().onChanged(QStringLiteral(" Sales "));
    EXPECT_EQ(f.form->state().model().title, QStringLiteral(" Sales "));
    // Typing keeps the field: the form is not rebuilt under it.
    EXPECT_EQ(f.find<ux::UxTextField>(QStringLiteral("chart-title")), title);

    // Switching tabs keeps the working model and the typed axis text.
    auto* minimum = f.find<ux::UxTextField>(QStringLiteral("chart-axis-min-y"));
    ASSERT_NE(minimum, nullptr);
    minimum->controller()->setText(QStringLiteral("2.5"));
    minimum->props().onChanged(QStringLiteral("2.5"));
    EXPECT_EQ(f.form->state().model().valueAxis.minimum, 2.5);
    // Goes to the data tab and back. The field is looked up again afterwards because the page may
    // have been built anew, so its text has to come from what the editor kept.
    f.form->tabBar()->barProps().onChanged(0);
    f.form->tabBar()->barProps().onChanged(1);
    f.settle();
    EXPECT_EQ(f.find<ux::UxTextField>(QStringLiteral("chart-axis-min-y"))->controller()->text(), QStringLiteral("2.5"));
    EXPECT_EQ(f.form->state().model().title, QStringLiteral(" Sales "));
}

TEST(ChartOptionsForm, LineAndAreaChartsOfferTheirOwnVariationsFromTheKeyboard)
{
    Form f(ChartType::column);
    ASSERT_NE(f.form, nullptr);
    // Opens a drop-down of the form from the keyboard's focus, moves down and takes
    // the highlighted row with Return, as a person picks a row.
    const auto pick = [&](const QString& name, int downs) {
        // An assertion that fails in here returns only from this helper; the checks after each
        // call catch a choice that was not made.
        auto* box = f.find<ux::UxDropdown>(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        box->setFocus();
        spinUntil([&] { return box->hasFocus(); });
        box->toggle();
        spinUntil([&] { return box->isMenuOpen(); }, 2000);
        ASSERT_TRUE(box->isMenuOpen()) << name.toStdString();
        // The keys go to whatever holds the focus, which is the open menu and not the drop-down.
        // The highlight starts on the current choice, so the count of downs is relative to it.
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        f.settle();
    };
    const auto variations = [&] {
        // Gives an empty list when the form has no variation row, so a missing row fails the
        // comparison instead of crashing.
        QStringList labels;
        if (auto* box = f.find<ux::UxDropdown>(QStringLiteral("chart-variation")))
            for (const auto& item : box->dropdownProps().items)
                labels << item.label;
        return labels;
    };
    // The menu's order need not follow the enum's numbers, so the row is found by the value it
    // carries; -1 means the type is not offered.
    const auto typeIndex = [&](ChartType type) {
        const auto& items = f.find<ux::UxDropdown>(QStringLiteral("chart-type"))->dropdownProps().items;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].value.toInt() == int(type))
                return int(i);
        return -1;
    };
    const QStringList bars{QStringLiteral("Clustered"), QStringLiteral("Stacked"), QStringLiteral("100% stacked")};
    const QStringList fromZero{QStringLiteral("Standard"), QStringLiteral("Stacked"), QStringLiteral("100% stacked")};
    EXPECT_EQ(variations(), bars);
    const struct {
        // Line comes up twice and a bar follows the area chart, so the labels are seen changing in
        // both directions and not just once.
        ChartType type;
        QStringList offered;
    } steps[] = {{ChartType::line, fromZero}, {ChartType::area, fromZero}, {ChartType::bar, bars}, {ChartType::line, fromZero}};
    ChartType shown = ChartType::column;
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.type));
        const int from = typeIndex(shown), to = typeIndex(step.type);
        ASSERT_GE(to, 0);
        // Only Down is pressed, so a row further up is reached by wrapping past the end. With 6
        // rows, going from row 4 to row 1 takes 1 - 4 + 6 = 3 presses: 5, 0, 1.
        pick(QStringLiteral("chart-type"), to - from + (to < from ? int(chartTypesOffered().size()) : 0));
        ASSERT_EQ(f.form->state().model().type, step.type);
        shown = step.type;
        EXPECT_EQ(variations(), step.offered);
    }
    // The first row is the one a line chart that neither stacks nor spreads its
    // series has; the others still stack it.
    EXPECT_EQ(f.find<ux::UxDropdown>(QStringLiteral("chart-variation"))->shownText(), QStringLiteral("Standard"));
    // One press down from Standard lands on Stacked, which must change both the model's grouping
    // and the label shown.
    pick(QStringLiteral("chart-variation"), 1);
    EXPECT_EQ(f.form->state().model().grouping, pellavo::model::ChartGrouping::stacked);
    EXPECT_EQ(f.find<ux::UxDropdown>(QStringLiteral("chart-variation"))->shownText(), QStringLiteral("Stacked"));
}

TEST(ChartOptionsForm, ADoughnutOffersNoLabelPositionAndSliceColoursReset)
{
    Form f(ChartType::doughnut);
    ASSERT_NE(f.form, nullptr);
    auto* value = f.find<ux::UxCheckbox>(QStringLiteral("chart-label-value"));
    ASSERT_NE(value, nullptr);
    // Value labels are switched on first, so the missing position row is due to the doughnut and
    // not to labels being off.
    value->checkboxProps().onChanged(true);
    f.settle();
    EXPECT_TRUE(f.form->state().model().dataLabels.showValue);
    EXPECT_EQ(f.find<QWidget>(QStringLiteral("chart-label-position")), nullptr);
    EXPECT_EQ(f.find<QWidget>(QStringLiteral("chart-axis-title-y")), nullptr);

    // A doughnut draws one slice for each category of its single ring, so the colours are counted
    // by categories and not by series.
    const size_t slices = f.form->state().model().categories.size();
    ASSERT_GT(slices, 1u);
    auto* first = f.find<ux::UxToolbarColorButton>(QStringLiteral("chart-color-0"));
    ASSERT_NE(first, nullptr);
    first->props().onChanged(ox::OxColor::fromArgb(0xFFFF0000));
    f.settle();
    ASSERT_TRUE(f.form->state().model().series[0].pointColors);
    // Colouring one slice fills the list for all of them, so that a colour's index always matches
    // its slice.
    EXPECT_EQ(f.form->state().model().series[0].pointColors->size(), slices);
    // Resets each slice in turn, including those never coloured, and looks up every button afresh
    // because the form settles after each press.
    for (size_t i = 0; i < slices; ++i) {
        auto* reset = f.find<ux::UxIconButton>(QStringLiteral("chart-color-reset-%1").arg(i));
        ASSERT_NE(reset, nullptr) << i;
        reset->buttonProps().onPressed();
        f.settle();
    }
    // With no colour of its own left, the series goes back to having no list at all, not to a list
    // of default colours.
    EXPECT_FALSE(f.form->state().model().series[0].pointColors.has_value());
}

} // namespace chart_options_form_test

namespace diagram_dialog_test {

using namespace pellavo;
using namespace pellavo::desktop;
using namespace editor_deck;
using apptest::spinUntil;

TEST(DiagramDialog, CancelAfterInsertKeepsTheStarterDiagramSelectedAndOneUndoRemovesIt)
{
    chart_dialog_test::Window w;
    auto inserted = DiagramCommands::insertDiagram(&w.window, w.controller, w.renderer, QStringLiteral("list"));
    DiagramEditor* editor = nullptr;
    spinUntil([&] { return (editor = w.window.findChild<DiagramEditor*>()) != nullptr; }, 5000);
    ASSERT_NE(editor, nullptr);
    // The new diagram's id comes from the selection, because the future is not answered until the
    // dialog closes.
    const QString id = w.controller->selection().value().ids.value(0);
    const auto starter = w.document.current().find<DiagramObject>(id);
    ASSERT_TRUE(starter);
    // Edits in the dialog that Cancel throws away.
    editor->state().text().setText(QStringLiteral("Only\n\tOne"));
    editor->state().setKind(QStringLiteral("process"));
    w.press(0);
    const auto answer = apptest::awaitFuture(inserted);
    ASSERT_TRUE(answer);
    // As with charts, Cancel still answers with the id of the object that was inserted.
    EXPECT_EQ(*answer, id);
    EXPECT_EQ(w.document.current().find<DiagramObject>(id), starter);
    EXPECT_EQ(w.controller->selection().value().ids, QStringList{id});
    // The insertion is the only step, so a single undo below removes the diagram and leaves the
    // history empty.
    ASSERT_EQ(w.document.history().undoList().size(), 1u);
    EXPECT_EQ(w.document.history().undoList().back().change.name().toString(),
              QStringLiteral("ChangeName(create, 1, diagram)"));
    ASSERT_TRUE(w.controller->undo());
    EXPECT_FALSE(w.document.current().contains(id));
    EXPECT_TRUE(w.document.history().undoList().empty());
}

// The focus goes back to a drop-down when the menu opened from it closes.
TEST(DiagramDialog, DropDownsOfBothEditorsGetTheFocusBackAfterTheirMenu)
{
    chart_dialog_test::Window w;
    (void)DiagramCommands::insertDiagram(&w.window, w.controller, w.renderer, QStringLiteral("list"));
    DiagramEditor* diagram = nullptr;
    spinUntil([&] { return (diagram = w.window.findChild<DiagramEditor*>()) != nullptr; }, 5000);
    ASSERT_NE(diagram, nullptr);
    // Opens a drop-down's menu, sends the given keys to it and checks that closing it returns the
    // focus, whether the keys dismiss the menu or choose a row.
    const auto menuClosesBackOn = [&](QWidget* root, const QString& name, std::vector<Qt::Key> keys) {
        auto* box = root->findChild<ux::UxDropdown*>(name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        box->setFocus();
        spinUntil([&] { return box->hasFocus(); });
        box->toggle();
        // Waits until the focus has really left the drop-down; if it had stayed there, the check
        // at the end would pass without anything being given back.
        spinUntil([&] { return box->isMenuOpen() && !box->hasFocus(); }, 2000);
        ASSERT_TRUE(box->isMenuOpen()) << name.toStdString();
        ASSERT_NE(QApplication::focusWidget(), box) << name.toStdString();
        for (const Qt::Key key : keys) {
            // The focused widget is asked for anew for each key, as a key may move the focus or
            // close the menu.
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
        }
        spinUntil([&] { return !box->isMenuOpen() && box->hasFocus(); }, 2000);
        EXPECT_FALSE(box->isMenuOpen()) << name.toStdString();
        EXPECT_TRUE(box->hasFocus()) << name.toStdString() << " focus on "
                                     << (QApplication::focusWidget()
                                             ? QApplication::focusWidget()->metaObject()->className()
                                             : "nothing");
    };
    menuClosesBackOn(diagram, QStringLiteral("diagram-kind"), {Qt::Key_Escape});
    menuClosesBackOn(diagram, QStringLiteral("diagram-colors"), {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    // The same drop-down as two calls before, now with a row chosen: the focus must return even
    // though the choice changes the kind and may update the form around it.
    menuClosesBackOn(diagram, QStringLiteral("diagram-kind"), {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
    EXPECT_NE(diagram->state().kind(), QStringLiteral("list"));
    // Cancels the diagram dialog so the chart's can open in the same window.
    w.press(0);
    QCoreApplication::processEvents();

    (void)ChartCommands::insertChart(&w.window, w.controller, w.renderer, ChartType::column);
    ChartEditor* chart = w.editor();
    ASSERT_NE(chart, nullptr);
    chart->tabBar()->barProps().onChanged(1);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // These two drop-downs sit on the options tab, which is why that tab is opened and given time
    // to settle first.
    menuClosesBackOn(chart, QStringLiteral("chart-type"), {Qt::Key_Escape});
    menuClosesBackOn(chart, QStringLiteral("chart-number-format-y"), {Qt::Key_Escape});
}

} // namespace diagram_dialog_test
