/*
 * Builds number fields by translating a props struct into the kit field's own props. The length
 * field divides the value and bounds by the EMU per unit on the way in and multiplies what the
 * field reports by it on the way out, so its callers deal in EMU; the points field passes numbers
 * through unscaled. When there is no single value, both add a second handler for changes reported
 * while mixed.
 */
#include "desktop/features/properties/property_fields.h"

#include "desktop/features/properties/property_units.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "ux_kit/values/ux_number_field.h"

namespace pellavo::desktop {

namespace {

// A committed value goes out as is; a change reported while mixed is resolved
// against 0, never summed with each object's own value.
std::function<void(const ux::UxNumberChange&)> resolvedAgainstZero(std::function<void(double)> report, double scale)
{
    // In centimetres the scale is 360000, so "+1" resolves to 1 and 360000 EMU is reported.
    return [report = std::move(report), scale](const ux::UxNumberChange& change) {
        report(change.apply(0) * scale);
    };
}

} // namespace

ux::UxNumberField* makeLengthField(const LengthFieldProps& props, QWidget* context, const LengthUnit* unit)
{
    // The unit is copied while the field is built, so a later change of locale shows only in a
    // field built anew.
    const LengthUnit shown = unit ? *unit : LengthUnit::of(context);
    const double per = double(shown.emuPerUnit);
    const auto t = appTextsOf(context);
    ux::UxNumberField::Props field;
    if (props.value)
        field.value = *props.value / per;
    if (props.onChanged) {
        field.onChanged = [report = props.onChanged, per](double units) { report(units * per); };
        if (!props.value)
            field.onNumberChange = resolvedAgainstZero(props.onChanged, per);
    }
    field.onScrubStart = props.onScrubStart;
    field.onScrubEnd = props.onScrubEnd;
    field.unit = shown.inches ? t->unitInches() : t->unitCentimeters();
    if (props.min)
        field.min = *props.min / per;
    if (props.max)
        field.max = *props.max / per;
    // Steps count in the shown unit, not in EMU: 0.1 is 36000 EMU in centimetres and 91440 in
    // inches.
    field.step = 0.1;
    field.largeStep = 1;
    field.fineStep = 0.01;
    field.decimals = 2;
    field.semanticLabel = props.semanticLabel;
    return new ux::UxNumberField(std::move(field), context);
}

ux::UxNumberField* makePointsField(const PointsFieldProps& props, QWidget* context)
{
    ux::UxNumberField::Props field;
    field.value = props.value;
    if (props.onChanged) {
        field.onChanged = props.onChanged;
        if (!props.value)
            field.onNumberChange = resolvedAgainstZero(props.onChanged, 1);
    }
    field.onScrubStart = props.onScrubStart;
    field.onScrubEnd = props.onScrubEnd;
    field.unit = appTextsOf(context)->pointsUnit();
    field.min = 0;
    field.max = props.max;
    field.step = 0.5;
    field.largeStep = 5;
    field.fineStep = 0.25;
    field.decimals = 2;
    field.semanticLabel = props.semanticLabel;
    return new ux::UxNumberField(std::move(field), context);
}

} // namespace pellavo::desktop
