// The object, table and shape commands of proof runs against a real window and
// tab: each command acts through the tab's own object actions, table editing and
// formatters, and what it answers is checked against the document read back.
#include "core/app/workspace/files_channel.h"
#include "core/app/workspace/open_tabs_store.h"
#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/recents_store.h"
#include "core/tests/session_support.h"
#include "desktop/shared/app_command.h"
#include "desktop/app/dev/objects/object_dev_commands.h"
#include "desktop/app/dev/shapes_images/shapes_images_dev_commands.h"
#include "desktop/app/dev/table_dev_commands.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "desktop/shared/desktop_adapters.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/themed_window.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/text_edit/slide_text_edit_area.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/objects/connector_object.h"
#include "model/objects/image_object.h"
#include "model/objects/object_container.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "ux_kit/toasts/ux_toast.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace dev_objects_test {

using namespace pellavo;
using namespace pellavo::desktop;
using core::testing::SessionFixture;
using desktop::apptest::awaitFuture;
using desktop::apptest::spinUntil;

// Frames that come at once, so a settle costs no painting.
DevFrameWaits instantWaits()
{
    // Both waits return futures that are already complete: the one that takes no argument and the
    // one that takes a number, which is ignored. A command that waits for a frame or for settling
    // goes on without delay.
    return {[] { return model::Future<void>::ready(); }, [](int) { return model::Future<void>::ready(); }};
}

// A real window with the three command groups registered beside it. A test calls newDeck first if
// it needs a tab, then sends commands by name through call and compares the answer with what deck
// and editor hold.
struct Bench : apptest::WorkspaceWindow {
    Bench()
    {
        // The window is read through this at the moment a command runs, not copied here, so a
        // command sees the workspace as it is then, with or without a tab.
        const DevTabAccess::Services tabs{.windowState = [this] { return window; }, .waits = instantWaits()};
        objects = std::make_unique<ObjectDevCommands>(tabs);
        shapes = std::make_unique<ShapesImagesDevCommands>(tabs);
        tables = std::make_unique<TableDevCommands>(tabs);
        // A failed expectation in a constructor marks the running test as failed but does not stop
        // it, so the test body still runs after a refused registration.
        EXPECT_TRUE(objects->registerInto(registry));
        EXPECT_TRUE(shapes->registerInto(registry));
        EXPECT_TRUE(tables->registerInto(registry));
    }
    // The groups are destroyed here while the registry and the base's window still exist, since
    // the members and the base class are torn down only after this body has run.
    ~Bench()
    {
        objects.reset();
        shapes.reset();
        tables.reset();
    }

    // Gives the test a tab that is open, visible and laid out. Without it editor(), deck() and
    // addShape() would dereference a null active editor.
    TabEditor& newDeck()
    {
        window->run(AppCommand::newPresentation);
        // The editor may show up only after the command has returned, so the dereference on the
        // next line has to wait until there is one.
        spinUntil([&] { return window->workspace()->activeEditor() != nullptr; });
        TabEditor& tab = *window->workspace()->activeEditor();
        // The canvas needs its size before view points mean anything.
        spinUntil([&] { return tab.isVisible() && tab.area() && !tab.area()->canvas().rect().isEmpty(); });
        return tab;
    }
    // Runs one command to its end and hands back its JSON answer. Parameters are passed as text,
    // numbers and switches included. An exception inside the command comes out of this call, which
    // is what failure() relies on.
    DevJson call(const QString& name, const DevParams& p = {}) { return awaitFuture(registry.call(name, p)); }
    // The text of the failure a command ends with; empty when it answered.
    std::string failure(const QString& name, const DevParams& p)
    {
        // Commands refuse in two ways, and only one is seen here: a thrown exception gives its
        // message, while an answer such as {"error": "sem aba ativa"} is an ordinary value and
        // leaves the result empty.
        try {
            (void)call(name, p);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    engine::EditorController& editor() { return window->workspace()->activeEditor()->controller(); }
    // Looks the presentation up anew at each call, so an expectation made after a command or an
    // undo reads the document as it then stands.
    const model::Presentation& deck() { return editor().document().current(); }
    // A shape of the tool's default size, selected alone; its id.
    QString addShape(const QString& preset)
    {
        // The shape goes in through the tab's own object actions, so it arrives as one from the
        // gallery would. Its id is read from the selection, which works because an insert leaves
        // the new object selected.
        ObjectActions& actions = *window->workspace()->activeEditor()->objectActions();
        EXPECT_TRUE(actions.insertDefault(engine::EditorToolSpec::forGalleryShape(preset)));
        return editor().selection().value().ids.front();
    }
    QString pngFile(const QString& name)
    {
        // Each picture made here has the same 40 by 30 pixels in one colour; two files differ in
        // name alone. Tests that count pictures depend on that.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Declared before the groups, so it is destroyed after them: members go in reverse order of
    // declaration.
    DevRegistry registry;
    std::unique_ptr<ObjectDevCommands> objects;
    std::unique_ptr<ShapesImagesDevCommands> shapes;
    std::unique_ptr<TableDevCommands> tables;
    QTemporaryDir files;
};

// The keys in the order the object holds them. Comparing this list with a vector checks the order
// of the answer's fields as well as their presence.
std::vector<std::string> keysOf(const DevJson& map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

TEST(DevObjectGroups, RegisterTheirCommandsInOrderAndRefuseWithoutATab)
{
    // No deck is opened, so the window has no active tab for the whole test.
    Bench b;
    std::vector<std::string> names;
    for (const QString& name : b.registry.names())
        names.push_back(name.toStdString());
    // names() follows the order of registration, so this list also pins that the object group
    // comes first, then shapes and pictures, then tables, as the Bench constructor registers them.
    EXPECT_EQ(names, (std::vector<std::string>{"objetos", "formatar", "inserirObjeto", "soltarImagem", "colarImagem",
                                               "menuContexto", "recortar", "objetoComando", "formasAvancadas",
                                               "formaLivre", "editarPontos", "inserirIcone", "ajustarImagem", "script",
                                               "tabela", "tabelaInserir", "tabelaAbrir", "tabelaSelecionar",
                                               "tabelaComando", "tabelaTab", "tabelaTexto", "tabelaFormatar"}));
    // The missing tab is told in an ordinary answer, not by an exception, so the commands can be
    // called here without a guard.
    const DevJson noTab = {{"error", "sem aba ativa"}};
    for (const char* name : {"objetos", "formatar", "menuContexto", "objetoComando", "formasAvancadas", "script",
                             "tabela", "tabelaInserir", "tabelaSelecionar", "tabelaFormatar"})
        EXPECT_EQ(b.call(name), noTab) << name;
    // These two name the missing table even without a tab.
    EXPECT_EQ(b.call("tabelaAbrir"), DevJson({{"error", "nenhuma tabela selecionada"}}));
    // No cell or text is passed either: the missing table is reported before anything is said
    // about the parameters.
    EXPECT_EQ(b.call("tabelaTexto"), DevJson({{"error", "nenhuma tabela selecionada"}}));
}

TEST(DevObjectCommands, TheStateOfAnEmptySelectionIsEmptyAndItsMenuOffersPasteAndSelectAll)
{
    Bench b;
    b.newDeck();
    const DevJson state = b.call("objetos");
    // The whole set of fields is there even with nothing selected. Fields that describe objects
    // then hold an empty list or null, so a reader need not test whether a key exists.
    EXPECT_EQ(keysOf(state), (std::vector<std::string>{"selecao", "alvos", "tipos", "preenchimento", "corPreenchimento",
                                                       "gradiente", "contorno", "corContorno", "espessuraPt", "traco",
                                                       "sombra", "opacidade", "raioPt", "forma", "recorte",
                                                       "recortando", "desfazer", "refazer", "imagensNaSessao",
                                                       "painelDireito"}));
    for (const char* key : {"selecao", "alvos", "tipos"})
        EXPECT_EQ(state[key], DevJson::array()) << key;
    for (const char* key : {"preenchimento", "corPreenchimento", "gradiente", "contorno", "espessuraPt", "traco",
                            "sombra", "opacidade", "raioPt", "forma", "recorte"})
        EXPECT_TRUE(state[key].is_null()) << key;
    EXPECT_EQ(state["recortando"], false);

    // A clipboard is there, so paste is offered; the slide's placeholders can be selected.
    const auto t = englishAppTexts();
    // The point is given in view coordinates close to the canvas corner. The answer's empty
    // selection, checked at the end, shows that no object was picked up there.
    const DevJson menu = b.call("menuContexto", {{"x", "5"}, {"y", "5"}});
    EXPECT_EQ(menu["itens"], DevJson::array({t->contextMenuPasteHere().toStdString(),
                                             t->contextMenuSelectAll().toStdString()}));
    // Switched-off items and submenus are marked; dividers give nothing.
    const std::vector<ux::UxMenuEntry> entries{ux::UxMenuItem{.label = QStringLiteral("Colar"), .enabled = false},
                                               ux::UxMenuDivider{},
                                               ux::UxSubmenu{QStringLiteral("Ordem"), {}},
                                               ux::UxMenuItem{.label = QStringLiteral("Tudo"), .enabled = true}};
    // Four entries give three texts: the disabled item gets its suffix, the divider vanishes, the
    // submenu gets an arrow even though it has no children, and the enabled item stays bare.
    EXPECT_EQ(ObjectDevCommands::menuTexts(entries), DevJson::array({"Colar (desligado)", "Ordem \u203A", "Tudo"}));
    EXPECT_EQ(menu["selecao"], DevJson::array());
}

TEST(DevObjectCommands, FormattingStepsAreOneUndoStepEachAndReadBackFromTheDocument)
{
    Bench b;
    b.newDeck();
    // The rectangle stays selected after the insert, so the formatar calls that follow act on it
    // without naming it.
    const QString rect = b.addShape("rect");
    // One call with two parameters makes two edits in a fixed order: first the solid accent2 fill,
    // then the gradient, which takes its first colour from that fill.
    const DevJson gradient = b.call("formatar", {{"preenchimento", "tema:accent2"}, {"gradiente", "1"}});
    EXPECT_EQ(gradient["preenchimento"], "gradient");
    EXPECT_EQ(gradient["gradiente"], DevJson({{"tipo", "linear"}, {"angulo", 90.0}, {"pontos", 2}}));
    // This field carries the name of the edit that the next undo would take back. Tests use it to
    // tell which kind of edit a command made last.
    EXPECT_EQ(gradient["desfazer"], "formatObjects");
    const auto fill = b.deck().find<model::ShapeObject>(rect)->base().appearance->fill;
    // Stops the test unless there is a gradient, because the lines after it dereference the fill
    // and read it as one.
    ASSERT_TRUE(fill && fill->is<model::GradientFill>());
    const auto& stops = fill->as<model::GradientFill>().stops;
    ASSERT_EQ(stops.size(), 2u);
    // The first stop keeps the theme role and not a fixed colour worked out from it, so it would
    // still follow a change of theme. The second is fixed white.
    EXPECT_EQ(stops[0].color->as<model::ThemeColor>().role, model::ThemeColorRole::accent2);
    EXPECT_EQ(stops[1].color->as<model::FixedColor>().rgb, 0xFFFFFF);
    // Two steps: undoing the gradient leaves the solid accent.
    ASSERT_TRUE(b.editor().undo());
    // The undo took back the gradient alone. A single step for the whole call would have removed
    // the accent colour with it.
    EXPECT_EQ(b.call("objetos")["preenchimento"], "solid");

    // Without a colour of its own the gradient starts at the first accent.
    b.call("formatar", {{"preenchimento", "nenhum"}, {"gradiente", "1"}});
    // With the fill set to none, the gradient finds no colour to start from, and accent2 from the
    // earlier calls is not remembered.
    const auto plain = b.deck().find<model::ShapeObject>(rect)->base().appearance->fill;
    EXPECT_EQ(plain->as<model::GradientFill>().stops[0].color->as<model::ThemeColor>().role,
              model::ThemeColorRole::accent1);

    // A colour that is not six digits changes nothing.
    const auto before = b.editor().document().current().find<model::ShapeObject>(rect);
    // Five digits are one too few. The command still answers with the state instead of failing, so
    // the fill reads as the gradient from before.
    EXPECT_EQ(b.call("formatar", {{"preenchimento", "12345"}})["preenchimento"], "gradient");
    // The object as a whole is compared, so a change to something other than the fill would show
    // up too.
    EXPECT_EQ(b.deck().find<model::ShapeObject>(rect), before);

    // Colour, width and dash come in one call, and each must survive the steps after it. The
    // colour is sent in lower case with a leading # and is reported in upper case.
    const DevJson line = b.call("formatar", {{"contorno", "#12abef"}, {"espessura", "2.5"}, {"traco", "sysDash"}});
    EXPECT_EQ(line["espessuraPt"], 2.5);
    EXPECT_EQ(line["corContorno"], "#12ABEF");
    EXPECT_EQ(line["traco"], "sysDash");
    EXPECT_EQ(line["contorno"], true);
    const auto stroke = b.deck().find<model::ShapeObject>(rect)->base().appearance->stroke;
    // The document keeps widths in EMU, 12700 to a point: 2.5 * 12700 = 31750.
    EXPECT_EQ(stroke->width, std::optional<int64_t>(31750));
    EXPECT_EQ(stroke->fill->as<model::ColorFill>().color->as<model::FixedColor>().rgb, 0x12ABEF);

    // An unknown dash fails after the steps before it were applied.
    EXPECT_EQ(b.failure("formatar", {{"espessura", "3"}, {"traco", "dashes"}}), "No enum value with that name");
    // The call failed, yet the width is now 3 points instead of 2.5. Earlier steps are not rolled
    // back, so a driver that sees a failure must read the state again.
    EXPECT_EQ(b.call("objetos")["espessuraPt"], 3.0);
    // Text that is no number throws, unlike a malformed colour, which is passed over in silence.
    EXPECT_EQ(b.failure("formatar", {{"opacidade", "meio"}}), "Invalid double");
    EXPECT_EQ(b.failure("formatar", {{"preenchimento", "tema:accent9"}}), "No enum value with that name");

    const DevJson shadow = b.call("formatar", {{"sombra", "1"}, {"opacidade", "7"}, {"raio", "6"}});
    EXPECT_EQ(shadow["sombra"], true);
    // An opacity of 7 is limited to the full value 1.0 and does not make the command fail.
    EXPECT_EQ(shadow["opacidade"], 1.0);
    EXPECT_EQ(shadow["raioPt"], 6.0);
    // An ellipse beside the rectangle has no corner radius to report.
    const QString ellipse = b.addShape("ellipse");
    // With both shapes selected a value has to hold for the whole selection to be reported. The
    // rectangle alone answered 6.0 just before.
    b.editor().selectIds({rect, ellipse});
    EXPECT_TRUE(b.call("formatar", {{"raio", "6"}})["raioPt"].is_null());
    const DevJson shape = b.call("formatar", {{"forma", "triangle"}});
    EXPECT_EQ(shape["forma"], "triangle");
    // Changing the geometry is an edit of its own kind, not one of the formatObjects steps, and so
    // is the reset below.
    EXPECT_EQ(shape["desfazer"], "changeShape");
    EXPECT_EQ(b.call("formatar", {{"redefinir", "1"}})["desfazer"], "resetFormat");
}

TEST(DevObjectCommands, InsertingDroppingAndPastingPicturesGoThroughTheTabsActions)
{
    Bench b;
    TabEditor& tab = b.newDeck();
    const DevJson line = b.call("inserirObjeto", {{"forma", "line"}});
    // An insert leaves just the new object selected. That is why the first entry of selecao serves
    // as its id in the rest of this test.
    ASSERT_EQ(line["selecao"].size(), 1u);
    // The form named line becomes a connector object and not a shape, so a lookup as ShapeObject
    // would find nothing for it.
    EXPECT_EQ(line["tipos"], DevJson::array({"connector"}));
    const DevJson arrow = b.call("inserirObjeto", {{"forma", "straightConnector1"}});
    const auto connector = b.deck().find<model::ConnectorObject>(QString::fromStdString(arrow["selecao"][0]));
    ASSERT_TRUE(connector);
    // The arrow form differs from the plain line by an end mark on its stroke, set at the tail
    // end.
    EXPECT_TRUE(connector->base().appearance->stroke->tailEnd.has_value());
    // Two inserts in one call, where the picture's file does not exist. The text box is made and
    // stays selected, the session gains no picture, and the command answers normally.
    const DevJson text = b.call("inserirObjeto", {{"texto", "1"}, {"imagem", b.files.filePath("nada.png")}});
    const auto box = b.deck().find<model::ShapeObject>(QString::fromStdString(text["selecao"][0]));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->text());
    EXPECT_EQ(text["imagensNaSessao"], 0);
    // The missing picture is told as the interface tells it.
    ASSERT_FALSE(b.toasts.toasts().empty());
    EXPECT_EQ(b.toasts.toasts().back().kind, ux::UxToastKind::error);

    // Empty clipboard: nothing pasted.
    EXPECT_EQ(b.call("colarImagem")["resultado"], "nothing");
    const QString png = b.pngFile("a.png");
    const DevJson pasted = b.call("colarImagem", {{"caminho", png}});
    EXPECT_EQ(pasted["resultado"], "image");
    EXPECT_EQ(pasted["tipos"], DevJson::array({"image"}));
    EXPECT_EQ(pasted["imagensNaSessao"], 1);
    // Here a missing file makes the command fail, whereas inserirObjeto shows a toast and answers.
    // Only the presence of a message is checked, not its wording.
    EXPECT_FALSE(b.failure("colarImagem", {{"caminho", b.files.filePath("falta.png")}}).empty());

    // Two pictures and a text file with an empty piece between them: the pictures
    // land at the drop point, the second one 16 pt further right and down; the text
    // file is no picture and opens no tab.
    QFile notes(b.files.filePath("notas.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("x");
    notes.close();
    const QString other = b.pngFile("d.png");
    // Counts are taken before the drop, because the deck already holds the objects of the earlier
    // calls and its placeholders.
    const size_t tabsBefore = b.bloc->state()->tabs.size();
    // Goes through the deck and the current slide at each call, so the same lambda gives the
    // number before and after the drop.
    const auto childCount = [&] {
        return model::ObjectContainer::of(b.deck()[*tab.controller().slideId().value()])->children().size();
    };
    const size_t objectsBefore = childCount();
    // The paths are one text split at semicolons. The double one yields an empty piece, which is
    // skipped: four pieces, two pictures.
    const DevJson dropped = b.call(
        "soltarImagem", {{"caminhos", png + ";;" + notes.fileName() + ";" + other}, {"x", "100"}, {"y", "80"}});
    // One picture came from the paste and two from the drop, so 1 + 2 = 3. Dropping a.png again
    // counts anew although it was pasted before.
    EXPECT_EQ(dropped["imagensNaSessao"], 3);
    // Must hold before the children are indexed from the end. New objects are appended, so the
    // last two are the dropped pictures in the order of their paths.
    ASSERT_EQ(childCount(), objectsBefore + 2);
    const auto& children = model::ObjectContainer::of(b.deck()[*tab.controller().slideId().value()])->children();
    const auto first = b.deck().find<model::ImageObject>(children[children.size() - 2]);
    const auto second = b.deck().find<model::ImageObject>(children.back());
    ASSERT_TRUE(first && second);
    // Frames are in EMU: 16 pt * 12700 = 203200 in each direction.
    EXPECT_EQ(second->base().frame->x() - first->base().frame->x(), 203200);
    EXPECT_EQ(second->base().frame->y() - first->base().frame->y(), 203200);
    // The drop point was given in view coordinates, while frames are in slide units, so it goes
    // through the viewport before the two can be compared.
    const model::Vec2 at = tab.controller().viewport().toSlide(100, 80);
    const auto& area = *first->base().frame;
    // Asks only that the point lies within the first picture, not where in it. One unit of slack
    // on each side absorbs rounding in the conversion.
    EXPECT_TRUE(area.x() <= at.x + 1 && at.x <= area.x() + area.width() + 1) << area.x() << " " << at.x;
    EXPECT_TRUE(area.y() <= at.y + 1 && at.y <= area.y() + area.height() + 1) << area.y() << " " << at.y;
    EXPECT_EQ(b.bloc->state()->tabs.size(), tabsBefore);
}

TEST(DevObjectCommands, CropNeedsOnePictureAndTabCommandsRunWhereTheKeyboardWould)
{
    Bench b;
    b.newDeck();
    const QString png = b.pngFile("b.png");
    b.call("inserirObjeto", {{"imagem", png}});
    // The same file is inserted twice and makes two objects, so each id has to be read from the
    // selection before the next insert replaces it.
    const QString first = b.editor().selection().value().ids.front();
    b.call("inserirObjeto", {{"imagem", png}});
    const QString second = b.editor().selection().value().ids.front();
    b.editor().selectIds({first, second});
    // With two pictures selected the command answers with the ordinary state and starts nothing.
    EXPECT_EQ(b.call("recortar")["recortando"], false);
    // A fill goes on the shape beside the pictures, never on the pictures.
    const QString rect = b.addShape("rect");
    // Mixes a picture with a shape in one selection, so that the fill has one object it may change
    // and one it must leave alone.
    b.editor().selectIds({first, rect});
    const auto pictureBefore = b.deck().find<model::ImageObject>(first);
    b.call("formatar", {{"preenchimento", "FF0000"}});
    EXPECT_EQ(b.deck().find<model::ImageObject>(first), pictureBefore);
    const auto rectFill = b.deck().find<model::ShapeObject>(rect)->base().appearance->fill;
    ASSERT_TRUE(rectFill && rectFill->is<model::ColorFill>());
    EXPECT_EQ(rectFill->as<model::ColorFill>().color->as<model::FixedColor>().rgb, 0xFF0000);
    b.editor().selectIds({first});
    const DevJson cropping = b.call("recortar");
    EXPECT_EQ(cropping["recortando"], true);
    // The crop area is in fractions of the picture. Nothing has been cut yet, so it covers the
    // whole of it.
    EXPECT_EQ(cropping["recorte"], DevJson::array({0.0, 0.0, 1.0, 1.0}));

    // save is a known command name that is not run by the tab here, so the answer says it did not
    // run. An unknown name, tried below, throws instead.
    EXPECT_EQ(b.call("objetoComando", {{"nome", "save"}})["rodou"], false);
    // The panel's starting state is read and not assumed. The check is that the command turns it
    // round, whichever way it stood.
    const bool shown = b.call("objetos")["painelDireito"];
    const DevJson flipped = b.call("objetoComando", {{"nome", "toggleRightPanel"}});
    EXPECT_EQ(flipped["rodou"], true);
    EXPECT_EQ(flipped["painelDireito"], !shown);
    EXPECT_EQ(b.failure("objetoComando", {{"nome", "salvar"}}), "No enum value with that name");
    // A call without a name fails with the same message as one with a wrong name.
    EXPECT_EQ(b.failure("objetoComando", {}), "No enum value with that name");
    // A crop was begun on this picture above. Going back to the default tool and selecting the
    // picture again gives delete a plain object selection to act on.
    b.editor().setTool({});
    b.editor().selectIds({first});
    const DevJson deleted = b.call("objetoComando", {{"nome", "delete"}});
    EXPECT_EQ(deleted["rodou"], true);
    EXPECT_FALSE(b.deck().find<model::ImageObject>(first));
}

// --- Tables ------------------------------------------------------------------------

TEST(DevTableCommands, ANewTableIsFourByThreeWithAHeaderAndBandedRowsAndRefusedSizesMakeNone)
{
    Bench b;
    b.newDeck();
    const DevJson made = b.call("tabelaInserir");
    EXPECT_EQ(made["ok"], true);
    EXPECT_EQ(made["linhas"], 4);
    EXPECT_EQ(made["colunas"], 3);
    EXPECT_EQ(made["faixas"], "TableBands(firstRow, bandRows)");
    EXPECT_EQ(made["visual"], "medium");
    EXPECT_EQ(made["estiloDoArquivo"], "");
    EXPECT_EQ(made["mescladas"], DevJson::array());
    // The last of the four rows. Null means that a cell has no fill of its own: the bands are
    // flags on the table and are not written into its cells.
    EXPECT_EQ(made["preenchimentos"][3], DevJson::array({nullptr, nullptr, nullptr}));
    const auto table = b.deck().find<model::TableObject>(QString::fromStdString(made["tabela"]));
    ASSERT_TRUE(table);
    // The box is reported in points, so the frame's width in EMU is divided by 12700.
    EXPECT_EQ(made["caixa"][2], table->base().frame->width() / 12700.0);
    EXPECT_EQ(made["desfazer"], "create");
    // 501 rows is too many and 0 columns too few. Each call names one size and leaves the other to
    // its default, so just the named one can be the reason for the refusal.
    for (const DevParams& refused : {DevParams{{"linhas", "501"}}, DevParams{{"colunas", "0"}}}) {
        const DevJson answer = b.call("tabelaInserir", refused);
        EXPECT_EQ(answer["ok"], false);
        // A refused insert still reports the selected table, which is the one made before. A
        // driver has to look at ok, since an id in the answer does not prove that a table was
        // made.
        EXPECT_EQ(answer["tabela"], made["tabela"]);
    }
}

TEST(DevTableCommands, RangesAreNormalisedAndGrowToMergedCells)
{
    Bench b;
    b.newDeck();
    b.call("tabelaInserir", {{"linhas", "3"}, {"colunas", "3"}});
    const DevJson range = b.call("tabelaSelecionar", {{"l0", "2"}, {"c0", "2"}, {"l1", "0"}, {"c1", "0"}});
    // Given from (2,2) back to (0,0), the range comes out as first row, first column, last row,
    // last column, with both ends included.
    EXPECT_EQ(range["intervalo"], DevJson::array({0, 0, 2, 2}));
    // The active cell stays the corner where the selection began, even though the range was turned
    // round.
    EXPECT_EQ(range["celula"], DevJson::array({2, 2}));
    EXPECT_EQ(range["aberta"], true);
    // Selecting cells opens the table but does not put a caret into a cell's text.
    EXPECT_TRUE(range["editando"].is_null());

    b.call("tabelaSelecionar", {{"l0", "0"}, {"c0", "0"}, {"l1", "1"}, {"c1", "1"}});
    const DevJson merged = b.call("tabelaComando", {{"nome", "merge"}});
    EXPECT_EQ(merged["ok"], true);
    // The last two numbers are spans, not end indexes: the merged cell starts at (0,0) and covers
    // 2 rows and 2 columns, rows 0 to 1. The same four digits in intervalo reach to row 2.
    EXPECT_EQ(merged["mescladas"], DevJson::array({DevJson::array({0, 0, 2, 2})}));
    // A cell covered by a merge has null for its text, which tells it apart from an empty cell,
    // whose text is "".
    EXPECT_TRUE(merged["textos"][1][1].is_null());
    const DevJson grown = b.call("tabelaSelecionar", {{"l0", "1"}, {"c0", "1"}, {"l1", "2"}, {"c1", "2"}});
    // The range asked for, (1,1) to (2,2), touches one cell of the merged block, so it grows to
    // take in the whole block from (0,0).
    EXPECT_EQ(grown["intervalo"], DevJson::array({0, 0, 2, 2}));

    b.call("tabelaSelecionar", {{"l0", "2"}, {"c0", "2"}, {"l1", "2"}, {"c1", "2"}});
    // A single cell cannot be merged. That is a known command that did nothing, so it answers ok
    // false, while an unknown name gives an error text.
    EXPECT_EQ(b.call("tabelaComando", {{"nome", "merge"}})["ok"], false);
    EXPECT_EQ(b.call("tabelaComando", {{"nome", "fundir"}}), DevJson({{"error", "comando desconhecido: fundir"}}));
    EXPECT_EQ(b.call("tabelaComando"), DevJson({{"error", "comando desconhecido: null"}}));
}

TEST(DevTableCommands, TabWalksTheCellsAndAddsARowPastTheLast)
{
    Bench b;
    b.newDeck();
    b.call("tabelaInserir", {{"linhas", "2"}, {"colunas", "2"}});
    // An insert leaves its table selected, so it has to be let go to show that Tab without a table
    // does nothing.
    b.editor().deselect();
    EXPECT_EQ(b.call("tabelaTab")["ok"], false);
    // Takes up the first table again after the deselect. The calls below need it, as they name no
    // table themselves.
    b.call("tabela", {{"primeira", "1"}});
    const DevJson last = b.call("tabelaAbrir", {{"linha", "9"}, {"coluna", "9"}});
    // Row 9 and column 9 are brought back to the last cell of the two by two grid, (1,1), and not
    // refused.
    EXPECT_EQ(last["celula"], DevJson::array({1, 1}));
    EXPECT_TRUE(last["editando"].is_null());
    const DevJson grown = b.call("tabelaTab");
    EXPECT_EQ(grown["ok"], true);
    EXPECT_EQ(grown["linhas"], 3);
    // One step forward from (1,1), the last cell, adds row 2 and lands on its first cell. The
    // caret is put into that cell too, although opening the table had not started text editing.
    EXPECT_EQ(grown["celula"], DevJson::array({2, 0}));
    EXPECT_EQ(grown["editando"], DevJson::array({2, 0}));

    // Past the last cell of a range over several rows, still one row comes.
    b.call("tabelaSelecionar", {{"l0", "1"}, {"c0", "0"}, {"l1", "2"}, {"c1", "1"}});
    const DevJson fromRange = b.call("tabelaTab");
    // The table had three rows and the range ended in the last cell, so one row is added, not one
    // for each row in the range. The selection then shrinks to the new row's first cell.
    EXPECT_EQ(fromRange["linhas"], 4);
    EXPECT_EQ(fromRange["celula"], DevJson::array({3, 0}));
    EXPECT_EQ(fromRange["intervalo"], DevJson::array({3, 0, 3, 0}));

    b.call("tabelaAbrir");
    const DevJson before = b.call("tabela");
    // The grid is 4 rows by 2 columns, 8 cells, so ten steps back would leave it from whichever
    // cell is open. The cell stays as it was and no row is added at the front.
    const DevJson back = b.call("tabelaTab", {{"passo", "-10"}});
    EXPECT_EQ(back["ok"], true);
    EXPECT_EQ(back["celula"], before["celula"]);
    EXPECT_EQ(back["linhas"], 4);
    // With texto set the cell is opened for typing. Without it, the earlier calls opened the table
    // with editando null.
    EXPECT_EQ(b.call("tabelaAbrir", {{"linha", "0"}, {"coluna", "1"}, {"texto", "1"}})["editando"],
              DevJson::array({0, 1}));
}

TEST(DevTableCommands, CellTextIsOneTypingStepAndCellsOutsideTheGridAreRefused)
{
    Bench b;
    b.newDeck();
    b.call("tabelaInserir", {{"linhas", "2"}, {"colunas", "2"}});
    // One index lies before the first row, the other just past the last column, as columns run
    // from 0 to 1. Unlike tabelaAbrir, this command does not pull the index back into the grid, so
    // text never lands in a neighbouring cell.
    for (const DevParams& outside : {DevParams{{"linha", "-1"}}, DevParams{{"coluna", "2"}}})
        EXPECT_EQ(b.call("tabelaTexto", outside), DevJson({{"error", "célula fora da tabela"}}));
    const DevJson written = b.call("tabelaTexto", {{"linha", "1"}, {"coluna", "0"}, {"texto", "um\ndois"}});
    // A line break in the parameter comes back as one in the cell's text.
    EXPECT_EQ(written["textos"][1][0], "um\ndois");
    EXPECT_EQ(written["desfazer"], "typing");
    const DevJson again = b.call("tabelaTexto", {{"linha", "1"}, {"coluna", "1"}, {"texto", "tres"}});
    // Sealed: undoing the second write keeps the first.
    ASSERT_TRUE(b.editor().undo());
    const DevJson undone = b.call("tabela");
    // The second cell is back to empty text while the first keeps both lines.
    EXPECT_EQ(undone["textos"][1], DevJson::array({"um\ndois", ""}));
    // This answer was taken before the undo, so it shows that the second write had really happened
    // and the undo had something to take back.
    EXPECT_EQ(again["textos"][1][1], "tres");
}

TEST(DevTableCommands, FormattingUsesAndUpdatesTheRememberedBorder)
{
    Bench b;
    b.newDeck();
    const DevJson made = b.call("tabelaInserir", {{"linhas", "2"}, {"colunas", "2"}});
    const QString id = QString::fromStdString(made["tabela"]);
    // Finds the table again at each call and returns a copy of the cell, so what it gives is the
    // state after the latest command.
    const auto cell = [&](int r, int c) { return b.deck().find<model::TableObject>(id)->model()->cellAt(r, c); };
    // The fixed colour a border is drawn in; none for no line or another paint.
    const auto rgbOf = [](const model::Ref<model::StrokeProps>& border) -> std::optional<int32_t> {
        if (!border || !border->fill || !border->fill->is<model::ColorFill>())
            return std::nullopt;
        const auto& color = border->fill->as<model::ColorFill>().color;
        if (!color || !color->is<model::FixedColor>())
            return std::nullopt;
        return color->as<model::FixedColor>().rgb;
    };

    // The cases run in this order on one cell. Text that is no full colour is written as no fill;
    // estilo follows a real colour, so its null shows that the cell's own fill was taken away;
    // nenhum is an explicit empty fill, which is not the same as null.
    const struct {
        const char* fill;
        DevJson written;
    } fills[] = {{"abc", "nenhum"}, {"#12abef", "#12ABEF"}, {"estilo", nullptr}, {"nenhum", "nenhum"}};
    // A new table is open on its first cell, so the cell formats act on that cell.
    EXPECT_EQ(made["aberta"], true);
    EXPECT_EQ(made["intervalo"], DevJson::array({0, 0, 0, 0}));
    for (const auto& c : fills) {
        const DevJson answer = b.call("tabelaFormatar", {{"preenchimento", c.fill}});
        // Only the cell at (0,0) changes; the other three keep null.
        EXPECT_EQ(answer["preenchimentos"], DevJson::array({DevJson::array({c.written, nullptr}),
                                                            DevJson::array({nullptr, nullptr})}))
            << c.fill;
        EXPECT_EQ(answer["feito"], DevJson::array({"preenchimento"})) << c.fill;
    }

    // Only a colour: the remembered target (all) at the remembered width (1 pt),
    // here over the whole grid.
    b.call("tabelaSelecionar", {{"l1", "1"}, {"c1", "1"}});
    EXPECT_EQ(b.call("tabelaFormatar", {{"corBorda", "00ff00"}})["feito"], DevJson::array({"bordas"}));
    // 1 pt is 12700 EMU. Neither width nor target was passed, so both came from what is
    // remembered.
    EXPECT_EQ(cell(0, 0).borderTop->width, std::optional<int64_t>(12700));
    EXPECT_EQ(rgbOf(cell(1, 1).borderRight), 0x00FF00);
    b.call("tabelaFormatar", {{"espessura", "3"}});
    // Only a width is passed: 3 * 12700 = 38100. The green set by the call before is kept, so each
    // call also updates what is remembered for the next.
    EXPECT_EQ(cell(1, 1).borderLeft->width, std::optional<int64_t>(38100));
    EXPECT_EQ(rgbOf(cell(1, 1).borderLeft), 0x00FF00);
    EXPECT_EQ(b.call("tabelaFormatar", {{"bordas", "nenhuma"}})["feito"], DevJson::array({"bordas"}));
    // Taking borders away leaves a stroke with an explicit empty fill, not a missing border, so
    // the fill must be there before its kind is asked.
    ASSERT_TRUE(cell(0, 1).borderTop->fill);
    EXPECT_TRUE(cell(0, 1).borderTop->fill->is<model::NoFill>());

    const DevJson styled = b.call("tabelaFormatar", {{"ancora", "middle"}, {"visual", "grid"}, {"negrito", "1"}});
    // The names of what was done do not come in the order the parameters were written above.
    EXPECT_EQ(styled["feito"], DevJson::array({"ancora", "negrito", "visual"}));
    EXPECT_EQ(styled["visual"], "grid");
    // Unknown values are passed over and show only by their absence from feito. formatar, by
    // contrast, throws for an unknown dash name.
    EXPECT_EQ(b.call("tabelaFormatar", {{"ancora", "centro"}, {"visual", "escuro"}})["feito"], DevJson::array());
}

// --- Shapes and pictures -----------------------------------------------------------

TEST(DevShapeCommands, ReportTheOneShapesGeometryAndTheFreeformAndPointTools)
{
    Bench b;
    b.newDeck();
    const QString rect = b.addShape("rect");
    const DevJson state = b.call("formasAvancadas");
    EXPECT_EQ(keysOf(state), (std::vector<std::string>{"ferramenta", "selecao", "tipo", "nome", "geometria", "caixaPt",
                                                       "alcasPt", "pontosPt", "linhaLivre", "textoDeslocado",
                                                       "desfazer"}));
    EXPECT_EQ(state["tipo"], "shape");
    // A plain rectangle has nothing to adjust, so its adjustments are an empty object and its list
    // of handles, checked below, is empty as well.
    EXPECT_EQ(state["geometria"], DevJson({{"catalogo", "rect"}, {"ajustes", DevJson::object()}}));
    const auto frame = *b.deck().find<model::ShapeObject>(rect)->base().frame;
    // The same division by 12700 on both sides, so the doubles can be compared exactly.
    EXPECT_EQ(state["caixaPt"], DevJson::array({frame.x() / 12700.0, frame.y() / 12700.0, frame.width() / 12700.0,
                                                frame.height() / 12700.0}));
    EXPECT_EQ(b.call("formasAvancadas")["alcasPt"], DevJson::array());
    b.addShape("roundRect");
    // The rounded rectangle, now the only object selected, has a single handle for its corner.
    EXPECT_EQ(b.call("formasAvancadas")["alcasPt"].size(), 1u);

    const QString other = b.addShape("ellipse");
    b.editor().selectIds({rect, other});
    const DevJson two = b.call("editarPontos");
    // Points can be edited on one shape at a time. With two selected the tool stays as it was and
    // no type is reported.
    EXPECT_EQ(two["ferramenta"], "select");
    EXPECT_TRUE(two["tipo"].is_null());
    b.editor().selectIds({rect});
    const DevJson points = b.call("editarPontos");
    EXPECT_EQ(points["ferramenta"], "editPoints");
    EXPECT_EQ(points["pontosPt"].size(), 4u);
    // A rectangle's outline has four points, the first of which is the top left corner of its
    // frame.
    EXPECT_EQ(points["pontosPt"][0], DevJson::array({frame.x() / 12700.0, frame.y() / 12700.0}));

    const DevJson freeform = b.call("formaLivre", {{"curva", "1"}});
    EXPECT_EQ(freeform["ferramenta"], "freeform");
    // The curve option picks a variant of the freeform tool. The tool's reported name is the same,
    // so the variant is read from the controller.
    EXPECT_EQ(b.editor().toolSpec().value().variant, "curve");
    EXPECT_EQ(freeform["pontosPt"], DevJson::array());
    // The tool is merely chosen: no point has been placed, so the line being drawn has none.
    EXPECT_EQ(freeform["linhaLivre"], 0);
}

TEST(DevShapeCommands, PictureAdjustmentsAreClampedStepsAndTheRectangleMaskIsNoMask)
{
    Bench b;
    b.newDeck();
    b.call("inserirObjeto", {{"imagem", b.pngFile("c.png")}});
    const QString picture = b.editor().selection().value().ids.front();
    const DevJson adjusted = b.call("ajustarImagem", {{"brilho", "2"}, {"contraste", "-3"}, {"cinza", "1"}});
    // Brightness 2 and contrast -3 are cut to the ends of the range, 1 and -1. The mask is null,
    // as no shape was given.
    EXPECT_EQ(adjusted["imagem"], DevJson({{"brilho", 1.0}, {"contraste", -1.0}, {"cinza", true}, {"mascara", nullptr}}));
    EXPECT_EQ(adjusted["desfazer"], "adjustImage");
    // The limit applies to the value stored in the document, not just to the one reported.
    EXPECT_EQ(b.deck().find<model::ImageObject>(picture)->brightness(), 1.0);
    const DevJson masked = b.call("ajustarImagem", {{"forma", "ellipse"}});
    EXPECT_EQ(masked["mascara"], DevJson({{"catalogo", "ellipse"}, {"ajustes", DevJson::object()}}));
    EXPECT_EQ(masked["desfazer"], "maskImage");
    // The ellipse set just before is removed: a rectangle would mask nothing, so it is stored as
    // no mask.
    EXPECT_TRUE(b.call("ajustarImagem", {{"forma", "rect"}})["mascara"].is_null());
    EXPECT_EQ(b.failure("ajustarImagem", {{"cinza", "0"}, {"brilho", "claro"}}), "Invalid double");
    // The call that failed also asked for cinza off, and that was not done. A brightness that
    // cannot be read stops this command before the grey setting changes, whereas formatar keeps
    // its earlier steps.
    EXPECT_EQ(b.call("formasAvancadas")["imagem"]["cinza"], true);
}

TEST(DevShapeCommands, ScriptTogglesTheBaselineShiftOfTheSelectedText)
{
    Bench b;
    b.newDeck();
    b.call("inserirObjeto", {{"texto", "1"}});
    auto& text = engine::SlideTextEditing::of(b.editor());
    // The command works on the text selection of an open session, so the new box is opened for
    // editing, filled, and its three letters selected.
    ASSERT_TRUE(text.editObject(b.editor().selection().value().ids.front()));
    text.session().value()->insertText(QStringLiteral("abc"));
    text.session().value()->select(0, 3);
    // Without a type the shift goes up. Repeating the call on the same selection alternates
    // between 30000 and 0.
    EXPECT_EQ(b.call("script")["textoDeslocado"], 30000);
    EXPECT_EQ(b.call("script")["textoDeslocado"], 0);
    EXPECT_EQ(b.call("script")["textoDeslocado"], 30000);
    // The text is raised at this point, and asking for the lowered form switches straight to it
    // without passing through 0.
    EXPECT_EQ(b.call("script", {{"tipo", "sub"}})["textoDeslocado"], -25000);
}

TEST(DevShapeCommands, AnIconOfTheSetGoesOnTheSlideAndAnUnknownNameDoesNothing)
{
    Bench b;
    b.newDeck();
    const DevJson star = b.call("inserirIcone");
    EXPECT_EQ(star["desfazer"], "insertIcon");
    EXPECT_EQ(star["nome"], "star");
    EXPECT_EQ(star["tipo"], "shape");
    // An icon goes in as a shape with its own free geometry, not as a picture and not as a form of
    // the catalogue.
    EXPECT_TRUE(star["geometria"].contains("livre")) << star["geometria"].dump();
    const auto shape = b.deck().find<model::ShapeObject>(QString::fromStdString(star["selecao"][0]));
    ASSERT_TRUE(shape);
    // A square of a fifth of the slide height, an outline of a twelfth of its side.
    const double side = std::round(b.editor().scene()->slideBox().height / 5);
    EXPECT_EQ(shape->base().frame->width(), side);
    EXPECT_EQ(shape->base().frame->height(), side);
    // The icon is drawn by its outline alone, with the fill explicitly empty.
    EXPECT_TRUE(shape->base().appearance->fill->is<model::NoFill>());
    EXPECT_EQ(shape->base().appearance->stroke->width, std::optional<int64_t>(int64_t(std::round(side * 2 / 24))));
    const auto childCount = [&] {
        return model::ObjectContainer::of(b.deck()[*b.editor().slideId().value()])->children().size();
    };
    const size_t before = childCount();
    const DevJson unknown = b.call("inserirIcone", {{"nome", "nao-existe"}});
    // The answer is the ordinary state with the star still selected, so the lack of a new object
    // has to be seen from the unchanged selection and count.
    EXPECT_EQ(unknown["selecao"], star["selecao"]);
    EXPECT_EQ(childCount(), before);
}

} // namespace dev_objects_test
