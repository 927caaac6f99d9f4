/*
 * Combines, rewrites, compares and prints the look of an object without altering an existing
 * AppearanceProps. The static operations hand back a Ref that already exists when nothing has to
 * change; otherwise they fill a local copy and wrap it in a new Ref. Pointer comparison decides
 * between the two, so an untouched look keeps its address. A null stroke counts as the shared
 * empty stroke throughout.
 */
#include "model/style/appearance_props.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

namespace pellavo::model {

namespace {

// Makes a null stroke and the empty stroke the same look for isEmpty, equality, hash and text. The
// reference may point into the argument, so it must not outlive it.
const StrokeProps& strokeOf(const AppearanceProps& a)
{
    return a.stroke ? *a.stroke : *StrokeProps::empty();
}

} // namespace

const Ref<AppearanceProps>& AppearanceProps::empty()
{
    // Built on the first call and the same pointer from then on, which lets inherit recognise it
    // without looking at the fields.
    static const Ref<AppearanceProps> appearance = makeRef<AppearanceProps>();
    return appearance;
}

bool AppearanceProps::isEmpty() const
{
    return !fill && !shadow && !opacity && !cornerRadius && strokeOf(*this).isEmpty();
}

Ref<AppearanceProps> AppearanceProps::inherit(const Ref<AppearanceProps>& appearance,
                                              const Ref<AppearanceProps>& fallback)
{
    // isEmpty also catches a separately built fallback that sets nothing. With both arguments null
    // the shared empty appearance comes back, never null.
    if (!fallback || fallback == empty() || fallback->isEmpty())
        return appearance ? appearance : empty();
    if (!appearance)
        return fallback;
    const AppearanceProps& a = *appearance;
    const AppearanceProps& b = *fallback;
    AppearanceProps out;
    out.fill = a.fill ? a.fill : b.fill;
    out.stroke = StrokeProps::inherit(a.stroke ? a.stroke : StrokeProps::empty(), b.stroke);
    out.shadow = a.shadow ? a.shadow : b.shadow;
    // Tests whether a value is present, not its number: an opacity of 0.0 over a fallback of 0.5
    // stays 0.0, and a corner radius of 0 likewise wins.
    out.opacity = a.opacity ? a.opacity : b.opacity;
    out.cornerRadius = a.cornerRadius ? a.cornerRadius : b.cornerRadius;
    return makeRef<AppearanceProps>(std::move(out));
}

QStringList AppearanceProps::mediaIds() const
{
    QStringList ids;
    if (fill)
        ids << fill->mediaIds();
    ids << strokeOf(*this).mediaIds();
    return ids;
}

Ref<AppearanceProps> AppearanceProps::withMediaIds(const Ref<AppearanceProps>& appearance, const MediaIdMap& mapId)
{
    if (!appearance)
        return appearance;
    Ref<Fill> fill = Fill::withMediaId(appearance->fill, mapId);
    Ref<StrokeProps> stroke = StrokeProps::withMediaIds(appearance->stroke, mapId);
    if (fill == appearance->fill && stroke == appearance->stroke)
        return appearance;
    AppearanceProps copy = *appearance;
    copy.fill = std::move(fill);
    copy.stroke = stroke ? std::move(stroke) : StrokeProps::empty();
    return makeRef<AppearanceProps>(std::move(copy));
}

Ref<AppearanceProps> AppearanceProps::withFixedColors(const Ref<AppearanceProps>& appearance,
                                                      const ThemeColors& colors, const ColorMap& map)
{
    if (!appearance)
        return appearance;
    const Ref<StrokeProps>& oldStroke = appearance->stroke ? appearance->stroke : StrokeProps::empty();
    Ref<Fill> fill = Fill::withFixedColors(appearance->fill, colors, map);
    Ref<Fill> strokeFill = Fill::withFixedColors(oldStroke->fill, colors, map);
    Ref<OuterShadow> shadow = OuterShadow::withFixedColors(appearance->shadow, colors, map);
    if (fill == appearance->fill && strokeFill == oldStroke->fill && shadow == appearance->shadow)
        return appearance;

    AppearanceProps copy = *appearance;
    copy.fill = std::move(fill);
    copy.shadow = std::move(shadow);
    // Turns a null stroke into the empty one, so the copy holds a stroke even when the line's fill
    // did not change.
    copy.stroke = oldStroke;
    // Only the line's fill changes; width, dash, caps, joins, ends and alignment stay.
    if (strokeFill != oldStroke->fill) {
        StrokeProps stroke = *oldStroke;
        stroke.fill = std::move(strokeFill);
        copy.stroke = makeRef<StrokeProps>(std::move(stroke));
    }
    return makeRef<AppearanceProps>(std::move(copy));
}

bool AppearanceProps::operator==(const AppearanceProps& o) const
{
    return fillEquals(fill, o.fill) && strokeOf(*this) == strokeOf(o) && refEquals(shadow, o.shadow)
        && opacity == o.opacity && cornerRadius == o.cornerRadius;
}

size_t AppearanceProps::hash() const
{
    // Reads the stroke through strokeOf as operator== does; looks that differ only in null versus
    // empty stroke are equal and must hash alike.
    return hashAll(fill, strokeOf(*this), shadow, opacity, cornerRadius);
}

QString AppearanceProps::toString() const
{
    QStringList parts;
    if (fill)
        parts << fill->toString();
    if (!strokeOf(*this).isEmpty())
        parts << strokeOf(*this).toString();
    if (shadow)
        parts << shadow->toString();
    if (opacity)
        parts << QStringLiteral("opacity=") + doubleText(*opacity);
    if (cornerRadius)
        parts << QStringLiteral("r=") + intText(*cornerRadius);
    return QStringLiteral("AppearanceProps(") + parts.join(QStringLiteral(", ")) + u')';
}

} // namespace pellavo::model
