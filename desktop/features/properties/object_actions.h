// The command layer behind every object command of one document tab, and the
// window-wide services all tabs share.
//
// Toolbar, menus, panels and the window's dispatcher call ObjectActions instead of
// the editor, so they act alike: paste, picture insertion with its cascade, the
// format painter, crop and point editing, text toggles, media options, and the
// error toasts of refused edits. Interface thread only.
#pragma once

#include "core/format/object_formatter.h"
#include "engine/editor/editor_command.h"
#include "engine/editor/notifier.h"
#include "model/base/future.h"
#include "model/base/ref.h"
#include "model/geometry/vec2.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pellavo::engine {
class EditorClipboardPort;
class EditorController;
class SlideTextEditing;
struct EditorToolSpec;
} // namespace pellavo::engine

namespace pellavo::model {
class MediaObject;
enum class MediaStart : uint8_t;
} // namespace pellavo::model

namespace pellavo::ux {
class UxToastService;
}

namespace pellavo::desktop {

class AppLocalizations;
enum class AppCommand : uint8_t;
class FileDialogs;

// Why a picture file gave no bytes. A file over the intake's limit is refused
// before it is read, so a huge file never fills memory.
enum class FileReadProblem : uint8_t { unreadable, tooLarge };

struct FileRead {
    std::optional<QByteArray> bytes;
    std::optional<FileReadProblem> problem;
};

// The whole file, unless it is larger than maxBytes or cannot be read.
[[nodiscard]] FileRead readFileUpTo(const QString& path, int64_t maxBytes);

// What the media options dialog answers.
struct MediaOptionsChoice {
    model::MediaStart start{};
    bool loop = false;
    double volume = 1.0;
};

class ObjectServices {
public:
    using MediaOptionsDialog = std::function<model::Future<std::optional<MediaOptionsChoice>>(
        QWidget* context, const model::MediaObject& media)>;

    ObjectServices(std::shared_ptr<engine::EditorClipboardPort> clipboard, FileDialogs* files,
                   ux::UxToastService* toasts);

    FileDialogs* files;
    std::shared_ptr<engine::EditorClipboardPort> clipboard;
    ux::UxToastService* toasts;
    // Picture files go through the intake's size limit before they are read.
    std::function<FileRead(const QString& path)> readFile;
    // The format painter's sample, shared by every tab of the window.
    engine::Notifier<std::shared_ptr<const core::FormatSample>> formatSample;
    engine::Notifier<bool> rightPanelVisible{true};
    // The media options dialog; without one the options are never edited.
    MediaOptionsDialog mediaOptions;
};

class ObjectActions {
public:
    static constexpr int64_t kCascadeStep = 203200; // 16 pt
    static constexpr int kCascadeLength = 8;
    static constexpr int kSuperscript = 30000;
    static constexpr int kSubscript = -25000;
    [[nodiscard]] static const QStringList& pictureExtensions();

    using AddMedia = std::function<void(const QString& mediaId, const QByteArray& bytes)>;

    ObjectActions(AddMedia addMedia, engine::EditorController& controller, ObjectServices& services);
    ~ObjectActions();
    ObjectActions(const ObjectActions&) = delete;
    ObjectActions& operator=(const ObjectActions&) = delete;

    [[nodiscard]] engine::EditorController& controller() const { return m_controller; }
    [[nodiscard]] ObjectServices& services() const { return m_services; }
    [[nodiscard]] core::ObjectFormatter& formatter() { return m_formatter; }
    [[nodiscard]] engine::Notifier<core::ObjectFormatState>& state() { return m_state; }
    [[nodiscard]] int mediaAdded() const { return m_mediaAdded; }
    [[nodiscard]] int pasteCascade() const { return m_pasteCascade; }
    // Stores bytes in the tab's session under the media id.
    void addMedia(const QString& mediaId, const QByteArray& bytes) const
    {
        if (m_addMedia)
            m_addMedia(mediaId, bytes);
    }
    // Where toasts and dialogs show; the workspace gives the main window.
    std::function<QWidget*()> contextOf = [] { return static_cast<QWidget*>(nullptr); };
    // Hands the keyboard to the editor: an object made for typing takes the next
    // keys wherever the focus was (the slide panel, the notes). The tab sets it.
    std::function<void()> focusEditor;

    // --- Queries -----------------------------------------------------------------
    [[nodiscard]] bool canRun(engine::EditorCommand command);
    [[nodiscard]] bool canPasteFormat() const;
    [[nodiscard]] bool canCopyFormat() const;
    [[nodiscard]] bool isTableSelected() const;
    [[nodiscard]] std::optional<QString> editPointsTarget() const;
    // Some selected picture takes a mask.
    [[nodiscard]] bool canMask() const;

    // --- Commands ----------------------------------------------------------------
    // The window's command for this tab's editor; false when the editor does not take it.
    bool handle(AppCommand command, QWidget* context);
    bool run(engine::EditorCommand command);
    // A new object of the tool's default size in the middle of the visible slide,
    // selected alone, with the keyboard in the editor; true when one was made.
    bool insertDefault(const engine::EditorToolSpec& tool);
    void paste(const std::optional<model::Vec2>& at = std::nullopt,
               std::function<void(engine::PasteOutcome)> done = nullptr);
    std::optional<QString> insertMedia(const QByteArray& bytes, const std::optional<model::Vec2>& at = std::nullopt,
                                       const std::optional<QString>& name = std::nullopt);
    void insertImages(std::function<void(int inserted)> done = nullptr);
    std::optional<QString> insertImageFile(const QString& path, const std::optional<model::Vec2>& at = std::nullopt);
    void replaceImage(std::function<void(bool)> done = nullptr);
    bool copyFormat();
    bool pasteFormat();
    bool undo();
    bool redo();
    bool crop(const std::optional<QString>& id = std::nullopt);
    bool editPoints();
    void startFreeform(bool smooth = false);
    bool setMask(const std::optional<QString>& preset);
    void toggleBaseline(int amount);
    bool insertTable(int rows, int columns);
    void editMediaOptions(QWidget* context, const QString& mediaId, std::function<void(bool)> done = nullptr);
    // The alt-text dialog for the one selected object; false for any other selection.
    bool editAltText(QWidget* context);
    // A refused edit as an error toast; the document is untouched.
    void rejected(const std::exception& error);

private:
    void refresh();
    void toast(const std::function<QString(const AppLocalizations&)>& message);
    [[nodiscard]] std::optional<QByteArray> readPicture(const QString& path);
    [[nodiscard]] model::Ref<model::MediaItem> intake(const QByteArray& bytes, const std::optional<QString>& name);

    AddMedia m_addMedia;
    engine::EditorController& m_controller;
    ObjectServices& m_services;
    engine::SlideTextEditing& m_textEditing;
    core::ObjectFormatter m_formatter;
    engine::Notifier<core::ObjectFormatState> m_state;
    int m_mediaAdded = 0;
    int m_pasteCascade = 0;
    // Continuations of clipboard reads and dialogs die with the tab.
    QObject m_guard;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    uint64_t m_revisionListener = 0;
    uint64_t m_selectionListener = 0;
};

} // namespace pellavo::desktop
