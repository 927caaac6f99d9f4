/*
 * Holds the key bindings of all actions and answers questions about them. On first use a list of
 * bindings is built, followed by an index from action to binding, and both then stay unchanged for
 * the life of the program. Lookups go through that index, and a binding then picks its Apple or
 * its other list for the platform asked about. Activators and the rows of the show's help are made
 * from the bindings at each call, with the first combination as the main one and the others as
 * extras.
 */
#include "core/shortcuts/shortcut_table.h"

#include "model/base/hash.h"
#include "ux_kit/shortcuts/ux_activator.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"

#include <qnamespace.h>

#include <array>
#include <stdexcept>
#include <string>

namespace pellavo::core {

using ox::OxTargetPlatform;

namespace {

using A = ShortcutAction;
using S = ShortcutScope;

// Indexed by the action's numeric value, so the order must match the enumeration exactly; a
// swapped pair would compile and give wrong names. Too many names fail to compile, but too few
// would leave null pointers at the end.
constexpr const char* kActionNames[kShortcutActionCount] = {
    "newPresentation", "open", "save", "saveAs", "closeTab", "print", "settings", "quit",
    "undo", "redo", "cut", "copy", "paste", "pasteWithoutFormatting", "copyFormatting", "pasteFormatting",
    "duplicate", "selectAll", "delete", "newSlide", "group", "ungroup",
    "bringForward", "sendBackward", "bringToFront", "sendToBack",
    "nudgeLeft", "nudgeRight", "nudgeUp", "nudgeDown",
    "nudgeLeftLarge", "nudgeRightLarge", "nudgeUpLarge", "nudgeDownLarge",
    "rotateLeft", "rotateRight", "nextObject", "previousObject", "enterText", "exitText",
    "previousSlide", "nextSlide",
    "bold", "italic", "underline", "growFont", "shrinkFont",
    "alignLeft", "alignCenter", "alignRight", "justify", "listDemote", "listPromote", "link",
    "zoomIn", "zoomOut", "fitSlide", "actualSize",
    "toggleSlidePanel", "toggleRightPanel", "toggleNotes", "focusMode", "nextArea", "previousArea",
    "presentFromStart", "presentFromCurrent", "presenterView",
    "stageNext", "stagePrevious", "stageFirst", "stageLast", "stageGoToTypedSlide",
    "stageBlack", "stageWhite", "stageAllSlides", "stageNotes", "stageSwapDisplays", "stageLaser",
    "stagePauseTimer", "stageResetTimer", "stageHelp", "stageEnd",
};

// Key ids of the keys the catalogue names (character keys are their code points).
constexpr int kLeft = Qt::Key_Left;
constexpr int kRight = Qt::Key_Right;
constexpr int kUp = Qt::Key_Up;
constexpr int kDown = Qt::Key_Down;
// The Return key of the main block; Qt gives the Enter key of the number pad a different value,
// Qt::Key_Enter.
constexpr int kEnter = Qt::Key_Return;
constexpr int kTab = Qt::Key_Tab;
constexpr int kEscape = Qt::Key_Escape;
constexpr int kPageUp = Qt::Key_PageUp;
constexpr int kPageDown = Qt::Key_PageDown;
constexpr int kBackspace = Qt::Key_Backspace;
constexpr int kDelete = Qt::Key_Delete;
// Space fits both kinds of key id, since Qt::Key_Space has the same value as the character's code
// point.
constexpr int kSpace = ' ';
constexpr int kF5 = Qt::Key_F5;
constexpr int kF6 = Qt::Key_F6;

// Each modifier is a bit of its own, so they can be joined with |: control | shift is 5.
enum Mod : uint8_t { none = 0, shift = 1, alt = 2, control = 4, meta = 8 };

ShortcutCombo combo(int key, int mods = none)
{
    // The flags follow the field order of ShortcutCombo, which is control, shift, alt, meta and
    // not the order of the bits. A call with 'z' and control | shift sets the first two flags and
    // leaves the others false.
    return {key, bool(mods & control), bool(mods & shift), bool(mods & alt), bool(mods & meta)};
}

// Rule 1: the primary modifier with the key and the same Shift or Alt everywhere.
ShortcutBinding primary(A action, S scope, int key, int mods = none, std::optional<QString> character = {})
{
    // The list for other platforms comes first and gets Control, the Apple list gets meta. Save
    // as, 's' with shift, becomes Control+Shift+S and Command+Shift+S.
    return {action, scope, {combo(key, mods | control)}, {combo(key, mods | meta)}, std::move(character)};
}

// Rule 2: the same keys, without the primary modifier, on every platform.
ShortcutBinding plain(A action, S scope, std::vector<ShortcutCombo> keys, std::optional<QString> character = {})
{
    // Both sides need the same list, so it is copied twice instead of being moved.
    return {action, scope, keys, keys, std::move(character)};
}

// Rule 3: written out per platform.
ShortcutBinding perPlatform(A action, S scope, std::vector<ShortcutCombo> other, std::vector<ShortcutCombo> mac)
{
    // Either list may be empty, which means the action has no key on that side; quit, for one, has
    // a key on Apple platforms only.
    return {action, scope, std::move(other), std::move(mac), std::nullopt};
}

// Lists the bindings in the order of the enumeration. Within a binding the order of combinations
// matters: the first is the one menus show, the others become extras. Redo therefore shows
// Control+Y outside Apple platforms, and Control+Shift+Z comes second. The same combination may
// stand in different scopes, as Tab does for the next object in the editor and for demoting a list
// in text.
std::vector<ShortcutBinding> buildCatalogue()
{
    const S w = S::window;
    const S e = S::editor;
    const S t = S::text;
    const S p = S::presentation;
    std::vector<ShortcutCombo> digits;
    // C++ guarantees that the digit characters follow one another, so this yields ten
    // combinations, '0' to '9', all for the one typed-slide action.
    for (int d = '0'; d <= '9'; ++d)
        digits.push_back(combo(d));
    return {
        primary(A::newPresentation, w, 'n'),
        primary(A::open, w, 'o'),
        primary(A::save, w, 's'),
        primary(A::saveAs, w, 's', shift),
        primary(A::closeTab, w, 'w'),
        primary(A::print, w, 'p'),
        primary(A::settings, w, ','),
        perPlatform(A::quit, w, {}, {combo('q', meta)}),
        primary(A::undo, w, 'z'),
        perPlatform(A::redo, w, {combo('y', control), combo('z', control | shift)}, {combo('z', meta | shift)}),
        primary(A::cut, w, 'x'),
        primary(A::copy, w, 'c'),
        primary(A::paste, w, 'v'),
        perPlatform(A::pasteWithoutFormatting, w, {combo('v', control | shift)}, {combo('v', meta | shift | alt)}),
        primary(A::copyFormatting, w, 'c', alt),
        primary(A::pasteFormatting, w, 'v', alt),
        primary(A::duplicate, w, 'd'),
        primary(A::selectAll, w, 'a'),
        perPlatform(A::delete_, e, {combo(kDelete)}, {combo(kBackspace), combo(kDelete)}),
        perPlatform(A::newSlide, w, {combo('m', control)}, {combo('n', meta | shift)}),
        perPlatform(A::group, w, {combo('g', control)}, {combo('g', meta | alt)}),
        perPlatform(A::ungroup, w, {combo('g', control | shift)}, {combo('g', meta | shift | alt)}),
        primary(A::bringForward, e, kUp),
        primary(A::sendBackward, e, kDown),
        primary(A::bringToFront, e, kUp, shift),
        primary(A::sendToBack, e, kDown, shift),
        plain(A::nudgeLeft, e, {combo(kLeft)}),
        plain(A::nudgeRight, e, {combo(kRight)}),
        plain(A::nudgeUp, e, {combo(kUp)}),
        plain(A::nudgeDown, e, {combo(kDown)}),
        plain(A::nudgeLeftLarge, e, {combo(kLeft, shift)}),
        plain(A::nudgeRightLarge, e, {combo(kRight, shift)}),
        plain(A::nudgeUpLarge, e, {combo(kUp, shift)}),
        plain(A::nudgeDownLarge, e, {combo(kDown, shift)}),
        plain(A::rotateLeft, e, {combo(kLeft, alt)}),
        plain(A::rotateRight, e, {combo(kRight, alt)}),
        plain(A::nextObject, e, {combo(kTab)}),
        plain(A::previousObject, e, {combo(kTab, shift)}),
        plain(A::enterText, e, {combo(kEnter)}),
        plain(A::exitText, t, {combo(kEscape)}),
        plain(A::previousSlide, e, {combo(kPageUp)}),
        plain(A::nextSlide, e, {combo(kPageDown)}),
        primary(A::bold, w, 'b'),
        primary(A::italic, w, 'i'),
        primary(A::underline, w, 'u'),
        primary(A::growFont, w, '.', shift, QStringLiteral(">")),
        primary(A::shrinkFont, w, ',', shift, QStringLiteral("<")),
        primary(A::alignLeft, w, 'l'),
        primary(A::alignCenter, w, 'e'),
        primary(A::alignRight, w, 'r'),
        primary(A::justify, w, 'j'),
        plain(A::listDemote, t, {combo(kTab)}),
        plain(A::listPromote, t, {combo(kTab, shift)}),
        primary(A::link, w, 'k'),
        // "+" is Shift and "=" on a US keyboard; the "=" alone, as the key is
        // labelled, zooms in too.
        {A::zoomIn, w, {combo('=', control | shift), combo('=', control)}, {combo('=', meta | shift), combo('=', meta)},
         QStringLiteral("+")},
        primary(A::zoomOut, w, '-', none, QStringLiteral("-")),
        primary(A::fitSlide, w, '0'),
        primary(A::actualSize, w, '1'),
        primary(A::toggleSlidePanel, w, '1', alt),
        primary(A::toggleRightPanel, w, '2', alt),
        primary(A::toggleNotes, w, '3', alt),
        primary(A::focusMode, w, 'f', shift),
        plain(A::nextArea, w, {combo(kF6)}),
        plain(A::previousArea, w, {combo(kF6, shift)}),
        perPlatform(A::presentFromStart, w, {combo(kF5)}, {combo(kEnter, meta | shift)}),
        perPlatform(A::presentFromCurrent, w, {combo(kF5, shift)}, {combo(kEnter, meta)}),
        perPlatform(A::presenterView, w, {combo(kF5, alt)}, {combo(kEnter, alt)}),
        plain(A::stageNext, p,
              {combo(kRight), combo(kDown), combo(kSpace), combo(kEnter), combo(kPageDown), combo('n')}),
        plain(A::stagePrevious, p, {combo(kLeft), combo(kUp), combo(kBackspace), combo(kPageUp), combo('p')}),
        plain(A::stageFirst, p, {combo(Qt::Key_Home)}),
        plain(A::stageLast, p, {combo(Qt::Key_End)}),
        plain(A::stageGoToTypedSlide, p, digits),
        plain(A::stageBlack, p, {combo('b'), combo('.')}),
        plain(A::stageWhite, p, {combo('w'), combo(',')}),
        plain(A::stageAllSlides, p, {combo('g')}),
        plain(A::stageNotes, p, {combo('s')}),
        plain(A::stageSwapDisplays, p, {combo('x')}),
        plain(A::stageLaser, p, {combo('l')}),
        plain(A::stagePauseTimer, p, {combo('t')}),
        plain(A::stageResetTimer, p, {combo('t', shift)}),
        plain(A::stageHelp, p, {combo('/', shift)}, QStringLiteral("?")),
        plain(A::stageEnd, p, {combo(kEscape)}),
    };
}

// The index points into the elements of the vector beside it. The vector must not grow or be
// reassigned after the constructor, and a copy of this struct would still point into the
// original's bindings.
struct Catalogue {
    std::vector<ShortcutBinding> bindings;
    std::array<const ShortcutBinding*, kShortcutActionCount> byAction{};

    // Members are initialised in the order they are declared, so the list is complete and the
    // index all null before this body runs. The null entries are what the test in the loop relies
    // on.
    Catalogue() : bindings(buildCatalogue())
    {
        for (const ShortcutBinding& binding : bindings) {
            const auto index = size_t(binding.action);
            // If an action were listed twice, the first binding would win. The checked at() throws
            // std::out_of_range for an action beyond the index, so the plain subscript that
            // follows is in range.
            if (byAction.at(index) == nullptr)
                byAction[index] = &binding;
        }
    }
};

const Catalogue& catalogue()
{
    // Built in place on the first call and never copied, which keeps the index pointers valid.
    // References handed out by the table stay good until the program's statics are destroyed.
    static const Catalogue instance;
    return instance;
}

ux::UxKeyCombo toKit(const ShortcutCombo& c)
{
    return {c.key, c.control, c.shift, c.alt, c.meta};
}

} // namespace

QString shortcutScopeText(ShortcutScope scope)
{
    static constexpr const char* kNames[] = {"window", "editor", "text", "presentation"};
    // The names stand in enumeration order and the index is not checked, so the scope must be one
    // of the four declared values.
    return QStringLiteral("ShortcutScope.") + QLatin1String(kNames[size_t(scope)]);
}

QString shortcutActionText(ShortcutAction action)
{
    // As with scopes, the value must be a declared action; forAction() is the call that checks its
    // argument.
    return QStringLiteral("ShortcutAction.") + QLatin1String(kActionNames[size_t(action)]);
}

size_t ShortcutCombo::hash() const
{
    // Takes in the same five fields that equality compares, so equal combinations have equal
    // hashes.
    return model::hashAll(key, control, shift, alt, meta);
}

const std::vector<ShortcutCombo>& ShortcutBinding::keysFor(OxTargetPlatform platform) const
{
    return ox::isApplePlatform(platform) ? macKeys : otherKeys;
}

std::optional<ux::UxActivator> ShortcutBinding::activatorFor(OxTargetPlatform platform) const
{
    // This test comes first for two reasons: a binding with a character must still answer none
    // where it has no keys, and the front() calls below need at least one list that is not empty.
    if (keysFor(platform).empty())
        return std::nullopt;
    // The character takes precedence over the first combination: zoom in is shown as "+" and not
    // as Shift and "=".
    if (character)
        return ux::UxActivator::character(*character);
    // The activator wants a combination for both sides, so an empty side borrows the first one of
    // the other. Quit on macOS has only Command+Q, which then fills both places; on other
    // platforms the function has already returned none.
    const ShortcutCombo& mac = macKeys.empty() ? otherKeys.front() : macKeys.front();
    const ShortcutCombo& other = otherKeys.empty() ? macKeys.front() : otherKeys.front();
    return ux::UxActivator(toKit(mac), toKit(other));
}

std::vector<ux::UxActivator> ShortcutBinding::extraActivators(OxTargetPlatform platform) const
{
    const std::vector<ShortcutCombo>& keys = keysFor(platform);
    std::vector<ux::UxActivator> out;
    // Starts at the second combination because activatorFor() stands for the first. An empty list
    // or a list of one gives no extras, while the five keys for the previous slide give four. For
    // zoom in the extra is the "=" without Shift.
    for (size_t i = 1; i < keys.size(); ++i)
        out.emplace_back(toKit(keys[i]));
    return out;
}

const std::vector<ShortcutBinding>& ShortcutTable::bindings()
{
    return catalogue().bindings;
}

const ShortcutBinding& ShortcutTable::forAction(ShortcutAction action)
{
    const auto index = size_t(action);
    // The range is tested before the array is read. An action outside the range and one without a
    // binding both end as null and take the same throw below.
    const ShortcutBinding* binding = index < size_t(kShortcutActionCount) ? catalogue().byAction[index] : nullptr;
    if (binding == nullptr)
        throw std::out_of_range("no shortcut binding for action " + std::to_string(index));
    return *binding;
}

std::vector<ux::UxShortcutsHelpEntry> presenterHelpEntries(const PresenterHelpLabels& labels,
                                                           OxTargetPlatform platform)
{
    std::vector<ux::UxShortcutsHelpEntry> rows;
    // Adds one row for an action, or none when it has no key on the platform. It appends to the
    // shared list, so the order of the calls below is the order on screen.
    const auto row = [&](ShortcutAction action, const QString& label) {
        const ShortcutBinding& binding = ShortcutTable::forAction(action);
        std::optional<ux::UxActivator> activator = binding.activatorFor(platform);
        if (!activator)
            return;
        // The show reacts to the typed "?" alone, so its row shows no modifier.
        if (action == ShortcutAction::stageHelp && binding.character)
            activator = ux::UxActivator::plainCharacter(*binding.character);
        // The extras come from the binding itself, so the row for the next slide lists its first
        // key and five more.
        rows.push_back({label, *activator, binding.extraActivators(platform)});
    };
    // The sequence is set here by hand and differs from the catalogue, where the typed-slide
    // action follows first and last. A new show action appears in the help only once it gets a
    // call here and a label.
    row(A::stageNext, labels.next);
    row(A::stagePrevious, labels.previous);
    // The digits typed get no row of their own: the row shows the Enter that confirms them.
    rows.push_back({labels.goToTypedSlide, ux::UxActivator(toKit(combo(kEnter))), {}});
    row(A::stageFirst, labels.first);
    row(A::stageLast, labels.last);
    row(A::stageBlack, labels.black);
    row(A::stageWhite, labels.white);
    row(A::stageAllSlides, labels.allSlides);
    row(A::stageNotes, labels.notes);
    row(A::stageSwapDisplays, labels.swapDisplays);
    row(A::stageLaser, labels.laser);
    row(A::stagePauseTimer, labels.pauseTimer);
    row(A::stageResetTimer, labels.resetTimer);
    row(A::stageHelp, labels.help);
    row(A::stageEnd, labels.end);
    return rows;
}

} // namespace pellavo::core
