// What a window's root tells both kits besides colours: the interface font family,
// how icons render and whether they may use their 16-pixel drawings. Carried as a
// context value; a widget without one sees the default scope.
#pragma once

#include <QString>

#include <memory>

class QPicture;
class QWidget;

namespace pellavo::ox {

enum class OxFontFamily { notoSans, ibmPlexSans, manrope };
enum class OxIconRendering { raster, vector };
enum class OxHandedness { rightHanded };
enum class OxExtraTopSpacingTitlePosition { bottomLeft };

[[nodiscard]] QString nameOf(OxFontFamily f);
// "OxFontFamily.manrope" and "manrope" give manrope; anything else notoSans.
[[nodiscard]] OxFontFamily oxFontFamilyFromString(const QString& text);
// "OxFontFamily.manrope".
[[nodiscard]] QString textFormOf(OxFontFamily f);

struct ComponentOxScope {
    // A brand mark the host hands down; no kit element draws it. Compared by identity.
    std::shared_ptr<const QPicture> logo;
    double scale = 1.0;
    OxHandedness handedness = OxHandedness::rightHanded;
    OxExtraTopSpacingTitlePosition extraTopSpacingTitlePosition = OxExtraTopSpacingTitlePosition::bottomLeft;
    OxFontFamily fontFamily = OxFontFamily::notoSans;
    OxIconRendering iconRendering = OxIconRendering::raster;
    bool smallIconVariants = false;

    bool operator==(const ComponentOxScope&) const = default;

    // The nearest scope at or above the widget, or none.
    [[nodiscard]] static const ComponentOxScope* maybeOf(const QWidget* widget, bool listen = true);
    // maybeOf, or the default scope.
    [[nodiscard]] static const ComponentOxScope& of(const QWidget* widget, bool listen = true);
    [[nodiscard]] static const ComponentOxScope& defaultScope();
};

// A new scope tells its listeners when its logo, scale, font family, icon
// rendering or small-icon flag differs; the other fields are only carried.
bool contextValueNotifies(const ComponentOxScope& old, const ComponentOxScope& now);

} // namespace pellavo::ox
