// The diagram editor's outline keys and limits, and the diagram commands:
// insertion frame and starter items, one "editDiagram" step per Apply, and the
// conversion to plain shapes in the diagram's place.
#include "desktop/features/diagrams/diagram_editor.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/tests/editor_deck.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace diagram_editor_test {

using namespace pellavo::desktop;
using namespace editor_deck;

namespace {

// A deck of two boxes with a diagram inserted through the real command. Bases are constructed left
// to right, so GuiFirst has to stay ahead of DeckEditor for its part to run first. `id` is empty
// when the insertion failed.
struct Inserted : apptest::GuiFirst, DeckEditor {
    explicit Inserted(const QString& kind = QStringLiteral("list"))
        : DeckEditor(oneSlideDeck({box("b1", pts(0, 0, 50, 50)), box("b2", pts(60, 0, 50, 50))}))
    {
        // A box is selected beforehand, so a test that finds only the diagram selected knows that
        // the insertion replaced the selection.
        controller.selectIds({QStringLiteral("b1")});
        id = DiagramCommands::insertIntoEditor(controller, *coreTextsOf(nullptr), kind).value_or(QString());
    }
    QString id;
};

// Qt reports Shift+Tab as Key_Backtab with the shift modifier, not as Key_Tab, so the event is
// built the same way.
QKeyEvent tabKey(bool shift)
{
    return QKeyEvent(QEvent::KeyPress, shift ? Qt::Key_Backtab : Qt::Key_Tab,
                     shift ? Qt::ShiftModifier : Qt::NoModifier);
}

} // namespace

// Tab acts when only white space stands between the line start and the caret, or when the
// selection holds a line feed. Outdenting also needs an indented line to work on. In "A\nBC"
// position 3 is just after the B, so Tab is not taken there.
TEST(OutlineShift, TabActsAtALineStartOrOverSeveralLines)
{
    struct Case {
        OutlineShift value;
        bool indent;
        bool acts;
    };
    const Case cases[] = {
        {{"A\n\tB", 2, 2}, true, true},     // caret at a line start
        {{"A\n\tB", 3, 3}, false, true},    // just after the tab: only white space before it
        {{"A\nBC", 3, 3}, true, false},     // mid-line: Tab leaves the field
        {{"A\nB", 2, 2}, false, false},     // nothing to outdent
        {{"A\n  B", 2, 2}, false, true},    // two spaces are a level
        {{"A\n B", 2, 2}, false, false},    // one space is none
        {{"A\nB\nC", 0, 3}, false, false},  // several lines, none indented
        {{"A\nB\nC", 1, 3}, true, true},    // a selection over a line feed
        {{"AB", 0, 1}, true, false},        // a selection inside one line
        {{"", 0, 0}, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.canShift(c.indent), c.acts)
            << c.value.text.toStdString() << " " << c.value.selectionStart << " " << c.indent;
}

TEST(OutlineShift, LinesShiftAndTheSelectionFollows)
{
    // A position moves by the characters inserted at or before it, or removed before it. Indenting
    // "A\nB" at 2 puts a tab at the caret and moves it to 3, while removing the two spaces after
    // caret 2 in "A\n  B" leaves it at 2.
    struct Case {
        OutlineShift before;
        bool indent;
        OutlineShift after;
    };
    const Case cases[] = {
        // Shift+Tab just after, or just before, the tab of "tab B": the caret ends at the line start.
        {{"A\n\tB", 3, 3}, false, {"A\nB", 2, 2}},
        {{"A\n\tB", 2, 2}, false, {"A\nB", 2, 2}},
        // Three lines selected: the start moves by one, the end by three.
        {{"A\nB\nC", 0, 5}, true, {"\tA\n\tB\n\tC", 1, 8}},
        {{"A\n  B", 2, 2}, false, {"A\nB", 2, 2}},
        // Lines without indentation stay as they are.
        {{"A\nB", 0, 3}, false, {"A\nB", 0, 3}},
        {{"A\nB", 2, 2}, true, {"A\n\tB", 3, 3}},
    };
    // Text and both ends of the selection are compared together.
    for (const Case& c : cases)
        EXPECT_EQ(c.before.shifted(c.indent), c.after) << c.before.text.toStdString();
}

TEST(DiagramEditorState, TabKeysNestAtTheLineStartAndPassElsewhere)
{
    Inserted d;
    DiagramEditorState state(d.controller, d.id, englishAppTexts());
    EXPECT_EQ(state.text().text(), QStringLiteral("Item 1\nItem 2\nItem 3"));
    // "Item 1" and its line feed are seven characters, so position 7 is the start of the second
    // line.
    state.text().setValue({state.text().text(), 7, 7});
    EXPECT_TRUE(state.onKey(tabKey(false)));
    EXPECT_EQ(state.text().text(), QStringLiteral("Item 1\n\tItem 2\nItem 3"));
    // Item 2 is now a child of Item 1, which leaves Item 1 and Item 3 at the top level: the items
    // follow the text without an Apply.
    ASSERT_EQ(state.items().size(), 2u);
    EXPECT_EQ(state.items()[0].children.size(), 1u);
    // Mid-line, Tab is left to the focus chain and the text stays.
    state.text().setValue({state.text().text(), 3, 3});
    // The return value says whether the key was used; false lets it travel on, so Tab can still
    // leave the field.
    EXPECT_FALSE(state.onKey(tabKey(false)));
    EXPECT_EQ(state.text().text(), QStringLiteral("Item 1\n\tItem 2\nItem 3"));
    // Position 8 is just after the tab that was added; outdenting removes that tab and brings the
    // caret back to 7.
    state.text().setValue({state.text().text(), 8, 8});
    EXPECT_TRUE(state.onKey(tabKey(true)));
    EXPECT_EQ(state.text().value(), (pellavo::ux::UxTextValue{"Item 1\nItem 2\nItem 3", 7, 7}));
    EXPECT_EQ(state.items().size(), 3u);
    // Key releases are not looked at.
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_FALSE(state.onKey(release));
}

TEST(DiagramEditorState, AnInvalidOutlineKeepsTheLastValidItems)
{
    Inserted d;
    DiagramEditorState state(d.controller, d.id, englishAppTexts());
    // The items are kept for comparison, because a failed parse reports its error but must not
    // replace them with a partial outline.
    const DiagramItems before = state.items();
    QStringList lines;
    // 101 lines is one more than the limit of 100 items. They are short and not nested, so the
    // count alone causes the refusal.
    for (int i = 0; i < 101; ++i)
        lines << QStringLiteral("line %1").arg(i);
    EXPECT_FALSE(state.parse(lines.join(u'\n')));
    EXPECT_EQ(state.error(), QStringLiteral("A diagram holds up to 100 items, 5 levels and 500 characters per item."));
    EXPECT_EQ(state.items(), before);
    // Lines of white space make no items, so this counts as an empty outline, with a message of
    // its own.
    EXPECT_FALSE(state.parse(QStringLiteral(" \n\t\n")));
    EXPECT_EQ(state.error(), QStringLiteral("The diagram needs at least one item."));
    EXPECT_TRUE(state.parse(QStringLiteral("A\n\tB")));
    // A valid parse clears the error left by the one before.
    EXPECT_EQ(state.error(), std::nullopt);
    EXPECT_EQ(state.items().size(), 1u);
    // A kind the editor does not offer is ignored and "list" stays. Setting the colours afterwards
    // changes the options and leaves the kind alone.
    state.setKind(QStringLiteral("venn"));
    EXPECT_EQ(state.kind(), QStringLiteral("list"));
    state.setColors(QStringLiteral("colorful"));
    EXPECT_EQ(state.options().at(QStringLiteral("colors")), QStringLiteral("colorful"));
    EXPECT_EQ(state.kind(), QStringLiteral("list"));
}

TEST(DiagramCommands, ANewDiagramIsCentredWithStarterItems)
{
    Inserted d(QStringLiteral("hierarchy"));
    ASSERT_FALSE(d.id.isEmpty());
    const Box slide = d.controller.scene()->slideBox();
    const EmuFrame frame = d.frameOf(d.id);
    // Margins of 15% at each side and 20% above and below leave 70% by 60% of the slide, which
    // centres the frame. The tolerance of one EMU allows for rounding to whole units.
    EXPECT_NEAR(double(frame.x()), 0.15 * slide.width, 1);
    EXPECT_NEAR(double(frame.width()), 0.7 * slide.width, 1);
    EXPECT_NEAR(double(frame.y()), 0.2 * slide.height, 1);
    EXPECT_NEAR(double(frame.height()), 0.6 * slide.height, 1);
    const auto diagram = d.document.current().find<DiagramObject>(d.id);
    ASSERT_TRUE(diagram);
    EXPECT_EQ(diagram->base().name, QStringLiteral("Diagram"));
    // The starter items depend on the kind: a hierarchy gets one root with two children, a matrix
    // four items at the top level.
    ASSERT_EQ(diagram->items().size(), 1u);
    EXPECT_EQ(diagram->items()[0].children.size(), 2u);
    EXPECT_EQ(d.controller.selection().value().ids, QStringList{d.id});
    EXPECT_EQ(d.undoSteps(), 1u);
    const Inserted matrix(QStringLiteral("matrix"));
    EXPECT_EQ(matrix.document.current().find<DiagramObject>(matrix.id)->items().size(), 4u);
}

TEST(DiagramCommands, ApplyRecordsOneStepAndConvertKeepsThePlace)
{
    Inserted d;
    DiagramEditorState state(d.controller, d.id, englishAppTexts());
    // The one step counted below is the insertion; an Apply without changes must not add an empty
    // step to the undo history.
    EXPECT_FALSE(state.apply()); // nothing changed
    EXPECT_EQ(d.undoSteps(), 1u);
    // Text and kind both change before Apply and have to end up in the same step, so the count
    // goes from 1 to 2.
    state.text().setText(QStringLiteral("One\n\tTwo\nThree"));
    state.setKind(QStringLiteral("process"));
    ASSERT_TRUE(state.apply());
    EXPECT_EQ(d.undoSteps(), 2u);
    EXPECT_EQ(d.lastStep(), QStringLiteral("ChangeName(editDiagram, 1)"));
    EXPECT_EQ(d.document.current().find<DiagramObject>(d.id)->diagramKind(), QStringLiteral("process"));

    // Put the diagram between the two boxes, then convert it.
    const QStringList order{QStringLiteral("b1"), d.id, QStringLiteral("b2")};
    // With a box on either side of the diagram, a conversion that put the group at the end or the
    // start of the slide's children would show up in the order checked below.
    ASSERT_TRUE(d.controller.commitChange(
        Change({EntityOp{"s1", d.document.current()["s1"],
                         pellavo::model::ObjectContainer::of(d.document.current()["s1"])->withChildren(order)}},
               ChangeName(EditName::reorderObjects)),
        std::nullopt));
    const auto made = DiagramCommands::convertToShapes(d.controller, d.id);
    ASSERT_TRUE(made);
    EXPECT_FALSE(d.document.current().contains(d.id));
    EXPECT_EQ(d.childrenOf(QStringLiteral("s1")), (QStringList{QStringLiteral("b1"), *made, QStringLiteral("b2")}));
    const auto group = d.document.current().find<GroupObject>(*made);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->base().name, QStringLiteral("Diagram"));
    EXPECT_EQ(d.lastStep(), QStringLiteral("ChangeName(convertToShapes, 1)"));
    EXPECT_EQ(d.controller.selection().value().ids, QStringList{*made});
    // The result of the conversion is a group and no longer a diagram, so converting it again
    // returns nothing.
    EXPECT_FALSE(DiagramCommands::convertToShapes(d.controller, *made));
    // One undo takes back the whole conversion, and the diagram returns under its old id and
    // selected again.
    ASSERT_TRUE(d.controller.undo());
    EXPECT_TRUE(d.document.current().contains(d.id));
    EXPECT_EQ(d.controller.selection().value().ids, QStringList{d.id});
}

} // namespace diagram_editor_test

namespace layouter_holder {

// A renderer for the dialogs, on the bundled fonts.
struct Held {
    // The comma expression loads the bundled fonts before the layouter receives the registry; the
    // cast to void discards the load's result. `layouter` is declared before `renderer` because
    // members are initialised in that order and the renderer is built from it.
    pellavo::render::SlideTextLayouter layouter{
        (void(pellavo::render::FontRegistry::shared().loadBundled()), pellavo::render::FontRegistry::shared())};
    pellavo::render::SlideRenderer renderer{{}, layouter};
};

} // namespace layouter_holder

namespace diagram_notice_test {

using namespace pellavo;
using namespace pellavo::desktop;
using namespace editor_deck;

TEST(DiagramCommands, AKindTheEditorCannotLayOutOpensTheNoticeThatConverts)
{
    apptest::ensureGuiApp();
    DeckEditor d(oneSlideDeck({}));
    const auto id = DiagramCommands::insertIntoEditor(d.controller, *coreTextsOf(nullptr), QStringLiteral("list"));
    ASSERT_TRUE(id);
    // The same diagram as a file would hold it under a kind of its own.
    const auto diagram = d.document.current().find<DiagramObject>(*id);
    // Only the kind differs. The id, items, options and children are carried over, so there is
    // still something to convert.
    const auto foreign = makeRef<DiagramObject>(*id, diagram->base(), QStringLiteral("venn"), diagram->items(),
                                                diagram->options(), diagram->children(), diagram->childExtent());
    // The change goes straight to the document, since the editor itself does not accept this kind.
    d.document.apply(Change({EntityOp{*id, diagram, foreign}}, ChangeName(EditName::editDiagram)));
    EXPECT_FALSE(DiagramCommands::canEdit(d.controller, *id));

    QWidget window;
    window.resize(1100, 760);
    window.show();
    layouter_holder::Held held;
    // The future completes only after the dialog is answered, so it must not be awaited yet. The
    // events are spun until the dialog appears, for at most five seconds.
    auto answer = DiagramCommands::editDiagram(&window, d.controller, held.renderer, *id);
    ux::UxDialog* dialog = nullptr;
    apptest::spinUntil([&] { return (dialog = window.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    EXPECT_EQ(dialog->props().title, QStringLiteral("SmartArt"));
    // The notice takes the editor's place, so no DiagramEditor may have been created.
    EXPECT_EQ(window.findChild<DiagramEditor*>(), nullptr);
    // The second action is the one that converts. Its handler is called directly, without a mouse
    // event.
    dialog->props().actions.at(1).onPressed();
    EXPECT_TRUE(apptest::awaitFuture(answer));
    // The new group is found through the selection. If nothing were selected, `value(0)` would
    // give an empty id and the check for a group would fail instead of reading past the list.
    const QString made = d.controller.selection().value().ids.value(0);
    EXPECT_TRUE(d.document.current().find<GroupObject>(made));
    EXPECT_FALSE(d.document.current().contains(*id));
}

} // namespace diagram_notice_test
