/*
 * Opens the settings dialog over a real window, with settings kept in an in-memory store, and
 * follows edits from a control to the form's edited value and, once Update is pressed, to the
 * store. Leaving a section or closing the dialog with an unsaved edit must ask first, and a
 * refused write must leave the saved value alone. Many tests call a control's callback directly;
 * those about clicks, keys, focus of a list or drawing use real events and grabbed pixels. Changes
 * arrive through the event loop, so each step is followed by a settle or a wait before anything is
 * read.
 */
#include "desktop/app/document_settings.h"
#include "desktop/app/settings_dialog.h"
#include "desktop/features/presenter/presentation_settings.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/settings_support.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/fonts/ox_fonts.h"
#include "render/fonts/font_registry.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/settings/ux_settings_form_controller.h"
#include "ux_kit/settings/ux_settings_layout.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace pellavo::desktop {
namespace {

using apptest::RecordingStore;
using apptest::spinUntil;

// A window with the settings dialog open over it, on stores in memory.
struct OpenSettings : apptest::GuiFirst {
    // With slideshow set, the dialog also gets the presentation service and two displays, which
    // adds the slideshow section; without it the list has three sections.
    explicit OpenSettings(SettingsSectionId initial = SettingsSectionId::appearance, bool slideshow = false)
    {
        apptest::ensureGuiApp();
        window.resize(1100, 760);
        window.show();
        SettingsDialog::Services services{&appearance, &documents, &toasts,
                                          [] { return new MoreSection(MoreSectionActions{}); }};
        if (slideshow) {
            // Two screens side by side: the first is 1920 wide, so the second starts at x = 1920.
            // The second one's id and name come back word for word in the text the slideshow test
            // expects in the store.
            engine::DisplaySetup two;
            engine::PresentationDisplay room, beamer;
            room.id = QStringLiteral("0:0,0,1920x1080:a");
            room.name = QStringLiteral("Sala");
            room.bounds = QRectF(0, 0, 1920, 1080);
            beamer.id = QStringLiteral("1:1920,0,1280x720:b");
            beamer.name = QStringLiteral("Projetor");
            beamer.bounds = QRectF(1920, 0, 1280, 720);
            two.displays = {room, beamer};
            displays.set(two);
            presentation.setDisplays(&displays);
            services.presentation = &presentation;
        }
        opened = SettingsDialog::show(&window, services, initial);
        spinUntil([] { return SettingsDialog::current() && SettingsDialog::current()->isVisible(); }, 5000);
        dialog = SettingsDialog::current();
        // The forms load after the dialog is shown and have no edited value until then. Tests read
        // these two forms straight away, so both must be loaded here; the slideshow form is not
        // waited for.
        spinUntil([&] { return dialog->appearanceForm().editedValue() && dialog->filesForm().editedValue(); }, 5000);
        settle();
    }
    ~OpenSettings()
    {
        // The guard is taken off first, because with an edit left by the test the frame would ask
        // instead of closing. The wait matters too: a dialog still counted as open would make the
        // next one refuse to show.
        if (auto* frame = dialog ? ux::UxSettingsDialog::of(dialog) : nullptr) {
            frame->setPopGuard({});
            ux::uxPopRoute(frame, std::nullopt);
        }
        spinUntil([] { return SettingsDialog::openCount() == 0; }, 5000);
    }
    static void settle()
    {
        // One round is not always enough, since handling an event can post another; five rounds
        // let such chains run out.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Searches the dialog anew at each call and gives null when no widget has that name and type.
    // Tests use it again after a change instead of keeping a pointer that a rebuilt section would
    // leave dangling.
    template <class W = QWidget>
    W* named(const QString& name) const
    {
        return dialog->findChild<W*>(name);
    }
    ux::UxButton* updateButton() const { return named<ux::UxButton>(QStringLiteral("settings-update")); }
    ux::UxDialog* question()
    {
        ux::UxDialog* shown = nullptr;
        // The search result is assigned inside the condition, so the last one found is returned.
        // It stays null if no question appears within five seconds, which is why callers assert
        // it.
        spinUntil([&] { return (shown = window.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
        return shown;
    }

    // A QWidget needs the application object first, and members are built before the constructor's
    // body runs, so the call there would come too late for this one. Only the base class is built
    // earlier.
    QWidget window;
    // Declared before the settings built on it, so that it is destroyed after them.
    RecordingStore store;
    AppearanceSettings appearance{&store};
    DocumentSettings documents{&store};
    PresentationSettings presentation{store};
    engine::Notifier<engine::DisplaySetup> displays{engine::DisplaySetup{}};
    ux::UxToastService toasts;
    bool opened = false;
    // Not owned here. A test that closes the dialog itself must set this to null, because the
    // destructor reads through it.
    SettingsDialog* dialog = nullptr;
};

TEST(SettingsDialog, ASecondOpenDoesNothingAndTheSectionsAreListedInOrder)
{
    OpenSettings s;
    EXPECT_TRUE(s.opened);
    EXPECT_EQ(SettingsDialog::openCount(), 1);
    SettingsDialog::Services again{&s.appearance, &s.documents, &s.toasts, {}};
    // The dialog from the fixture is still open, so show() returns false and the requested files
    // section is not opened in a second one.
    EXPECT_FALSE(SettingsDialog::show(&s.window, again, SettingsSectionId::files));
    OpenSettings::settle();
    EXPECT_EQ(s.window.findChildren<SettingsDialog*>().size(), 1);
    QStringList ids;
    for (const auto& section : s.dialog->layoutView()->props().sections)
        ids << section.id + QLatin1Char('=') + section.label;
    // No presentation service was given, so the slideshow section is absent from the list.
    EXPECT_EQ(ids, (QStringList{"appearance=Appearance", "files=Files", "more=More"}));
    EXPECT_EQ(toString(SettingsSectionId::presentation), QStringLiteral("SettingsSectionId.presentation"));
}

TEST(SettingsDialog, TheSlideshowSectionEditsTheShowSettingsAndUpdateStoresThem)
{
    OpenSettings s(SettingsSectionId::presentation, true);
    QStringList ids;
    for (const auto& section : s.dialog->layoutView()->props().sections)
        ids << section.id;
    EXPECT_EQ(ids, (QStringList{"appearance", "files", "presentation", "more"}));
    // The fixture waits only for the appearance and files forms, so the controls of this section
    // can still be on their way.
    spinUntil([&] { return s.named(QStringLiteral("settings-presentation-controls")) != nullptr; }, 5000);
    auto* controls = s.named<ux::UxCheckbox>(QStringLiteral("settings-presentation-controls"));
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(controls->checkboxProps().value, true);
    ASSERT_NE(s.named<ux::UxCheckbox>(QStringLiteral("settings-presentation-pointer")), nullptr);
    auto* notes = s.named<ux::UxDropdown>(QStringLiteral("settings-presentation-notes"));
    ASSERT_NE(notes, nullptr);
    QStringList sizes;
    for (const auto& item : notes->dropdownProps().items)
        sizes << item.label;
    EXPECT_EQ(sizes, (QStringList{"Small", "Medium", "Large", "Extra large"}));
    auto* audience = s.named<ux::UxDropdown>(QStringLiteral("settings-presentation-audience"));
    ASSERT_NE(audience, nullptr);
    QStringList choices;
    for (const auto& item : audience->dropdownProps().items)
        choices << item.label;
    EXPECT_EQ(choices, (QStringList{"Automatic", "Sala (1920 × 1080)", "Projetor (1280 × 720)", "One screen only"}));
    // 0 is the value of "Automatic". The displays follow in order, so the 2 chosen below is the
    // second one, "Projetor".
    EXPECT_EQ(audience->dropdownProps().value, QVariant(0));

    controls->checkboxProps().onChanged(false);
    OpenSettings::settle();
    // Looked up again rather than taken from the pointer above, because the previous change may
    // have rebuilt the section's controls.
    s.named<ux::UxDropdown>(QStringLiteral("settings-presentation-notes"))->dropdownProps().onChanged(int(NotesTextSize::huge));
    OpenSettings::settle();
    s.named<ux::UxDropdown>(QStringLiteral("settings-presentation-audience"))->dropdownProps().onChanged(2);
    OpenSettings::settle();
    EXPECT_TRUE(s.store.values.empty()) << "nothing stored before Update";
    s.updateButton()->buttonProps().onPressed();
    spinUntil([&] { return s.dialog->presentationForm()->status() == ux::UxSettingsFormStatus::saved; }, 5000);
    EXPECT_EQ(s.store.values[PresentationSettings::kControlsKey], QStringLiteral("false"));
    EXPECT_EQ(s.store.values[PresentationSettings::kNotesSizeKey], QStringLiteral("huge"));
    // Choice 2 is not stored as a number: the text has three lines, the word "monitor", the
    // display's id and its name.
    EXPECT_EQ(s.store.values[PresentationSettings::kAudienceDisplayKey],
              QStringLiteral("monitor\n1:1920,0,1280x720:b\nProjetor"));
    EXPECT_EQ(s.presentation.values().value().notesSize, NotesTextSize::huge);
    OpenSettings::settle();
    // After the save the drop-down still shows 2, so the stored display is matched back to its
    // place in the list.
    EXPECT_EQ(s.named<ux::UxDropdown>(QStringLiteral("settings-presentation-audience"))->dropdownProps().value,
              QVariant(2));
}

TEST(SettingsDialog, LeavingAnEditedSectionAsksAndRefusingKeepsTheEdit)
{
    OpenSettings s(SettingsSectionId::files);
    // Absent preferences: autosave off, reopen on.
    EXPECT_EQ(s.dialog->filesForm().savedValue(), (DocumentSettingsValues{false, true}));
    auto* autosave = s.named<ux::UxCheckbox>(QStringLiteral("settings-autosave"));
    ASSERT_TRUE(autosave);
    EXPECT_FALSE(*autosave->checkboxProps().value);
    ASSERT_TRUE(s.updateButton());
    // A button without a handler is how Update looks when there is nothing to save; the handler
    // appears with the first edit.
    EXPECT_FALSE(s.updateButton()->buttonProps().onPressed);
    autosave->checkboxProps().onChanged(true);
    OpenSettings::settle();
    ASSERT_TRUE(s.updateButton());
    EXPECT_TRUE(s.updateButton()->buttonProps().onPressed);
    EXPECT_TRUE(s.store.writes.isEmpty()); // nothing is written before "Update"

    // With an edit pending this only raises the question; the section changes once it is answered.
    s.dialog->select(SettingsSectionId::more);
    ux::UxDialog* ask = s.question();
    ASSERT_TRUE(ask);
    // Button 0 leaves and drops the edit, button 1 stays. The tests rely on this order.
    ask->actionButtons()[1]->buttonProps().onPressed(); // keep editing
    // The first question has to be gone before the next select(), or question() would find the old
    // one and the test would press its buttons.
    spinUntil([&] { return s.window.findChild<ux::UxDialog*>() == nullptr; }, 5000);
    OpenSettings::settle();
    EXPECT_EQ(s.dialog->selected(), SettingsSectionId::files);
    EXPECT_EQ(s.dialog->filesForm().editedValue(), (DocumentSettingsValues{true, true}));

    s.dialog->select(SettingsSectionId::more);
    ask = s.question();
    ASSERT_TRUE(ask);
    ask->actionButtons()[0]->buttonProps().onPressed(); // leave
    spinUntil([&] { return s.dialog->selected() == SettingsSectionId::more; }, 5000);
    OpenSettings::settle();
    // Leaving puts the edited value back to the saved one, so autosave is off again although it
    // was switched on above.
    EXPECT_EQ(s.dialog->filesForm().editedValue(), (DocumentSettingsValues{false, true}));
    // The More section has nothing to save, so it shows no Update button at all, unlike the files
    // section, where the button is there without a handler.
    EXPECT_FALSE(s.updateButton());
    EXPECT_TRUE(s.named(QStringLiteral("settings-more-report")));
    EXPECT_TRUE(s.store.writes.isEmpty());
}

TEST(SettingsDialog, ClickingASectionInTheListShowsThatSection)
{
    OpenSettings s(SettingsSectionId::appearance, true);
    struct Case {
        SettingsSectionId id;
        const char* row;
    };
    // The dialog starts on appearance, so that one comes last: every click then has to change the
    // section, and none can pass by finding it already selected.
    const Case order[] = {{SettingsSectionId::files, "files"},
                          {SettingsSectionId::presentation, "presentation"},
                          {SettingsSectionId::more, "more"},
                          {SettingsSectionId::appearance, "appearance"}};
    for (const Case& c : order) {
        SCOPED_TRACE(c.row);
        auto* row = s.named(QStringLiteral("UxSettingsLayout ") + QLatin1String(c.row));
        ASSERT_TRUE(row);
        // A real click at the row's centre, so the row must take the mouse itself; calling
        // select() would not show that.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        // The checks below, after the settle, judge what the wait came to.
        (void)QTest::qWaitFor([&] { return s.dialog->selected() == c.id; }, 2000);
        OpenSettings::settle();
        EXPECT_EQ(toString(s.dialog->selected()), toString(c.id));
        EXPECT_EQ(s.dialog->layoutView()->props().selectedId, QLatin1String(c.row));
    }
}

// The More section's last line carries a flag of two regional indicators: drawn from
// the colour emoji face, not as two empty boxes in the interface face.
TEST(SettingsDialog, TheMadeInLineDrawsItsFlagInColour)
{
    // The font database can be asked only once the application object exists, and this happens
    // before the fixture is built.
    apptest::ensureGuiApp();
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
        GTEST_SKIP() << "no colour emoji face (scripts/dev installs it)";
    // The faces the program loads as it starts: the interface's and the built-in families.
    ox::OxFonts::ensureLoaded();
    (void)render::FontRegistry::shared().loadBundled();
    OpenSettings s(SettingsSectionId::more);
    auto* line = s.named<ox::KitText>(QStringLiteral("settings-more-made-in-brazil"));
    ASSERT_TRUE(line);
    ASSERT_TRUE(line->props().text.contains(QString::fromUtf8("\U0001F1E7\U0001F1F7")));
    const QImage shot = line->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int green = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Counts strongly coloured green pixels. Hue runs in degrees with pure green at 120,
            // so 91 to 149 is taken; saturation goes up to 255, and grey or black text, with 0, is
            // left out. Empty boxes in the text colour would therefore add nothing.
            green += c.hsvSaturation() > 120 && c.hsvHue() > 90 && c.hsvHue() < 150;
        }
    }
    EXPECT_GT(green, 20) << "the flag's green field";
}

TEST(SettingsDialog, ClosingWithAnEditAsksFirstAndEscapeTakesTheSameRoad)
{
    OpenSettings s(SettingsSectionId::files);
    s.named<ux::UxCheckbox>(QStringLiteral("settings-autosave"))->checkboxProps().onChanged(true);
    OpenSettings::settle();
    auto* frame = ux::UxSettingsDialog::of(s.dialog);
    ASSERT_TRUE(frame);
    // While an edit is pending the frame may not simply close; this is the guard that turns Escape
    // into a question.
    EXPECT_FALSE(frame->allowPop());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the frame, so the result does not depend on which widget has the focus.
    QCoreApplication::sendEvent(frame, &escape);
    ux::UxDialog* ask = s.question();
    ASSERT_TRUE(ask);
    ask->actionButtons()[1]->buttonProps().onPressed(); // keep editing
    spinUntil([&] { return s.window.findChild<ux::UxDialog*>() == nullptr; }, 5000);
    OpenSettings::settle();
    EXPECT_EQ(SettingsDialog::openCount(), 1);

    // The second way of closing must meet the same question, with the edit still there after the
    // first refusal.
    s.dialog->requestClose();
    ask = s.question();
    ASSERT_TRUE(ask);
    ask->actionButtons()[0]->buttonProps().onPressed(); // leave
    spinUntil([] { return SettingsDialog::openCount() == 0; }, 5000);
    EXPECT_TRUE(s.store.writes.isEmpty());
    // The dialog is closed, so the fixture's destructor must not look up its frame through the old
    // pointer.
    s.dialog = nullptr;
}

TEST(SettingsDialog, UpdateStoresTheFilesAndAFailedSaveChangesNothing)
{
    OpenSettings s(SettingsSectionId::files);
    s.named<ux::UxCheckbox>(QStringLiteral("settings-reopen"))->checkboxProps().onChanged(false);
    OpenSettings::settle();
    // From here the store turns writes down, so Update runs its whole course and fails at the last
    // step.
    s.store.refuse = true;
    s.updateButton()->buttonProps().onPressed();
    spinUntil([&] { return !s.toasts.toasts().empty(); }, 5000);
    EXPECT_EQ(s.toasts.toasts().back().message,
              QStringLiteral("Couldn't save the setting. Nothing changed. Try again; if it keeps happening, close and "
                             "reopen Pellavo."));
    // After the failure the saved value is still {false, true} while the edit {false, false} stays
    // in the form, so the person can press Update again without redoing it.
    EXPECT_EQ(s.dialog->filesForm().savedValue(), (DocumentSettingsValues{false, true}));
    EXPECT_EQ(s.dialog->filesForm().editedValue(), (DocumentSettingsValues{false, false}));
    EXPECT_TRUE(s.store.values.empty());

    s.store.refuse = false;
    OpenSettings::settle();
    // The same edit is sent again without touching the checkbox, which works only because the
    // failed save kept it.
    s.updateButton()->buttonProps().onPressed();
    spinUntil([&] { return s.dialog->filesForm().status() == ux::UxSettingsFormStatus::saved; }, 5000);
    EXPECT_EQ(s.store.values["desktop_reopen_last_tabs"], QStringLiteral("false"));
    EXPECT_EQ(s.documents.value(), (DocumentSettingsValues{false, false}));
    OpenSettings::settle();
    // Saved and edited values are equal again, so the button loses its handler.
    EXPECT_FALSE(s.updateButton()->buttonProps().onPressed);
}

TEST(SettingsDialog, AppearanceShowsTheGalleriesOfItsModeAndTheScheduledHours)
{
    OpenSettings s;
    auto& form = s.dialog->appearanceForm();
    auto setMode = [&](ox::OxThemeMode mode) {
        // The form hands over its current seeds and takes back the changed copy, so only the mode
        // differs and the other fields stay as loaded.
        form.update([mode](DesktopSeeds seeds) {
            seeds.themeMode = mode;
            return seeds;
        });
        OpenSettings::settle();
    };
    auto galleries = [&] {
        QStringList out;
        // Finds the galleries by the start of their object names, so the result lists just those
        // on show in the current mode.
        for (auto* g : s.dialog->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^settings-gallery-"))))
            out << g->objectName();
        return out;
    };
    setMode(ox::OxThemeMode::dark);
    EXPECT_EQ(galleries(), QStringList{"settings-gallery-dark"});
    setMode(ox::OxThemeMode::light);
    EXPECT_EQ(galleries(), QStringList{"settings-gallery-light"});
    setMode(ox::OxThemeMode::scheduled);
    // A schedule uses both brightnesses, so both galleries appear, light first.
    EXPECT_EQ(galleries(), (QStringList{"settings-gallery-light", "settings-gallery-dark"}));
    auto* theme = s.named<ux::UxFormRow>(QStringLiteral("settings-theme"));
    ASSERT_TRUE(theme);
    EXPECT_EQ(theme->rowProps().description,
              QStringLiteral("Automatically uses the light theme from 08:00 to 18:00, and the dark theme outside this period."));

    QWidget* light = s.named(QStringLiteral("settings-gallery-light"));
    const auto samples = light->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^settings-variant-")));
    // Eleven variants for each brightness; the next test counts 22 with both galleries shown.
    ASSERT_EQ(samples.size(), 11);
    for (QWidget* sample : samples)
        EXPECT_TRUE(sample->objectName().startsWith(QStringLiteral("settings-variant-light-")));
    EXPECT_TRUE(s.named(QStringLiteral("settings-variant-dark-abyss")));
}

// Each sample of the galleries is a miniature drawn in its own variant's colours:
// the card's surface, a muted side bar, a line of text, a muted line and an accent.
TEST(SettingsDialog, EachThemeSampleIsAMiniatureInItsVariantsColours)
{
    OpenSettings s;
    s.dialog->appearanceForm().update([](DesktopSeeds seeds) {
        // The scheduled mode is the one that shows both galleries at once, so a single pass covers
        // all 22 samples.
        seeds.themeMode = ox::OxThemeMode::scheduled;
        return seeds;
    });
    OpenSettings::settle();
    const auto samples = s.dialog->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^settings-variant-")));
    ASSERT_EQ(samples.size(), 22);
    int mutedApart = 0; // samples whose side bar is a colour of its own
    for (QWidget* sample : samples) {
        // "settings-variant-light-ocean" splits into four parts, with the brightness at index 2
        // and the variant at index 3. A variant name with a hyphen of its own would give five and
        // stop the test here.
        const QStringList name = sample->objectName().split(u'-');
        ASSERT_EQ(name.size(), 4) << sample->objectName().toStdString();
        const ox::OxBrightness brightness = name[2] == u"light" ? ox::OxBrightness::light : ox::OxBrightness::dark;
        const ox::OxThemePalette& palette =
            ox::OxThemeVariantPalettes::resolve(brightness, ox::oxThemeVariantFromString(name[3]));
        const QImage image = sample->grab().toImage();
        struct Spot {
            const char* what;
            // Counted from the sample's own corner, not the miniature's, which covers x 4 to 91
            // and y 4 to 55. The points are used as image pixels, so they hold at a device pixel
            // ratio of 1.
            QPoint at; // within the 88 x 52 miniature at (4, 4)
            ox::OxColor color;
        };
        const Spot spots[] = {
            {"the card", {60, 34}, palette.surface},        {"the side bar", {19, 30}, palette.surfaceMuted},
            {"the text line", {50, 16}, palette.foreground}, {"the muted line", {40, 27}, palette.textMuted},
            {"the accent", {40, 45}, palette.accent},
        };
        for (const Spot& spot : spots) {
            // Both colours are compared as #rrggbb names, so transparency plays no part and a
            // failure prints readable values.
            const QColor shown = QColor::fromRgb(image.pixel(spot.at));
            const QColor wanted = spot.color.toQColor();
            EXPECT_EQ(shown.name(), wanted.name()) << sample->objectName().toStdString() << ": " << spot.what;
        }
        // Where a variant's muted surface equals its card, the side bar check would pass even with
        // no bar drawn. At least one variant must tell them apart for that check to count.
        mutedApart += palette.surfaceMuted.toQColor().name() != palette.surface.toQColor().name();
    }
    EXPECT_GT(mutedApart, 0) << "no sample could tell its side bar from its card";
}

// A sample clicked, or with the keys on it Space or Enter, picks its variant for its
// brightness; a press let go off it picks nothing.
TEST(SettingsDialog, ASampleClickedOrPressedWithSpaceOrEnterPicksItsVariant)
{
    OpenSettings s;
    auto& form = s.dialog->appearanceForm();
    form.update([](DesktopSeeds seeds) {
        seeds.themeMode = ox::OxThemeMode::scheduled;
        return seeds;
    });
    OpenSettings::settle();
    const auto edited = [&] { return form.editedValue().value_or(DesktopSeeds{}); };
    const auto sample = [&](const char* name) { return s.named(QString::fromLatin1(name)); };
    QWidget* ocean = sample("settings-variant-light-ocean");
    ASSERT_TRUE(ocean);
    QTest::mousePress(ocean, Qt::LeftButton, {}, QPoint(10, 10));
    // Let go 40 pixels below the sample's lower edge, while the press was inside it.
    QTest::mouseRelease(ocean, Qt::LeftButton, {}, QPoint(10, ocean->height() + 40));
    OpenSettings::settle();
    EXPECT_NE(edited().lightThemeVariant, ox::OxThemeVariant::ocean) << "a press let go off the sample picked it";
    QTest::mouseClick(ocean, Qt::LeftButton, {}, QPoint(10, 10));
    OpenSettings::settle();
    EXPECT_EQ(edited().lightThemeVariant, ox::OxThemeVariant::ocean) << "clicked";
    struct Case {
        const char* sample;
        Qt::Key key;
        // Says which of the two picks, light or dark, the case changes and so which one is
        // compared.
        bool light;
        ox::OxThemeVariant variant;
    };
    for (const Case& c : {Case{"settings-variant-light-sage", Qt::Key_Space, true, ox::OxThemeVariant::sage},
                          Case{"settings-variant-dark-abyss", Qt::Key_Return, false, ox::OxThemeVariant::abyss}}) {
        QWidget* shown = sample(c.sample);
        ASSERT_TRUE(shown) << c.sample;
        // A letter key must do nothing. It also shows that the variant wasn't already picked, so
        // the change after Space or Enter comes from that key.
        QTest::keyClick(shown, Qt::Key_A);
        OpenSettings::settle();
        EXPECT_NE(c.light ? edited().lightThemeVariant : edited().darkThemeVariant, c.variant) << c.sample << ": a letter";
        // The sample is looked up again, because the settle above may have replaced the widget.
        QTest::keyClick(sample(c.sample), c.key);
        OpenSettings::settle();
        EXPECT_EQ(c.light ? edited().lightThemeVariant : edited().darkThemeVariant, c.variant) << c.sample;
    }
    // The dark variant was picked last, so the light pick must still be the sage chosen before it.
    EXPECT_EQ(edited().lightThemeVariant, ox::OxThemeVariant::sage) << "the dark pick keeps the light one";
}

// Each theme mode has a description of its own length; picking modes from the
// theme drop-down with the mouse leaves the drop-down where it was, as wide as it was.
TEST(SettingsDialog, TheThemeDropDownKeepsItsPlaceAndWidthWhateverModeIsPicked)
{
    OpenSettings s;
    // Reaches the drop-down through its row each time, and gives null when the row is missing or
    // its child is of another type.
    const auto themeBox = [&]() -> ux::UxDropdown* {
        auto* row = s.named<ux::UxFormRow>(QStringLiteral("settings-theme"));
        return row ? qobject_cast<ux::UxDropdown*>(row->child()) : nullptr;
    };
    // An ASSERT in here leaves only this lambda, not the test. The loop's own check of the edited
    // mode is what stops the test when a pick has failed.
    const auto pick = [&](ox::OxThemeMode mode) {
        ux::UxDropdown* box = themeBox();
        ASSERT_TRUE(box);
        QString label;
        // The menu's rows are matched by label, so the mode's number is first turned into the
        // label of its item.
        for (const auto& item : box->dropdownProps().items)
            if (item.value.toInt() == int(mode))
                label = item.label;
        ASSERT_FALSE(label.isEmpty());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
        spinUntil([&] { return box->menu() != nullptr; }, 2000);
        ASSERT_TRUE(box->menu()) << "the click opens the menu";
        ux::UxMenuEntryView* row = nullptr;
        for (auto* view : box->menu()->views())
            if (view->label() == label)
                row = view;
        ASSERT_TRUE(row) << label.toStdString();
        // The menu grows open; a press outside what it shows yet would close it.
        ux::UxMenuPanel* menu = box->menu();
        // Maps the row's rectangle into the menu's coordinates and waits until the menu holds all
        // of it, so the click at the row's centre lands inside.
        spinUntil([&] { return menu->rect().contains(QRect(row->mapTo(menu, QPoint(0, 0)), row->size())); }, 5000);
        QTest::mouseClick(row, Qt::LeftButton);
        OpenSettings::settle();
    };
    std::optional<QRect> first;
    QStringList descriptions;
    // "system" comes first and last: five picks of four modes, so the way back to the first
    // description is measured as well.
    for (ox::OxThemeMode mode : {ox::OxThemeMode::system, ox::OxThemeMode::dark, ox::OxThemeMode::light,
                                 ox::OxThemeMode::scheduled, ox::OxThemeMode::system}) {
        SCOPED_TRACE(int(mode));
        pick(mode);
        ASSERT_EQ(s.dialog->appearanceForm().editedValue()->themeMode, mode);
        ux::UxDropdown* box = themeBox();
        ASSERT_TRUE(box);
        // Measured in the dialog's coordinates, so a move of the row around the drop-down shows up
        // too, not just a move within the row.
        const QRect shown(box->mapTo(s.dialog, QPoint(0, 0)), box->size());
        if (!first)
            first = shown;
        EXPECT_EQ(shown, *first);
        descriptions << s.named<ux::UxFormRow>(QStringLiteral("settings-theme"))->rowProps().description.value_or(QString());
    }
    descriptions.removeDuplicates();
    // Five descriptions were collected, and the second "system" one drops out as a duplicate.
    // Fewer than four would mean two modes share a text, and the place test would have compared
    // less than it claims.
    EXPECT_EQ(descriptions.size(), 4) << "every mode describes itself";
}

// A form loading late while another section is shown (the slideshow's, the
// files') leaves that section as it is: the list a person just opened stays
// open under the pointer, and the entry clicked next is the one chosen.
TEST(SettingsDialog, AnotherSectionsFormLoadingLeavesAnOpenListOpen)
{
    struct Case {
        const char* name;
        SettingsSectionId shown;
        // Null means the section has no named row to go through, and the first drop-down found in
        // the dialog is used.
        const char* row;
        std::function<model::Future<void>(SettingsDialog&)> reload;
    };
    const Case cases[] = {
        {"files form under Appearance", SettingsSectionId::appearance, "settings-theme",
         [](SettingsDialog& d) { return d.filesForm().load(); }},
        {"slideshow form under Appearance", SettingsSectionId::appearance, "settings-language",
         [](SettingsDialog& d) { return d.presentationForm()->load(); }},
        {"appearance form under Slideshow", SettingsSectionId::presentation, nullptr,
         [](SettingsDialog& d) { return d.appearanceForm().load(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own dialog; the previous one is closed at the end of its round,
        // before this one is shown.
        OpenSettings s(c.shown, true);
        ASSERT_EQ(s.dialog->selected(), c.shown);
        // A QPointer turns null when its widget is destroyed, so a section built anew is noticed
        // here instead of leaving a dangling pointer.
        QPointer<ux::UxDropdown> box;
        if (c.row) {
            auto* row = s.named<ux::UxFormRow>(QString::fromLatin1(c.row));
            ASSERT_TRUE(row);
            box = row->findChild<ux::UxDropdown*>();
        } else {
            box = s.dialog->findChild<ux::UxDropdown*>();
        }
        ASSERT_TRUE(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
        spinUntil([&] { return box && box->menu() != nullptr; }, 2000);
        ASSERT_TRUE(box && box->menu()) << "the click opens the menu";
        QPointer<ux::UxMenuPanel> menu = box->menu();
        bool loaded = false;
        // The load is asked for only now, with the list already open, which puts its end at the
        // moment the test is about.
        c.reload(*s.dialog).whenDone(s.dialog, [&](const model::Future<void>&) { loaded = true; });
        spinUntil([&] { return loaded; }, 5000);
        ASSERT_TRUE(loaded);
        OpenSettings::settle();
        EXPECT_TRUE(box) << "the section was built again";
        // It must be the very same menu: one that was closed and opened again would have lost the
        // entry under the pointer.
        EXPECT_TRUE(menu && box && box->menu() == menu) << "the open list closed";
        // Closes the list before the dialog goes, so no open menu is carried into the next case.
        ux::UxContextMenu::closeAll();
        OpenSettings::settle();
    }
}

TEST(SettingsDialog, ChangingOnlyTheLanguageWritesOnlyTheLanguageOnUpdate)
{
    OpenSettings s;
    auto* row = s.named<ux::UxFormRow>(QStringLiteral("settings-language"));
    ASSERT_TRUE(row);
    auto* language = row->findChild<ux::UxDropdown*>();
    ASSERT_TRUE(language);
    language->dropdownProps().onChanged(int(AppLanguages::deutsch));
    OpenSettings::settle();
    EXPECT_TRUE(s.store.writes.isEmpty());
    // The live setting waits for Update just as the store does, so choosing a language alone does
    // not switch it yet.
    EXPECT_EQ(s.appearance.value().language, AppLanguages::english);
    s.updateButton()->buttonProps().onPressed();
    spinUntil([&] { return s.appearance.value().language == AppLanguages::deutsch; }, 5000);
    // The list of writes holds one key although the form also carries the theme mode and variants,
    // so unchanged values are not written along.
    EXPECT_EQ(s.store.writes, QStringList{"desktop_app_language"});
}

} // namespace
} // namespace pellavo::desktop
