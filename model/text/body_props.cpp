/*
 * Fills the gaps of one set of frame properties from another and gives sets their hash and text.
 * Sets are shared, so inheriting works on a copy and hands back the original when nothing was
 * filled in. A new field must be added to the emptiness test, the inheriting and the hash by hand;
 * only equality picks it up by itself.
 */
#include "model/text/body_props.h"

#include "model/base/hash.h"
#include "model/text/property_fields.h"

#include <QStringList>

namespace pellavo::model {

using namespace textfields;

const Ref<BodyProps>& BodyProps::empty()
{
    static const Ref<BodyProps> value = makeRef<BodyProps>();
    return value;
}

bool BodyProps::isEmpty() const
{
    // Tests presence, not value: a wrap of false or an inset of 0 counts as set.
    return !(anchor || insetLeft || insetTop || insetRight || insetBottom || wrap || autofit || columns
             || columnSpacing || vertical);
}

Ref<BodyProps> BodyProps::inherit(const Ref<BodyProps>& props, const BodyProps& fallback)
{
    if (fallback.isEmpty())
        return props;
    BodyProps out = *props;
    bool changed = false;
    // The |= runs each call whatever came before; a short-circuiting || would stop filling after
    // the first change.
    changed |= fillUnset(out.anchor, fallback.anchor);
    changed |= fillUnset(out.insetLeft, fallback.insetLeft);
    changed |= fillUnset(out.insetTop, fallback.insetTop);
    changed |= fillUnset(out.insetRight, fallback.insetRight);
    changed |= fillUnset(out.insetBottom, fallback.insetBottom);
    changed |= fillUnset(out.wrap, fallback.wrap);
    changed |= fillUnset(out.autofit, fallback.autofit);
    changed |= fillUnset(out.columns, fallback.columns);
    changed |= fillUnset(out.columnSpacing, fallback.columnSpacing);
    changed |= fillUnset(out.vertical, fallback.vertical);
    return changed ? makeRef<BodyProps>(std::move(out)) : props;
}

size_t BodyProps::hash() const
{
    return hashAll(anchor, insetLeft, insetTop, insetRight, insetBottom, wrap, autofit, columns, columnSpacing,
                   vertical);
}

QString BodyProps::toString() const
{
    QStringList parts;
    if (anchor)
        parts << valueName(*anchor);
    if (wrap)
        parts << QStringLiteral("wrap=") + boolText(*wrap);
    if (autofit)
        parts << autofit->toString();
    return QStringLiteral("BodyProps(") + parts.join(QStringLiteral(", ")) + u')';
}

} // namespace pellavo::model
