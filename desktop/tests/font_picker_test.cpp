// The font picker: what the list holds for a search, the highlight and its keys,
// installed families arriving late and drawn in their own face, the button, and the
// check before a picked family is applied.
#include "desktop/features/fonts/font_picker_button.h"
#include "desktop/features/fonts/font_picker_panel.h"
#include "desktop/features/fonts/font_preview_cache.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "ox_kit/base/overlay_host.h"
#include "render/fonts/bundled_fonts.h"
#include <QApplication>
#include "render/fonts/face_renaming.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/system_fonts.h"
#include "ux_kit/fields/ux_text_field.h"
#include "ux_kit/popovers/ux_popover.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace font_picker_test {

using namespace pellavo::desktop;
using pellavo::render::SystemFontCatalog;
using pellavo::render::SystemFontFamily;
using apptest::spinUntil;
using Kind = FontPickerEntry::Kind;

namespace {

// The static holds the texts for the whole run, so the returned reference stays valid after the
// call.
const AppLocalizations& english()
{
    static const auto texts = appTextsOf(nullptr);
    return *texts;
}

// Each family gets a single regular face marked as having TrueType outlines and a Unicode map.
// Families keep the order given, and no font file is involved.
SystemFontCatalog catalogOf(const QStringList& names)
{
    SystemFontCatalog catalog;
    for (const QString& name : names) {
        SystemFontFamily family;
        family.name = name;
        pellavo::render::SystemFontFace face;
        face.family = name;
        face.trueTypeOutlines = true;
        face.unicodeCmap = true;
        family.faces.emplace(pellavo::render::FontFaceStyle::regular, face);
        catalog.families.push_back(family);
    }
    return catalog;
}

// Headings and status rows drop out, so tests can compare family names without counting the rows
// between them.
QStringList fontsOf(const std::vector<FontPickerEntry>& entries)
{
    QStringList names;
    for (const auto& entry : entries)
        if (entry.isFont())
            names << entry.text;
    return names;
}

// Writes the list as one line that shows the kind of each row: a heading gets "# ", a status row
// "! ", the rest no mark. A heading followed by a message reads "# On this computer | ! No fonts
// found on this computer."
QString describe(const std::vector<FontPickerEntry>& entries)
{
    QStringList parts;
    for (const auto& entry : entries)
        parts << (entry.kind == Kind::header ? "# " : entry.kind == Kind::status ? "! " : "") + entry.text;
    return parts.join(QStringLiteral(" | "));
}

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

// A copy of DejaVu Sans installed under a family name of its own; false without it.
bool install(const QString& folder, const QString& family)
{
    QFile in(kDejaVu);
    // The file name is fixed, so a second install into the same folder replaces the first family.
    QFile out(folder + QStringLiteral("/frobnitz.ttf"));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // The new name is written into the font data itself, because a scan of the folder reports the
    // family from there and not from the file name. The file is flushed and closed when out goes
    // out of scope on return.
    out.write(pellavo::render::renameFontFace(in.readAll(), family));
    return true;
}

// Counts the paints a widget receives while it lives.
struct PaintCounter : QObject {
    // Counting starts here, so paints before construction are not included. Destroying the counter
    // also takes the filter off the widget.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false passes the event on, so the widget still paints as usual while it is
        // being counted.
        return false;
    }
    int count = 0;
};

} // namespace

TEST(FontPickerList, SearchesTrimmedWithoutCaseAndQuotesWhatMatchesNothing)
{
    const SystemFontCatalog catalog = catalogOf({"Bar Sans", "DejaVu Sans Mono", "Zapfino"});
    const auto sans = FontPickerList::entries({.search = " Sans ", .hasService = true, .catalog = &catalog}, english());
    QStringList expected;
    // The expected names come from the bundled fonts themselves, so a font added to the bundle
    // does not break the test.
    for (const auto& family : pellavo::render::BundledFonts::all())
        if (family->name.contains(QStringLiteral("sans"), Qt::CaseInsensitive))
            expected << family->name;
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    // Without this check the test could pass with no built-in match at all.
    ASSERT_FALSE(expected.isEmpty());
    // Installed families follow the built-in ones instead of being sorted in among them; Zapfino
    // does not contain the search text.
    expected << "Bar Sans" << "DejaVu Sans Mono";
    EXPECT_EQ(fontsOf(sans), expected);
    EXPECT_EQ(sans.front().kind, Kind::header);

    // A service without a catalogue means that the scan is still running, so the list says both
    // that it is looking and that nothing matches yet. The quoted search text has lost its outer
    // spaces.
    const auto none = FontPickerList::entries({.search = "  Qux Grotesk ", .hasService = true}, english());
    EXPECT_EQ(describe(none), QStringLiteral("# On this computer | ! Looking for the fonts on this computer… | "
                                             "! No fonts matching “Qux Grotesk”."));
    // An index of -1 stands for no highlight, and moving from it stays at -1 because there is no
    // font row to land on.
    EXPECT_EQ(FontPickerList::defaultIndex(none, "Qux", std::nullopt), -1) << "Enter has nothing to choose";
    EXPECT_EQ(FontPickerList::move(none, -1, 1), -1);

    // An empty catalogue is a finished scan, unlike a null one. The failed flag then decides
    // between the message that reading went wrong and the one that nothing was found.
    const SystemFontCatalog empty;
    const auto failed = FontPickerList::entries({.hasService = true, .catalog = &empty, .failed = true}, english());
    EXPECT_TRUE(describe(failed).endsWith(QStringLiteral("# On this computer | ! Couldn't read the fonts on this computer.")));
    const auto nothing = FontPickerList::entries({.hasService = true, .catalog = &empty}, english());
    EXPECT_TRUE(describe(nothing).endsWith(QStringLiteral("# On this computer | ! No fonts found on this computer.")));
    const auto alone = FontPickerList::entries({.search = "zapf"}, english());
    EXPECT_EQ(describe(alone), QStringLiteral("! No fonts matching “zapf”.")) << "no service, no system section";
}

TEST(FontPickerList, HighlightsTheCurrentFamilyFirstAndWrapsOverFontRowsOnly)
{
    // Liberation Sans is bundled as well, so it appears twice in the list: once among the built-in
    // rows and once as installed.
    const SystemFontCatalog catalog = catalogOf({"Liberation Sans", "Zapfino"});
    const auto entries = FontPickerList::entries({.hasService = true, .catalog = &catalog}, english());
    // The current family is given in lower case and must still find its row.
    const int builtIn = FontPickerList::defaultIndex(entries, "", QStringLiteral("liberation sans"));
    ASSERT_GE(builtIn, 0);
    EXPECT_EQ(entries[size_t(builtIn)].text, QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(entries[size_t(builtIn)].builtIn) << "the built-in row, not the installed one";
    int ticked = 0;
    for (const auto& entry : entries)
        ticked += FontPickerList::isCurrent(entry, QStringLiteral("liberation sans")) ? 1 : 0;
    EXPECT_EQ(ticked, 2) << "both rows of the family are ticked";

    const int first = FontPickerList::defaultIndex(entries, "", std::nullopt);
    EXPECT_EQ(first, 1) << "the first font row, after the heading";
    const int last = int(entries.size()) - 1;
    EXPECT_EQ(entries[size_t(last)].text, QStringLiteral("Zapfino"));
    // One step down from the last row lands on index 1, because index 0 is a heading and cannot be
    // highlighted.
    EXPECT_EQ(FontPickerList::move(entries, last, 1), first) << "Down wraps past the headings";
    EXPECT_EQ(FontPickerList::move(entries, first, -1), last);
    // The first step up reaches the installed Liberation Sans; the second passes over the system
    // heading to the last built-in row.
    const int beforeSystem = FontPickerList::move(entries, last, -2);
    EXPECT_EQ(entries[size_t(beforeSystem)].builtIn ? 1 : 0, 1) << "Up from the system section skips its heading";

    const auto automatic =
        FontPickerList::entries({.automaticLabel = QStringLiteral("Automatic (Arial)")}, english());
    EXPECT_TRUE(automatic.front().automatic);
    // The automatic entry has no heading above it, so it is row 0. An empty family name stands for
    // it, while a missing one ticks nothing but still highlights the first row that can be chosen.
    EXPECT_EQ(FontPickerList::defaultIndex(automatic, "", std::nullopt), 0);
    EXPECT_TRUE(FontPickerList::isCurrent(automatic.front(), QString()));
    const auto typed =
        FontPickerList::entries({.search = "a", .automaticLabel = QStringLiteral("Automatic (Arial)")}, english());
    EXPECT_FALSE(typed.front().automatic) << "any search text removes the automatic entry";

    // Rows are 32 high, and the list scrolls no further than it must. Row 10 ends at 352, so a
    // view of 200 moves from 0 to 152. Row 2 begins at 64, above an offset of 200, so the view
    // goes back to 64. Row 7 spans 224 to 256, inside 100 to 300, and nothing moves.
    EXPECT_EQ(FontPickerList::revealOffset(10, 0, 200), 10 * 32 + 32 - 200);
    EXPECT_EQ(FontPickerList::revealOffset(2, 200, 200), 64);
    EXPECT_EQ(FontPickerList::revealOffset(7, 100, 200), 100);
}

// An installed family found while the panel is open joins below the built-in rows;
// the highlight stays on its row, and the family's row draws in its own face.
TEST(FontPickerPanel, AddsTheLateCatalogueAndPreviewsInstalledFamiliesInTheirFace)
{
    apptest::ensureGuiApp();
    QTemporaryDir dir;
    if (!install(dir.path(), QStringLiteral("Bar Frobnitz")))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    pellavo::render::FontRegistry registry;
    // The service works on the registry, so the registry is declared first and destroyed last. The
    // window comes after both, which means that its child panel is gone before the fonts it points
    // to.
    pellavo::render::SystemFonts fonts(registry, {dir.path()});
    QStringList chosen;
    QWidget window;
    auto* panel = new FontPickerPanel({.current = QStringLiteral("Caladea"),
                                       .fonts = &fonts,
                                       .onSelected = [&](const QString& family) { chosen << family; }},
                                      &window);
    window.resize(300, 440);
    panel->resize(300, 440);
    window.show();
    ASSERT_FALSE(fonts.catalog().has_value()) << "the scan runs in the background";
    // The index is kept for comparison after the scan. Late families are added below the built-in
    // rows, so the highlighted row must keep the same number.
    const int highlighted = panel->highlighted();
    ASSERT_GE(highlighted, 0);
    EXPECT_EQ(panel->entries()[size_t(highlighted)].text, QStringLiteral("Caladea"));
    EXPECT_EQ(panel->entries().back().text, QStringLiteral("Looking for the fonts on this computer…"));
    // Headings and status rows are pictures drawn once too: a registration drops the
    // interface face, and drawing their text again would reopen it.
    for (const char* key : {"font-heading", "font-status"}) {
        QWidget* text = panel->findChild<QWidget*>(QString::fromLatin1(key));
        ASSERT_NE(text, nullptr) << key;
        (void)text->grab();
        // The first grab may draw the text and fill the cache; from here on the count must stand
        // still.
        const int before = FontPreviewCache::shared().draws();
        (void)text->grab();
        EXPECT_EQ(FontPreviewCache::shared().draws(), before) << key;
    }

    // The scan's result reaches the panel through the event loop, so the test keeps it running
    // until the family is listed, for up to ten seconds.
    spinUntil([&] { return fontsOf(panel->entries()).contains(QStringLiteral("Bar Frobnitz")); }, 10000);
    EXPECT_EQ(panel->highlighted(), highlighted);
    EXPECT_EQ(panel->entries().back().text, QStringLiteral("Bar Frobnitz"));
    auto* row = qobject_cast<FontRow*>(panel->row(int(panel->entries().size()) - 1));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->objectName(), QStringLiteral("font-row:Bar Frobnitz"));
    // The last row may lie below the visible part of the list, so its face is requested directly.
    row->requestPreview();
    spinUntil([&] { return row->previewFamily().has_value(); }, 10000);
    // The preview face is registered under a prefixed name of its own, apart from the family name
    // shown in the row.
    EXPECT_EQ(*row->previewFamily(), QStringLiteral("Pellavo prévia Bar Frobnitz"));
    // Once its face has been drawn (in a frame with room for it), a row painted again
    // copies its picture instead of drawing the text.
    (void)row->grab();
    QTest::qWait(FontPreviewCache::kFrameMs + 4);
    (void)row->grab();
    // By now two grabs with a frame's wait between them have given the row time to draw in its new
    // face, so the next grab should be a plain copy.
    const int drawn = FontPreviewCache::shared().draws();
    (void)row->grab();
    EXPECT_EQ(FontPreviewCache::shared().draws(), drawn);
    EXPECT_FALSE(row->marked()) << "a TrueType face with no restrictions embeds";

    // Keys reach the list from the search field.
    panel->searchField()->setFocus();
    panel->setSearch(QStringLiteral("frobnitz"));
    ASSERT_EQ(fontsOf(panel->entries()), QStringList{QStringLiteral("Bar Frobnitz")});
    // A row in view asks for its face once: once the face is in, the list stays still.
    const auto found = std::find_if(panel->entries().begin(), panel->entries().end(),
                                    [](const FontPickerEntry& e) { return e.isFont(); });
    auto* shown = qobject_cast<FontRow*>(panel->row(int(found - panel->entries().begin())));
    ASSERT_NE(shown, nullptr);
    spinUntil([&] { return shown->previewFamily().has_value(); }, 10000);
    // Lets repaints caused by the arriving face die down, so that they are not counted below.
    QTest::qWait(4 * FontPreviewCache::kFrameMs);
    PaintCounter paints(shown);
    QTest::qWait(12 * FontPreviewCache::kFrameMs);
    EXPECT_EQ(paints.count, 0) << "the row keeps drawing itself";
    // No widget has the focus if the window was never made active, which depends on the platform;
    // the keys then go straight to the search field.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : panel->searchField();
    // With a single font row left, Down wraps round to that same row.
    QTest::keyClick(focus, Qt::Key_Down);
    EXPECT_EQ(panel->entries()[size_t(panel->highlighted())].text, QStringLiteral("Bar Frobnitz"));
    QTest::keyClick(focus, Qt::Key_Return);
    // The second Return must not report the family again.
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Bar Frobnitz")}) << "later choices are ignored";
}

// A family is chosen by a click on its row, released on it; the row under the
// pointer is lit until the pointer leaves.
TEST(FontPickerPanel, AClickOnARowChoosesItsFamilyAndTheRowUnderThePointerIsLit)
{
    apptest::ensureGuiApp();
    QStringList chosen;
    QWidget window;
    // Without a font service the panel has just its built-in families, so this test does not
    // depend on the fonts installed.
    auto* panel = new FontPickerPanel(
        {.current = QStringLiteral("Caladea"), .onSelected = [&](const QString& family) { chosen << family; }}, &window);
    window.resize(300, 440);
    panel->resize(300, 440);
    window.show();
    // Row visibility and the repaints checked below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A row in view that is neither the current family nor highlighted.
    FontRow* row = nullptr;
    QString family;
    for (int i = 0; i < int(panel->entries().size()) && !row; ++i) {
        const FontPickerEntry& entry = panel->entries()[size_t(i)];
        auto* candidate = qobject_cast<FontRow*>(panel->row(i));
        // Rows that are not font rows give a null candidate, so the null test has to come before
        // isVisible.
        if (entry.isFont() && i != panel->highlighted() && entry.text != QStringLiteral("Caladea") && candidate
            && candidate->isVisible()) {
            row = candidate;
            family = entry.text;
        }
    }
    ASSERT_NE(row, nullptr) << "no other family in view";
    const QPoint inside(40, row->height() / 2);
    // Samples the background near the row's corner. A grab paints the row afresh, so it shows the
    // current state even if the row never asked for a repaint.
    const auto paperAt = [&] { return row->grab().toImage().pixelColor(4, 2); };
    const QColor paper = paperAt();
    // Because a grab would hide a missing repaint request, the window's own repaint is checked
    // separately. The enter event is sent straight to the row, so the real pointer does not have
    // to move.
    EXPECT_TRUE(apptest::repaintsAfter(row, [&] {
        QEnterEvent enter(QPointF(inside), QPointF(row->mapTo(&window, inside)), QPointF(row->mapToGlobal(inside)));
        QCoreApplication::sendEvent(row, &enter);
    })) << "the window keeps the row unlit under the pointer";
    EXPECT_NE(paperAt(), paper) << "the row under the pointer is not lit";
    EXPECT_TRUE(apptest::repaintsAfter(row, [&] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
    })) << "the window keeps the row lit after the pointer left";
    EXPECT_EQ(paperAt(), paper) << "the row stays lit after the pointer left";

    // The press is on the row but the release is 20 pixels below it, which must cancel the choice.
    // The right click is inside the row and must not choose either.
    QTest::mousePress(row, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(inside.x(), row->height() + 20));
    QTest::mouseClick(row, Qt::RightButton, {}, inside);
    EXPECT_TRUE(chosen.isEmpty()) << "a release off the row or another button chose " << chosen.join(", ").toStdString();
    QTest::mouseClick(row, Qt::LeftButton, {}, inside);
    EXPECT_EQ(chosen, QStringList{family}) << "the clicked row's family";
}

// The search field keeps the focus while its arrows move through the rows: Tab from
// it finds no other stop in the panel, and never the scrolling list, which would
// show nothing.
TEST(FontPickerPanel, TabFromTheSearchFieldNeverStopsOnTheList)
{
    apptest::ensureGuiApp();
    QWidget window;
    auto* panel = new FontPickerPanel({.current = QStringLiteral("Caladea")}, &window);
    window.resize(300, 440);
    panel->resize(300, 440);
    window.show();
    // Keyboard focus moves between widgets only in an active window, so the Tab walk has to wait
    // for that.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The search field wraps a line edit, and the walk starts from that inner widget, which takes
    // the typing.
    QWidget* field = panel->searchField()->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    const apptest::TabRound round = apptest::walkTab(field, &window);
    EXPECT_TRUE(apptest::wentRoundThroughControls(round));
    EXPECT_FALSE(panel->list()->hasFocus());
}

TEST(FontPickerButton, WithoutACallbackIgnoresTapsAndDown)
{
    apptest::ensureGuiApp();
    QWidget window;
    window.resize(400, 300);
    auto* button = new FontPickerButton({.tooltip = QStringLiteral("Font"), .width = 132}, &window);
    window.show();
    EXPECT_EQ(button->shownText(), QString()) << "neither label nor value";
    EXPECT_EQ(button->width(), 132);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Down);
    // Gives a popover that was wrongly requested the chance to open before the test looks for one.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.findChild<pellavo::ux::UxPopoverRoute*>(), nullptr);

    QStringList picked;
    // Now that there is a callback, the same button must react to the keys it ignored above.
    button->setProps({.value = QStringLiteral("Caladea"),
                      .onChanged = [&](const QString& family) { picked << family; },
                      .automaticLabel = QStringLiteral("Automatic (Arial)")});
    EXPECT_EQ(button->shownText(), QStringLiteral("Caladea"));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Down);
    FontPickerPanel* panel = nullptr;
    // The list opens through the event loop, so the panel is looked up again and again until it
    // exists.
    spinUntil([&] { return (panel = window.findChild<FontPickerPanel*>()) != nullptr; }, 5000);
    ASSERT_TRUE(panel->entries().front().automatic);
    panel->choose(panel->entries().front());
    spinUntil([&] { return !picked.isEmpty(); }, 5000);
    EXPECT_EQ(picked, QStringList{QString()}) << "the automatic entry hands over the empty text";

    // A click opens the list too; a press let go off the button does not.
    const auto shownPanel = [&] {
        // A closed panel may still be among the window's children for a while, so finding one is
        // not enough: it must also be visible.
        for (FontPickerPanel* p : window.findChildren<FontPickerPanel*>())
            if (p->isVisible())
                return p;
        return static_cast<FontPickerPanel*>(nullptr);
    };
    // The earlier list has to be gone first, or it would be taken for one opened by the press
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownPanel() == nullptr; }, 5000)) << "the list stays open after a choice";
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, button->height() + 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(shownPanel(), nullptr) << "a press let go off the button opened the list";
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownPanel() != nullptr; }, 5000)) << "a click did not open the list";
}

TEST(EnsureFontAvailable, BuiltInFamiliesNeverToastAndAFailedLoadToastsOnce)
{
    apptest::ensureGuiApp();
    QWidget window;
    pellavo::ux::UxToastService toasts;
    // The font service is shared by the whole process, so it is cleared first to keep an earlier
    // test's service out of this one.
    setProcessSystemFonts(nullptr);
    EXPECT_TRUE(apptest::awaitFuture(ensureFontAvailable(&window, QStringLiteral("Carlito"), &toasts)));
    EXPECT_TRUE(apptest::awaitFuture(ensureFontAvailable(&window, QStringLiteral("Anything"), &toasts)))
        << "without a font service nothing more can be checked";
    // An empty family name is refused even without a service, and no toast is shown for it.
    EXPECT_FALSE(apptest::awaitFuture(ensureFontAvailable(&window, QString(), &toasts)));

    QTemporaryDir dir;
    pellavo::render::FontRegistry registry;
    // The folder is empty, so the service finds no installed family and just the bundled ones
    // remain available.
    pellavo::render::SystemFonts fonts(registry, {dir.path()});
    setProcessSystemFonts(&fonts);
    EXPECT_TRUE(apptest::awaitFuture(ensureFontAvailable(&window, QStringLiteral("liberation sans"), &toasts)));
    // This covers the four calls above, including the refused empty name.
    EXPECT_TRUE(toasts.toasts().empty());
    EXPECT_FALSE(apptest::awaitFuture(ensureFontAvailable(&window, QStringLiteral("Qux Grotesk"), &toasts)));
    // The service is a local object, so it is withdrawn before the ASSERT below, which can leave
    // the test early and would otherwise leave a dangling pointer for later tests.
    setProcessSystemFonts(nullptr);
    ASSERT_EQ(toasts.toasts().size(), 1u);
    EXPECT_EQ(toasts.toasts().front().message, QStringLiteral("Couldn't load the font Qux Grotesk."));
}

} // namespace font_picker_test
