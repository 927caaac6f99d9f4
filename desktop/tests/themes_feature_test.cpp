// The theme features: the gallery tile, the theme picker, the new-presentation
// gallery, the background dialog and its change, the window's theme commands and
// the crowded-text watcher.
#include "core/app/editor_parts.h"
#include "core/themes/app_themes.h"
#include "core/themes/density_check.h"
#include "desktop/app/workspace_status_bar.h"
#include "render/fonts/missing_fonts.h"
#include "desktop/features/themes/background_change.h"
#include "desktop/features/themes/background_dialog.h"
#include "desktop/features/themes/density_watcher.h"
#include "desktop/features/themes/new_presentation_dialog.h"
#include "desktop/features/themes/theme_actions.h"
#include "desktop/features/themes/theme_card.h"
#include "desktop/features/themes/theme_gallery.h"
#include "core/themes/slide_preview.h"
#include "desktop/features/themes/theme_picker_dialog.h"
#include "desktop/l10n/window_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/tests/desktop_support.h"
#include "engine/editor/notifier.h"
#include "l10n/locale.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/tests/real_deck.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_localizations.h"
#include "ox_kit/base/kit_text.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace themes_feature_test {

using namespace pellavo;
using namespace pellavo::desktop;
namespace real = model::testing::real;
using apptest::spinUntil;

// The function-local static is built on the first call and shared by each later one, so the tests
// in this program load the themes a single time. The library is const, so a test can hand it to
// several dialogs without changing what the next test sees.
std::shared_ptr<const core::AppThemes> library()
{
    static const auto themes = core::AppThemes::create();
    return themes;
}

// A small library made here: two of the program's themes and the template of one of them.
std::shared_ptr<const core::AppThemes> twoThemes()
{
    // Only the index is replaced: any key other than biblioteca.json goes on to the program's own
    // reader, so the themes and the template are the real ones. The inner lambda holds `program`
    // by value because the outer lambda's local is gone once the library has been made. The index
    // order matters, since tests below expect papel as the first theme.
    static const auto themes = [] {
        const auto program = core::AppThemes::resourceReader();
        return std::make_shared<const core::AppThemes>(core::AppThemes::fromAssets([program](const QString& key) {
            if (key == QStringLiteral("biblioteca.json"))
                return std::optional<QString>(
                    QStringLiteral(R"({"temas": ["papel", "editorial"], "modelos": ["proposta"]})"));
            return program(key);
        }));
    }();
    return themes;
}

// 12192000 by 6858000 EMU is 16:9. At 914400 EMU to the inch that is 13.333 by 7.5 inches.
const model::SlideSize kWide{12192000, 6858000};

// The deck is built with the "en" texts. A test that needs a deck equal to what a theme command
// would produce in another language has to build its own.
model::Presentation papel(core::ThemeVariant variant, model::SlideSize size = kWide)
{
    return library()->newPresentation(QStringLiteral("en"), size, QStringLiteral("papel"), variant);
}

// The deck must hold its root and at least one slide: neither the lookup nor front() is guarded.
// The id is returned by value and so does not depend on the deck staying alive.
QString firstSlide(const model::Presentation& deck)
{
    return deck.find<model::DocumentRoot>(model::Presentation::rootId())->slideIds().front();
}

// A tab as the theme commands see it: its document and current slide.
struct ActiveDoc {
    // `state` is declared before `current` and is therefore ready when `current` is initialised.
    // The first slide is read from `state.current()` because `deck` has already been moved from.
    explicit ActiveDoc(model::Presentation deck) : state(std::move(deck)), current(firstSlide(state.current())) {}
    model::DocumentState state;
    engine::Notifier<std::optional<QString>> current;
};

// Two single taps are played with a pause between them. The first must reach onSelect alone and
// the second onActivate alone, which the two counters tell apart.
TEST(ThemeCard, SelectedShowsTheCheckAndTheAccentBorderAndATapSelectsBeforeItActivates)
{
    apptest::GuiFirst gui;
    QWidget host;
    const auto deck = papel(core::ThemeVariant::light);
    auto renderer = core::EditorParts::renderer();
    int selects = 0;
    int activations = 0;
    ThemeCard* card = nullptr;
    const auto props = [&](bool selected) {
        // The card's owner is played by onSelect: it copies the props, sets selected and hands
        // them back, so the second tap meets a selected card. The 80 W's make a title far too wide
        // for the card, which the line check at the end relies on.
        return ThemeCard::Props{.preview = deck,
                                .slideId = firstSlide(deck),
                                .renderer = renderer.get(),
                                .title = QString(80, u'W'),
                                .label = QStringLiteral("Papel, Light"),
                                .selected = selected,
                                .onSelect = [&] { ++selects; card->setCardProps([&] { auto p = card->cardProps(); p.selected = true; return p; }()); },
                                .onActivate = [&] { ++activations; }};
    };
    card = new ThemeCard(props(false), &host);
    host.show();
    EXPECT_FALSE(card->showsCheck());
    // The pair is the border's width and whether it is the accent one: 1 and false at rest, 2 and
    // true once selected.
    EXPECT_EQ(card->border(), (std::pair<double, bool>{1, false}));
    EXPECT_FALSE(card->subtitleText()->isVisible()) << "no subtitle, no second line";

    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(activations, 0) << "the first tap only selects";
    EXPECT_TRUE(card->showsCheck());
    // A click can leave the focus on the card, and focus could explain a strong border too.
    // Dropping it first leaves selection as the one reason for the border checked next.
    card->clearFocus();
    EXPECT_EQ(card->border(), (std::pair<double, bool>{2, true})) << "selected, even without focus";
    QTest::qWait(300); // past the double-tap interval
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(activations, 1) << "tapping the selected card activates it";
    EXPECT_EQ(selects, 1);

    // The title has the card's width less one inset on each side. Laid out at that width, the 80
    // letters must come back as a single line that ends in the ellipsis character, U+2026.
    const QStringList lines = card->titleText()->linesAt(ThemeCard::kWidth - 2 * ThemeCard::kInset);
    ASSERT_EQ(lines.size(), 1) << "a long title stays on one line";
    EXPECT_TRUE(lines.front().endsWith(QChar(0x2026)));
}

TEST(ThemePicker, ADarkPapelDeckOpensOnItsThemeUnchangedAndLightEnablesApply)
{
    apptest::GuiFirst gui;
    QWidget host;
    const model::Presentation deck = papel(core::ThemeVariant::dark);
    // The deck itself carries which library theme, variant and language it was made with. The
    // result is empty for a deck without such a reference, hence the check before the picker is
    // given it.
    const auto current = core::LibraryThemeRef::fromPresentation(deck);
    ASSERT_TRUE(current);
    ThemePickerContent picker(library(), current, kWide, &host);
    EXPECT_EQ(picker.variant(), core::ThemeVariant::dark);
    EXPECT_EQ(picker.theme(), QStringLiteral("papel"));
    // The picker opens on the deck's own theme and variant, so the choice equals what is already
    // there. In that state answer() is empty, which is also what turns Apply off.
    EXPECT_TRUE(picker.unchanged());
    EXPECT_FALSE(picker.answer()) << "Apply is disabled";
    ThemeCard* papelCard = nullptr;
    // Cards are recognised by object name, "picker-theme-" followed by the theme's id. The loop
    // finds the papel card and checks on the way that no other card carries a badge.
    for (ThemeCard* card : picker.cards()) {
        if (card->objectName() == QStringLiteral("picker-theme-papel"))
            papelCard = card;
        else
            EXPECT_FALSE(card->cardProps().badge) << card->objectName().toStdString();
    }
    ASSERT_TRUE(papelCard);
    EXPECT_TRUE(papelCard->cardProps().selected);
    EXPECT_EQ(papelCard->cardProps().badge, QStringLiteral("Current"));

    // The counter shows what is cached. With n cards, going to light adds n builds and going back
    // to dark adds none. `papelCard` is read again after the switch, so the picker must keep its
    // card widgets and change just their props.
    const int builds = picker.previewBuilds();
    picker.setVariant(core::ThemeVariant::light);
    EXPECT_FALSE(papelCard->cardProps().badge) << "the badge follows the variant";
    const auto answer = picker.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->themeId, QStringLiteral("papel"));
    EXPECT_EQ(answer->variant, core::ThemeVariant::light);
    EXPECT_EQ(picker.previewBuilds(), builds + int(picker.cards().size()));
    picker.setVariant(core::ThemeVariant::dark);
    EXPECT_EQ(picker.previewBuilds(), builds + int(picker.cards().size())) << "the dark previews are kept";
}

TEST(NewPresentationDialog, PreselectsTheSizeAndReusesPreviewsOfAVariantSeenBefore)
{
    apptest::GuiFirst gui;
    QWidget host;
    // `initial` is the slide size the gallery is opened with and `chosen` the one it must then
    // have selected.
    struct Case {
        const char* name;
        model::SlideSize initial;
        model::SlideSize chosen;
    };
    // The first two sizes are offered by the gallery and stay as they are. 10000000 by 5000000 is
    // 2:1, which matches no offered size, so the gallery falls back to 16:9.
    const Case cases[] = {
        {"4:3", {9144000, 6858000}, {9144000, 6858000}},
        {"16:9", kWide, kWide},
        {"another size", {10000000, 5000000}, kWide},
    };
    for (const Case& c : cases) {
        NewPresentationContent gallery(library(), c.initial, &host);
        EXPECT_EQ(gallery.size(), c.chosen) << c.name;
    }

    NewPresentationContent gallery(library(), kWide, &host);
    const auto filled = [&] { spinUntil([&] { return !gallery.filling(); }, 5000); };
    // This has to be checked before the event loop runs again. The constructor builds at most
    // kEagerCards previews, and the remaining ones arrive in later turns, which would raise the
    // count.
    EXPECT_EQ(gallery.previewBuilds(), int(std::min(gallery.cards().size(), NewPresentationContent::kEagerCards)))
        << "the first row at once";
    filled();
    // A card whose preview has not been built yet has an empty slide id, so a filled id is the
    // sign that its turn has come.
    for (ThemeCard* card : gallery.cards())
        EXPECT_FALSE(card->cardProps().slideId.isEmpty()) << "the rest came one per turn";
    EXPECT_EQ(gallery.theme(), QStringLiteral("papel"));
    EXPECT_EQ(gallery.variant(), core::ThemeVariant::light);
    const auto light = gallery.shownPreview(0);
    ASSERT_TRUE(light);
    // The count is taken after the light previews are complete. Taken earlier, light builds still
    // under way would be added to the dark ones and the sum below would not hold.
    const int builds = gallery.previewBuilds();
    gallery.setVariant(core::ThemeVariant::dark);
    filled();
    EXPECT_EQ(gallery.previewBuilds(), builds + int(gallery.cards().size())) << "every card in the dark variant";
    EXPECT_FALSE(gallery.shownPreview(0)->sameAs(*light));
    gallery.setVariant(core::ThemeVariant::light);
    // No waiting here: a variant seen before is shown in the same call, so nothing may be left to
    // fill when setVariant returns.
    EXPECT_FALSE(gallery.filling());
    EXPECT_EQ(gallery.previewBuilds(), builds + int(gallery.cards().size())) << "light again is not rebuilt";
    EXPECT_TRUE(gallery.shownPreview(0)->sameAs(*light)) << "the very same preview deck";

    const NewPresentationChoice choice = gallery.choice();
    EXPECT_EQ(choice, (NewPresentationChoice{QStringLiteral("papel"), std::nullopt, core::ThemeVariant::light, kWide}));
    // A template brings its own theme. On the templates tab the choice takes its theme id from the
    // template and not from the card chosen under themes, and going back to themes drops the
    // template id again.
    if (!library()->library().templates().empty()) {
        gallery.setTab(GalleryTab::templates);
        const auto& spec = library()->library().templates().front();
        const NewPresentationChoice fromTemplate = gallery.choice();
        EXPECT_EQ(fromTemplate.templateId, spec.id);
        EXPECT_EQ(fromTemplate.themeId, spec.themeId);
        gallery.setTab(GalleryTab::themes);
        EXPECT_FALSE(gallery.choice().templateId) << "back on themes, no template";
    }
}

// The card and the size a person picks in the gallery are its answer, and only the
// picked card shows as chosen.
TEST(NewPresentationDialog, TheCardAndSizePickedAreTheChoiceAndTheOnlyOnesShownChosen)
{
    apptest::GuiFirst gui;
    QWidget host;
    NewPresentationContent gallery(library(), kWide, &host);
    const auto& themes = library()->library().themes();
    ASSERT_GE(themes.size(), 2u);
    ASSERT_GE(gallery.cards().size(), 2u);
    // The titles of all selected cards are gathered into a list, so comparing it with a list of
    // one title fails both when no card is chosen and when an earlier one stays chosen. The cards
    // are asked for anew on each call, because changing the tab changes them.
    const auto chosenCards = [&] {
        QStringList out;
        for (ThemeCard* card : gallery.cards())
            if (card->cardProps().selected)
                out << card->cardProps().title;
        return out;
    };
    EXPECT_EQ(chosenCards(), QStringList{gallery.cards()[0]->cardProps().title});
    // Copied: a pick rebuilds the props the callback lives in.
    const auto pick = [](const std::function<void()>& call) { const std::function<void()> held = call; held(); };
    pick(gallery.cards()[1]->cardProps().onSelect);
    EXPECT_EQ(gallery.choice().themeId, themes[1].id) << "the second card picked";
    EXPECT_EQ(chosenCards(), QStringList{gallery.cards()[1]->cardProps().title});

    // The size control works with int values in a set: 1 stands for 4:3 and 2 for square, as the
    // checks below show.
    auto* sizes = gallery.findChild<ux::UxSegmentedControl<int>*>(QStringLiteral("gallery-size"));
    ASSERT_NE(sizes, nullptr);
    // onChanged is copied out of the props before it is called, for the same reason as with the
    // cards: the change it sets off may replace the props that hold it.
    pick([&] { const auto change = sizes->props().onChanged; change({1}); });
    EXPECT_EQ(gallery.choice().size, (model::SlideSize{9144000, 6858000})) << "4:3 picked";
    // The control does not just report the pick. The gallery has to write it back into the
    // control's props, or the old segment would still look chosen.
    EXPECT_EQ(sizes->props().selected, std::set<int>{1});
    pick([&] { const auto change = sizes->props().onChanged; change({2}); });
    EXPECT_EQ(gallery.choice().size.width, gallery.choice().size.height) << "square picked";
    EXPECT_EQ(gallery.choice().themeId, themes[1].id) << "a size keeps the card";

    const auto& templates = library()->library().templates();
    // Picking the second template needs two of them, so this part runs just when the library has
    // that many. It expects the template's own theme in place of the one picked on the themes tab.
    if (templates.size() >= 2) {
        gallery.setTab(GalleryTab::templates);
        ASSERT_GE(gallery.cards().size(), 2u);
        pick(gallery.cards()[1]->cardProps().onSelect);
        EXPECT_EQ(gallery.choice().templateId, std::optional<QString>(templates[1].id)) << "the second template";
        EXPECT_EQ(gallery.choice().themeId, templates[1].themeId);
        EXPECT_EQ(chosenCards(), QStringList{gallery.cards()[1]->cardProps().title});
    }
}

// Tab in the theme picker and the new-presentation gallery goes through the tabs,
// variants, cards and buttons and comes back round; the scrolling gallery takes no
// stop of its own, which would show nothing.
TEST(ThemeGalleries, TabVisitsTheCardsWithoutAnEmptyStop)
{
    apptest::GuiFirst gui;
    QWidget window;
    window.resize(1200, 800);
    window.show();
    // Tab moves the keyboard focus inside the active window only, so the walk must not begin
    // before the window has become active.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        const char* name;
        std::function<void()> show;
    };
    // The returned answers are dropped on purpose: this test looks at the dialog widget, which it
    // finds as a descendant of the window.
    const Case cases[] = {
        {"theme picker", [&] { (void)showThemePicker(&window, std::nullopt, kWide, library()); }},
        {"new presentation", [&] { (void)showNewPresentationDialog(&window, kWide, library()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        ux::UxDialog* dialog = nullptr;
        spinUntil([&] { return (dialog = window.findChild<ux::UxDialog*>()) != nullptr; });
        ASSERT_FALSE(dialog->actionButtons().empty());
        // The walk starts on the last action button, so the next Tab has to wrap to the start of
        // the dialog. That covers the way round as well as the stops in between.
        const apptest::TabRound round = apptest::walkTab(dialog->actionButtons().back(), dialog);
        EXPECT_TRUE(apptest::wentRoundThroughControls(round));
        EXPECT_TRUE(std::any_of(round.visited.begin(), round.visited.end(),
                                [](const QString& stop) { return stop.contains(QStringLiteral("ThemeCard")); }))
            << "the cards are stops";
        QTest::mouseClick(dialog->actionButtons().front(), Qt::LeftButton);
        // The old dialog must be gone before the next case begins. Otherwise the search there
        // would find it at once and walk the wrong dialog.
        spinUntil([&] { return window.findChild<ux::UxDialog*>() == nullptr; });
    }
}

TEST(BackgroundChange, OneOperationForTheOneSlideThatDiffers)
{
    const auto accent2 = model::ColorFill::make(model::ThemeColor::make(model::ThemeColorRole::accent2));
    // The deck has two slides on one layout: s1 without a background of its own and s2 already
    // filled with accent 2. That gives one slide to change and one to leave alone.
    const model::Presentation deck = real::unchecked(
        {real::root({"s1", "s2"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
         real::layout("l1", "m1"), real::slide("s1", "l1"),
         std::make_shared<model::Slide>(QStringLiteral("s2"), QStringLiteral("l1"), QString(), false, accent2)});
    // Of the four ids one leads to an operation. "l1" is a layout and "missing" names nothing, so
    // both are passed over, and s2 already has the fill. An id that is no slide is therefore no
    // error.
    const auto change = backgroundChange(deck, {"l1", "missing", "s1", "s2"}, accent2);
    ASSERT_TRUE(change);
    ASSERT_EQ(change->ops().size(), 1u);
    EXPECT_EQ(change->ops()[0].id, QStringLiteral("s1"));
    EXPECT_EQ(change->name().name, model::EditName::changeBackground);
    EXPECT_FALSE(backgroundChange(deck, {"s2"}, accent2)) << "every slide already has it";
    // A null fill means removing the slide's own background so that it shows its layout's again.
    // s1 has none to remove, which leaves one operation.
    const auto cleared = backgroundChange(deck, {"s1", "s2"}, nullptr);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->ops().size(), 1u) << "only s2 has its own background to remove";
}

TEST(BackgroundDialog, OpensOnTheSlidesOwnFillAndTheLayoutsButtonClearsIt)
{
    apptest::GuiFirst gui;
    QWidget host;
    const model::Presentation themed = papel(core::ThemeVariant::light);
    const QString slide = firstSlide(themed);
    {
        // The inner block ends this dialog before the second one is made over the same host.
        BackgroundContent dialog(themed, slide, &host);
        EXPECT_FALSE(dialog.fill());
        // An empty onPressed is how a button is switched off here, so the same test tells below
        // whether Reset can be used.
        EXPECT_FALSE(dialog.resetButton()->buttonProps().onPressed) << "nothing of its own to drop";
        for (const auto& s : dialog.sections().colors)
            EXPECT_FALSE(dialog.swatch(s.id)->props().selected);
        const auto& fromTheme = dialog.sections().fromTheme;
        // The ids count from 0 and the labels from 1: the first background has the id "tema0" and
        // reads "Theme background 1".
        for (size_t i = 0; i < fromTheme.size(); ++i) {
            EXPECT_EQ(fromTheme[i].id, QStringLiteral("tema%1").arg(i));
            EXPECT_EQ(fromTheme[i].label, QStringLiteral("Theme background %1").arg(i + 1));
        }
    }
    model::DocumentState state(themed);
    const auto accent2 = model::ColorFill::make(model::ThemeColor::make(model::ThemeColorRole::accent2));
    // The change is dereferenced unchecked because the slide has no fill of its own, as the first
    // dialog has just shown. For a slide that already had accent 2 there would be no change to
    // dereference.
    state.apply(*backgroundChange(themed, {slide}, accent2));
    BackgroundContent dialog(state.current(), slide, &host);
    ASSERT_TRUE(dialog.swatch(QStringLiteral("accent2")));
    EXPECT_TRUE(dialog.swatch(QStringLiteral("accent2"))->props().selected);
    EXPECT_EQ(dialog.swatch(QStringLiteral("accent2"))->props().semanticLabel, QStringLiteral("Accent 2"));
    ASSERT_TRUE(dialog.resetButton()->buttonProps().onPressed);
    // The preview deck is kept from before the reset, so that the comparison below can tell that
    // the reset produced a different one.
    const model::Presentation withFill = dialog.previewDeck();
    // The handler is called directly, since the host is never shown and there is nothing on screen
    // to click.
    dialog.resetButton()->buttonProps().onPressed();
    EXPECT_FALSE(dialog.fill());
    EXPECT_FALSE(dialog.swatch(QStringLiteral("accent2"))->props().selected);
    EXPECT_FALSE(dialog.resetButton()->buttonProps().onPressed);
    EXPECT_FALSE(dialog.previewDeck().sameAs(withFill)) << "the preview shows the layout's background";
    // The dialog works on a preview deck of its own. The document keeps its fill until somebody
    // applies the dialog's choice.
    EXPECT_TRUE(state.current().find<model::Slide>(slide)->background()) << "the document is untouched";
    dialog.allSlides()->checkboxProps().onChanged(true);
    EXPECT_TRUE(dialog.choice().applyToAll);
}

// An applied theme takes its names and sample texts in the language the window's
// texts speak, whether the window shows yet or not, and whatever its QLocale says.
TEST(ThemeActions, AnAppliedThemeSpeaksTheWindowsLanguage)
{
    apptest::GuiFirst gui;
    // An empty `section` means the expected name is not spelled out here but taken from the
    // library's texts for that language.
    struct Case {
        const char* language; // the window's interface language, none: no language reaches it
        bool shown;
        QString key;          // the text catalogue's key the theme was built with
        QString section;      // the name of its section layout
    };
    // The rows cover two kinds of Portuguese that must not be mixed up, a window that is not shown
    // yet, and a window no language was set on, which gets English. Having no window at all is a
    // different case, with "pt_BR" as its answer in the next test.
    const Case cases[] = {
        {"en", true, "en", "Section"},
        {"pt", true, "pt", QStringLiteral("Secção")},
        {"pt_BR", true, "pt_BR", QStringLiteral("Seção")},
        {"eo", true, "eo", {}},
        {"de", false, "de", {}},
        {nullptr, true, "en", "Section"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language ? c.language : "no language") + (c.shown ? "" : ", hidden"));
        QWidget window;
        if (c.language) {
            // As the application dresses its window.
            const QString tag = QString::fromLatin1(c.language);
            ox::setLocalizationsScope(&window, installWindowLocalizations(*l10n::Locale::fromTag(tag)));
            window.setLocale(QLocale(tag));
        }
        if (c.shown)
            window.show();
        ActiveDoc doc(papel(core::ThemeVariant::light));
        // The window, the library and the active document are handed over as functions, so the
        // actions ask for them when a command runs. The lambdas refer to `window` and `doc`, which
        // are declared earlier in the loop body and so outlive `actions`.
        ThemeActions actions(nullptr, [&] { return &window; }, [] { return library(); },
                             [&]() -> std::optional<ActiveThemeContext> { return ActiveThemeContext{&doc.state, &doc.current}; });
        ASSERT_TRUE(actions.applyTheme({QStringLiteral("editorial"), core::ThemeVariant::light, {}}));
        const model::Presentation& now = doc.state.current();
        const auto applied = core::LibraryThemeRef::fromPresentation(now);
        ASSERT_TRUE(applied);
        EXPECT_EQ(applied->themeId, QStringLiteral("editorial"));
        EXPECT_EQ(applied->locale, c.key);
        // textsFor also answers which catalogue it really used. Requiring that to be the key asked
        // for rules out a fallback, which would make the name checks below compare against another
        // language.
        const auto [texts, used] = library()->textsFor(c.key);
        ASSERT_EQ(used, c.key);
        const model::Master& master = *now.masters().front();
        EXPECT_EQ(now.themeOf(master)->name(), texts.themeName(QStringLiteral("editorial")));
        QString section;
        // The layout is found by its role, because its name is the very thing that changes with
        // the language.
        for (const auto& layout : now.layoutsOf(master))
            if (layout->role() == model::LayoutRole::section)
                section = layout->name();
        EXPECT_EQ(section, c.section.isEmpty() ? texts.layoutName(model::LayoutRole::section) : c.section);
    }
}

TEST(ThemeActions, ThemeAndBackgroundChangesAreOneStepAndNothingWhenEqual)
{
    apptest::GuiFirst gui;
    ActiveDoc doc(papel(core::ThemeVariant::dark));
    ThemeActions actions(nullptr, [] { return static_cast<QWidget*>(nullptr); }, [] { return library(); },
                         [&]() -> std::optional<ActiveThemeContext> { return ActiveThemeContext{&doc.state, &doc.current}; });
    EXPECT_EQ(actions.textLocale(), QStringLiteral("pt_BR")) << "without a window";
    const auto current = actions.currentTheme();
    ASSERT_TRUE(current);
    // The deck's own theme in the window's texts: nothing changes, nothing is recorded.
    const model::Presentation same = library()->newPresentation(QStringLiteral("pt_BR"), kWide, QStringLiteral("papel"),
                                                                core::ThemeVariant::dark);
    // This deck is made with the "pt_BR" texts, the language the actions use without a window.
    // papel() would not do: its English names would differ from the applied theme's, and applying
    // the same theme would count as a change.
    ActiveDoc own(same);
    ThemeActions ownActions(nullptr, [] { return static_cast<QWidget*>(nullptr); }, [] { return library(); },
                            [&]() -> std::optional<ActiveThemeContext> { return ActiveThemeContext{&own.state, &own.current}; });
    // The "de" passed along makes no difference: the texts still come in the language of the
    // actions, so the result equals the deck. Nothing is applied and no undo record appears.
    EXPECT_FALSE(ownActions.applyTheme({QStringLiteral("papel"), core::ThemeVariant::dark, QStringLiteral("de")}));
    EXPECT_FALSE(own.state.lastUndoRecord());
    // An id the library does not know is refused by a false answer and leaves the document alone.
    EXPECT_FALSE(ownActions.applyTheme({QStringLiteral("no-such-theme"), core::ThemeVariant::dark, {}}));

    EXPECT_TRUE(ownActions.applyTheme({QStringLiteral("papel"), core::ThemeVariant::light, {}}));
    ASSERT_TRUE(own.state.lastUndoRecord());
    EXPECT_EQ(own.state.lastUndoRecord()->name, model::EditName::applyTheme);
    // The list holds exactly one entry, which also proves that the two refused calls above
    // recorded nothing.
    EXPECT_EQ(own.state.history().undoList().size(), 1u) << "one step";
    EXPECT_EQ(ownActions.currentTheme()->variant, core::ThemeVariant::light);

    // Every slide's own background goes in one step.
    doc.state.apply(*backgroundChange(doc.state.current(), doc.state.current()
                                                                   .find<model::DocumentRoot>(model::Presentation::rootId())
                                                                   ->slideIds(),
                                          model::ColorFill::make(model::ThemeColor::make(model::ThemeColorRole::accent1))));
    // Giving all slides the accent 1 fill was itself a recorded step, so the count is taken after
    // it and the checks below compare against `steps`, not against zero.
    const size_t steps = doc.state.history().undoList().size();
    const QStringList all = doc.state.current().find<model::DocumentRoot>(model::Presentation::rootId())->slideIds();
    EXPECT_TRUE(actions.applyBackground(nullptr, all));
    EXPECT_EQ(doc.state.history().undoList().size(), steps + 1);
    for (const auto& slide : doc.state.current().slides())
        EXPECT_FALSE(slide->background());
    // A second removal finds no slide that differs, so it answers false and adds no empty step to
    // the history.
    EXPECT_FALSE(actions.applyBackground(nullptr, all)) << "nothing left to remove";
    EXPECT_EQ(doc.state.history().undoList().size(), steps + 1);
}

// Both boxes stand on s1 with equal frames, 2540000 by 635000 EMU or 200 by 50 points, so the
// shrink scale is what sets them apart. The scale is in thousandths of a percent: 62000 is 62% and
// 55000 is 55%. s2 has no boxes and serves as the slide with nothing to find.
model::Presentation crowdedDeck(int firstScale, int secondScale)
{
    const auto shrunk = [](int scale) {
        model::BodyProps props;
        props.autofit = model::Autofit{model::AutofitMode::shrinkText, scale, std::nullopt};
        return model::TextBody::plain(QStringLiteral("Hello"), model::makeRef<model::BodyProps>(props));
    };
    return real::unchecked({real::root({"s1", "s2"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                            real::layout("l1", "m1"), real::slide("s1", "l1", {"a", "b"}), real::slide("s2", "l1"),
                            real::shapeWith(QStringLiteral("a"), real::baseIn(QStringLiteral("s1"), model::EmuFrame(0, 0, 2540000, 635000)), shrunk(firstScale)),
                            real::shapeWith(QStringLiteral("b"), real::baseIn(QStringLiteral("s1"), model::EmuFrame(0, 0, 2540000, 635000)), shrunk(secondScale))});
}

TEST(DensityWatcher, ABurstOfChangesIsExaminedOnceAfterTheQuietTimeAndTheWorstBoxWins)
{
    apptest::GuiFirst gui;
    ox::KitClock clock;
    // In manual mode time passes just when the test calls advance(), so delays can be checked to
    // the millisecond without real waiting. The watcher keeps a pointer to the clock, as it does
    // to the document and the current slide, and all of them are declared before it so that they
    // outlive it.
    clock.setManual(true);
    model::DocumentState state(crowdedDeck(62000, 55000));
    engine::Notifier<std::optional<QString>> current(QStringLiteral("s1"));
    auto renderer = core::EditorParts::renderer();
    std::vector<std::optional<core::DenseText>> built;
    // The builder notes what it was asked to show and returns no widget, because the test is about
    // when it is called and with which finding.
    DensityWatcher watcher({.document = &state,
                            .currentSlide = &current,
                            .layouter = &renderer->layouter(),
                            .builder =
                                [&](QWidget*, const std::optional<core::DenseText>& finding) -> QWidget* {
                                    built.push_back(finding);
                                    return nullptr;
                                },
                            .clock = &clock});
    // The first look waits for the quiet time too, although nothing has changed since the watcher
    // was made.
    clock.advance(300);
    EXPECT_EQ(watcher.examinations(), 1);
    ASSERT_TRUE(watcher.finding());
    // Box b was shrunk to 55% and box a to 62%. The smaller scale is the worse one, and 55000 in
    // the document comes out as 0.55.
    EXPECT_EQ(watcher.finding()->objectId, QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(watcher.finding()->fontScale, 0.55);

    // Ten changes 100 ms apart: one examination, 300 ms after the last.
    for (int i = 0; i < 10; ++i) {
        // Even passes go to s2 and odd ones to s1, so the first pass is already a real change and
        // the tenth, with i = 9, ends on s1. The steps of 100 ms are shorter than the quiet time,
        // so each change must start the wait afresh.
        current.set(i % 2 ? QStringLiteral("s1") : QStringLiteral("s2"));
        clock.advance(100);
    }
    EXPECT_EQ(watcher.examinations(), 1) << "not while the changes go on";
    // The loop already let 100 ms pass after its last change. With 199 more that makes 299, one
    // short of the quiet time, and the next 16 bring it to 315.
    clock.advance(199);
    EXPECT_EQ(watcher.examinations(), 1);
    clock.advance(16);
    EXPECT_EQ(watcher.examinations(), 2);
    const int builds = watcher.builds();
    EXPECT_EQ(watcher.finding()->objectId, QStringLiteral("b")) << "s1 again, the same finding";
    EXPECT_EQ(watcher.builds(), builds) << "no rebuild for an equal finding";
    current.set(QStringLiteral("s2"));
    clock.advance(320);
    EXPECT_FALSE(watcher.finding()) << "a slide without crowded text";
    // Losing the finding is a change as well: the builder was called again, this time with an
    // empty one, so the warning can be taken down.
    EXPECT_FALSE(built.back());

    // Typing: every keystroke is a change of the document; one look, after the last.
    current.set(QStringLiteral("s1"));
    const int looks = watcher.examinations();
    for (int key = 0; key < 8; ++key) {
        const auto& deck = state.current();
        const auto box = deck.find<model::ShapeObject>(QStringLiteral("a"));
        // Objects are not altered in place: withText gives a new shape with one more x each time.
        // The old body props go along, so the box keeps its shrink scale while its text grows.
        const auto typed = box->withText(model::TextBody::plain(QStringLiteral("Hello ") + QString(key + 1, u'x'),
                                                                box->text()->props));
        // The operation names the object and carries it as it was and as it is to be. That is why
        // `box` is read from the current document on each pass and not once before the loop.
        state.apply(model::Change({{QStringLiteral("a"), box, typed}}, model::ChangeName(model::EditName::typing)));
        clock.advance(50);
    }
    // Eight keystrokes 50 ms apart take 400 ms, longer than the quiet time. A timer that ran on
    // from the first keystroke would have fired by now, so an unchanged count shows that typing
    // restarts it.
    EXPECT_EQ(watcher.examinations(), looks);
    clock.advance(300);
    EXPECT_EQ(watcher.examinations(), looks + 1);

    // With equal scales the earlier entry stays, so the reported box does not jump between two
    // that are equally crowded.
    EXPECT_EQ(DensityWatcher::worst({{QStringLiteral("x"), 0.6}, {QStringLiteral("y"), 0.6}})->objectId,
              QStringLiteral("x"))
        << "the first of equal scales";
}

TEST(DensityWatcher, ARemovedWatcherDoesNothing)
{
    apptest::GuiFirst gui;
    ox::KitClock clock;
    clock.setManual(true);
    model::DocumentState state(crowdedDeck(62000, 55000));
    engine::Notifier<std::optional<QString>> current(QStringLiteral("s1"));
    auto renderer = core::EditorParts::renderer();
    int calls = 0;
    // The watcher is made with new so that the test can end its life while the document, the slide
    // notifier and the clock live on.
    auto* watcher = new DensityWatcher({.document = &state,
                                        .currentSlide = &current,
                                        .layouter = &renderer->layouter(),
                                        .builder = [&](QWidget*, const std::optional<core::DenseText>&) -> QWidget* {
                                            ++calls;
                                            return nullptr;
                                        },
                                        .clock = &clock});
    // The constructor calls the builder at once with no finding, before any time has passed and
    // before the first examination.
    EXPECT_EQ(calls, 1) << "the first build, with no finding";
    // The clock has not moved yet, so the first examination is still waiting. Deleting the watcher
    // now must cancel that timer and end its listening to `current`, which the next lines try by
    // changing the slide and letting 1000 ms pass.
    delete watcher;
    current.set(QStringLiteral("s2"));
    clock.advance(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clock.pending(), 0) << "its timer went with it";
}

TEST(DensityWatcher, TheStatusBarShowsTheCrowdedPercentOnlyWithAFinding)
{
    StatusInputs in;
    // The segment is recognised by the start of its label, since the percentage follows it. The
    // pointer returned leads into the segments passed in and is good for as long as they live.
    const auto crowded = [](const StatusSegments& s) -> const ux::UxStatusSegment* {
        for (const auto& segment : s.trailing)
            if (segment.label.startsWith(QStringLiteral("Crowded text")))
                return &segment;
        return nullptr;
    };
    // The temporary segments last to the end of this statement, which is enough for a null check.
    // Below they are kept in `shown`, because the segment found in them is still read afterwards.
    EXPECT_FALSE(crowded(statusSegments(*englishAppTexts(), in)));
    in.crowdedScale = 0.55;
    const StatusSegments shown = statusSegments(*englishAppTexts(), in);
    const auto* segment = crowded(shown);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->label, QStringLiteral("Crowded text: 55%"));
    EXPECT_EQ(segment->tooltip,
              QStringLiteral("The text was shrunk to fit. Split the content into two slides to keep it readable."));
}

TEST(NewPresentationDialog, TheTemplatesTabAnswersTheTemplateWithItsThemeAndTheChosenSize)
{
    apptest::GuiFirst gui;
    QWidget host;
    // The small library fixes the counts, two themes and one template, so the numbers of cards
    // below do not move when the program gains themes.
    const auto small = twoThemes();
    ASSERT_EQ(small->library().themes().size(), 2u);
    ASSERT_EQ(small->library().templates().size(), 1u);
    NewPresentationContent gallery(small, {9144000, 6858000}, &host);
    ASSERT_TRUE(gallery.tabControl()) << "a library with a template has the tab control";
    EXPECT_EQ(gallery.cards().size(), 2u);
    // The variant is set while the themes tab is open and the tab is changed afterwards. The
    // choice below still says dark, so the variant belongs to the whole gallery and not to one
    // tab.
    gallery.setVariant(core::ThemeVariant::dark);
    gallery.setTab(GalleryTab::templates);
    ASSERT_EQ(gallery.cards().size(), 1u);
    // The card is taken after the change of tab, when cards() holds the template tiles in place of
    // the two theme tiles.
    const ThemeCard& card = *gallery.cards().front();
    const auto& spec = small->library().templates().front();
    EXPECT_EQ(card.objectName(), QStringLiteral("gallery-template-") + spec.id);
    EXPECT_TRUE(card.cardProps().selected) << "the first template is chosen";
    EXPECT_EQ(card.cardProps().subtitle, QStringLiteral("%1 slides").arg(spec.slides.size()));
    EXPECT_EQ(gallery.choice(), (NewPresentationChoice{spec.themeId, spec.id, core::ThemeVariant::dark, {9144000, 6858000}}));
    // The deck a template makes: its slides on its theme, at the size.
    const model::Presentation deck =
        presentationFromTemplate(*small, spec.id, QStringLiteral("en"), {9144000, 6858000}, core::ThemeVariant::dark);
    EXPECT_EQ(deck.slides().size(), spec.slides.size());
    EXPECT_EQ(deck.find<model::DocumentRoot>(model::Presentation::rootId())->slideSize(), (model::SlideSize{9144000, 6858000}));
    gallery.setTab(GalleryTab::themes);
    EXPECT_EQ(gallery.choice().templateId, std::nullopt);
    EXPECT_EQ(gallery.choice().themeId, QStringLiteral("papel"));

    // Without templates there is no tab control and the themes are all there is.
    const auto noTemplates = std::make_shared<const core::AppThemes>(core::AppThemes::fromAssets(
        [program = core::AppThemes::resourceReader()](const QString& key) {
            // This index lists one theme and an empty list of templates. Other keys still go to
            // the program's reader, which the capture keeps alive inside the lambda.
            if (key == QStringLiteral("biblioteca.json"))
                return std::optional<QString>(QStringLiteral(R"({"temas": ["linha"], "modelos": []})"));
            return program(key);
        }));
    NewPresentationContent themesOnly(noTemplates, kWide, &host);
    EXPECT_FALSE(themesOnly.tabControl());
    // Asking for a tab that the gallery does not offer is ignored, and the themes stay open.
    themesOnly.setTab(GalleryTab::templates);
    EXPECT_EQ(themesOnly.tab(), GalleryTab::themes);
    EXPECT_EQ(themesOnly.theme(), QStringLiteral("linha")) << "no papel: the library's first theme";
}

TEST(ThemePicker, ADeckOfNoLibraryThemeStartsOnTheFirstThemeLightWithApplyOn)
{
    apptest::GuiFirst gui;
    QWidget host;
    // Passing no current theme stands for a deck that was not made from the library. There is
    // nothing the choice could be equal to, so the picker is never "unchanged" here, offers an
    // answer from the start and marks no card as current.
    ThemePickerContent picker(twoThemes(), std::nullopt, kWide, &host);
    EXPECT_EQ(picker.theme(), QStringLiteral("papel"));
    EXPECT_EQ(picker.variant(), core::ThemeVariant::light);
    EXPECT_FALSE(picker.unchanged());
    ASSERT_TRUE(picker.answer());
    for (ThemeCard* card : picker.cards())
        EXPECT_FALSE(card->cardProps().badge);
    picker.setTheme(QStringLiteral("editorial"));
    EXPECT_EQ(picker.answer()->themeId, QStringLiteral("editorial"));
}

// A window for dialogs to open over.
struct DialogWindow : apptest::GuiFirst {
    // The base is constructed before the member `window` and destroyed after it, so the widget
    // lives entirely within the lifetime of GuiFirst.
    DialogWindow()
    {
        window.resize(1200, 800);
        window.show();
    }
    QWidget window;
};

// The dialog shown over `window`, once it is there.
ux::UxDialog* shownDialog(QWidget& window)
{
    // The condition stores what it finds while it polls, so the dialog is at hand once the wait
    // ends. If none turns up the result is null, which the callers check before they go on.
    ux::UxDialog* found = nullptr;
    spinUntil([&] { return (found = window.findChild<ux::UxDialog*>()) != nullptr; }, 5000);
    return found;
}

TEST(ThemePicker, ApplyIsOffUntilTheChoiceDiffersAndThenAnswersIt)
{
    DialogWindow w;
    QWidget& window = w.window;
    const model::Presentation deck = papel(core::ThemeVariant::dark);
    const auto shown = showThemePicker(&window, core::LibraryThemeRef::fromPresentation(deck), kWide, library());
    ux::UxDialog* dialog = shownDialog(window);
    ASSERT_TRUE(dialog);
    auto* picker = dialog->findChild<ThemePickerContent*>();
    ASSERT_TRUE(picker);
    // The buttons are in a fixed order that the dialog tests here rely on: 0 is Cancel and 1 is
    // Apply.
    ux::UxButton* apply = dialog->actionButtons().at(1);
    EXPECT_FALSE(dialogActionEnabled(picker, 1));
    QTest::mouseClick(apply, Qt::LeftButton);
    // A wrongly accepted click might close the dialog in a later turn of the event loop. Running
    // the waiting events first gives it the chance to show before the answer is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown.isDone()) << "a disabled Apply does not close";
    picker->setVariant(core::ThemeVariant::light);
    EXPECT_TRUE(dialogActionEnabled(picker, 1));
    // Being enabled depends on the present choice and not on whether anything was ever touched:
    // from dark to light and back to dark, Apply is on and then off again.
    picker->setVariant(core::ThemeVariant::dark);
    EXPECT_FALSE(dialogActionEnabled(picker, 1)) << "back on the deck's own theme";
    picker->setVariant(core::ThemeVariant::light);
    QTest::mouseClick(apply, Qt::LeftButton);
    const auto answer = apptest::awaitFuture(shown);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->themeId, QStringLiteral("papel"));
    EXPECT_EQ(answer->variant, core::ThemeVariant::light);
}

TEST(ThemePicker, TappingTheChosenCardAgainAnswersItsThemeAndCloses)
{
    DialogWindow w;
    QWidget& window = w.window;
    const model::Presentation deck = papel(core::ThemeVariant::dark);
    const auto shown = showThemePicker(&window, core::LibraryThemeRef::fromPresentation(deck), kWide, library());
    ux::UxDialog* dialog = shownDialog(window);
    ASSERT_TRUE(dialog);
    auto* picker = dialog->findChild<ThemePickerContent*>();
    ASSERT_TRUE(picker);
    ASSERT_GE(picker->cards().size(), 2u);
    ThemeCard* second = picker->cards()[1];
    // The card is clicked with real mouse events, so it has to be on screen first.
    spinUntil([&] { return second->isVisible(); });
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 20));
    // The picker says which theme the second card stands for. That it is no longer papel also
    // proves that the first tap arrived, without tying the test to the library's order.
    const QString chosen = picker->theme();
    EXPECT_NE(chosen, QStringLiteral("papel"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown.isDone()) << "the first tap only chooses";
    QTest::qWait(300); // past the double-tap interval
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isDone(); }, 5000)) << "tapping the chosen card applies it";
    const auto answer = apptest::awaitFuture(shown);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->themeId, chosen);
    // Just the card was changed, so the answer keeps the variant the deck came with.
    EXPECT_EQ(answer->variant, core::ThemeVariant::dark);
}

TEST(BackgroundDialog, CancelAnswersNothingAfterAChoiceAndApplyAnswersTheChoice)
{
    DialogWindow w;
    QWidget& window = w.window;
    const model::Presentation deck = papel(core::ThemeVariant::light);
    const QString slide = firstSlide(deck);
    // Both rounds make the same choice, accent 1 for all slides, and differ in the button that
    // ends them. An empty answer in round 0 is therefore due to Cancel and not to a missing
    // choice.
    for (const int action : {0, 1}) {
        SCOPED_TRACE(action);
        const auto shown = showBackgroundDialog(&window, deck, slide);
        ux::UxDialog* dialog = shownDialog(window);
        ASSERT_TRUE(dialog);
        auto* content = dialog->findChild<BackgroundContent*>();
        ASSERT_TRUE(content);
        ux::UxInteractive* accent = content->swatch(QStringLiteral("accent1"));
        ASSERT_TRUE(accent);
        accent->props().onPressed();
        content->allSlides()->checkboxProps().onChanged(true);
        ASSERT_TRUE(content->fill());
        QTest::mouseClick(dialog->actionButtons().at(size_t(action)), Qt::LeftButton);
        const auto answer = apptest::awaitFuture(shown);
        if (action == 0) {
            EXPECT_FALSE(answer) << "Cancel changes nothing";
        } else {
            ASSERT_TRUE(answer);
            EXPECT_TRUE(answer->applyToAll);
            ASSERT_TRUE(answer->fill);
            // The fills are compared by content, because the one built here is a separate object
            // from the one in the answer.
            EXPECT_TRUE(model::fillEquals(answer->fill, model::ColorFill::make(model::ThemeColor::make(model::ThemeColorRole::accent1))));
        }
        // The next round searches the same window for a dialog and must not meet this one still
        // closing.
        spinUntil([&] { return !window.findChild<ux::UxDialog*>(); }, 5000);
    }
}

TEST(ThemeCard, ThePreviewsCornersAreRounded)
{
    apptest::GuiFirst gui;
    QWidget host;
    const model::Presentation deck = papel(core::ThemeVariant::dark);
    auto renderer = core::EditorParts::renderer();
    auto* card = new ThemeCard({.preview = deck, .slideId = firstSlide(deck), .renderer = renderer.get(),
                                .title = QStringLiteral("Papel"), .label = QStringLiteral("Papel")},
                               &host);
    host.show();
    EXPECT_DOUBLE_EQ(card->preview()->cornerRadius(), ThemeCard::kPreviewRadius);
    const QImage image = card->preview()->grab().toImage();
    // The reference pixel lies in the middle of the width, 3 pixels above the lower edge, clear of
    // the rounded corners.
    const QRgb slide = image.pixel(image.width() / 2, image.height() - 3);
    // A QRgb holds alpha in its top byte. The mask removes it so that just red, green and blue are
    // compared.
    EXPECT_EQ(QColor(slide).rgb() & 0xFFFFFF, 0x121417u) << "the dark slide fills the preview";
    for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                                QPoint(image.width() - 1, image.height() - 1)})
        EXPECT_NE(image.pixel(corner), slide) << corner.x() << "," << corner.y();
}

// The row of choices starts the dialog's body, flush with its top; the gallery
// stands 16 under it.
TEST(NewPresentationDialog, TheChoicesLeadTheBodyAndTheGalleryFollows16Below)
{
    DialogWindow w;
    const auto shown = showNewPresentationDialog(&w.window, kWide, library());
    ux::UxDialog* dialog = shownDialog(w.window);
    ASSERT_TRUE(dialog);
    auto* gallery = dialog->findChild<NewPresentationContent*>();
    ASSERT_TRUE(gallery && gallery->tabControl());
    QCoreApplication::processEvents();
    // The row of choices has no name to search by, so it is reached as the parent of the tab
    // control.
    const QWidget* choices = gallery->tabControl()->parentWidget();
    const auto* scroll = gallery->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(choices->x(), 0);
    EXPECT_EQ(choices->y(), 0);
    EXPECT_EQ(choices->width(), gallery->width());
    // QRect::bottom() is the last row inside the rectangle, y + height - 1, so the added 1 gives
    // the true lower edge. With a row 40 high at y = 0, bottom() is 39 and the gallery must start
    // at 39 + 1 + 16 = 56.
    EXPECT_EQ(scroll->y(), choices->geometry().bottom() + 1 + 16);
    // Cancel ends the dialog and the wait takes its answer, so nothing is left open when the
    // window is destroyed.
    QTest::mouseClick(dialog->actionButtons().at(0), Qt::LeftButton);
    (void)apptest::awaitFuture(shown);
}

TEST(NewPresentationDialog, TheTemplatesTabShowsItsTilesWholeTheFirstTimeItOpens)
{
    DialogWindow w;
    QWidget& window = w.window;
    ASSERT_FALSE(library()->library().templates().empty());
    const auto shown = showNewPresentationDialog(&window, kWide, library());
    ux::UxDialog* dialog = shownDialog(window);
    ASSERT_TRUE(dialog);
    auto* gallery = dialog->findChild<NewPresentationContent*>();
    ASSERT_TRUE(gallery);
    auto* templatesSegment = gallery->tabControl()->segmentAt(1);
    ASSERT_TRUE(templatesSegment);
    // The tab is changed by a real click and not by setTab, so the tiles are laid out inside a
    // visible dialog as they are for a person.
    QTest::mouseClick(templatesSegment, Qt::LeftButton);
    ASSERT_EQ(gallery->tab(), GalleryTab::templates);
    // Tiles that are still waiting for their previews could change the layout, so the sizes are
    // read after the filling is done and the event loop has had a moment more to settle.
    spinUntil([&] { return !gallery->filling(); }, 5000);
    QTest::qWait(50);
    const auto& cards = gallery->cards();
    ASSERT_FALSE(cards.empty());
    // The first row lies in view from the start: each of its tiles is seen whole.
    const int firstRow = cards.front()->y();
    for (const ThemeCard* card : cards) {
        // Tiles sharing the first one's y make up the first row. Lower rows may reach past the
        // visible part of the scroll area and are left out.
        if (card->y() != firstRow)
            continue;
        EXPECT_GE(card->height(), card->sizeHint().height()) << card->objectName().toStdString();
        // A sufficient height does not prove that the tile can be seen, since the scroll area may
        // cut it off. visibleRegion() leaves out what parents clip, so its bounds equal the tile's
        // size just when the tile reaches all its edges on view.
        EXPECT_EQ(card->visibleRegion().boundingRect().size(), card->size()) << card->objectName().toStdString();
    }
    QTest::mouseClick(dialog->actionButtons().at(0), Qt::LeftButton);
    (void)apptest::awaitFuture(shown);
}

} // namespace themes_feature_test
