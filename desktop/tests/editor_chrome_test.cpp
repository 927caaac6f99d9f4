// The editor chrome: the pane's width under the text scale and where it stands
// for the body's width.
#include "desktop/features/canvas_area/editor_chrome.h"

#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace editor_chrome_test {

using namespace pellavo::desktop;
using namespace editor_deck;

// The expected widths are 288 times the scale, with the scale held between 1 and 1.3: 1.5 gives
// 288 * 1.3 = 374.4, 0.8 gives 288, and 1.2 passes through as 345.6. A body of exactly 1100
// already has room for the pane beside it.
TEST(EditorChrome, PaneWidthFollowsTheTextScaleHeldToOneAndAThird)
{
    EXPECT_DOUBLE_EQ(EditorChrome::paneWidth(1.5), 374.4);
    EXPECT_DOUBLE_EQ(EditorChrome::paneWidth(0.8), 288);
    EXPECT_DOUBLE_EQ(EditorChrome::paneWidth(1.2), 345.6);
    EXPECT_FALSE(EditorChrome::paneBeside(1099));
    EXPECT_TRUE(EditorChrome::paneBeside(1100));
}

TEST(EditorChrome, ThePaneFloatsOverNarrowBodiesAndStandsBesideWideOnes)
{
    apptest::ensureGuiApp();
    // A fixed scale of 1 makes the pane 288 wide, the number subtracted below.
    TextScale::setSource([] { return 1.0; });
    DeckEditor editor(oneSlideDeck({box("a", pts(10, 10, 50, 50))}));
    pellavo::ux::UxToastService toasts;
    ObjectServices services{nullptr, nullptr, &toasts};
    ObjectActions actions{[](const QString&, const QByteArray&) {}, editor.controller, services};
    auto* scaffold = new QLabel(QStringLiteral("editor"));
    EditorChrome chrome({.actions = &actions,
                         .scaffold = scaffold,
                         .pane = [](QWidget* parent) { return new QLabel(QStringLiteral("pane"), parent); }});
    // The order crosses the limit in both directions, and the last width, 900, is the one the
    // checks after the loop start from.
    for (const auto& [width, floating] : {std::pair{1099, true}, {1100, false}, {1500, false}, {900, true}}) {
        chrome.resize(width, 700);
        chrome.show();
        QCoreApplication::processEvents();
        ASSERT_NE(chrome.paneBox(), nullptr);
        EXPECT_EQ(chrome.body()->width(), width);
        EXPECT_EQ(chrome.floating(), floating) << width;
        // A floating pane takes no width from the scaffold; one standing beside it does, so 1100
        // leaves 812.
        EXPECT_EQ(scaffold->width(), floating ? width : width - 288) << width;
    }
    services.rightPanelVisible.set(false);
    EXPECT_EQ(chrome.paneBox(), nullptr);
    EXPECT_EQ(scaffold->width(), 900);
    services.rightPanelVisible.set(true);
    // Hiding made paneBox null, so it is checked again before it is used.
    ASSERT_NE(chrome.paneBox(), nullptr);
    EXPECT_EQ(chrome.paneBox()->objectName(), QStringLiteral("properties-pane"));
    // The source is set through a static call and outlasts this test, so it is cleared for the
    // tests that follow.
    TextScale::setSource({});
}

} // namespace editor_chrome_test
