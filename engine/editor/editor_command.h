// What menus, shortcuts, toolbars and automation ask an editor to do, and the
// clipboard the editor copies to and pastes from.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace pellavo::engine {

// Order fixed.
enum class EditorCommand : uint8_t {
    selectAll,
    deselect,
    delete_, // "delete"
    duplicate,
    copy,
    cut,
    paste,
    group,
    ungroup,
    lock,
    unlock,
    bringToFront,
    bringForward,
    sendBackward,
    sendToBack,
    alignLeft,
    alignCenter,
    alignRight,
    alignTop,
    alignMiddle,
    alignBottom,
    distributeHorizontally,
    distributeVertically,
    flipHorizontal,
    flipVertical,
    rotateLeft,
    rotateRight,
    zoomIn,
    zoomOut,
    fitSlide,
    fitWidth,
    actualSize,
    zoomToSelection,
    toggleRulers,
    toggleGrid,
    toggleGuides,
    toggleSnap,
    enterGroup,
    exitGroup,
};
inline constexpr int kEditorCommandCount = 39;

[[nodiscard]] QString editorCommandName(EditorCommand command); // "alignLeft"

// What a paste did.
enum class PasteOutcome : uint8_t { objects, text, image, rejected, nothing };

// What copy announces: the marker that tells the clipboard still holds the editor's
// fragment, its plain text and, when the editor area offers one, a picture maker.
struct ClipboardPayload {
    QString marker;
    QString text;
    std::function<std::optional<QByteArray>()> picture{};
};

// What a read of the clipboard found.
struct ClipboardContent {
    std::optional<QString> marker{};
    QString text{};
    std::optional<QByteArray> picture{};
};

// The system clipboard as the editor uses it. Writes are not awaited; a read answers
// through reply, now or later, on the interface thread.
class EditorClipboardPort {
public:
    virtual ~EditorClipboardPort() = default;
    virtual void write(const ClipboardPayload& payload) = 0;
    virtual void read(std::function<void(ClipboardContent)> reply) = 0;
};

} // namespace pellavo::engine
