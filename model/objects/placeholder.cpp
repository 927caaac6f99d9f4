/*
 * Groups placeholder roles into families and uses them to choose a text style and to pair a link
 * with one of several candidates. Outside the body family, the first candidate of the same family
 * is enough; within it, matchIndex compares the index before the role, while matchRole ignores the
 * index.
 */
#include "model/objects/placeholder.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

PlaceholderFamily placeholderFamilyOf(PlaceholderRole role)
{
    switch (role) {
    case PlaceholderRole::title:
    case PlaceholderRole::centeredTitle:
        return PlaceholderFamily::title;
    case PlaceholderRole::subtitle:
    case PlaceholderRole::body:
    case PlaceholderRole::picture:
    case PlaceholderRole::table:
    case PlaceholderRole::chart:
    case PlaceholderRole::media:
    case PlaceholderRole::object:
        return PlaceholderFamily::body;
    case PlaceholderRole::footer:
        return PlaceholderFamily::footer;
    case PlaceholderRole::date:
        return PlaceholderFamily::date;
    case PlaceholderRole::slideNumber:
        return PlaceholderFamily::slideNumber;
    }
    // Reached only by a value that none of the cases names.
    return PlaceholderFamily::body;
}

QString placeholderFamilyName(PlaceholderFamily family)
{
    // Indexed by the enumerator's value, so the names must stay in the enum's order. A new
    // enumerator needs its entry at the same place, or the lookup gives a wrong name or reads past
    // the end.
    static const char* const names[] = {"title", "body", "footer", "date", "slideNumber"};
    return QString::fromLatin1(names[static_cast<int>(family)]);
}

QString placeholderRoleName(PlaceholderRole role)
{
    // Must follow the order of PlaceholderRole, one entry per role; toString and
    // PlaceholderLink::toString take their text from here as well.
    static const char* const names[] = {"title", "centeredTitle", "subtitle", "body",   "picture", "table",
                                        "chart", "media",         "object",   "footer", "date",    "slideNumber"};
    return QString::fromLatin1(names[static_cast<int>(role)]);
}

QString textStyleRoleName(TextStyleRole role)
{
    // Must follow the order of TextStyleRole in the same way.
    static const char* const names[] = {"title", "subtitle", "body", "notes", "other"};
    return QString::fromLatin1(names[static_cast<int>(role)]);
}

QString toString(PlaceholderFamily family)
{
    return QStringLiteral("PlaceholderFamily.") + placeholderFamilyName(family);
}

QString toString(PlaceholderRole role)
{
    return QStringLiteral("PlaceholderRole.") + placeholderRoleName(role);
}

QString toString(TextStyleRole role)
{
    return QStringLiteral("TextStyleRole.") + textStyleRoleName(role);
}

size_t PlaceholderLink::hash() const
{
    return hashAll(role, index);
}

QString PlaceholderLink::toString() const
{
    return QStringLiteral("PlaceholderLink(") + placeholderRoleName(role) + QStringLiteral(", ") + intText(index)
        + u')';
}

TextStyleRole PlaceholderLink::textStyleRole() const
{
    switch (family()) {
    case PlaceholderFamily::title:
        return TextStyleRole::title;
    case PlaceholderFamily::body:
        // Subtitle is the one body role with its own text style; a picture or chart placeholder,
        // for example, gets the body style.
        return role == PlaceholderRole::subtitle ? TextStyleRole::subtitle : TextStyleRole::body;
    case PlaceholderFamily::footer:
    case PlaceholderFamily::date:
    case PlaceholderFamily::slideNumber:
        return TextStyleRole::other;
    }
    return TextStyleRole::other;
}

TextStyleRole textStyleRoleOf(const std::optional<PlaceholderLink>& link)
{
    return link ? link->textStyleRole() : TextStyleRole::other;
}

// For a chart link with index 2, candidates body 2 and chart 2 give position 1, since the equal
// role wins over the earlier body. With body 2 alone the result is 0, and with only chart 3 there
// is none.
std::optional<size_t> PlaceholderLink::matchIndex(std::span<const PlaceholderLink> candidates) const
{
    const PlaceholderFamily own = family();
    std::optional<size_t> sameIndex;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const PlaceholderLink& c = candidates[i];
        if (c.family() != own)
            continue;
        // The index is not compared for titles, footers, dates and slide numbers.
        if (own != PlaceholderFamily::body)
            return i;
        if (c.index != index)
            continue;
        if (c.role == role)
            return i;
        // Remembers the first candidate with the right index but another role, while the search
        // for an exact match goes on.
        if (!sameIndex)
            sameIndex = i;
    }
    return sameIndex;
}

// Prefers the same role, then a plain body, then the first candidate of the family. A chart link
// against picture, body, title gives position 1; against picture, title it gives 0.
std::optional<size_t> PlaceholderLink::matchRole(std::span<const PlaceholderLink> candidates) const
{
    const PlaceholderFamily own = family();
    std::optional<size_t> firstBody;
    std::optional<size_t> firstOfFamily;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const PlaceholderLink& c = candidates[i];
        if (c.family() != own)
            continue;
        if (own != PlaceholderFamily::body || c.role == role)
            return i;
        if (!firstBody && c.role == PlaceholderRole::body)
            firstBody = i;
        if (!firstOfFamily)
            firstOfFamily = i;
    }
    // Empty when no candidate shares the family, which includes an empty span.
    return firstBody ? firstBody : firstOfFamily;
}

} // namespace pellavo::model
