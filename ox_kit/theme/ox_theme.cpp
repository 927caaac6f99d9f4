/*
 * Finds the platform whose conventions a widget follows, starting from the one this code is built
 * for: a value in the widget's context overrides it, and a null widget gets it unchanged.
 */
#include "ox_kit/theme/ox_theme.h"

#include "ox_kit/base/context_values.h"

namespace pellavo::ox {

OxTargetPlatform targetPlatformOf(const QWidget* widget, bool listen)
{
#if defined(Q_OS_MACOS)
    constexpr auto native = OxTargetPlatform::macOS;
#elif defined(Q_OS_WIN)
    constexpr auto native = OxTargetPlatform::windows;
#else
    constexpr auto native = OxTargetPlatform::linuxDesktop;
#endif
    return widget ? contextValueOr<OxTargetPlatform>(widget, native, listen) : native;
}

bool isApplePlatform(OxTargetPlatform platform)
{
    return platform == OxTargetPlatform::macOS || platform == OxTargetPlatform::iOS;
}

} // namespace pellavo::ox
