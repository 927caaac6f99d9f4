// The master and theme commands of a proof run, called as a driver calls them on
// a deck made from the theme library: each acts through the window's master and
// theme commands and the reply reads the document back.
#include "desktop/tests/dev_window_fixture.h"

#include "core/app/workspace_tab_parts.h"
#include "core/master_edit/theme_edit.h"
#include "desktop/features/master/master_actions.h"
#include "model/document/change.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/text/text_body.h"
#include "ox_kit/base/overlay_host.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace dev_master_theme_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::DevWindow;

// Reads the list afresh from the current document, so counts taken before and after a command can
// be compared. It looks only at the first master and needs a document that has one.
QStringList layoutIds(TabEditor& tab)
{
    return tab.session().state().current().masters().front()->layoutIds();
}

// Names are checked by position, so registration order matters here: ten from position 22 end at
// 32, thirteen more end at 45, and 45 is also the total. A command registered earlier or later
// breaks one of the three checks.
TEST(DevMasterCommands, RegisterTheirThirteenNamesAfterTheThemeGroupsTen)
{
    DevWindow w;
    EXPECT_EQ(w.names(22, 10),
              (std::vector<std::string>{"galeria", "dialogo", "fecharDialogo", "slide", "leiaute", "tema", "fundo",
                                        "novoSlide", "textoReservado", "temas"}));
    EXPECT_EQ(w.names(32, 13),
              (std::vector<std::string>{"mestre", "mestreLeiaute", "mestreEspaco", "temaEditar", "temaSalvar",
                                        "temaAplicar", "temaImportar", "temaExportar", "temaExcluir", "rodape",
                                        "salvarModelo", "dialogoMestre", "mestreEstado"}));
    EXPECT_EQ(w.registry.names().size(), 45u);
}

TEST(DevMasterCommands, PagesAreClampedIntoTheLayoutsAndAnythingElseSelectsTheMaster)
{
    DevWindow w;
    // With no tab the state query still answers, with "aberta" false, while the command that has
    // to act replies with an error.
    EXPECT_EQ(w.call("mestreEstado"), DevJson({{"aberta", false}}));
    EXPECT_EQ(w.call("mestre", {{"pagina", "0"}}), DevJson({{"error", "sem aba"}}));
    TabEditor& tab = w.newDeck();
    const QStringList layouts = layoutIds(tab);
    // The table below indexes layouts[1], and with fewer than two layouts the two ends of the
    // clamp could not be told apart.
    ASSERT_GE(layouts.size(), 2);
    const QString master = tab.session().state().current().masters().front()->id();
    // Positions count from zero: "99" lands on the last layout, "-3" on the first and "1" on the
    // second. Text that is no number, such as "x", gives the master just as "mestre" does.
    const struct {
        const char* page;
        QString expected;
        const char* kind;
    } cases[] = {{"99", layouts.back(), "leiaute"}, {"-3", layouts.front(), "leiaute"}, {"1", layouts[1], "leiaute"},
                 {"x", master, "mestre"},           {"mestre", master, "mestre"}};
    for (const auto& c : cases) {
        const DevJson r = w.call("mestre", {{"pagina", c.page}});
        EXPECT_EQ(r["vista"], true) << c.page;
        EXPECT_EQ(r["pagina"], c.expected.toStdString()) << c.page;
        EXPECT_EQ(r["paginaTipo"], c.kind) << c.page;
        EXPECT_EQ(r["alvoDaArea"], c.expected.toStdString()) << "the editor shows the page";
    }
    EXPECT_EQ(w.call("mestre", {{"acao", "abrir"}})["vista"], true) << "already open: stays";
    const DevJson closed = w.call("mestre", {{"acao", "fechar"}});
    EXPECT_EQ(closed["vista"], false);
    // Closing the view empties the page fields, but the reply still describes the document: its
    // layouts and twelve colours stay listed.
    EXPECT_TRUE(closed["pagina"].is_null());
    EXPECT_TRUE(closed["paginaTipo"].is_null());
    EXPECT_EQ(closed["leiautes"].size(), size_t(layouts.size()));
    EXPECT_EQ(closed["cores"].size(), 12u);

    // A first master that lists no layouts has no position to clamp a layout index to.
    model::DocumentState& state = tab.session().state();
    // The present root is kept because the change below needs both the old and the new version of
    // the entity it replaces.
    const auto root = state.current().find<model::DocumentRoot>(model::Presentation::rootId());
    // The bare master borrows the theme id of the existing one, so no further theme has to be
    // added to the document.
    const auto lone = std::make_shared<const model::Master>(QStringLiteral("m_bare"), QStringLiteral("Bare"),
                                                           state.current().masters().front()->themeId());
    // Both operations go in one change, so the root never lists a master that is absent. A null
    // old value adds the master. Putting its id ahead of the existing one makes it the first
    // master, the one the command resolves pages against.
    state.apply(model::Change({model::EntityOp{lone->id(), nullptr, lone},
                               model::EntityOp{root->id(), root,
                                               root->copyWith({.masterIds = QStringList{lone->id(), master}})}},
                              model::ChangeName{model::EditName::editLayout}));
    // This refusal arrives as a thrown DevError, not as a reply with an "error" key, so it has to
    // be caught with EXPECT_THROW.
    EXPECT_THROW(w.call("mestre", {{"pagina", "0"}}), DevError);
    EXPECT_EQ(w.call("mestre", {{"pagina", "mestre"}})["pagina"], "m_bare") << "the master itself still is";
}

TEST(DevMasterCommands, ThemeEditsTakeOnlyHashColoursAndKeepTheOtherParameters)
{
    DevWindow w;
    TabEditor& tab = w.newDeck();
    const DevJson untouched = w.call("temaEditar");
    EXPECT_EQ(untouched["mudou"], false) << "nothing asked: nothing changes";
    EXPECT_TRUE(untouched["desfazer"].is_null());
    // The check relies on DevJson keeping insertion order: with sorted keys "cores" would come
    // before "mudou".
    EXPECT_EQ(untouched.begin().key(), "mudou") << "the command's own key first";
    EXPECT_EQ(untouched["cores"], w.masters->masterState()["cores"]);
    // Mixed case is accepted on input and the reply gives the colour in capitals, so "#12abEF"
    // reads back as "#12ABEF".
    const DevJson accent = w.call("temaEditar", {{"cor", "destaque1"}, {"valor", "#12abEF"}});
    EXPECT_EQ(accent["mudou"], true);
    EXPECT_EQ(accent["cores"]["destaque1"], "#12ABEF");
    EXPECT_EQ(accent["desfazer"], "editTheme");

    // One call carries a bad and a good parameter. The colour without its hash is passed over,
    // while the title font is still applied and shows up as the first of the fonts.
    const DevJson noHash = w.call("temaEditar", {{"cor", "destaque2"}, {"valor", "12ABEF"}, {"titulos", "Serifada"}});
    EXPECT_EQ(noHash["cores"], accent["cores"]) << "no colour changes";
    EXPECT_EQ(noHash["fontes"][0], "Serifada");
    // The colour is well formed this time, so it is the slot name alone that keeps the colours
    // unchanged.
    const DevJson unknownSlot = w.call("temaEditar", {{"cor", "destaque9"}, {"valor", "#000000"}});
    EXPECT_EQ(unknownSlot["cores"], accent["cores"]);

    const DevJson solid = w.call("temaEditar", {{"fundo", "#336699"}});
    EXPECT_EQ(solid["fundoDoMestre"], "ColorFill(FixedColor(#336699))");
    // The word "nenhum" removes the background instead of setting one. Both the reply and the
    // document's master are checked, the latter for a null pointer.
    const DevJson none = w.call("temaEditar", {{"fundo", "nenhum"}});
    EXPECT_TRUE(none["fundoDoMestre"].is_null());
    EXPECT_TRUE(tab.session().state().current().masters().front()->background() == nullptr);
}

TEST(DevMasterCommands, FootersAreOnOnlyForOneAndLayoutsTakeTheirOperations)
{
    DevWindow w;
    TabEditor& tab = w.newDeck(2);
    const DevJson notOn = w.call("rodape", {{"numero", "true"}, {"todos", "1"}});
    EXPECT_EQ(notOn["mudou"], false);
    for (const auto& footer : notOn["rodapes"])
        EXPECT_EQ(footer["numero"], false);
    const DevJson on = w.call("rodape", {{"numero", "1"}, {"rodape", "1"}, {"texto", "Rodapé"}});
    EXPECT_EQ(on["mudou"], true);
    EXPECT_EQ(on["rodapes"][0]["numero"], false) << "the current slide is the second";
    EXPECT_EQ(on["rodapes"][1]["numero"], true);
    EXPECT_EQ(on["rodapes"][1]["texto"], "Rodapé");

    EXPECT_EQ(w.call("mestreLeiaute", {{"acao", "apagar"}}), DevJson({{"error", "ação desconhecida"}}));
    EXPECT_EQ(w.call("mestreEspaco", {{"papel", "nada"}}), DevJson({{"error", "papel desconhecido"}}));
    // Opens the first layout for editing. The steps below depend on it: the new layout goes in
    // right after the edited one, at position 1.
    w.call("mestre", {{"pagina", "0"}});
    const int before = int(layoutIds(tab).size());
    const DevJson made = w.call("mestreLeiaute", {{"acao", "novo"}, {"nome", "Minha"}});
    ASSERT_EQ(made["leiautes"].size(), size_t(before + 1));
    EXPECT_EQ(made["leiautes"][1]["nome"], "Minha") << "right after the edited layout";
    EXPECT_EQ(made["desfazer"], "editLayout");
    // No layout is named, so the placeholder goes to the one being edited. That is now the new
    // layout, whose object count rises by one.
    const DevJson placed = w.call("mestreEspaco", {{"papel", "picture"}});
    ASSERT_TRUE(placed["objeto"].is_string()) << placed.dump();
    EXPECT_EQ(placed["leiautes"][1]["objetos"], made["leiautes"][1]["objetos"].get<int>() + 1);
    // Deletion also acts on the edited layout, which brings the count back to the one taken before
    // the layout was made.
    const DevJson gone = w.call("mestreLeiaute", {{"acao", "excluir"}});
    EXPECT_EQ(gone["leiautes"].size(), size_t(before));
    EXPECT_EQ(gone["desfazer"], "deleteLayout");
}

TEST(DevMasterCommands, UserThemesAreSavedByNameAndUnknownNamesQueueNothing)
{
    DevWindow w;
    w.newDeck();
    // Without a name the theme is saved as "Tema", the name every later step in this test looks
    // up.
    const DevJson saved = w.call("temaSalvar");
    EXPECT_EQ(saved["salvo"], "Tema");
    ASSERT_TRUE(saved["arquivo"].is_string());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(saved["arquivo"].get<std::string>())));
    EXPECT_EQ(w.call("temaSalvar")["temasDaPessoa"], DevJson::array({"Tema"})) << "the same name is replaced";

    const QString target = w.path(QStringLiteral("exportado.otp"));
    EXPECT_EQ(w.call("temaExportar", {{"nome", "Outro"}, {"caminho", target}}),
              DevJson({{"error", "tema desconhecido"}}));
    // The path is handed over through the fixture's save dialog, so the name must be checked
    // first; a path queued for a refused export would still be waiting there afterwards.
    EXPECT_FALSE(w.dialogs.nextSavePath) << "a refusal queues no path";
    const DevJson exported = w.call("temaExportar", {{"nome", "Tema"}, {"caminho", target}});
    EXPECT_EQ(exported, DevJson({{"exportado", target.toStdString()}}));
    EXPECT_TRUE(QFileInfo(target).size() > 0);

    EXPECT_EQ(w.call("temaAplicar", {{"nome", "tema"}}), DevJson({{"error", "tema desconhecido"}}))
        << "names compare exactly";
    EXPECT_EQ(w.call("temaAplicar", {{"nome", "Tema"}})["aplicado"], true);
    // The saved theme is deleted before the import, so what comes back can only be from the
    // exported file. The name returns as "Tema" although the file is called "exportado.otp", so it
    // isn't taken from the file name.
    const DevJson deleted = w.call("temaExcluir", {{"nome", "Tema"}});
    EXPECT_EQ(deleted["excluido"], true);
    EXPECT_EQ(deleted["temasDaPessoa"], DevJson::array());
    const DevJson imported = w.call("temaImportar", {{"caminho", target}});
    EXPECT_EQ(imported["importado"], "Tema");
}

TEST(DevMasterCommands, DialogsStayOpenAfterTheReply)
{
    DevWindow w;
    w.newDeck();
    EXPECT_EQ(w.call("dialogoMestre", {{"nome", "cores"}}), DevJson({{"error", "diálogo desconhecido"}}));
    EXPECT_EQ(w.call("dialogoMestre", {{"nome", "rodape"}}), DevJson({{"aberto", "rodape"}}));
    EXPECT_TRUE(ox::OverlayHost::of(w.window->window())->current()) << "the footer dialog is up";
    EXPECT_EQ(w.call("fecharDialogo")["fechou"], true);
    // The dialog may still be up when the reply to the close command returns. Waiting until the
    // overlay is empty is what lets the second close report that there was nothing to close.
    apptest::spinUntil([&] { return !ox::OverlayHost::of(w.window->window())->current(); });
    EXPECT_EQ(w.call("fecharDialogo"), DevJson({{"fechou", false}}));
}

TEST(DevThemeCommands, SlidesArePickedByIndexAndAnIndexPastTheDeckIsRefused)
{
    DevWindow w;
    EXPECT_EQ(w.call("slide"), DevJson({{"error", "sem apresentação ativa"}}));
    EXPECT_EQ(w.call("temas"), DevJson({{"aberta", false}}));
    TabEditor& tab = w.newDeck(3);
    EXPECT_EQ(w.call("slide", {{"indice", "7"}}), DevJson({{"error", "slide 7 não existe"}}));
    // Text that is no number counts as index 0 here and isn't refused, unlike an index past the
    // end.
    EXPECT_EQ(w.call("slide", {{"indice", "abc"}})["slideAtual"], 0);
    const DevJson third = w.call("slide", {{"indice", "2"}});
    EXPECT_EQ(third["slideAtual"], 2);
    EXPECT_EQ(tab.slides().currentSlideId(), tab.slides().slideIds()[2]);
    EXPECT_EQ(third["slides"].size(), 3u);
    EXPECT_EQ(third["mestres"], 1);
    EXPECT_TRUE(third["tema"].is_string()) << "a library deck names its theme";
    // "+07" is read as the number 7, past a deck of three, yet the message repeats the text
    // exactly as it was sent.
    EXPECT_EQ(w.call("slide", {{"indice", "+07"}}), DevJson({{"error", "slide +07 não existe"}})) << "as given";
    EXPECT_EQ(w.call("temas")["densidade"], DevJson::array()) << "the new deck's texts fit";
    // The doubled backslash puts a backslash and an "n" in the string, not a line break; the
    // command turns each pair into a new paragraph. Sixty such lines overfill the body, so its
    // text has to shrink.
    QString crowded;
    for (int i = 0; i < 60; ++i)
        crowded += QStringLiteral("Uma linha bem comprida de texto no corpo do slide número %1\\n").arg(i);
    w.call("textoReservado", {{"indice", "1"}, {"valor", crowded}});
    const DevJson dense = w.call("temas");
    // Has to be an ASSERT, since the lines below read entry 0. Only the crowded text is listed;
    // those that fit are left out.
    ASSERT_EQ(dense["densidade"].size(), 1u) << dense.dump();
    EXPECT_LT(dense["densidade"][0]["escala"].get<double>(), 0.7);
    EXPECT_TRUE(dense["densidade"][0]["objeto"].is_string());
}

TEST(DevThemeCommands, PlaceholderTextsTakeEscapedLineBreaksAsParagraphs)
{
    DevWindow w;
    TabEditor& tab = w.newDeck();
    // Taken before the refused call, so that an equal revision afterwards shows the document was
    // not touched.
    const int64_t revision = tab.session().state().revision();
    EXPECT_EQ(w.call("textoReservado", {{"indice", "99"}, {"valor", "x"}}), DevJson({{"error", "espaço não existe"}}));
    EXPECT_EQ(tab.session().state().revision(), revision);
    // With no index given the text goes to placeholder 0.
    const DevJson written = w.call("textoReservado", {{"valor", "Título\\nSubtítulo"}});
    EXPECT_EQ(written["desfazer"], "typing");
    EXPECT_EQ(written["slides"][0]["textos"]["0"], "Título\nSubtítulo");
    const model::Presentation& deck = tab.session().state().current();
    // Starts at zero, so the check also fails when no object with placeholder index 0 and a text
    // is found. The placeholder is tested before its index is read, as not every object has one.
    int paragraphs = 0;
    for (const auto& object : deck.objectsOf(*deck.slides().front())) {
        if (object->base().placeholder && object->base().placeholder->index == 0 && object->text())
            paragraphs = int(object->text()->paragraphs().size());
    }
    EXPECT_EQ(paragraphs, 2);
}

TEST(DevThemeCommands, BackgroundsGoInOneChangeAndLayoutsAndSlidesComeFromTheCurrentMaster)
{
    DevWindow w;
    TabEditor& tab = w.newDeck(3);
    // Gives each slide its own background in a separate call, so the single clearing call below
    // has three to remove. The loop also leaves the third slide current, which the new slide's
    // position depends on.
    for (int i = 0; i < 3; ++i) {
        w.call("slide", {{"indice", QString::number(i)}});
        EXPECT_EQ(w.call("fundo", {{"cor", "destaque2"}})["mudou"], true);
    }
    EXPECT_THROW(w.call("fundo", {{"cor", "roxo"}}), DevError);
    // Counted after the three separate changes, so a clearing done slide by slide would add three
    // steps instead of one.
    const size_t steps = tab.session().state().history().undoList().size();
    const DevJson cleared = w.call("fundo", {{"todos", "1"}});
    EXPECT_EQ(cleared["mudou"], true);
    EXPECT_EQ(cleared["desfazer"], "changeBackground");
    EXPECT_EQ(tab.session().state().history().undoList().size(), steps + 1) << "one change for every slide";
    for (const auto& slide : cleared["slides"])
        EXPECT_EQ(slide["fundoProprio"], false);
    EXPECT_EQ(w.call("fundo", {{"todos", "1"}})["mudou"], false) << "nothing left to remove";

    // A role that was left out appears in the message as "null".
    EXPECT_EQ(w.call("novoSlide"), DevJson({{"error", "leiaute null não existe"}}));
    EXPECT_EQ(w.call("novoSlide", {{"papel", "nenhum"}}), DevJson({{"error", "leiaute nenhum não existe"}}));
    const QString role = QString::fromStdString(cleared["slides"][0]["leiaute"].get<std::string>());
    const DevJson added = w.call("novoSlide", {{"papel", role}});
    EXPECT_EQ(added["slides"].size(), 4u);
    EXPECT_EQ(added["slideAtual"], 3) << "after the current slide, the last";

    // Another layout of the master for the first slide.
    QString other;
    // Picks the first layout whose role differs from the one the slide already has; with the same
    // role there would be no change to report. The isEmpty test keeps later matches from replacing
    // it.
    for (const auto& layout : w.themes->layoutsOfCurrentMaster())
        if (model::layoutRoleName(layout->role()) != role && other.isEmpty())
            other = model::layoutRoleName(layout->role());
    ASSERT_FALSE(other.isEmpty());
    const DevJson relaid = w.call("leiaute", {{"slide", "0"}, {"papel", other}});
    EXPECT_EQ(relaid["mudou"], true);
    EXPECT_EQ(relaid["slides"][0]["leiaute"], other.toStdString());
    EXPECT_EQ(relaid["slides"][1]["leiaute"], cleared["slides"][1]["leiaute"]) << "only the current slide";
    // Here a slide index that is no number throws, whereas the "slide" command takes it as 0.
    EXPECT_THROW(w.call("leiaute", {{"slide", "x"}, {"papel", "title"}}), DevError);
}

TEST(DevThemeCommands, TheGalleryMakesADeckOfTheAskedSizeAndAnUnknownOneIsWide)
{
    DevWindow w;
    // The unknown "3:2" gives the same width as a wide deck: 12192000 by 6858000 is 16:9. The
    // height is the same in each case, so 9144000 makes 4:3 and 6858000 a square.
    const struct {
        const char* ratio;
        int64_t width;
    } cases[] = {{"3:2", 12192000}, {"4:3", 9144000}, {"1:1", 6858000}};
    for (const auto& c : cases) {
        const size_t tabs = w.bloc->state()->tabs.size();
        w.call("galeria", {{"proporcao", c.ratio}, {"versao", "escuro"}});
        // The deck opens after the command has returned, so the test waits for both the extra tab
        // in the state and an active editor in the workspace before reading the document.
        apptest::spinUntil([&] { return w.bloc->state()->tabs.size() == tabs + 1 && w.window->workspace()->activeEditor(); });
        const DevJson state = w.call("temas");
        const model::Presentation& deck = w.window->workspace()->activeEditor()->session().state().current();
        const auto root = deck.find<model::DocumentRoot>(model::Presentation::rootId());
        ASSERT_TRUE(root);
        EXPECT_EQ(root->slideSize().width, c.width) << c.ratio;
        EXPECT_EQ(root->slideSize().height, 6858000) << c.ratio;
        ASSERT_TRUE(state["tema"].is_string());
        // The theme's name carries the requested version between dots, which shows that "versao"
        // was honoured as well as the size.
        EXPECT_NE(state["tema"].get<std::string>().find(".escuro."), std::string::npos) << state["tema"];
    }
    EXPECT_THROW(w.call("galeria", {{"modelo", "nenhum-modelo"}}), DevError);
    EXPECT_EQ(w.call("dialogo", {{"nome", "cores"}}), DevJson({{"error", "diálogo desconhecido"}}));
}

} // namespace dev_master_theme_test
