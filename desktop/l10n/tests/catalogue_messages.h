// Reading any message of the four classes by key, as the probe does, for tests
// that walk the catalogue or compare texts across classes and locales.
#pragma once

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "l10n/catalogue.h"
#include "l10n/locale.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

namespace catalogue_messages {

inline const char* const kLocales[] = {"de", "en", "eo", "es", "fi", "fr", "it", "ja",
                                       "nl", "pl", "pt", "pt_BR", "ru", "tr", "uk"};

inline pellavo::l10n::Locale localeOf(const QString& name)
{
    const qsizetype cut = name.indexOf(u'_');
    if (cut < 0)
        return pellavo::l10n::Locale{name, {}, {}};
    return pellavo::l10n::Locale{name.left(cut), {}, name.mid(cut + 1)};
}

enum class Class { app, core, ux, ox };

inline const pellavo::l10n::CatalogueSchema& schemaOf(Class c)
{
    switch (c) {
    case Class::app: return pellavo::desktop::AppLocalizations::schema();
    case Class::core: return pellavo::core::PellavoCoreLocalizations::schema();
    case Class::ux: return pellavo::ux::DesktopOxLocalizations::schema();
    case Class::ox: return pellavo::ox::ComponentOxLocalizations::schema();
    }
    return pellavo::desktop::AppLocalizations::schema();
}

// The text table of a class's locale subclass; instances are tables, so each
// lookup's instance is kept for the run.
inline const pellavo::l10n::CatalogueTexts& textsOf(Class c, const char* locale)
{
    static std::vector<std::shared_ptr<const void>> keep;
    const pellavo::l10n::Locale l = localeOf(QString::fromUtf8(locale));
    switch (c) {
    case Class::app: {
        std::shared_ptr<const pellavo::desktop::AppLocalizations> p = pellavo::desktop::lookupAppLocalizations(l);
        keep.push_back(p);
        return p->texts();
    }
    case Class::core: {
        std::shared_ptr<const pellavo::core::PellavoCoreLocalizations> p =
            pellavo::core::lookupPellavoCoreLocalizations(l);
        keep.push_back(p);
        return p->texts();
    }
    case Class::ux: {
        std::shared_ptr<const pellavo::ux::DesktopOxLocalizations> p = pellavo::ux::lookupDesktopOxLocalizations(l);
        keep.push_back(p);
        return p->texts();
    }
    case Class::ox: {
        std::shared_ptr<const pellavo::ox::ComponentOxLocalizations> p =
            pellavo::ox::lookupComponentOxLocalizations(l);
        keep.push_back(p);
        return p->texts();
    }
    }
    return textsOf(Class::app, locale);
}

// An argument as a table row writes it: a whole number or a UTF-8 text.
using Arg = std::variant<int, const char*>;

// The message filled with args; a failure (and an empty text) for a key the
// class does not have.
inline QString message(Class c, const char* locale, const char* key, const std::vector<Arg>& args = {})
{
    const pellavo::l10n::CatalogueSchema& schema = schemaOf(c);
    const int index = pellavo::l10n::findCatalogueMessage(schema, QString::fromUtf8(key));
    if (index < 0) {
        ADD_FAILURE() << schema.className << " has no message " << key;
        return QString();
    }
    std::vector<QString> strings;
    strings.reserve(args.size());
    std::vector<pellavo::l10n::MessageArg> filled;
    for (const Arg& a : args) {
        if (const int* n = std::get_if<int>(&a)) {
            filled.emplace_back(*n);
        } else {
            strings.push_back(QString::fromUtf8(std::get<const char*>(a)));
            filled.emplace_back(strings.back());
        }
    }
    if (schema.messages[index].paramCount == 0)
        return pellavo::l10n::catalogueMessage(textsOf(c, locale), index);
    return pellavo::l10n::formatCatalogueMessage(schema, textsOf(c, locale), index, filled.data(),
                                                 int(filled.size()));
}

} // namespace catalogue_messages
