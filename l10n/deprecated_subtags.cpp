/*
 * Finds the preferred value of a deprecated subtag by binary search in the static language and
 * region tables.
 */
#include "l10n/deprecated_subtags.h"

#include <algorithm>

namespace pellavo::l10n {

namespace {

// Rows must be sorted by deprecated in QStringView's order. lower_bound gives the first row not
// below the subtag, so equality is still checked.
QStringView preferredIn(const detail::SubtagReplacement* begin, int count, QStringView subtag)
{
    const auto* end = begin + count;
    const auto* it = std::lower_bound(begin, end, subtag, [](const detail::SubtagReplacement& row, QStringView key) {
        return QStringView(row.deprecated) < key;
    });
    if (it != end && QStringView(it->deprecated) == subtag)
        return QStringView(it->preferred);
    return {};
}

} // namespace

QStringView preferredLanguageSubtag(QStringView language)
{
    return preferredIn(detail::kDeprecatedLanguages, detail::kDeprecatedLanguageCount, language);
}

QStringView preferredRegionSubtag(QStringView region)
{
    return preferredIn(detail::kDeprecatedRegions, detail::kDeprecatedRegionCount, region);
}

} // namespace pellavo::l10n
