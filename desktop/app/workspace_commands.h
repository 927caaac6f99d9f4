// The document commands of one window: open, new, save, save as (converting
// between the formats), duplicate, close a tab, and the questions asked before
// a tab closes or the program quits. They change the workspace only through
// events to its bloc, ask through the prompts and pick files through the file
// dialogs; without a window to ask in, anything that must ask does nothing.
#pragma once

#include "model/base/future.h"
#include "model/document/document_root.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class QWidget;

namespace pellavo::core {
enum class RecoveryDecision;
struct RecoveryRebuild;
class AppThemes;
class DocumentSession;
class WorkspaceBloc;
struct RecentDocument;
struct WorkspaceTab;
} // namespace pellavo::core

namespace pellavo::engine {
class ChangeListeners;
}

namespace pellavo::ux {
class UxToastService;
enum class UxCloseAnswer;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppLocalizations;
class FileDialogs;
class WorkspacePrompts;

// Whether the path names a presentation by its extension (any case): one the
// program opens, or one of a format it refuses with a reason of its own (an
// old binary deck, a flat OpenDocument one).
[[nodiscard]] bool isPresentationFile(const QString& path);
// The title a tab shows: its file name, "Untitled" (numbered from 2) or the
// recovered form.
[[nodiscard]] QString tabTitle(const AppLocalizations& texts, const core::WorkspaceTab& tab);

class WorkspaceCommands : public QObject {
    Q_OBJECT
public:
    using Context = std::function<QWidget*()>;

    WorkspaceCommands(core::WorkspaceBloc* bloc, FileDialogs* fileDialogs, WorkspacePrompts* prompts,
                      ux::UxToastService* toasts, Context context, QObject* parent = nullptr);

    model::Future<void> openFiles(const QStringList& paths);
    // Whether files asked for by openFiles are still opening (their tabs may not be
    // in the workspace yet).
    [[nodiscard]] bool opening() const { return m_opening > 0; }
    model::Future<void> open();
    model::Future<void> openRecent(const core::RecentDocument& recent);
    // 16:9 (12192000 x 6858000 EMU) when no size is given. A title slide of the
    // theme library's default theme in the interface's language once the library
    // is set; a blank presentation without it.
    void newPresentation(std::optional<model::SlideSize> size = std::nullopt);
    void setThemes(std::shared_ptr<const core::AppThemes> themes) { m_themes = std::move(themes); }
    model::Future<bool> save(std::optional<QString> tabId = std::nullopt);
    model::Future<bool> saveAs(std::optional<QString> tabId = std::nullopt);
    model::Future<bool> duplicate(std::optional<QString> tabId = std::nullopt);
    model::Future<bool> closeTab(std::optional<QString> tabId = std::nullopt);
    ~WorkspaceCommands() override;
    // When the active tab's file was changed by another program, asks whether to
    // reload it or keep the open version; waits frame by frame while the user is
    // in the middle of something (a drag, a composition, the notes), and until a
    // running show has ended.
    void checkDiskChange();
    // The shows of the window: `changes` tells when one starts or ends, `running`
    // answers whether one runs. Both outlive the commands.
    void watchShows(engine::ChangeListeners* changes, std::function<bool()> running);
    // Asks about one changed file and carries out the answer; true when the
    // document is settled afterwards (reloaded, or kept).
    model::Future<bool> handleDiskChange(const QString& tabId);
    // Works through the recovery copies the workspace offers, one question each;
    // an offer answered "later" stays for the next start.
    model::Future<void> reviewRecoveries();
    [[nodiscard]] bool reviewingRecoveries() const { return m_recoveryRunning; }
    // The notice after a recovered copy was rebuilt, or failed to be.
    void reportRecovery(core::RecoveryDecision decision, const std::optional<core::RecoveryRebuild>& rebuild);
    // Tells the person, once per tab until a copy is written again, that its
    // recovery copies cannot be written and why (an error notice).
    void noticeRecoveryTrouble(const core::WorkspaceState& state);
    // The properties dialog of a ready tab; true when it stored a change.
    model::Future<bool> properties(std::optional<QString> tabId = std::nullopt);
    model::Future<bool> askToSave(const core::WorkspaceTab& tab);
    // Every dirty tab in tab order; the first refusal cancels.
    model::Future<ux::UxCloseAnswer> askBeforeExit();

    // The tab title without its presentation extension (and " copy" for a
    // copy), then "." and the tab's default format.
    [[nodiscard]] QString suggestedName(const core::WorkspaceTab& tab, bool copy = false) const;
    // The folder of the tab's file, where its save panels open; empty when it has none.
    [[nodiscard]] QString documentFolder(const QString& tabId) const;
    // "pptx" for a PPTX session, "odp" otherwise.
    [[nodiscard]] QString defaultFormat(const core::WorkspaceTab& tab) const;

private:
    [[nodiscard]] QWidget* context() const;
    [[nodiscard]] std::optional<core::WorkspaceTab> readyTab(const std::optional<QString>& id) const;
    // Saves the tab through the workspace (to its file, or to `destination`)
    // and follows the answer: a destination asked for, a failure explained,
    // what a whole package would leave out confirmed first.
    model::Future<bool> requestSave(const QString& id, std::optional<QString> destination, bool acceptLosses);
    model::Future<bool> confirmWholeSave(const QString& id, std::optional<QString> destination);
    model::Future<bool> saveFailed(const QString& tabId);
    model::Future<bool> saveCopyAfterFailure(const QString& tabId);
    // Save's way with a file changed on disk: the disk-change question, then
    // save as for the version kept.
    model::Future<bool> settleDiskChange(const QString& tabId);
    model::Future<bool> convertOnSaveAs(const std::shared_ptr<core::DocumentSession>& session,
                                        const QString& destination, const QString& format);
    model::Future<bool> askEach(std::vector<core::WorkspaceTab> tabs, size_t index);
    void toast(const QString& message, bool error);
    void copySavedToast(int leftOut);

    core::WorkspaceBloc* m_bloc;
    FileDialogs* m_fileDialogs;
    WorkspacePrompts* m_prompts;
    ux::UxToastService* m_toasts;
    Context m_context;
    std::shared_ptr<const core::AppThemes> m_themes;
    model::Future<void> reviewNext();

    std::set<QString> m_toldRecoveryTrouble; // tabs whose trouble was told
    bool m_retryScheduled = false;
    bool m_recoveryRunning = false;
    int m_opening = 0;
    engine::ChangeListeners* m_shows = nullptr;
    std::function<bool()> m_showRunning;
    // The listener that waits for the running show to end, while it waits.
    uint64_t m_afterShow = 0;
};

} // namespace pellavo::desktop
