// The feature command groups of a proof run on a real main window: transitions,
// morph pairs, fonts, the accessibility check, media, PDF import and the
// animations panel, called as a driver calls them.
#include "core/app/editor_parts.h"
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/recents_store.h"
#include "core/format/object_formatter.h"
#include "core/tests/session_support.h"
#include "desktop/app/dev/media_dev_commands.h"
#include "desktop/app/dev/transition_dev_commands.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view.h"
#include "desktop/app/dev/a11y_dev_commands.h"
#include "desktop/features/export/pdf_export_job.h"
#include "desktop/features/media/media_options_dialog.h"
#include "desktop/features/notes/notes_area.h"
#include "desktop/features/slide_panel/slide_collection_view.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "desktop/app/dev/animation_dev_commands.h"
#include "desktop/app/dev/font_dev_commands.h"
#include "desktop/app/dev/pdf_import_dev_commands.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/app/dev/morph_dev_commands.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/export_support.h"
#include "desktop/tests/tone_wav.h"
#include "desktop/tests/themed_window.h"
#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/objects/shape_object.h"
#include "model/text/font_ref.h"
#include "model/text/text_body.h"
#include "ox_kit/base/overlay_host.h"
#include "render/fonts/font_registry.h"
#include "render/fonts/font_substitutes.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace dev_feature_groups_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::awaitFuture;
using apptest::spinUntil;
using apptest::toneWav;

// Seven command groups over one main window and one registry. What the groups would take from
// their surroundings is replaced by members a test can read or set: the waits, the home folder and
// the place where substitutes are kept.
struct FeatureWindow : apptest::WorkspaceWindow {
    FeatureWindow() : WorkspaceWindow(false, QSize(1400, 900))
    {
        // A frame is one turn of the event loop; delays are written down and pass at once.
        waits.nextFrame = [this] {
            // The promise is captured by value because this function returns before the timer
            // fires. The lambda is mutable so that it can complete its copy.
            model::Promise<void> done;
            QTimer::singleShot(1, window, [done]() mutable { done.complete(); });
            return done.future();
        };
        // The future is ready at once, so a command that asks for 1500 ms costs the test no time,
        // and the figure can still be checked in `delays`.
        waits.delay = [this](int ms) {
            delays.push_back(ms);
            return model::Future<void>::ready();
        };
        // Looks the window up at each call. `waits` must have both its functions by this point,
        // because the groups are handed it in the lines that follow.
        const auto view = [this] { return window; };
        transitions = std::make_unique<TransitionDevCommands>(TransitionDevCommands::Services{view, waits});
        morph = std::make_unique<MorphDevCommands>(MorphDevCommands::Services{view, waits});
        a11y = std::make_unique<A11yDevCommands>(A11yDevCommands::Services{view, waits});
        media = std::make_unique<MediaDevCommands>(MediaDevCommands::Services{view, waits});
        pdf = std::make_unique<PdfImportDevCommands>(PdfImportDevCommands::Services{view, waits});
        animations = std::make_unique<AnimationDevCommands>(AnimationDevCommands::Services{view, waits});
        FontDevCommands::Services fontServices;
        fontServices.windowState = view;
        fontServices.waits = waits;
        // The font commands work on this very registry, so a test can seed its substitutes
        // directly and see them in the replies.
        fontServices.registry = &fontRegistry;
        fontServices.storeSubstitutes = [this](const QString& text) { stored.push_back(text); };
        // Read at each call, which lets a test set `home` after the commands are registered.
        fontServices.home = [this] { return home; };
        fonts = std::make_unique<FontDevCommands>(std::move(fontServices));
        // The list is built before the loop starts, so all seven groups are registered, in this
        // order, even if one of them reports false.
        for (bool added : {fonts->registerInto(registry), transitions->registerInto(registry),
                           morph->registerInto(registry), a11y->registerInto(registry), media->registerInto(registry),
                           pdf->registerInto(registry), animations->registerInto(registry)})
            EXPECT_TRUE(added);
    }
    // A rectangle on the current slide, selected; its id.
    QString addShape(TabEditor& tab, const QString& name = {})
    {
        // The insertion leaves the new object selected, and that is where the id is taken from.
        // The selection stays on it when this returns, which callers use to have a target for the
        // next command.
        EXPECT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::shape}));
        const QString id = tab.controller().selection().value().ids.front();
        // Without a name the object stays unnamed, as the morph test needs for one of its shapes.
        if (!name.isEmpty()) {
            EXPECT_TRUE(tab.objectActions()->formatter().rename(id, name));
        }
        return id;
    }
    // Waits for the reply and lets an exception through; tests of thrown refusals wrap the call in
    // EXPECT_THROW.
    DevJson call(const char* name, const DevParams& params = {})
    {
        return awaitFuture(registry.call(QString::fromLatin1(name), params));
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when `f` goes out of scope, so the bytes are on disk by
        // the time the caller uses the path. Writing the same name again replaces the content.
        f.write(bytes);
        return path;
    }

    DevFrameWaits waits;
    // Every delay asked for, in milliseconds and in order, the time limits of frame waits
    // included. It is not cleared between calls.
    std::vector<int> delays;
    render::FontRegistry fontRegistry;
    // One entry for each time the substitutes were persisted, in encoded form, the newest last.
    std::vector<QString> stored;
    // Stays unset until a test gives a folder; until then the font report has no user folder to
    // speak of.
    std::optional<QString> home;
    QTemporaryDir files;
    // Declared before the groups, as is `fontRegistry`, so both are still there while the groups
    // are destroyed.
    DevRegistry registry;
    std::unique_ptr<TransitionDevCommands> transitions;
    std::unique_ptr<MorphDevCommands> morph;
    std::unique_ptr<FontDevCommands> fonts;
    std::unique_ptr<A11yDevCommands> a11y;
    std::unique_ptr<MediaDevCommands> media;
    std::unique_ptr<PdfImportDevCommands> pdf;
    std::unique_ptr<AnimationDevCommands> animations;
};

// A PDF of `pages` blank pages from our own writer.
QByteArray pdfOf(int pages)
{
    // Has to live until the job is done. Waiting for the result inside this function ensures that,
    // since `context` goes away only on return.
    QObject context;
    PdfExportRequest request{pdfExportDefaults(), exporttest::deck(pages), core::EditorParts::renderer(),
                             exporttest::idsOf(pages), QString(), QString(), {}};
    return awaitFuture(runPdfJob(&context, request, std::make_shared<formats::CancelToken>())).bytes;
}

// The shape of a refusal given as a reply: an object with the single key "error". Comparing a
// whole reply with it also proves that nothing else came along.
DevJson error(const char* text)
{
    return {{"error", text}};
}

TEST(DevTransitions, EachParameterGoesThroughThePanelsActionsWithItsOwnParse)
{
    FeatureWindow w;
    TabEditor& tab = w.newDeck(3);
    // One null for each of the three slides, as none has a transition. The undo label is still
    // that of the step which built the deck.
    EXPECT_EQ(w.call("transicoes"), DevJson({{"transicoes", {nullptr, nullptr, nullptr}}, {"desfazer", "createSlide"}}));

    const DevJson fade = w.call("transicao", {{"slide", "1"}, {"tipo", "fade"}, {"direcao", "suave"}});
    // A fade has no direction, so "suave" leaves it null; the other fields are the values a new
    // transition starts with.
    EXPECT_EQ(fade["transicoes"][1],
              DevJson({{"tipo", "fade"}, {"direcao", nullptr}, {"duracao", 750}, {"clique", true}, {"depois", nullptr}}));
    EXPECT_EQ(fade["transicoes"][0], nullptr);
    EXPECT_EQ(fade["desfazer"], "editTransition");
    EXPECT_FALSE(fade.contains("aplicadosATodos"));

    // "suave" asks for no direction; a push still takes its kind's own.
    const DevJson push = w.call("transicao", {{"tipo", "push"}, {"direcao", "suave"}});
    // No slide is named here, and the change still lands on index 1, the one the call before
    // worked on.
    EXPECT_EQ(push["transicoes"][1]["direcao"], "left");

    // The rows run in order on the same transition, and some rely on the row before. Durations are
    // kept between 10 and 60000: 5 becomes 10 and 90000 becomes 60000, so "muito" finds 60000 and
    // leaves it. Likewise "false" turns on the click that "0" had just turned off.
    const struct {
        const char* key;
        const char* value;
        const char* field;
        DevJson expected;
    } cases[] = {
        {"duracao", "5", "duracao", 10},
        {"duracao", "90000", "duracao", 60000},
        {"duracao", "muito", "duracao", 60000}, // not an integer: left as it was
        {"clique", "0", "clique", false},
        {"clique", "false", "clique", true}, // only "0" switches it off
        {"depois", "2500", "depois", 2500},
        {"depois", "logo", "depois", nullptr}, // not an integer: no automatic advance
    };
    for (const auto& c : cases) {
        const DevJson out = w.call("transicao", {{c.key, c.value}});
        // Only the one field is compared, since the others still carry what earlier rows set.
        EXPECT_EQ(out["transicoes"][1][c.field], c.expected) << c.key << "=" << c.value;
    }
    // An unknown kind becomes none, which is no transition at all.
    EXPECT_EQ(w.call("transicao", {{"tipo", "estrelas"}})["transicoes"][1], nullptr);
    (void)w.call("transicao", {{"tipo", "wipe"}});

    // Off the deck: refused before anything changes, even the type.
    const model::Presentation before = tab.slides().document().current();
    // The deck has indices 0 to 2, so 7 and -1 are both outside it. The first call also carries a
    // valid type, which must not be applied.
    EXPECT_EQ(w.call("transicao", {{"slide", "7"}, {"tipo", "fade"}}), error("slide 7 não existe"));
    EXPECT_EQ(w.call("transicao", {{"slide", "-1"}}), error("slide -1 não existe"));
    EXPECT_TRUE(tab.slides().document().current().sameAs(before));

    const DevJson all = w.call("transicao", {{"todos", "1"}});
    // Counts the slides that changed, not the slides there are: slide 1 already has the wipe, so
    // only 0 and 2 count. Asking again changes none and gives 0.
    EXPECT_EQ(all["aplicadosATodos"], 2);
    EXPECT_EQ(all["transicoes"][0], all["transicoes"][1]);
    EXPECT_EQ(all["transicoes"][2]["tipo"], "wipe");
    EXPECT_EQ(w.call("transicao", {{"todos", "1"}})["aplicadosATodos"], 0);
}

TEST(DevTransitions, NeedAnActiveTabAndOpenTheTransitionsDialog)
{
    FeatureWindow w;
    // No deck is open yet. Each command checks for that first, so even a valid type is refused
    // with the same message.
    EXPECT_EQ(w.call("transicoes"), error("sem apresentação ativa"));
    EXPECT_EQ(w.call("transicao", {{"tipo", "fade"}}), error("sem apresentação ativa"));
    EXPECT_EQ(w.call("galeriaTransicao"), error("sem apresentação ativa"));
    EXPECT_EQ(w.call("morph"), error("sem apresentação ativa"));
    w.newDeck(2);
    EXPECT_EQ(w.call("galeriaTransicao"), DevJson({{"aberta", true}}));
    // The reply alone would not prove that a dialog is up, so the window's overlay is looked at as
    // well.
    EXPECT_NE(ox::OverlayHost::of(w.window)->current(), nullptr);
}

TEST(DevMorph, PairsByNameAndKeyAndLeavesRepeatedNamesInDoubt)
{
    FeatureWindow w;
    TabEditor& tab = w.newDeck(2);
    const QStringList slides = tab.slides().slideIds();
    // Each slide has to be made current before shapes are added, because `addShape` works on the
    // current one. The second slide is left current for the `morph` call without parameters.
    tab.slides().goTo(slides[0]);
    w.addShape(tab, "!!dup");
    w.addShape(tab, "!!dup");
    w.addShape(tab, "!!sol");
    // Has no name, so the report can only list it by its id.
    const QString leaving = w.addShape(tab);
    tab.slides().goTo(slides[1]);
    w.addShape(tab, "!!sol");
    w.addShape(tab, "!!dup");
    w.addShape(tab, "!!dup");
    (void)w.call("transicao", {{"tipo", "morph"}});

    // Slide 0 has nothing before it, and index 2 is past the end of a deck of two; both get the
    // same form of message.
    EXPECT_EQ(w.call("morph", {{"slide", "0"}}), error("o slide 0 não tem um anterior"));
    EXPECT_EQ(w.call("morph", {{"slide", "2"}}), error("o slide 2 não tem um anterior"));
    // Without "slide", the current slide.
    const DevJson report = w.call("morph");
    EXPECT_EQ(report["de"], 0);
    EXPECT_EQ(report["para"], 1);
    // "!!sol" occurs once on each slide, so the name settles the pair.
    EXPECT_EQ(report["pares"], DevJson::array({{{"de", "!!sol"}, {"para", "!!sol"}, {"por", "name"}}}));
    // "!!dup" occurs twice on each slide, so the name cannot tell which belongs to which. It is
    // listed once here, and all four shapes count as leaving or arriving.
    EXPECT_EQ(report["duvida"], DevJson::array({"!!dup"}));
    // The layouts' placeholders come first: they pair by neither name nor key here.
    const auto tail = [](const DevJson& list, size_t n) { return DevJson(std::vector<DevJson>(list.end() - long(n), list.end())); };
    // Only the last three are compared. "!!sol" is not among them, since a paired object neither
    // leaves nor arrives.
    EXPECT_EQ(tail(report["saem"], 3), DevJson::array({"!!dup", "!!dup", leaving.toStdString()}));
    EXPECT_EQ(tail(report["chegam"], 2), DevJson::array({"!!dup", "!!dup"}));
    EXPECT_EQ(report["transicao"], "morph");
}

TEST(DevFonts, TheRealHomeIsTheFolderOutsideTheContainer)
{
    // The part from "/Library/Containers" on is cut off, so
    // "/Users/u1/Library/Containers/app.id/Data" gives "/Users/u1". A path that begins with that
    // part has nothing in front of it and comes back whole, as does one without it.
    const struct {
        std::optional<QString> home;
        std::optional<QString> real;
    } cases[] = {
        {QStringLiteral("/Users/u1/Library/Containers/app.id/Data"), QStringLiteral("/Users/u1")},
        {QStringLiteral("/Library/Containers/x"), QStringLiteral("/Library/Containers/x")},
        {QStringLiteral("/home/u2"), QStringLiteral("/home/u2")},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(realHomeOf(c.home), c.real) << c.home.value_or("(none)").toStdString();
}

TEST(DevFonts, SubstitutesAreSetRemovedAndPersistedAndTheUserFolderIsReported)
{
    FeatureWindow w;
    // A substitute without the font it stands for is refused, and the check on `stored` shows that
    // a refusal persists nothing.
    EXPECT_EQ(w.call("substituta", {{"para", "Carlito"}}), error("sem a pedida ou sem a tabela"));
    EXPECT_TRUE(w.stored.empty());

    // Seeded straight into the registry, past the command, so this entry does not add to `stored`.
    // It must survive both the change and the removal below.
    w.fontRegistry.setSubstitutes({{QStringLiteral("cambria"), QStringLiteral("Caladea")}});
    const DevJson set = w.call("substituta", {{"de", "Calibri"}, {"para", "Carlito"}});
    // The requested family is kept in lower case, "Calibri" as "calibri", while the substitute
    // keeps its spelling. That is why "CALIBRI" finds the same entry when it is removed.
    EXPECT_EQ(set["substitutas"], DevJson({{"calibri", "Carlito"}, {"cambria", "Caladea"}}));
    ASSERT_EQ(w.stored.size(), 1u);
    // What was persisted is the whole table, the seeded entry included, and not just the pair that
    // changed.
    EXPECT_EQ(render::FontSubstitutesStore::decode(w.stored.back()),
              (std::map<QString, QString>{{"calibri", "Carlito"}, {"cambria", "Caladea"}}));

    // No "para": the substitute goes, and the table without it is what is kept.
    const DevJson removed = w.call("substituta", {{"de", "CALIBRI"}});
    EXPECT_EQ(removed["substitutas"], DevJson({{"cambria", "Caladea"}}));
    ASSERT_EQ(w.stored.size(), 2u);
    EXPECT_EQ(render::FontSubstitutesStore::decode(w.stored.back()),
              (std::map<QString, QString>{{"cambria", "Caladea"}}));

    // Without an installed-font service the scan figures are null; without a tab, the missing fonts.
    for (const char* key : {"estado", "familias", "faces", "arquivos", "recusados", "ms", "pastas", "ausentes"})
        EXPECT_EQ(removed[key], nullptr) << key;
    // Null means that no home is known, which is different from the false below, where the home is
    // known but its font folder does not exist.
    EXPECT_EQ(removed["pastaDaPessoaAbriu"], nullptr);
    w.home = w.files.path();
    EXPECT_EQ(w.call("fontes")["pastaDaPessoaAbriu"], false);
    // Creates the missing parent folders too. The next call reports true without any new setup, so
    // the folder is looked up again each time.
    ASSERT_TRUE(QDir().mkpath(userFontFolderOf(w.files.path())));
    EXPECT_EQ(w.call("fontes")["pastaDaPessoaAbriu"], true);
    w.newDeck();
    EXPECT_TRUE(w.call("fontes")["ausentes"].is_array());
}

TEST(DevFonts, AFamilyGoesOnTheSlideAsThePickerPutsItAndTheMatchIsReported)
{
    FeatureWindow w;
    // First a name without a tab, then a tab without a name: both halves of the condition end in
    // the same message.
    EXPECT_EQ(w.call("fonte", {{"nome", "Carlito"}}), error("sem aba ativa ou sem nome"));
    TabEditor& tab = w.newDeck();
    EXPECT_EQ(w.call("fonte"), error("sem aba ativa ou sem nome"));
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::textBox}));
    const QString shape = tab.controller().selection().value().ids.front();
    auto& text = engine::SlideTextEditing::of(tab.controller());
    ASSERT_TRUE(text.editObject(shape));
    ASSERT_TRUE(text.session().value()->insertText(QStringLiteral("abc")));
    // Closing with true keeps the typed text, which is read back from the document as "abc"
    // further down.
    text.close(true);
    // With the selection cleared, the command has to select the text box itself; the last check of
    // this test confirms that it did.
    tab.controller().deselect();
    const DevJson out = w.call("fonte", {{"nome", "Carlito"}});
    // The text's runs took the family, as the toolbar's picker gives it.
    const auto box = tab.controller().document().current().find<model::ShapeObject>(shape);
    ASSERT_TRUE(box && box->text());
    // Read from the document and not from the reply, to show that the family reached the run's own
    // properties.
    const auto& run = box->text()->paragraphs().front()->runs.front();
    EXPECT_EQ(run->text, QStringLiteral("abc"));
    EXPECT_EQ(run->props->latinFont, std::optional<model::FontRef>(model::FontRef(model::NamedFont{QStringLiteral("Carlito")})));
    EXPECT_EQ(out["aplicada"], true);
    // The command's own time, not the scan's (null here: no installed-font service).
    EXPECT_TRUE(out["ms"].is_number_integer()) << out.dump();
    // Carlito is one of the built-in families, so the name asked for is also the one drawn and the
    // match is exact, with no substitute in between.
    EXPECT_EQ(out["desenha"], "Carlito");
    EXPECT_EQ(out["tipo"], "exact");
    EXPECT_EQ(out.begin().key(), "aplicada");
    // Every built-in family is registered, in code-unit order.
    const DevJson& loaded = out["carregadas"];
    EXPECT_EQ(loaded.size(), 14u) << loaded.dump();
    EXPECT_TRUE(std::is_sorted(loaded.begin(), loaded.end()));
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "Carlito"), loaded.end());
    EXPECT_TRUE(out.contains("substitutas"));
    // Everything unlocked and shown on the slide was selected first.
    EXPECT_TRUE(tab.controller().selection().value().ids.contains(shape));
}

TEST(DevFonts, ThePickerIsReadAfterTheAskedPauseAndClosedFromTheTop)
{
    FeatureWindow w;
    // "abc" is not a number, so the command falls back to its own pause of 1500 ms.
    const DevJson rows = w.call("seletor", {{"esperaMs", "abc"}, {"atual", "Carlito"}});
    // Each frame wait races a 500 ms limit; the pause is the one other delay.
    const auto pauses = [&w] {
        // Filters by value, so a pause of exactly 500 ms would vanish with the frame limits. The
        // pauses tested here, 1500 and 20, stay clear of it.
        std::vector<int> out;
        std::copy_if(w.delays.begin(), w.delays.end(), std::back_inserter(out), [](int ms) { return ms != 500; });
        return out;
    };
    ASSERT_EQ(pauses(), std::vector<int>({1500}));
    EXPECT_EQ(rows["aberto"], true);
    // The rows are searched for the family, so the test depends neither on its position nor on
    // what else the list offers.
    bool carlito = false;
    for (const DevJson& row : rows["linhas"])
        carlito = carlito || row["nome"] == "Carlito";
    EXPECT_TRUE(carlito) << rows.dump();
    EXPECT_EQ(w.call("fecharSeletor"), DevJson({{"fechado", true}}));
    // The overlay may outlast the reply. Waiting until it is gone makes sure that the next
    // `seletor` opens a new picker and does not find the old one.
    spinUntil([&] { return ox::OverlayHost::of(w.window)->current() == nullptr; });
    EXPECT_EQ(w.call("seletor", {{"esperaMs", "20"}})["aberto"], true);
    // The list still holds the first call's pause, so the new one is expected behind it.
    EXPECT_EQ(pauses(), std::vector<int>({1500, 20}));
    // Nothing open: still closed.
    (void)w.call("fecharSeletor");
    EXPECT_EQ(w.call("fecharSeletor"), DevJson({{"fechado", true}}));
}

TEST(DevAccessibility, CountsEveryIssueAndListsTheFirstFive)
{
    FeatureWindow w;
    EXPECT_EQ(w.call("acessibilidade"), error("sem apresentação ativa"));
    EXPECT_EQ(w.call("textoMais"), error("sem apresentação ativa"));
    // `foco` does not refuse when no deck is open; it answers with a null.
    EXPECT_EQ(w.call("foco")["no"], nullptr);
    // Seven slides without a title give one issue each, more than the five that the list holds.
    // The totals must therefore be counted apart from the list.
    w.newDeck(7);
    const DevJson out = w.call("acessibilidade");
    EXPECT_EQ(out["total"], 7);
    EXPECT_EQ(out["missingSlideTitle"], 7);
    EXPECT_EQ(out["missingAltText"], 0);
    EXPECT_EQ(out["lowContrast"], 0);
    ASSERT_EQ(out["primeiros"].size(), 5u);
    // The entry at index 1 belongs to the second slide and reads "slide 2": the text counts slides
    // from 1, while the list itself starts at 0.
    EXPECT_EQ(out["primeiros"][1], "A11yIssue(missingSlideTitle, slide 2, null)");

    // Nothing selected: no text body to read columns from.
    const DevJson text = w.call("textoMais", {{"acao", "abrir"}});
    EXPECT_EQ(text["aberta"], true);
    EXPECT_EQ(text["colunas"], nullptr);
    EXPECT_EQ(text["sentido"], nullptr);
    // Opening what is open leaves it open, so "abrir" is not a toggle. Without "acao" the call
    // only reads the state.
    EXPECT_EQ(w.call("textoMais", {{"acao", "abrir"}})["aberta"], true);
    EXPECT_EQ(w.call("textoMais")["aberta"], true);
    EXPECT_EQ(w.call("textoMais", {{"acao", "fechar"}})["aberta"], false);
}

TEST(DevAccessibility, FocusNamesTheAreaThatHoldsTheKeyboard)
{
    FeatureWindow w;
    TabEditor& tab = w.newDeck();
    // A widget has the keyboard focus only while its window is the active one, so without this the
    // waits below could run out.
    w.window->activateWindow();
    const auto areaWith = [&w](QWidget* part) {
        // The focus goes to the part itself or the first child that takes it.
        QWidget* target = part;
        // A part that takes no focus itself stands for a container. The search then settles on the
        // first child that accepts focus and is visible, as a hidden one would not receive it.
        if (target->focusPolicy() == Qt::NoFocus)
            for (auto* child : part->findChildren<QWidget*>())
                if (child->focusPolicy() != Qt::NoFocus && child->isVisible()) {
                    target = child;
                    break;
                }
        target->setFocus(Qt::OtherFocusReason);
        // Focus can arrive only after the window system has activated the window, so the event
        // loop is run for up to two seconds before the command reads the area.
        spinUntil([target] { return target->hasFocus(); }, 2000);
        return w.call("foco");
    };
    // The notes are compared as a whole reply; for the other two areas only the name matters, so
    // "no" is left unchecked.
    EXPECT_EQ(areaWith(tab.notes()), DevJson({{"area", "notes"}, {"no", nullptr}}));
    EXPECT_EQ(areaWith(tab.slidePanel())["area"], "slides");
    EXPECT_EQ(areaWith(static_cast<QWidget*>(tab.area()))["area"], "editor");
}

TEST(DevMedia, OptionsGoThroughTheDialogAndAShapeOpensNone)
{
    FeatureWindow w;
    EXPECT_EQ(w.call("midiaOpcoes"), error("nenhuma mídia"));
    // A path is given, so what is missing is the tab. The other refusals here have no media to
    // work on either.
    EXPECT_EQ(w.call("midiaInserir", {{"caminho", "/x.wav"}}), error("sem aba ou sem caminho"));
    EXPECT_EQ(w.call("midiaAlternar", {{"id", "x"}}), error("sem apresentação com mídia, ou sem id"));
    TabEditor& tab = w.newDeck();
    // The counter is compared with its value at this point, so the test does not rely on its
    // starting at zero.
    const int before = w.call("midia")["inseridas"].get<int>();
    const DevJson inserted = w.call("midiaInserir", {{"caminho", w.writeFile("tom.wav", toneWav())}});
    ASSERT_TRUE(inserted["id"].is_string()) << inserted.dump();
    const std::string id = inserted["id"];
    EXPECT_EQ(inserted["inseridas"], before + 1);
    // The inserted medium is left selected, which is why the next `midiaOpcoes` can do without an
    // id.
    EXPECT_EQ(inserted["selecao"], DevJson::array({id}));
    EXPECT_EQ(inserted["desfazer"], "create");
    ASSERT_EQ(inserted["midias"].size(), 1u);
    EXPECT_EQ(inserted["midias"][0]["tipo"], "audio");
    EXPECT_EQ(inserted["midias"][0]["volume"], 1.0);

    const DevJson quiet = w.call("midiaOpcoes", {{"volume", "40"}, {"repetir", "sim"}, {"inicio", "entrar"}});
    ASSERT_FALSE(quiet.contains("error")) << quiet.dump();
    // The option is a percentage and the document holds a fraction: 40 becomes 0.4, and 150 is cut
    // to 100 and so gives 1.0.
    EXPECT_EQ(quiet["midias"][0]["volume"], 0.4);
    EXPECT_EQ(quiet["midias"][0]["repetir"], true);
    EXPECT_EQ(quiet["midias"][0]["inicio"], "onEnter");
    EXPECT_EQ(quiet["desfazer"], "editMedia");

    const DevJson loud = w.call("midiaOpcoes", {{"id", QString::fromStdString(id)}, {"volume", "150"}});
    EXPECT_EQ(loud["midias"][0]["volume"], 1.0);
    EXPECT_EQ(loud["midias"][0]["repetir"], true); // not asked: as it was
    // "alto" is no number and "depois" no known start, so both settings stay as they were. "nao"
    // is understood and switches the repetition off within the same call.
    const DevJson same = w.call("midiaOpcoes", {{"volume", "alto"}, {"repetir", "nao"}, {"inicio", "depois"}});
    EXPECT_EQ(same["midias"][0]["volume"], 1.0);
    EXPECT_EQ(same["midias"][0]["repetir"], false);
    EXPECT_EQ(same["midias"][0]["inicio"], "onEnter");

    // A file that is no medium is no command error: the toast tells why.
    const DevJson refused = w.call("midiaInserir", {{"caminho", w.writeFile("falso.wav", "no sound here")}});
    EXPECT_EQ(refused["id"], nullptr);
    EXPECT_FALSE(refused["aviso"].get<std::string>().empty()) << refused.dump();
    // The refused file is not counted, and the medium inserted before stays the only one.
    EXPECT_EQ(refused["inseridas"], before + 1);
    EXPECT_EQ(refused["midias"].size(), 1u);

    // The last dialog may still be closing: it does not count as opened for the shape.
    const QString shape = w.addShape(tab);
    // Without an id the command takes the selection, now a plain shape, and no media dialog opens
    // for that. The selection must come out of the attempt unchanged.
    EXPECT_EQ(w.call("midiaOpcoes"), error("o diálogo não abriu"));
    EXPECT_EQ(tab.controller().selection().value().ids, QStringList{shape});
}

TEST(DevPdfImport, AnImportsOwnOutcomeCarriesWhyNothingCameIn)
{
    FeatureWindow w;
    EXPECT_EQ(w.call("pdf", {{"acao", "abrir"}}), error("falta caminho="));
    // The name ends in .pdf but the content is plain text, so the import has to judge the bytes
    // and not the extension.
    const QString text = w.writeFile("nota.pdf", "just words, not a document\n");
    const DevJson notPdf = w.call("pdf", {{"acao", "abrir"}, {"caminho", text}});
    EXPECT_EQ(notPdf["slides"], 0);
    EXPECT_EQ(notPdf["motivo"], "notPdf");
    EXPECT_EQ(notPdf["cancelado"], false);
    EXPECT_EQ(notPdf["objeto"], nullptr);
    EXPECT_EQ(notPdf["abas"], 0);
    // No "acao": the last import's outcome, whoever ran it.
    DevJson last = notPdf;
    // The reply that only reports the last outcome has no count of tabs, so that key is removed
    // before the two are compared.
    last.erase("abas");
    EXPECT_EQ(w.call("pdf"), last);

    // Inserting needs a tab to insert into, while opening does not, as the call above showed.
    EXPECT_EQ(w.call("pdf", {{"acao", "inserir"}, {"caminho", text}}), error("sem aba ativa"));
    TabEditor& tab = w.newDeck();
    const QString plan = w.writeFile("plano.pdf", pdfOf(3));
    // Pages are counted from 1. For a file of three, 0 and 4 are both outside and give
    // "unreadable" with nothing inserted, while 2 is the middle page.
    const DevJson zero = w.call("pdf", {{"acao", "inserir"}, {"caminho", plan}, {"pagina", "0"}});
    EXPECT_EQ(zero["motivo"], "unreadable");
    EXPECT_EQ(zero["slides"], 0);
    EXPECT_EQ(zero["objeto"], nullptr);
    EXPECT_EQ(w.call("pdf", {{"acao", "inserir"}, {"caminho", plan}, {"pagina", "4"}})["motivo"], "unreadable");
    // A page number on a file of several pages: no page dialog.
    const DevJson second = w.call("pdf", {{"acao", "inserir"}, {"caminho", plan}, {"pagina", "2"}});
    EXPECT_EQ(second["motivo"], nullptr);
    EXPECT_EQ(second["slides"], 1);
    ASSERT_TRUE(second["objeto"].is_string()) << second.dump();
    // The inserted page becomes the selection, and the id in the reply is the one of that object.
    EXPECT_EQ(tab.controller().selection().value().ids, QStringList{QString::fromStdString(second["objeto"])});
    EXPECT_EQ(ox::OverlayHost::of(w.window)->current(), nullptr);

    const DevJson opened = w.call("pdf", {{"acao", "abrir"}, {"caminho", plan}});
    EXPECT_EQ(opened["slides"], 3);
    EXPECT_EQ(opened["motivo"], nullptr);
    // The deck made for the insertions plus the one opened now: "abrir" adds a tab and does not
    // fill the current one.
    EXPECT_EQ(opened["abas"], 2);
}

TEST(DevAnimations, TheSelectionGatesTheAddButtonAndTheGalleryPicksThroughItsOwnCallback)
{
    FeatureWindow w;
    EXPECT_EQ(w.call("animar"), error("sem aba ativa"));
    // The deck behind keeps its panes built: only the shown tab's count.
    w.newDeck();
    TabEditor& tab = w.newDeck();
    tab.controller().deselect();
    // An unknown action is answered with the usage text. The temporary byte array lives until the
    // end of the statement, and by then the text has been copied into the expected reply.
    EXPECT_EQ(w.call("animar", {{"acao", "pausar"}}), error(AnimationDevCommands::kUsage.toUtf8().constData()));
    EXPECT_EQ(w.call("animar")["abaAnimar"], false);
    const DevJson tabShown = w.call("animar", {{"acao", "aba"}});
    EXPECT_EQ(tabShown["abaAnimar"], true);
    // The button is off because nothing is selected, and the command respects that instead of
    // opening the gallery anyway.
    EXPECT_EQ(w.call("animar", {{"acao", "galeria"}}), error("o \"+ Efeito\" está desligado (nada selecionado?)"));
    const DevJson nothing = w.call("animar", {{"acao", "previa"}});
    // This refusal carries the panel's state along with the error, so single keys are compared and
    // not the whole reply.
    EXPECT_EQ(nothing["error"], "nada para tocar");
    EXPECT_EQ(nothing["efeitos"], DevJson::array());
    EXPECT_EQ(w.call("animar", {{"acao", "escolher"}}), error("a galeria não está aberta"));

    // The new shape is left selected, and that turns the button on for the gallery call that
    // follows.
    const QString shape = w.addShape(tab);
    const DevJson open = w.call("animar", {{"acao", "galeria"}});
    EXPECT_EQ(open["galeriaAberta"], true);
    // The unknown effect leaves the gallery open: the next pick succeeds without opening it again.
    EXPECT_EQ(w.call("animar", {{"acao", "escolher"}, {"classe", "exit"}, {"tipo", "nada"}}), error("efeito desconhecido"));
    const DevJson picked = w.call("animar", {{"acao", "escolher"}, {"tipo", "fade"}});
    ASSERT_EQ(picked["efeitos"].size(), 1u) << picked.dump();
    // No class was given with the pick, so it falls to entrance.
    EXPECT_EQ(picked["efeitos"][0]["classe"], "entrance");
    EXPECT_EQ(picked["efeitos"][0]["tipo"], "fade");
    EXPECT_EQ(picked["efeitos"][0]["alvo"], shape.toStdString());
    EXPECT_EQ(picked["desfazer"], "editAnimation");
    // A class that does not exist is thrown as a DevError, unlike the refusals above, which come
    // back as replies.
    EXPECT_THROW((void)w.call("animar", {{"acao", "adicionar"}, {"classe", "voo"}}), DevError);
}

TEST(DevAnimations, TheGalleryAnimatesByParagraphWhereItOffersToAndAddingTakesWholeObjects)
{
    FeatureWindow w;
    TabEditor& tab = w.newDeck();
    ASSERT_TRUE(tab.objectActions()->insertDefault({.kind = engine::EditorToolKind::textBox}));
    const QString box = tab.controller().selection().value().ids.front();
    auto& text = engine::SlideTextEditing::of(tab.controller());
    ASSERT_TRUE(text.editObject(box));
    // The line break makes two paragraphs, and the effect counts below rest on that.
    ASSERT_TRUE(text.session().value()->insertText(QStringLiteral("eins\nzwei")));
    text.close(true);
    // The effects go to the selected object, so the box is selected explicitly after the text
    // session has ended.
    tab.controller().selectIds({box});
    (void)w.call("animar", {{"acao", "aba"}});

    const DevJson whole = w.call("animar", {{"acao", "adicionar"}, {"tipo", "fade"}});
    ASSERT_EQ(whole["efeitos"].size(), 1u) << whole.dump();
    // "adicionar" makes one effect for the whole box, though it has two paragraphs; an effect
    // without the "paragrafo" key covers the object.
    EXPECT_FALSE(whole["efeitos"][0].contains("paragrafo"));
    ASSERT_EQ(w.call("animar", {{"acao", "galeria"}})["galeriaAberta"], true);
    const DevJson byParagraph = w.call("animar", {{"acao", "escolher"}, {"tipo", "fly"}});
    // The one effect from before plus one for each of the two paragraphs makes three; the new ones
    // stand at indices 1 and 2.
    ASSERT_EQ(byParagraph["efeitos"].size(), 3u) << byParagraph.dump();
    EXPECT_TRUE(byParagraph["efeitos"][1].contains("paragrafo"));
    EXPECT_TRUE(byParagraph["efeitos"][2].contains("paragrafo"));
    // The gallery is opened anew for each pick that succeeds.
    ASSERT_EQ(w.call("animar", {{"acao", "galeria"}})["galeriaAberta"], true);
    // "paragrafos" set to 0 turns the split off, so the pick adds a single effect: four in all,
    // the last one for the whole object.
    const DevJson once = w.call("animar", {{"acao", "escolher"}, {"tipo", "zoom"}, {"paragrafos", "0"}});
    ASSERT_EQ(once["efeitos"].size(), 4u) << once.dump();
    EXPECT_FALSE(once["efeitos"][3].contains("paragrafo"));
}

TEST(DevAnimations, PositionsSelectEditMoveDeleteAndHoldThePreview)
{
    FeatureWindow w;
    TabEditor& tab = w.newDeck();
    w.addShape(tab);
    for (const char* type : {"fade", "fly", "zoom"})
        ASSERT_FALSE(w.call("animar", {{"acao", "adicionar"}, {"tipo", type}}).contains("error")) << type;
    // This reply is kept as the reference. `idAt` reads from it, so idAt(0) always means the
    // effect that was first at the start, wherever it has moved since.
    const DevJson three = w.call("animar");
    ASSERT_EQ(three["efeitos"].size(), 3u);
    const auto idAt = [&three](int i) { return three["efeitos"][size_t(i)]["id"]; };

    // The gap between the two commas is skipped, so "0,,2" selects the first and the third effect.
    EXPECT_EQ(w.call("animar", {{"acao", "selecionar"}, {"indices", "0,,2"}})["selecionados"],
              DevJson::array({idAt(0), idAt(2)}));
    EXPECT_EQ(w.call("animar", {{"acao", "selecionar"}, {"indices", ""}})["selecionados"], DevJson::array());
    // Index 9 is past the three effects, and the valid 0 beside it does not save the call.
    EXPECT_THROW((void)w.call("animar", {{"acao", "selecionar"}, {"indices", "0,9"}}), DevError);

    const DevJson edited = w.call("animar", {{"acao", "mudar"}, {"indice", "1"}, {"parametro", "cor:#FF0000:x"}});
    // The parameter is split at its first colon only: "cor:#FF0000:x" gives the key "cor" and the
    // value "#FF0000:x".
    EXPECT_EQ(edited["efeitos"][1]["parametros"], DevJson({{"cor", "#FF0000:x"}}));
    // Trigger and duration were not named in the call, so they keep their values.
    EXPECT_EQ(edited["efeitos"][1]["gatilho"], three["efeitos"][1]["gatilho"]);
    EXPECT_EQ(edited["efeitos"][1]["duracaoMs"], three["efeitos"][1]["duracaoMs"]);
    // Changing an effect also selects it.
    EXPECT_EQ(edited["selecionados"], DevJson::array({idAt(1)}));
    const DevJson timed = w.call("animar", {{"acao", "mudar"}, {"indice", "2"}, {"gatilho", "withPrevious"},
                                            {"duracao", "1200"}, {"atraso", "300"}});
    EXPECT_EQ(timed["efeitos"][2]["gatilho"], "withPrevious");
    EXPECT_EQ(timed["efeitos"][2]["duracaoMs"], 1200);
    EXPECT_EQ(timed["efeitos"][2]["atrasoMs"], 300);
    // A bad trigger has already selected the effect.
    EXPECT_THROW((void)w.call("animar", {{"acao", "mudar"}, {"indice", "0"}, {"gatilho", "depois"}}), DevError);
    // The selection had been on another effect, so finding the first one here shows that selecting
    // comes before the trigger is parsed.
    EXPECT_EQ(w.call("animar")["selecionados"], DevJson::array({idAt(0)}));

    (void)w.call("animar", {{"acao", "aba"}});
    const DevJson moved = w.call("animar", {{"acao", "mover"}, {"de", "0"}, {"para", "2"}});
    // Moving 0 to 2 turns the order 0, 1, 2 into 1, 2, 0: the target is the position the effect
    // ends up in.
    EXPECT_EQ(moved["efeitos"][2]["id"], idAt(0));
    EXPECT_EQ(moved["desfazer"], "reorderAnimations");
    const DevJson deleted = w.call("animar", {{"acao", "excluir"}, {"indice", "2"}});
    ASSERT_EQ(deleted["efeitos"].size(), 2u);
    // Index 2 now holds the effect that was first, so the two left are the former second and
    // third.
    EXPECT_EQ(deleted["efeitos"][0]["id"], idAt(1));

    EXPECT_EQ(w.call("animar", {{"acao", "previa"}})["previa"]["tocando"], true);
    const DevJson held = w.call("animar", {{"acao", "instante"}, {"ms", "-5"}});
    EXPECT_EQ(held["previa"]["tocando"], false);
    // An instant before the start is raised to 0. Asking for an instant also stops the playing and
    // holds the preview there, until "parar" removes it and the state reads null.
    EXPECT_EQ(held["previa"]["ms"], 0);
    EXPECT_EQ(w.call("animar", {{"acao", "parar"}})["previa"], nullptr);
}

} // namespace dev_feature_groups_test
