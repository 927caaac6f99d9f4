// Links in slide text: the dialog that writes them, slide links followed inside the
// deck, and web links checked again and confirmed before the system opens them.
#include "desktop/features/text_edit/text_editing_binding.h"
#include "desktop/features/text_edit/text_link_dialog.h"

#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "engine/tests/editor_deck.h"
#include "ox_kit/base/overlay_host.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"

#include <gtest/gtest.h>

namespace text_links_test {

using namespace pellavo::desktop;
using namespace editor_deck;
using apptest::spinUntil;

namespace {

// Takes the place of the system's launcher, so no test opens a real browser or mail program. It
// notes every link before it answers, which means a link also appears in the list when the
// launcher is told to fail.
class RecordingLauncher final : public LinkLauncher {
public:
    bool open(const QString& link) override
    {
        opened << link;
        return answer;
    }
    QStringList opened;
    bool answer = true;
};

struct Window : apptest::GuiFirst {
    Window()
    {
        window.resize(1000, 700);
        window.show();
    }
    ~Window()
    {
        // Closes dialogs that a test left open, for example after a failed ASSERT. Each round pops
        // one dialog and then runs events so that its route can go away; the limit of five keeps a
        // route that never leaves from hanging the test run.
        for (int i = 0; i < 5 && window.findChild<pellavo::ox::OverlayRoute*>(); ++i) {
            if (auto* dialog = window.findChild<pellavo::ux::UxDialog*>())
                pellavo::ux::uxPopRoute(dialog, std::nullopt);
            QCoreApplication::processEvents();
        }
    }
    pellavo::ux::UxDialog* dialog()
    {
        pellavo::ux::UxDialog* found = nullptr;
        // The predicate stores what it finds, so the dialog that ended the wait is the one
        // returned. If none appears, found stays null.
        spinUntil([&] { return (found = window.findChild<pellavo::ux::UxDialog*>()) != nullptr; }, 5000);
        return found;
    }
    QStringList labels()
    {
        QStringList out;
        for (const auto& action : dialog()->props().actions)
            out << action.label;
        return out;
    }
    void press(const QString& label)
    {
        for (const auto& action : dialog()->props().actions)
            if (action.label == label) {
                // Returns right after the call, because the action may close the dialog whose
                // actions are being looped over.
                action.onPressed();
                return;
            }
        FAIL() << "no action " << qPrintable(label);
    }
    void closed()
    {
        spinUntil([&] { return window.findChild<pellavo::ux::UxDialog*>() == nullptr; }, 5000);
    }
    QWidget window;
};

} // namespace

TEST(TextLinkDialog, RemoveShowsOnlyForAnExistingLinkAndABadAddressWritesNothing)
{
    Window w;
    // An entry with a link means "set this link"; an entry without a value means "remove the
    // link". An empty list means the dialog wrote nothing.
    std::vector<std::optional<LinkAction>> written;
    const auto apply = [&](const std::optional<LinkAction>& link) { written.push_back(link); };
    auto fresh = showTextLinkDialog(&w.window, {std::nullopt, QStringLiteral("the\ntext"), apply});
    EXPECT_EQ(w.labels(), (QStringList{"Cancel", "Apply"}));
    auto* form = w.window.findChild<TextLinkForm*>();
    ASSERT_NE(form, nullptr);
    form->field()->controller()->setText(QStringLiteral("x@y/z"));
    w.press(QStringLiteral("Apply"));
    EXPECT_TRUE(form->error()) << "an at sign with a slash is user information";
    EXPECT_TRUE(written.empty());
    form->field()->controller()->setText(QStringLiteral("a.b/c"));
    // The text is set through the controller, so the change callback is called by hand to stand
    // for typing.
    form->field()->props().onChanged(QStringLiteral("a.b/c"));
    EXPECT_FALSE(form->error()) << "typing clears the error";
    w.press(QStringLiteral("Apply"));
    EXPECT_TRUE(apptest::awaitFuture(fresh));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::optional<LinkAction>(UrlLink{QStringLiteral("https://a.b/c")}));
    // Wait for the first dialog to go, or the lookups below could find it instead of the second
    // one.
    w.closed();

    auto existing =
        showTextLinkDialog(&w.window, {LinkAction(UrlLink{QStringLiteral("https://a.b")}), QString(), apply});
    EXPECT_EQ(w.labels(), (QStringList{"Remove link", "Cancel", "Apply"}));
    EXPECT_EQ(w.window.findChild<TextLinkForm*>()->field()->controller()->text(), QStringLiteral("https://a.b"));
    w.press(QStringLiteral("Remove link"));
    EXPECT_TRUE(apptest::awaitFuture(existing));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_FALSE(written[1].has_value());
}

TEST(TextEditingBinding, SlideLinksResolveInsideTheDeckOnly)
{
    const Presentation deck = editor_deck::deck({}, {});
    const auto s1 = std::optional<QString>(QStringLiteral("s1"));
    const auto s2 = std::optional<QString>(QStringLiteral("s2"));
    using R = RelativeSlide;
    // The deck holds s1 and then s2. An empty slide means the link leads nowhere: there is no
    // wrapping at either end, "next" needs a current slide, an unknown id is not replaced by
    // another slide, and a web link is not a slide link at all.
    const struct {
        std::optional<QString> current;
        LinkAction link;
        std::optional<QString> slide;
    } cases[] = {
        {s1, RelativeSlideLink{R::next}, s2},
        {s2, RelativeSlideLink{R::next}, std::nullopt},
        {s1, RelativeSlideLink{R::previous}, std::nullopt},
        {s2, RelativeSlideLink{R::previous}, s1},
        {s2, RelativeSlideLink{R::first}, s1},
        {s1, RelativeSlideLink{R::last}, s2},
        {std::nullopt, RelativeSlideLink{R::next}, std::nullopt},
        {s1, SlideLink{QStringLiteral("s2")}, s2},
        {s1, SlideLink{QStringLiteral("gone")}, std::nullopt},
        {s1, UrlLink{QStringLiteral("https://a.b")}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextEditingBinding::resolveSlideLink(deck, c.current, c.link), c.slide) << qPrintable(c.link.toString());
}

// With the deck's own editor: a next-slide link on the last slide and a link to a
// deleted slide go nowhere and open nothing.
TEST(TextEditingBinding, FollowsSlideLinksAndOpensOnlyCheckedConfirmedWebLinks)
{
    Window w;
    DeckEditor editor(editor_deck::deck({}, {}));
    RecordingLauncher launcher;
    QStringList visited;
    // The last slide, so "next" has no target while "first" has one.
    std::optional<QString> current = QStringLiteral("s2");
    TextEditingBinding binding([&] { return &w.window; }, editor.controller,
                               [&](const QString& id) { visited << id; }, &launcher, nullptr, nullptr,
                               [&] { return current; });
    binding.onLinkActivated(RelativeSlideLink{RelativeSlide::next});
    binding.onLinkActivated(SlideLink{QStringLiteral("deleted")});
    // Gives a dialog that would open with a delay the chance to appear before its absence is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(visited.isEmpty());
    EXPECT_EQ(w.window.findChild<pellavo::ux::UxDialog*>(), nullptr);
    binding.onLinkActivated(RelativeSlideLink{RelativeSlide::first});
    EXPECT_EQ(visited, QStringList{QStringLiteral("s1")});

    // Two schemes that are not accepted and an address with a space in its host. Each gets a
    // dialog that shows the address and offers only OK, so there is no way to go on, and the
    // future yields false.
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "https://a b.c"}) {
        auto answer = TextEditingBinding::openLink(&w.window, UrlLink{QString::fromLatin1(refused)}, &launcher);
        EXPECT_EQ(w.labels(), QStringList{QStringLiteral("OK")}) << refused;
        EXPECT_EQ(w.window.findChild<QWidget*>(QStringLiteral("link-address")) != nullptr, true);
        w.press(QStringLiteral("OK"));
        EXPECT_FALSE(apptest::awaitFuture(answer));
        w.closed();
    }
    auto cancelled = TextEditingBinding::openLink(&w.window, UrlLink{QStringLiteral("https://example.org/x")}, &launcher);
    w.press(QStringLiteral("Cancel"));
    EXPECT_FALSE(apptest::awaitFuture(cancelled));
    w.closed();
    auto confirmed = TextEditingBinding::openLink(&w.window, UrlLink{QStringLiteral("https://example.org/x")}, &launcher);
    w.press(QStringLiteral("Open"));
    EXPECT_TRUE(apptest::awaitFuture(confirmed));
    // One list covers all attempts so far: the three refused links and the cancelled one must have
    // left nothing, and the confirmed one exactly one entry.
    EXPECT_EQ(launcher.opened, QStringList{QStringLiteral("https://example.org/x")});
    w.closed();

    launcher.answer = false;
    auto failed = TextEditingBinding::openLink(&w.window, UrlLink{QStringLiteral("x@y.z")}, &launcher);
    w.press(QStringLiteral("Open"));
    EXPECT_FALSE(apptest::awaitFuture(failed));
    EXPECT_EQ(launcher.opened.last(), QStringLiteral("mailto:x@y.z"));
    spinUntil(
        [&] {
            // Looks through all dialogs, because the confirmation may still be closing when the
            // error message opens, and the first match could be the wrong one.
            for (auto* dialog : w.window.findChildren<pellavo::ux::UxDialog*>())
                if (dialog->props().message == std::optional<QString>(QStringLiteral("Could not open the link.")))
                    return true;
            return false;
        },
        5000);
}

TEST(TextEditingBinding, IsBusyWhileTheNotesCompose)
{
    apptest::ensureGuiApp();
    DeckEditor editor(editor_deck::deck({}, {}));
    // Declared before the binding, which receives its address and reads it for isBusy(), so it is
    // destroyed after the binding. The answer follows the value both when it is set and when it is
    // cleared.
    pellavo::engine::Notifier<bool> composing{false};
    TextEditingBinding binding(nullptr, editor.controller, nullptr, nullptr, &composing, nullptr, nullptr);
    EXPECT_FALSE(binding.isBusy());
    composing.set(true);
    EXPECT_TRUE(binding.isBusy());
    composing.set(false);
    EXPECT_FALSE(binding.isBusy());
}

} // namespace text_links_test
