/*
 * Derives run property sets from one another by copying a set, changing the copy and wrapping it
 * in a new Ref; when a check finds nothing to do, an existing Ref goes back instead. Filling gaps
 * from a fallback and laying overrides on top walk the same field list and differ only in the
 * helper applied to each pair. Link, field and extras stay out of that list and have their own
 * replacing operations. Equality, hash and text form work field by field, so a new property has to
 * be added in several places.
 */
#include "model/text/run_props.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/style/color_math.h"
#include "model/text/property_fields.h"

#include <QStringList>

namespace pellavo::model {

using namespace textfields;

const Ref<RunProps>& RunProps::empty()
{
    static const Ref<RunProps> value = makeRef<RunProps>();
    return value;
}

// Tests whether fields are engaged, not their values, so bold=false or size=0 counts as set. The
// list has to match forEachInheritable: a field missing here would let inherit and merge return
// early and drop it.
bool RunProps::hasInheritableFields() const
{
    return latinFont || eastAsianFont || complexFont || size || bold || italic || underline || strike || color
        || baseline || lang || kerning || letterSpacing || caps;
}

bool RunProps::isEmpty() const
{
    return !hasInheritableFields() && !link && !field && extras.isEmpty();
}

namespace {

// Calls f(receiverField, otherField) for every inheritable field.
template <class F>
void forEachInheritable(RunProps& a, const RunProps& b, F&& f)
{
    f(a.latinFont, b.latinFont);
    f(a.eastAsianFont, b.eastAsianFont);
    f(a.complexFont, b.complexFont);
    f(a.size, b.size);
    f(a.bold, b.bold);
    f(a.italic, b.italic);
    f(a.underline, b.underline);
    f(a.strike, b.strike);
    f(a.color, b.color);
    f(a.baseline, b.baseline);
    f(a.lang, b.lang);
    f(a.kerning, b.kerning);
    f(a.letterSpacing, b.letterSpacing);
    f(a.caps, b.caps);
}

} // namespace

// Example: with size=1800 over a fallback of size=2400 and bold=true, the result keeps 1800 and
// gains bold=true. Since set fields win, a cascade has to apply its nearest level first.
Ref<RunProps> RunProps::inherit(const Ref<RunProps>& props, const RunProps& fallback)
{
    if (!fallback.hasInheritableFields())
        return props;
    RunProps out = *props;
    bool changed = false;
    // fillUnset stands on the right of |=, which does not short-circuit, so the remaining fields
    // are still filled after the first change.
    forEachInheritable(out, fallback, [&](auto& mine, const auto& theirs) { changed |= fillUnset(mine, theirs); });
    return changed ? makeRef<RunProps>(std::move(out)) : props;
}

// The mirror of inherit: size=1800 under an override of size=2400 becomes 2400. Colours compare by
// value in overrideWith, so an equal colour held in another object does not count as a change.
Ref<RunProps> RunProps::merge(const Ref<RunProps>& props, const RunProps& overrides)
{
    if (!overrides.hasInheritableFields())
        return props;
    RunProps out = *props;
    bool changed = false;
    forEachInheritable(out, overrides, [&](auto& mine, const auto& theirs) { changed |= overrideWith(mine, theirs); });
    return changed ? makeRef<RunProps>(std::move(out)) : props;
}

Ref<RunProps> RunProps::fromOverrides(const Ref<RunProps>& overrides)
{
    if (!overrides->link && !overrides->field && overrides->extras.isEmpty())
        return overrides->hasInheritableFields() ? overrides : empty();
    // Starting from empty() leaves the three run-owned fields behind, because merge does not visit
    // them. Overrides holding nothing else therefore yield the shared empty set.
    return merge(empty(), *overrides);
}

Ref<RunProps> RunProps::clearFormatting(const Ref<RunProps>& props)
{
    if (!props->hasInheritableFields())
        return props;
    // Built up from a blank set, so a newly added field is cleared unless it is copied here. With
    // no link, field or extras to keep, the result equals empty() but is a separate object; test
    // it with isEmpty(), not by pointer.
    RunProps out;
    out.link = props->link;
    out.field = props->field;
    out.extras = props->extras;
    return makeRef<RunProps>(std::move(out));
}

Ref<RunProps> RunProps::withField(const Ref<RunProps>& props, std::optional<FieldKind> field)
{
    if (props->field == field)
        return props;
    RunProps out = *props;
    out.field = field;
    return makeRef<RunProps>(std::move(out));
}

Ref<RunProps> RunProps::withLink(const Ref<RunProps>& props, std::optional<LinkAction> link)
{
    if (props->link == link)
        return props;
    RunProps out = *props;
    out.link = std::move(link);
    return makeRef<RunProps>(std::move(out));
}

// Makes one copy for both replacements, where withField followed by withLink could allocate twice.
Ref<RunProps> RunProps::withFieldAndLink(const Ref<RunProps>& props, std::optional<FieldKind> field,
                                         std::optional<LinkAction> link)
{
    if (props->field == field && props->link == link)
        return props;
    RunProps out = *props;
    out.field = field;
    out.link = std::move(link);
    return makeRef<RunProps>(std::move(out));
}

Ref<RunProps> RunProps::withExtras(const Ref<RunProps>& props, const Extras& extras)
{
    if (props->extras.sameAs(extras))
        return props;
    RunProps out = *props;
    out.extras = extras;
    return makeRef<RunProps>(std::move(out));
}

Ref<RunProps> RunProps::withFixedColors(const Ref<RunProps>& props, const ThemeColors& colors, const ColorMap& map)
{
    // The null test has to come first, as an unset colour is a null Ref. Past this point a new set
    // is made without comparing the settled colour to the old one.
    if (!props->color || props->color->isFixed())
        return props;
    RunProps out = *props;
    out.color = ColorMath::settle(props->color, colors, map);
    return makeRef<RunProps>(std::move(out));
}

bool RunProps::operator==(const RunProps& o) const
{
    if (this == &o)
        return true;
    // The colour is a shared pointer, so == on it would compare addresses; colorEquals is used
    // instead.
    return latinFont == o.latinFont && eastAsianFont == o.eastAsianFont && complexFont == o.complexFont
        && size == o.size && bold == o.bold && italic == o.italic && underline == o.underline
        && strike == o.strike && colorEquals(color, o.color) && baseline == o.baseline && lang == o.lang
        && link == o.link && field == o.field && extras == o.extras && kerning == o.kerning
        && letterSpacing == o.letterSpacing && caps == o.caps;
}

// Covers the same seventeen fields as operator==. A field hashed here but left out of the
// comparison would let equal sets hash apart.
size_t RunProps::hash() const
{
    return hashAll(latinFont, eastAsianFont, complexFont, size, bold, italic, underline, strike, color, baseline,
                   lang, link, field, extras, kerning, letterSpacing, caps);
}

QString RunProps::toString() const
{
    // A set but false flag is printed too, as in "RunProps(bold=false, italic=true)". The East
    // Asian and complex fonts, the language and the extras are left out, so unequal sets can print
    // alike.
    QStringList parts;
    if (latinFont)
        parts << latinFont->toString();
    if (size)
        parts << QStringLiteral("size=") + intText(*size);
    if (bold)
        parts << QStringLiteral("bold=") + boolText(*bold);
    if (italic)
        parts << QStringLiteral("italic=") + boolText(*italic);
    if (underline)
        parts << valueName(*underline);
    if (strike)
        parts << valueName(*strike);
    if (color)
        parts << color->toString();
    if (baseline)
        parts << QStringLiteral("baseline=") + intText(*baseline);
    if (link)
        parts << link->toString();
    if (field)
        parts << valueName(*field);
    if (kerning)
        parts << QStringLiteral("kerning=") + intText(*kerning);
    if (letterSpacing)
        parts << QStringLiteral("letterSpacing=") + intText(*letterSpacing);
    if (caps)
        parts << valueName(*caps);
    return QStringLiteral("RunProps(") + parts.join(QStringLiteral(", ")) + u')';
}

} // namespace pellavo::model
