// Labels of the enumerations the application's settings and panels offer, one
// function per enumeration: an exhaustive choice of AppLocalizations' members,
// so a new value fails the build here until it has its message.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {
enum class AutofitMode : uint8_t;
enum class TextAnchor : uint8_t;
enum class GradientKind : uint8_t;
} // namespace pellavo::model

namespace pellavo::ox {
enum class OxThemeMode;
enum class OxThemeVariant;
} // namespace pellavo::ox

namespace pellavo::desktop {

class AppLocalizations;

// The version of the icon set the program ships (lucide-static), which the
// credits name; it follows the package's pin in scripts/dev.
inline constexpr char16_t kLucideStaticVersion[] = u"1.86.0";

// The theme drop-down's entry for a mode, and the description under it while the
// mode is chosen; the scheduled mode's description names the hours of light, as
// the locale writes them ("08:00", "18:00").
[[nodiscard]] QString themeModeLabel(const AppLocalizations& texts, ox::OxThemeMode mode);
[[nodiscard]] QString themeModeHint(const AppLocalizations& texts, ox::OxThemeMode mode, const QString& lightFrom,
                                    const QString& lightUntil);
[[nodiscard]] QString themeVariantLabel(const AppLocalizations& texts, ox::OxThemeVariant variant);

// The text format tab's autofit choices and text position segments, and the
// gradient editor's kind segments.
[[nodiscard]] QString autofitModeLabel(const AppLocalizations& texts, model::AutofitMode mode);
[[nodiscard]] QString textAnchorLabel(const AppLocalizations& texts, model::TextAnchor anchor);
[[nodiscard]] QString gradientKindLabel(const AppLocalizations& texts, model::GradientKind kind);

} // namespace pellavo::desktop
