// Deprecated subtags of the IANA language subtag registry with their preferred
// values ("iw" -> "he", "drh" -> "khk", "ZR" -> "CD"). The table is generated
// by tools/gen_deprecated_subtags.py and committed.
#pragma once

#include <QStringView>

namespace pellavo::l10n {

// The preferred value of a deprecated language subtag, or an empty view. The
// comparison is exact: "IW" is not "iw".
[[nodiscard]] QStringView preferredLanguageSubtag(QStringView language);
// The preferred value of a deprecated region subtag ("BU" -> "MM"), or an empty view.
[[nodiscard]] QStringView preferredRegionSubtag(QStringView region);

namespace detail {
struct SubtagReplacement {
    const char16_t* deprecated;
    const char16_t* preferred;
};
extern const SubtagReplacement kDeprecatedLanguages[];
extern const int kDeprecatedLanguageCount;
extern const SubtagReplacement kDeprecatedRegions[];
extern const int kDeprecatedRegionCount;
} // namespace detail

} // namespace pellavo::l10n
