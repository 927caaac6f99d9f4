// The slide panel commands of a proof run on a real tab: clicks go through the
// panel's own input, operations through its controller, and every answer is the
// panel read back afterwards.
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/presenter_commands.h"
#include "desktop/app/dev/slide_panel_commands.h"

#include "core/documents/document_session.h"
#include "core/tests/session_support.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/slide_panel/slide_collection_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/tests/desktop_support.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dev_slide_panel_test {

using namespace pellavo;
using namespace pellavo::desktop;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;

// One open document in a real tab, with the slide panel commands wired to it. The tests flip
// `withTab` and `measures` between calls, and the service lambdas read them at call time, so one
// rig covers both the normal and the refusing answers. The lambdas capture `this`, so the rig has
// to stay where it was built for as long as `commands` exists.
struct PanelRig {
    explicit PanelRig(int added = 2)
    {
        apptest::ensureGuiApp();
        session = fixture.env->createNew(model::blankPresentation(), fixture.newId());
        window.resize(1200, 800);
        editor = new TabEditor(session, &window);
        editor->resize(1200, 800);
        window.show();
        // The blank slide and `added` new ones.
        for (int i = 0; i < added; ++i)
            editor->slides().newSlide();
        SlidePanelCommands::Services s;
        s.config.folder = proofDir.path();
        s.activeEditor = [this] { return withTab ? editor.data() : nullptr; };
        // A future that is already complete lets commands that wait for a frame go on at once, so
        // no test depends on real repaint timing.
        s.waits.nextFrame = [] { return model::Future<void>::ready(); };
        s.measures = [this] { return measures; };
        commands = std::make_unique<SlidePanelCommands>(std::move(s));
        // Rows have no extent until the panel has been laid out. Clicks and drags aim at
        // thumbnails, so the rig is handed over only once that geometry exists.
        spinUntil([&] { return editor->slidePanel() && editor->slidePanel()->geometry().rowExtent > 0; });
    }
    ~PanelRig()
    {
        // The order matters: the commands reach the editor through their services, so they go
        // first. The editor was built on the session, so it is deleted before the session closes,
        // and this also happens before `window`, its parent, is destroyed with the members.
        commands.reset();
        delete editor;
        awaitFuture(session->close());
    }
    // Blocks until the command has finished. A command's DevError comes out of this call, which is
    // what the EXPECT_THROW checks on `size` rely on.
    DevJson call(model::Future<DevJson> f) { return awaitFuture(f); }
    QStringList ids() const { return editor->slides().slideIds(); }

    core::testing::SessionFixture fixture;
    QTemporaryDir proofDir;
    std::shared_ptr<core::DocumentSession> session;
    QWidget window;
    QPointer<TabEditor> editor;
    std::unique_ptr<SlidePanelCommands> commands;
    bool withTab = true;
    bool measures = true;
};

TEST(DevSlidePanel, RegistersItsElevenCommandsInOrder)
{
    PanelRig rig;
    DevRegistry registry;
    ASSERT_TRUE(rig.commands->registerInto(registry));
    // Whole vectors are compared, so an added, missing, renamed or reordered command fails the
    // test.
    const std::vector<QString> expected = {"painel",    "painelClique", "painelArrastar", "painelComando",
                                           "painelLayout", "painelTamanho", "painelIr",   "painelGrade",
                                           "notas",     "novoBaralho",  "medirPainel"};
    EXPECT_EQ(registry.names(), expected);
    EXPECT_FALSE(rig.commands->registerInto(registry)) << "a second registration finds its names taken";
}

TEST(DevSlidePanel, ProportionsReadAsPresetsOrCentimetresAndOnlyFiniteNumbersPass)
{
    // Centimetres become EMU at 360000 each: 25.4 gives 9144000 and 19.05 gives 6858000, the same
    // size as 4:3. Absent text also means 4:3. With three parts the first and last count: "10x2x5"
    // is 10 cm by 5 cm, and the 2 is ignored.
    const struct {
        std::optional<QString> text;
        int64_t width;
        int64_t height;
    } sizes[] = {{std::nullopt, 9144000, 6858000},
                 {QStringLiteral("4:3"), 9144000, 6858000},
                 {QStringLiteral("16:9"), 12192000, 6858000},
                 {QStringLiteral("25.4x19.05"), 9144000, 6858000},
                 {QStringLiteral("10x2x5"), 3600000, 1800000}};
    for (const auto& c : sizes) {
        const model::SlideSize s = panelSlideSize(c.text);
        EXPECT_EQ(s.width, c.width) << c.text.value_or("-").toStdString();
        EXPECT_EQ(s.height, c.height) << c.text.value_or("-").toStdString();
    }
    // "inf" and "nan" can parse as floating-point numbers and 1e400 is beyond the range of a
    // double, so a successful parse is not enough and the value has to be finite too. "abc" has no
    // separator and "x" has nothing on either side of it.
    for (const char* bad : {"infx1", "1xnan", "abc", "1e400x1", "x"})
        EXPECT_THROW((void)panelSlideSize(QString::fromLatin1(bad)), DevError) << bad;
}

TEST(DevSlidePanel, WithoutATabTheStateIsNullAndTheTabCommandsRefuse)
{
    PanelRig rig;
    rig.withTab = false;
    // For reading the panel and for going to a slide, a missing tab is a state and not an error:
    // the reply is a null `aba`. The commands below, which act on the tab, answer with an error
    // instead.
    EXPECT_EQ(rig.call(rig.commands->panel({})), DevJson({{"aba", nullptr}}));
    EXPECT_EQ(rig.call(rig.commands->goTo({{"numero", "2"}})), DevJson({{"aba", nullptr}}));
    for (auto c : {&SlidePanelCommands::command, &SlidePanelCommands::layout, &SlidePanelCommands::size})
        EXPECT_EQ(rig.call(((*rig.commands).*c)({{"nome", "novo"}})), DevJson({{"error", "sem aba ativa"}}));
    EXPECT_EQ(rig.call(rig.commands->notes({})), DevJson({{"error", "sem a área de notas"}}));
}

TEST(DevSlidePanel, SlideSizeChangesOnceAndAnswersTheSizeReadBack)
{
    PanelRig rig;
    const DevJson first = rig.call(rig.commands->size({{"proporcao", "25.4x19.05"}}));
    // The outcome comes first in the reply, before the size, and the key order is part of what is
    // checked.
    EXPECT_EQ(first.begin().key(), "mudou");
    EXPECT_EQ(first["mudou"], true);
    EXPECT_EQ(first["tamanho"], DevJson({9144000, 6858000}));
    const auto root = rig.session->state().presentation().require<model::DocumentRoot>(model::DocumentRoot::rootId());
    EXPECT_EQ(root->slideSize().width, 9144000);
    // 4:3 is the same 9144000 by 6858000 that 25.4x19.05 has just set, so the sizes are compared
    // as EMU and not as text, and nothing changes.
    const DevJson again = rig.call(rig.commands->size({{"proporcao", "4:3"}}));
    EXPECT_EQ(again["mudou"], false);
    EXPECT_THROW(rig.call(rig.commands->size({{"proporcao", "infx1"}})), DevError);
    // The refused proportion must leave the document as it was, so the size is read from the
    // session again and not from a reply.
    EXPECT_EQ(rig.session->state().presentation().require<model::DocumentRoot>(model::DocumentRoot::rootId())
                  ->slideSize().width,
              9144000);
}

TEST(DevSlidePanel, DeletingEverySlideIsRefusedWithThePanelStateAndUnknownNamesAreNamed)
{
    PanelRig rig;
    (void)rig.call(rig.commands->command({{"nome", "todos"}}));
    // With all three slides selected, deleting would leave the deck empty. The refusal carries the
    // panel state as well, so the caller sees that the slides and the selection are still there.
    const DevJson refused = rig.call(rig.commands->command({{"nome", "excluir"}}));
    EXPECT_EQ(refused.begin().key(), "error");
    EXPECT_EQ(refused["error"], "não dá para excluir todos");
    EXPECT_EQ(refused["slides"].size(), 3u);
    EXPECT_EQ(refused["selecionados"].size(), 3u);
    EXPECT_EQ(rig.ids().size(), 3);
    // A missing name is reported as "null", and names are case-sensitive: "Excluir" is not the
    // known "excluir".
    EXPECT_EQ(rig.call(rig.commands->command({})), DevJson({{"error", "comando desconhecido: null"}}));
    EXPECT_EQ(rig.call(rig.commands->command({{"nome", "Excluir"}})),
              DevJson({{"error", "comando desconhecido: Excluir"}}));

    (void)rig.call(rig.commands->goTo({{"numero", "2"}}));
    // `numero` counts from 1 and the id list from 0, so slide 2 is `ids()[1]`. The id is kept from
    // before the deletion, because afterwards that index belongs to another slide.
    const QString second = rig.ids()[1];
    const DevJson deleted = rig.call(rig.commands->command({{"nome", "excluir"}}));
    EXPECT_EQ(deleted["slides"].size(), 2u);
    EXPECT_FALSE(rig.ids().contains(second));
    // In a reply `desfazer` names the step that undo would take back; as a command name, below, it
    // performs the undo.
    EXPECT_EQ(deleted["desfazer"], "deleteSlides");
    const DevJson undone = rig.call(rig.commands->command({{"nome", "desfazer"}}));
    EXPECT_EQ(undone["slides"].size(), 3u);
    EXPECT_TRUE(rig.ids().contains(second));
}

TEST(DevSlidePanel, GoingToANumberClampsToTheFirstAndLastSlide)
{
    PanelRig rig;
    // The rig has three slides, so 99 ends at 3, while 0 and -4 end at 1. Text that is no number
    // also lands on the first slide instead of giving an error.
    const struct {
        const char* number;
        int at;
    } cases[] = {{"0", 1}, {"-4", 1}, {"2", 2}, {"99", 3}, {"abc", 1}};
    for (const auto& c : cases) {
        const DevJson s = rig.call(rig.commands->goTo({{"numero", c.number}}));
        EXPECT_EQ(s["atualNumero"], c.at) << c.number;
        EXPECT_EQ(s["atual"], rig.ids()[c.at - 1].toStdString()) << c.number;
        // Going to a slide replaces the selection with that one slide.
        EXPECT_EQ(s["selecionados"], DevJson({rig.ids()[c.at - 1].toStdString()})) << c.number;
    }
}

TEST(DevSlidePanel, AClickOnAThumbnailSelectsItThroughThePanelsOwnInput)
{
    PanelRig rig;
    (void)rig.call(rig.commands->goTo({{"numero", "1"}}));
    // `indice` counts from 0, unlike `numero`, so with three slides 3 is one past the end. A
    // missing index gets the same answer.
    EXPECT_EQ(rig.call(rig.commands->click({{"indice", "3"}})), DevJson({{"error", "sem a miniatura"}}));
    EXPECT_EQ(rig.call(rig.commands->click({})), DevJson({{"error", "sem a miniatura"}}));
    EXPECT_EQ(rig.commands->lastPointer(), SlidePanelCommands::kFirstPointer) << "a refused click takes no pointer";

    const DevJson clicked = rig.call(rig.commands->click({{"indice", "2"}}));
    EXPECT_EQ(clicked["atual"], rig.ids()[2].toStdString());
    // Each accepted click takes the next pointer number: two clicks end at kFirstPointer + 2.
    EXPECT_EQ(rig.commands->lastPointer(), SlidePanelCommands::kFirstPointer + 1);
    // The previous click left the selection on index 2, so a shift click on index 0 covers 0 to 2,
    // all three slides.
    const DevJson extended = rig.call(rig.commands->click({{"indice", "0"}, {"shift", "1"}}));
    EXPECT_EQ(extended["selecionados"].size(), 3u) << "shift held during the click extends the selection";
    EXPECT_EQ(rig.commands->lastPointer(), SlidePanelCommands::kFirstPointer + 2);
}

TEST(DevSlidePanel, ADragDropsTheSlideInTheGapAboveTheTarget)
{
    PanelRig rig;
    const QString first = rig.ids()[0];
    // `para` names the gap above that thumbnail in the order before the move. Taking the first of
    // A, B, C to gap 2 gives B, A, C, so the slide ends at index 1 and not 2.
    const DevJson moved = rig.call(rig.commands->drag({{"de", "0"}, {"para", "2"}}));
    ASSERT_FALSE(moved.contains("error")) << moved.dump();
    EXPECT_EQ(rig.ids().indexOf(first), 1) << "dropped above the third slide";
    // The drag has to be over by the time the reply is made, with no drag state left in the panel.
    EXPECT_EQ(moved["arrastando"], false);
    EXPECT_EQ(rig.call(rig.commands->drag({{"de", "0"}})), DevJson({{"error", "sem a miniatura ou a vaga"}}));
}

TEST(DevSlidePanel, NotesReplaceTheCurrentSlidesNotesAsOneStep)
{
    PanelRig rig;
    (void)rig.call(rig.commands->goTo({{"numero", "2"}}));
    const DevJson written = rig.call(rig.commands->notes({{"texto", "um\ndois"}}));
    EXPECT_EQ(written["slides"][1]["notas"], "um\ndois");
    EXPECT_EQ(written["desfazer"], "editNotes");
    // Without `texto` the notes are emptied, not left alone.
    const DevJson emptied = rig.call(rig.commands->notes({}));
    EXPECT_EQ(emptied["slides"][1]["notas"], "");
}

TEST(DevSlidePanel, TheScrollBenchRefusesInABuildThatDoesNotMeasureAndWritesItsReportOtherwise)
{
    PanelRig rig;
    rig.measures = false;
    const DevJson refused = rig.call(rig.commands->measure({}));
    ASSERT_EQ(refused.size(), 1u);
    const QString text = QString::fromStdString(refused["error"].get<std::string>());
    EXPECT_TRUE(text.startsWith(QStringLiteral("este build não mede: falta "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PELLAVO_BENCH=true"))) << text.toStdString();
    // The refusal comes before anything is written, so not even the folder for reports is created.
    EXPECT_FALSE(QDir(rig.proofDir.filePath("bench")).exists());

    rig.measures = true;
    // Short rounds keep the test quick; two of them show that rounds are listed one by one and
    // numbered from 1.
    const DevJson report = rig.call(rig.commands->measure({{"segundos", "0.1"}, {"rodadas", "2"}}));
    EXPECT_EQ(report["cenario"], "rolarPainel");
    EXPECT_EQ(report["slides"], 3);
    EXPECT_EQ(report["segundos"], 0.1);
    ASSERT_EQ(report["rodadas"].size(), 2u);
    EXPECT_EQ(report["rodadas"][1]["rodada"], 2);
    EXPECT_TRUE(report["rodadas"][0].contains("quadrosMedidos"));
    const QString file = QString::fromStdString(report["arquivo"].get<std::string>());
    EXPECT_TRUE(file.startsWith(rig.proofDir.filePath("bench/rolarPainel_"))) << file.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    DevJson onDisk = DevJson::parse(written.readAll().toStdString());
    // The path is set by hand before comparing, so the comparison covers the rest of the report
    // and not whether the file names itself.
    onDisk["arquivo"] = file.toStdString();
    EXPECT_EQ(onDisk, report);
}

TEST(DevParamsTest, CaptureNamesStayInsideTheirFolder)
{
    // Characters outside the accepted set become one underscore each, so no separator survives and
    // "../../etc/x" turns into a single name. The "ç" is two bytes in UTF-8 but one character,
    // hence one underscore. A bare ".." or an empty name gives the fallback, here "f".
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"../../etc/x", ".._.._etc_x"}, {"..", "f"}, {"", "f"}, {"a b/ç", "a_b__"}, {"ok-1.2", "ok-1.2"}};
    for (const auto& c : cases)
        EXPECT_EQ(devCleanFileName(QString::fromUtf8(c.in), QStringLiteral("f")), QString::fromUtf8(c.out)) << c.in;
}

TEST(DevPresenterBench, PreparingAddsTheBenchSlidesToTheOpenDocumentWithTheFifthHidden)
{
    // Starts from the blank slide alone, so the ten slides counted below come from the
    // preparation.
    PanelRig rig(0);
    PresenterDevCommands::Services s;
    s.config.folder = rig.proofDir.path();
    s.activeEditor = [&rig] { return rig.withTab ? rig.editor.data() : nullptr; };
    s.waits.nextFrame = [] { return model::Future<void>::ready(); };
    PresenterDevCommands commands(std::move(s), std::make_unique<ProofPointer>([] { return nullptr; }));
    rig.withTab = false;
    EXPECT_EQ(rig.call(commands.present({{"preparar", ""}})), DevJson({{"error", "sem aba ativa com documento"}}));
    rig.withTab = true;
    const DevJson prepared = rig.call(commands.present({{"preparar", ""}, {"acao", "next"}}));
    EXPECT_EQ(prepared["slides"], 10) << prepared.dump();
    ASSERT_EQ(rig.ids().size(), 10);
    const DevJson panel = rig.call(rig.commands->panel({}));
    // Index 4 is the fifth slide; the other nine must stay visible.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(panel["slides"][i]["oculto"], i == 4) << i;
    EXPECT_EQ(panel["slides"][4]["titulo"], "Slide 5");
    EXPECT_EQ(prepared["atual"], panel["atual"]);
}

} // namespace dev_slide_panel_test
