// Numbers and lengths as the property panels show them, in the interface
// language's decimal separator and ruler unit, and the colour palette every
// colour button offers with the value a picked colour is stored as.
//
// The locale comes from the nearest localizations scope of a widget; the pure
// forms take the locale, so they are tested without widgets.
#pragma once

#include "engine/viewport/ruler_ticks.h"
#include "l10n/locale.h"
#include "model/base/ref.h"
#include "model/style/color.h"

#include <QChar>
#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace pellavo::engine {
class EditorController;
}

namespace pellavo::desktop {

// The unit a length field shows.
struct LengthUnit {
    int64_t emuPerUnit = 360000;
    bool inches = false;

    static const LengthUnit kInches;
    static const LengthUnit kCentimeters;

    // The ruler unit of the context's interface locale (centimetres without one).
    [[nodiscard]] static LengthUnit of(const QWidget* context);
    [[nodiscard]] static LengthUnit of(engine::RulerUnit unit);
    bool operator==(const LengthUnit&) const = default;
};

// Inches for English without a region or with region US, centimetres otherwise;
// deprecated subtags are replaced first.
[[nodiscard]] engine::RulerUnit rulerUnitForLocale(const l10n::Locale& locale);
// "." for English and Japanese, "," for every other language.
[[nodiscard]] QChar decimalSeparatorOf(const l10n::Locale& locale);
// The interface locale of the context's nearest localizations scope, if any.
[[nodiscard]] std::optional<l10n::Locale> interfaceLocaleOf(const QWidget* context);

// At most decimals fraction digits, trailing zeros and a dangling separator dropped:
// 1.50 gives "1.5" (or "1,5"), 2.00 gives "2".
[[nodiscard]] QString formatDecimal(const l10n::Locale& locale, double value, int decimals = 2);
[[nodiscard]] QString formatDecimal(const QWidget* context, double value, int decimals = 2);

// Points times 12700, halves away from zero.
[[nodiscard]] int64_t pointsToEmu(double points);

// The ten theme colours of the editor's current slide followed by the ten standard
// colours; the standard ones alone without a slide.
[[nodiscard]] std::vector<model::ThemeSwatch> themeSwatchesOf(engine::EditorController& controller);
[[nodiscard]] const std::vector<model::ThemeSwatch>& standardSwatches();
[[nodiscard]] std::vector<QColor> swatchColors(const std::vector<model::ThemeSwatch>& swatches);
[[nodiscard]] QColor displayColorOf(const model::FixedColor& color);
// The stored value of a picked colour: alpha kept to 3 decimals; an opaque pick equal
// to a themed swatch becomes that theme colour (the first one wins).
[[nodiscard]] model::Ref<model::ColorValue> colorValueOf(const QColor& color,
                                                         const std::vector<model::ThemeSwatch>& swatches);

} // namespace pellavo::desktop
