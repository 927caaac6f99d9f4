// The localizations of one window: a locale, its delegates and one loaded
// object per kind.
//
// A plain immutable value: copies share the loaded objects, and a language
// change makes a new scope (withLocale) rather than changing one in place, so
// an object read from an old scope keeps answering in its old language. The
// kit carries the scope as a context value and tells the widgets below when it
// is replaced.
#pragma once

#include "l10n/locale.h"

#include <memory>
#include <typeindex>
#include <vector>

namespace pellavo::l10n {

class LocalizationsDelegate;

class LocalizationsScope {
public:
    // An empty scope: no locale, no objects.
    LocalizationsScope();

    // Loads, for each kind, the first delegate in the list that supports the
    // locale. Throws what a delegate's load throws (a LocalizationsError for a
    // lookup of an unsupported locale, which the delegates' isSupported rules out).
    LocalizationsScope(Locale locale, std::vector<const LocalizationsDelegate*> delegates,
                       std::vector<Locale> supportedLocales);

    [[nodiscard]] const Locale& locale() const;
    [[nodiscard]] const std::vector<const LocalizationsDelegate*>& delegates() const;
    [[nodiscard]] const std::vector<Locale>& supportedLocales() const;

    // The scope's object of kind T, or null when no delegate of that kind
    // supports the locale (or the scope is empty).
    template <class T>
    [[nodiscard]] std::shared_ptr<const T> get() const
    {
        return std::static_pointer_cast<const T>(object(typeid(T)));
    }
    [[nodiscard]] std::shared_ptr<const void> object(std::type_index type) const;

    // The same delegates and supported locales for another locale. The same
    // locale gives this scope back; a delegate list of the same delegates only
    // reloads the kinds whose delegate asks for it (shouldReload).
    [[nodiscard]] LocalizationsScope withLocale(const Locale& locale) const;
    [[nodiscard]] LocalizationsScope withDelegates(std::vector<const LocalizationsDelegate*> delegates) const;

    // The same loaded objects (not merely equal ones).
    [[nodiscard]] bool operator==(const LocalizationsScope& other) const { return m_state == other.m_state; }

private:
    struct State;
    explicit LocalizationsScope(std::shared_ptr<const State> state);
    std::shared_ptr<const State> m_state;
};

} // namespace pellavo::l10n
