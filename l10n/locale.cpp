/*
 * Parses language tags into Locale values and matches them against a fixed list of supported
 * languages. fromTag checks only the shape of a tag, so a parsed Locale may still name an
 * unsupported language. The support check and the catalogue lookup both normalize their argument
 * first, so callers can pass a Locale straight from fromTag.
 */
#include "l10n/locale.h"

#include "l10n/deprecated_subtags.h"

#include <array>

namespace pellavo::l10n {

namespace {

// The lookup compares the language with these in this order.
constexpr std::array<const char16_t*, 14> kSupportedLanguages = {
    u"de", u"en", u"eo", u"es", u"fi", u"fr", u"it", u"ja", u"nl", u"pl", u"pt", u"ru", u"tr", u"uk"};

// Accepts ASCII letters only. An empty view also passes, so fromTag pairs this with a length
// check.
bool allLetters(QStringView s)
{
    for (QChar c : s) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

bool allDigits(QStringView s)
{
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

QString Locale::name() const
{
    QString out = language;
    if (!script.isEmpty())
        out += u'_' + script;
    if (!country.isEmpty())
        out += u'_' + country;
    return out;
}

Locale Locale::normalized() const
{
    Locale out = *this;
    // An empty result means there is no replacement, so the subtag stays as it was. The script is
    // never changed.
    if (QStringView preferred = preferredLanguageSubtag(language); !preferred.isEmpty())
        out.language = preferred.toString();
    if (QStringView preferred = preferredRegionSubtag(country); !preferred.isEmpty())
        out.country = preferred.toString();
    return out;
}

std::optional<Locale> Locale::fromTag(QStringView tag)
{
    Locale out;
    // Counts the stage reached: "zh-Hant-TW" moves it 0, 1, 2, 3, while "de-AT" jumps from 1 to 3.
    // At 3 any further subtag is rejected.
    int part = 0;
    qsizetype start = 0;
    // With <=, an empty tag or a trailing separator, as in "de-", yields one last empty subtag,
    // which fails the checks.
    while (start <= tag.size()) {
        qsizetype end = start;
        while (end < tag.size() && tag[end] != u'-' && tag[end] != u'_')
            ++end;
        QStringView sub = tag.mid(start, end - start);
        if (part == 0) {
            if (sub.size() < 2 || sub.size() > 8 || !allLetters(sub))
                return std::nullopt;
            out.language = sub.toString();
            part = 1;
        } else if (part == 1 && sub.size() == 4 && allLetters(sub)) {
            out.script = sub.toString();
            part = 2;
        } else if (part <= 2 && ((sub.size() == 2 && allLetters(sub)) || (sub.size() == 3 && allDigits(sub)))) {
            out.country = sub.toString();
            part = 3;
        } else {
            return std::nullopt;
        }
        start = end + 1;
    }
    return out;
}

const std::vector<Locale>& supportedLocales()
{
    // Built once, on the first call; pt_BR directly follows pt.
    static const std::vector<Locale> locales = [] {
        std::vector<Locale> out;
        for (const char16_t* language : kSupportedLanguages) {
            out.push_back(Locale{QString::fromUtf16(language), {}, {}});
            if (QStringView(language) == u"pt")
                out.push_back(Locale{QStringLiteral("pt"), {}, QStringLiteral("BR")});
        }
        return out;
    }();
    return locales;
}

bool isSupportedLanguage(const Locale& locale)
{
    const QString language = locale.normalized().language;
    for (const char16_t* supported : kSupportedLanguages) {
        if (language == QStringView(supported))
            return true;
    }
    return false;
}

std::optional<QString> catalogueLocaleName(const Locale& locale)
{
    const Locale normal = locale.normalized();
    // Must precede the loop, which would return plain "pt". Other countries and the script are
    // dropped, so de_AT gives "de".
    if (normal.language == u"pt" && normal.country == u"BR")
        return QStringLiteral("pt_BR");
    for (const char16_t* supported : kSupportedLanguages) {
        if (normal.language == QStringView(supported))
            return normal.language;
    }
    return std::nullopt;
}

} // namespace pellavo::l10n
