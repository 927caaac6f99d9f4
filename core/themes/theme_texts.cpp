/*
 * Turns the keys that theme and template documents carry, their names and sample texts, into the
 * texts of each interface language. Three tables pair a key with a getter of the generated
 * messages; fromMessages runs the library's themes and templates through them into plain maps,
 * build does so once per supported locale, and textsFor picks one result by tag. A key missing
 * from a table maps to itself, and a key missing from a map is returned as it came, so an unknown
 * name shows as its document spells it.
 */
#include "core/themes/theme_texts.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/themes/template_spec.h"
#include "core/themes/theme_library.h"
#include "l10n/locale.h"
#include "model/objects/layout.h"

namespace pellavo::core {

namespace {

using Messages = PellavoCoreLocalizations;
using Getter = QString (Messages::*)() const;

// Keyed by the name in a theme's document, not by its id, since fromMessages looks up theme.name.
// A theme missing here keeps that name in each language.
const std::map<QString, Getter>& themeNameMessages()
{
    // A local static is built on the first call and then kept, so the table doesn't depend on the
    // order in which other static objects start up.
    static const std::map<QString, Getter> table{
        {QStringLiteral("papel"), &Messages::builtinThemePaper},
        {QStringLiteral("linha"), &Messages::builtinThemeLine},
        {QStringLiteral("editorial"), &Messages::builtinThemeEditorial},
        {QStringLiteral("grafite"), &Messages::builtinThemeGraphite},
        {QStringLiteral("aula"), &Messages::builtinThemeClassroom},
        {QStringLiteral("serifa"), &Messages::builtinThemeSerif},
    };
    return table;
}

// Kept apart from the theme table because "aula" is a key in both, with builtinThemeClassroom
// there and builtinTemplateLesson here.
const std::map<QString, Getter>& templateNameMessages()
{
    static const std::map<QString, Getter> table{
        {QStringLiteral("proposta"), &Messages::builtinTemplateProposal},
        {QStringLiteral("aula"), &Messages::builtinTemplateLesson},
        {QStringLiteral("relatorio"), &Messages::builtinTemplateReport},
    };
    return table;
}

// Writes key and getter from one token so that they can't drift apart: aulaS1Title becomes
// {"aulaS1Title", &Messages::aulaS1Title}, and a key without a getter of that name doesn't
// compile.
#define PELLAVO_SLIDE_TEXT(key) {QStringLiteral(#key), &Messages::key}

const std::map<QString, Getter>& slideTextMessages()
{
    static const std::map<QString, Getter> table{
        PELLAVO_SLIDE_TEXT(propostaS1Title),    PELLAVO_SLIDE_TEXT(propostaS1Subtitle),
        PELLAVO_SLIDE_TEXT(propostaS2Title),    PELLAVO_SLIDE_TEXT(propostaS2Support),
        PELLAVO_SLIDE_TEXT(propostaS3Title),    PELLAVO_SLIDE_TEXT(propostaS3Body),
        PELLAVO_SLIDE_TEXT(propostaS4Title),    PELLAVO_SLIDE_TEXT(propostaS4Body),
        PELLAVO_SLIDE_TEXT(propostaS4BodyB),    PELLAVO_SLIDE_TEXT(propostaS5Title),
        PELLAVO_SLIDE_TEXT(propostaS5Support),  PELLAVO_SLIDE_TEXT(propostaS6Title),
        PELLAVO_SLIDE_TEXT(propostaS6LabelA),   PELLAVO_SLIDE_TEXT(propostaS6LabelB),
        PELLAVO_SLIDE_TEXT(propostaS6Body),     PELLAVO_SLIDE_TEXT(propostaS6BodyB),
        PELLAVO_SLIDE_TEXT(propostaS7Title),    PELLAVO_SLIDE_TEXT(propostaS7Support),
        PELLAVO_SLIDE_TEXT(propostaS8Title),    PELLAVO_SLIDE_TEXT(propostaS8Body),
        PELLAVO_SLIDE_TEXT(aulaS1Title),        PELLAVO_SLIDE_TEXT(aulaS1Subtitle),
        PELLAVO_SLIDE_TEXT(aulaS2Title),        PELLAVO_SLIDE_TEXT(aulaS2Body),
        PELLAVO_SLIDE_TEXT(aulaS3Title),        PELLAVO_SLIDE_TEXT(aulaS3Support),
        PELLAVO_SLIDE_TEXT(aulaS4Title),        PELLAVO_SLIDE_TEXT(aulaS4Body),
        PELLAVO_SLIDE_TEXT(aulaS5Title),        PELLAVO_SLIDE_TEXT(aulaS5Body),
        PELLAVO_SLIDE_TEXT(aulaS6Title),        PELLAVO_SLIDE_TEXT(aulaS6Support),
        PELLAVO_SLIDE_TEXT(aulaS7Title),        PELLAVO_SLIDE_TEXT(aulaS7Body),
        PELLAVO_SLIDE_TEXT(relatorioS1Title),   PELLAVO_SLIDE_TEXT(relatorioS1Subtitle),
        PELLAVO_SLIDE_TEXT(relatorioS2Title),   PELLAVO_SLIDE_TEXT(relatorioS2Support),
        PELLAVO_SLIDE_TEXT(relatorioS3Title),   PELLAVO_SLIDE_TEXT(relatorioS3Body),
        PELLAVO_SLIDE_TEXT(relatorioS3BodyB),   PELLAVO_SLIDE_TEXT(relatorioS4Title),
        PELLAVO_SLIDE_TEXT(relatorioS4Body),    PELLAVO_SLIDE_TEXT(relatorioS5Title),
        PELLAVO_SLIDE_TEXT(relatorioS5LabelA),  PELLAVO_SLIDE_TEXT(relatorioS5LabelB),
        PELLAVO_SLIDE_TEXT(relatorioS5Body),    PELLAVO_SLIDE_TEXT(relatorioS5BodyB),
        PELLAVO_SLIDE_TEXT(relatorioS6Title),   PELLAVO_SLIDE_TEXT(relatorioS7Title),
        PELLAVO_SLIDE_TEXT(relatorioS7Body),
    };
    return table;
}

#undef PELLAVO_SLIDE_TEXT

QString messageOr(const std::map<QString, Getter>& table, const Messages& messages, const QString& key)
{
    const auto found = table.find(key);
    return found == table.end() ? key : (messages.*(found->second))();
}

// Returns a copy, so a fallback string made just for the call, as in variantName, doesn't dangle.
template <typename Key>
QString lookup(const std::map<Key, QString>& map, const Key& key, const QString& fallback)
{
    const auto found = map.find(key);
    return found == map.end() ? fallback : found->second;
}

} // namespace

QString ThemeTexts::text(const QString& key) const
{
    // Themes win over templates, and templates over slide texts: a key such as "aula", which can
    // be in the first two maps, gives the theme's name. Where the kind of key is known, the
    // narrower methods avoid this.
    for (const auto* map : {&themeNames, &templateNames, &slideTexts})
        if (const auto found = map->find(key); found != map->end())
            return found->second;
    return key;
}

QString ThemeTexts::themeName(const QString& key) const
{
    return lookup(themeNames, key, key);
}

QString ThemeTexts::templateName(const QString& key) const
{
    return lookup(templateNames, key, key);
}

QString ThemeTexts::slideText(const QString& key) const
{
    return lookup(slideTexts, key, key);
}

QString ThemeTexts::variantName(ThemeVariant variant) const
{
    return lookup(variantNames, variant, QString::fromLatin1(themeVariantKey(variant)));
}

QString ThemeTexts::layoutName(model::LayoutRole role) const
{
    return lookup(layoutNames, role, model::layoutRoleName(role));
}

ThemeTexts ThemeTexts::fromMessages(const ThemeLibrary& library, const PellavoCoreLocalizations& messages)
{
    using model::LayoutRole;
    ThemeTexts out;
    // The map is keyed by name, so themes that share a name share one entry.
    for (const ThemeSpec& theme : library.themes())
        out.themeNames[theme.name] = messageOr(themeNameMessages(), messages, theme.name);
    out.variantNames = {{ThemeVariant::light, messages.light()}, {ThemeVariant::dark, messages.dark()}};
    out.layoutNames = {
        {LayoutRole::title, messages.layoutRoleTitle()},
        {LayoutRole::titleContent, messages.layoutRoleTitleContent()},
        {LayoutRole::section, messages.layoutRoleSection()},
        {LayoutRole::twoContent, messages.layoutRoleTwoContent()},
        {LayoutRole::comparison, messages.layoutRoleComparison()},
        {LayoutRole::titleOnly, messages.layoutRoleTitleOnly()},
        {LayoutRole::blank, messages.layoutRoleBlank()},
        {LayoutRole::pictureCaption, messages.layoutRolePictureCaption()},
        {LayoutRole::statement, messages.layoutRoleStatement()},
    };
    for (const TemplateSpec& spec : library.templates()) {
        out.templateNames[spec.name] = messageOr(templateNameMessages(), messages, spec.name);
        // Only the text matters here, not its index in the slide; a text used on several slides
        // writes the same entry again. A text outside the table is stored under itself.
        for (const TemplateSlideSpec& slide : spec.slides)
            for (const auto& [index, text] : slide.texts)
                out.slideTexts[text] = messageOr(slideTextMessages(), messages, text);
    }
    return out;
}

ThemeTextCatalog ThemeTextCatalog::build(const ThemeLibrary& library)
{
    ThemeTextCatalog catalog;
    // Each locale gets its own set of plain strings, so nothing in the catalogue refers to
    // `messages` after its turn. The key is locale.name(), which must have the same form as the
    // tags given to textsFor.
    for (const l10n::Locale& locale : l10n::supportedLocales()) {
        const auto messages = lookupPellavoCoreLocalizations(locale);
        catalog.m_texts[locale.name()] = ThemeTexts::fromMessages(library, *messages);
    }
    return catalog;
}

std::pair<ThemeTexts, QString> ThemeTextCatalog::textsFor(const QString& tag) const
{
    if (const auto found = m_texts.find(tag); found != m_texts.end())
        return {found->second, tag};
    // Takes the part before the first underscore: "de_AT" becomes "de". A tag without one comes
    // back whole, so this search misses like the first; a hyphenated "de-AT" therefore ends at the
    // fallback.
    const QString language = tag.section(QLatin1Char('_'), 0, 0);
    if (const auto found = m_texts.find(language); found != m_texts.end())
        return {found->second, language};
    const QString fallback = QString::fromLatin1(kFallback);
    if (const auto found = m_texts.find(fallback); found != m_texts.end())
        return {found->second, fallback};
    // Reached when the catalogue lacks the fallback too, as an empty one does. With empty maps
    // each lookup answers with its key or the role's own name.
    return {ThemeTexts{}, fallback};
}

} // namespace pellavo::core
