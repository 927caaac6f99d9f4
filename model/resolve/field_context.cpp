/*
 * Hashes a slide's field values and turns a field kind into its plain text, using no locale.
 */
#include "model/resolve/field_context.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

size_t FieldContext::hash() const
{
    return hashAll(number, footer);
}

QString FieldContext::plain(FieldKind kind, const FieldContext& context)
{
    switch (kind) {
    case FieldKind::slideNumber: return intText(context.number);
    case FieldKind::dateTime: return context.footer.fixedDate.value_or(QString());
    case FieldKind::footer: return context.footer.footerText;
    }
    // Reached when kind matches none of the cases; the text is then empty.
    return {};
}

} // namespace pellavo::model
