// The chart and diagram commands of a proof run, called as a driver calls them:
// every edit goes through the open editor dialog and its Apply, and the reply
// reads the document and the editor back.
#include "desktop/tests/dev_window_fixture.h"

#include "desktop/features/charts/chart_editor.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/features/diagrams/diagram_editor.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "model/diagram/diagram_outline.h"
#include "model/objects/chart_object.h"
#include "model/objects/diagram_object.h"

#include <gtest/gtest.h>

namespace dev_chart_diagram_test {

using namespace pellavo;
using namespace pellavo::desktop;
using apptest::DevWindow;

// The two arguments of names() are a start and a count: (0, 10) yields the first ten names and
// (10, 12) the twelve after them. Both lists are compared in order, so moving, renaming or
// inserting a command in either group breaks this test.
TEST(DevChartCommands, RegisterTheirTenNamesBeforeTheDiagramsTwelve)
{
    DevWindow w;
    EXPECT_EQ(w.names(0, 10),
              (std::vector<std::string>{"inserirGrafico", "editarGrafico", "grafico", "graficoCelula", "graficoTipo",
                                        "graficoTitulo", "graficoAba", "graficoAplicar", "graficoCancelar",
                                        "medirGrafico"}));
    EXPECT_EQ(w.names(10, 12),
              (std::vector<std::string>{"inserirDiagrama", "editarDiagrama", "diagrama", "diagramaItens",
                                        "diagramaRecuo", "diagramaTipo", "diagramaCores", "diagramaAplicar",
                                        "diagramaCancelar", "selecionarDiagrama", "converterEmFormas",
                                        "medirDiagrama"}));
}

// Starts from a new deck and checks one insertion from three sides: the open dialog, the document
// model and the reply's own summary. It then checks that a failed type change leaves the editor
// usable.
TEST(DevChartCommands, APieOpensItsEditorWithTheGroupingReadAsClustered)
{
    DevWindow w;
    TabEditor& tab = w.newDeck();
    const DevJson inserted = w.call("inserirGrafico", {{"tipo", "pie"}});
    ASSERT_TRUE(inserted["dialogo"].is_object()) << inserted.dump();
    EXPECT_EQ(inserted["dialogo"]["tipo"], "pie");
    EXPECT_EQ(inserted["dialogo"]["variacao"], "clustered");
    EXPECT_EQ(inserted["dialogo"]["aba"], 0);
    ASSERT_TRUE(inserted["selecao"].is_string());
    // The id in the reply is looked up in the document itself, as a ChartObject, so a reply that
    // merely claims a selection would not pass.
    const auto chart = w.document(tab).current().find<model::ChartObject>(
        QString::fromStdString(inserted["selecao"].get<std::string>()));
    ASSERT_TRUE(chart) << "the new chart is the one selected";
    EXPECT_EQ(inserted["documento"]["tipo"], "pie");
    EXPECT_EQ(inserted["graficos"].size(), 1u);
    // A type the editor does not know fails the call and changes nothing.
    EXPECT_THROW(w.call("graficoTipo", {{"tipo", "radar"}}), DevError);
    // Leaving the type out fails the call as well; it does not fall back to a default, as the
    // insertion in the next test does.
    EXPECT_THROW(w.call("graficoTipo"), DevError);
    // Reads the dialog again after both failures: it is still open and still a pie. The valid
    // change that follows shows that the errors did not leave it stuck.
    EXPECT_EQ(w.call("grafico")["dialogo"]["tipo"], "pie");
    EXPECT_EQ(w.call("graficoTipo", {{"tipo", "bar"}})["dialogo"]["tipo"], "bar");
}

// Grid coordinates count the headings: row 0 holds the series names and column 0 the categories.
// Cell (1, 1) is therefore valores[0][0], (0, 1) is series[0] and (2, 0) is categorias[1].
TEST(DevChartCommands, CellsGoThroughTheGridAndANonNumberShowsTheEditorsMessage)
{
    DevWindow w;
    w.newDeck();
    const DevJson first = w.call("inserirGrafico");
    ASSERT_TRUE(first["dialogo"].is_object());
    const DevJson before = first["dialogo"];
    // The first value has to exist beforehand, or the later check that an empty text clears it
    // would prove nothing.
    ASSERT_FALSE(before["valores"][0][0].is_null());

    const DevJson corner = w.call("graficoCelula", {{"linha", "0"}, {"coluna", "0"}, {"texto", "x"}});
    EXPECT_EQ(corner["ok"], true);
    EXPECT_EQ(corner["dialogo"], before) << "the corner takes nothing";

    // Order matters: the refused text comes last, so the message read after the loop is the one it
    // caused. It goes to the cell that took 7 just before, so the same cell is seen accepting a
    // number and refusing a word.
    const struct {
        const char* row;
        const char* column;
        const char* text;
        bool ok;
    } cases[] = {{"1", "1", "", true}, {"1", "2", "7", true}, {"0", "1", "Vendas", true}, {"2", "0", "Sul", true},
                 {"1", "2", "abc", false}};
    for (const auto& c : cases) {
        const DevJson r = w.call("graficoCelula", {{"linha", c.row}, {"coluna", c.column}, {"texto", c.text}});
        EXPECT_EQ(r["ok"], c.ok) << c.row << "," << c.column << " " << c.text << " " << r.dump();
    }
    const DevJson now = w.call("grafico")["dialogo"];
    EXPECT_TRUE(now["valores"][0][0].is_null()) << "an empty text clears the value";
    EXPECT_EQ(now["series"][0], "Vendas");
    EXPECT_EQ(now["categorias"][1], "Sul");
    // The expected message is built from the window's own texts, with the refused word put in, so
    // the check does not depend on the wording of one language.
    EXPECT_EQ(now["erro"], appTextsOf(w.window)->notANumber(QStringLiteral("abc")).toStdString());
    EXPECT_THROW(w.call("graficoCelula", {{"linha", "um"}, {"coluna", "1"}}), DevError);
    // Nothing reached the document before Apply.
    EXPECT_FALSE(w.call("grafico")["documento"]["valores"][0][0].is_null());
}

// Follows one editing session from no editor at all, through title, tab and cell, to Apply, then
// opens the same chart again and cancels.
TEST(DevChartCommands, TitleTabAndApplyRecordOneEditAndCloseTheEditor)
{
    DevWindow w;
    w.newDeck();
    // Without an editor the two commands answer differently: Apply reports aplicou as false, while
    // setting a title returns an error object. Neither throws.
    EXPECT_EQ(w.call("graficoAplicar")["aplicou"], false) << "no editor is open";
    EXPECT_EQ(w.call("graficoTitulo", {{"texto", "x"}}), DevJson({{"error", "o diálogo não está aberto"}}));
    w.call("inserirGrafico", {{"tipo", "line"}});
    EXPECT_EQ(w.call("graficoTitulo", {{"texto", "Receita"}})["dialogo"]["titulo"], "Receita");
    // An empty title reads back as null, not as an empty string. The title is then set again so
    // that Apply has one to carry into the document.
    EXPECT_TRUE(w.call("graficoTitulo", {{"texto", ""}})["dialogo"]["titulo"].is_null());
    EXPECT_EQ(w.call("graficoTitulo", {{"texto", "Receita"}})["dialogo"]["titulo"], "Receita");
    EXPECT_EQ(w.call("graficoAba", {{"aba", "1"}})["dialogo"]["aba"], 1);
    EXPECT_EQ(w.call("graficoCelula", {{"linha", "1"}, {"coluna", "1"}, {"texto", "42"}})["ok"], true);
    const DevJson applied = w.call("graficoAplicar");
    EXPECT_EQ(applied["aplicou"], true) << applied.dump();
    EXPECT_TRUE(applied["dialogo"].is_null());
    EXPECT_EQ(applied["desfazer"], "editChart");
    EXPECT_EQ(applied["documento"]["titulo"], "Receita");
    // Title and cell were both changed in the dialog, and one Apply brings both across. The cell's
    // text "42" arrives as a number.
    EXPECT_EQ(applied["documento"]["valores"][0][0], 42.0);
    // Open again from the selection, change nothing, cancel: nothing recorded.
    EXPECT_TRUE(w.call("editarGrafico")["dialogo"].is_object());
    const DevJson cancelled = w.call("graficoCancelar");
    EXPECT_TRUE(cancelled["dialogo"].is_null());
    EXPECT_EQ(cancelled["documento"], applied["documento"]);
}

// Covers the refusals of the measure, its effect on the document and undo list, and then the
// arithmetic of figures() on fixed samples, where no real timing can disturb the result.
TEST(DevChartCommands, TheMeasureEditsTheFirstValueOncePerPassAndPicksItsOwnIndices)
{
    DevWindow w;
    TabEditor& tab = w.newDeck();
    EXPECT_EQ(w.call("medirGrafico"), DevJson({{"error", "nenhum gráfico selecionado"}}));
    w.call("inserirGrafico");
    // Cancelling closes the editor but leaves the inserted chart selected. The measure works on
    // the selection, so without that chart it would answer with the error checked above.
    w.call("graficoCancelar");
    EXPECT_EQ(w.call("medirGrafico", {{"vezes", "0"}}), DevJson({{"error", "vezes precisa ser pelo menos 1"}}));
    // Counted after the insertion, so the difference checked below belongs to the measure alone:
    // one undo step for each pass.
    const size_t steps = w.document(tab).history().undoList().size();
    const DevJson measured = w.call("medirGrafico", {{"vezes", "10"}});
    EXPECT_EQ(measured["vezes"], 10);
    EXPECT_LE(measured["medianaMs"].get<double>(), measured["p90Ms"].get<double>());
    EXPECT_EQ(measured["p90Ms"], measured["piorMs"]) << "index 9 of 10 is the largest";
    EXPECT_EQ(w.call("grafico")["documento"]["valores"][0][0], 1.0) << "pass 9 writes (9 mod 9) + 1";
    EXPECT_EQ(w.document(tab).history().undoList().size(), steps + 10);

    // Samples go in from largest to smallest, so figures() has to sort them. Sorted, index 10 / 2
    // = 5 holds 6000 microseconds, giving a median of 6.0 ms: the upper of the two middle values,
    // not their mean of 5.5.
    std::vector<double> micros;
    for (int i = 10; i >= 1; --i)
        micros.push_back(i * 1000.0);
    EXPECT_EQ(ChartDevCommands::figures(micros),
              DevJson({{"vezes", 10}, {"medianaMs", 6.0}, {"p90Ms", 10.0}, {"piorMs", 10.0}}));
    // With five samples the median is at index 5 / 2 = 2, which is 3.0 ms, and the p90 at 9 x 5 /
    // 10 = 4, already the last one, so it equals the worst.
    EXPECT_EQ(DiagramDevCommands::figures({5000, 1000, 3000, 2000, 4000}),
              DevJson({{"vezes", 5}, {"medianaMs", 3.0}, {"p90Ms", 5.0}, {"piorMs", 5.0}}));
    // Eleven is the smallest count at which p90 and worst part: index 9 gives 10.0 ms while the
    // largest sample is 11.0.
    EXPECT_EQ(DiagramDevCommands::figures({1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000})["p90Ms"],
              10.0) << "9 x 11 / 10 = 9";
}

// Works on the open dialog only, without applying: outline text, its refusal when empty,
// indentation, type and colours.
TEST(DevDiagramCommands, InsertOpensAProcessEditorAndTheOutlineTakesEscapedTabs)
{
    DevWindow w;
    w.newDeck();
    EXPECT_EQ(w.call("diagramaItens", {{"texto", "A"}}), DevJson({{"error", "o diálogo não está aberto"}}));
    const DevJson inserted = w.call("inserirDiagrama");
    ASSERT_TRUE(inserted["dialogo"].is_object()) << inserted.dump();
    EXPECT_EQ(inserted["dialogo"]["tipo"], "process");
    EXPECT_EQ(inserted["tipoDoSelecionado"], "diagram");
    ASSERT_EQ(inserted["diagramas"].size(), 1u);
    EXPECT_EQ(inserted["documento"], inserted["diagramas"][0]);

    // The doubled backslashes send a literal \n and \t, two characters each, which the command
    // turns into a real line break and tab. The reply is compared with the real characters.
    const DevJson nested = w.call("diagramaItens", {{"texto", "A\\n\\tB"}});
    EXPECT_EQ(nested["ok"], true);
    EXPECT_EQ(nested["dialogo"]["texto"], "A\n\tB");
    EXPECT_EQ(nested["dialogo"]["itens"], "A\n\tB") << "B one level under A";

    const DevJson empty = w.call("diagramaItens", {{"texto", ""}});
    EXPECT_EQ(empty["ok"], false);
    EXPECT_EQ(empty["dialogo"]["erro"], appTextsOf(w.window)->diagramEmpty().toStdString());

    // Puts both lines back on one level, so that the indent below has a second line to move and
    // the outdent can restore exactly this text.
    w.call("diagramaItens", {{"texto", "A\\nB"}});
    EXPECT_EQ(w.call("diagramaRecuo")["dialogo"]["texto"], "A\n\tB") << "the caret's line, at the end";
    EXPECT_EQ(w.call("diagramaRecuo", {{"mais", "0"}})["dialogo"]["texto"], "A\nB");
    // An unknown type is ignored here and the dialog keeps the one it had, whereas the chart
    // command throws for it.
    EXPECT_EQ(w.call("diagramaTipo", {{"tipo", "piramide"}})["dialogo"]["tipo"], "process");
    EXPECT_EQ(w.call("diagramaTipo", {{"tipo", "cycle"}})["dialogo"]["tipo"], "cycle");
    EXPECT_EQ(w.call("diagramaCores", {{"cores", "colorful"}})["dialogo"]["cores"], "colorful");
}

// Apply can answer false for two reasons, no editor or an outline it refuses. The dialog in the
// second reply tells them apart.
TEST(DevDiagramCommands, ApplyKeepsAnInvalidOutlineOpenAndRecordsAValidOne)
{
    DevWindow w;
    w.newDeck();
    EXPECT_EQ(w.call("diagramaAplicar")["aplicou"], false);
    w.call("inserirDiagrama", {{"tipo", "list"}});
    // Spaces alone count as no outline: the text is not empty, yet Apply refuses it.
    w.call("diagramaItens", {{"texto", "  "}});
    const DevJson refused = w.call("diagramaAplicar");
    EXPECT_EQ(refused["aplicou"], false);
    EXPECT_TRUE(refused["dialogo"].is_object()) << "the editor stays open";
    w.call("diagramaItens", {{"texto", "Um\\nDois\\n\\tTrês"}});
    const DevJson applied = w.call("diagramaAplicar");
    EXPECT_EQ(applied["aplicou"], true) << applied.dump();
    EXPECT_TRUE(applied["dialogo"].is_null());
    EXPECT_EQ(applied["desfazer"], "editDiagram");
    EXPECT_EQ(applied["documento"]["itens"], "Um\nDois\n\tTrês");
    EXPECT_GT(applied["documento"]["filhos"].get<int>(), 0);

    // Conversion replaces the diagram: the list of diagrams becomes empty and the new object, a
    // group, is the selection. The diagram applied above is still selected, so the call needs no
    // id.
    const DevJson converted = w.call("converterEmFormas");
    ASSERT_TRUE(converted["novo"].is_string());
    EXPECT_EQ(converted["selecao"], converted["novo"]);
    EXPECT_EQ(converted["diagramas"], DevJson::array());
    EXPECT_EQ(converted["tipoDoSelecionado"], "group");
}

// Places a process on the first slide and a cycle on the third, then searches from the second, so
// a match is found only by looking beyond the slide on show.
TEST(DevDiagramCommands, SelectingByKindShowsTheSlideThatHoldsItAndTheMeasureRenamesTheFirstItem)
{
    DevWindow w;
    TabEditor& tab = w.newDeck(3);
    const QStringList slides = tab.slides().slideIds();
    tab.slides().goTo(slides[0]);
    w.call("inserirDiagrama");
    w.call("diagramaCancelar");
    tab.slides().goTo(slides[2]);
    const DevJson cycle = w.call("inserirDiagrama", {{"tipo", "cycle"}});
    w.call("diagramaCancelar");
    tab.slides().goTo(slides[1]);
    // Clears the selection, so the ids reported below come from the search and not from what was
    // selected before.
    tab.controller().selectIds({});

    EXPECT_EQ(w.call("selecionarDiagrama", {{"tipo", "matrix"}}), DevJson({{"error", "nenhum diagrama"}}));
    const DevJson found = w.call("selecionarDiagrama", {{"tipo", "cycle"}});
    EXPECT_EQ(found["selecao"], cycle["selecao"]);
    EXPECT_EQ(tab.slides().currentSlideId(), slides[2]);
    // The search starts at the beginning of the deck, not at the current slide: the third is on
    // show here, yet the first slide's process is chosen.
    EXPECT_EQ(w.call("selecionarDiagrama")["documento"]["tipo"], "process") << "any kind: the first in deck order";
    EXPECT_EQ(tab.slides().currentSlideId(), slides[0]);

    const size_t steps = w.document(tab).history().undoList().size();
    const DevJson measured = w.call("medirDiagrama", {{"vezes", "5"}});
    EXPECT_EQ(measured["vezes"], 5);
    EXPECT_LE(measured["medianaMs"].get<double>(), measured["p90Ms"].get<double>());
    EXPECT_EQ(w.document(tab).history().undoList().size(), steps + 5);
    const QString outline = QString::fromStdString(w.call("diagrama")["documento"]["itens"].get<std::string>());
    // Passes count from 0 and each renames the first item, so five passes end at "Medida 4". Only
    // the first line of the outline is compared.
    EXPECT_EQ(outline.section(u'\n', 0, 0), QStringLiteral("Medida 4"));
    EXPECT_EQ(w.call("medirDiagrama", {{"vezes", "-1"}}), DevJson({{"error", "vezes precisa ser pelo menos 1"}}));
}

} // namespace dev_chart_diagram_test
