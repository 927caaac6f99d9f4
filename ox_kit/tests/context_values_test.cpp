/*
 * Checks how values set on a widget reach the widgets below it, and when those widgets are told of
 * a change. A listening lookup subscribes the widget, and a test widget records the key of each
 * change event so that the tests can count them. The cases cover shadowing, clearing, a first
 * value after a failed lookup, moving a page into a window, separate types, the scope's own rule,
 * and overlay content.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/tests/kit_test_app.h"

#include <QLabel>
#include <QWidget>

#include <vector>

namespace context_values_test {

using namespace pellavo::ox;

struct Answer {
    int value = 0;
    bool operator==(const Answer&) const = default;
};

// Counts the ContextChanged events it receives.
class Listener : public QWidget {
public:
    using QWidget::QWidget;
    // Keys in order of arrival, so a test can check both how often the widget was told and about
    // which type.
    std::vector<std::type_index> changes;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == ContextChangedEvent::eventType()) {
            // The cast relies on the event type compared just above. The event is consumed here;
            // everything else goes on to QWidget.
            changes.push_back(static_cast<ContextChangedEvent*>(e)->key());
            return true;
        }
        return QWidget::event(e);
    }
};

class ContextValues : public ::testing::Test {
protected:
    // A QWidget needs the application object, so it is fetched before a test body builds any.
    void SetUp() override { pellavo::ox::testing::kitTestApp(); }
};

TEST_F(ContextValues, LookupsWalkUpAndListenersHearChangesByTheRule)
{
    // Parents are declared before their children throughout, so the children are destroyed first
    // and no parent tries to delete a widget on the stack.
    QWidget root;
    QWidget middle(&root);
    Listener listening(&middle);
    Listener quiet(&middle);
    EXPECT_EQ(findContextValue<Answer>(&listening, false), nullptr);

    setContextValue(&root, Answer{1});
    // Called without the second argument, the lookup listens; this is what subscribes the widget
    // to the changes counted below.
    ASSERT_NE(findContextValue<Answer>(&listening), nullptr);
    EXPECT_EQ(findContextValue<Answer>(&listening)->value, 1);
    EXPECT_EQ(contextValueOr(&quiet, Answer{7}, false).value, 1);

    setContextValue(&root, Answer{1});  // equal: nothing told
    EXPECT_TRUE(listening.changes.empty());
    setContextValue(&root, Answer{2});
    ASSERT_EQ(listening.changes.size(), 1u);
    EXPECT_EQ(listening.changes[0], std::type_index(typeid(Answer)));
    EXPECT_TRUE(quiet.changes.empty());  // read without listening

    // A value set nearer shadows the root's and tells who listened through it.
    setContextValue(&middle, Answer{3});
    EXPECT_EQ(listening.changes.size(), 2u);
    EXPECT_EQ(findContextValue<Answer>(&listening)->value, 3);
    setContextValue(&root, Answer{4});  // shadowed: not this listener's value
    EXPECT_EQ(listening.changes.size(), 2u);
    clearContextValue<Answer>(&middle);
    EXPECT_EQ(listening.changes.size(), 3u);
    // The 4 was set while the nearer 3 hid it, and shows once that one is cleared.
    EXPECT_EQ(findContextValue<Answer>(&listening)->value, 4);
}

TEST_F(ContextValues, AListenerThatFoundNothingHearsTheFirstValueAbove)
{
    QWidget root;
    QWidget middle(&root);
    Listener early(&middle);
    // A lookup that finds nothing still subscribes, which is why the value set next is heard.
    EXPECT_EQ(findContextValue<Answer>(&early), nullptr);
    setContextValue(&middle, Answer{1});
    ASSERT_EQ(early.changes.size(), 1u);
    clearContextValue<Answer>(&middle);
    // Losing the value counts as a change too, although nothing is left to find.
    EXPECT_EQ(early.changes.size(), 2u);
    EXPECT_EQ(findContextValue<Answer>(&early), nullptr);
    setContextValue(&root, Answer{2});  // the top widget this time
    EXPECT_EQ(early.changes.size(), 3u);
    EXPECT_EQ(findContextValue<Answer>(&early)->value, 2);
}

// A widget built in a parentless page that is put into a window afterwards hears
// the window's value, whether it was set before the move or after.
TEST_F(ContextValues, AListenerInAPageMovedIntoAWindowHearsTheWindowsValue)
{
    for (const bool valueFirst : {true, false}) {
        QWidget window;
        auto* page = new QWidget;
        Listener* early = new Listener(page);
        EXPECT_EQ(findContextValue<Answer>(early), nullptr);
        if (valueFirst) {
            setContextValue(&window, Answer{1});
        }
        // The window now owns the page and deletes it at the end of each round. When the value
        // came first, this move is the only thing that can tell the listener.
        page->setParent(&window);
        // A widget that is told looks again, as the kit's do.
        if (!early->changes.empty()) {
            findContextValue<Answer>(early);
        }
        if (!valueFirst) {
            setContextValue(&window, Answer{1});
        }
        ASSERT_FALSE(early->changes.empty()) << valueFirst;
        ASSERT_NE(findContextValue<Answer>(early), nullptr) << valueFirst;
        EXPECT_EQ(findContextValue<Answer>(early)->value, 1);
        // Counted from here because the two orders may have told the listener a different number
        // of times; what matters is exactly one more for the next value.
        const auto heard = early->changes.size();
        setContextValue(&window, Answer{2});
        EXPECT_EQ(early->changes.size(), heard + 1) << valueFirst;
    }
}

TEST_F(ContextValues, TypesAreSeparateKeys)
{
    QWidget root;
    Listener child(&root);
    setContextValue(&root, Answer{1});
    setContextValue(&root, ComponentOxScope{});
    (void)findContextValue<Answer>(&child);
    // The scale goes from 1.0 to 2.0, which the scope's rule does report, but the child has only
    // looked up Answer and so must hear nothing.
    setContextValue(&root, ComponentOxScope{nullptr, 2.0});
    EXPECT_TRUE(child.changes.empty());
}

TEST_F(ContextValues, ScopeDefaultsAndNotifiesOnScaleAlone)
{
    QWidget root;
    Listener child(&root);
    EXPECT_EQ(ComponentOxScope::maybeOf(&child), nullptr);
    // Refers to the static default scope, not to anything stored on the widgets, so setting a
    // scope later leaves it untouched.
    const auto& none = ComponentOxScope::of(&child);
    EXPECT_EQ(none.fontFamily, OxFontFamily::notoSans);
    EXPECT_EQ(none.iconRendering, OxIconRendering::raster);
    EXPECT_FALSE(none.smallIconVariants);
    EXPECT_EQ(none.scale, 1.0);

    ComponentOxScope scope;
    scope.scale = 1.13;
    scope.iconRendering = OxIconRendering::vector;
    setContextValue(&root, scope);
    EXPECT_EQ(child.changes.size(), 1u);  // it read the defaults: the first scope is news
    EXPECT_EQ(ComponentOxScope::of(&child).iconRendering, OxIconRendering::vector);
    // Only the scale differs from the scope already set (1.13 to 1.0); the icon rendering stays
    // vector, so the second event is due to the scale alone.
    scope.scale = 1.0;
    setContextValue(&root, scope);
    EXPECT_EQ(child.changes.size(), 2u);
    scope.smallIconVariants = true;
    setContextValue(&root, scope);
    EXPECT_EQ(child.changes.size(), 3u);

    // Covers the prefixed and the bare form, and the fallback for an empty text and for an unknown
    // name behind a valid prefix.
    const std::pair<const char*, OxFontFamily> names[] = {
        {"OxFontFamily.manrope", OxFontFamily::manrope}, {"manrope", OxFontFamily::manrope},
        {"ibmPlexSans", OxFontFamily::ibmPlexSans},      {"", OxFontFamily::notoSans},
        {"OxFontFamily.comicSans", OxFontFamily::notoSans},
    };
    for (const auto& [text, family] : names) {
        EXPECT_EQ(oxFontFamilyFromString(QString::fromUtf8(text)), family) << text;
    }
    EXPECT_EQ(textFormOf(OxFontFamily::ibmPlexSans), QStringLiteral("OxFontFamily.ibmPlexSans"));
}

TEST_F(ContextValues, OverlayEntriesSeeTheirWindowsValues)
{
    QWidget window;
    window.resize(300, 200);
    setContextValue(&window, Answer{9});
    auto* entry = new QLabel(QStringLiteral("entry"));
    OverlayHost::of(&window)->insertEntry(entry);
    auto* routeContent = new Listener;
    OverlayHost::of(&window)->push(new OverlayRoute(routeContent, {}));
    EXPECT_EQ(findContextValue<Answer>(entry)->value, 9);
    EXPECT_EQ(findContextValue<Answer>(routeContent)->value, 9);
    setContextValue(&window, Answer{10});
    // The content first looked the value up after being pushed, so the change from 9 to 10 is the
    // one event it has to hear.
    EXPECT_EQ(routeContent->changes.size(), 1u);
}

} // namespace context_values_test
