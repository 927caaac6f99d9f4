/*
 * Holds one HSV colour and keeps the field, strips, preview, entry fields and swatches showing it.
 * A colour edit in one of them calls set or setColor, which stores the colour, has rebuild push
 * new props to the children and then tells the owner. When the owner answers through setProps, the
 * colour is compared with the last report, so an echo does not replace the HSV value with one
 * converted from rounded RGB. Tiles are matched to the swatch list by index, so rebuildSwatches
 * has to run before rebuild whenever that list changes.
 */
#include "ux_kit/color/ux_color_picker.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_color_field.h"
#include "ux_kit/color/ux_hex_field.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_number_text.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr int kGapCp = 8;
constexpr int kFieldHeightCp = 150;
constexpr int kPreviewCp = 28;
constexpr int kSwatchCp = 20;
constexpr int kSwatchGapCp = 4;
constexpr int kEntryGapCp = 4;

double wrapHue(double degrees)
{
    // fmod keeps the sign, so -30 becomes 330, while 360 becomes 0.
    const double r = std::fmod(degrees, 360.0);
    return r < 0 ? r + 360 : r;
}

int percentOf(double fraction)
{
    // Rounds because products fall just short of whole numbers: 0.29 * 100 is slightly below 29 in
    // doubles and would be cut to 28.
    return static_cast<int>(std::round(fraction * 100));
}

// The current colour at 28 x 28, kept out of the spoken tree.
class Preview : public QWidget {
public:
    explicit Preview(QWidget* parent) : QWidget(parent) { setFixedSize(kPreviewCp, kPreviewCp); }
    void setColor(const OxColor& c)
    {
        if (c != m_color) {
            m_color = c;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintUxSwatch(p, QRectF(rect()), m_color, OxThemePalette::of(this), false);
    }

private:
    OxColor m_color;
};

// Swatches in rows that wrap, 4 px apart.
class SwatchArea : public QWidget {
public:
    explicit SwatchArea(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    // Borrowed pointers to child widgets in display order. rebuildSwatches deletes the old tiles
    // and must refill this list before place() runs again.
    std::vector<UxInteractive*> tiles;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override
    {
        if (tiles.empty()) {
            // Without this, zero rows would give a height of -4.
            return 0;
        }
        // n tiles need 24n - 4 px, so one gap is added before dividing: 240 px holds 244 / 24 =
        // 10. At least 1 keeps the division below valid in a very narrow area.
        const int perRow = std::max(1, (w + kSwatchGapCp) / (kSwatchCp + kSwatchGapCp));
        // Rounds up: 11 tiles at 10 per row make 2 rows, 44 px high with the gap.
        const int rows = (static_cast<int>(tiles.size()) + perRow - 1) / perRow;
        return rows * kSwatchCp + (rows - 1) * kSwatchGapCp;
    }
    [[nodiscard]] QSize sizeHint() const override { return {240, heightForWidth(240)}; }
    void place()
    {
        // Must be the same sum as in heightForWidth, or the fixed height would not match the rows
        // laid out here.
        const int perRow = std::max(1, (width() + kSwatchGapCp) / (kSwatchCp + kSwatchGapCp));
        for (int i = 0; i < static_cast<int>(tiles.size()); ++i) {
            tiles[i]->setGeometry((i % perRow) * (kSwatchCp + kSwatchGapCp), (i / perRow) * (kSwatchCp + kSwatchGapCp), kSwatchCp,
                                  kSwatchCp);
        }
        // Called from resizeEvent, this can cause one more resize. The width is unchanged then, so
        // the same height comes out and it settles.
        setFixedHeight(heightForWidth(width()));
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        place();
    }
};

} // namespace

void paintUxCheckerboard(QPainter& p, const QRectF& rect, const OxThemePalette& palette)
{
    p.fillRect(rect, palette.surface.toQColor());
    const QColor check = palette.foreground.withAlpha(palette.foreground.a * 0.12).toQColor();
    constexpr double cell = 4;
    // A cell starts inside the rectangle but may end outside: a width of 18 draws 5 columns, 20
    // px. The callers here set a clip first.
    for (int row = 0; row * cell < rect.height(); ++row) {
        for (int col = 0; col * cell < rect.width(); ++col) {
            if ((row + col) % 2 == 1) {
                p.fillRect(QRectF(rect.left() + col * cell, rect.top() + row * cell, cell, cell), check);
            }
        }
    }
}

void paintUxSwatch(QPainter& p, const QRectF& rect, const OxColor& color, const OxThemePalette& palette, bool highlighted)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, 4, 4);
    p.setClipPath(shape);
    // Lies under the colour, so it shows through as far as the colour is translucent and vanishes
    // under an opaque one.
    paintUxCheckerboard(p, rect, palette);
    p.fillRect(rect, color.toQColor());
    // The border is drawn unclipped, and its inset of half the pen width (1 for 2 px, 0.5 for 1
    // px) keeps the stroke inside the rectangle. The restore at the end brings back the caller's
    // clip.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    if (highlighted) {
        p.setPen(QPen(palette.foreground.toQColor(), 2));
        p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), 4, 4);
    } else {
        p.setPen(QPen((palette.highContrast ? palette.foreground : palette.border).toQColor(), 1));
        p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    p.restore();
}

QString UxColorPicker::swatchText(const OxColor& color)
{
    // Half-transparent orange reads "#FF8000 50%"; an opaque colour has no percentage.
    QString text = u'#' + uxColorHex(color);
    if (color.a < 1) {
        text += u' ' + QString::number(percentOf(color.a)) + u'%';
    }
    return text;
}

UxColorPicker::UxColorPicker(Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_hsv(uxHsvOf(m_props.color)), m_format(m_props.initialFormat)
{
    setObjectName(QStringLiteral("UxColorPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGapCp);

    // The children start with empty props and get their real ones from the rebuild at the end of
    // the constructor.
    m_field = new UxSaturationBrightness({}, this);
    m_field->setFixedHeight(kFieldHeightCp);
    column->addWidget(m_field);

    auto* stripRow = new QHBoxLayout;
    stripRow->setSpacing(kGapCp);
    auto* strips = new QVBoxLayout;
    strips->setSpacing(kGapCp);
    m_hue = new UxValueStrip({}, this);
    m_alpha = new UxValueStrip({}, this);
    m_hue->setFixedHeight(UxValueStrip::kHeight);
    m_alpha->setFixedHeight(UxValueStrip::kHeight);
    strips->addWidget(m_hue);
    strips->addWidget(m_alpha);
    stripRow->addLayout(strips, 1);
    m_preview = new Preview(this);
    stripRow->addWidget(m_preview, 0, Qt::AlignVCenter);
    column->addLayout(stripRow);

    m_formats = new UxSegmentedControl<UxColorFormat>({}, this);
    column->addWidget(m_formats);

    // The entries have a widget and layout of their own, so rebuildEntries can empty and refill
    // them without touching the rest of the column.
    m_entryRow = new QWidget(this);
    m_entryLayout = new QHBoxLayout(m_entryRow);
    m_entryLayout->setContentsMargins(0, 0, 0, 0);
    m_entryLayout->setSpacing(kEntryGapCp);
    column->addWidget(m_entryRow);

    m_swatchArea = new SwatchArea(this);
    column->addWidget(m_swatchArea);
    column->addStretch(1);

    // First the tiles, then rebuild, which marks the selected one among them.
    rebuildSwatches();
    rebuild();
}

UxColorPicker::~UxColorPicker() = default;

OxColor UxColorPicker::currentColor() const
{
    // Rounded to 8-bit channels, while m_hsv keeps the finer value and the hue of greys.
    return uxColorOf(m_hsv);
}

void UxColorPicker::setProps(Props props)
{
    // Both this comparison and the copy of the colour have to happen before props is moved from.
    const bool swatchesChanged = props.swatches != m_props.swatches;
    const OxColor color = props.color;
    m_props = std::move(props);
    // In the two empty branches m_hsv stays as it is. If the user moves the hue of a grey, the
    // owner sends back the same grey; converting it would put the hue back to 0.
    if (m_reported && color == *m_reported) {
        // The owner echoed the picker's own report.
    } else if (color == currentColor()) {
        // Already shown.
    } else {
        UxHsvColor next = uxHsvOf(color);
        // A grey or black from outside says nothing about hue, so the hue strip stays where it is
        // instead of jumping to red.
        if (next.saturation == 0 || next.value == 0) {
            next.hue = m_hsv.hue;
        }
        m_hsv = next;
        // Forgets the old report, so if the owner later returns to that colour it counts as a new
        // one and not as an echo.
        m_reported.reset();
    }
    if (swatchesChanged) {
        rebuildSwatches();
    }
    rebuild();
}

void UxColorPicker::set(const UxHsvColor& hsv)
{
    m_hsv = hsv;
    // The children are brought up to date before the owner is called, which also clears the
    // pending values of the field and strips.
    rebuild();
    const OxColor color = uxColorOf(hsv);
    // Must be set before the callback: an owner that calls setProps from inside onChanged is
    // recognised as an echo by it.
    m_reported = color;
    if (m_props.onChanged) {
        m_props.onChanged(color);
    }
}

void UxColorPicker::setColor(const OxColor& color, std::optional<double> keepHue)
{
    UxHsvColor hsv = uxHsvOf(color);
    if (hsv.saturation == 0 || hsv.value == 0) {
        // Without a hue to keep, the current one stays. The HSL hue entry passes its own: 200
        // typed at saturation 0 yields a grey whose converted hue is 0, and only keepHue preserves
        // the 200.
        hsv.hue = keepHue.value_or(m_hsv.hue);
    }
    set(hsv);
}

// Derives what each child shows from m_hsv, m_format and m_props. It does not call the owner
// itself, so setProps may use it freely.
void UxColorPicker::rebuild()
{
    const auto texts = desktopOxLocalizationsOf(this);
    const OxColor color = currentColor();

    m_field->setProps({
        .hsv = m_hsv,
        .enabled = true,
        .label = texts->colorPickerArea(),
        .valueText = texts->colorPickerAreaValue(percentOf(m_hsv.saturation), percentOf(m_hsv.value)),
        .onChanged = [this](const UxHsvColor& hsv) { set(hsv); },
        .onChangeStart = m_props.onChangeStart,
        .onChangeEnd = m_props.onChangeEnd,
    });
    // The strip works in 0..1 and the hue in degrees, so one key step of 1/360 is one degree.
    m_hue->setProps({
        .value = m_hsv.hue / 360,
        .enabled = true,
        .label = texts->colorPickerHue(),
        .valueText = [](double t) { return QString::number(static_cast<int>(std::round(t * 360))) + QChar(0x00B0); },
        .step = 1.0 / 360,
        .paintTrack =
            [](QPainter& p, const QRectF& r) {
                p.setRenderHint(QPainter::Antialiasing);
                QLinearGradient g(r.topLeft(), r.topRight());
                // Seven stops 60 degrees apart, red at both ends. Between neighbouring stops a
                // single channel changes, and it does so linearly, so a plain gradient shows the
                // true hues.
                for (int i = 0; i <= 6; ++i) {
                    g.setColorAt(i / 6.0, uxColorOf(UxHsvColor{1, i * 60.0, 1, 1}).toQColor());
                }
                p.setPen(Qt::NoPen);
                p.setBrush(g);
                p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
            },
        .onChanged =
            [this](double t) {
                UxHsvColor next = m_hsv;
                // The right end stays 360 and is not wrapped to 0, which would throw the thumb
                // back to the left end; both are the same red.
                next.hue = std::clamp(t * 360, 0.0, 360.0);
                set(next);
            },
        .onChangeStart = m_props.onChangeStart,
        .onChangeEnd = m_props.onChangeEnd,
    });
    // The strip gets its props even while hidden, so it is up to date when shown again.
    m_alpha->setVisible(m_props.showAlpha);
    m_alpha->setProps({
        .value = m_hsv.alpha,
        .enabled = true,
        .label = texts->colorPickerOpacity(),
        .valueText = [this](double t) { return uxPercentText(this, t); },
        .step = 0.01,
        .paintTrack =
            [this, color](QPainter& p, const QRectF& r) {
                p.setRenderHint(QPainter::Antialiasing);
                QPainterPath shape;
                shape.addRoundedRect(r, r.height() / 2, r.height() / 2);
                // Left in place on return; the strip restores the painter after this callback.
                p.setClipPath(shape);
                paintUxCheckerboard(p, r, OxThemePalette::of(this));
                QLinearGradient g(r.topLeft(), r.topRight());
                // Both ends are the current colour, so only the opacity changes along the track.
                // The captured copy stays right because a colour change runs rebuild again.
                g.setColorAt(0, color.withAlpha(0).toQColor());
                g.setColorAt(1, color.withAlpha(1).toQColor());
                p.fillRect(r, g);
            },
        .onChanged =
            [this](double t) {
                UxHsvColor next = m_hsv;
                next.alpha = std::clamp(t, 0.0, 1.0);
                set(next);
            },
        .onChangeStart = m_props.onChangeStart,
        .onChangeEnd = m_props.onChangeEnd,
    });
    static_cast<Preview*>(m_preview)->setColor(color);

    UxSegmentedControl<UxColorFormat>::Props formats;
    formats.segments = {{UxColorFormat::hex, QStringLiteral("HEX")},
                        {UxColorFormat::rgb, QStringLiteral("RGB")},
                        {UxColorFormat::hsl, QStringLiteral("HSL")},
                        {UxColorFormat::hsb, QStringLiteral("HSB")}};
    formats.selected = {m_format};
    formats.onChanged = [this](std::set<UxColorFormat> chosen) {
        // An empty set keeps the present format. A new one is the picker's own state: it changes
        // the entry fields and is not reported to the owner.
        if (!chosen.empty() && *chosen.begin() != m_format) {
            m_format = *chosen.begin();
            rebuild();
        }
    };
    formats.expanded = true;
    formats.label = texts->colorPickerFormat();
    m_formats->setProps(std::move(formats));

    rebuildEntries();

    // Tile i stands for swatch i, so both lists need the same length and order.
    for (int i = 0; i < static_cast<int>(m_swatchTiles.size()); ++i) {
        auto* tile = m_swatchTiles[i];
        const OxColor swatch = m_props.swatches[i];
        // Starts from the tile's existing props so that its painter, press handler and label from
        // rebuildSwatches survive; only the selection changes.
        auto props = tile->props();
        props.selected = swatch.toArgb() == color.toArgb();
        tile->setProps(std::move(props));
    }
}

void UxColorPicker::rebuildEntries()
{
    const auto texts = desktopOxLocalizationsOf(this);
    // Entry fields are replaced only when their kind or number changes. An edit in one of them
    // leads back here while its callback is still running, so replacing them each time would
    // delete the very field in use.
    if (m_entriesFormat != m_format || m_entriesAlpha != m_props.showAlpha) {
        // Another format: other entries.
        while (auto* item = m_entryLayout->takeAt(0)) {
            // takeAt hands over the layout item alone; the widget it refers to has to be deleted
            // separately.
            delete item->widget();
            delete item;
        }
        // Clears the pointers to the widgets just deleted before new ones are stored.
        m_hex = nullptr;
        m_numbers.clear();
        // Hex has a text field and no number fields, the other formats have three, and alpha adds
        // one: RGB with alpha makes four.
        const int count = m_format == UxColorFormat::hex ? 0 : 3;
        if (m_format == UxColorFormat::hex) {
            m_hex = new UxHexField({}, m_entryRow);
            m_entryLayout->addWidget(m_hex, 2);
        }
        for (int i = 0; i < count + (m_props.showAlpha ? 1 : 0); ++i) {
            auto* field = new UxNumberField({}, m_entryRow);
            field->setMinimumWidth(40);
            m_entryLayout->addWidget(field, 1);
            // The order here must match the order in which props are pushed below, as they are
            // paired by index.
            m_numbers.push_back(field);
        }
        m_entriesFormat = m_format;
        m_entriesAlpha = m_props.showAlpha;
    }
    const OxColor color = currentColor();
    // Entries count in display units from 0 to 255, 360 or 100, and the callbacks turn these back
    // into the model's ranges.
    auto entry = [](std::optional<QString> label, std::optional<QString> unit, double max, double value,
                    QString semanticLabel, std::function<void(double)> onChanged) {
        UxNumberField::Props p;
        p.value = value;
        p.onChanged = std::move(onChanged);
        p.label = std::move(label);
        p.unit = std::move(unit);
        p.min = 0;
        p.max = max;
        p.step = 1;
        p.largeStep = 10;
        p.fineStep = 0.1;
        p.decimals = 0;
        p.semanticLabel = std::move(semanticLabel);
        return p;
    };
    auto letter = [](const char* l) { return std::optional<QString>(QString::fromLatin1(l)); };
    std::vector<UxNumberField::Props> props;
    switch (m_format) {
    case UxColorFormat::hex:
        // An alpha typed as the last two of eight digits counts only while alpha is shown;
        // otherwise the current alpha is kept, so a hidden value cannot change unnoticed.
        m_hex->setProps({
            .color = color,
            .enabled = true,
            .label = texts->colorPickerHex(),
            .errorText = texts->invalidValue(),
            .onSubmitted =
                [this](const OxColor& c) { setColor(c.withAlpha(m_props.showAlpha ? c.a : m_hsv.alpha)); },
        });
        break;
    case UxColorFormat::rgb: {
        auto channel = [this](int which) {
            return [this, which](double n) {
                // Read when the edit happens, not when the props were built, so the other two
                // channels are the current ones. An entry of 128 becomes 128 / 255, which survives
                // the 8-bit rounding exactly.
                OxColor c = currentColor();
                (which == 0 ? c.r : which == 1 ? c.g : c.b) = n / 255;
                setColor(c);
            };
        };
        props.push_back(entry(letter("R"), {}, 255, uxChannel8(color.r), texts->colorPickerRed(), channel(0)));
        props.push_back(entry(letter("G"), {}, 255, uxChannel8(color.g), texts->colorPickerGreen(), channel(1)));
        props.push_back(entry(letter("B"), {}, 255, uxChannel8(color.b), texts->colorPickerBlue(), channel(2)));
        break;
    }
    case UxColorFormat::hsl: {
        const UxHslColor hsl = uxHslOf(color);
        // Shows the kept hue of m_hsv, because hsl.hue is 0 for greys.
        props.push_back(entry(letter("H"), {}, 360, std::round(m_hsv.hue), texts->colorPickerHue(), [this](double n) {
            UxHslColor next = uxHslOf(currentColor());
            next.hue = wrapHue(n);
            setColor(uxColorOf(next), next.hue);
        }));
        props.push_back(entry(letter("S"), {}, 100, percentOf(hsl.saturation), texts->saturationLabel(), [this](double n) {
            UxHslColor next = uxHslOf(currentColor());
            // Replaces the hue lost in a grey by the kept one: with hue 200, raising saturation
            // from 0 to 50 gives a blue and not a red.
            next.hue = m_hsv.hue;
            next.saturation = n / 100;
            setColor(uxColorOf(next), m_hsv.hue);
        }));
        props.push_back(entry(letter("L"), {}, 100, percentOf(hsl.lightness), texts->colorPickerLightness(), [this](double n) {
            UxHslColor next = uxHslOf(currentColor());
            next.hue = m_hsv.hue;
            next.lightness = n / 100;
            // At lightness 0 or 100 the colour is black or white; passing the hue keeps it for the
            // way back, while the saturation is lost.
            setColor(uxColorOf(next), m_hsv.hue);
        }));
        break;
    }
    case UxColorFormat::hsb:
        // These entries edit m_hsv directly with no detour through RGB, so saturation as well as
        // hue survives a brightness of 0.
        props.push_back(entry(letter("H"), {}, 360, std::round(m_hsv.hue), texts->colorPickerHue(), [this](double n) {
            UxHsvColor next = m_hsv;
            next.hue = wrapHue(n);
            set(next);
        }));
        props.push_back(entry(letter("S"), {}, 100, percentOf(m_hsv.saturation), texts->saturationLabel(), [this](double n) {
            UxHsvColor next = m_hsv;
            next.saturation = n / 100;
            set(next);
        }));
        props.push_back(entry(letter("B"), {}, 100, percentOf(m_hsv.value), texts->colorPickerBrightness(), [this](double n) {
            UxHsvColor next = m_hsv;
            next.value = n / 100;
            set(next);
        }));
        break;
    }
    // Pushed last in each format, matching the last number field created. In hex format it is the
    // only one.
    if (m_props.showAlpha) {
        props.push_back(entry({}, QStringLiteral("%"), 100, percentOf(m_hsv.alpha), texts->colorPickerOpacity(), [this](double n) {
            UxHsvColor next = m_hsv;
            next.alpha = n / 100;
            set(next);
        }));
    }
    for (size_t i = 0; i < props.size() && i < m_numbers.size(); ++i) {
        m_numbers[i]->setProps(std::move(props[i]));
    }
}

void UxColorPicker::rebuildSwatches()
{
    auto* area = static_cast<SwatchArea*>(m_swatchArea);
    for (auto* tile : m_swatchTiles) {
        delete tile;
    }
    m_swatchTiles.clear();
    for (const OxColor& swatch : m_props.swatches) {
        auto* tile = new UxInteractive(area);
        UxInteractive::Props p;
        // The swatch is captured by value, so painting does not depend on m_props. Hovering gives
        // the same thick border as being selected.
        p.paint = [this, swatch](QPainter& painter, const UxInteractive& s, UxStates states) {
            paintUxSwatch(painter, QRectF(s.rect()), swatch, OxThemePalette::of(this), states.selected || states.hovered);
            if (states.focused) {
                paintUxFocusRing(painter, QRectF(s.rect()), uxFocusRingDecoration(this, 4));
            }
        };
        // Takes over the swatch's alpha too; a grey swatch leaves the current hue in place.
        p.onPressed = [this, swatch] { setColor(swatch); };
        p.focusOnTap = false;
        p.semanticLabel = swatchText(swatch);
        tile->setProps(std::move(p));
        tile->setAccessibleName(swatchText(swatch));
        // The last argument keeps the text out of the accessible description, since the tile
        // already carries it as its name.
        new UxTooltip(tile, swatchText(swatch), std::nullopt, true);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
        m_swatchTiles.push_back(tile);
    }
    area->tiles = m_swatchTiles;
    area->setAccessibleName(desktopOxLocalizationsOf(this)->colorPickerSwatches());
    // Hidden when empty, so the column layout reserves neither room nor spacing for it.
    area->setVisible(!m_swatchTiles.empty());
    // Needed because the number of tiles can change while the width does not, and then no resize
    // event would lay them out.
    area->place();
}

} // namespace pellavo::ux
