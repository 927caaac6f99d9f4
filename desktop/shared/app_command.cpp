/*
 * Gives each command its name, its shortcut action and its key on a platform, all from one
 * constant table indexed by the command's enum value. Name and shortcut are read straight from the
 * row, and the reverse search turns a row's position back into a command. The key takes one more
 * step, from the row's action through the shortcut table. The position is thus the only link
 * between a command and its data, and a row in the wrong place gives a command another one's name
 * and keys. Whether a command edits is decided apart from the table, in a switch.
 */
#include "desktop/shared/app_command.h"

#include "core/shortcuts/shortcut_table.h"
#include "ux_kit/shortcuts/ux_activator.h"

#include <array>

namespace pellavo::desktop {

namespace {

using A = core::ShortcutAction;
using C = AppCommand;

// The name is the text appCommandNamed matches, so changing it breaks callers that pass the old
// one. An empty shortcut means no action in the shortcut table triggers the command.
struct CommandRow {
    const char* name;
    std::optional<A> shortcut;
};

// In declaration order; the static_assert below keeps the two in step.
constexpr std::array<CommandRow, kAppCommandCount> kRows{{
    {"newPresentation", A::newPresentation},
    {"newFromGallery", {}},
    {"slideBackground", {}},
    {"chooseTheme", {}},
    {"slideTransition", {}},
    {"slideMaster", {}},
    {"editTheme", {}},
    {"saveTheme", {}},
    {"importTheme", {}},
    {"headerFooter", {}},
    {"saveAsTemplate", {}},
    {"open", A::open},
    {"importPdf", {}},
    {"insertPdfPage", {}},
    {"save", A::save},
    {"saveAs", A::saveAs},
    {"duplicatePresentation", {}},
    {"properties", {}},
    {"accessibilityCheck", {}},
    {"exportPdf", {}},
    {"exportImages", {}},
    {"printPresentation", A::print},
    {"settings", A::settings},
    {"closeWindow", A::closeTab},
    {"quit", A::quit},
    {"undo", A::undo},
    {"redo", A::redo},
    {"newSlide", A::newSlide},
    {"duplicateSlide", {}},
    {"deleteSlide", {}},
    {"toggleHideSlide", {}},
    {"slideSize", {}},
    {"goToSlide", {}},
    {"toggleSlidePanel", A::toggleSlidePanel},
    {"toggleNotes", A::toggleNotes},
    {"focusMode", A::focusMode},
    {"slideSorter", {}},
    {"toggleRulers", {}},
    {"toggleGuides", {}},
    {"toggleGrid", {}},
    {"zoomIn", A::zoomIn},
    {"zoomOut", A::zoomOut},
    {"fitSlide", A::fitSlide},
    {"actualSize", A::actualSize},
    {"nextArea", A::nextArea},
    {"previousArea", A::previousArea},
    {"presentFromStart", A::presentFromStart},
    {"presentFromCurrent", A::presentFromCurrent},
    {"presenterView", A::presenterView},
    {"animationPreview", {}},
    {"shortcutsHelp", {}},
    {"releaseNotes", {}},
    {"about", {}},
    {"cut", A::cut},
    {"copy", A::copy},
    {"paste", A::paste},
    {"duplicate", A::duplicate},
    {"selectAll", A::selectAll},
    {"delete", {}},
    {"copyFormatting", A::copyFormatting},
    {"pasteFormatting", A::pasteFormatting},
    {"insertTextBox", {}},
    {"insertImage", {}},
    {"resetFormatting", {}},
    {"altText", {}},
    {"group", A::group},
    {"ungroup", A::ungroup},
    {"lock", {}},
    {"unlock", {}},
    {"bold", A::bold},
    {"italic", A::italic},
    {"underline", A::underline},
    {"textAlignLeft", A::alignLeft},
    {"textAlignCenter", A::alignCenter},
    {"textAlignRight", A::alignRight},
    {"textJustify", A::justify},
    {"toggleRightPanel", A::toggleRightPanel},
}};
// Holds as long as toggleRightPanel is the last value: it is number 76, and 76 + 1 is 77. A new
// command needs its enum value, a row at the same position and a higher count; one added at the
// end also has to replace toggleRightPanel here.
static_assert(static_cast<int>(C::toggleRightPanel) + 1 == kAppCommandCount);

} // namespace

// at() checks the range, so a number cast to AppCommand from outside 0 to 76 throws
// std::out_of_range.
QString appCommandName(AppCommand command)
{
    return QString::fromLatin1(kRows.at(static_cast<size_t>(command)).name);
}

// Compares whole names, case included: "open" gives the value 11, while "Open" and an empty name
// give none.
std::optional<AppCommand> appCommandNamed(const QString& name)
{
    for (size_t i = 0; i < kRows.size(); ++i) {
        if (name == QLatin1String(kRows[i].name))
            return static_cast<AppCommand>(i);
    }
    return std::nullopt;
}

std::optional<core::ShortcutAction> appCommandShortcut(AppCommand command)
{
    return kRows.at(static_cast<size_t>(command)).shortcut;
}

// Either step may end without a key: the command has no action, or the action has no keys on this
// platform. The action's name can differ from the command's, as closeWindow uses closeTab.
std::optional<ux::UxActivator> appCommandActivator(AppCommand command, ox::OxTargetPlatform platform)
{
    const auto action = appCommandShortcut(command);
    if (!action)
        return std::nullopt;
    return core::ShortcutTable::forAction(*action).activatorFor(platform);
}

bool isEditingCommand(AppCommand command)
{
    // Covers undo and redo and every value from cut to the end of the enum.
    switch (command) {
    case C::undo: case C::redo: case C::cut: case C::copy: case C::paste: case C::duplicate:
    case C::selectAll: case C::delete_: case C::copyFormatting: case C::pasteFormatting:
    case C::insertTextBox: case C::insertImage: case C::resetFormatting: case C::altText:
    case C::group: case C::ungroup: case C::lock: case C::unlock: case C::bold: case C::italic:
    case C::underline: case C::textAlignLeft: case C::textAlignCenter: case C::textAlignRight:
    case C::textJustify: case C::toggleRightPanel:
        return true;
    // A new command counts as not editing until it is listed above, and the compiler gives no
    // reminder because default takes it.
    default:
        return false;
    }
}

} // namespace pellavo::desktop
