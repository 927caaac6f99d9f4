/*
 * Converts between what the document stores and what the panels show. For lengths and numbers, a
 * widget leads to its localizations scope and the scope's locale settles ruler unit and decimal
 * separator. For colours, a palette is built from the current slide's theme, and a picked colour
 * is matched against such a palette to become a stored value.
 */
#include "desktop/features/properties/property_units.h"

#include "engine/editor/editor_controller.h"
#include "l10n/localizations_scope.h"
#include "model/document/document_state.h"
#include "model/resolve/object_resolution.h"
#include "model/resolve/resolver.h"
#include "ox_kit/base/kit_localizations.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace pellavo::desktop {

using model::ThemeColorRole;
using model::ThemeSwatch;

// Both units are whole numbers of EMU; an inch is 2.54 centimetres, and 360000 times 2.54 is
// 914400.
const LengthUnit LengthUnit::kInches{914400, true};
const LengthUnit LengthUnit::kCentimeters{360000, false};

LengthUnit LengthUnit::of(engine::RulerUnit unit)
{
    return unit == engine::RulerUnit::inches ? kInches : kCentimeters;
}

LengthUnit LengthUnit::of(const QWidget* context)
{
    const std::optional<l10n::Locale> locale = interfaceLocaleOf(context);
    return locale ? of(rulerUnitForLocale(*locale)) : kCentimeters;
}

engine::RulerUnit rulerUnitForLocale(const l10n::Locale& locale)
{
    const l10n::Locale canonical = locale.normalized();
    // "en" and "en-US" give inches; "en-GB" and "pt-BR" give centimetres.
    const bool inches = canonical.language == u"en" && (canonical.country.isEmpty() || canonical.country == u"US");
    return inches ? engine::RulerUnit::inches : engine::RulerUnit::centimeters;
}

QChar decimalSeparatorOf(const l10n::Locale& locale)
{
    const QString language = locale.normalized().language;
    return language == u"en" || language == u"ja" ? QChar(u'.') : QChar(u',');
}

std::optional<l10n::Locale> interfaceLocaleOf(const QWidget* context)
{
    if (!context)
        return std::nullopt;
    const l10n::LocalizationsScope* scope = ox::localizationsScopeOf(context, false);
    // A scope with an empty language counts as no scope, so callers have a single case of absence
    // to handle.
    if (!scope || scope->locale().language.isEmpty())
        return std::nullopt;
    return scope->locale();
}

QString formatDecimal(const l10n::Locale& locale, double value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Below 1e21 the fixed form needs at most 21 digits, a sign, a point and 20 decimals, far less
    // than the buffer holds. From 1e21 up the shortest form is written instead, and decimals has
    // no effect.
    std::array<char, 400> buffer{};
    const auto written = std::abs(value) >= 1e21
        ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value)
        : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                        std::clamp(decimals, 0, 20));
    QString text = QString::fromLatin1(buffer.data(), int(written.ptr - buffer.data()));
    // Only fraction digits are trimmed: "100" with no decimals stays "100".
    if (text.contains(u'.') && !text.contains(u'e')) {
        // 1.50 loses one zero; 2.00 loses two and then its point. Text with an exponent is left
        // alone, because the last zero of 1.5e+30 belongs to the exponent.
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // With two decimals -0.001 is written "-0.00" and trimmed to "-0"; the sign of a zero is
    // dropped here.
    if (text == u"-0")
        text = QStringLiteral("0");
    // The separator is exchanged last, since the trimming above looks for a point.
    const QChar separator = decimalSeparatorOf(locale);
    if (separator != u'.')
        text.replace(u'.', separator);
    return text;
}

QString formatDecimal(const QWidget* context, double value, int decimals)
{
    // Without a locale numbers are written the English way, although lengths then fall back to
    // centimetres.
    return formatDecimal(interfaceLocaleOf(context).value_or(l10n::Locale{QStringLiteral("en"), {}, {}}), value,
                         decimals);
}

int64_t pointsToEmu(double points)
{
    return int64_t(std::round(points * 12700.0));
}

const std::vector<ThemeSwatch>& standardSwatches()
{
    static const std::vector<ThemeSwatch> swatches{
        {0xC00000, std::nullopt}, {0xFF0000, std::nullopt}, {0xFFC000, std::nullopt}, {0xFFFF00, std::nullopt},
        {0x92D050, std::nullopt}, {0x00B050, std::nullopt}, {0x00B0F0, std::nullopt}, {0x0070C0, std::nullopt},
        {0x002060, std::nullopt}, {0x7030A0, std::nullopt},
    };
    return swatches;
}

std::vector<ThemeSwatch> themeSwatchesOf(engine::EditorController& controller)
{
    // This order is the order of the palette, and it settles which role a pick gets when two theme
    // colours are equal.
    static constexpr std::array<ThemeColorRole, 10> kRoles{
        ThemeColorRole::background1, ThemeColorRole::text1,   ThemeColorRole::background2, ThemeColorRole::text2,
        ThemeColorRole::accent1,     ThemeColorRole::accent2, ThemeColorRole::accent3,     ThemeColorRole::accent4,
        ThemeColorRole::accent5,     ThemeColorRole::accent6,
    };
    std::vector<ThemeSwatch> swatches;
    const std::optional<QString> slideId = controller.slideId().value();
    const model::Presentation& presentation = controller.document().current();
    // An id that the current document no longer resolves to a slide is treated like no slide.
    if (slideId && presentation[*slideId]) {
        const model::Resolver resolver(presentation, controller.resolveCache());
        const model::ObjectResolution resolution = resolver.resolutionForSlide(*slideId);
        for (const ThemeColorRole role : kRoles)
            swatches.push_back({resolution.color(model::ThemeColor::make(role))->rgb, role});
    }
    const auto& standard = standardSwatches();
    swatches.insert(swatches.end(), standard.begin(), standard.end());
    return swatches;
}

std::vector<QColor> swatchColors(const std::vector<ThemeSwatch>& swatches)
{
    std::vector<QColor> colors;
    colors.reserve(swatches.size());
    // Swatches hold RGB only; the top byte is filled in so that each colour comes out opaque.
    for (const ThemeSwatch& swatch : swatches)
        colors.push_back(QColor::fromRgb(QRgb(0xFF000000u | uint32_t(swatch.color))));
    return colors;
}

QColor displayColorOf(const model::FixedColor& color)
{
    // std::clamp lets NaN through, and converting that to int is undefined, so NaN is turned into
    // fully transparent first.
    const double alpha = std::isnan(color.alpha) ? 0.0 : std::clamp(color.alpha, 0.0, 1.0);
    QColor display = QColor::fromRgb(QRgb(0xFF000000u | uint32_t(color.rgb)));
    display.setAlpha(int(std::round(alpha * 255.0)));
    return display;
}

model::Ref<model::ColorValue> colorValueOf(const QColor& color, const std::vector<ThemeSwatch>& swatches)
{
    // Each channel is rounded to 0 to 255 before packing: red 1, green 0.5 and blue 0 give
    // 0xFF8000. An alpha of 128/255 is kept as 0.502, which displayColorOf turns back into 128.
    const auto channel = [](double value) { return int64_t(std::round(std::clamp(value, 0.0, 1.0) * 255.0)); };
    const int64_t rgb = (channel(color.redF()) << 16) | (channel(color.greenF()) << 8) | channel(color.blueF());
    const double alpha = std::round(color.alphaF() * 1000.0) / 1000.0;
    return model::ColorValue::fromPicked(swatches, rgb, alpha);
}

} // namespace pellavo::desktop
