/*
 * Tests the accessibility check's list, the dialog that names a slide and the texts they use,
 * against a live document session. The fixture opens a five-slide deck in a tab editor; the tests
 * find widgets by object name, call a button's onPressed directly and then read labels, selection
 * or document. An issue's key joins the rule, the slide and the object, as in missingAltText-s3-a.
 * Dialogs answer through futures, so a test first spins until the widget is there, presses, and
 * then awaits the answer.
 */
#include "core/documents/document_session.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/tests/session_support.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/a11y_check/accessibility_check_dialog.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/tests/real_deck.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace pellavo::desktop::a11y_dialog_test {

namespace real = model::testing::real;
using apptest::awaitFuture;
using apptest::spinUntil;

// The name matters to the tests: an issue is titled with it, or with the kind of object when it is
// blank.
model::Ref<model::ShapeObject> box(const QString& id, const QString& slide, const QString& name = {})
{
    model::ObjectBase base = real::baseIn(slide);
    base.name = name;
    return real::shapeWith(id, base);
}

// Five named slides (a name is a title for screen readers); two boxes without
// alternative text on slide 3, one on slide 5; with pictures, an unnamed picture
// on slide 4 and one named Harbour on slide 5, neither described.
model::Presentation deck(bool pictures = false)
{
    std::vector<model::EntityRef> entities{real::root({"s1", "s2", "s3", "s4", "s5"}, {"m1"}), real::theme("t1"),
                                           real::master("m1", "t1", {"l1"}), real::layout("l1", "m1")};
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("s%1").arg(i);
        QStringList children;
        // The ids listed on a slide have to match the objects added after the loop, each based in
        // that same slide.
        if (i == 3)
            children = {"a", "b"};
        if (i == 4 && pictures)
            children = {"p"};
        if (i == 5)
            children = pictures ? QStringList{"c", "q"} : QStringList{"c"};
        // Gives names from Slide s1 to Slide s5, so no slide starts out with a missing title and
        // the first issues are about alternative text alone.
        entities.push_back(real::slide(id, "l1", children)->copyWith({.name = QStringLiteral("Slide ") + id}));
    }
    entities.push_back(box("a", "s3"));
    entities.push_back(box("b", "s3", "Logo"));
    // Spaces only, to check that a blank name counts as no name.
    entities.push_back(box("c", "s5", "   "));
    if (pictures) {
        // One medium serves both pictures.
        entities.push_back(real::media("m"));
        entities.push_back(real::picture("p", "s4", "m"));
        model::ObjectBase named = real::baseIn("s5");
        named.name = QStringLiteral("Harbour");
        entities.push_back(model::makeRef<model::ImageObject>("q", named, "m"));
    }
    return real::unchecked(entities);
}

// Base classes are built before members, so GuiFirst comes ahead of `window`; a QWidget needs the
// application object to exist.
class AccessibilityDialog : public ::testing::Test, apptest::GuiFirst {
protected:
    void SetUp() override
    {
        window.resize(1200, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        session = f.env->createNew(deck(pictures), f.newId());
        tab = new TabEditor(session, &window, &objects);
        tab->resize(800, 600);
    }
    void TearDown() override
    {
        // The tab works on the session, so it goes first; the close is then awaited so that it is
        // over before the fixture's members are destroyed.
        delete tab;
        awaitFuture(session->close());
    }

    // SetUp() reads this when it builds the deck, so a derived fixture has to set it in its
    // constructor.
    bool pictures = false;
    core::testing::SessionFixture f;
    QWidget window;
    // Declared before `objects`, which keeps its address, so it is destroyed after it.
    ux::UxToastService toasts;
    ObjectServices objects{std::make_shared<MemoryClipboard>(), nullptr, &toasts};
    std::shared_ptr<core::DocumentSession> session;
    TabEditor* tab = nullptr;
};

TEST_F(AccessibilityDialog, IssuesAreGroupedBySlideAndCounted)
{
    AccessibilityCheckList list(*tab, &window);
    // Boxes a and b on slide 3 and c on slide 5.
    ASSERT_EQ(list.report().issues.size(), 3u);
    const auto headers = list.findChildren<ux::UxSectionHeader*>();
    QStringList titles;
    for (auto* h : headers)
        titles << h->objectName();
    // Slides without an issue get no header, and the rest come in deck order.
    EXPECT_EQ(titles, (QStringList{"a11y-slide-3", "a11y-slide-5"}));
    EXPECT_EQ(list.findChild<QLabel*>("a11y-summary")->text(), QStringLiteral("3 items to fix"));
    const auto title = [&](const QString& key) { return list.findChild<QLabel*>("a11y-title-" + key)->text(); };
    EXPECT_EQ(title("missingAltText-s3-a"), QStringLiteral("Shape has no alternative text"));
    EXPECT_EQ(title("missingAltText-s3-b"), QStringLiteral("Logo has no alternative text"));
    EXPECT_EQ(title("missingAltText-s5-c"), QStringLiteral("Shape has no alternative text")) << "a blank name";
    EXPECT_TRUE(list.findChild<ux::UxButton*>("a11y-fix-missingAltText-s3-a"));
    EXPECT_TRUE(list.findChild<ux::UxButton*>("a11y-show-missingAltText-s5-c"));

    // An edit while the list is open shows at once: the slide loses its name and
    // so its title.
    ASSERT_TRUE(applyHiddenTitle(session->state(), "s2", "   "));
    // The three from before and the title of s2. That issue belongs to no object, so its key ends
    // in a bare dash.
    EXPECT_EQ(list.report().issues.size(), 4u);
    EXPECT_TRUE(list.findChild<ux::UxButton*>("a11y-fix-missingSlideTitle-s2-"));
    EXPECT_EQ(list.findChild<QLabel*>("a11y-summary")->text(), QStringLiteral("4 items to fix"));
}

class AccessibilityDialogWithPictures : public AccessibilityDialog {
protected:
    AccessibilityDialogWithPictures() { pictures = true; }
};

TEST_F(AccessibilityDialogWithPictures, AnUnnamedPictureIsCalledAnImage)
{
    AccessibilityCheckList list(*tab, &window);
    const auto title = [&](const QString& key) {
        const auto* label = list.findChild<QLabel*>("a11y-title-" + key);
        // A row that is not there fails the comparison with a readable text instead of a null
        // dereference.
        return label ? label->text() : QStringLiteral("(not listed)");
    };
    EXPECT_EQ(title("missingAltText-s4-p"), QStringLiteral("Image has no alternative text"));
    EXPECT_EQ(title("missingAltText-s5-q"), QStringLiteral("Harbour has no alternative text"));
    EXPECT_EQ(title("missingAltText-s3-a"), QStringLiteral("Shape has no alternative text"));
}

TEST_F(AccessibilityDialog, ShowTakesTheUserToTheObject)
{
    auto closed = showAccessibilityCheck(&window, tab);
    AccessibilityCheckList* list = nullptr;
    // The dialog may appear only after events have run, so the list is looked for until it is
    // found.
    spinUntil([&] { return (list = window.findChild<AccessibilityCheckList*>()) != nullptr; });
    list->findChild<ux::UxButton*>("a11y-show-missingAltText-s5-c")->buttonProps().onPressed();
    // Show also closes the dialog; the slide and selection are read once that is done.
    awaitFuture(closed);
    EXPECT_EQ(tab->slides().currentSlideId(), QStringLiteral("s5"));
    EXPECT_EQ(tab->controller().selection().value().ids, QStringList{"c"});
}

TEST_F(AccessibilityDialog, HiddenTitlesAreTrimmedCutAndOneUndoStep)
{
    model::DocumentState& state = session->state();
    EXPECT_FALSE(applyHiddenTitle(state, "s1", "  Slide s1 ")) << "the same name after trimming";
    EXPECT_FALSE(state.history().canUndo());
    // An unknown slide is refused with false.
    EXPECT_FALSE(applyHiddenTitle(state, "gone", "x"));
    ASSERT_TRUE(applyHiddenTitle(state, "s1", QString(300, u'a')));
    // 300 characters are cut to 255, not refused.
    EXPECT_EQ(state.current().find<model::Slide>("s1")->name(), QString(255, u'a'));
    EXPECT_TRUE(state.history().canUndo());
    (void)state.undo();
    // A single undo brings the whole old name back, so the rename was one step.
    EXPECT_EQ(state.current().find<model::Slide>("s1")->name(), QStringLiteral("Slide s1"));
}

// The dialog that names a slide: its label and field stand flush with the note
// above them, as wide as it, and Apply renames the slide.
TEST_F(AccessibilityDialog, TheHiddenTitleFieldLinesUpWithTheNoteAndRenamesTheSlide)
{
    auto named = showHiddenTitleDialog(&window, session->state(), "s2");
    ux::UxTextField* field = nullptr;
    spinUntil([&] { return (field = window.findChild<ux::UxTextField*>(QStringLiteral("a11y-hidden-title"))) != nullptr; });
    ux::UxDialog* dialog = window.findChild<ux::UxDialog*>();
    ASSERT_TRUE(dialog);
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("UxDialog message"));
    ASSERT_TRUE(note);
    // Lets pending layout work finish, since the positions are measured next.
    QCoreApplication::processEvents();
    // Label, field and note have different parents, so their edges compare only in the dialog's
    // coordinates.
    const auto inDialog = [&](const QWidget* w) { return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()); };
    // Direct children only: the wanted label is the field's sibling, not one nested deeper.
    auto* label = field->parentWidget()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Slide title"));
    for (const QWidget* row : {static_cast<const QWidget*>(label), static_cast<const QWidget*>(field)}) {
        EXPECT_EQ(inDialog(row).left(), inDialog(note).left());
        EXPECT_EQ(inDialog(row).right(), inDialog(note).right());
    }
    EXPECT_EQ(inDialog(label).top(), inDialog(field->parentWidget()).top()) << "no inset above the label";

    field->props().controller->setText(QStringLiteral("Agenda"));
    // The last action button is the one that applies.
    dialog->actionButtons().back()->buttonProps().onPressed();
    EXPECT_TRUE(awaitFuture(named));
    EXPECT_EQ(session->state().current().find<model::Slide>("s2")->name(), QStringLiteral("Agenda"));
}

TEST_F(AccessibilityDialog, LabelsAndRatios)
{
    // One decimal at most, and none when it would be zero: 2.43 gives 2.4 and 3.0 gives 3.
    EXPECT_EQ(contrastText(&window, 2.43), QStringLiteral("2.4"));
    EXPECT_EQ(contrastText(&window, 3.0), QStringLiteral("3"));
    EXPECT_EQ(contrastText(&window, 4.5), QStringLiteral("4.5"));
    const auto core = coreTextsOf(&window);
    // The label is the user's word for the kind, not the type's name in the code.
    EXPECT_EQ(objectKindLabel(*core, model::ObjectType::connector), QStringLiteral("Line"));
    EXPECT_EQ(objectKindLabel(*core, model::ObjectType::preserved), QStringLiteral("Preserved object"));
}

} // namespace pellavo::desktop::a11y_dialog_test
