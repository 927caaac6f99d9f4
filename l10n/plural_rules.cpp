/*
 * Sorts a whole count into a plural category by integer arithmetic on the locale's rule. The
 * locale name is first reduced to a Rule, and both the category of a count and the question
 * whether a category can occur switch on it, so the two switches have to agree whenever a rule
 * changes. The word lookup searches by the words the naming function gives. No state is kept, so
 * calls on several threads do not disturb each other.
 */
#include "l10n/plural_rules.h"

#include <QString>

namespace pellavo::l10n {

namespace {

enum class Rule : uint8_t {
    oneOther,         // one if n = 1
    oneManyOther,     // es, it: one if n = 1; many for non-zero multiples of 1,000,000
    zeroOneManyOther, // fr, pt, pt_BR: one if n is 0 or 1; many as above
    polish,           // one if n = 1; few if n mod 10 in 2..4 and n mod 100 not in 12..14; else many
    eastSlavic,       // one if n mod 10 = 1 and n mod 100 != 11; few as pl; else many
    none,             // every n is other
};

// The name is compared exactly and with case: "pt_BR" has its entry, while "pt-BR", "de_DE" and
// "EN" fall through to none and so put every count in other.
Rule ruleOf(QStringView name)
{
    if (name == u"de" || name == u"en" || name == u"fi" || name == u"nl" || name == u"tr")
        return Rule::oneOther;
    if (name == u"es" || name == u"it")
        return Rule::oneManyOther;
    if (name == u"fr" || name == u"pt" || name == u"pt_BR")
        return Rule::zeroOneManyOther;
    if (name == u"pl")
        return Rule::polish;
    if (name == u"ru" || name == u"uk")
        return Rule::eastSlavic;
    return Rule::none;
}

bool fewSlavic(int64_t n)
{
    // 22 leaves 2 and 22 and is few; 112 leaves 2 and 12 and is shut out by the teens. The
    // remainders suit the ranges only because the caller has already made n non-negative.
    const int64_t m10 = n % 10;
    const int64_t m100 = n % 100;
    return m10 >= 2 && m10 <= 4 && !(m100 >= 12 && m100 <= 14);
}

bool millions(int64_t n)
{
    // Zero is a multiple of 1,000,000 too; without the first test, es would put 0 in many instead
    // of other.
    return n != 0 && n % 1000000 == 0;
}

} // namespace

PluralCategory pluralCategory(QStringView localeName, int64_t n)
{
    // INT64_MIN has no positive counterpart and negating it would overflow, so the largest value
    // takes its place.
    if (n < 0)
        n = n == INT64_MIN ? INT64_MAX : -n;
    switch (ruleOf(localeName)) {
    case Rule::oneOther:
        return n == 1 ? PluralCategory::one : PluralCategory::other;
    case Rule::oneManyOther:
        if (n == 1)
            return PluralCategory::one;
        return millions(n) ? PluralCategory::many : PluralCategory::other;
    case Rule::zeroOneManyOther:
        if (n == 0 || n == 1)
            return PluralCategory::one;
        return millions(n) ? PluralCategory::many : PluralCategory::other;
    case Rule::polish:
        if (n == 1)
            return PluralCategory::one;
        return fewSlavic(n) ? PluralCategory::few : PluralCategory::many;
    case Rule::eastSlavic:
        // 21 and 101 are one, 11 and 111 are not. Polish above differs: there only 1 itself is
        // one, and 21 is many.
        if (n % 10 == 1 && n % 100 != 11)
            return PluralCategory::one;
        return fewSlavic(n) ? PluralCategory::few : PluralCategory::many;
    case Rule::none:
        break;
    }
    return PluralCategory::other;
}

bool pluralCategoryReachable(QStringView localeName, PluralCategory category)
{
    switch (ruleOf(localeName)) {
    case Rule::oneOther:
        return category == PluralCategory::one || category == PluralCategory::other;
    case Rule::oneManyOther:
    case Rule::zeroOneManyOther:
        return category == PluralCategory::one || category == PluralCategory::many || category == PluralCategory::other;
    case Rule::polish:
    case Rule::eastSlavic:
        // Both Slavic rules end in many, so no whole count gets other here.
        return category == PluralCategory::one || category == PluralCategory::few || category == PluralCategory::many;
    case Rule::none:
        break;
    }
    return category == PluralCategory::other;
}

std::optional<PluralCategory> pluralCategoryFromName(QStringView name)
{
    for (auto c : {PluralCategory::zero, PluralCategory::one, PluralCategory::two, PluralCategory::few,
                   PluralCategory::many, PluralCategory::other}) {
        // A category added to the enum has to join the list above, or its word would never be
        // found.
        if (name == QLatin1StringView(pluralCategoryName(c)))
            return c;
    }
    return std::nullopt;
}

const char* pluralCategoryName(PluralCategory category)
{
    switch (category) {
    case PluralCategory::zero:
        return "zero";
    case PluralCategory::one:
        return "one";
    case PluralCategory::two:
        return "two";
    case PluralCategory::few:
        return "few";
    case PluralCategory::many:
        return "many";
    case PluralCategory::other:
        // A value outside the enumerators ends here too, so the result is never null.
        break;
    }
    return "other";
}

} // namespace pellavo::l10n
