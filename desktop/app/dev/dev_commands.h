// The core commands of a proof run: the workspace and its documents, the window,
// its menus and keys, the language and settings. Each call finds the window, the
// workspace and the stand-ins anew and acts through the services the menus use;
// it answers after a bounded number of frame waits.
#pragma once

#include "core/documents/app_data_dirs.h"
#include "core/export/export_options.h"
#include "desktop/app/dev/dev_registry.h"
#include "desktop/app/dev/proof_config.h"
#include "desktop/shared/desktop_adapters.h"
#include "ux_kit/menu/ux_menu_model.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::core {
class RecentsStore;
class WorkspaceBloc;
} // namespace pellavo::core

namespace pellavo::model {
class Presentation;
}

namespace pellavo::ux {
class UxMenuBar;
class UxWindow;
} // namespace pellavo::ux

namespace pellavo::desktop {

class AppearanceSettings;
class DesktopDocuments;
class ExportCommands;
class PellavoWindow;
class WorkspacePrompts;

// The menu bar as the platform would be handed it, read from the window's bar.
class DevMenuRecorder {
public:
    void watch(ux::UxMenuBar* bar);
    // Empty before a bar is watched.
    [[nodiscard]] std::vector<ux::UxNativeMenu> menus() const;

private:
    QPointer<ux::UxMenuBar> m_bar;
};

// Opened links are written down in the proof folder's "links.json" instead of
// reaching the desktop.
class ProofLinkLauncher final : public LinkLauncher {
public:
    explicit ProofLinkLauncher(QString folder) : m_folder(std::move(folder)) {}
    bool open(const QString& link) override;
    [[nodiscard]] QString file() const { return m_folder + QStringLiteral("/links.json"); }

private:
    QString m_folder;
};

// A frame and a delay, injectable so tests need no painting window.
struct DevFrameWaits {
    std::function<model::Future<void>()> nextFrame;
    std::function<model::Future<void>(int ms)> delay;

    // Fills what was not injected: the next frame of the window `window` answers
    // and a timer owned by `owner`.
    void fillIn(QObject* owner, std::function<PellavoWindow*()> window);
};

class DevCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameWaitMs = 500;

    struct Services {
        ProofConfig config;
        ux::UxWindow* window = nullptr;
        AppearanceSettings* appearance = nullptr;
        DevMenuRecorder* menus = nullptr;
        DesktopDocuments* documents = nullptr;
        core::AppDataDirs dirs;
        core::WorkspaceBloc* bloc = nullptr;
        core::RecentsStore* recents = nullptr;
        FileDialogs* fileDialogs = nullptr;
        WorkspacePrompts* prompts = nullptr;
        // The main window's view, found anew for each call; none once it is gone.
        std::function<PellavoWindow*()> windowState;
        // Milliseconds the built-in fonts took at start-up, when measured.
        std::optional<int> fontsMs;
        // Frames and delays; the window's own when left empty.
        DevFrameWaits waits;
    };

    explicit DevCommands(Services services, QObject* parent = nullptr);

    // The 33 commands, in their fixed order; false when a name was taken.
    bool registerInto(DevRegistry& registry);

    // n frames, each wait given up after 500 ms.
    [[nodiscard]] model::Future<void> waitFrames(int n);
    [[nodiscard]] DevJson snapshot() const;
    [[nodiscard]] PellavoWindow* windowState() const;
    // The window's export commands; none without the window.
    [[nodiscard]] ExportCommands* exportCommands() const;

    // The PDF options the parameters ask for; `paper` is the page size when
    // "pagina" names none.
    [[nodiscard]] static core::PdfExportOptions pdfOptionsFrom(const DevParams& p, core::ExportPageSize paper);

    // The notes "new" gives a deck: slide i of the order gets a sentence of its own.
    [[nodiscard]] static model::Presentation deckWithNotes(const model::Presentation& deck);
    // Resident set size (and its peak) in bytes from /proc; throws DevError when unreadable.
    [[nodiscard]] static std::pair<int64_t, int64_t> residentBytes();

private:
    using Command = model::Future<DevJson> (DevCommands::*)(const DevParams&);
    [[nodiscard]] model::Future<DevJson> after(int frames, std::function<DevJson()> answer);
    [[nodiscard]] model::Future<DevJson> snapshotAfter(int frames);
    [[nodiscard]] std::optional<QString> tabParam(const DevParams& p) const;

    model::Future<DevJson> ping(const DevParams& p);
    model::Future<DevJson> state(const DevParams& p);
    model::Future<DevJson> docs(const DevParams& p);
    model::Future<DevJson> compat(const DevParams& p);
    model::Future<DevJson> newDocument(const DevParams& p);
    model::Future<DevJson> open(const DevParams& p);
    model::Future<DevJson> drop(const DevParams& p);
    model::Future<DevJson> activate(const DevParams& p);
    model::Future<DevJson> save(const DevParams& p);
    model::Future<DevJson> saveAs(const DevParams& p);
    model::Future<DevJson> duplicate(const DevParams& p);
    model::Future<DevJson> closeTab(const DevParams& p);
    model::Future<DevJson> apply(const DevParams& p);
    model::Future<DevJson> undo(const DevParams& p);
    model::Future<DevJson> answer(const DevParams& p);
    model::Future<DevJson> recover(const DevParams& p);
    model::Future<DevJson> checkDisk(const DevParams& p);
    model::Future<DevJson> blur(const DevParams& p);
    model::Future<DevJson> exportFile(const DevParams& p);
    model::Future<DevJson> print(const DevParams& p);
    model::Future<DevJson> exportState(const DevParams& p);
    model::Future<DevJson> exportDialog(const DevParams& p);
    model::Future<DevJson> exportDialogClose(const DevParams& p);
    model::Future<DevJson> capture(const DevParams& p);
    model::Future<DevJson> window(const DevParams& p);
    model::Future<DevJson> menuState(const DevParams& p);
    model::Future<DevJson> menu(const DevParams& p);
    model::Future<DevJson> focus(const DevParams& p);
    model::Future<DevJson> key(const DevParams& p);
    model::Future<DevJson> locale(const DevParams& p);
    model::Future<DevJson> settings(const DevParams& p);
    model::Future<DevJson> close(const DevParams& p);
    model::Future<DevJson> quit(const DevParams& p);

    // True when a shortcut of the window took the key-down event.
    bool runShortcut(const QKeyEvent& event);

    // The ids of the slides "selecionados" names (1-based, ";"), none when absent.
    [[nodiscard]] std::optional<QStringList> selectedSlideIds(const DevParams& p) const;
    // The export commands' last record as JSON; none before the first.
    [[nodiscard]] std::optional<DevJson> lastExport() const;

    Services m_s;
};

} // namespace pellavo::desktop
