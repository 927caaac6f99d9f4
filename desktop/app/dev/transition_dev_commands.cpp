/*
 * Answers the dev commands that read and set slide transitions and open the transitions dialog.
 * Each command first looks up the active tab through `m_reach` and answers an error object when
 * there is none. Reading walks the deck's slides into JSON. Setting may first move to another
 * slide, waits, applies the given parameters through `TransitionActions`, waits again and answers
 * the same JSON that reading gives, so a caller sees the resulting state in one round.
 */
#include "desktop/app/dev/transition_dev_commands.h"

#include "desktop/shared/app_command.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/tab_editor.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "desktop/features/transitions/transition_actions.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"

#include <algorithm>
#include <climits>

namespace pellavo::desktop {


namespace {

// A slide without a transition becomes null rather than an object with empty fields.
DevJson transitionEntry(const std::optional<model::DeckTransition>& t)
{
    if (!t)
        return nullptr;
    // Both branches for "depois" are wrapped in `DevJson` because a conditional needs one common
    // type; no automatic advance is told as null, which differs from 0 ms.
    return {{"tipo", devgroup::utf8(t->type)},
            {"direcao", devgroup::textOrNull(t->direction)},
            {"duracao", t->durationMs},
            {"clique", t->advanceOnClick},
            {"depois", t->advanceAfterMs ? DevJson(*t->advanceAfterMs) : DevJson(nullptr)}};
}

// Parameters arrive as 64-bit integers while the actions take int: 3000000000 becomes 2147483647
// instead of wrapping to a negative number.
int clampedInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

DevJson refusal(const QString& text)
{
    return {{"error", devgroup::utf8(text)}};
}

} // namespace

TransitionDevCommands::TransitionDevCommands(Services services, QObject* parent)
    : QObject(parent), m_reach(this, std::move(services.windowState), std::move(services.waits))
{
}

// The keys are the command names a caller sends; each is bound to a method of this object, so the
// registry's entries refer back to `this`.
bool TransitionDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable<TransitionDevCommands>(registry, this,
                                                          {{"transicao", &TransitionDevCommands::transition},
                                                           {"transicoes", &TransitionDevCommands::transitions},
                                                           {"galeriaTransicao", &TransitionDevCommands::gallery}});
}

DevJson TransitionDevCommands::transitionsState(const model::DocumentState& state)
{
    const model::Presentation& deck = state.current();
    DevJson list = DevJson::array();
    // A document without a root answers an empty list.
    if (const auto root = deck.find<model::DocumentRoot>(model::DocumentRoot::rootId())) {
        for (const QString& id : root->slideIds()) {
            const auto slide = deck.find<model::Slide>(id);
            // An id whose slide is not found still adds a null entry, so position n in the list
            // stays slide n of the deck.
            list.push_back(transitionEntry(slide ? slide->transition() : std::nullopt));
        }
    }
    return {{"transicoes", std::move(list)}, {"desfazer", devgroup::undoName(state)}};
}

model::Future<DevJson> TransitionDevCommands::transitions(const DevParams&)
{
    TabEditor* tab = m_reach.activeTab();
    if (!tab)
        return model::Future<DevJson>::ready(refusal(QStringLiteral("sem apresentação ativa")));
    return model::Future<DevJson>::ready(transitionsState(tab->slides().document()));
}

// Parameters that are absent leave their part of the transition as it is. "slide" is optional too:
// without it no move is asked for and the setters run at once on a future that is already done.
model::Future<DevJson> TransitionDevCommands::transition(const DevParams& p)
{
    TabEditor* tab = m_reach.activeTab();
    if (!tab)
        return model::Future<DevJson>::ready(refusal(QStringLiteral("sem apresentação ativa")));
    model::Future<void> ready = model::Future<void>::ready();
    if (const auto index = devgroup::integer(p, "slide")) {
        const QStringList ids = tab->slides().slideIds();
        // The index counts from 0 and is checked while still 64 bits wide: with 3 slides, 0 to 2
        // pass and 3 is refused before anything has changed.
        if (*index < 0 || *index >= ids.size())
            return model::Future<DevJson>::ready(
                refusal(QStringLiteral("slide ") + QString::number(*index) + QStringLiteral(" não existe")));
        tab->slides().goTo(ids.at(qsizetype(*index)));
        ready = m_reach.frames(2);
    }
    // The tab is remembered by its id, not its pointer, since it may be closed or another one
    // activated during the waits; both continuations look it up again and refuse when it differs.
    const QString tabId = tab->tabId();
    return ready.then(this, [this, p, tabId]() -> model::Future<DevJson> {
        TabEditor* now = m_reach.activeTab();
        if (!now || now->tabId() != tabId)
            return model::Future<DevJson>::ready(refusal(QStringLiteral("sem apresentação ativa")));
        TransitionActions actions(now->slides());
        if (const auto type = devgroup::param(p, "tipo"))
            (void)actions.setType(*type);
        if (const auto direction = devgroup::param(p, "direcao")) {
            // An empty direction or "suave" clears the direction.
            const bool none = direction->isEmpty() || *direction == u"suave";
            (void)actions.setDirection(none ? std::nullopt : std::optional<QString>(*direction));
        }
        if (const auto duration = devgroup::integer(p, "duracao"))
            (void)actions.setDurationMs(clampedInt(*duration));
        // Only "0" turns advancing on click off; any other value turns it on.
        if (const auto click = devgroup::param(p, "clique"))
            (void)actions.setAdvanceOnClick(*click != u"0");
        // Presence and number are asked separately: a "depois" that gives no integer clears the
        // automatic advance, while an absent one leaves it alone.
        if (devgroup::param(p, "depois")) {
            const auto after = devgroup::integer(p, "depois");
            (void)actions.setAdvanceAfterMs(after ? std::optional<int>(clampedInt(*after)) : std::nullopt);
        }
        const bool all = devgroup::param(p, "todos") == QStringLiteral("1");
        const int changed = all ? actions.applyToAll() : 0;
        return m_reach.after(4, [this, tabId, all, changed] {
            TabEditor* shown = m_reach.activeTab();
            if (!shown || shown->tabId() != tabId)
                return refusal(QStringLiteral("sem apresentação ativa"));
            DevJson out = transitionsState(shown->slides().document());
            if (all)
                out["aplicadosATodos"] = changed;
            return out;
        });
    });
}

model::Future<DevJson> TransitionDevCommands::gallery(const DevParams&)
{
    PellavoWindow* w = m_reach.window();
    if (!w || !m_reach.activeTab())
        return model::Future<DevJson>::ready(refusal(QStringLiteral("sem apresentação ativa")));
    w->run(AppCommand::slideTransition);
    return m_reach.after(8, [] { return DevJson{{"aberta", true}}; });
}

} // namespace pellavo::desktop
