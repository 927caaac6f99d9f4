// The shortcut table and the text key map: one binding per action, each platform's
// activators, the show's help rows, and the text editor's keys per platform.
#include "core/shortcuts/shortcut_table.h"
#include "core/shortcuts/text_key_bindings.h"

#include "ux_kit/shortcuts/ux_activator.h"
#include "ux_kit/shortcuts/ux_shortcuts_help.h"

#include <gtest/gtest.h>

#include <set>

namespace shortcut_table_test {

using pellavo::core::ShortcutAction;
using pellavo::core::ShortcutBinding;
using pellavo::core::ShortcutCombo;
using pellavo::core::ShortcutTable;
using pellavo::core::TextKeyBindings;
using pellavo::core::TextKeyCommand;
using pellavo::core::TextKeyIntent;
using pellavo::core::TextKeyTrigger;
using pellavo::ox::OxTargetPlatform;
using pellavo::ux::UxActivator;
using pellavo::ux::UxKeyCombo;

namespace {

// Pins the contents of the shortcut catalogue and of the text editor's key map on four platforms.
// Tests that loop over kAll work out the expected combination from the platform with the small
// helpers below, so one expectation covers the Apple form and the other one. Catalogue checks
// mostly resolve an activator to a UxKeyCombo and compare that, while key map checks look a
// trigger up and compare the intent it yields. The last test goes the whole way of a key press,
// from Qt's key and modifiers through a combo to an intent.
constexpr OxTargetPlatform kAll[] = {OxTargetPlatform::macOS, OxTargetPlatform::windows,
                                     OxTargetPlatform::linuxDesktop, OxTargetPlatform::iOS};

// Decides which branch of an expectation applies: Meta as the primary modifier and the Apple key
// set for macOS and iOS, Control and the other set for Windows and Linux.
bool isApple(OxTargetPlatform p)
{
    return p == OxTargetPlatform::macOS || p == OxTargetPlatform::iOS;
}

// The flags go in the order control, shift, alt, meta. Calls are positional, so key(Qt::Key_F5,
// false, false, true) is Alt+F5 and a fourth flag would be needed for Meta.
UxKeyCombo key(int k, bool control = false, bool shift = false, bool alt = false, bool meta = false)
{
    return {k, control, shift, alt, meta};
}

// The primary modifier of the platform, with the other flags given.
UxKeyCombo primary(OxTargetPlatform p, int k, bool shift = false, bool alt = false)
{
    // Sets one of control and meta and clears the other: primary(p, 'z', true) is Meta+Shift+Z on
    // macOS and Control+Shift+Z on Windows.
    return isApple(p) ? key(k, false, shift, alt, true) : key(k, true, shift, alt, false);
}

// An absent activator comes back as a default UxKeyCombo, so a missing binding shows as a failed
// comparison and no empty optional is dereferenced.
UxKeyCombo shown(const std::optional<UxActivator>& activator, OxTargetPlatform p)
{
    return activator ? activator->resolve(p) : UxKeyCombo{};
}

// Keeps the table's order, so the vectors compared with the result have to list the extra keys in
// that order too.
std::vector<UxKeyCombo> extras(ShortcutAction action, OxTargetPlatform p)
{
    std::vector<UxKeyCombo> out;
    for (const UxActivator& a : ShortcutTable::forAction(action).extraActivators(p)) {
        EXPECT_EQ(a.mac(), a.other()) << "an extra key is the same on both sides";
        out.push_back(a.resolve(p));
    }
    return out;
}

} // namespace

// A binding's position is the numeric value of its action, and forAction must return the very
// element at that index, which is why addresses are compared below. An action added in the middle
// of the enum needs its row at the same place, or the rows after it no longer match.
TEST(ShortcutTable, HoldsEachOfTheActionsOnceInOrder)
{
    const auto& bindings = ShortcutTable::bindings();
    ASSERT_EQ(bindings.size(), 82u);
    std::set<ShortcutAction> seen;
    for (size_t i = 0; i < bindings.size(); ++i) {
        EXPECT_EQ(bindings[i].action, ShortcutAction(i)) << "catalogue order at " << i;
        EXPECT_TRUE(seen.insert(bindings[i].action).second);
    }
    // Uses the enum's own count as the bound and indexes bindings with it, so that count may not
    // exceed the number of rows asserted above.
    for (int i = 0; i < pellavo::core::kShortcutActionCount; ++i) {
        const ShortcutBinding& binding = ShortcutTable::forAction(ShortcutAction(i));
        EXPECT_EQ(&binding, &bindings[size_t(i)]);
    }
    // 200 lies beyond the 82 rows, and a lookup outside the table has to throw instead of
    // returning some binding. The cast to void discards the result, which is not needed here.
    EXPECT_THROW((void)ShortcutTable::forAction(ShortcutAction(200)), std::out_of_range);
    EXPECT_EQ(pellavo::core::shortcutActionText(ShortcutAction::stageNext), "ShortcutAction.stageNext");
    // The enumerator ends in an underscore because delete is a C++ keyword; its text form drops
    // the underscore.
    EXPECT_EQ(pellavo::core::shortcutActionText(ShortcutAction::delete_), "ShortcutAction.delete");
    EXPECT_EQ(pellavo::core::shortcutScopeText(ShortcutTable::forAction(ShortcutAction::nudgeUp).scope),
              "ShortcutScope.editor");
}

TEST(ShortcutTable, ActivatorsFollowThePlatform)
{
    for (OxTargetPlatform p : kAll) {
        // Adds the platform's number to a failure message, since the line alone would not tell
        // which pass of the loop failed.
        SCOPED_TRACE(int(p));
        const bool apple = isApple(p);
        // Captures the platform of this pass and reads the main key alone; further keys of the
        // same action are compared through extras().
        const auto activator = [p](ShortcutAction a) { return ShortcutTable::forAction(a).activatorFor(p); };

        // quit: Command+Q on Apple platforms, nothing elsewhere.
        EXPECT_EQ(activator(ShortcutAction::quit).has_value(), apple);
        if (apple) {
            EXPECT_EQ(shown(activator(ShortcutAction::quit), p), key('q', false, false, false, true));
        }

        // redo: Control+Y plus Control+Shift+Z, or Command+Shift+Z alone.
        EXPECT_EQ(shown(activator(ShortcutAction::redo), p), apple ? primary(p, 'z', true) : primary(p, 'y'));
        // On Windows the list holds Control+Shift+Z. On Apple it is empty, because Command+Shift+Z
        // is already the main key there.
        EXPECT_EQ(extras(ShortcutAction::redo, p),
                  apple ? std::vector<UxKeyCombo>{} : std::vector<UxKeyCombo>{primary(p, 'z', true)});

        // delete: Backspace then Delete on Apple, Delete alone elsewhere.
        EXPECT_EQ(shown(activator(ShortcutAction::delete_), p), key(apple ? Qt::Key_Backspace : Qt::Key_Delete));
        EXPECT_EQ(extras(ShortcutAction::delete_, p),
                  apple ? std::vector<UxKeyCombo>{key(Qt::Key_Delete)} : std::vector<UxKeyCombo>{});

        // A plain arrow and the primary-modified arrow stay two bindings.
        EXPECT_EQ(shown(activator(ShortcutAction::nudgeUp), p), key(Qt::Key_Up));
        EXPECT_EQ(shown(activator(ShortcutAction::bringForward), p), primary(p, Qt::Key_Up));
        EXPECT_NE(shown(activator(ShortcutAction::nudgeUp), p), shown(activator(ShortcutAction::bringForward), p));

        // Written out per platform.
        EXPECT_EQ(shown(activator(ShortcutAction::newSlide), p), apple ? primary(p, 'n', true) : primary(p, 'm'));
        EXPECT_EQ(shown(activator(ShortcutAction::presenterView), p),
                  apple ? key(Qt::Key_Return, false, false, true) : key(Qt::Key_F5, false, false, true));
        // The last argument is the Alt flag, so passing apple gives Command+Shift+Alt+V on Apple
        // and Control+Shift+V elsewhere.
        EXPECT_EQ(shown(activator(ShortcutAction::pasteWithoutFormatting), p), primary(p, 'v', true, apple));

        // The show's next keys.
        EXPECT_EQ(shown(activator(ShortcutAction::stageNext), p), key(Qt::Key_Right));
        EXPECT_EQ(extras(ShortcutAction::stageNext, p),
                  (std::vector<UxKeyCombo>{key(Qt::Key_Down), key(' '), key(Qt::Key_Return), key(Qt::Key_PageDown),
                                           key('n')}));
        // The nine extra keys are counted here, not compared one by one.
        EXPECT_EQ(extras(ShortcutAction::stageGoToTypedSlide, p).size(), 9u);
    }
}

// Such a binding stores the base key but must offer the typed character: growFont is stored under
// '.', yet its activator equals character(">") on each platform in kAll. Comparing resolved key
// combinations would miss that difference, so the activators themselves are compared.
TEST(ShortcutTable, CharacterBindingsGiveTheCharacterForm)
{
    struct Row {
        ShortcutAction action;
        const char* character;
        int storedKey;
    };
    const Row rows[] = {{ShortcutAction::growFont, ">", '.'},
                        {ShortcutAction::shrinkFont, "<", ','},
                        {ShortcutAction::zoomIn, "+", '='},
                        {ShortcutAction::zoomOut, "-", '-'}};
    for (const Row& row : rows) {
        const ShortcutBinding& binding = ShortcutTable::forAction(row.action);
        ASSERT_EQ(binding.otherKeys.front().key, row.storedKey);
        for (OxTargetPlatform p : kAll) {
            const auto activator = binding.activatorFor(p);
            // Has to hold before the next line dereferences the optional.
            ASSERT_TRUE(activator);
            EXPECT_EQ(*activator, UxActivator::character(QString::fromLatin1(row.character)));
        }
    }
}

// Rows are found by index, so inserting or reordering help rows moves the expectations at 0, 2, 13
// and 14. Labels that are not set here keep their defaults and are not looked at.
TEST(ShortcutTable, PresenterHelpHasFifteenRowsWithEnterThird)
{
    pellavo::core::PresenterHelpLabels labels;
    labels.next = "Next";
    labels.goToTypedSlide = "Number then Enter";
    labels.help = "These shortcuts";
    labels.end = "Exit";
    for (OxTargetPlatform p : kAll) {
        const auto rows = pellavo::core::presenterHelpEntries(labels, p);
        ASSERT_EQ(rows.size(), 15u);
        EXPECT_EQ(rows[0].label, "Next");
        // The five are the extra keys of stageNext checked above: Down, Space, Return, Page Down
        // and n.
        EXPECT_EQ(rows[0].alternatives.size(), 5u) << "the help row lists the further keys";
        EXPECT_EQ(rows[2].label, "Number then Enter");
        EXPECT_EQ(rows[2].activator.resolve(p), key(Qt::Key_Return));
        // The row shows Return alone, although stageGoToTypedSlide has nine extra keys in the
        // table.
        EXPECT_TRUE(rows[2].alternatives.empty());
        EXPECT_EQ(rows[13].label, "These shortcuts");
        EXPECT_EQ(rows[13].activator, UxActivator::plainCharacter("?")) << "no modifier on the show's help";
        // A question mark resolves to Shift with '/', and neither Control nor Meta is added on
        // either kind of platform.
        EXPECT_EQ(rows[13].activator.resolve(p), key('/', false, true));
        EXPECT_EQ(rows[14].activator.resolve(p), key(Qt::Key_Escape));
    }
}

// Looks entries up directly in the map, by exact trigger, so it shows what the map holds and not
// how a press is matched to it; the next test covers that.
TEST(TextKeyBindings, MapsThePlatformsKeys)
{
    // Answers nullopt for a trigger the map lacks, which keeps "not bound" apart from an intent
    // with default values.
    const auto intentAt = [](const pellavo::core::TextKeyMap& map, const TextKeyTrigger& trigger) {
        const auto it = map.find(trigger);
        return it == map.end() ? std::optional<TextKeyIntent>() : std::optional<TextKeyIntent>(it->second);
    };
    const auto combo = [](int k, bool control, bool shift, bool alt, bool meta) {
        return TextKeyTrigger::of(ShortcutCombo{k, control, shift, alt, meta});
    };
    for (OxTargetPlatform p : kAll) {
        SCOPED_TRACE(int(p));
        const bool apple = isApple(p);
        const auto& map = TextKeyBindings::forPlatform(p);
        EXPECT_EQ(&map, &TextKeyBindings::forPlatform(p)) << "built once per platform";

        const auto levelIn = intentAt(map, combo(Qt::Key_Tab, false, false, false, false));
        const auto levelOut = intentAt(map, combo(Qt::Key_Tab, false, true, false, false));
        const auto leave = intentAt(map, combo(Qt::Key_Escape, false, false, false, false));
        // Tab, Shift+Tab and Escape must be missing on Apple. They are the three fixed keys that
        // make the map larger elsewhere.
        if (apple) {
            EXPECT_FALSE(levelIn);
            EXPECT_FALSE(levelOut);
            EXPECT_FALSE(leave);
        } else {
            EXPECT_EQ(levelIn, (TextKeyIntent{TextKeyCommand::changeLevel, 1}));
            EXPECT_EQ(levelOut, (TextKeyIntent{TextKeyCommand::changeLevel, -1}));
            EXPECT_EQ(leave, TextKeyIntent{TextKeyCommand::exitText});
        }
        // Return and Enter are two different keys in Qt, the latter usually on the keypad, so a
        // line break needs an entry for each.
        EXPECT_EQ(intentAt(map, combo(Qt::Key_Return, false, true, false, false)), TextKeyIntent{TextKeyCommand::lineBreak});
        EXPECT_EQ(intentAt(map, combo(Qt::Key_Enter, false, true, false, false)), TextKeyIntent{TextKeyCommand::lineBreak});

        // bold with the primary modifier; redo on both keys only off Apple.
        EXPECT_EQ(intentAt(map, combo('b', !apple, false, false, apple)), TextKeyIntent{TextKeyCommand::toggleBold});
        EXPECT_EQ(intentAt(map, combo('z', !apple, true, false, apple)), TextKeyIntent{TextKeyCommand::redo});
        EXPECT_EQ(intentAt(map, combo('y', !apple, false, false, apple)).has_value(), !apple);
        EXPECT_EQ(intentAt(map, combo('v', !apple, true, apple, apple)), TextKeyIntent{TextKeyCommand::pastePlain});
        EXPECT_EQ(intentAt(map, combo('e', !apple, false, false, apple)),
                  (TextKeyIntent{TextKeyCommand::alignParagraphs, 0, pellavo::model::ParagraphAlign::center}));

        // Larger and smaller text follow the typed character, not the stored key.
        EXPECT_EQ(intentAt(map, TextKeyTrigger::typed(">", apple)), (TextKeyIntent{TextKeyCommand::stepFontSize, 1}));
        EXPECT_EQ(intentAt(map, TextKeyTrigger::typed("<", apple)), (TextKeyIntent{TextKeyCommand::stepFontSize, -1}));
        // This is the stored key of growFont with Shift. It must not be an entry, as the character
        // entry above stands for the command.
        EXPECT_FALSE(intentAt(map, combo('.', !apple, true, false, apple)));

        // 2 line breaks, 3 fixed keys off Apple, 17 commands with redo's second key off Apple.
        EXPECT_EQ(map.size(), apple ? 19u : 23u);
    }
}

TEST(TextKeyBindings, PressedKeysFindTheirEntries)
{
    using pellavo::core::shortcutComboOf;
    // Passes the typed text beside the combo, because character entries are matched by what was
    // typed and the others by key and modifiers.
    const auto pressed = [](OxTargetPlatform p, int qtKey, Qt::KeyboardModifiers modifiers, const QString& typed = {}) {
        return TextKeyBindings::intentFor(TextKeyBindings::forPlatform(p), p, shortcutComboOf(qtKey, modifiers), typed);
    };
    const auto win = OxTargetPlatform::windows;
    const auto mac = OxTargetPlatform::macOS;
    // Qt names letters in upper case; the table writes character keys in lower case.
    EXPECT_EQ(pressed(win, Qt::Key_B, Qt::ControlModifier), TextKeyIntent{TextKeyCommand::toggleBold});
    // Command is the Meta flag in these combos, so the same B key needs Meta here and Control on
    // Windows.
    EXPECT_EQ(pressed(mac, Qt::Key_B, Qt::MetaModifier), TextKeyIntent{TextKeyCommand::toggleBold});
    EXPECT_FALSE(pressed(mac, Qt::Key_B, Qt::ControlModifier)) << "Control is not the primary modifier there";
    EXPECT_EQ(pressed(win, Qt::Key_Y, Qt::ControlModifier), TextKeyIntent{TextKeyCommand::redo});
    EXPECT_EQ(pressed(win, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), TextKeyIntent{TextKeyCommand::redo});
    // Shift+Tab arrives as Backtab.
    EXPECT_EQ(pressed(win, Qt::Key_Backtab, Qt::ShiftModifier), (TextKeyIntent{TextKeyCommand::changeLevel, -1}));
    // The Apple map has no Tab entries, so there is nothing for a Backtab to be translated to.
    EXPECT_FALSE(pressed(mac, Qt::Key_Backtab, Qt::ShiftModifier));
    // ">" typed with the primary modifier, whatever Shift the layout needed for it.
    EXPECT_EQ(pressed(win, Qt::Key_Greater, Qt::ControlModifier | Qt::ShiftModifier, ">"),
              (TextKeyIntent{TextKeyCommand::stepFontSize, 1}));
    EXPECT_EQ(pressed(mac, Qt::Key_Less, Qt::MetaModifier | Qt::ShiftModifier, "<"),
              (TextKeyIntent{TextKeyCommand::stepFontSize, -1}));
    EXPECT_FALSE(pressed(win, Qt::Key_Greater, Qt::ShiftModifier, ">")) << "typing > alone is text";
    // An added Alt defeats the character match. Windows reports AltGr as Control+Alt, so a > typed
    // that way stays text.
    EXPECT_FALSE(pressed(win, Qt::Key_Greater, Qt::ControlModifier | Qt::AltModifier, ">"));
}

} // namespace shortcut_table_test
