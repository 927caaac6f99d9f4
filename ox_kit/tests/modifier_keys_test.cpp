// The one map of the platform's modifier keys: Qt's flags read back as the keys
// held, the command key of each platform, and the keys' names on each platform
// and in each language.
#include "ox_kit/base/modifier_keys.h"

#include "ox_kit/tests/kit_test_app.h"

#include <gtest/gtest.h>

namespace modifier_keys_test {

using namespace pellavo::ox;

TEST(ModifierKeys, QtsFlagsReadBackAsTheKeysHeld)
{
    for (int bits = 0; bits < 16; ++bits) {
        const OxModifierKeys keys{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
        EXPECT_EQ(OxModifierKeys::of(keys.qtFlags()), keys) << bits;
        EXPECT_EQ(keys.any(), bits != 0) << bits;
    }
    // The keypad flag is no modifier key.
    EXPECT_FALSE(OxModifierKeys::of(Qt::KeypadModifier).any());
#ifndef Q_OS_MACOS
    EXPECT_TRUE(OxModifierKeys::of(Qt::ControlModifier).control);
    EXPECT_TRUE(OxModifierKeys::of(Qt::MetaModifier).meta);
#endif
}

TEST(ModifierKeys, TheCommandKeyIsCommandOnApplePlatformsAndControlElsewhere)
{
    const OxModifierKeys control{.control = true};
    const OxModifierKeys command{.meta = true};
    struct Case {
        OxTargetPlatform platform;
        bool controlIsPrimary;
    };
    for (const Case c : {Case{OxTargetPlatform::linuxDesktop, true}, Case{OxTargetPlatform::windows, true},
                         Case{OxTargetPlatform::macOS, false}, Case{OxTargetPlatform::iOS, false}}) {
        SCOPED_TRACE(int(c.platform));
        EXPECT_EQ(control.primary(c.platform), c.controlIsPrimary);
        EXPECT_EQ(control.secondary(c.platform), !c.controlIsPrimary);
        EXPECT_EQ(command.primary(c.platform), !c.controlIsPrimary);
        EXPECT_EQ(command.secondary(c.platform), c.controlIsPrimary);
    }
}

TEST(ModifierKeys, TheKeysAreNamedInThePlatformsOrderAndTheLanguagesWords)
{
    pellavo::ox::testing::kitTestApp();
    const OxModifierKeys all{true, true, true, true};
    struct Case {
        OxTargetPlatform platform;
        const char* locale;
        QStringList names;
    };
    const Case cases[] = {
        {OxTargetPlatform::linuxDesktop, "", {"Ctrl", "Alt", "Shift", "Win"}},
        {OxTargetPlatform::linuxDesktop, "de", {"Strg", "Alt", "Umschalt", "Win"}},
        {OxTargetPlatform::windows, "fr", {"Ctrl", "Alt", "Maj", "Win"}},
        // Glyphs need no translation.
        {OxTargetPlatform::macOS, "de", {"⌃", "⌥", "⇧", "⌘"}},
        // A language Qt ships no texts for keeps the English words.
        {OxTargetPlatform::linuxDesktop, "eo", {"Ctrl", "Alt", "Shift", "Win"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(all.labels(c.platform, QString::fromLatin1(c.locale)), c.names);
    }
    EXPECT_EQ((OxModifierKeys{.shift = true}.labels(OxTargetPlatform::linuxDesktop, QStringLiteral("de"))),
              QStringList{QStringLiteral("Umschalt")});
    EXPECT_TRUE(OxModifierKeys{}.labels(OxTargetPlatform::macOS).isEmpty());
}

} // namespace modifier_keys_test
