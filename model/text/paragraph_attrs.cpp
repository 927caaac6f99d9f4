/*
 * Copies, compares, hashes and prints the attributes of a paragraph; changes yield a new shared
 * value and leave the old one as it was.
 */
#include "model/text/paragraph_attrs.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

const Ref<ParagraphAttrs>& ParagraphAttrs::defaults()
{
    static const Ref<ParagraphAttrs> value = makeRef<ParagraphAttrs>();
    return value;
}

Ref<ParagraphAttrs> ParagraphAttrs::copyWith(const Changes& changes) const
{
    ParagraphAttrs out = *this;
    // Presence decides, so a key of 0 is a real change and clears the key, while an unset one
    // keeps it.
    if (changes.key)
        out.key = *changes.key;
    if (changes.level)
        out.level = *changes.level;
    // Null means keep, so properties are cleared by passing the shared empty set.
    if (changes.props)
        out.props = changes.props;
    if (changes.runDefaults)
        out.runDefaults = changes.runDefaults;
    return makeRef<ParagraphAttrs>(std::move(out));
}

bool ParagraphAttrs::operator==(const ParagraphAttrs& o) const
{
    return level == o.level && key == o.key && styleId == o.styleId && refEquals(props, o.props)
        && refEquals(runDefaults, o.runDefaults);
}

size_t ParagraphAttrs::hash() const
{
    return hashAll(level, props, runDefaults, styleId, key, extras());
}

QString ParagraphAttrs::toString() const
{
    return QStringLiteral("ParagraphAttrs(nível ") + intText(level) + QStringLiteral(", chave ") + intText(key)
        + QStringLiteral(", ") + props->toString() + u')';
}

} // namespace pellavo::model
