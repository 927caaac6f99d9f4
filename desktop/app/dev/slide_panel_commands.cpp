/*
 * Drives the slide panel, the slide sorter and the notes of the active tab and reports their
 * state. Clicks and drags go in as synthesized mouse and key events, while the other editing
 * commands call the tab's controllers directly. Commands that change something usually finish
 * through stateAfter, which waits some frames and then reads panelState. A command that cannot run
 * answers an object with "error". Every wait may see the tab close or change, so continuations
 * look the tab and its views up again instead of keeping pointers.
 */
#include "desktop/app/dev/slide_panel_commands.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/app/workspace_tab_parts.h"
#include "core/documents/document_session.h"
#include "core/slides/slide_thumbnail_feed.h"
#include "desktop/app/dev/dev_mode.h"
#include "desktop/app/dev/dev_params.h"
#include "desktop/app/dev/synth_keys.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/app/workspace_view_options.h"
#include "desktop/features/canvas_area/undo_routing.h"
#include "desktop/features/notes/notes_area.h"
#include "desktop/features/slide_panel/slide_collection_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "engine/editor/editor_controller.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_targets.h"
#include "model/decks/reference_decks.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/text/text_body.h"
#include "render/thumbnails/slide_thumbnails.h"

#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace pellavo::desktop {

namespace {

std::string panelUtf8(const QString& text)
{
    return text.toStdString();
}

DevJson panelText(const std::optional<QString>& text)
{
    return text ? DevJson(panelUtf8(*text)) : DevJson(nullptr);
}

// Which area of the tab holds the keyboard focus.
DevJson focusArea(TabEditor& tab)
{
    // The first match wins. The side panel and the sorter both read as "slides", and null means
    // that none of these areas has the focus.
    const core::WorkspaceTabParts& parts = tab.parts();
    if (parts.slidePanelFocus->hasFocus() || parts.sorterFocus->hasFocus())
        return "slides";
    if (parts.notesFocus->hasFocus())
        return "notes";
    if (const auto properties = tab.propertiesFocus(); properties && properties->hasFocus())
        return "properties";
    if (parts.editorFocus->hasFocus())
        return "editor";
    return nullptr;
}

// Pieces of "w x h" read as centimetres; a piece that is no finite number fails.
int64_t centimetresToEmu(const QString& piece)
{
    bool ok = false;
    const double cm = piece.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(cm))
        throw DevError(QStringLiteral("proporcao: não é um número: \"") + piece + QLatin1Char('"'));
    // A centimetre is 360000 EMU, so "25.4" gives 9144000.
    const double emu = std::round(cm * 360000.0);
    // Converting a double beyond the range of int64_t is undefined, so the limit sits a little
    // below the type's maximum of about 9.22e18. The negated test also refuses an infinite
    // product.
    if (!(std::fabs(emu) < 9.0e18))
        throw DevError(QStringLiteral("proporcao: fora do alcance: \"") + piece + QLatin1Char('"'));
    return int64_t(emu);
}

} // namespace

model::SlideSize panelSlideSize(const std::optional<QString>& proportion)
{
    const QString text = proportion.value_or(QStringLiteral("4:3"));
    if (text == u"4:3")
        return {9144000, 6858000};
    if (text == u"16:9")
        return {12192000, 6858000};
    // "25.4x19.05" gives 9144000 by 6858000, the same as "4:3". Text without an "x" is a single
    // piece and serves as both sides, so "20" is a square of 7200000. With more than two pieces
    // only the first and the last count.
    const QStringList pieces = text.split(QLatin1Char('x'));
    return {centimetresToEmu(pieces.first()), centimetresToEmu(pieces.last())};
}

SlidePanelCommands::SlidePanelCommands(Services services, QObject* parent)
    : QObject(parent), m_s(std::move(services)),
      m_mouse(std::make_unique<DevMouse>(QStringLiteral("pellavo-prova-painel"), kFirstPointer))
{
    // Commands call m_s.measures and m_s.waits.delay without testing them, so both must be usable
    // before the first command runs.
    devPrepareGroup(m_s.waits, this, m_s.windowState, m_s.measures);
}

SlidePanelCommands::~SlidePanelCommands() = default;

bool SlidePanelCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable<SlidePanelCommands>(registry, this, {
        {"painel", &SlidePanelCommands::panel},
        {"painelClique", &SlidePanelCommands::click},
        {"painelArrastar", &SlidePanelCommands::drag},
        {"painelComando", &SlidePanelCommands::command},
        {"painelLayout", &SlidePanelCommands::layout},
        {"painelTamanho", &SlidePanelCommands::size},
        {"painelIr", &SlidePanelCommands::goTo},
        {"painelGrade", &SlidePanelCommands::grid},
        {"notas", &SlidePanelCommands::notes},
        {"novoBaralho", &SlidePanelCommands::newDeck},
        {"medirPainel", &SlidePanelCommands::measure},
    });
}

// Asks afresh on each call. Don't keep the result across a wait, and expect null when no tab is
// active.
TabEditor* SlidePanelCommands::tab() const
{
    return m_s.activeEditor ? m_s.activeEditor() : nullptr;
}

model::Future<void> SlidePanelCommands::waitFrames(int n)
{
    // The rounds asked for, then the end of a frame already under way.
    return devWaitFrames(m_s.waits, this, n).then(this, [this] {
        if (!render::FrameClock::shared().frameRequested())
            return model::Future<void>::ready();
        model::Promise<void> ended;
        render::FrameClock::shared().addPostFrameCallback([ended]() mutable { ended.complete(); });
        // The delay bounds the wait: a frame that was requested but never drawn would otherwise
        // leave the command without an answer.
        m_s.waits.delay(DevCommands::kFrameWaitMs).whenDone(this, [ended](const model::Future<void>&) mutable {
            ended.complete();
        });
        return ended.future();
    });
}

// The state is read after the frames, not when the command is called. Its keys are merged over
// head, so a key that both hold takes the state's value.
model::Future<DevJson> SlidePanelCommands::stateAfter(int frames, DevJson head)
{
    return waitFrames(frames).then(this, [this, head]() mutable {
        head.update(panelState());
        return head;
    });
}

// The sorter takes the panel's place while it is shown, so clicks, drags and measured scrolling go
// to the view the user would see. Null without a tab, or when the tab lacks that view.
SlideCollectionView* SlidePanelCommands::visibleCollection() const
{
    TabEditor* t = tab();
    if (!t)
        return nullptr;
    return t->sorterVisible() ? t->sorter() : t->slidePanel();
}

// Collects the deck, the selection and the views into one answer and changes nothing. Without a
// tab the answer is only {"aba": null}, which a caller must tell apart from a full state.
DevJson SlidePanelCommands::panelState() const
{
    TabEditor* t = tab();
    if (!t)
        return {{"aba", nullptr}};
    SlidePanelController& slides = t->slides();
    const model::Presentation& deck = slides.document().presentation();
    DevJson list = DevJson::array();
    for (const model::Ref<model::Slide>& slide : deck.slides()) {
        // A slide whose layout id finds nothing in the deck still gets its entry, with "leiaute"
        // null.
        const auto layout = deck.find<model::Layout>(slide->layoutId());
        list.push_back({{"id", panelUtf8(slide->id())},
                        {"oculto", slide->hidden()},
                        {"leiaute", layout ? DevJson(panelUtf8(model::layoutRoleName(layout->role())))
                                           : DevJson(nullptr)},
                        {"titulo", panelText(slideTitleOf(deck, *slide))},
                        {"notas", slide->notes() ? DevJson(panelUtf8(slide->notes()->plainText()))
                                                 : DevJson(nullptr)},
                        {"objetos", model::childIdsOf(*slide).size()}});
    }
    const std::optional<QString>& current = slides.currentSlideId();
    DevJson selected = DevJson::array();
    for (const QString& id : slides.selection().selectedInOrder())
        selected.push_back(panelUtf8(id));
    const model::SlideSize size =
        deck.require<model::DocumentRoot>(model::DocumentRoot::rootId())->slideSize();
    // Two views are read on purpose. "aVista" and "arrastando" come from the view now shown, while
    // the thumbnail figures come from the side panel's feed even when the sorter is in front.
    SlideCollectionView* onView = visibleCollection();
    SlideCollectionView* side = t->slidePanel();
    core::SlideThumbnailFeed* feed = side ? side->feed() : nullptr;
    // Null means there is no feed to ask, and 0 means every thumbnail is current. With 30 slides
    // of which 28 are current, the answer is 2.
    DevJson pending = nullptr;
    if (feed) {
        int waiting = 0;
        for (const QString& id : slides.slideIds())
            waiting += feed->thumbnails().isCurrent(id) ? 0 : 1;
        pending = waiting;
    }
    PellavoWindow* w = m_s.windowState ? m_s.windowState() : nullptr;
    WorkspaceViewOptions* options = w ? w->viewOptions() : nullptr;
    // The window's view options decide when there are any; without them the widgets' own
    // visibility answers.
    const bool panelShown = options ? options->showsSlidePanel() : (side && side->isVisible());
    const bool notesShown = options ? options->showsNotes() : (t->notes() && t->notes()->isVisible());
    engine::EditorController& editor = t->controller();
    const std::optional<model::ChangeName>& undo = editor.history().value().undo;
    const std::shared_ptr<const core::SlideFragment>& clip = slides.clipboard().fragment();
    // "atualNumero" is 0 when no slide is current, and "colagem" is the number of slides on the
    // clipboard, null when it holds none.
    return {{"slides", std::move(list)},
            {"atual", panelText(current)},
            {"atualNumero", current ? slides.slideNumberOf(*current) : 0},
            {"selecionados", std::move(selected)},
            {"tamanho", {size.width, size.height}},
            {"aVista", onView ? DevJson(onView->visibleIds().size()) : DevJson(nullptr)},
            {"arrastando", onView ? DevJson(onView->input().dragging()) : DevJson(nullptr)},
            {"miniaturas", feed ? DevJson(feed->thumbnails().rasterized()) : DevJson(nullptr)},
            {"miniaturasPendentes", pending},
            {"painelVisivel", panelShown},
            {"notasVisiveis", notesShown},
            {"grade", t->sorterVisible()},
            {"foco", focusArea(*t)},
            {"desfazer", undo ? DevJson(panelUtf8(model::editNameText(undo->name))) : DevJson(nullptr)},
            {"area", panelText(editor.slideId().value())},
            {"zoom", editor.zoom().value()},
            {"colagem", clip ? DevJson(clip->slides.size()) : DevJson(nullptr)}};
}

// Gives the global position of a thumbnail's centre and scrolls the view to it on the way. An
// index outside the deck, or a view whose rows have no height yet, gives nothing, which callers
// turn into an error.
std::optional<QPointF> SlidePanelCommands::thumbCentre(int index) const
{
    SlideCollectionView* list = visibleCollection();
    TabEditor* t = tab();
    if (!t || !list || list->geometry().rowExtent <= 0)
        return std::nullopt;
    const QStringList ids = t->slides().slideIds();
    if (index < 0 || index >= ids.size())
        return std::nullopt;
    // Revealing must come before the rectangle is read: it can scroll the list, and the centre is
    // mapped from viewport coordinates.
    list->reveal(ids[index]);
    const QPointF centre = list->frameRect(index).center();
    return QPointF(list->viewport()->mapToGlobal(centre.toPoint()));
}

// Press and release fall in separate frames, so the view handles the press before the release
// arrives. Both read the synthesized modifiers at their own moment, so held keys must stay down
// until the returned future completes.
model::Future<void> SlidePanelCommands::clickAt(QPointF at, Qt::MouseButton button)
{
    ++m_pointer;
    m_mouse->press(at, button, SynthKeys::modifiers());
    return waitFrames(1).then(this, [this, at, button] { m_mouse->release(at, button, SynthKeys::modifiers()); });
}

// Plays a drag one step per frame; callers start it with step 0. Step 0 presses, steps 1 to 12
// move, and step 13 releases, each step scheduling the next after a frame.
model::Future<void> SlidePanelCommands::dragBetween(QPointF from, QPointF to, int step)
{
    constexpr int kMoves = 12;
    if (step == 0) {
        ++m_pointer;
        m_mouse->press(from, Qt::LeftButton, SynthKeys::modifiers());
        return waitFrames(1).then(this, [this, from, to] { return dragBetween(from, to, 1); });
    }
    if (step > kMoves) {
        m_mouse->release(to, Qt::LeftButton, SynthKeys::modifiers());
        return model::Future<void>::ready();
    }
    // The fraction of the way covered: at step 3 it is 0.25, so a drag from 0 to 120 stands at 30.
    // At step 12 it is 1, which puts the last move exactly on the release point.
    const double f = double(step) / kMoves;
    m_mouse->move(from * (1 - f) + to * f, Qt::LeftButton, SynthKeys::modifiers());
    return waitFrames(1).then(this, [this, from, to, step] { return dragBetween(from, to, step + 1); });
}

model::Future<DevJson> SlidePanelCommands::panel(const DevParams&)
{
    return model::Future<DevJson>::ready(panelState());
}

model::Future<DevJson> SlidePanelCommands::click(const DevParams& p)
{
    // A missing "indice" becomes -1, which thumbCentre refuses, so it ends in the same error as an
    // index outside the deck.
    const std::optional<QPointF> centre = thumbCentre(int(devInteger(p, "indice").value_or(-1)));
    if (!centre)
        return model::Future<DevJson>::ready({{"error", "sem a miniatura"}});
    PellavoWindow* w = m_s.windowState ? m_s.windowState() : nullptr;
    // Chooses the key that "primaria" holds: meta on Apple platforms, control elsewhere. Without a
    // window, meta is used.
    const bool mac = !w || QGuiApplication::platformName().startsWith(QStringLiteral("cocoa"))
            || QGuiApplication::platformName() == u"ios";
    QStringList held;
    if (devFlag(p, "shift"))
        held << QStringLiteral("shift");
    if (devFlag(p, "primaria"))
        held << (mac ? QStringLiteral("meta") : QStringLiteral("control"));
    for (const QString& key : held)
        (void)SynthKeys::send(key, true);
    // Lets the keys go in the reverse order of pressing. It is used after a failed click as well
    // as a finished one, since a key left down would change the modifiers of later commands.
    auto releaseHeld = [held] {
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            (void)SynthKeys::send(*it, false);
    };
    return clickAt(*centre, devFlag(p, "direito") ? Qt::RightButton : Qt::LeftButton)
        .onFailure(this, [releaseHeld](std::exception_ptr) { releaseHeld(); })
        .then(this, [this, releaseHeld] {
            releaseHeld();
            return stateAfter(4);
        });
}

model::Future<DevJson> SlidePanelCommands::drag(const DevParams& p)
{
    SlideCollectionView* list = visibleCollection();
    const std::optional<QPointF> start = thumbCentre(int(devInteger(p, "de").value_or(-1)));
    const std::optional<int64_t> to = devInteger(p, "para");
    TabEditor* t = tab();
    if (!start || !to || !list || !t || list->geometry().rowExtent <= 0)
        return model::Future<DevJson>::ready({{"error", "sem a miniatura ou a vaga"}});
    const QStringList ids = t->slides().slideIds();
    // Only the index to reveal is clamped. "para" names a gap between slides and may lie one past
    // the last: with 5 slides, 5 reveals slide index 4, while the drop still aims at the origin of
    // cell 5.
    const int clamped = int(std::clamp<int64_t>(*to, 0, std::max<int64_t>(0, ids.size() - 1)));
    list->reveal(ids[clamped]);
    const int target = int(*to);
    const int from = int(*devInteger(p, "de"));
    return waitFrames(2).then(this, [this, target, from]() -> model::Future<DevJson> {
        SlideCollectionView* now = visibleCollection();
        // Revealing the target may have scrolled the start away, so its position is taken again.
        // This can scroll the list once more, so it must come before the scroll bar is read for
        // the drop.
        const std::optional<QPointF> begin = thumbCentre(from);
        if (!now || !begin)
            return model::Future<DevJson>::ready({{"error", "sem a miniatura ou a vaga"}});
        // Aims two pixels above the target cell's top, in viewport coordinates, so that the drop
        // falls in the gap before it. A cell top at 300 with the list scrolled by 120 gives 178.
        const double y = now->geometry().cellOrigin(target).y() - now->verticalScrollBar()->value() - 2;
        const QPointF drop = QPointF(now->viewport()->mapToGlobal(QPointF(now->viewport()->width() / 2.0, y)));
        return dragBetween(*begin, drop, 0).then(this, [this] { return stateAfter(4); });
    });
}

model::Future<DevJson> SlidePanelCommands::command(const DevParams& p)
{
    TabEditor* t = tab();
    if (!t)
        return model::Future<DevJson>::ready({{"error", "sem aba ativa"}});
    const std::optional<QString> name = devParam(p, "nome");
    SlidePanelController& slides = t->slides();
    const QString n = name.value_or(QString());
    if (name && n == u"excluir") {
        // The refusal carries the current state beside "error" and answers at once, since nothing
        // was changed that needs a frame to show.
        if (!slides.canDelete()) {
            DevJson out = {{"error", "não dá para excluir todos"}};
            out.update(panelState());
            return model::Future<DevJson>::ready(out);
        }
        slides.deleteSlides();
    } else if (name && n == u"novo") {
        slides.newSlide();
    } else if (name && n == u"duplicar") {
        slides.duplicate();
    } else if (name && n == u"ocultar") {
        slides.toggleHidden();
    } else if (name && n == u"copiar") {
        slides.copy();
    } else if (name && n == u"recortar") {
        slides.cut();
    } else if (name && n == u"colar") {
        slides.paste();
    } else if (name && n == u"subir") {
        slides.moveBy(-1);
    } else if (name && n == u"descer") {
        slides.moveBy(1);
    } else if (name && n == u"todos") {
        slides.selectAll();
    } else if (name && (n == u"desfazer" || n == u"refazer")) {
        // As the window's undo: an open text edit steps first.
        const UndoTarget target{&t->controller(), &engine::SlideTextEditing::of(t->controller())};
        (void)(n == u"desfazer" ? routeUndo(target) : routeRedo(target));
    } else {
        return model::Future<DevJson>::ready(
            {{"error", "comando desconhecido: " + (name ? panelUtf8(*name) : std::string("null"))}});
    }
    return stateAfter(4);
}

model::Future<DevJson> SlidePanelCommands::layout(const DevParams& p)
{
    TabEditor* t = tab();
    if (!t)
        return model::Future<DevJson>::ready({{"error", "sem aba ativa"}});
    const std::optional<QString> role = devParam(p, "papel");
    SlidePanelController& slides = t->slides();
    // Searches only the layouts offered for the current slide. The first one with the wanted role
    // is applied; without a match, or without "papel", the document stays as it was.
    for (const auto& layout : slides.useCases().layoutsForSlide(slides.currentSlideId())) {
        if (role && model::layoutRoleName(layout->role()) == *role) {
            slides.changeLayout(layout->id());
            return stateAfter(4);
        }
    }
    return model::Future<DevJson>::ready(
        {{"error", "sem o leiaute " + (role ? panelUtf8(*role) : std::string("null"))}});
}

model::Future<DevJson> SlidePanelCommands::size(const DevParams& p)
{
    TabEditor* t = tab();
    if (!t)
        return model::Future<DevJson>::ready({{"error", "sem aba ativa"}});
    // Parsed before anything is touched: a proportion that does not read throws here and leaves
    // the document unchanged.
    const model::SlideSize wanted = panelSlideSize(devParam(p, "proporcao"));
    // The content is scaled along with the slide unless "escala" is exactly "0".
    const bool changed = t->slides().setSlideSize(wanted, devParam(p, "escala") != QStringLiteral("0"));
    // The camera was set for the old slide size, so it is fitted again before the state, which
    // includes the zoom, is read.
    t->controller().cameraControl().zoomToFit();
    return stateAfter(6, {{"mudou", changed}});
}

model::Future<DevJson> SlidePanelCommands::goTo(const DevParams& p)
{
    // Clamped before narrowing, so 3000000000 becomes 2147483647 instead of wrapping to a negative
    // number. Without "numero" it goes to slide 1.
    if (TabEditor* t = tab())
        t->slides().goToNumber(int(std::clamp<int64_t>(devInteger(p, "numero").value_or(1), INT_MIN, INT_MAX)));
    return stateAfter(4);
}

model::Future<DevJson> SlidePanelCommands::grid(const DevParams&)
{
    // Goes through the window when there is one, so that the switch takes the same path as the
    // window's own. Only without a window is the tab's sorter flipped directly.
    if (PellavoWindow* w = m_s.windowState ? m_s.windowState() : nullptr)
        w->toggleSorter();
    else if (TabEditor* t = tab())
        t->setSorterVisible(!t->sorterVisible());
    return stateAfter(8);
}

model::Future<DevJson> SlidePanelCommands::notes(const DevParams& p)
{
    TabEditor* t = tab();
    if (!t || !t->slides().currentSlideId())
        return model::Future<DevJson>::ready({{"error", "sem a área de notas"}});
    t->parts().notesFocus->requestFocus();
    const QString text = devParam(p, "texto").value_or(QString());
    // The current slide is read again after the frames: the focus change or another event may have
    // moved to a different slide or closed the tab.
    return waitFrames(2).then(this, [this, text]() -> model::Future<DevJson> {
        TabEditor* now = tab();
        const std::optional<QString> slideId = now ? now->slides().currentSlideId() : std::nullopt;
        if (!now || !slideId)
            return model::Future<DevJson>::ready({{"error", "o slide sumiu"}});
        model::DocumentState& document = now->slides().document();
        // Replaces the whole notes text with plain text in a single change, without simulated
        // typing. A missing "texto" counts as empty text and so clears the notes.
        const std::optional<model::Change> change =
            engine::textChangeFor(engine::SlideNotesTarget{*slideId}, document.presentation(),
                                  model::TextBody::plain(text), model::EditName::editNotes);
        if (!change)
            return model::Future<DevJson>::ready({{"error", "o slide sumiu"}});
        document.apply(*change);
        return stateAfter(4);
    });
}

model::Future<DevJson> SlidePanelCommands::newDeck(const DevParams& p)
{
    const bool typical = devParam(p, "nome") == QStringLiteral("tipico");
    auto deck = std::make_shared<const model::Presentation>(
        model::benchDeck(typical ? QStringLiteral("tipico") : QStringLiteral("trinta")).first);
    // Without a bloc no deck can be opened, so the command only reports the state.
    if (!m_s.bloc)
        return stateAfter(10);
    // The tab count before the request is the reference: with 2 tabs open, the first state that
    // holds 3 means the deck has opened. The listener is in place before the event is added, so
    // that state cannot slip past.
    const size_t before = m_s.bloc->state() ? m_s.bloc->state()->tabs.size() : 0;
    auto listener = std::make_shared<int>(0);
    model::Promise<void> opened;
    *listener = m_s.bloc->listen([opened, before](const core::WorkspaceBloc::StateRef& state) mutable {
        if (state && state->tabs.size() > before)
            opened.complete();
    });
    auto event = std::make_shared<core::WorkspaceNewRequested>();
    event->size = model::SlideSize{12192000, 6858000};
    event->presentation = deck;
    m_s.bloc->add(event);
    // Completed by the new tab or by the 20 second limit, whichever comes first. Both lead to the
    // same ending, which removes the listener and reports the state as it then stands.
    model::Promise<void> settled;
    opened.future().whenDone(this, [settled](const model::Future<void>&) mutable { settled.complete(); });
    m_s.waits.delay(20000).whenDone(this, [settled](const model::Future<void>&) mutable { settled.complete(); });
    return settled.future().then(this, [this, listener] {
        m_s.bloc->unlisten(*listener);
        return stateAfter(10);
    });
}

// Plays one timed scroll and then calls itself for the next, adding an entry to the shared array
// each time. Rounds count from 1, so a count of 0 or less records nothing. A view that disappears
// between steps ends the measurement with a DevError.
model::Future<void> SlidePanelCommands::scrollRounds(std::shared_ptr<DevJson> rounds, int round, int count,
                                                     double seconds)
{
    if (round > count)
        return model::Future<void>::ready();
    SlideCollectionView* list = visibleCollection();
    if (!list)
        throw DevError(QStringLiteral("medirPainel: a lista sumiu"));
    // Each round starts from the top. The ten frames let the jump back settle before the meter
    // starts, so its drawing is not counted.
    list->verticalScrollBar()->setValue(0);
    return waitFrames(10).then(this, [this, rounds, round, count, seconds]() -> model::Future<void> {
        SlideCollectionView* now = visibleCollection();
        TabEditor* t = tab();
        if (!now || !t)
            throw DevError(QStringLiteral("medirPainel: a lista sumiu"));
        SlideCollectionView* side = t->slidePanel();
        // The feed's count keeps growing across rounds, so the figure at the start is kept and
        // subtracted later: 40 before and 52 after gives 12 for the round.
        const int64_t before =
            side && side->feed() ? side->feed()->thumbnails().rasterized() : 0;
        m_meter.start();
        auto* animation = new QVariantAnimation(now);
        QPointer<QScrollBar> bar = now->verticalScrollBar();
        animation->setStartValue(0);
        animation->setEndValue(bar->maximum());
        // Seconds become whole milliseconds, so 1.5 gives 1500, and a negative duration counts as
        // 0.
        animation->setDuration(int(std::max<int64_t>(0, roundHalfAway(seconds * 1000))));
        animation->setEasingCurve(QEasingCurve::Linear);
        QObject::connect(animation, &QVariantAnimation::valueChanged, now, [bar](const QVariant& v) {
            if (bar)
                bar->setValue(v.toInt());
        });
        model::Promise<void> ended;
        QObject::connect(animation, &QVariantAnimation::finished, this, [ended]() mutable { ended.complete(); });
        // The animation is a child of the list, so closing the tab can destroy it before it
        // finishes. Listening for that as well keeps the round from waiting forever.
        QObject::connect(animation, &QObject::destroyed, this, [ended]() mutable { ended.complete(); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
        // The meter runs on through four more frames, so drawing still owed to the last scroll
        // position is part of the round.
        return ended.future()
            .then(this, [this] { return waitFrames(4); })
            .then(this, [this, rounds, round, count, seconds, before] {
                const DevJson stats = m_meter.finish();
                TabEditor* after = tab();
                SlideCollectionView* panel = after ? after->slidePanel() : nullptr;
                core::SlideThumbnailFeed* feed = panel ? panel->feed() : nullptr;
                DevJson entry = {{"rodada", round},
                                 {"miniaturasFeitas", feed ? feed->thumbnails().rasterized() - before : 0},
                                 {"piorFatiaUs", feed ? DevJson(feed->thumbnails().worstPhaseUs()) : DevJson(nullptr)}};
                // The meter's figures are merged last and replace an entry key of the same name.
                entry.update(stats);
                rounds->push_back(std::move(entry));
                return scrollRounds(rounds, round + 1, count, seconds);
            });
    });
}

model::Future<DevJson> SlidePanelCommands::measure(const DevParams& p)
{
    if (!m_s.measures())
        return model::Future<DevJson>::ready(devBenchRefusal());
    TabEditor* t = tab();
    // The side panel is required even while the sorter is the view being scrolled, because the
    // thumbnail figures come from the panel's feed.
    if (!visibleCollection() || !t || !t->slidePanel())
        return model::Future<DevJson>::ready({{"error", "sem o painel"}});
    const double seconds = devReal(p, "segundos").value_or(4);
    const int count = int(std::clamp<int64_t>(devInteger(p, "rodadas").value_or(1), INT_MIN, INT_MAX));
    // The array is shared because the rounds go on filling it after this method has returned.
    auto rounds = std::make_shared<DevJson>(DevJson::array());
    return scrollRounds(rounds, 1, count, seconds).then(this, [this, rounds, seconds] {
        TabEditor* now = tab();
        SlideCollectionView* panel = now ? now->slidePanel() : nullptr;
        core::SlideThumbnailFeed* feed = panel ? panel->feed() : nullptr;
        DevJson result = {{"cenario", "rolarPainel"},
                          {"slides", now ? DevJson(now->slides().slideIds().size()) : DevJson(nullptr)},
                          {"larguraMiniaturaPx", feed ? DevJson(feed->width()) : DevJson(nullptr)},
                          {"segundos", seconds},
                          {"rodadas", *rounds}};
        return devWriteBenchReport(m_s.config.folder, QStringLiteral("rolarPainel"), std::move(result));
    });
}

} // namespace pellavo::desktop
