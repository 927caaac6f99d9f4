#include "model/theme/theme_font_spec.h"

#include "model/base/hash.h"

namespace pellavo::model {

size_t ThemeFontSpec::hash() const
{
    return hashAll(latin, eastAsian, complexScript);
}

QString ThemeFontSpec::toString() const
{
    return QStringLiteral("ThemeFontSpec(") + latin + u')';
}

} // namespace pellavo::model
