// Chart resolution: the colours and font a chart takes from its slide's theme.
//
// A ChartModel leaves most colours open: a series without a colour of its own takes
// the default colour of its index (the six accents, then the same six lighter or
// darker), and text, grid and axis lines follow the theme's text colour. Resolution
// settles all of them to fixed colours once, so that layout never sees a theme.
#pragma once

#include "model/base/ref.h"
#include "model/resolve/object_resolution.h"
#include "model/resolve/resolved_chart.h"
#include "model/resolve/resolved_object.h"

#include <QString>

namespace pellavo::model {

class SlideObject;

class ChartResolution {
public:
    // The default colour of series (or data point) index i: accent1..accent6 by
    // i mod 6, lightened or darkened by (i div 6) mod 6, so 36 distinct colours.
    // Negative indices count as 0.
    [[nodiscard]] static Ref<ThemeColor> defaultColor(int64_t index);

    // The resolved chart of a chart object in context; empty content for any other
    // object. The font family is the theme's body Latin typeface ("Liberation Sans"
    // without a theme). Throws ModelLimitException for a model beyond the chart
    // limits, as resolveModel does.
    [[nodiscard]] static ResolvedContent resolve(const ObjectResolution& context, const SlideObject& object);

    // Settles every colour of model through color (which must not return null for a
    // non-null colour). Throws ModelLimitException when the model exceeds the chart
    // limits: one colour is made per data point, and a model that no reader or
    // editor would have accepted must not make the resolver allocate without bound.
    [[nodiscard]] static ResolvedChart resolveModel(const Ref<ChartModel>& model, const ColorFunction& color,
                                                    const QString& fontFamily);

    // The family used when there is no theme.
    [[nodiscard]] static QString fallbackFontFamily() { return QStringLiteral("Liberation Sans"); }
};

} // namespace pellavo::model
