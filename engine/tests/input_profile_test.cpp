/*
 * Checks the path from raw input to editing decisions: a platform profile says how modifiers are
 * read, modifiers become gesture intents, and key combinations become editor commands. The
 * profiles are compared by value and the keyboard is driven through tables of cases. The intent
 * source is the stateful part, since held modifiers and a latched set combine and listeners hear
 * of changes in the result. Fling velocity is tested on its own, with times in microseconds.
 */
#include "engine/input/editor_keyboard.h"
#include "engine/input/fling_velocity.h"
#include "engine/input/gesture_intents.h"
#include "engine/input/input_profile.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace input_profile_test {

using namespace pellavo::engine;

TEST(InputProfile, LinuxProfileCarriesItsPlatformConventions)
{
    const InputProfile p = InputProfile::linuxDesktop();
    EXPECT_EQ(p.primaryModifier, PrimaryModifier::control);
    EXPECT_EQ(p.handleSize, 16);
    EXPECT_EQ(p.wheelNotch, 53);
    EXPECT_EQ(p.effectiveDoubleClickTime(), 500000);
    EXPECT_EQ(p.effectiveDoubleClickDistance(), 4);
    EXPECT_TRUE(p.modifiers);
    EXPECT_TRUE(p.edgeScroll);
    EXPECT_FALSE(p.controlClick);
    EXPECT_FALSE(p.mouseDoubleDragZooms);

    // The standard profile is the contrast: a shorter double-click time, 300000 against 500000,
    // but a wider double-click distance, 40 against 4.
    const InputProfile standard = InputProfile::standard();
    EXPECT_EQ(standard.effectiveDoubleClickTime(), 300000);
    EXPECT_EQ(standard.effectiveDoubleClickDistance(), 40);
    EXPECT_EQ(InputProfile::macOS().wheelNotch, 40);
    EXPECT_EQ(InputProfile::windows().wheelNotch, 100);
    EXPECT_TRUE(InputProfile::macOS().controlClick);
    EXPECT_NE(InputProfile::windows(), InputProfile::linuxDesktop());
#if defined(Q_OS_LINUX)
    // The answer depends on the system the tests are built for, so this part is compiled on Linux
    // alone.
    EXPECT_EQ(InputProfile::forThisPlatform(), InputProfile::linuxDesktop());
    EXPECT_EQ(keyFamilyOfThisPlatform(), KeyFamily::other);
#endif
}

TEST(InputProfile, HandleHitSizeFollowsThePointerKind)
{
    struct Case {
        InputProfile profile;
        PointerKind kind;
        double size;
    };
    // The mouse row of the Linux profile gives its handleSize of 16. Touch and stylus give 48 and
    // 24 with the same profile, so a profile's small mouse handles do not shrink the targets for
    // fingers or pens.
    const Case cases[] = {
        {InputProfile::linuxDesktop(), PointerKind::mouse, 16},
        {InputProfile::standard(), PointerKind::mouse, 24},
        {InputProfile::linuxDesktop(), PointerKind::touch, 48},
        {InputProfile::linuxDesktop(), PointerKind::stylus, 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.profile.handleHitSize(c.kind), c.size) << static_cast<int>(c.kind);
}

TEST(InputProfile, EqualityIgnoresTheLastSpareFlagAndTheFactorOnly)
{
    // The two ignored fields stay changed for the second comparison, so the inequality there can
    // come from spareFlag1 alone.
    InputProfile p = InputProfile::linuxDesktop();
    p.spareFlag3 = true;
    p.spareFactor = 2;
    EXPECT_EQ(p, InputProfile::linuxDesktop());
    p.spareFlag1 = true;
    EXPECT_NE(p, InputProfile::linuxDesktop());

    // The standard profile prints as a name, while the Linux one lists its capabilities.
    EXPECT_EQ(InputProfile::standard().toString(), QStringLiteral("InputProfile.standard"));
    EXPECT_EQ(InputProfile::linuxDesktop().toString(),
              QStringLiteral("InputProfile(teclas: true, modificadores: true, hover: true, meio: true)"));
}

TEST(InputModifiers, PrimaryIsReadByTheProfilesChoice)
{
    const Qt::KeyboardModifiers control = Qt::ControlModifier;
    const Qt::KeyboardModifiers meta = Qt::MetaModifier;
    // The same key state gives different results by profile: Linux takes Control, macOS takes
    // Meta, and the standard profile accepts either.
    EXPECT_TRUE(InputModifiers::read(InputProfile::linuxDesktop(), control).primary);
    EXPECT_FALSE(InputModifiers::read(InputProfile::linuxDesktop(), meta).primary);
    EXPECT_TRUE(InputModifiers::read(InputProfile::macOS(), meta).primary);
    EXPECT_FALSE(InputModifiers::read(InputProfile::macOS(), control).primary);
    EXPECT_TRUE(InputModifiers::read(InputProfile::standard(), control).primary);
    EXPECT_TRUE(InputModifiers::read(InputProfile::standard(), meta).primary);

    const InputModifiers both = InputModifiers::read(InputProfile::linuxDesktop(),
                                                     Qt::ShiftModifier | Qt::ControlModifier);
    // The initializer's order is shift, alt, primary. The text form names the flags that are set
    // and leaves out alt.
    EXPECT_EQ(both, (InputModifiers{true, false, true}));
    EXPECT_EQ(both.toString(), QStringLiteral("InputModifiers(shift+primary)"));
}

TEST(GestureIntents, ModifiersMapToIntents)
{
    EXPECT_EQ(GestureIntents::fromModifiers(InputModifiers::none()), GestureIntents{});
    // One modifier can switch on several intents: Shift sets two and Alt three.
    const GestureIntents shift = GestureIntents::fromModifiers({true, false, false});
    EXPECT_EQ(shift, (GestureIntents{true, false, false, false, true, false}));
    const GestureIntents alt = GestureIntents::fromModifiers({false, true, false});
    EXPECT_EQ(alt, (GestureIntents{false, true, true, false, false, true}));
    // Primary turns snapping off and also adds to the selection, an intent it shares with Shift.
    const GestureIntents primary = GestureIntents::fromModifiers({false, false, true});
    EXPECT_EQ(primary.toString(), QStringLiteral("GestureIntents(semEncaixe, somarÀSeleção)"));
    // Merging is a field-by-field "or". Shift brings the first and fifth fields and Alt the
    // second, third and sixth, so the fourth, set by neither, stays false.
    EXPECT_EQ(GestureIntents::merge(shift, alt),
              (GestureIntents{true, true, true, false, true, true}));
}

TEST(GestureIntents, StandardProfileKeepsModifiersFromGestures)
{
    // The same Shift goes through both profiles. forGestures drops it for the standard profile
    // before intents are formed, so keepProportions stays off there and comes on under Linux.
    const InputModifiers shift{true, false, false};
    EXPECT_FALSE(GestureIntents::fromModifiers(InputModifiers::forGestures(InputProfile::standard(), shift))
                     .keepProportions);
    EXPECT_TRUE(GestureIntents::fromModifiers(InputModifiers::forGestures(InputProfile::linuxDesktop(), shift))
                    .keepProportions);
}

TEST(IntentSource, NotifiesOnlyWhenTheEffectiveIntentsChange)
{
    // The counter below is checked after every step, so the steps build on each other and cannot
    // be reordered: each expected count includes the calls before it.
    IntentSource source;
    int calls = 0;
    source.addListener([&] { ++calls; });

    // Holding primary during a drag turns noSnap on, releasing turns it off.
    source.setModifiers({false, false, true});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(source.current().noSnap);
    source.setModifiers({false, false, true}); // a key that is no modifier, Caps Lock say
    EXPECT_EQ(calls, 1);
    source.setModifiers(InputModifiers::none());
    EXPECT_EQ(calls, 2);

    // A latched keepProportions hides Shift's: pressing Shift then changes only
    // addToSelection, and latching what is already effective tells nobody.
    GestureIntents lock;
    lock.keepProportions = true;
    source.latch(lock);
    EXPECT_EQ(calls, 3);
    source.setModifiers({true, false, false});
    EXPECT_EQ(calls, 4);
    // intents() works from the modifiers it is given, not from the held ones. Shift is still down,
    // but with none passed in, keepProportions can come from the latch alone.
    EXPECT_TRUE(source.intents(InputModifiers::none()).keepProportions);
    GestureIntents sameEffect = lock;
    sameEffect.addToSelection = true;
    // Shift is still held and already supplies addToSelection. The latched set differs from the
    // previous one, but the merged result does not, and it is the merged result that decides about
    // a notification.
    source.latch(sameEffect);
    EXPECT_EQ(calls, 4);
}

TEST(EditorKeyboard, DecidesByBindingAndPhase)
{
    const EditorKeyboard others(EditorKeyboard::defaultBindings(KeyFamily::other));
    const EditorKeyboard apple(EditorKeyboard::defaultBindings(KeyFamily::apple));
    using P = EditorKeyPhase;
    struct Case {
        const EditorKeyboard* keyboard;
        // The flags after the key start with primary, then shift. They must match a binding
        // exactly, so a modifier too many finds nothing, as the Down case with primary and the
        // last flag shows.
        EditorKeyCombo combo;
        P phase;
        // After the intent come the step length, the x and y direction and the turn in degrees. A
        // large nudge up is 10, 0, -1, 0, as y grows downwards; a left turn is -15. Values left
        // out are zero.
        std::optional<EditorKeyDecision> decision;
    };
    const EditorKeyCombo controlUp{Qt::Key_Up, true, false, false};
    // Whether a held key repeats depends on the command: nudging and rotating go on at each
    // repeat, while Tab acts on the first press. Backspace deletes with the Apple bindings and is
    // unbound in the others, which have Delete.
    const Case cases[] = {
        {&others, controlUp, P::down, EditorKeyDecision{EditorIntent::bringForward, 0, 0, 0, 0}},
        {&others, controlUp, P::up, std::nullopt},
        {&others, {Qt::Key_Up, true, true, false}, P::down, EditorKeyDecision{EditorIntent::bringToFront}},
        {&others, {Qt::Key_Down, true, false, false}, P::down, EditorKeyDecision{EditorIntent::sendBackward}},
        {&others, {Qt::Key_Down, true, true, false}, P::down, EditorKeyDecision{EditorIntent::sendToBack}},
        {&others, {Qt::Key_Down, true, false, true}, P::down, std::nullopt},
        {&others, {Qt::Key_Right, false, false, false}, P::down, EditorKeyDecision{EditorIntent::nudgeRight, 1, 1, 0, 0}},
        {&others, {Qt::Key_Right, false, false, false}, P::repeat, EditorKeyDecision{EditorIntent::nudgeRight, 1, 1, 0, 0}},
        {&others, {Qt::Key_Right, false, false, false}, P::up, std::nullopt},
        {&others, {Qt::Key_Up, false, true, false}, P::down, EditorKeyDecision{EditorIntent::nudgeUpLarge, 10, 0, -1, 0}},
        {&others, {Qt::Key_Left, false, false, true}, P::repeat, EditorKeyDecision{EditorIntent::rotateLeft, 0, 0, 0, -15}},
        {&others, {Qt::Key_Tab, false, false, false}, P::down, EditorKeyDecision{EditorIntent::nextObject}},
        {&others, {Qt::Key_Tab, false, false, false}, P::repeat, std::nullopt},
        {&others, {Qt::Key_Backspace, false, false, false}, P::down, std::nullopt},
        {&others, {Qt::Key_X, false, false, false}, P::down, std::nullopt},
        // The primary flag means Command on Apple platforms; Control there is no flag.
        {&apple, controlUp, P::down, EditorKeyDecision{EditorIntent::bringForward}},
        {&apple, {Qt::Key_Backspace, false, false, false}, P::down, EditorKeyDecision{EditorIntent::deleteObjects}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.keyboard->decide(c.combo, c.phase), c.decision)
            << c.combo.toString().toStdString() << " phase " << static_cast<int>(c.phase);
    }
    EXPECT_TRUE(others.decide({Qt::Key_Delete, false, false, false}, P::down).has_value());
    // Adding or removing a default binding for this family means changing this number as well.
    EXPECT_EQ(EditorKeyboard::defaultBindings(KeyFamily::other).size(), 22u);
}

TEST(EditorKeyboard, EveryKeyUpIsIgnored)
{
    const EditorKeyboard keyboard(EditorKeyboard::defaultBindings(KeyFamily::other));
    // Runs over the real table, so a new binding is covered without a new case. Looking each
    // combination up again also shows that no other binding with a different intent takes its
    // place.
    for (const auto& [combo, intent] : keyboard.bindings()) {
        EXPECT_FALSE(keyboard.decide(combo, EditorKeyPhase::up).has_value()) << combo.toString().toStdString();
        EXPECT_EQ(keyboard.decide(combo, EditorKeyPhase::down)->intent, intent);
    }
    EXPECT_EQ(EditorKeyCombo({Qt::Key_Up, true, true, false}).toString(),
              QStringLiteral("EditorKeyCombo(primary+shift+Up)"));
    // The printed name is its own text, not the enumerator's spelling.
    EXPECT_EQ(editorIntentName(EditorIntent::deleteObjects), QStringLiteral("delete"));
}

TEST(FlingVelocity, MeasuresTheLastTenthOfASecondOfFreshSamples)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int64_t, double>> samples; // time, x
        int64_t now;
        double vx;
    };
    // The limits are traced at their edges. A sample exactly 100 ms old still counts, so the
    // window case runs from x = 400 to 550. A pause of 60000 after the newest sample keeps the
    // speed, 100 px in 0.02 s being 5000, and 60001 gives zero. A span of 7999 is too short to
    // divide by and also gives zero.
    const Case cases[] = {
        {"one sample", {{0, 0}}, 0, 0},
        // Only the samples within 100 ms of the newest count: 150 px in 0.1 s.
        {"window", {{0, 0}, {50000, 400}, {100000, 450}, {150000, 550}}, 150000, 1500},
        {"stale newest", {{0, 0}, {20000, 100}}, 20000 + 60001, 0},
        {"fresh enough", {{0, 0}, {20000, 100}}, 20000 + 60000, 5000},
        {"under 8 ms", {{0, 0}, {7999, 100}}, 7999, 0},
    };
    for (const Case& c : cases) {
        FlingVelocity f;
        // The y axis gets the mirrored values, so one table checks both axes and the sign. Where
        // the speed is zero, the expected -0.0 still compares equal to 0.
        for (const auto& [t, x] : c.samples)
            f.add(t, x, -x);
        const auto v = f.velocityAt(c.now);
        EXPECT_DOUBLE_EQ(v.x, c.vx) << c.name;
        EXPECT_DOUBLE_EQ(v.y, -c.vx) << c.name;
    }
    FlingVelocity many;
    // Samples are 1 ms and 1 px apart, at times 0 to 29000. The buffer is bounded and drops the
    // oldest, leaving those from 6000 to 29000.
    for (int i = 0; i < 30; ++i)
        many.add(i * 1000, i, 0);
    EXPECT_EQ(many.size(), FlingVelocity::kMaxSamples);
    // The 24 kept span 23 ms: 23 px in 23 ms.
    EXPECT_DOUBLE_EQ(many.velocityAt(29000).x, 1000);
}

} // namespace input_profile_test
