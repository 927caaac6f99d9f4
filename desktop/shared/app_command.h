// Every command a menu, a key or a toolbar can give: one value each, in a fixed
// order that the dispatcher and the command-by-name developer hook rely on.
// Kept light: panels include it to hand commands back to the window.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pellavo::core {
enum class ShortcutAction : uint8_t;
}

namespace pellavo::ox {
enum class OxTargetPlatform;
}

namespace pellavo::ux {
class UxActivator;
}

namespace pellavo::desktop {

enum class AppCommand : uint8_t {
    newPresentation, newFromGallery, slideBackground, chooseTheme, slideTransition, slideMaster,
    editTheme, saveTheme, importTheme, headerFooter, saveAsTemplate,
    open, importPdf, insertPdfPage, save, saveAs, duplicatePresentation, properties, accessibilityCheck,
    exportPdf, exportImages, printPresentation, settings, closeWindow, quit,
    undo, redo, newSlide, duplicateSlide, deleteSlide, toggleHideSlide, slideSize, goToSlide,
    toggleSlidePanel, toggleNotes, focusMode, slideSorter, toggleRulers, toggleGuides, toggleGrid,
    zoomIn, zoomOut, fitSlide, actualSize, nextArea, previousArea,
    presentFromStart, presentFromCurrent, presenterView, animationPreview,
    shortcutsHelp, releaseNotes, about,
    cut, copy, paste, duplicate, selectAll, delete_, copyFormatting, pasteFormatting,
    insertTextBox, insertImage, resetFormatting, altText, group, ungroup, lock, unlock,
    bold, italic, underline, textAlignLeft, textAlignCenter, textAlignRight, textJustify,
    toggleRightPanel,
};
inline constexpr int kAppCommandCount = 77;

// "newPresentation", "delete" for delete_.
[[nodiscard]] QString appCommandName(AppCommand command);
[[nodiscard]] std::optional<AppCommand> appCommandNamed(const QString& name);

// The shortcut table's action whose keys trigger the command, or none.
[[nodiscard]] std::optional<core::ShortcutAction> appCommandShortcut(AppCommand command);
// The command's key on the platform; none without an action or without keys there.
[[nodiscard]] std::optional<ux::UxActivator> appCommandActivator(AppCommand command, ox::OxTargetPlatform platform);

// The commands the dispatcher hands to the focused editing area.
[[nodiscard]] bool isEditingCommand(AppCommand command);

} // namespace pellavo::desktop
