// An icon of the kits' set, drawn in a square box and tinted as a whole: every
// painted pixel takes the colour (source-in), so the drawing's own colours never
// show and no SVG text is rewritten.
//
// Drawings are resources under "packages/component_ox/": "assets/icons/" holds
// every one, "assets/icons16/" the 16-pixel drawings of those that have one (an
// icon has one exactly when its file is there). A value the set has no drawing for
// draws a visible placeholder. The window's ComponentOxScope decides whether small
// drawings may be used and whether icons are rasterised once per size and pixel
// ratio (`raster`, the default) or drawn as vectors at every paint (`vector`).
// Interface thread only.
#pragma once

#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/theme/ox_color.h"

#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace pellavo::ox {

struct ComponentOxScope;
class LicenceRegistry;

class OxIconAssets {
public:
    static inline const QString kPackage = QStringLiteral("packages/component_ox/");
    static inline const QString kIcons = QStringLiteral("assets/icons/");
    static inline const QString kIcons16 = QStringLiteral("assets/icons16/");

    // The folder holding the package's asset folders: ":/packages/component_ox/"
    // (the resources) unless a test points it elsewhere. Changing it empties the caches.
    [[nodiscard]] static QString root();
    static void setRoot(const QString& root);

    // The icon of an asset path ("assets/icons/close.svg" or "assets/icons16/close.svg"),
    // or none; the map is built once for every icon.
    [[nodiscard]] static std::optional<OxIcons> byAssetPath(const QString& assetPath);
    [[nodiscard]] static bool hasSmallDrawing(OxIcons icon);
    // False for the values the set lacks: they draw the placeholder.
    [[nodiscard]] static bool hasDrawing(OxIcons icon);

    // The asset path to draw from: the 16-pixel drawing when the scope allows small
    // variants, the icon has one and the larger side is at most 16; else the normal
    // one. A size that is not a number takes the normal drawing.
    [[nodiscard]] static QString chooseAsset(OxIcons icon, double width, double height, const ComponentOxScope& scope);

    // Drops every cached drawing and image.
    static void clearCaches();
    [[nodiscard]] static int cachedImages();
};

// Adds the icon set's licence (one entry, "lucide-static") to the registry; an
// unreadable licence file is reported there.
void registerOxIconLicence(LicenceRegistry& registry);

// Draws `icon` in the square `box` (its side the smaller of width and height,
// centred) in `color` under `scope`, for a device of pixel ratio `dpr`.
void paintOxIcon(QPainter& painter, const QRectF& box, OxIcons icon, const OxColor& color,
                 const ComponentOxScope& scope, double dpr);

// The control: an icon of `size` in its colour, or the palette's `icon` slot.
class OxIcon : public QWidget {
    Q_OBJECT
public:
    explicit OxIcon(OxIcons icon, double size = 16, std::optional<OxColor> color = std::nullopt,
                    QWidget* parent = nullptr);

    void setIcon(OxIcons icon);
    void setIconSize(double size);
    void setColor(std::optional<OxColor> color);
    [[nodiscard]] OxIcons icon() const { return m_icon; }
    // The asset path the icon draws from now.
    [[nodiscard]] QString assetPath() const;
    [[nodiscard]] OxColor effectiveColor() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    OxIcons m_icon;
    double m_size;
    std::optional<OxColor> m_color;
    // The path chosen last; a new choice equal to it keeps the loaded drawing.
    mutable QString m_asset;
};

} // namespace pellavo::ox
