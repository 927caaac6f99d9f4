// The operating system behind the interfaces the rest of the program uses:
// the editor's clipboard (the system one and one in memory), the file
// choosers (the system's, and folders instead of panels for proof runs) and
// the opening of links.
#pragma once

#include "engine/editor/editor_command.h"
#include "model/base/future.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QWidget;

namespace pellavo::desktop {

// Identifies image bytes within one run: the count and a digest of every byte,
// so another picture of the same size and head is told apart.
[[nodiscard]] QByteArray imageFingerprint(const QByteArray& bytes);

// What the system clipboard holds, as plain text and encoded image bytes.
class SystemClipboard {
public:
    virtual ~SystemClipboard() = default;
    virtual void setText(const QString& text) = 0;
    virtual void setImage(const QByteArray& bytes) = 0;
    // Throw when the clipboard cannot be read.
    [[nodiscard]] virtual QString text() const = 0;
    [[nodiscard]] virtual std::optional<QByteArray> image() const = 0;
};

// The application's QClipboard; images travel as PNG.
[[nodiscard]] std::unique_ptr<SystemClipboard> qtSystemClipboard();

// Remembers what it wrote, so a read of the program's own copy gives back the
// editor's marker instead of a foreign text or picture.
class NativeClipboard final : public engine::EditorClipboardPort {
public:
    explicit NativeClipboard(std::unique_ptr<SystemClipboard> system);
    ~NativeClipboard() override;

    void write(const engine::ClipboardPayload& payload) override;
    void read(std::function<void(engine::ClipboardContent)> reply) override;

private:
    std::unique_ptr<SystemClipboard> m_system;
    QString m_lastMarker;
    std::optional<QString> m_lastText;
    std::optional<QByteArray> m_lastImage;
};

class MemoryClipboard final : public engine::EditorClipboardPort {
public:
    void write(const engine::ClipboardPayload& payload) override;
    void read(std::function<void(engine::ClipboardContent)> reply) override;
    // Replaces what a read answers, as another program's copy would.
    void setContents(engine::ClipboardContent contents) { m_contents = std::move(contents); }

private:
    engine::ClipboardContent m_contents;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Extensions without the dot. Nothing chosen: an empty list.
    [[nodiscard]] virtual model::Future<QStringList> openFiles(QWidget* context, const QStringList& extensions,
                                                               bool multiple = true) = 0;
    // The chosen path, with `extension` added unless it ends with an allowed one.
    // `startFolder` is the document's folder: a presentation is saved where it
    // is, so its panel opens there; any other file (an export, a theme) where
    // the last panel of this run ended, else there.
    [[nodiscard]] virtual model::Future<std::optional<QString>> saveFile(QWidget* context, const QString& extension,
                                                                         const QString& suggestedName,
                                                                         const QStringList& alsoAllowed = {},
                                                                         const QString& startFolder = {}) = 0;
};

// The extensions the program opens, in the open filter's order.
[[nodiscard]] const QStringList& presentationExtensions();

// The folder of the file at `path` (the document's folder); empty for none.
[[nodiscard]] QString folderOf(const std::optional<QString>& path);

// The chosen path made to end with an allowed extension (`extension` first):
// kept when it already does (any case), else ".extension" added.
[[nodiscard]] QString withAllowedExtension(const QString& path, const QString& extension,
                                           const QStringList& alsoAllowed);

class NativeFileDialogs final : public FileDialogs {
public:
    // The title and filter label of an open panel for files that are not
    // presentations; no title keeps the panel's own.
    struct OpenTexts {
        std::optional<QString> title;
        QString label;
    };
    struct Texts {
        std::function<QString()> generalLabel;
        std::function<std::optional<QString>(const QString& extension)> labelFor;
        std::function<std::optional<OpenTexts>(const QStringList& extensions)> openTextsFor;
        // Asked when the path with the added extension exists already.
        std::function<model::Future<bool>(QWidget* context, const QString& fileName)> confirmReplace;
    };

    explicit NativeFileDialogs(Texts texts);

    model::Future<QStringList> openFiles(QWidget* context, const QStringList& extensions, bool multiple) override;
    model::Future<std::optional<QString>> saveFile(QWidget* context, const QString& extension,
                                                   const QString& suggestedName, const QStringList& alsoAllowed,
                                                   const QString& startFolder = {}) override;

private:
    Texts m_texts;
    // The folder the last panel of this run ended in (open, insert, save or
    // export alike): the next one starts there.
    std::shared_ptr<QString> m_lastFolder = std::make_shared<QString>();
};

// Proof runs: files of a folder instead of the open panel, a folder (or a queued
// path) instead of the save panel; `log` tells each use.
class ProofFileDialogs final : public FileDialogs {
public:
    ProofFileDialogs(std::optional<QString> openFolder, std::optional<QString> saveFolder);

    std::optional<QString> nextSavePath;
    QStringList log;

    model::Future<QStringList> openFiles(QWidget* context, const QStringList& extensions, bool multiple) override;
    model::Future<std::optional<QString>> saveFile(QWidget* context, const QString& extension,
                                                   const QString& suggestedName, const QStringList& alsoAllowed,
                                                   const QString& startFolder = {}) override;

private:
    std::optional<QString> m_openFolder;
    std::optional<QString> m_saveFolder;
};

class LinkLauncher {
public:
    virtual ~LinkLauncher() = default;
    virtual bool open(const QString& link) = 0;
};

// The desktop's handler for the link.
class SystemLinkLauncher final : public LinkLauncher {
public:
    bool open(const QString& link) override;
};

} // namespace pellavo::desktop
