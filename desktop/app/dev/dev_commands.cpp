/*
 * Turns named text commands into actions on the running application and replies in JSON.
 * registerInto() ties each name to a method that returns a future; the method acts through the
 * window's commands, the workspace bloc or another service, and often waits some frames before it
 * answers. Many of the document commands reply with snapshot(), which gathers tabs, prompts,
 * recovery offers and save files in one object. The window and the services may be absent, and a
 * command then answers with an error entry, a null or a plain snapshot. waitFrames() carries the
 * frame-based pauses, with a timer beside each frame so that a window that draws nothing does not
 * stop a run.
 */
#include "desktop/app/dev/dev_commands.h"

#include "core/app/workspace/workspace_bloc.h"
#include "core/app/workspace/workspace_events.h"
#include "core/app/workspace/workspace_state.h"
#include "core/documents/document_session.h"
#include "core/documents/recents_store.h"
#include "core/documents/recovery_store.h"
#include "formats/convert/conversion.h"
#include "formats/package/save_journal.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "desktop/app/app_shortcuts.h"
#include "desktop/app/desktop_app.h"
#include "desktop/app/desktop_seeds.h"
#include "desktop/features/export/export_commands.h"
#include "desktop/shared/export_channel.h"
#include "desktop/app/dev/synth_keys.h"
#include "desktop/app/dev/window_capture.h"
#include "desktop/app/workspace_view.h"
#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "core/app/workspace_tab_parts.h"
#include "desktop/app/pellavo_window.h"
#include "desktop/app/properties_dialog.h"
#include "desktop/app/settings_dialog.h"
#include "desktop/app/workspace_commands.h"
#include "desktop/app/workspace_prompts.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "model/decks/reference_decks.h"
#include "ox_kit/base/overlay_host.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "ux_kit/menu/ux_menu_bar.h"
#include "ux_kit/window/ux_window.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace pellavo::desktop {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// An absent key gives none, while a key given without text gives an empty string. tabParam() and
// selectedSlideIds() rely on that difference.
std::optional<QString> param(const DevParams& p, const char* key)
{
    auto it = p.find(QString::fromLatin1(key));
    return it == p.end() ? std::nullopt : std::optional<QString>(it->second);
}

// Only the exact text "1" switches a flag on; "true", an empty value and an absent key all count
// as off.
bool flag(const DevParams& p, const char* key)
{
    return param(p, key) == QStringLiteral("1");
}

// Pieces of a list, empty ones dropped.
QStringList pieces(const std::optional<QString>& text, QChar separator)
{
    // An absent list and an empty one both give no pieces, and doubled separators leave no gaps:
    // "a;;b" gives "a" and "b".
    return text ? text->split(separator, Qt::SkipEmptyParts) : QStringList();
}

QString providedName(ux::UxProvidedMenuItemType type)
{
    // There is no default case, so a compiler that checks enum switches can point out a type added
    // later. The empty string after the switch answers for a value outside the list.
    switch (type) {
    case ux::UxProvidedMenuItemType::about: return QStringLiteral("about");
    case ux::UxProvidedMenuItemType::quit: return QStringLiteral("quit");
    case ux::UxProvidedMenuItemType::services: return QStringLiteral("services");
    case ux::UxProvidedMenuItemType::hide: return QStringLiteral("hide");
    case ux::UxProvidedMenuItemType::hideOthers: return QStringLiteral("hideOthers");
    case ux::UxProvidedMenuItemType::showAll: return QStringLiteral("showAll");
    case ux::UxProvidedMenuItemType::minimize: return QStringLiteral("minimize");
    case ux::UxProvidedMenuItemType::zoom: return QStringLiteral("zoom");
    case ux::UxProvidedMenuItemType::bringAllToFront: return QStringLiteral("bringAllToFront");
    case ux::UxProvidedMenuItemType::fullScreen: return QStringLiteral("fullScreen");
    }
    return QString();
}

// Groups take their members' place, recursively.
std::vector<const ux::UxNativeMenuEntry*> flattened(const std::vector<ux::UxNativeMenuEntry>& entries)
{
    // The pointers lead into the given entries, so that vector has to outlive the result and stay
    // unchanged while the pointers are in use.
    std::vector<const ux::UxNativeMenuEntry*> out;
    for (const auto& entry : entries) {
        if (const auto* group = std::get_if<ux::UxNativeMenuGroup>(&entry)) {
            for (const auto* member : flattened(group->members))
                out.push_back(member);
        } else {
            out.push_back(&entry);
        }
    }
    return out;
}

// Carries either "character" or "key", never both: a shortcut that names a character goes by it,
// and its key code is left out. The modifiers add up as bits, so Control with Shift gives 3 and
// Control with Alt gives 6.
DevJson shortcutMap(const ux::UxNativeShortcut& shortcut)
{
    DevJson out = DevJson::object();
    if (shortcut.character)
        out["character"] = utf8(*shortcut.character);
    else
        out["key"] = shortcut.combo.key;
    // Shift 1, Control 2, Alt 4, Meta 8.
    out["modifiers"] = (shortcut.combo.shift ? 1 : 0) | (shortcut.combo.control ? 2 : 0)
            | (shortcut.combo.alt ? 4 : 0) | (shortcut.combo.meta ? 8 : 0);
    return out;
}

// Works down the menu tree by calling itself for submenus. Groups have to be flattened before
// their entries get here, as the recursion does, because std::get at the end throws for a group.
DevJson itemMap(const ux::UxNativeMenuEntry& entry)
{
    if (const auto* provided = std::get_if<ux::UxProvidedMenuItemType>(&entry))
        return {{"provided", utf8(providedName(*provided))}};
    if (const auto* sub = std::get_if<ux::UxNativeMenu>(&entry)) {
        DevJson items = DevJson::array();
        for (const auto* member : flattened(sub->entries))
            items.push_back(itemMap(*member));
        return {{"label", utf8(sub->label)}, {"items", std::move(items)}};
    }
    const auto& item = std::get<ux::UxNativeMenuItem>(entry);
    // Here "enabled" means that the item has a callback to run, which is the same test menu()
    // makes before it runs one.
    DevJson out = {{"label", utf8(item.label)}, {"enabled", bool(item.onSelected)}};
    if (item.shortcut)
        out["shortcut"] = shortcutMap(*item.shortcut);
    return out;
}

int64_t procStatusKb(const QByteArray& status, const char* field)
{
    // From a line such as "VmRSS:   153600 kB" the field name is cut off, the blanks trimmed and
    // the text up to the first space parsed, giving 153600. The field has to include its colon, or
    // the colon would stay in front of the number and the parse would fail. A line that does not
    // parse is passed over, and the search then ends in a DevError.
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(field)) {
            bool ok = false;
            const int64_t kb = line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLongLong(&ok);
            if (ok)
                return kb;
        }
    }
    throw DevError(QStringLiteral("memória: ") + QString::fromLatin1(field) + QStringLiteral(" ausente"));
}

} // namespace

void DevMenuRecorder::watch(ux::UxMenuBar* bar)
{
    m_bar = bar;
}

// Asked of the bar at each call and not stored, so the answer follows the menus as they are now.
// With no bar being watched the list is empty.
std::vector<ux::UxNativeMenu> DevMenuRecorder::menus() const
{
    return m_bar ? m_bar->nativeMenus() : std::vector<ux::UxNativeMenu>{};
}

bool ProofLinkLauncher::open(const QString& link)
{
    // The link is written down and not opened. Earlier links are read back first, so the list
    // grows from call to call.
    DevJson links = DevJson::array();
    QFile in(file());
    if (in.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = in.readAll();
        // With exceptions switched off, text that is not JSON gives a discarded value. That fails
        // the array test below, and the list starts empty.
        DevJson earlier = DevJson::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (earlier.is_array())
            links = std::move(earlier);
    }
    links.push_back(utf8(link));
    // QSaveFile writes beside the target and swaps the new file in on commit, so a reader finds
    // either the old list or the new one and not half of one. False means that the file could not
    // be opened or committed.
    QSaveFile out(file());
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QByteArray::fromStdString(links.dump(2)));
    return out.commit();
}

void DevFrameWaits::fillIn(QObject* owner, std::function<PellavoWindow*()> window)
{
    // Only the waits left empty are filled, so the ones a caller brought stay in place. The window
    // is looked up at each wait and not now, which lets a wait go on with null after the window
    // has closed.
    if (!nextFrame) {
        nextFrame = [window = std::move(window)] {
            PellavoWindow* w = window();
            return desktop::nextFrame(w ? w->window() : nullptr);
        };
    }
    if (!delay) {
        delay = [owner](int ms) {
            model::Promise<void> done;
            // The timer is bound to the owner. Once the owner is destroyed the callback no longer
            // runs, and nothing here completes the promise.
            QTimer::singleShot(ms, owner, [done]() mutable { done.complete(); });
            return done.future();
        };
    }
}

DevCommands::DevCommands(Services services, QObject* parent) : QObject(parent), m_s(std::move(services))
{
    // Goes through windowState(), so a service without a window function counts as having no
    // window and an empty function is not called.
    m_s.waits.fillIn(this, [this] { return windowState(); });
}

bool DevCommands::registerInto(DevRegistry& registry)
{
    // Built once and shared, since it holds only names and member pointers. The object itself is
    // bound in by the loop below, so it has to live as long as the registry may call the handlers.
    static const std::vector<std::pair<const char*, Command>> table = {
        {"ping", &DevCommands::ping},
        {"state", &DevCommands::state},
        {"docs", &DevCommands::docs},
        {"compat", &DevCommands::compat},
        {"new", &DevCommands::newDocument},
        {"open", &DevCommands::open},
        {"drop", &DevCommands::drop},
        {"activate", &DevCommands::activate},
        {"save", &DevCommands::save},
        {"saveAs", &DevCommands::saveAs},
        {"duplicate", &DevCommands::duplicate},
        {"closeTab", &DevCommands::closeTab},
        {"apply", &DevCommands::apply},
        {"undo", &DevCommands::undo},
        {"answer", &DevCommands::answer},
        {"recover", &DevCommands::recover},
        {"checkDisk", &DevCommands::checkDisk},
        {"blur", &DevCommands::blur},
        {"export", &DevCommands::exportFile},
        {"print", &DevCommands::print},
        {"exportState", &DevCommands::exportState},
        {"exportDialog", &DevCommands::exportDialog},
        {"exportDialogClose", &DevCommands::exportDialogClose},
        {"capture", &DevCommands::capture},
        {"window", &DevCommands::window},
        {"menuState", &DevCommands::menuState},
        {"menu", &DevCommands::menu},
        {"focus", &DevCommands::focus},
        {"key", &DevCommands::key},
        {"locale", &DevCommands::locale},
        {"settings", &DevCommands::settings},
        {"close", &DevCommands::close},
        {"quit", &DevCommands::quit},
    };
    bool all = true;
    for (const auto& row : table) {
        const Command method = row.second;
        // The call to add() stands in front of the && so that it runs for each row, even after a
        // name was refused. The other way round, the first refusal would leave the remaining
        // commands unregistered.
        all = registry.add(QString::fromLatin1(row.first),
                           [this, method](const DevParams& p) { return (this->*method)(p); })
                && all;
    }
    return all;
}

PellavoWindow* DevCommands::windowState() const
{
    return m_s.windowState ? m_s.windowState() : nullptr;
}

// Takes the frames one at a time, each step chaining the next with a count one lower. Zero or a
// negative count is done at once.
model::Future<void> DevCommands::waitFrames(int n)
{
    if (n <= 0)
        return model::Future<void>::ready();
    // The next frame and a timer of kFrameWaitMs both complete this one promise, so the wait goes
    // on from whichever comes first. With no frame coming, waitFrames(6) takes about six times
    // kFrameWaitMs and still ends.
    model::Promise<void> one;
    m_s.waits.nextFrame().whenDone(this, [one](const model::Future<void>&) mutable { one.complete(); });
    m_s.waits.delay(kFrameWaitMs).whenDone(this, [one](const model::Future<void>&) mutable { one.complete(); });
    return one.future().then(this, [this, n] { return waitFrames(n - 1); });
}

// Takes a function and not a finished value because the answer has to be worked out after the
// frames. A snapshot built by the caller beforehand would miss what the action changes in the
// meantime.
model::Future<DevJson> DevCommands::after(int frames, std::function<DevJson()> answer)
{
    return waitFrames(frames).then(this, [answer = std::move(answer)] { return answer(); });
}

model::Future<DevJson> DevCommands::snapshotAfter(int frames)
{
    return after(frames, [this] { return snapshot(); });
}

std::optional<QString> DevCommands::tabParam(const DevParams& p) const
{
    // An "aba" in the parameters wins even when it is empty or names no open tab. The active tab
    // stands in only when the key is absent.
    if (auto id = param(p, "aba"))
        return id;
    return m_s.bloc ? m_s.bloc->state()->activeId : std::nullopt;
}

std::pair<int64_t, int64_t> DevCommands::residentBytes()
{
    // Gives the present resident size first and its peak second, both from the kernel's text about
    // this process. The numbers there are in kB, so 153600 becomes 157286400 bytes.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        throw DevError(QStringLiteral("memória: /proc/self/status não abriu"));
    const QByteArray text = status.readAll();
    return {procStatusKb(text, "VmRSS:") * 1024, procStatusKb(text, "VmHWM:") * 1024};
}

model::Presentation DevCommands::deckWithNotes(const model::Presentation& deck)
{
    const auto root = deck.require<model::DocumentRoot>(model::Presentation::rootId());
    const QStringList& order = root->slideIds();
    std::vector<model::EntityRef> entities;
    for (const model::EntityRef& entity : deck.entities()) {
        // The index comes from the root's slide order and not from the order of the entities, so
        // the number in the note agrees with the slide's place in the deck. A slide missing from
        // that order, like an entity that is not a slide, goes over unchanged.
        const qsizetype i = order.indexOf(entity->id());
        auto slide = model::entityCast<model::Slide>(entity);
        if (!slide || i < 0) {
            entities.push_back(entity);
            continue;
        }
        const QString text = QStringLiteral("Notas do slide ") + QString::number(i + 1) + QStringLiteral(": ")
                + model::sampleWords(18, int(i)) + QStringLiteral(". Lembrar de olhar para a plateia.");
        entities.push_back(slide->withNotes(model::TextBody::plain(text)));
    }
    return model::Presentation::fromEntities(entities);
}

DevJson DevCommands::snapshot() const
{
    // Reads everything on the spot and changes nothing. What does not exist in this run turns up
    // as null, zero, false or an empty list, so each reply has the same top-level keys.
    const auto state = m_s.bloc ? m_s.bloc->state() : nullptr;
    PellavoWindow* w = windowState();
    const auto texts = appTextsOf(w);
    DevJson tabs = DevJson::array();
    DevJson offers = DevJson::array();
    if (state) {
        for (const core::WorkspaceTab& tab : state->tabs) {
            const auto session = m_s.bloc->sessionFor(tab.id);
            DevJson t;
            t["id"] = utf8(tab.id);
            t["path"] = jsonOf(tab.path);
            // Without localized texts the stored title stands in for the name, and a tab that has
            // no title then gets an empty one.
            t["name"] = texts ? DevJson(utf8(tabTitle(*texts, tab))) : DevJson(utf8(tab.title.value_or(QString())));
            t["untitled"] = tab.untitledNumber;
            t["recovered"] = tab.recoveredTitle.has_value();
            t["loading"] = tab.opening;
            t["openProblem"] = tab.openProblem ? DevJson(utf8(tab.openProblem->toString())) : DevJson(nullptr);
            t["status"] = utf8(core::valueName(tab.status));
            t["unsaved"] = tab.dirty;
            t["problem"] = tab.problem ? DevJson(utf8(tab.problem->toString())) : DevJson(nullptr);
            // A tab can be listed without a session, and its document keys are then null. With a
            // session whose root is not found, "title" is null but "slides" is 0.
            if (session) {
                const auto root = model::entityCast<model::DocumentRoot>(
                    session->state().current()[model::Presentation::rootId()]);
                t["title"] = root ? DevJson(utf8(root->metadata().title)) : DevJson(nullptr);
                t["slides"] = root ? int(root->slideIds().size()) : 0;
                t["format"] = utf8(session->format());
                t["inventory"] = session->openReport() ? DevJson(session->openReport()->items().size())
                                                       : DevJson(nullptr);
            } else {
                t["title"] = nullptr;
                t["slides"] = nullptr;
                t["format"] = nullptr;
                t["inventory"] = nullptr;
            }
            // The window shows no compatibility banner of its own yet.
            t["compatBanner"] = nullptr;
            tabs.push_back(std::move(t));
        }
        for (const auto& offer : state->offers) {
            if (offer)
                offers.push_back({{"session", utf8(offer->record.session)}, {"title", utf8(offer->record.title)}});
        }
    }
    // Only the proof kinds of prompts and file dialogs keep a record. With another kind the casts
    // give null, and "asked" and "dialogs" stay null, which a run can tell from the empty list of
    // a record with nothing in it.
    auto* queued = dynamic_cast<QueuedPrompts*>(m_s.prompts);
    auto* dialogs = dynamic_cast<ProofFileDialogs*>(m_s.fileDialogs);
    DevJson asked = nullptr;
    DevJson waiting = nullptr;
    if (queued) {
        asked = DevJson::array();
        for (const QString& name : queued->asked())
            asked.push_back(utf8(name));
        waiting = jsonOf(queued->waiting());
    }
    // Holds the text of the pause file while that file exists and can be read, and is null
    // otherwise.
    DevJson pause = nullptr;
    QFile pauseFile(m_s.dirs.savePauseFile());
    if (pauseFile.exists() && pauseFile.open(QIODevice::ReadOnly))
        pause = utf8(QString::fromUtf8(pauseFile.readAll()));
    DevJson repairs = DevJson::array();
    if (m_s.bloc) {
        for (const auto& repair : m_s.bloc->repairs()) {
            // An outcome other than the two tested here is reported as "oldKept".
            const char* outcome = repair.outcome == formats::JournalOutcome::neverWritten ? "neverWritten"
                    : repair.outcome == formats::JournalOutcome::newInPlace              ? "newInPlace"
                                                                                          : "oldKept";
            repairs.push_back({{"outcome", outcome},
                               {"orphanRemoved", repair.orphanRemoved},
                               {"temporary", utf8(repair.record.temporary)},
                               {"destination", utf8(repair.record.destination)}});
        }
    }
    // Null means that the folder for saves does not exist, and an empty list that it holds
    // nothing. Hidden entries are asked for as well, since a plain listing would leave them out.
    DevJson journal = nullptr;
    const QDir saves(m_s.dirs.savesDir());
    if (saves.exists()) {
        journal = DevJson::array();
        for (const QString& name : saves.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            journal.push_back(utf8(QFileInfo(saves.filePath(name)).isDir() ? QString() : name));
    }
    DevJson log = nullptr;
    if (dialogs) {
        log = DevJson::array();
        for (const QString& line : dialogs->log)
            log.push_back(utf8(line));
    }
    DevJson out;
    out["active"] = state ? jsonOf(state->activeId) : DevJson(nullptr);
    out["ready"] = state ? state->ready : false;
    out["tabs"] = std::move(tabs);
    out["offers"] = std::move(offers);
    out["asked"] = std::move(asked);
    out["waiting"] = std::move(waiting);
    out["savePause"] = std::move(pause);
    out["recents"] = m_s.recents ? int(m_s.recents->entries().size()) : 0;
    out["repairs"] = std::move(repairs);
    out["journal"] = std::move(journal);
    out["dialogs"] = std::move(log);
    return out;
}

namespace {

// The snapshot's keys are written over the head's, so a head key must not share a name with one of
// them or its value is lost. The "saved" and "closed" used by the callers are not among the
// snapshot's keys.
DevJson headThenSnapshot(DevJson head, const DevJson& snapshot)
{
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it)
        head[it.key()] = it.value();
    return head;
}

} // namespace

model::Future<DevJson> DevCommands::ping(const DevParams&)
{
    const auto rss = residentBytes();
    // Shifting by 20 turns bytes into whole megabytes, rounded down: 157286400 gives 150.
    DevJson out = {{"ok", true}, {"pid", int64_t(::getpid())}, {"rssMb", rss.first >> 20}};
    out["fontesMs"] = m_s.fontsMs ? DevJson(*m_s.fontsMs) : DevJson(nullptr);
    return model::Future<DevJson>::ready(out);
}

model::Future<DevJson> DevCommands::state(const DevParams&)
{
    PellavoWindow* w = windowState();
    // current() is asked only while at least one settings dialog is counted as open; settings()
    // reads its reply in the same guarded way.
    SettingsDialog* dialog = SettingsDialog::openCount() > 0 ? SettingsDialog::current() : nullptr;
    DevJson out;
    out["window"] = w && w->isVisible();
    out["settingsOpen"] = SettingsDialog::openCount() > 0;
    // Keeps what follows the first dot of the section's text, so "Type.files" would be reported as
    // "files". settings() compares its parameter in this same short form.
    out["settingsSection"] = dialog ? DevJson(utf8(toString(dialog->selected()).section(u'.', 1))) : DevJson(nullptr);
    // Without the appearance service, the language and theme reported are the default values of
    // DesktopSeeds.
    const DesktopSeeds seeds = m_s.appearance ? m_s.appearance->value() : DesktopSeeds{};
    out["language"] = utf8(nameOf(seeds.language));
    out["theme"] = utf8(ox::nameOf(seeds.themeMode));
    out["focus"] = nullptr;
    out["docs"] = snapshot();
    return model::Future<DevJson>::ready(out);
}

model::Future<DevJson> DevCommands::docs(const DevParams&)
{
    return model::Future<DevJson>::ready(snapshot());
}

model::Future<DevJson> DevCommands::compat(const DevParams& p)
{
    const std::optional<QString> id = tabParam(p);
    const auto session = id && m_s.bloc ? m_s.bloc->sessionFor(*id) : nullptr;
    if (!session)
        return model::Future<DevJson>::ready({{"error", "sem aba"}});
    const auto& inventory = session->openReport();
    DevJson groups = DevJson::array();
    if (inventory) {
        const auto root = model::entityCast<model::DocumentRoot>(
            session->state().current()[model::Presentation::rootId()]);
        const QStringList order = root ? root->slideIds() : QStringList();
        // One group per slide in first-seen order (the whole document first), one
        // line per feature and level with its count.
        std::vector<std::pair<DevJson, std::vector<std::pair<std::pair<QString, formats::CompatLevel>, int>>>> byOwner;
        for (const formats::CompatItem& item : inventory->items()) {
            // An item without a slide and an item whose slide is not in the deck's order both get
            // -1. They share the one group whose "slide" is null; the others are numbered from 1.
            const qsizetype at = item.slideId ? order.indexOf(*item.slideId) : -1;
            const DevJson slide = at >= 0 ? DevJson(at + 1) : DevJson(nullptr);
            auto group = std::find_if(byOwner.begin(), byOwner.end(), [&](const auto& g) { return g.first == slide; });
            if (group == byOwner.end()) {
                byOwner.push_back({slide, {}});
                group = std::prev(byOwner.end());
            }
            // The feature and its level together make the key, so a feature found at two levels
            // fills two lines. Three items, two of them alike, give lines with counts 2 and 1.
            auto line = std::find_if(group->second.begin(), group->second.end(), [&](const auto& l) {
                return l.first.first == item.feature && l.first.second == item.level;
            });
            if (line == group->second.end())
                group->second.push_back({{item.feature, item.level}, 1});
            else
                ++line->second;
        }
        // Null counts as 0 and so comes ahead of slide 1. The sort is needed because groups are
        // collected in the order the report mentions them, which may not be slide order.
        std::stable_sort(byOwner.begin(), byOwner.end(), [](const auto& a, const auto& b) {
            const int x = a.first.is_null() ? 0 : a.first.template get<int>();
            const int y = b.first.is_null() ? 0 : b.first.template get<int>();
            return x < y;
        });
        for (const auto& group : byOwner) {
            DevJson lines = DevJson::array();
            for (const auto& line : group.second) {
                lines.push_back({{"codigo", utf8(line.first.first)},
                                 {"nome", nullptr},
                                 {"vezes", line.second},
                                 {"nivel", utf8(formats::compatLevelName(line.first.second))}});
            }
            groups.push_back({{"slide", group.first}, {"itens", std::move(lines)}});
        }
    }
    // Here "itens" counts the report's entries one by one while "grupos" merges equal ones, so the
    // "vezes" values of the groups add up to "itens".
    DevJson out;
    out["formato"] = utf8(session->format());
    out["faixa"] = nullptr;
    out["itens"] = inventory ? int(inventory->items().size()) : 0;
    out["grupos"] = std::move(groups);
    DevJson conversion = nullptr;
    // The losses of the last conversion are read from the queued prompts alone, so with other
    // prompts, or before a loss was noted, "conversao" is null. Its own "itens" is null when only
    // the format is known.
    if (auto* queued = dynamic_cast<QueuedPrompts*>(m_s.prompts); queued && queued->lastLosses()) {
        const auto& losses = *queued->lastLosses();
        conversion = {{"formato", utf8(losses.first)},
                      {"itens", losses.second ? DevJson(losses.second->losses().size()) : DevJson(nullptr)},
                      {"grupos", nullptr}};
    }
    out["conversao"] = std::move(conversion);
    return model::Future<DevJson>::ready(out);
}

model::Future<DevJson> DevCommands::newDocument(const DevParams& p)
{
    // There are two ways in. One of the three deck names below sends a ready-made deck to the bloc
    // as an event; another name, or none, goes through the window's own command for a new
    // presentation.
    const std::optional<QString> name = param(p, "baralho");
    std::optional<model::Presentation> deck;
    if (name == u"tipico")
        deck = model::benchDeck(QStringLiteral("tipico")).first;
    else if (name == u"grande")
        deck = model::benchDeck(QStringLiteral("trinta")).first;
    else if (name == u"texto")
        deck = model::benchDeck(QStringLiteral("texto")).first;
    if (deck) {
        if (flag(p, "notas"))
            deck = deckWithNotes(*deck);
        auto event = std::make_shared<core::WorkspaceNewRequested>();
        event->size = model::SlideSize{12192000, 6858000};
        event->presentation = std::make_shared<const model::Presentation>(*deck);
        if (m_s.bloc)
            m_s.bloc->add(event);
        // Adding the event gives no future to wait on here, so the reply allows a fixed 800 ms for
        // the deck to open and then six more frames before the snapshot.
        return m_s.waits.delay(800).then(this, [this] { return snapshotAfter(6); });
    }
    if (PellavoWindow* w = windowState()) {
        // Of the two sizes, 12192000 by 6858000 is 16:9 and 9144000 by 6858000 is 4:3. Anything
        // but the exact text "4:3" gives the wide one.
        const bool fourThree = param(p, "proporcao") == QStringLiteral("4:3");
        w->commands()->newPresentation(fourThree ? model::SlideSize{9144000, 6858000}
                                                 : model::SlideSize{12192000, 6858000});
    }
    return snapshotAfter(6);
}

model::Future<DevJson> DevCommands::open(const DevParams& p)
{
    PellavoWindow* w = windowState();
    if (!w)
        return snapshotAfter(6);
    const std::optional<QString> path = param(p, "caminho");
    model::Future<void> done = path ? w->commands()->openFiles({*path}) : w->commands()->open();
    // The handler ignores how the opening ended and merely completes this second promise, so the
    // reply is a snapshot in which the outcome can be seen. drop(), duplicate() and checkDisk()
    // wait in the same way.
    model::Promise<void> settled;
    done.whenDone(this, [settled](const model::Future<void>&) mutable { settled.complete(); });
    return settled.future().then(this, [this] { return snapshotAfter(6); });
}

// Opens the whole list in one call, as one drop of several files. The paths in "caminhos" are
// split at semicolons, so a path that contains a semicolon cannot be given this way.
model::Future<DevJson> DevCommands::drop(const DevParams& p)
{
    PellavoWindow* w = windowState();
    if (!w)
        return snapshotAfter(6);
    model::Promise<void> settled;
    w->commands()->openFiles(pieces(param(p, "caminhos"), u';'))
        .whenDone(this, [settled](const model::Future<void>&) mutable { settled.complete(); });
    return settled.future().then(this, [this] { return snapshotAfter(6); });
}

// Does not fall back on the active tab as tabParam() would: without "aba" the event carries an
// empty id.
model::Future<DevJson> DevCommands::activate(const DevParams& p)
{
    if (m_s.bloc)
        m_s.bloc->add(std::make_shared<core::WorkspaceActivated>(param(p, "aba").value_or(QString())));
    return snapshotAfter(4);
}

model::Future<DevJson> DevCommands::save(const DevParams& p)
{
    // The "saved" key has three values: null when there is no window to save from, otherwise the
    // command's own true or false. The snapshot is taken as soon as the command ends, with no
    // frames in between. saveAs() and closeTab() reply in the same form.
    PellavoWindow* w = windowState();
    if (!w)
        return model::Future<DevJson>::ready(headThenSnapshot({{"saved", nullptr}}, snapshot()));
    return w->commands()->save(tabParam(p)).then(this, [this](bool saved) {
        return headThenSnapshot({{"saved", saved}}, snapshot());
    });
}

model::Future<DevJson> DevCommands::saveAs(const DevParams& p)
{
    // The path is handed to the proof dialogs before the command starts, so that it is in place
    // when a save dialog is asked for. With another kind of dialogs the parameter has no effect.
    auto* dialogs = dynamic_cast<ProofFileDialogs*>(m_s.fileDialogs);
    if (auto path = param(p, "caminho"); path && dialogs)
        dialogs->nextSavePath = *path;
    PellavoWindow* w = windowState();
    if (!w)
        return model::Future<DevJson>::ready(headThenSnapshot({{"saved", nullptr}}, snapshot()));
    return w->commands()->saveAs(tabParam(p)).then(this, [this](bool saved) {
        return headThenSnapshot({{"saved", saved}}, snapshot());
    });
}

model::Future<DevJson> DevCommands::duplicate(const DevParams& p)
{
    auto* dialogs = dynamic_cast<ProofFileDialogs*>(m_s.fileDialogs);
    if (auto path = param(p, "caminho"); path && dialogs)
        dialogs->nextSavePath = *path;
    PellavoWindow* w = windowState();
    if (!w)
        return snapshotAfter(6);
    // The command's true or false is dropped. Unlike saveAs(), the reply is the snapshot alone,
    // taken six frames after the command has ended.
    model::Promise<void> settled;
    w->commands()->duplicate(tabParam(p)).whenDone(this, [settled](const model::Future<bool>&) mutable {
        settled.complete();
    });
    return settled.future().then(this, [this] { return snapshotAfter(6); });
}

model::Future<DevJson> DevCommands::closeTab(const DevParams& p)
{
    PellavoWindow* w = windowState();
    if (!w)
        return model::Future<DevJson>::ready(headThenSnapshot({{"closed", nullptr}}, snapshot()));
    return w->commands()->closeTab(tabParam(p)).then(this, [this](bool closed) {
        return headThenSnapshot({{"closed", closed}}, snapshot());
    });
}

model::Future<DevJson> DevCommands::apply(const DevParams& p)
{
    const auto id = m_s.bloc ? m_s.bloc->state()->activeId : std::nullopt;
    const auto session = id ? m_s.bloc->sessionFor(*id) : nullptr;
    if (!session)
        return model::Future<DevJson>::ready({{"error", "sem apresentação ativa"}});
    // Starts from the present metadata so that the title is the one field that changes; without a
    // root it starts from default values. With no "titulo" nothing is committed, while an empty
    // "titulo" sets an empty title.
    if (auto title = param(p, "titulo")) {
        const auto root = model::entityCast<model::DocumentRoot>(
            session->state().current()[model::Presentation::rootId()]);
        model::DocumentMetadata edited = root ? root->metadata() : model::DocumentMetadata{};
        edited.title = *title;
        (void)commitMetadata(session->state(), edited);
    }
    return snapshotAfter(4);
}

model::Future<DevJson> DevCommands::undo(const DevParams&)
{
    // Goes to the session's document state directly and not through the window, so it also works
    // while no window is found.
    const auto id = m_s.bloc ? m_s.bloc->state()->activeId : std::nullopt;
    if (const auto session = id ? m_s.bloc->sessionFor(*id) : nullptr)
        (void)session->state().undo();
    return snapshotAfter(4);
}

model::Future<DevJson> DevCommands::answer(const DevParams& p)
{
    auto* queued = dynamic_cast<QueuedPrompts*>(m_s.prompts);
    if (!queued)
        return model::Future<DevJson>::ready({{"error", "sem a fila de prova"}});
    // Each word becomes one answer, queued in the order given; empty words between commas are
    // dropped.
    for (const QString& word : pieces(param(p, "respostas"), u','))
        queued->answer(word);
    // The counts are read after six frames, which gives a prompt that is already waiting time to
    // take its answer. "queued" is then what is left over.
    return after(6, [queued] {
        return DevJson{{"queued", queued->queued().size()}, {"waiting", jsonOf(queued->waiting())}};
    });
}

// The review is started and not waited for. The reply comes after twenty frames whether or not the
// review has ended, so a question it raises can still be answered by a later command.
model::Future<DevJson> DevCommands::recover(const DevParams&)
{
    if (PellavoWindow* w = windowState())
        (void)w->commands()->reviewRecoveries();
    return snapshotAfter(20);
}

// Calls the window's handling of a disk change for the active tab directly, so a run does not
// depend on the change being noticed. Without a window or an active tab the reply is just a
// snapshot.
model::Future<DevJson> DevCommands::checkDisk(const DevParams&)
{
    PellavoWindow* w = windowState();
    const auto id = m_s.bloc ? m_s.bloc->state()->activeId : std::nullopt;
    if (!w || !id)
        return snapshotAfter(6);
    model::Promise<void> settled;
    w->commands()->handleDiskChange(*id).whenDone(this, [settled](const model::Future<bool>&) mutable {
        settled.complete();
    });
    return settled.future().then(this, [this] { return snapshotAfter(6); });
}

// Sends the bloc the event for a window that lost the focus, without moving the real focus, and
// allows it 300 ms before the snapshot.
model::Future<DevJson> DevCommands::blur(const DevParams&)
{
    if (m_s.bloc)
        m_s.bloc->add(std::make_shared<core::WorkspaceWindowBlurred>());
    return m_s.waits.delay(300).then(this, [this] { return snapshot(); });
}

std::optional<QStringList> DevCommands::selectedSlideIds(const DevParams& p) const
{
    // None and an empty list mean different things to the callers. An absent parameter sets no
    // override, while one that matches no slide, or comes with no session, gives an override with
    // nothing in it.
    const std::optional<QString> text = param(p, "selecionados");
    if (!text)
        return std::nullopt;
    QStringList ids;
    const auto id = m_s.bloc ? m_s.bloc->state()->activeId : std::nullopt;
    const auto session = id ? m_s.bloc->sessionFor(*id) : nullptr;
    if (!session)
        return ids;
    const auto root = model::entityCast<model::DocumentRoot>(session->state().current()[model::Presentation::rootId()]);
    const QStringList order = root ? root->slideIds() : QStringList();
    for (const QString& piece : pieces(text, u';')) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        // Numbers count from 1, and those that do not parse, lie out of range or repeat are
        // dropped. In a deck of three slides "3;1;3;9" gives the ids of slides 3 and 1, in that
        // order.
        if (ok && n >= 1 && n <= order.size() && !ids.contains(order[n - 1]))
            ids << order[n - 1];
    }
    return ids;
}

core::PdfExportOptions DevCommands::pdfOptionsFrom(const DevParams& p, core::ExportPageSize paper)
{
    using core::ExportLayout;
    using core::ExportOrientation;
    using core::ExportPageSize;
    using core::ExportRange;
    using core::PdfImageQuality;
    core::PdfExportOptions o;
    // The key "selecionados" chooses the selected slides by being there, even with no text. A
    // valid "intervalo" read below takes precedence over it.
    o.range = p.count(QStringLiteral("selecionados")) ? ExportRange::selected : ExportRange::all;
    if (const auto interval = param(p, "intervalo")) {
        // "2-5" gives from 2 to 5. Text without exactly two whole-number ends, such as "4", "2-"
        // or "1-2-3", leaves the range chosen above. Neither the order of the ends nor the number
        // of slides is checked here.
        const QStringList ends = interval->split(u'-');
        bool first = false;
        bool last = false;
        const int from = ends.size() == 2 ? ends[0].toInt(&first) : 0;
        const int to = ends.size() == 2 ? ends[1].toInt(&last) : 0;
        if (first && last) {
            o.range = ExportRange::interval;
            o.from = from;
            o.to = to;
        }
    }
    o.includeHidden = flag(p, "ocultos");
    const QString layout = param(p, "layout").value_or(QString());
    o.layout = layout == u"notas" ? ExportLayout::notes : layout == u"folheto" ? ExportLayout::handout : ExportLayout::slides;
    bool counted = false;
    // Text that is not an integer falls back to 6, and a number is passed on with no range check
    // here. The margin below follows the same pattern with 10 as its fallback.
    const int perPage = param(p, "porPagina").value_or(QString()).toInt(&counted);
    o.perPage = counted ? perPage : 6;
    // The caller's paper applies only when "pagina" is absent: exportFile() passes the slide size
    // and print() passes A4. A name that is not recognised means the slide size for both.
    const std::optional<QString> page = param(p, "pagina");
    o.pageSize = !page ? paper : *page == u"a4" ? ExportPageSize::a4 : *page == u"carta" ? ExportPageSize::letter : ExportPageSize::slide;
    o.customWidthMm = 210;
    o.customHeightMm = 297;
    const QString orientation = param(p, "orientacao").value_or(QString());
    o.orientation = orientation == u"retrato"    ? ExportOrientation::portrait
            : orientation == u"paisagem"         ? ExportOrientation::landscape
                                                 : ExportOrientation::automatic;
    bool real = false;
    const double margin = param(p, "margem").value_or(QString()).toDouble(&real);
    o.marginMm = real ? margin : 10.0;
    const QString quality = param(p, "qualidade").value_or(QString());
    o.quality = quality == u"tela"   ? PdfImageQuality::screen
            : quality == u"300"      ? PdfImageQuality::dpi300
            : quality == u"original" ? PdfImageQuality::original
                                     : PdfImageQuality::dpi150;
    o.grayscale = flag(p, "cinza");
    o.frames = true;
    return o;
}

ExportCommands* DevCommands::exportCommands() const
{
    PellavoWindow* w = windowState();
    return w ? w->exportCommands() : nullptr;
}

// None covers both a window that is not there and export commands without a report. The report is
// kept as text and parsed at each call.
std::optional<DevJson> DevCommands::lastExport() const
{
    ExportCommands* exports = exportCommands();
    if (!exports || !exports->lastReport())
        return std::nullopt;
    return DevJson::parse(exports->lastReport()->toStdString());
}

namespace {

// The override the export commands take from "selecionados": none when it is absent.
std::optional<std::set<QString>> overrideOf(const std::optional<QStringList>& ids)
{
    // An empty list stays an empty set and does not turn into none, which preserves the difference
    // that selectedSlideIds() makes.
    if (!ids)
        return std::nullopt;
    return std::set<QString>(ids->begin(), ids->end());
}

// A missing record, or one that is not an object, adds nothing. The record's keys replace those
// already in the reply, so a record with its own "ok" would win over the one exportFile() sets.
void appendEntries(DevJson& out, const std::optional<DevJson>& record)
{
    if (!record || !record->is_object())
        return;
    for (auto it = record->begin(); it != record->end(); ++it)
        out[it.key()] = it.value();
}

} // namespace

model::Future<DevJson> DevCommands::exportFile(const DevParams& p)
{
    PellavoWindow* w = windowState();
    ExportCommands* exports = exportCommands();
    if (!exports || !m_s.fileDialogs)
        return model::Future<DevJson>::ready({{"error", "sem a exportação"}});
    // Set on each export, also when "selecionados" is absent, because an override from an earlier
    // command would otherwise still apply. print() does the same.
    exports->setSelectionOverride(overrideOf(selectedSlideIds(p)));
    const QString kind = param(p, "tipo").value_or(QStringLiteral("pdf"));
    const QString name = param(p, "nome").value_or(QStringLiteral("exportado"));
    // A "tipo" other than "pdf" leads to pictures, and among those one other than "jpeg" leads to
    // PNG. The options for both paths are filled in, but only one set is used.
    const bool pdf = kind == u"pdf";
    ImageExportOptions pictures;
    pictures.format = kind == u"jpeg" ? SlideImageFormat::jpeg : SlideImageFormat::png;
    const QString scope = param(p, "escopo").value_or(QString());
    pictures.scope = scope == u"todos"          ? ImageExportScope::all
            : scope == u"selecionados"          ? ImageExportScope::selected
                                                : ImageExportScope::current;
    pictures.includeHidden = flag(p, "ocultos");
    bool wide = false;
    const int width = param(p, "largura").value_or(QString()).toInt(&wide);
    // A "largura" that parses as an integer switches to the custom size. Otherwise the preset is
    // used and the custom field just holds 1920.
    pictures.size = wide ? ImageExportSize::custom : ImageExportSize::hd1080;
    pictures.customWidth = wide ? width : 1920;
    bool rated = false;
    const int quality = param(p, "jpeg").value_or(QString()).toInt(&rated);
    pictures.jpegQuality = rated ? quality : 90;
    const core::PdfExportOptions options = pdfOptionsFrom(p, core::ExportPageSize::slide);
    const QString extension = pdf ? QStringLiteral("pdf") : extensionOf(pictures.format);
    // The file dialog and the export end in later callbacks, when this object or the window may be
    // gone. The callbacks therefore use this guarded pointer and look up the export commands again
    // instead of keeping the pointer found above.
    QPointer<DevCommands> self(this);
    return m_s.fileDialogs->saveFile(w, extension, name + u'.' + extension)
        .then(this, [self, pdf, options, pictures](const std::optional<QString>& path) -> model::Future<DevJson> {
            if (!path)
                return model::Future<DevJson>::ready({{"error", "sem a pasta de exportação"}});
            ExportCommands* exports = self ? self->exportCommands() : nullptr;
            if (!exports)
                return model::Future<DevJson>::ready({{"error", "sem a exportação"}});
            // Started once the path is known, so "msTotal" leaves out the time spent in the file
            // dialog.
            QElapsedTimer clock;
            clock.start();
            auto done = pdf ? exports->runPdfExport(options, *path) : exports->runImageExport(pictures, *path, false);
            return done.then(self.data(), [self, clock](const std::optional<ExportSummary>& summary) {
                // Read after the export has ended. The peak covers the life of the process so far
                // and not this export alone, so an earlier and larger one can still show in
                // "maxRssMb".
                const auto rss = residentBytes();
                DevJson out = {{"ok", summary.has_value()},
                               {"msTotal", clock.elapsed()},
                               {"rssMb", rss.first >> 20},
                               {"maxRssMb", rss.second >> 20}};
                appendEntries(out, self ? self->lastExport() : std::nullopt);
                return out;
            });
        });
}

model::Future<DevJson> DevCommands::print(const DevParams& p)
{
    ExportCommands* exports = exportCommands();
    if (!exports)
        return model::Future<DevJson>::ready({{"error", "sem a exportação"}});
    exports->setSelectionOverride(overrideOf(selectedSlideIds(p)));
    QPointer<DevCommands> self(this);
    return exports->runPrint(pdfOptionsFrom(p, core::ExportPageSize::a4))
        .then(this, [self](const std::optional<core::PrintResult>& result) {
            // The "result" key stays null when the print run gives no result at all. A result
            // other than the three named below is reported as "failed".
            DevJson out = {{"result", nullptr}};
            if (result)
                out["result"] = *result == core::PrintResult::sent    ? "sent"
                        : *result == core::PrintResult::cancelled     ? "cancelled"
                        : *result == core::PrintResult::opened        ? "opened"
                                                                      : "failed";
            appendEntries(out, self ? self->lastExport() : std::nullopt);
            return out;
        });
}

model::Future<DevJson> DevCommands::exportState(const DevParams&)
{
    const std::optional<DevJson> last = lastExport();
    return model::Future<DevJson>::ready({{"last", last ? *last : DevJson(nullptr)}});
}

model::Future<DevJson> DevCommands::exportDialog(const DevParams& p)
{
    ExportCommands* exports = exportCommands();
    if (!exports)
        return model::Future<DevJson>::ready({{"error", "sem a exportação"}});
    // A kind other than "imagens" and "imprimir", or none, opens the PDF dialog.
    const QString kind = param(p, "tipo").value_or(QString());
    // The dialog stays open: its future is the person's answer.
    if (kind == u"imagens")
        exports->exportImages();
    else if (kind == u"imprimir")
        exports->print();
    else
        exports->exportPdf();
    // The reply says that the dialog was asked for, with ten frames for it to appear.
    // exportDialogClose() is the command that closes it again.
    return after(10, [] { return DevJson{{"open", true}}; });
}

model::Future<DevJson> DevCommands::exportDialogClose(const DevParams&)
{
    PellavoWindow* w = windowState();
    if (!w)
        return model::Future<DevJson>::ready({{"error", "sem a janela"}});
    // The window's topmost route closes when it may, as its own close button asks.
    if (ox::OverlayRoute* top = ox::OverlayHost::of(w->window())->current())
        (void)top->maybePop();
    return after(6, [] { return DevJson{{"closed", true}}; });
}

model::Future<DevJson> DevCommands::capture(const DevParams& p)
{
    // Tested here to answer at once when there is nothing to draw, and once more after the wait
    // because the window can close in between.
    if (!captureBoundary())
        return model::Future<DevJson>::ready({{"error", "sem a janela"}});
    const std::optional<QString> file = param(p, "arquivo");
    // Without "nome" the current time in milliseconds makes the file name, so captures taken one
    // after another do not replace each other.
    QString name = param(p, "nome").value_or(QStringLiteral("captura-")
                                              + QString::number(QDateTime::currentMSecsSinceEpoch()));
    // "Slide 1/b" becomes "Slide_1_b", so a slash in the name cannot lead into another folder. A
    // path given in "arquivo" is used as it stands and does not pass through here.
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.\\-]"));
    name.replace(unsafe, QStringLiteral("_"));
    const QString path = file ? *file : m_s.config.folder + QStringLiteral("/captures/") + name + QStringLiteral(".png");
    // Goes on at the next frame or after three seconds, whichever comes first, so a window with
    // nothing to redraw is captured as well.
    model::Promise<void> drawn;
    m_s.waits.nextFrame().whenDone(this, [drawn](const model::Future<void>&) mutable { drawn.complete(); });
    m_s.waits.delay(3000).whenDone(this, [drawn](const model::Future<void>&) mutable { drawn.complete(); });
    return drawn.future().then(this, [path]() -> DevJson {
        QWidget* boundary = captureBoundary();
        if (!boundary)
            return {{"error", "sem a janela"}};
        // Falls back to 1.0 when there is no primary screen. The reply repeats the ratio, which a
        // reader needs to compare the pixel size with the window's own size.
        const qreal dpr = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio()
                                                            : 1.0;
        const QImage picture = captureWindowPicture(boundary, dpr);
        // The folder is made first because QSaveFile does not create one. A failure to open,
        // encode or commit throws, and without a commit the target path keeps the file it had.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || !picture.save(&out, "PNG") || !out.commit())
            throw DevError(QStringLiteral("captura: não gravou ") + path);
        return {{"file", utf8(path)}, {"pixels", {picture.width(), picture.height()}}, {"dpr", dpr}};
    });
}

model::Future<DevJson> DevCommands::window(const DevParams& p)
{
    ux::UxWindow* w = m_s.window;
    // Already done unless a toggle follows, so a plain query is answered without waiting; after a
    // toggle the bounds are read six frames later.
    model::Future<void> waited = model::Future<void>::ready();
    if (auto wanted = param(p, "maximizar"); wanted && w) {
        const auto bounds = w->currentBounds();
        const bool now = bounds && bounds->maximized;
        // The window offers a toggle, so the present state is compared first: asking for "1" twice
        // leaves it maximized and does not restore it. Another value asks for the normal state,
        // and unknown bounds count as not maximized.
        if ((*wanted == u"1") != now) {
            w->toggleMaximized();
            waited = waitFrames(6);
        }
    }
    return waited.then(this, [w]() -> DevJson {
        const auto bounds = w ? w->currentBounds() : std::nullopt;
        DevJson b = nullptr;
        if (bounds) {
            b = {{"x", bounds->rect.x()},
                 {"y", bounds->rect.y()},
                 {"width", bounds->rect.width()},
                 {"height", bounds->rect.height()},
                 {"maximized", bounds->maximized}};
        }
        return {{"bounds", std::move(b)},
                {"visible", w ? w->isVisible() : false},
                {"title", utf8(w ? w->title() : QString())}};
    });
}

model::Future<DevJson> DevCommands::menuState(const DevParams&)
{
    // Null means that there is no recorder to ask, and an empty list that the recorder has no
    // menus to show.
    if (!m_s.menus)
        return model::Future<DevJson>::ready({{"menus", nullptr}});
    DevJson menus = DevJson::array();
    for (const ux::UxNativeMenu& menu : m_s.menus->menus())
        menus.push_back(itemMap(ux::UxNativeMenuEntry(menu)));
    return model::Future<DevJson>::ready({{"menus", std::move(menus)}});
}

model::Future<DevJson> DevCommands::menu(const DevParams& p)
{
    if (!m_s.menus)
        return model::Future<DevJson>::ready({{"error", "sem o item"}});
    const std::vector<ux::UxNativeMenu> menus = m_s.menus->menus();
    // The menus are copied into entries so that the top level can be searched like the levels
    // below it. The pointers followed from here on lead into this copy, which has to stay
    // unchanged until the callback has run.
    std::vector<ux::UxNativeMenuEntry> top(menus.begin(), menus.end());
    const std::vector<ux::UxNativeMenuEntry>* level = &top;
    std::vector<const ux::UxNativeMenuEntry*> current;
    const ux::UxNativeMenuEntry* found = nullptr;
    // Follows the path one label at a time: "A/B" looks for A among the menus and then for B among
    // its entries. Groups are looked through, and entries provided by the system never match.
    // Labels have to match exactly, and one that contains a slash cannot be reached.
    for (const QString& label : param(p, "path").value_or(QString()).split(u'/')) {
        found = nullptr;
        if (level) {
            for (const auto* entry : flattened(*level)) {
                const QString l = std::holds_alternative<ux::UxNativeMenu>(*entry)
                        ? std::get<ux::UxNativeMenu>(*entry).label
                        : std::holds_alternative<ux::UxNativeMenuItem>(*entry)
                        ? std::get<ux::UxNativeMenuItem>(*entry).label
                        : QString();
                if (l == label && !std::holds_alternative<ux::UxProvidedMenuItemType>(*entry)) {
                    found = entry;
                    break;
                }
            }
        }
        if (!found)
            return model::Future<DevJson>::ready({{"error", "sem o item"}});
        const auto* sub = std::get_if<ux::UxNativeMenu>(found);
        // A plain item has no entries below it, so a path that goes on past one finds nothing in
        // the next turn and ends in the error above.
        level = sub ? &sub->entries : nullptr;
    }
    // "ran" false means that the entry was found but is a submenu or has no callback, whereas a
    // label that is not found gives an error instead.
    const auto* item = std::get_if<ux::UxNativeMenuItem>(found);
    if (!item || !item->onSelected)
        return model::Future<DevJson>::ready({{"ran", false}, {"enabled", false}});
    item->onSelected();
    return after(6, [] { return DevJson{{"ran", true}}; });
}

model::Future<DevJson> DevCommands::focus(const DevParams&)
{
    return model::Future<DevJson>::ready({{"label", nullptr}});
}

bool DevCommands::runShortcut(const QKeyEvent& event)
{
    PellavoWindow* w = windowState();
    if (!w)
        return false;
    // The window's own platform: a proof run may have given it another one.
    const ox::OxTargetPlatform platform = ox::targetPlatformOf(w, false);
    // The first binding that accepts the event wins and the loop stops there, so one key press
    // runs at most one command.
    for (const auto& binding : AppShortcuts::bindings(platform)) {
        if (binding.second.accepts(event, platform)) {
            w->run(binding.first);
            return true;
        }
    }
    return false;
}

model::Future<DevJson> DevCommands::key(const DevParams& p)
{
    const QString chord = param(p, "teclas").value_or(QString());
    bool handled = false;
    // The callback writes to a local by reference, so it has to run before pressChord() returns.
    // The answer below copies the result, since the local is gone by the time the ten frames have
    // passed.
    SynthKeys::pressChord(chord, [this, &handled](QKeyEvent& down) { handled = runShortcut(down); });
    return after(10, [chord, handled] {
        return DevJson{{"teclas", utf8(chord)}, {"handled", handled}, {"settingsOpen", SettingsDialog::openCount() > 0}};
    });
}

model::Future<DevJson> DevCommands::locale(const DevParams& p)
{
    const auto language = appLanguageOfLocaleText(param(p, "idioma").value_or(QString()));
    if (!language)
        return model::Future<DevJson>::ready({{"error", "idioma desconhecido"}});
    if (m_s.appearance) {
        // The seeds are copied, changed in the language alone and set back as a whole, so the
        // theme and the other values stay as they were.
        DesktopSeeds seeds = m_s.appearance->value();
        seeds.language = *language;
        m_s.appearance->setValue(seeds);
    }
    const AppLanguages chosen = *language;
    return after(10, [chosen] { return DevJson{{"language", utf8(nameOf(chosen))}}; });
}

model::Future<DevJson> DevCommands::settings(const DevParams& p)
{
    PellavoWindow* w = windowState();
    if (!w)
        return model::Future<DevJson>::ready({{"error", "sem a janela"}});
    const QString wanted = param(p, "secao").value_or(QString());
    // Stays in force when "secao" is absent or matches none of the four sections below.
    SettingsSectionId section = SettingsSectionId::appearance;
    for (SettingsSectionId id : {SettingsSectionId::appearance, SettingsSectionId::files,
                                 SettingsSectionId::presentation, SettingsSectionId::more}) {
        if (toString(id).section(u'.', 1) == wanted)
            section = id;
    }
    (void)w->showSettings(int(section));
    // The section is read back from the dialog after twenty frames and not echoed from the
    // parameter, so a run can see which one is really selected.
    return after(20, [] {
        SettingsDialog* dialog = SettingsDialog::openCount() > 0 ? SettingsDialog::current() : nullptr;
        return DevJson{{"settingsOpen", SettingsDialog::openCount() > 0},
                       {"section", dialog ? DevJson(utf8(toString(dialog->selected()).section(u'.', 1)))
                                          : DevJson(nullptr)}};
    });
}

model::Future<DevJson> DevCommands::close(const DevParams&)
{
    // The close is put off to a later turn of the event loop, so the reply is returned before the
    // window begins to close. The guarded pointer covers a window destroyed in between.
    if (m_s.window)
        QTimer::singleShot(0, m_s.window, [w = QPointer<ux::UxWindow>(m_s.window)] {
            if (w)
                w->close();
        });
    return model::Future<DevJson>::ready({{"closing", true}});
}

model::Future<DevJson> DevCommands::quit(const DevParams&)
{
    // Deferred for the same reason as in close(), but it goes through the main window's own
    // quit(), which is a different object from the one close() uses.
    if (PellavoWindow* w = windowState())
        QTimer::singleShot(0, w, [w = QPointer<PellavoWindow>(w)] {
            if (w)
                w->quit();
        });
    return model::Future<DevJson>::ready({{"quitting", true}});
}

} // namespace pellavo::desktop
