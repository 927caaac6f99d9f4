// The state of a message class's catalogue per locale, for l10n_probe --report:
// keys, texts missing (empty where English is not), texts identical to English
// (explained by same_as_english.tsv or not) and typographic warnings.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace pellavo::l10n {

struct CatalogueSchema;
struct CatalogueTexts;

struct LocaleReport {
    QString locale;
    int keys = 0;
    int missing = 0;
    int identical = 0;   // identical to English, explained or not
    int explained = 0;   // of those, explained
    int warnings = 0;
};

struct CatalogueFinding {
    enum class Kind : uint8_t { missing, unexplained, ellipsis, lineFeed };
    Kind kind;
    QString locale;
    QString key;
    QString text;
};

struct CatalogueReport {
    QString className;
    std::vector<LocaleReport> locales;
    std::vector<CatalogueFinding> findings;
};

// tables: one per locale, English among them. A text identical to English is
// explained by a row of its key and locale (or "*"); a pt row also explains
// pt_BR when pt_BR answers with the pt text. Warnings: "..." where English has
// "…"; a trailing line feed where English has none, or none where it has one.
[[nodiscard]] CatalogueReport reportCatalogue(const CatalogueSchema& schema,
                                              const std::vector<const CatalogueTexts*>& tables);

[[nodiscard]] const char* catalogueFindingName(CatalogueFinding::Kind kind);

} // namespace pellavo::l10n
