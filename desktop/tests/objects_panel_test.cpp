// The objects panel: its rows front first with their kind labels, restacking by
// a row move, renames that change nothing recording nothing, and the alt-text
// editor's decorative box.
#include "desktop/features/objects_panel/objects_panel.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "l10n/localizations_scope.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/style/appearance_props.h"
#include "model/text/text_body.h"
#include "ox_kit/base/kit_localizations.h"
#include "ux_kit/fields/ux_inline_editable.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/lists/ux_reorderable_list.h"

#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace objects_panel_test {

using namespace pellavo::desktop;
using namespace editor_deck;
namespace real = pellavo::model::testing::real;

namespace {

// The placeholder role is what the row's name Title comes from; the text Agenda does not appear
// there.
Ref<ShapeObject> title()
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(10, 10, 500, 60));
    base.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    return real::shapeWith(QStringLiteral("t"), std::move(base), TextBody::plain(QStringLiteral("Agenda")));
}

// A shape with text whose fill and outline are both set to none explicitly, not just left unset.
// The panel is expected to call it a text box.
Ref<ShapeObject> textBox()
{
    ObjectBase base = real::baseIn(QStringLiteral("s1"), pts(10, 100, 300, 60));
    auto look = std::make_shared<AppearanceProps>();
    look->fill = NoFill::instance();
    auto stroke = std::make_shared<StrokeProps>();
    stroke->fill = NoFill::instance();
    look->stroke = stroke;
    base.appearance = look;
    return real::shapeWith(QStringLiteral("x"), std::move(base), TextBody::plain(QStringLiteral("Notes")));
}

// Refers to the media img1, which the deck below carries as an entity of its own.
Ref<ImageObject> picture()
{
    return makeRef<ImageObject>(QStringLiteral("p"), real::baseIn(QStringLiteral("s1"), pts(400, 100, 100, 100)),
                                QStringLiteral("img1"), ImageCrop::whole());
}

// Shows the panel over a slide whose objects run t, x, p from back to front. It has no clipboard,
// file dialogs or toasts, and no callback for added media, because these tests insert none.
struct Panel : apptest::GuiFirst, DeckEditor {
    Panel() : DeckEditor(deck(ids({"t", "x", "p"}), {title(), textBox(), picture(), real::media(QStringLiteral("img1"))}))
    {
        // The English texts are attached to the window before the panel is built inside it, so the
        // labels can be resolved from the start.
        pellavo::ox::setLocalizationsScope(&window, scope);
        window.resize(320, 600);
        // The window is the panel's parent and deletes it, so the member is a plain pointer and
        // must not be deleted here.
        panel = new ObjectsPanel(actions, &window);
        window.show();
    }
    // Reads the names in row order, so index 0 is the object lying in front.
    [[nodiscard]] QStringList rowNames() const
    {
        QStringList names;
        for (int i = 0; i < int(panel->rowIds().size()); ++i)
            names << panel->nameOf(i);
        return names;
    }

    const pellavo::l10n::Locale locale = *pellavo::l10n::Locale::fromTag(QStringLiteral("en"));
    // Built from the locale above, which therefore has to be declared first.
    const pellavo::l10n::LocalizationsScope scope{
        locale, {&pellavo::core::PellavoCoreLocalizations::delegate}, {locale}};
    ObjectServices services{nullptr, nullptr, nullptr};
    ObjectActions actions{nullptr, controller, services};
    QWidget window;
    ObjectsPanel* panel = nullptr;
};

} // namespace

TEST(ObjectsPanel, ListsFrontFirstWithKindLabelsAndAMovedRowRestacks)
{
    Panel p;
    // The deck lists t, x, p from the back, and the panel turns that round so the topmost object
    // comes first.
    EXPECT_EQ(p.panel->rowIds(), ids({"p", "x", "t"}));
    EXPECT_EQ(p.rowNames(), QStringList({"Picture", "Text box", "Title"}));
    // The spoken form joins kind, text and position. Positions count from 1, so row 1 is the
    // second of 3.
    EXPECT_EQ(p.panel->rowLabelOf(1), QStringLiteral("Text box: Notes, 2 of 3"));
    // Rows are found by an object name made of a fixed prefix and the object's id. The tap handler
    // is called directly, without a mouse event.
    auto* row = p.panel->findChild<ObjectRow*>(QStringLiteral("objeto-p"));
    ASSERT_NE(row, nullptr);
    row->nameView()->props().onTap();
    EXPECT_EQ(p.controller.selection().value().ids, ids({"p"}));

    // The front row dragged last goes to the back.
    p.panel->list()->move(0, 2);
    // Moving row 0 to place 2 makes the rows x, t, p. The slide stores them from back to front, so
    // its children become p, t, x, in one undo step.
    EXPECT_EQ(p.childrenOf(QStringLiteral("s1")), ids({"p", "t", "x"}));
    EXPECT_EQ(p.panel->rowIds(), ids({"x", "t", "p"}));
    EXPECT_EQ(p.undoSteps(), 1u);
}

TEST(ObjectsPanel, RenamesThatChangeNothingRecordNothingAndALineBreakBecomesASpace)
{
    Panel p;
    // Looks the row up on each call, since a rename may rebuild the rows and leave an older
    // pointer dangling. A failed assertion ends just this lambda, not the test.
    auto rename = [&](const QString& text) {
        auto* row = p.panel->findChild<ObjectRow*>(QStringLiteral("objeto-x"));
        ASSERT_NE(row, nullptr);
        row->nameView()->props().onSubmitted(text);
    };
    rename(QStringLiteral("Box"));
    ASSERT_EQ(p.undoSteps(), 1u);
    // Four names are turned away: the one it already has, an empty one, one of blanks alone and
    // one of 300 characters. The step count stays at 1 and the name stays Box.
    for (const QString& refused : {QStringLiteral("Box"), QString(), QStringLiteral("  \t "), QString(300, u'n')})
        rename(refused);
    EXPECT_EQ(p.undoSteps(), 1u);
    EXPECT_EQ(p.object(QStringLiteral("x"))->base().name, QStringLiteral("Box"));
    rename(QStringLiteral("Two\nlines"));
    EXPECT_EQ(p.object(QStringLiteral("x"))->base().name, QStringLiteral("Two lines"));
}

TEST(ObjectsPanel, AltTextStandsUnderOneSelectionAndDecorativeStoresAnEmptyText)
{
    Panel p;
    // An alternative text belongs to one object, so with two selected the panel has no editor at
    // all.
    p.controller.select(ids({"p", "x"}), std::nullopt);
    EXPECT_EQ(p.panel->altTextEditor(), nullptr);
    p.controller.select(ids({"p"}), std::nullopt);
    AltTextEditor* editor = p.panel->altTextEditor();
    ASSERT_NE(editor, nullptr);
    // Setting the field's text stores nothing yet; commit writes it to the object.
    editor->field()->controller()->setText(QStringLiteral("A red logo"));
    editor->commit();
    EXPECT_EQ(p.object(QStringLiteral("p"))->base().altText, QStringLiteral("A red logo"));
    const size_t steps = p.undoSteps();
    editor->commit();
    EXPECT_EQ(p.undoSteps(), steps) << "an unchanged text records nothing";

    // The editor is asked for again here, as a change to the object may have replaced the one held
    // above.
    p.panel->altTextEditor()->decorativeBox()->checkboxProps().onChanged(true);
    EXPECT_EQ(p.undoSteps(), steps + 1);
    EXPECT_TRUE(p.lastStep().contains(QStringLiteral("editAltText")));
    EXPECT_TRUE(p.object(QStringLiteral("p"))->base().decorative);
    // Marking the picture as decorative clears the text stored a moment ago, in the same single
    // step, and the field is disabled while the mark is set.
    EXPECT_EQ(p.object(QStringLiteral("p"))->base().altText, QString());
    EXPECT_FALSE(p.panel->altTextEditor()->field()->props().enabled);

    // A 5001st character cannot be typed.
    p.panel->altTextEditor()->decorativeBox()->checkboxProps().onChanged(false);
    auto* field = p.panel->altTextEditor()->field();
    // One character below the limit: of the three keys typed, b brings the text to 5000 and the
    // other two are dropped.
    field->controller()->setText(QString(4999, u'a'));
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), QStringLiteral("bcd"));
    EXPECT_EQ(field->controller()->text().size(), 5000);
}

} // namespace objects_panel_test
