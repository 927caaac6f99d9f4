/*
 * Builds the credits, licences, release notes, feedback and shortcuts views over a real window and
 * checks what they show and call. Row callbacks and menu actions are called directly, and the
 * links and counts they produce are gathered in local lists, counters and a recording launcher.
 * Views that open as routes appear through the event loop, so the tests wait until they can be
 * found among the window's children. The window fixture closes dialogs left open before the window
 * itself goes.
 */
#include "desktop/app/info_dialogs.h"
#include "desktop/shared/app_links.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/licence_registry.h"
#include "render/fonts/bundled_fonts.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/forms/ux_list_row.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QFile>

#include <gtest/gtest.h>

namespace pellavo::desktop {
namespace {

using apptest::spinUntil;

// The base is constructed before the QWidget member, which matters because Qt allows a widget only
// once the application object exists.
struct Window : apptest::GuiFirst {
    Window()
    {
        window.resize(1100, 760);
        window.show();
    }
    // Closes what a test left open while the window still exists. Each round pops one dialog and
    // lets the event loop finish the closing. A route without a UxDialog, such as the shortcuts
    // help, is only given time, and the limit of five rounds keeps the loop from running for ever.
    ~Window()
    {
        for (int i = 0; i < 5 && window.findChild<ox::OverlayRoute*>(); ++i) {
            if (auto* dialog = window.findChild<ux::UxDialog*>())
                ux::uxPopRoute(dialog, std::nullopt);
            QCoreApplication::processEvents();
        }
    }
    QWidget window;
};

// Searches the whole tree below the widget, so nested labels are included, and the order follows
// the order in which children were added. Tests that compare complete lists depend on that order.
QStringList texts(const QWidget* in)
{
    QStringList out;
    for (const auto* text : in->findChildren<ox::KitText*>())
        out << text->props().text;
    return out;
}

class RecordingLauncher final : public LinkLauncher {
public:
    // Records the link before answering, so an attempt that is told to fail is listed too.
    bool open(const QString& link) override
    {
        opened << link;
        return works;
    }
    QStringList opened;
    bool works = true;
};

TEST(Credits, ListsTheLinkedPackagesTheFontsAndTheLicencesEachOpeningItsPage)
{
    Window w;
    QList<QUrl> opened;
    int licences = 0;
    CreditsList list([&](const QUrl& link) { opened << link; }, [&] { ++licences; }, &w.window);
    // Finds a row by its object name and runs its tap callback without mouse events. The names are
    // thus part of what the test fixes: renaming a row's key breaks it.
    auto tap = [&](const QString& key) {
        auto* row = list.findChild<ux::UxListRow*>(key);
        ASSERT_TRUE(row) << key.toStdString();
        row->rowProps().onTap();
    };
    tap(QStringLiteral("credits-icons"));
    tap(QStringLiteral("credits-libdeflate"));
    tap(QStringLiteral("credits-ecma-376"));
    EXPECT_EQ(opened, (QList<QUrl>{AppLinks::myIconsLicenseUri(), AppLinks::packagePage(QStringLiteral("libdeflate")),
                                   AppLinks::ecma376Uri()}));
    const auto& fonts = render::BundledFonts::all();
    ASSERT_FALSE(fonts.empty());
    for (const auto& family : fonts)
        tap(QStringLiteral("credits-font-") + family->name);
    tap(QStringLiteral("credits-slide-icons"));
    tap(QStringLiteral("credits-licenses"));
    // Font rows open the licences page and not a web link. Each family adds one call, and the
    // slide icons row and the licences row add two more: 3 families would give 5.
    EXPECT_EQ(licences, int(fonts.size()) + 2);
    auto* first = list.findChild<ux::UxListRow*>(QStringLiteral("credits-font-") + fonts.front()->name);
    EXPECT_EQ(first->rowProps().title, fonts.front()->name + QLatin1Char(' ') + fonts.front()->version
                                           + QStringLiteral(" — ") + fonts.front()->licenseName);
    EXPECT_TRUE(texts(&list).contains(QStringLiteral("Packages used")));
}

TEST(Credits, TheLicencesPageRegistersItsTextsOnceHoweverOftenItOpens)
{
    Window w;
    ox::LicenceRegistry& registry = ox::LicenceRegistry::instance();
    (void)showLicences(&w.window, registry);
    // Counted after the first opening has registered its texts; the second opening at the end must
    // leave the number unchanged.
    const int once = registry.sourceCount();
    ux::UxDialog* page = nullptr;
    spinUntil([&] { return (page = w.window.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    EXPECT_EQ(page->props().title, QStringLiteral("Licenses"));
    bool icons = false;
    std::optional<ox::LicenceEntry> pdf;
    const ox::LicenceReport report = registry.collect();
    for (const auto& entry : report.entries) {
        icons = icons || entry.packages.contains(QStringLiteral("lucide-static"));
        // Matches an entry that names this package alone; one shared with other packages would not
        // be taken.
        if (entry.packages == QStringList{QStringLiteral("QtPdf")})
            pdf = entry;
    }
    EXPECT_TRUE(icons);
    EXPECT_TRUE(report.failures.isEmpty()) << report.failures.join(u'\n').toStdString();
    // The PDF library's texts are Debian's copyright file of the package we link, whole.
    ASSERT_TRUE(pdf);
    QFile debian(QStringLiteral("/usr/share/doc/libqt6pdf6/copyright"));
    ASSERT_TRUE(debian.open(QIODevice::ReadOnly));
    // Joining the paragraphs with line breaks must give the file back exactly, so no line may be
    // trimmed, merged or dropped, blank ones included.
    EXPECT_EQ(pdf->paragraphs.join(u'\n'), QString::fromUtf8(debian.readAll()));
    EXPECT_TRUE(pdf->paragraphs.contains(QStringLiteral("License: BSD-3-clause")));
    EXPECT_TRUE(texts(page).contains(QStringLiteral("QtPdf")));
    // Closes the page first, so that the second call is a true reopening.
    ux::uxPopRoute(page, std::nullopt);
    (void)showLicences(&w.window, registry);
    EXPECT_EQ(registry.sourceCount(), once);
}

TEST(ReleaseNotesList, ShowsTheVersionsOfTheLanguageNewestFirstOrSaysThereAreNone)
{
    Window w;
    // The first version has notes in German only and the second in English. The list is shown in
    // English, so the German one must get no entry at all, not an empty heading.
    const auto versions = parseReleaseNotes(R"({"versions": [
      {"version": "0.2.0", "date": "2026-06-01", "notes": {"de": {"items": ["Nur Deutsch"]}}},
      {"version": "0.1.0", "date": "2026-12-01", "notes": {"en": {"items": ["First"]}}}]})");
    ReleaseNotesList list(versions, &w.window);
    EXPECT_FALSE(list.findChild<QWidget*>(QStringLiteral("release-notes-0.2.0")));
    auto* shown = list.findChild<QWidget*>(QStringLiteral("release-notes-0.1.0"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(texts(shown), (QStringList{"Version 0.1.0", "December 1, 2026", "•  First"}));

    // A path that does not exist must read as an empty list and not as an error; the view then
    // shows its single line of text.
    ReleaseNotesList none(readReleaseNotes(QStringLiteral(":/missing/release_notes.json")), &w.window);
    auto* empty = none.findChild<ox::KitText*>(QStringLiteral("release-notes-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->props().text, QStringLiteral("There are no release notes yet."));
}

TEST(Feedback, ReportWritesTheEncodedSubjectAndAMailThatFailsLeavesAToast)
{
    Window w;
    RecordingLauncher launcher;
    ux::UxToastService toasts;
    const MoreSectionActions actions = feedbackActions(&w.window, &launcher, &toasts);
    actions.report();
    actions.contact();
    const QString address = AppLinks::supportEmail();
    // Spaces in the subject must become %20, since a raw space is not allowed in a mailto link.
    // The expected text contains the program's version, so this line changes with each new
    // version.
    EXPECT_EQ(launcher.opened, (QStringList{QStringLiteral("mailto:") + address
                                                + QStringLiteral("?subject=Report%20an%20issue%20on%20version%200.5.0"),
                                            QStringLiteral("mailto:") + address}));
    EXPECT_TRUE(toasts.toasts().empty());
    launcher.works = false;
    actions.contact();
    // The two mails that opened left no toast, so the count of one belongs to the failed attempt
    // alone.
    ASSERT_EQ(toasts.toasts().size(), 1u);
    EXPECT_EQ(toasts.toasts().back().message,
              QStringLiteral("Couldn't open email. No email app opened. Write to ") + address + QLatin1Char('.'));

    actions.releaseNotes();
    ux::UxDialog* notes = nullptr;
    spinUntil([&] { return (notes = w.window.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    EXPECT_EQ(notes->props().title, QStringLiteral("Release notes"));
    // The notes must hold an entry for the current version, so raising the version without writing
    // its notes fails here.
    EXPECT_TRUE(notes->findChild<QWidget*>(QStringLiteral("release-notes-") + AppLinks::version()));
}

TEST(ShortcutsHelp, ShowsTheGivenSectionsAsAModalRouteOverTheScrim)
{
    Window w;
    std::vector<ux::UxShortcutsHelpSection> sections{
        {QStringLiteral("Files"), {{QStringLiteral("Open"), ux::UxActivator(ux::UxKeyCombo{.key = Qt::Key_O, .control = true})}}},
        {QStringLiteral("Edit"), {{QStringLiteral("Undo"), ux::UxActivator(ux::UxKeyCombo{.key = Qt::Key_Z, .control = true})}}}};
    (void)showShortcutsHelp(&w.window, sections);
    ux::UxShortcutsHelpContent* help = nullptr;
    spinUntil([&] { return (help = w.window.findChild<ux::UxShortcutsHelpContent*>()) != nullptr; }, 5000);
    EXPECT_EQ(help->shownSectionTitles(), (QStringList{"Files", "Edit"}));
    auto* route = w.window.findChild<ox::OverlayRoute*>();
    ASSERT_TRUE(route);
    EXPECT_EQ(route->props().kind, ox::OverlayRoute::Kind::modal);
    // An alpha above zero means that the scrim is really drawn over the window behind the help.
    EXPECT_GT(route->props().scrim.a, 0);
}

} // namespace
} // namespace pellavo::desktop
