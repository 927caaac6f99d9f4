// Delegates: how a localizations scope loads each kind of localized object.
//
// A scope walks its delegate list and, for each kind (the class a delegate
// loads), loads the first delegate whose isSupported answers true for the
// scope's locale; later delegates of that kind are ignored. Delegates are
// stateless constants; loading is synchronous and may throw LocalizationsError.
#pragma once

#include "l10n/locale.h"

#include <memory>
#include <typeindex>

namespace pellavo::l10n {

class LocalizationsDelegate {
public:
    virtual ~LocalizationsDelegate() = default;

    // The kind of object load returns.
    [[nodiscard]] virtual std::type_index type() const = 0;
    [[nodiscard]] virtual bool isSupported(const Locale& locale) const = 0;
    // A new object of the delegate's kind for the locale, complete on return.
    [[nodiscard]] virtual std::shared_ptr<const void> load(const Locale& locale) const = 0;
    // Whether a scope that replaces old by this delegate must load again.
    [[nodiscard]] virtual bool shouldReload(const LocalizationsDelegate& old) const = 0;
};

// The delegate of a generated message class: supports the fourteen interface
// languages and loads through the class's lookup function.
template <class T>
class CatalogueDelegate final : public LocalizationsDelegate {
public:
    using Lookup = std::unique_ptr<T> (*)(const Locale&);

    explicit constexpr CatalogueDelegate(Lookup lookup) : m_lookup(lookup) {}

    [[nodiscard]] std::type_index type() const override { return typeid(T); }
    [[nodiscard]] bool isSupported(const Locale& locale) const override { return isSupportedLanguage(locale); }
    [[nodiscard]] std::shared_ptr<const void> load(const Locale& locale) const override
    {
        return std::shared_ptr<const T>(m_lookup(locale));
    }
    [[nodiscard]] bool shouldReload(const LocalizationsDelegate&) const override { return false; }

private:
    Lookup m_lookup;
};

} // namespace pellavo::l10n
