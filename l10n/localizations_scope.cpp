/*
 * Loads a window's localized objects once and keeps them in a shared constant State, so copying a
 * scope copies only a pointer. Building a scope and replacing its delegates both go through
 * chosenDelegates, which settles who serves each kind; object() then finds the result by kind. A
 * new locale loads every chosen kind again, while new delegates may take over objects already
 * loaded.
 */
#include "l10n/localizations_scope.h"

#include "l10n/localizations_delegate.h"

#include <utility>

namespace pellavo::l10n {

struct LocalizationsScope::State {
    Locale locale;
    // Raw pointers that are not deleted here: the delegates must outlive each scope sharing this
    // state, since object() still calls them.
    std::vector<const LocalizationsDelegate*> delegates;
    std::vector<Locale> supportedLocales;
    // One per kind, in the order of the kinds' first supporting delegate.
    std::vector<std::pair<const LocalizationsDelegate*, std::shared_ptr<const void>>> objects;
};

namespace {

// The first delegate of each kind that supports the locale.
std::vector<const LocalizationsDelegate*> chosenDelegates(const Locale& locale,
                                                          const std::vector<const LocalizationsDelegate*>& delegates)
{
    std::vector<const LocalizationsDelegate*> chosen;
    for (const LocalizationsDelegate* delegate : delegates) {
        bool kindTaken = false;
        for (const LocalizationsDelegate* earlier : chosen)
            kindTaken = kindTaken || earlier->type() == delegate->type();
        // A delegate that does not support the locale leaves its kind open, so a later one of the
        // same kind can still take it.
        if (!kindTaken && delegate->isSupported(locale))
            chosen.push_back(delegate);
    }
    return chosen;
}

} // namespace

LocalizationsScope::LocalizationsScope() : m_state(std::make_shared<const State>()) {}

LocalizationsScope::LocalizationsScope(std::shared_ptr<const State> state) : m_state(std::move(state)) {}

LocalizationsScope::LocalizationsScope(Locale locale, std::vector<const LocalizationsDelegate*> delegates,
                                       std::vector<Locale> supportedLocales)
{
    auto state = std::make_shared<State>();
    // Loading reads locale and delegates, so it has to come before both are moved into the state.
    for (const LocalizationsDelegate* delegate : chosenDelegates(locale, delegates))
        state->objects.emplace_back(delegate, delegate->load(locale));
    state->locale = std::move(locale);
    state->delegates = std::move(delegates);
    state->supportedLocales = std::move(supportedLocales);
    m_state = std::move(state);
}

const Locale& LocalizationsScope::locale() const
{
    return m_state->locale;
}

const std::vector<const LocalizationsDelegate*>& LocalizationsScope::delegates() const
{
    return m_state->delegates;
}

const std::vector<Locale>& LocalizationsScope::supportedLocales() const
{
    return m_state->supportedLocales;
}

std::shared_ptr<const void> LocalizationsScope::object(std::type_index type) const
{
    for (const auto& [delegate, object] : m_state->objects) {
        if (delegate->type() == type)
            return object;
    }
    return nullptr;
}

LocalizationsScope LocalizationsScope::withLocale(const Locale& locale) const
{
    // Handing back the same state keeps operator== true, so setting the current locale does not
    // count as a replacement.
    if (locale == m_state->locale)
        return *this;
    return LocalizationsScope(locale, m_state->delegates, m_state->supportedLocales);
}

LocalizationsScope LocalizationsScope::withDelegates(std::vector<const LocalizationsDelegate*> delegates) const
{
    auto state = std::make_shared<State>();
    state->locale = m_state->locale;
    state->supportedLocales = m_state->supportedLocales;
    for (const LocalizationsDelegate* delegate : chosenDelegates(m_state->locale, delegates)) {
        std::shared_ptr<const void> kept;
        for (const auto& [old, object] : m_state->objects) {
            // The locale stays the same here, so an old object of this kind remains usable unless
            // the new delegate asks to reload. A kind with no old object is loaded below.
            if (old->type() == delegate->type() && !delegate->shouldReload(*old))
                kept = object;
        }
        state->objects.emplace_back(delegate, kept ? kept : delegate->load(m_state->locale));
    }
    state->delegates = std::move(delegates);
    return LocalizationsScope(std::move(state));
}

} // namespace pellavo::l10n
