/*
 * Each command finds the active tab or the running show's media stage when it is called, changes
 * it through the media commands, the options dialog or the stage, then lets a few frames pass and
 * answers with mediaReport(). Setting options is the longest path: the medium is selected and
 * activated, dialogOpen() polls until a new options dialog is there, the values go into it, and it
 * is applied two frames later. The dialog and the stage are both reached through static lookups
 * and may vanish between frames, so they are fetched again at each step instead of being kept.
 * Insert counters and the stage belong to no tab, so a report still carries them when no tab is
 * active.
 */
#include "desktop/app/dev/media_dev_commands.h"

#include "desktop/app/tab_editor.h"
#include "desktop/features/media/media_commands.h"
#include "desktop/features/media/media_options_dialog.h"
#include "desktop/features/presenter/presentation_media.h"
#include "engine/editor/editor_controller.h"
#include "engine/stage/media_stage.h"
#include "model/document/document_state.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"

#include <algorithm>
#include <climits>

namespace pellavo::desktop {


namespace {

// The object gives the playback settings, the media item it points to gives kind, MIME type and
// size. If that item is missing or is neither audio nor video, "tipo", "mime" and "bytes" are all
// null while the remaining keys are still filled from the object.
DevJson mediaEntry(const model::Presentation& deck, const model::MediaObject& media)
{
    DevJson out = {{"id", devgroup::utf8(media.id())}};
    const auto item = deck.find<model::MediaItem>(media.mediaId());
    const bool playable = item && (item->mediaKind() == model::MediaKind::audio || item->mediaKind() == model::MediaKind::video);
    out["tipo"] = playable ? DevJson(devgroup::utf8(model::mediaKindName(item->mediaKind()))) : DevJson(nullptr);
    out["mime"] = playable ? DevJson(devgroup::utf8(item->mimeType())) : DevJson(nullptr);
    out["bytes"] = playable ? DevJson(item->byteSize()) : DevJson(nullptr);
    out["capa"] = devgroup::textOrNull(media.posterId());
    out["inicio"] = devgroup::utf8(model::mediaStartName(media.start()));
    out["repetir"] = media.loop();
    out["volume"] = media.volume();
    // The frame is optional. Without one "caixa" still has four places, all null, so a reader can
    // index it without checking its length.
    if (const auto& frame = media.base().frame)
        out["caixa"] = {frame->x(), frame->y(), frame->width(), frame->height()};
    else
        out["caixa"] = {nullptr, nullptr, nullptr, nullptr};
    return out;
}

} // namespace

MediaDevCommands::MediaDevCommands(Services services, QObject* parent)
    : QObject(parent), m_reach(this, std::move(services.windowState), std::move(services.waits))
{
}

bool MediaDevCommands::registerInto(DevRegistry& registry)
{
    return devRegisterTable<MediaDevCommands>(registry, this,
                                                     {{"midiaInserir", &MediaDevCommands::insert},
                                                      {"midiaOpcoes", &MediaDevCommands::options},
                                                      {"midia", &MediaDevCommands::report},
                                                      {"midiaAlternar", &MediaDevCommands::toggle}});
}

DevJson MediaDevCommands::mediaReport() const
{
    TabEditor* tab = m_reach.activeTab();
    const MediaInsertDiagnostics& inserts = MediaCommands::diagnostics();
    DevJson out = DevJson::object();
    // Null here means no active tab. With a tab, "selecao" becomes an array, so an empty selection
    // reads as [] and not as null. "desfazer" stays null in both cases, without a tab and with a
    // tab that has nothing to undo.
    DevJson selection = nullptr;
    DevJson undo = nullptr;
    DevJson media = DevJson::array();
    if (tab) {
        engine::EditorController& editor = tab->controller();
        selection = DevJson::array();
        for (const QString& id : editor.selection().value().ids)
            selection.push_back(devgroup::utf8(id));
        if (const auto& last = editor.history().value().undo)
            undo = devgroup::utf8(model::editNameText(last->name));
        // Walks all entities of the deck, not just the current slide, so a medium on another slide
        // is listed too.
        const model::Presentation& deck = editor.document().current();
        for (const model::EntityRef& entity : deck.entities())
            if (const auto object = model::entityCast<model::MediaObject>(entity))
                media.push_back(mediaEntry(deck, *object));
    }
    out["selecao"] = std::move(selection);
    out["inseridas"] = inserts.inserted;
    out["aviso"] = devgroup::utf8(inserts.lastNotice);
    out["capaDoQuadro"] = inserts.posterFromFrame;
    // An empty probe status is written as "sem-tocador", so the key always holds a readable word.
    out["capaNota"] = devgroup::utf8(inserts.lastProbeStatus.isEmpty() ? QStringLiteral("sem-tocador") : inserts.lastProbeStatus);
    out["desfazer"] = std::move(undo);
    out["midias"] = std::move(media);
    // Stays an empty array while no stage is registered under the presentation's key, which is the
    // same key toggle() looks up.
    DevJson stage = DevJson::array();
    if (const engine::MediaStage* shown = engine::MediaStage::keyed(QString::fromLatin1(PresentationMedia::stageKey)))
        for (const engine::MediaStageRun& run : shown->snapshot())
            stage.push_back(run.toMap());
    out["palco"] = std::move(stage);
    return out;
}

// Needs both an active tab with object commands and a "caminho". Once the insertion has finished,
// three frames pass before the state is read. The reply's "id" is null when the insertion produced
// no object, and "aviso" in the report then holds the last notice.
model::Future<DevJson> MediaDevCommands::insert(const DevParams& p)
{
    TabEditor* tab = m_reach.activeTab();
    const auto path = devgroup::param(p, "caminho");
    if (!tab || !tab->objectActions() || !path)
        return model::Future<DevJson>::ready({{"error", "sem aba ou sem caminho"}});
    return MediaCommands(*tab->objectActions()).insertFile(*path).then(this, [this](const std::optional<QString>& id) {
        return m_reach.after(3, [this, id] {
            DevJson out = {{"id", devgroup::textOrNull(id)}};
            out.update(mediaReport());
            return out;
        });
    });
}

// Looks before it waits: with `left` at 20 there are up to 21 looks and 20 single-frame waits, and
// the result is false if none finds a new dialog. `before` is a QPointer, so it turns null once
// the old dialog is destroyed and a later dialog cannot be mistaken for it, even at the same
// address. An old dialog that stays open does not count, and the wait runs out.
model::Future<bool> MediaDevCommands::dialogOpen(int left, QPointer<MediaOptionsDialogState> before)
{
    MediaOptionsDialogState* shown = MediaOptionsDialogState::current();
    if (shown && shown != before.data())
        return model::Future<bool>::ready(true);
    if (left <= 0)
        return model::Future<bool>::ready(false);
    return m_reach.frames(1).then(this, [this, left, before] { return dialogOpen(left - 1, before); });
}

model::Future<DevJson> MediaDevCommands::options(const DevParams& p)
{
    TabEditor* tab = m_reach.activeTab();
    std::optional<QString> id = devgroup::param(p, "id");
    if (tab && !id) {
        const QStringList& selected = tab->controller().selection().value().ids;
        // Only a selection of exactly one object can stand in for a missing "id". With none or
        // several the command answers an error instead of picking one.
        if (selected.size() == 1)
            id = selected.front();
    }
    if (!tab || !id)
        return model::Future<DevJson>::ready({{"error", "nenhuma mídia"}});
    // A dialog still closing from an earlier call is not the one this call opens.
    const QPointer<MediaOptionsDialogState> before = MediaOptionsDialogState::current();
    engine::EditorController& editor = tab->controller();
    // The object is selected and then activated, and the wait below relies on that activation to
    // bring up its options dialog. `before` has to be read ahead of this, or a dialog opened at
    // once would be taken for the old one.
    editor.selectIds({*id});
    (void)editor.activate(*id);
    // Each option stays empty when its parameter is absent, and dialog->update() receives all
    // three in one call. A start other than "entrar" or "clicar" also leaves it empty rather than
    // failing.
    std::optional<model::MediaStart> start;
    if (devgroup::param(p, "inicio") == QStringLiteral("entrar"))
        start = model::MediaStart::onEnter;
    else if (devgroup::param(p, "inicio") == QStringLiteral("clicar"))
        start = model::MediaStart::onClick;
    std::optional<bool> loop;
    // Only "sim" turns repeating on; any other text given here turns it off.
    if (const auto repeat = devgroup::param(p, "repetir"))
        loop = *repeat == u"sim";
    std::optional<int> volume;
    // Brings the 64-bit number into int range before the cast, so 3000000000 becomes 2147483647
    // instead of wrapping to a negative value. No volume range is applied at this point.
    if (const auto v = devgroup::integer(p, "volume"))
        volume = int(std::clamp<int64_t>(*v, INT_MIN, INT_MAX));
    return dialogOpen(kDialogFrames, before).then(this, [this, start, loop, volume](bool open) -> model::Future<DevJson> {
        // Fetched again although the wait reported success, because the dialog may have closed
        // before this continuation runs.
        MediaOptionsDialogState* dialog = MediaOptionsDialogState::current();
        if (!open || !dialog)
            return model::Future<DevJson>::ready({{"error", "o diálogo não abriu"}});
        dialog->update(start, loop, volume);
        // The dialog gets two frames with the new values before it is applied. If it has gone by
        // then, applying is skipped and the media state is still answered, so the reply's settings
        // show whether the values took hold.
        return m_reach.frames(2).then(this, [this] {
            if (MediaOptionsDialogState* still = MediaOptionsDialogState::current())
                still->apply();
            return m_reach.after(4, [this] { return mediaReport(); });
        });
    });
}

// Takes no parameters and waits for nothing. It also answers without an active tab, with whatever
// mediaReport() can still fill.
model::Future<DevJson> MediaDevCommands::report(const DevParams&)
{
    return model::Future<DevJson>::ready(mediaReport());
}

// Acts on the show's stage and not on the tab, so it fails unless a stage is registered under the
// presentation's key. "ok" is what the stage answered at the moment of the call; false still comes
// with a full report, read three frames later.
model::Future<DevJson> MediaDevCommands::toggle(const DevParams& p)
{
    engine::MediaStage* stage = engine::MediaStage::keyed(QString::fromLatin1(PresentationMedia::stageKey));
    const auto id = devgroup::param(p, "id");
    if (!stage || !id)
        return model::Future<DevJson>::ready({{"error", "sem apresentação com mídia, ou sem id"}});
    const bool ok = stage->toggle(*id);
    return m_reach.after(3, [this, ok] {
        DevJson out = {{"ok", ok}};
        out.update(mediaReport());
        return out;
    });
}

} // namespace pellavo::desktop
