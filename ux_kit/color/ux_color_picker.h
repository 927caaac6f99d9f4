// The desktop kit's colour picker: a saturation/brightness field, a hue strip, an
// optional alpha strip, a preview, the entry format (hex, RGB, HSL, HSB) with its
// entries, and optional swatches. It edits one colour and reports each change at
// once. It keeps the colour as HSV in doubles, so the hue survives a drag to grey
// or black, and an owner that echoes back what the picker reported changes
// nothing; any other colour from the owner starts the picker from it afresh.
#pragma once

#include "ux_kit/color/ux_color_model.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace pellavo::ox {
struct OxThemePalette;
}

namespace pellavo::ux {

class UxHexField;
class UxNumberField;
class UxSaturationBrightness;
class UxValueStrip;
class UxInteractive;
template <class T>
class UxSegmentedControl;

enum class UxColorFormat { hex, rgb, hsl, hsb };

// Fills a rectangle with the surface colour and 4 px cells of foreground at 12 %.
void paintUxCheckerboard(QPainter& p, const QRectF& rect, const ox::OxThemePalette& palette);
// A swatch: checkerboard, the colour over it, and a border (2 px foreground when
// highlighted).
void paintUxSwatch(QPainter& p, const QRectF& rect, const ox::OxColor& color, const ox::OxThemePalette& palette,
                   bool highlighted);

class UxColorPicker : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ox::OxColor color;
        std::function<void(const ox::OxColor&)> onChanged;
        std::function<void()> onChangeStart;
        std::function<void()> onChangeEnd;
        std::vector<ox::OxColor> swatches;
        bool showAlpha = false;
        UxColorFormat initialFormat = UxColorFormat::hex;
    };

    explicit UxColorPicker(Props props, QWidget* parent = nullptr);
    ~UxColorPicker() override;

    // The owner's rebuild.
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] const UxHsvColor& hsv() const { return m_hsv; }
    [[nodiscard]] UxColorFormat format() const { return m_format; }
    [[nodiscard]] ox::OxColor currentColor() const;

    [[nodiscard]] UxSaturationBrightness* field() const { return m_field; }
    [[nodiscard]] UxValueStrip* hueStrip() const { return m_hue; }
    [[nodiscard]] UxValueStrip* alphaStrip() const { return m_alpha; }
    [[nodiscard]] UxHexField* hexField() const { return m_hex; }
    [[nodiscard]] UxSegmentedControl<UxColorFormat>* formatSelector() const { return m_formats; }
    // The number entries of the format shown, in order (alpha last).
    [[nodiscard]] const std::vector<UxNumberField*>& numberEntries() const { return m_numbers; }
    [[nodiscard]] const std::vector<UxInteractive*>& swatchTiles() const { return m_swatchTiles; }
    // "#FF0000", with " 50%" for a colour that is not opaque.
    [[nodiscard]] static QString swatchText(const ox::OxColor& color);

private:
    void set(const UxHsvColor& hsv);
    void setColor(const ox::OxColor& color, std::optional<double> keepHue = std::nullopt);
    void rebuild();
    void rebuildEntries();
    void rebuildSwatches();

    Props m_props;
    UxHsvColor m_hsv;
    UxColorFormat m_format;
    std::optional<ox::OxColor> m_reported;

    UxSaturationBrightness* m_field = nullptr;
    UxValueStrip* m_hue = nullptr;
    UxValueStrip* m_alpha = nullptr;
    QWidget* m_preview = nullptr;
    UxSegmentedControl<UxColorFormat>* m_formats = nullptr;
    QWidget* m_entryRow = nullptr;
    QHBoxLayout* m_entryLayout = nullptr;
    std::optional<UxColorFormat> m_entriesFormat;
    bool m_entriesAlpha = false;
    UxHexField* m_hex = nullptr;
    std::vector<UxNumberField*> m_numbers;
    QWidget* m_swatchArea = nullptr;
    std::vector<UxInteractive*> m_swatchTiles;
};

} // namespace pellavo::ux
