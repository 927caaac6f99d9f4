// The presentation service around the show engine: settings, the two-screen
// coordinator and the presenter, over fake windows and a fake port.
#include "desktop/features/presenter/desktop_presenter.h"
#include "desktop/features/presenter/presentation_settings.h"
#include "desktop/features/presenter/presentation_view.h"
#include "engine/stage/slide_stage.h"
#include "engine/stage/stage_clock.h"
#include "desktop/features/presenter_windows/audience_keys.h"
#include "desktop/features/presenter_windows/dual_screens.h"
#include "desktop/features/presenter_windows/fake_displays.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/presenter_fixture.h"
#include "engine/stage/audience_wire.h"
#include "engine/stage/presentation_session.h"
#include "model/tests/real_deck.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"
#include "ux_kit/window/ux_window_layout.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace presenter_service_test {

using namespace presenter_fixture;

using namespace pellavo;
using namespace pellavo::desktop;
using engine::AudienceDisplayMode;
using engine::AudienceDisplayPreference;
using engine::AudienceEvent;
using engine::PresentationDisplay;
using engine::PresentationIntent;
using Json = nlohmann::ordered_json;

// ---- settings ----

TEST(PresentationSettings, NothingStoredReadsTheDefaultsAndASaveReadsBack)
{
    apptest::ensureGuiApp();
    // Everything stays in memory, and the store outlives both settings objects below. The second
    // one can therefore only know the changed values from what was written to the store.
    ux::UxMemoryPrefsStorage store;
    PresentationSettings settings(store);
    const PresentationSettingsValues first = apptest::awaitFuture(settings.load());
    EXPECT_TRUE(first.showControls);
    EXPECT_TRUE(first.hidePointer);
    EXPECT_EQ(first.notesSize, NotesTextSize::medium);
    EXPECT_EQ(first.audienceDisplay.mode, AudienceDisplayMode::automatic);

    PresentationSettingsValues changed{false, true, NotesTextSize::huge,
                                       {AudienceDisplayMode::display, QStringLiteral("1:x"), QStringLiteral("Beamer")}};
    apptest::awaitFuture(settings.save(changed));
    // The saved values are visible at once through values(), without another load.
    EXPECT_EQ(settings.values().value(), changed);
    // The audience display is stored as one text of three lines: a word for the mode, the
    // display's id and its name. These words are on users' disks, so changing one would lose their
    // choice.
    EXPECT_EQ(*apptest::awaitFuture(store.getString(PresentationSettings::kAudienceDisplayKey)),
              QStringLiteral("monitor\n1:x\nBeamer"));
    EXPECT_EQ(*apptest::awaitFuture(store.getString(PresentationSettings::kControlsKey)), QStringLiteral("false"));
    PresentationSettings again(store);
    EXPECT_EQ(apptest::awaitFuture(again.load()), changed);

    // Anything but "false" is true; an unknown size is medium.
    apptest::awaitFuture(store.setString(PresentationSettings::kControlsKey, QStringLiteral("no")));
    apptest::awaitFuture(store.setString(PresentationSettings::kNotesSizeKey, QStringLiteral("giant")));
    // Loading again reads the store anew, so it picks up the two texts written past the settings
    // object.
    const PresentationSettingsValues odd = apptest::awaitFuture(again.load());
    EXPECT_TRUE(odd.showControls);
    EXPECT_EQ(odd.notesSize, NotesTextSize::medium);
}

TEST(PresentationSettings, AudienceDisplayTextsDecodeAndEncode)
{
    // Text as stored, and what it must decode to. Nothing here may fail: a text that does not fit
    // falls back to automatic with empty id and name.
    struct Case {
        std::optional<QString> text;
        AudienceDisplayMode mode;
        QString id, name;
    };
    // Only "monitor" followed by both an id and a name selects a display. An empty id, two lines
    // instead of three, or an unknown first word all give automatic; "uma" alone means this
    // screen.
    const Case cases[] = {
        {std::nullopt, AudienceDisplayMode::automatic, {}, {}},
        {QString(), AudienceDisplayMode::automatic, {}, {}},
        {QStringLiteral("uma"), AudienceDisplayMode::thisScreen, {}, {}},
        {QStringLiteral("monitor\n\nSala"), AudienceDisplayMode::automatic, {}, {}},
        {QStringLiteral("monitor\n2:abc\nSala"), AudienceDisplayMode::display, QStringLiteral("2:abc"), QStringLiteral("Sala")},
        {QStringLiteral("monitor\n2:abc"), AudienceDisplayMode::automatic, {}, {}},
        {QStringLiteral("tela\n2\nSala"), AudienceDisplayMode::automatic, {}, {}},
    };
    for (const Case& c : cases) {
        const AudienceDisplayPreference p = decodeAudienceDisplay(c.text);
        EXPECT_EQ(p.mode, c.mode) << c.text.value_or("(none)").toStdString();
        EXPECT_EQ(p.displayId, c.id);
        EXPECT_EQ(p.displayName, c.name);
    }
    EXPECT_EQ(toString(AudienceDisplayPreference{}), QStringLiteral("AudienceDisplayPreference(auto)"));
    EXPECT_EQ(toString({AudienceDisplayMode::display, QStringLiteral("i"), QStringLiteral("n")}),
              QStringLiteral("AudienceDisplayPreference(monitor | i | n)"));
}

TEST(PresentationSettings, DisplayLabelsAndChoicesFollowTheSetUp)
{
    const auto texts = englishAppTexts();
    // An empty name becomes "Display" with the number passed in, and the size is in real pixels:
    // 1440 x 2 = 2880 and 900 x 2 = 1800.
    EXPECT_EQ(displayChoiceLabel(*texts, display("2", "", 0, 1440, 900, 2), 2), QStringLiteral("Display 2 (2880 × 1800)"));
    // A scale of 0 counts as 1, so the label does not read 0 × 0.
    EXPECT_EQ(displayChoiceLabel(*texts, display("2", "", 0, 1440, 900, 0), 2), QStringLiteral("Display 2 (1440 × 900)"));
    // The name is trimmed, and a fractional width is rounded: 1280.5 becomes 1281.
    EXPECT_EQ(displayChoiceLabel(*texts, display("2", " Beamer ", 0, 1280.5, 720, 1), 1),
              QStringLiteral("Beamer (1281 × 720)"));

    engine::DisplaySetup setup;
    setup.displays = {display("a", "Sala", 0, 1920, 1080), display("b", "Projetor", 1920, 1280, 720)};
    // Neither this id nor this name is connected, so the stored choice gets a row of its own. That
    // makes five: automatic, two displays, the disconnected one and this screen.
    const AudienceDisplayPreference gone{AudienceDisplayMode::display, QStringLiteral("z"), QStringLiteral("Old")};
    auto choices = audienceDisplayChoices(*texts, setup, gone);
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[0].second, QStringLiteral("Automatic"));
    EXPECT_EQ(choices[1].second, QStringLiteral("Sala (1920 × 1080)"));
    EXPECT_EQ(choices[2].first.displayId, QStringLiteral("b"));
    EXPECT_EQ(choices[3].second, QStringLiteral("Old (disconnected)"));
    EXPECT_EQ(choices[3].first.displayId, QStringLiteral("z"));
    EXPECT_EQ(choices[4].first.mode, AudienceDisplayMode::thisScreen);
    // A stored name matching one connected display picks it, and keeps the stored id.
    const AudienceDisplayPreference byName{AudienceDisplayMode::display, QStringLiteral("z"), QStringLiteral("Projetor")};
    // No disconnected row this time, because the name finds the projector. Its row carries the
    // stored id "z" and not the connected "b", so it still matches the preference as saved.
    choices = audienceDisplayChoices(*texts, setup, byName);
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[2].first.displayId, QStringLiteral("z"));
}

// ---- the two-screen coordinator ----

TEST(DualScreens, StartTidiesOldCopiesAndTheMediaFolder)
{
    apptest::ensureGuiApp();
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The age is set through the file's modification time, which is what the tidying goes by.
    const auto write = [&](const QString& name, int minutesOld) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush(); // a later flush would stamp the file again
        ASSERT_TRUE(f.setFileTime(now.addSecs(-60 * minutesOld), QFileDevice::FileModificationTime));
    };
    // 59 and 61 minutes lie on either side of the one-hour limit. The third file is just as old as
    // the second but lacks the "palco-" prefix, and files without it are left alone.
    write(QStringLiteral("palco-young.pptx"), 59);
    write(QStringLiteral("palco-old.pptx"), 61);
    write(QStringLiteral("other-old.pptx"), 61);
    // The media folder goes whatever its age; this one has only just been made.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("media-play/1-a")));
    FakePort port;
    // Building the coordinator does the tidying, so the checks can follow without another call.
    DualScreens screens(port, dir.path(), {});
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("palco-young.pptx"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("palco-old.pptx"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("other-old.pptx"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("media-play"))));
}

TEST(DualScreens, DisplaysFollowThePortAndAFailingCallKeepsTheLast)
{
    apptest::ensureGuiApp();
    QTemporaryDir dir;
    FakePort port;
    port.setup.displays = {display("a", "Sala", 0, 1920, 1080, 1, true)};
    DualScreens screens(port, dir.path(), {});
    EXPECT_EQ(screens.displays().value().displays.size(), 1u);
    // The change is made on a copy, so port.setup still holds one display. The two seen after the
    // failure below can only be the remembered ones.
    engine::DisplaySetup two = port.setup;
    two.displays.push_back(display("b", "Projetor", 1920, 1280, 720));
    // Plays the platform announcing a new set-up; the coordinator must take it from the listener
    // without asking again.
    port.onDisplays(two);
    EXPECT_EQ(screens.displays().value().displays.size(), 2u);
    port.failDisplays = true;
    // The exception from the port stays inside refresh, which answers with the last set-up it
    // knew.
    EXPECT_EQ(screens.refresh().displays.size(), 2u);
}

TEST(DualScreens, TheLaunchCarriesTheConfigurationAndItsCleanupRemovesTheCopy)
{
    apptest::ensureGuiApp();
    QTemporaryDir dir;
    FakePort port;
    // The look is given as a function, and its three values turn up in the launch arguments below.
    DualScreens screens(port, dir.path(), [] {
        return AudienceLook{QStringLiteral("english"), QStringLiteral("dark"), QStringLiteral("inter")};
    });
    std::optional<engine::AudienceLaunch> answer;
    bool answered = false;
    // launchBuilder returns a function that takes the receiver of the launch. The flag tells a
    // receiver called with nothing apart from one that was never called, since the answer is empty
    // in both cases.
    screens.launchBuilder({}, 3, true, ox::OxTargetPlatform::linuxDesktop)([&](auto launch) {
        answered = true;
        answer = std::move(launch);
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(answer) << "no copy writer: no launch";

    screens.launchBuilder([](const QString&, auto done) { done(std::nullopt); }, 3, true,
                          ox::OxTargetPlatform::linuxDesktop)([&](auto launch) { answer = std::move(launch); });
    EXPECT_FALSE(answer) << "a writer that yields no path: no launch";

    // The copy lies in the coordinator's own folder under the "palco-" prefix, the same kind of
    // name that the start-up tidying looks for.
    const QString copy = dir.filePath(QStringLiteral("palco-1.pptx"));
    const StageCopyWriter writer = [&](const QString& folder, auto done) {
        EXPECT_EQ(folder, dir.path());
        QFile f(copy);
        (void)f.open(QIODevice::WriteOnly);
        done(copy);
    };
    // Differs from the calls above in two arguments, the false and the platform, so both can be
    // recognized in the result.
    screens.launchBuilder(writer, 3, false, ox::OxTargetPlatform::macOS)([&](auto launch) { answer = std::move(launch); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->slides, 3);
    std::vector<std::string> keys;
    // ordered_json keeps the order of insertion, so the comparison covers the order of the keys as
    // well as their names. The names are the agreement with the audience window and have to change
    // on both sides together.
    for (const auto& [key, value] : answer->arguments.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"idioma", "variante", "fonte", "copia", "slides", "esconderPonteiro",
                                              "plataforma", "medir", "substitutas"}));
    EXPECT_EQ(answer->arguments["idioma"], "english");
    EXPECT_EQ(answer->arguments["copia"], copy.toStdString());
    EXPECT_EQ(answer->arguments["esconderPonteiro"], false);
    EXPECT_EQ(answer->arguments["plataforma"], "macOS");
    EXPECT_EQ(answer->arguments["medir"], false);
    EXPECT_TRUE(answer->arguments["substitutas"].is_string());
    // Made again here, because the coordinator already removed any such folder when it was built.
    // The clean-up has to take it away along with the copy.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("media-play/x")));
    answer->cleanUp();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("media-play"))));
    answer->cleanUp(); // a missing copy is no failure
}

TEST(DualScreens, ThePresentMenuGainsTheAudienceChoicesOnlyWithTwoDisplays)
{
    apptest::ensureGuiApp();
    const auto texts = englishAppTexts();
    ux::UxMemoryPrefsStorage store;
    PresentationSettings settings(store);
    engine::DisplaySetup setup;
    setup.displays = {display("a", "Sala", 0, 1920, 1080, 1, true)};
    // With one display there are no entries at all, not even the divider, so the menu ends without
    // a stray line.
    EXPECT_TRUE(audienceMenuEntries(*texts, setup, settings).empty());

    setup.displays.push_back(display("b", "", 1920, 1280, 720, 2));
    auto entries = audienceMenuEntries(*texts, setup, settings);
    // The divider, automatic, one entry for each of the two displays, and presenting on one
    // screen.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_TRUE(entries[0].divider);
    EXPECT_EQ(entries[1].label, QStringLiteral("Audience: automatic"));
    EXPECT_TRUE(entries[1].checked);
    EXPECT_EQ(entries[2].label, QStringLiteral("Audience on Sala (1920 × 1080)"));
    // The unnamed display is called by its place in the list, 2, and its size is scaled: 1280 x 2
    // by 720 x 2.
    EXPECT_EQ(entries[3].label, QStringLiteral("Audience on Display 2 (2560 × 1440)"));
    EXPECT_EQ(entries[4].label, QStringLiteral("Present on one screen only"));
    EXPECT_FALSE(entries[3].checked);

    // Choosing saves in the background, so the test waits on the settings' value instead of
    // reading it right away.
    entries[3].choose();
    apptest::spinUntil([&] { return settings.values().value().audienceDisplay.mode == AudienceDisplayMode::display; });
    EXPECT_EQ(settings.values().value().audienceDisplay.displayId, QStringLiteral("b"));
    // The entries are a snapshot with their check marks fixed when built, so they are asked for
    // anew after each change.
    entries = audienceMenuEntries(*texts, setup, settings);
    EXPECT_FALSE(entries[1].checked);
    EXPECT_TRUE(entries[3].checked);

    // A stored display that is gone checks nothing, unless one connected display has its name.
    apptest::awaitFuture(settings.save({true, true, NotesTextSize::medium,
                                        {AudienceDisplayMode::display, QStringLiteral("z"), QStringLiteral("Sala")}}));
    entries = audienceMenuEntries(*texts, setup, settings);
    // The id "z" is not connected, but the name "Sala" is, so that display's entry takes the
    // check.
    EXPECT_TRUE(entries[2].checked);
    apptest::awaitFuture(settings.save({true, true, NotesTextSize::medium,
                                        {AudienceDisplayMode::display, QStringLiteral("z"), QStringLiteral("Old")}}));
    entries = audienceMenuEntries(*texts, setup, settings);
    // With neither id nor name found, not even automatic is checked: the menu does not pretend
    // that the user chose it.
    EXPECT_FALSE(entries[1].checked || entries[2].checked || entries[3].checked || entries[4].checked);
}

TEST(AudienceKeys, MessagesRebuildTheKeyWithItsKeypadAndPhase)
{
    // The keypad flag travels inside the logical key, and audienceKeyEvent has to split it off
    // again into plain Qt::Key_5 and keypad = true.
    const Json numpad5 = engine::AudienceMessages::key(audienceLogicalKey(Qt::Key_5, true), 0x5D, "down",
                                                       QStringLiteral("5"), false, false, false);
    const engine::PresentationKeyEvent e = audienceKeyEvent(numpad5);
    EXPECT_EQ(e.key, Qt::Key_5);
    EXPECT_TRUE(e.keypad);
    EXPECT_EQ(e.text, QStringLiteral("5"));
    // Off the keypad the logical key is just Qt's value, which for digits is the character code:
    // 57 for "9".
    EXPECT_EQ(audienceLogicalKey(Qt::Key_9, false), 57);
    // A release drops its text even though the message carries "b"; otherwise letting go of a key
    // could count as typing it.
    const engine::PresentationKeyEvent up =
        audienceKeyEvent(engine::AudienceMessages::key(Qt::Key_B, 0x05, "up", QStringLiteral("b"), false, false, false));
    EXPECT_EQ(up.phase, engine::EditorKeyPhase::up);
    EXPECT_TRUE(up.text.isEmpty());
    // X keycodes are evdev codes + 8: Escape, A, Right, keypad 5, keypad Enter.
    EXPECT_EQ(hidUsageOfXKeycode(9), 0x29);
    EXPECT_EQ(hidUsageOfXKeycode(38), 0x04);
    EXPECT_EQ(hidUsageOfXKeycode(114), 0x4F);
    EXPECT_EQ(hidUsageOfXKeycode(84), 0x5D);
    EXPECT_EQ(hidUsageOfXKeycode(104), 0x58);
    // 3 lies below the offset of 8 and 400 beyond the known keys. Both give 0, meaning no usage,
    // instead of reading outside a table.
    EXPECT_EQ(hidUsageOfXKeycode(3), 0);
    EXPECT_EQ(hidUsageOfXKeycode(400), 0);
}

// Every letter, digit and function key of a PC keyboard reaches the audience window
// as its own HID usage (the keyboard page: a = 0x04 onwards, 1 = 0x1E onwards,
// F1 = 0x3A onwards), from its X keycode (the Linux input code + 8).
TEST(AudienceKeys, EveryLetterDigitAndFunctionKeyIsItsOwnUsage)
{
    // Linux input codes of a..z, in the alphabet's order.
    const int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    // For "a", input code 30 gives keycode 38 and usage 0x04; for "z", 44 gives 52 and 0x1D.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(hidUsageOfXKeycode(uint32_t(letters[i] + 8)), 0x04 + i) << char('a' + i);
    // The input code of a digit is the digit plus 1: "1" is code 2, keycode 10, usage 0x1E, and
    // "9" is code 10, keycode 18, usage 0x26.
    for (int digit = 1; digit <= 9; ++digit)
        EXPECT_EQ(hidUsageOfXKeycode(uint32_t(digit + 1 + 8)), 0x1E + digit - 1) << digit;
    // Zero follows nine on the keyboard and in both numberings, so the formula of the loop does
    // not fit it.
    EXPECT_EQ(hidUsageOfXKeycode(11 + 8), 0x27) << 0;
    // F1 is input code 59, so keycode 67 and usage 0x3A; F10 ends the run at keycode 76 and usage
    // 0x43.
    for (int f = 1; f <= 10; ++f)
        EXPECT_EQ(hidUsageOfXKeycode(uint32_t(58 + f + 8)), 0x3A + f - 1) << "F" << f;
    // The input codes of F11 and F12 do not follow on from F10, although their usages do, so they
    // are checked one by one.
    EXPECT_EQ(hidUsageOfXKeycode(87 + 8), 0x44) << "F11";
    EXPECT_EQ(hidUsageOfXKeycode(88 + 8), 0x45) << "F12";
    // The input field holds the Linux code without the offset; the loop adds the 8.
    const struct {
        int input;
        int usage;
        const char* name;
    } keys[] = {
        {28, 0x28, "Enter"},   {57, 0x2C, "Space"}, {14, 0x2A, "Backspace"}, {15, 0x2B, "Tab"},
        {102, 0x4A, "Home"},   {107, 0x4D, "End"},  {104, 0x4B, "Page Up"},  {109, 0x4E, "Page Down"},
        {103, 0x52, "Up"},     {108, 0x51, "Down"}, {105, 0x50, "Left"},     {106, 0x4F, "Right"},
        {111, 0x4C, "Delete"}, {110, 0x49, "Insert"},
    };
    for (const auto& key : keys)
        EXPECT_EQ(hidUsageOfXKeycode(uint32_t(key.input + 8)), key.usage) << key.name;
}

// ---- the presenter ----

TEST_F(PresenterTest, OneShowAtATimeNoneForAnEmptyDeckAndEscapeTwiceEndsOnce)
{
    // An empty deck is refused before anything is taken: no run is published.
    EXPECT_EQ(start(deck(0)), nullptr);
    EXPECT_EQ(presenter.run().value(), nullptr);

    PresenterRun* run = start(deck(3));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(presenter.run().value(), run);
    EXPECT_TRUE(window.fullScreen);
    EXPECT_EQ(keepAwake.enables, 1);
    // The refusal must also leave the running show as it was, so the run is compared again
    // afterwards.
    EXPECT_EQ(start(deck(2)), nullptr) << "a second show while one runs";
    EXPECT_EQ(presenter.run().value(), run);

    run->session().handle(PresentationIntent::next);
    EXPECT_EQ(run->session().state().index, 1);
    int ends = 0;
    // Counts how often the session reports its end. The second end below must change nothing: one
    // report and one release of the keep-awake.
    run->session().onDone([&] { ++ends; });
    run->session().handle(PresentationIntent::end);
    run->session().handle(PresentationIntent::end);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(keepAwake.disables, 1);
    // The run is cleared and full screen left by the time handle() returns; no waiting is needed
    // before these checks.
    EXPECT_EQ(presenter.run().value(), nullptr);
    EXPECT_FALSE(window.fullScreen);
    settle();

    PresenterRun* next = start(deck(2));
    ASSERT_NE(next, nullptr);
    // A new show begins at its first slide, not where the last one had got to.
    EXPECT_EQ(next->session().state().index, 0);
    apptest::awaitFuture(presenter.stop());
    EXPECT_EQ(presenter.run().value(), nullptr);
    // The count runs over both shows, so 2 means one release for each.
    EXPECT_EQ(keepAwake.disables, 2);
    apptest::awaitFuture(presenter.stop()); // nothing running: at once
}

TEST_F(PresenterTest, AFailingSurfaceCloseStillReleasesKeepAwakeAndClearsTheRun)
{
    // Makes leaving full screen throw while the show ends. The error must not cut the rest of the
    // ending short, or the machine would be kept awake and no later show could start.
    window.failExit = true;
    PresenterRun* run = start(deck(2));
    ASSERT_NE(run, nullptr);
    run->session().handle(PresentationIntent::end);
    EXPECT_EQ(keepAwake.disables, 1);
    EXPECT_EQ(presenter.run().value(), nullptr);
    settle();
    // The presenter is usable again: a run left behind would make this return null, as a show
    // already running does.
    EXPECT_NE(start(deck(2)), nullptr);
}

TEST_F(PresenterTest, AClickOnASlideThatRefusesClicksAdvancesOnlyThroughAnOverlayOrCurtain)
{
    // The flag makes s1 refuse clicks; s2 and s3 take them.
    PresenterRun* run = start(deck(3, true));
    ASSERT_NE(run, nullptr);
    engine::PresentationSession& session = run->session();
    session.click();
    EXPECT_EQ(session.state().index, 0);
    session.handle(PresentationIntent::black);
    session.click(); // lifts the curtain
    // The first click was used up by the curtain. This one reaches the slide itself, which refuses
    // it, so the index stays 0.
    session.click();
    EXPECT_EQ(session.state().index, 0);
    session.handle(PresentationIntent::grid);
    // Here the click does move on, although s1 still refuses clicks of its own.
    session.click(); // with the grid open the click goes through as next
    EXPECT_EQ(session.state().index, 1);
    session.click(); // s2 takes clicks

    EXPECT_EQ(session.state().index, 2);
}

TEST_F(PresenterTest, AudienceClicksPointerAndKeysReachTheSession)
{
    // The second display has to be there before the start, because the show decides then whether
    // to open an audience window.
    port.setup.displays.push_back(display("b", "Projetor", 1920, 1280, 720));
    ShowRequest show;
    // Writes an empty file: the tests look only at whether the copy exists, not at what is in it.
    show.stageCopy = [](const QString& folder, auto done) {
        QFile f(folder + QStringLiteral("/palco-t.pptx"));
        (void)f.open(QIODevice::WriteOnly);
        done(f.fileName());
    };
    PresenterRun* run = start(deck(4), show);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(port.opened.size(), 1u);
    // The application is on "a", so the audience gets the other display.
    EXPECT_EQ(port.opened[0].first, QStringLiteral("b"));
    // Plays the audience window reporting that it is up with 4 slides, the number in the deck.
    // Only the keys and clicks after this come from a window in the dual state.
    port.onEvent(AudienceEvent{AudienceEvent::Kind::ready, Json::object(), 4});
    EXPECT_EQ(run->surface().status().value(), engine::DualStatus::dual);
    engine::PresentationSession& session = run->session();
    // Builds a key message as the audience window sends it and passes it through the same decoding
    // before the listener gets it, so the wire format is tested along with the reaction.
    const auto key = [&](int qtKey, const char* phase, const char* text, bool primary = false, bool keypad = false) {
        Json m = engine::AudienceMessages::key(audienceLogicalKey(qtKey, keypad), 0, phase, QString::fromUtf8(text),
                                               primary, false, false);
        port.onEvent(*engine::AudienceMessages::eventOf(m));
    };
    port.onEvent(*engine::AudienceMessages::eventOf(engine::AudienceMessages::click()));
    EXPECT_EQ(session.state().index, 1);
    // A held arrow goes on stepping: down takes index 1 to 2 and the repeat takes it to 3. The
    // release further down moves nothing.
    key(Qt::Key_Right, "down", "");
    key(Qt::Key_Right, "repeat", "");
    EXPECT_EQ(session.state().index, 3);
    key(Qt::Key_Right, "up", "");
    EXPECT_EQ(session.state().index, 3);
    // Unlike the arrows, B switches a state, so repeats while it is held would make the curtain
    // flicker.
    key(Qt::Key_B, "repeat", "b");
    EXPECT_EQ(session.state().curtain, engine::StageCurtain::none) << "a held B does not repeat";
    key(Qt::Key_5, "down", "5", true);
    EXPECT_TRUE(session.state().typed.isEmpty()) << "Control+5 is no digit";
    // Digits are collected until Enter and name the slide counting from 1: "2" and Enter lead to
    // index 1.
    key(Qt::Key_2, "down", "2", false, true);
    EXPECT_EQ(session.state().typed, QStringLiteral("2"));
    key(Qt::Key_Enter, "down", "\r", false, true);
    EXPECT_EQ(session.state().index, 1);

    // The pointer counts only with the laser on.
    port.onEvent(*engine::AudienceMessages::eventOf(engine::AudienceMessages::pointer(0.5, 0.25)));
    // The position is dropped, not kept for later: switching the laser on needs a new pointer
    // message before a dot appears.
    EXPECT_FALSE(session.state().pointer);
    session.handle(PresentationIntent::laser);
    port.onEvent(*engine::AudienceMessages::eventOf(engine::AudienceMessages::pointer(0.5, 0.25)));
    ASSERT_TRUE(session.state().pointer);
    EXPECT_DOUBLE_EQ(session.state().pointer->x(), 0.5);
    (void)presenter.stop();
    // The future from stop() is not awaited, so this also shows that the window is closed and the
    // copy removed before the call returns.
    EXPECT_EQ(port.closes, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("palco-t.pptx")))) << "the copy goes with the window";
    EXPECT_EQ(port.subscriptions, 1) << "the coordinator keeps the port's one subscription";
}

// ---- simulated displays ----

TEST(FakeDisplays, DescriptionsGiveSideBySideDisplaysOrNothingAtAll)
{
    // The first display is the primary one and holds the application. Each further one starts
    // where the one before it ends, so the second has x = 1920.
    const auto two = FakeDisplays::parse(QStringLiteral("1920x1080, 1280x720"));
    ASSERT_TRUE(two);
    ASSERT_EQ(two->displays.size(), 2u);
    EXPECT_EQ(two->displays[0].id, QStringLiteral("falso-1"));
    EXPECT_EQ(two->displays[0].name, QStringLiteral("falso-1"));
    EXPECT_EQ(two->displays[0].bounds, QRectF(0, 0, 1920, 1080));
    EXPECT_TRUE(two->displays[0].primary);
    EXPECT_EQ(two->app, QStringLiteral("falso-1"));
    EXPECT_EQ(two->displays[1].id, QStringLiteral("falso-2"));
    EXPECT_EQ(two->displays[1].bounds, QRectF(1920, 0, 1280, 720));
    EXPECT_FALSE(two->displays[1].primary);
    EXPECT_FALSE(two->displays[1].hz);

    // Blanks are allowed around each part; the rate after "@" and the name after ":" are optional,
    // as the first description shows.
    const auto named = FakeDisplays::parse(QStringLiteral(" 1280 x 800 @ 60 : Beamer "));
    ASSERT_TRUE(named);
    EXPECT_EQ(named->displays[0].name, QStringLiteral("Beamer"));
    EXPECT_EQ(named->displays[0].hz, 60.0);
    // One bad part spoils the whole description, even a comma with nothing after it. That way a
    // typing error does not quietly give fewer displays than were asked for.
    for (const char* bad : {"", "  ", "1920x1080,1280", "1920x1080,", "1x1080", "123456x10", "1920x1080@1000", "axb"})
        EXPECT_FALSE(FakeDisplays::parse(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(FakeDisplays::parse(std::nullopt));
}

TEST(FakeDisplays, PluggingAndUnpluggingReachTheSetUpAndTheShow)
{
    apptest::ensureGuiApp();
    FakePort channel;
    // The wrapper answers for the displays itself and passes the window calls on to the port
    // beneath, so the channel records what a simulated show really opens.
    FakeDisplaysPort port(channel, *FakeDisplays::parse(QStringLiteral("1920x1080:Sala,1280x720:Projetor")));
    QTemporaryDir dir;
    DualScreens screens(port, dir.path(), {});
    ASSERT_EQ(screens.displays().value().displays.size(), 2u);

    int told = 0;
    screens.displays().addListener([&] { ++told; });
    // An unknown id is answered with false and tells the listeners nothing.
    EXPECT_FALSE(port.removeDisplay(QStringLiteral("falso-9")));
    EXPECT_EQ(told, 0);

    // A show on the simulated pair opens the real window at the simulated bounds.
    FakeWindow window;
    engine::ManualStageClock clock;
    NoTimers timers;
    const model::Presentation document = deck(3);
    // The surface is made directly from the coordinator, without a presenter, so the test has to
    // open, close and dispose of it itself.
    auto surface = screens.surfaceFor(
        clock,
        [&](const QString& folder, auto done) {
            QFile f(folder + QStringLiteral("/palco-s.pptx"));
            (void)f.open(QIODevice::WriteOnly);
            done(f.fileName());
        },
        true, ox::OxTargetPlatform::linuxDesktop, {}, document, window, &timers);
    surface->open(std::nullopt);
    ASSERT_EQ(channel.opened.size(), 1u);
    EXPECT_EQ(channel.opened[0].first, QStringLiteral("falso-2"));
    // The display is simulated but the events still come from the channel underneath, and the
    // wrapper has to let them through.
    channel.onEvent(AudienceEvent{AudienceEvent::Kind::ready, Json::object(), 3});
    EXPECT_EQ(surface->status().value(), engine::DualStatus::dual);

    // Unplugging the audience's display falls back to one window and closes the audience.
    EXPECT_TRUE(port.removeDisplay(QStringLiteral("falso-2")));
    // One removal brings exactly one notice; the refused removal above added none.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(surface->status().value(), engine::DualStatus::fellBack);
    EXPECT_EQ(channel.closes, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("palco-s.pptx"))));
    // Closing after the fallback must also work, although the audience window is gone by then.
    // Disposal comes last.
    surface->close();
    surface->dispose();

    EXPECT_TRUE(port.removeDisplay(QStringLiteral("falso-1")));
    // With the last display removed there is no place left for the application, so the field is
    // empty instead of naming a display that is gone.
    EXPECT_FALSE(port.displays().app);
    const PresentationDisplay first = port.addDisplay(1280, 720);
    // With nothing left the numbering starts at 1 again, and the new display becomes primary and
    // takes the application.
    EXPECT_EQ(first.id, QStringLiteral("falso-1"));
    EXPECT_TRUE(first.primary);
    EXPECT_EQ(port.displays().app, QStringLiteral("falso-1"));
}

TEST(FakeDisplays, ANewDisplayTakesTheFirstFreeNumberAtTheRightEdge)
{
    FakePort channel;
    FakeDisplaysPort port(channel, *FakeDisplays::parse(QStringLiteral("1920x1080,1280x720")));
    ASSERT_TRUE(port.removeDisplay(QStringLiteral("falso-1")));
    // The application moves to the display that remains.
    EXPECT_EQ(port.displays().app, QStringLiteral("falso-2"));
    const PresentationDisplay added = port.addDisplay(1280, 720);
    // The freed number 1 is not given out again while falso-2 is still there: the new display
    // becomes falso-3.
    EXPECT_EQ(added.id, QStringLiteral("falso-3"));
    // The remaining display stays at x = 1920 and does not move into the gap, so the right edge is
    // 1920 + 1280 = 3200.
    EXPECT_EQ(added.bounds, QRectF(3200, 0, 1280, 720));
    EXPECT_FALSE(added.primary);
}

// ---- the full-screen view ----

TEST(PresentationView, StageFractionsAndTheFittedRectangle)
{
    // A view without a size gives an empty rectangle, not a division by zero.
    EXPECT_TRUE(engine::fitSlideRect(QSizeF(0, 0), 9144000, 5143500).isEmpty());
    // The full width of 1600 needs 1600 x 9 / 16 = 900 of height. The 300 left over are split into
    // two bands of 150.
    const QRectF fitted = engine::fitSlideRect(QSizeF(1600, 1200), 16, 9); // bands above and below
    EXPECT_EQ(fitted, QRectF(0, 150, 1600, 900));
    EXPECT_FALSE(stageFraction(QPointF(800, 100), fitted)) << "a pointer in a band is none";
    // The fraction is measured from the slide and not from the view: 400 / 1600 = 0.25 across and
    // (375 - 150) / 900 = 0.25 down.
    EXPECT_EQ(*stageFraction(QPointF(400, 375), fitted), QPointF(0.25, 0.25));
    EXPECT_FALSE(stageFraction(QPointF(0, 0), QRectF()));
}

TEST_F(PresenterTest, TheViewTakesShowKeysPassesTabAndShortcutsAndMovesTheGrid)
{
    // Ten slides fill the grid's rows of four with a short last row, which the check of Down and
    // End needs.
    PresenterRun* run = start(deck(10));
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(800, 450);
    engine::PresentationSession& session = run->session();
    // The last two arguments are auto-repeat and release. The answer says whether the view used
    // the key up; false leaves it to the rest of the window.
    EXPECT_TRUE(view.handleKey(Qt::Key_Right, Qt::NoModifier, {}, false, false));
    EXPECT_EQ(session.state().index, 1);
    EXPECT_TRUE(view.handleKey(Qt::Key_Right, Qt::NoModifier, {}, false, true)) << "a release is the view's";
    // A plain key without a meaning in the show is still used up, so it cannot set off something
    // behind the show.
    EXPECT_TRUE(view.handleKey(Qt::Key_K, Qt::NoModifier, QStringLiteral("k"), false, false));
    EXPECT_EQ(session.state().index, 1) << "K does nothing";
    // Tab and Control combinations are handed back, which keeps moving the focus and the
    // application's shortcuts working during a show.
    EXPECT_FALSE(view.handleKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), false, false));
    EXPECT_FALSE(view.handleKey(Qt::Key_Q, Qt::ControlModifier, QStringLiteral("\x11"), false, false));
    EXPECT_TRUE(view.handleKey(Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), false, false));
    EXPECT_EQ(session.state().typed, QStringLiteral("5"));
    // The typed 5 counts from 1, so Enter goes to index 4.
    EXPECT_TRUE(view.handleKey(Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), false, false));
    EXPECT_EQ(session.state().index, 4);

    session.handle(PresentationIntent::grid);
    ASSERT_EQ(session.state().overlay, engine::PresentationOverlay::grid);
    const int from = session.state().gridIndex;
    EXPECT_TRUE(view.handleKey(Qt::Key_Down, Qt::NoModifier, {}, false, false));
    // Down moves by a row of four cells and stops at the last cell: from 4 to 8, but from 7 to 9
    // and not 11.
    EXPECT_EQ(session.state().gridIndex, std::min(from + 4, 9));
    // Sent as auto-repeats, to show that a held arrow goes on moving through the grid.
    EXPECT_TRUE(view.handleKey(Qt::Key_Up, Qt::NoModifier, {}, true, false));
    EXPECT_TRUE(view.handleKey(Qt::Key_Up, Qt::NoModifier, {}, true, false));
    EXPECT_EQ(session.state().gridIndex, 0) << "clamped on the first row";
    EXPECT_TRUE(view.handleKey(Qt::Key_End, Qt::NoModifier, {}, false, false));
    EXPECT_EQ(session.state().gridIndex, 9);
    EXPECT_EQ(session.state().index, 4) << "grid keys move the cell only";
    (void)presenter.stop();
}

TEST_F(PresenterTest, TheViewHidesTheIdlePointerOnlyWhenTheSettingSaysSo)
{
    PresenterRun* run = start(deck(2));
    ASSERT_NE(run, nullptr);
    PresentationView view(*run, settings);
    view.resize(800, 450);
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    // The event is made by hand and sent straight to the view, so the test does not depend on
    // where the real pointer is.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_TRUE(view.controlsVisible());
    // The idle time is the view's own, with two seconds added for a slow machine.
    apptest::spinUntil([&] { return view.pointerIdle(); }, PresentationView::kIdleMs + 2000);
    EXPECT_FALSE(view.controlsVisible());
    EXPECT_EQ(view.cursor().shape(), Qt::BlankCursor);
    // A copy with one field changed, so that only the pointer setting can explain the difference
    // below.
    PresentationSettingsValues shown = settings.values().value();
    shown.hidePointer = false;
    apptest::awaitFuture(settings.save(shown));
    // The view reacts to the saved setting itself: the arrow is back before the mouse has moved
    // again.
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_FALSE(view.pointerIdle());
    (void)presenter.stop();
}

} // namespace presenter_service_test
