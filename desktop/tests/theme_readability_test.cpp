// A dark theme chosen from the Slide menu leaves what a deck says readable:
// the text typed into a new table's cells and into the title slide's
// subtitle, also once the deck went through its own PPTX file (which carries
// the subtitle's colour on its text). The accessibility check finds nothing
// to say about either afterwards.
#include "desktop/tests/menu_clicks.h"
#include "desktop/tests/themed_window.h"

#include "core/a11y_check/accessibility_check.h"
#include "desktop/features/properties/object_actions.h"
#include "engine/editor/editor_controller.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/objects/placeholder.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace theme_readability_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::spinUntil;

namespace {

struct Deck : apptest::ThemedWindow {
    void typeKeys(const QString& text)
    {
        QCoreApplication::processEvents();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : window, text);
        QCoreApplication::processEvents();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, key, modifiers);
        QCoreApplication::processEvents();
    }
    // A title slide with its title and subtitle typed, then a slide with a
    // table of 3 x 4 whose every cell is typed into.
    TabEditor& made()
    {
        TabEditor& tab = newDeck(2);
        auto& text = engine::SlideTextEditing::of(tab.controller());
        tab.slides().goTo(tab.slides().slideIds()[0]);
        QCoreApplication::processEvents();
        const auto& first = tab.session().state().current();
        for (const auto& object : first.objectsUnder(*first.slides().front()))
            if (object->base().placeholder && text.editObject(object->id())) {
                typeKeys(QStringLiteral("Quarterly review"));
                text.close();
            }
        int typed = 0;
        const auto& now = tab.session().state().current();
        for (const auto& object : now.objectsUnder(*now.slides().front()))
            typed += object->text() && object->text()->plainText() == QStringLiteral("Quarterly review");
        EXPECT_EQ(typed, 2) << "the title and the subtitle typed";
        tab.slides().goTo(tab.slides().slideIds()[1]);
        EXPECT_TRUE(tab.objectActions()->insertTable(3, 4));
        const auto selected = tab.controller().selection().value().ids;
        const QString table = selected.empty() ? QString() : selected.front();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                if (text.editCell(table, row, column))
                    typeKeys(QStringLiteral("Cell %1.%2").arg(row).arg(column));
        text.close();
        return tab;
    }
    [[nodiscard]] static QStringList lowContrast(const TabEditor& tab)
    {
        QStringList out;
        for (const auto& issue : core::AccessibilityCheck::check(tab.session().state().current()).issues)
            if (issue.kind == core::A11yIssueKind::lowContrast)
                out << issue.toString() + u' ' + issue.text;
        return out;
    }
    void chooseTheme(TabEditor& tab, const QString& entry)
    {
        const auto before = tab.session().state().revision();
        apptest::chooseFromMenuBar(*window, QStringLiteral("Slide"), {QStringLiteral("Theme"), entry});
        spinUntil([&] { return tab.session().state().revision() != before; });
    }
};

} // namespace

TEST(ThemeReadability, ADarkThemeKeepsTypedTablesAndSubtitlesReadable)
{
    for (const bool throughItsFile : {false, true}) {
        SCOPED_TRACE(throughItsFile ? "saved as PPTX first" : "as made");
        Deck w;
        TabEditor& tab = w.made();
        ASSERT_TRUE(Deck::lowContrast(tab).isEmpty()) << Deck::lowContrast(tab).join(u';').toStdString();
        if (throughItsFile) {
            w.dialogs.nextSavePath = w.path(QStringLiteral("review.pptx"));
            w.press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            spinUntil([&] { return tab.session().path() && tab.session().status() == core::SaveStatus::clean; });
        }
        w.chooseTheme(tab, QStringLiteral("Editorial · Dark"));
        EXPECT_TRUE(Deck::lowContrast(tab).isEmpty()) << Deck::lowContrast(tab).join(u';').toStdString();
        // One step: Undo takes the theme and what kept the text readable together.
        w.press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(Deck::lowContrast(tab).isEmpty()) << "after undo: " << Deck::lowContrast(tab).join(u';').toStdString();
    }
}

} // namespace theme_readability_test
