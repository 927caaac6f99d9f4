/*
 * Compares each locale's table with the English one and gathers counts per locale plus a list of
 * findings. The English table is found first; then each key is resolved through the parent chain
 * and checked for absence, equality with English and two typographic differences. The schema's
 * sameAsEnglish rows decide which equal texts count as explained.
 */
#include "l10n/catalogue_report.h"

#include "l10n/catalogue.h"

namespace pellavo::l10n {

namespace {

bool explained(const CatalogueSchema& schema, QStringView key, QStringView locale)
{
    for (int i = 0; i < schema.sameAsEnglishCount; ++i) {
        const SameAsEnglish& row = schema.sameAsEnglish[i];
        if (QStringView(row.key) == key && (QStringView(row.locale) == locale || QStringView(row.locale) == u"*"))
            return true;
    }
    return false;
}

} // namespace

CatalogueReport reportCatalogue(const CatalogueSchema& schema, const std::vector<const CatalogueTexts*>& tables)
{
    CatalogueReport report;
    report.className = QString::fromLatin1(schema.className);
    // Searched in a pass of its own, so the tables may come in any order. Without an "en" table
    // every English text reads as empty, and nothing counts as missing.
    const CatalogueTexts* english = nullptr;
    for (const CatalogueTexts* table : tables) {
        if (QStringView(table->localeName) == u"en")
            english = table;
    }
    for (const CatalogueTexts* table : tables) {
        LocaleReport line;
        line.locale = QString::fromUtf16(table->localeName);
        line.keys = schema.messageCount;
        for (int i = 0; i < schema.messageCount; ++i) {
            const QStringView key(schema.messages[i].key);
            const QStringView text(catalogueText(*table, i));
            const QStringView en = english ? QStringView(catalogueText(*english, i)) : QStringView();
            auto find = [&](CatalogueFinding::Kind kind) {
                report.findings.push_back(CatalogueFinding{kind, line.locale, key.toString(), text.toString()});
            };
            // A missing text skips the other checks, so it gives one finding and not a line-feed
            // warning as well.
            if (text.isEmpty() && !en.isEmpty()) {
                ++line.missing;
                find(CatalogueFinding::Kind::missing);
                continue;
            }
            if (table == english)
                continue;
            if (text == en) {
                ++line.identical;
                // When pt_BR has a null entry, the text is pt's, so a row for pt explains it too.
                // An entry of pt_BR's own that equals English needs a row for pt_BR or "*".
                const bool inherited = table->parent && !table->texts[i];
                if (explained(schema, key, line.locale)
                    || (inherited && explained(schema, key, QString::fromUtf16(table->parent->localeName)))) {
                    ++line.explained;
                } else {
                    find(CatalogueFinding::Kind::unexplained);
                }
            }
            if (en.contains(u'…') && text.contains(u"...")) {
                ++line.warnings;
                find(CatalogueFinding::Kind::ellipsis);
            }
            if (en.endsWith(u'\n') != text.endsWith(u'\n')) {
                ++line.warnings;
                find(CatalogueFinding::Kind::lineFeed);
            }
        }
        report.locales.push_back(line);
    }
    return report;
}

const char* catalogueFindingName(CatalogueFinding::Kind kind)
{
    switch (kind) {
    case CatalogueFinding::Kind::missing:
        return "missing";
    case CatalogueFinding::Kind::unexplained:
        return "identical to English, unexplained";
    case CatalogueFinding::Kind::ellipsis:
        return "\"...\" where English has \"…\"";
    // Leaves the switch for the return below, so the function has a result on every path.
    case CatalogueFinding::Kind::lineFeed:
        break;
    }
    return "trailing line feed unlike English";
}

} // namespace pellavo::l10n
