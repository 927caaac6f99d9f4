// The program's one catalogue of keyboard shortcuts.
//
// Every key the menus, the status bar, the slide panel, the slide editor, the text
// editor, the show and the shortcut help views show or handle is looked up here by
// action, so a key is defined once and reads the same everywhere. The table is static
// data built on first use and never changed; it handles no keys itself. It holds plain
// key combinations; the kit's activators and help rows are made from them on request.
//
// A combination is one logical key plus four modifier flags, with the desktop kit's
// key ids: a character key is the code point of its lower-case character ('n', ',',
// '/'), every other key its Qt::Key value. `meta` is Command on Apple platforms.
#pragma once

#include "ox_kit/theme/ox_theme.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::ux {
class UxActivator;
struct UxShortcutsHelpEntry;
} // namespace pellavo::ux

namespace pellavo::core {

// The area that handles a binding; carried for readers, never used for lookups.
enum class ShortcutScope : uint8_t { window, editor, text, presentation };

// One value per binding, in catalogue order.
enum class ShortcutAction : uint8_t {
    newPresentation, open, save, saveAs, closeTab, print, settings, quit,
    undo, redo, cut, copy, paste, pasteWithoutFormatting, copyFormatting, pasteFormatting,
    duplicate, selectAll, delete_, newSlide, group, ungroup,
    bringForward, sendBackward, bringToFront, sendToBack,
    nudgeLeft, nudgeRight, nudgeUp, nudgeDown,
    nudgeLeftLarge, nudgeRightLarge, nudgeUpLarge, nudgeDownLarge,
    rotateLeft, rotateRight, nextObject, previousObject, enterText, exitText,
    previousSlide, nextSlide,
    bold, italic, underline, growFont, shrinkFont,
    alignLeft, alignCenter, alignRight, justify, listDemote, listPromote, link,
    zoomIn, zoomOut, fitSlide, actualSize,
    toggleSlidePanel, toggleRightPanel, toggleNotes, focusMode, nextArea, previousArea,
    presentFromStart, presentFromCurrent, presenterView,
    stageNext, stagePrevious, stageFirst, stageLast, stageGoToTypedSlide,
    stageBlack, stageWhite, stageAllSlides, stageNotes, stageSwapDisplays, stageLaser,
    stagePauseTimer, stageResetTimer, stageHelp, stageEnd,
};
inline constexpr int kShortcutActionCount = 82;

// "ShortcutScope.editor"
[[nodiscard]] QString shortcutScopeText(ShortcutScope scope);
// "ShortcutAction.stageNext" ("ShortcutAction.delete" for delete_).
[[nodiscard]] QString shortcutActionText(ShortcutAction action);

struct ShortcutCombo {
    int key = 0;
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;

    bool operator==(const ShortcutCombo&) const = default;
    [[nodiscard]] size_t hash() const;
};

struct ShortcutBinding {
    ShortcutAction action{};
    ShortcutScope scope{};
    std::vector<ShortcutCombo> otherKeys; // every platform but the Apple ones; may be empty
    std::vector<ShortcutCombo> macKeys;   // macOS and iOS; may be empty
    // The typed character that stands for the binding where the physical key
    // depends on the keyboard layout (">", "<", "+", "-", "?").
    std::optional<QString> character;

    // The platform's combinations, first one first.
    [[nodiscard]] const std::vector<ShortcutCombo>& keysFor(ox::OxTargetPlatform platform) const;

    // What menu items, tooltips and help rows show on the platform; none when the
    // action has no key there. A binding with a character answers the kit's
    // character form.
    [[nodiscard]] std::optional<ux::UxActivator> activatorFor(ox::OxTargetPlatform platform) const;
    // The platform's further combinations, each the same on both sides.
    [[nodiscard]] std::vector<ux::UxActivator> extraActivators(ox::OxTargetPlatform platform) const;
};

class ShortcutTable {
public:
    ShortcutTable() = delete;

    // The 82 bindings in catalogue order, built on first access (interface thread).
    [[nodiscard]] static const std::vector<ShortcutBinding>& bindings();
    // The binding of an action, in constant time. Every action has one; a value
    // outside the enumeration throws std::out_of_range.
    [[nodiscard]] static const ShortcutBinding& forAction(ShortcutAction action);
};

// The show's help overlay texts, in row order. The application's message set lives
// above this library, so its owner fills these in.
struct PresenterHelpLabels {
    QString next;
    QString previous;
    QString goToTypedSlide;
    QString first;
    QString last;
    QString black;
    QString white;
    QString allSlides;
    QString notes;
    QString swapDisplays;
    QString laser;
    QString pauseTimer;
    QString resetTimer;
    QString help;
    QString end;
};

// The rows of the show's help overlay: the show's bindings in a fixed order, with the
// typed-slide row (Enter alone) third; an action without a key on the platform gets
// no row. The help row reads "?" without a modifier, as the show reacts to "?" alone.
[[nodiscard]] std::vector<ux::UxShortcutsHelpEntry> presenterHelpEntries(const PresenterHelpLabels& labels,
                                                                         ox::OxTargetPlatform platform);

} // namespace pellavo::core
