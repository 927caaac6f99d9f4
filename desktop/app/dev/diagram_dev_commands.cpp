/*
 * Drives the diagram editor and the diagrams of the active tab through named developer commands.
 * Most handlers find the open dialog or the current selection, act on it, wait a few frames and
 * then answer with diagramState(), which reads the selection, the dialog and the deck afresh.
 * Pointers to the tab and the dialog are looked up again by each command, because either may close
 * between two requests. Measuring works differently: it repeats an edit in chained rounds and
 * answers with timing figures.
 */
#include "desktop/app/dev/diagram_dev_commands.h"

#include "core/app/workspace_tab_parts.h"
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/feature_dev_support.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/features/diagrams/diagram_editor.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "engine/editor/editor_controller.h"
#include "model/diagram/diagram_outline.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/diagram_ops.h"
#include "model/objects/diagram_object.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/fields/ux_text_field.h"

#include <QApplication>
#include <QElapsedTimer>

namespace pellavo::desktop {


namespace diagramdev {
namespace {

// Finds the widget by the address of its state, so with several editors alive the one returned
// belongs to exactly this state. Null when no top-level widget contains it.
DiagramEditor* openEditorWidget(const DiagramEditorState& state)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (DiagramEditor* editor : top->findChildren<DiagramEditor*>()) {
            if (&editor->state() == &state)
                return editor;
        }
    }
    return nullptr;
}

// The editor while its dialog is open; none once it closes, though its route
// may still be fading out.
DiagramEditorState* openState()
{
    DiagramEditorState* state = DiagramEditorState::current();
    if (state && featuredev::closing(openEditorWidget(*state)))
        return nullptr;
    return state;
}

DevJson notOpen()
{
    return {{"error", "o diálogo não está aberto"}};
}

} // namespace
} // namespace diagramdev

// Uses the same keys and formatters for kind, items and colors as the dialog part of
// diagramState(), so a caller can compare the two texts directly to see what is not applied yet.
DevJson diagramSummary(const model::DiagramObject& diagram)
{
    return {{"tipo", diagram.diagramKind().toStdString()},
            {"itens", model::DiagramOutline::format(diagram.items()).toStdString()},
            {"cores", model::DiagramOps::colorsOption(diagram.options()).toStdString()},
            {"filhos", int(diagram.children().size())}};
}

DiagramDevCommands::DiagramDevCommands(Services services, QObject* parent)
    : QObject(parent), m_s(std::move(services))
{
    // Reads the getter from m_s because `services` has already been moved from. The waits must be
    // filled before any command runs, since the handlers pass them on by reference.
    m_s.waits.fillIn(this, m_s.windowState);
}

// The table stores this object's raw pointer in each command, so the object must stay alive for as
// long as the registry can call it.
bool DiagramDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable(registry, this, {
        {"inserirDiagrama", &DiagramDevCommands::insert},
        {"editarDiagrama", &DiagramDevCommands::edit},
        {"diagrama", &DiagramDevCommands::state},
        {"diagramaItens", &DiagramDevCommands::items},
        {"diagramaRecuo", &DiagramDevCommands::indent},
        {"diagramaTipo", &DiagramDevCommands::kind},
        {"diagramaCores", &DiagramDevCommands::colors},
        {"diagramaAplicar", &DiagramDevCommands::apply},
        {"diagramaCancelar", &DiagramDevCommands::cancel},
        {"selecionarDiagrama", &DiagramDevCommands::select},
        {"converterEmFormas", &DiagramDevCommands::convert},
        {"medirDiagrama", &DiagramDevCommands::measure},
    });
}

// The answer function runs after the wait, so whatever it reads is the state at that moment.
// Results known earlier, such as whether an edit was applied, have to be captured by the caller.
model::Future<DevJson> DiagramDevCommands::after(int frames, std::function<DevJson()> answer)
{
    return devWaitFrames(m_s.waits, this, frames).then(this, [answer = std::move(answer)] { return answer(); });
}

// Builds the reply shared by the commands here. Its six top-level keys are present even without a
// window or tab; the values are then null or empty, so a caller can read them without testing for
// each key.
DevJson DiagramDevCommands::diagramState() const
{
    DevJson out = DevJson::object();
    core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
    const std::optional<QString> selected =
        parts ? parts->editor().selection().value().single() : std::optional<QString>();
    const model::Presentation* deck = parts ? &parts->editor().document().current() : nullptr;
    // Looked up in the current presentation by id, so an id that no longer resolves gives a null
    // type instead of stale data.
    const auto object = deck && selected ? deck->find<model::SlideObject>(*selected) : nullptr;
    out["selecao"] = featuredev::text(selected);
    out["tipoDoSelecionado"] = object ? DevJson(model::objectTypeName(object->type()).toStdString()) : DevJson(nullptr);
    const auto diagram = model::entityCast<model::DiagramObject>(object);
    // Stays an empty object when the selection is something other than a diagram, while
    // "tipoDoSelecionado" still names what is selected.
    out["documento"] = diagram ? diagramSummary(*diagram) : DevJson::object();
    if (const DiagramEditorState* editor = diagramdev::openState()) {
        // "itens" is formatted from the parsed items and "texto" is the raw field content, so the
        // two can differ while the outline has an error.
        out["dialogo"] = {{"erro", featuredev::text(editor->error())},
                          {"tipo", editor->kind().toStdString()},
                          {"itens", model::DiagramOutline::format(editor->items()).toStdString()},
                          {"cores", model::DiagramOps::colorsOption(editor->options()).toStdString()},
                          {"texto", editor->text().text().toStdString()}};
    } else {
        // Null, not an empty object, tells the caller that no dialog is open.
        out["dialogo"] = nullptr;
    }
    out["desfazer"] = parts ? featuredev::undoName(parts->editor().document()) : DevJson(nullptr);
    DevJson all = DevJson::array();
    if (deck) {
        // Covers the whole deck, not just the shown slide, so a diagram added or removed elsewhere
        // is visible in the reply too.
        for (const model::EntityRef& entity : deck->entities()) {
            if (const auto each = model::entityCast<model::DiagramObject>(entity))
                all.push_back(diagramSummary(*each));
        }
    }
    out["diagramas"] = std::move(all);
    return out;
}

// Without an active tab nothing is inserted and the reply is still the plain state, so success has
// to be read from "diagramas" or "dialogo".
model::Future<DevJson> DiagramDevCommands::insert(const DevParams& p)
{
    const QString kind = devParam(p, "tipo").value_or(QStringLiteral("process"));
    PellavoWindow* window = m_s.windowState ? m_s.windowState() : nullptr;
    // As the Insert menu does; the editor it opens stays open after the reply.
    if (TabEditor* tab = featuredev::activeTab(window))
        (void)DiagramCommands::insertDiagram(window, tab->sharedController(), tab->parts().renderer(), kind);
    return after(4, [this] { return diagramState(); });
}

// Activates whatever object is selected, without testing its type; "dialogo" in the reply shows
// whether the diagram editor opened.
model::Future<DevJson> DiagramDevCommands::edit(const DevParams&)
{
    core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
    const auto selected = parts ? parts->editor().selection().value().single() : std::nullopt;
    if (!selected)
        return model::Future<DevJson>::ready({{"error", "nenhum diagrama selecionado"}});
    (void)parts->editor().activate(*selected);
    return after(4, [this] { return diagramState(); });
}

model::Future<DevJson> DiagramDevCommands::state(const DevParams&)
{
    return model::Future<DevJson>::ready(diagramState());
}

model::Future<DevJson> DiagramDevCommands::items(const DevParams& p)
{
    DiagramEditorState* editor = diagramdev::openState();
    if (!editor)
        return model::Future<DevJson>::ready(diagramdev::notOpen());
    // An absent "texto" counts as empty, so the command then clears the outline.
    const QString text = featuredev::unescaped(devParam(p, "texto").value_or(QString()), true);
    // The whole outline replaced with the caret at its end, as pasting over it would.
    editor->text().setValue({text, int(text.size()), int(text.size())});
    // parse() is called explicitly with the same text, and its verdict is kept now because the
    // reply is only built three frames later.
    const bool ok = editor->parse(text);
    return after(3, [this, ok] {
        DevJson out = {{"ok", ok}};
        out = featuredev::joined(std::move(out), diagramState());
        return out;
    });
}

// Only the exact text "0" passes false to shiftLines; an absent "mais", "1" or "-1" all pass true.
model::Future<DevJson> DiagramDevCommands::indent(const DevParams& p)
{
    DiagramEditorState* editor = diagramdev::openState();
    if (!editor)
        return model::Future<DevJson>::ready(diagramdev::notOpen());
    // The field's indent and outdent buttons.
    editor->shiftLines(devParam(p, "mais") != QStringLiteral("0"));
    return after(3, [this] { return diagramState(); });
}

model::Future<DevJson> DiagramDevCommands::kind(const DevParams& p)
{
    DiagramEditorState* editor = diagramdev::openState();
    if (!editor)
        return model::Future<DevJson>::ready(diagramdev::notOpen());
    // The fallback here is "list", whereas inserting a diagram falls back to "process".
    editor->setKind(devParam(p, "tipo").value_or(QStringLiteral("list")));
    return after(3, [this] { return diagramState(); });
}

model::Future<DevJson> DiagramDevCommands::colors(const DevParams& p)
{
    DiagramEditorState* editor = diagramdev::openState();
    if (!editor)
        return model::Future<DevJson>::ready(diagramdev::notOpen());
    editor->setColors(devParam(p, "cores").value_or(QStringLiteral("accent1")));
    return after(3, [this] { return diagramState(); });
}

model::Future<DevJson> DiagramDevCommands::apply(const DevParams&)
{
    bool applied = false;
    if (DiagramEditorState* editor = diagramdev::openState()) {
        core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
        // The revision before the press is the yardstick: a different one afterwards means that an
        // edit was recorded. The -1 is never compared, because `applied` also requires parts.
        const int64_t before = parts ? parts->editor().document().revision() : -1;
        // The dialog's own Apply: an invalid outline keeps it open and records nothing.
        (void)featuredev::pressPrimary(featuredev::dialogAround(diagramdev::openEditorWidget(*editor)));
        // Read right after the press and before the frame wait, so later edits cannot be mistaken
        // for this one. The editor pointer is not used again, since Apply may close its dialog.
        applied = parts && parts->editor().document().revision() != before;
    }
    return after(4, [this, applied] {
        DevJson out = {{"aplicou", applied}};
        out = featuredev::joined(std::move(out), diagramState());
        return out;
    });
}

model::Future<DevJson> DiagramDevCommands::cancel(const DevParams&)
{
    // With no dialog open, nothing is popped and the reply is just the state, so cancelling twice
    // does no harm.
    if (DiagramEditorState* editor = diagramdev::openState()) {
        if (QWidget* content = diagramdev::openEditorWidget(*editor))
            ux::uxPopRoute(content, std::nullopt);
    }
    return after(4, [this] { return diagramState(); });
}

model::Future<DevJson> DiagramDevCommands::select(const DevParams& p)
{
    TabEditor* tab = featuredev::activeTab(m_s.windowState ? m_s.windowState() : nullptr);
    if (!tab)
        return model::Future<DevJson>::ready({{"error", "sem aba"}});
    // Without "tipo" the first diagram in slide order is taken; with it, the first one of that
    // kind.
    const std::optional<QString> kind = devParam(p, "tipo");
    const model::Presentation& deck = tab->controller().document().current();
    int number = 0;
    QString found;
    const auto slides = deck.slides();
    // The break below leaves only the inner loop; the isEmpty() test ends the outer one.
    for (size_t i = 0; i < slides.size() && found.isEmpty(); ++i) {
        for (const auto& object : deck.objectsOf(*slides[i])) {
            const auto diagram = model::entityCast<model::DiagramObject>(object);
            if (diagram && (!kind || diagram->diagramKind() == *kind)) {
                found = diagram->id();
                // Slide numbers start at 1, so a match at index 2 is slide 3.
                number = int(i) + 1;
                break;
            }
        }
    }
    if (found.isEmpty())
        return model::Future<DevJson>::ready({{"error", "nenhum diagrama"}});
    // The slide is changed first and given four frames, then the object is selected and two more
    // frames pass before the state is read.
    tab->slides().goToNumber(number);
    // The tab may be closed during the wait. The weak pointer then turns null, the selection is
    // skipped and the state is still reported.
    QPointer<TabEditor> held = tab;
    return devWaitFrames(m_s.waits, this, 4).then(this, [this, held, found] {
        if (held)
            held->controller().selectIds({found});
        return after(2, [this] { return diagramState(); });
    });
}

model::Future<DevJson> DiagramDevCommands::convert(const DevParams&)
{
    core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
    const auto selected = parts ? parts->editor().selection().value().single() : std::nullopt;
    if (!selected)
        return model::Future<DevJson>::ready({{"error", "nada selecionado"}});
    // The conversion happens at once. When it yields no id, "novo" in the reply carries none
    // either, next to the usual state.
    const std::optional<QString> made = DiagramCommands::convertToShapes(parts->editor(), *selected);
    return after(4, [this, made] {
        DevJson out = {{"novo", featuredev::text(made)}};
        out = featuredev::joined(std::move(out), diagramState());
        return out;
    });
}

// The rounds edit the real document and nothing here undoes them: after 20 passes the first item
// reads "Medida 19".
model::Future<DevJson> DiagramDevCommands::measure(const DevParams& p)
{
    core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
    const auto selected = parts ? parts->editor().selection().value().single() : std::nullopt;
    // `selected` can only be set when parts exists, so testing it first also guards the
    // dereference.
    if (!selected || !parts->editor().document().current().find<model::DiagramObject>(*selected))
        return model::Future<DevJson>::ready({{"error", "nenhum diagrama selecionado"}});
    const int passes = featuredev::integer(devParam(p, "vezes")).value_or(20);
    // Zero passes would leave figures() with an empty list, so at least one is required.
    if (passes < 1)
        return model::Future<DevJson>::ready({{"error", "vezes precisa ser pelo menos 1"}});
    // Shared because the rounds run from later callbacks, after this function has returned; the
    // last step reads what they collected.
    auto micros = std::make_shared<std::vector<double>>();
    return measureRounds(*selected, 0, passes, micros).then(this, [micros] { return figures(*micros); });
}

DevJson DiagramDevCommands::figures(std::vector<double> micros)
{
    // The size is taken before the vector is moved away. For 20 samples the positions are 10 and
    // 18, and for a single one both are 0, so they stay inside the list.
    const size_t n = micros.size();
    return featuredev::timedFigures(std::move(micros), n / 2, (9 * n) / 10);
}

// Runs one pass and chains the next from its callback, so the event loop can draw frames in
// between and rounds never overlap.
model::Future<void> DiagramDevCommands::measureRounds(QString diagramId, int pass, int passes,
                                                      std::shared_ptr<std::vector<double>> micros)
{
    if (pass >= passes)
        return model::Future<void>::ready();
    core::WorkspaceTabParts* parts = featuredev::activeParts(m_s.windowState ? m_s.windowState() : nullptr);
    // Looked up anew in each pass, because the previous edit changed the document and the tab or
    // the diagram may have gone since.
    const auto diagram = parts ? parts->editor().document().current().find<model::DiagramObject>(diagramId) : nullptr;
    if (!diagram)
        throw DevError(QStringLiteral("o diagrama ") + diagramId + QStringLiteral(" sumiu"));
    model::DiagramItems items = diagram->items();
    // The pass number gives consecutive rounds different text, so each has a change to apply. A
    // diagram without items is applied with its items unchanged.
    if (!items.empty())
        items.front().text = QStringLiteral("Medida ") + QString::number(pass);
    // Started after the items are copied, so the figure covers applyEdit and the wait for the next
    // frame. It is shared because the callback reads it after this call has returned.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    (void)DiagramCommands::applyEdit(parts->editor(), diagramId, items, diagram->diagramKind(), diagram->options());
    return featuredev::nextFrame(this, m_s.waits)
        .then(this, [this, clock, micros] {
            // Nanoseconds to microseconds: 1,500,000 ns is stored as 1500.
            micros->push_back(double(clock->nsecsElapsed()) / 1000.0);
            // One more frame, outside the measured time, separates this round from the start of
            // the next.
            return devWaitFrames(m_s.waits, this, 1);
        })
        .then(this, [this, diagramId, pass, passes, micros] {
            return measureRounds(diagramId, pass + 1, passes, micros);
        });
}

} // namespace pellavo::desktop
