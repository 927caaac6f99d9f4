/*
 * Answers an Esperanto window's request for Qt's texts by passing it on to Qt's own delegate with
 * English as the locale. The delegate keeps no state, so one static instance serves all callers.
 */
#include "ox_kit/l10n/esperanto_fallback_localizations.h"

#include "l10n/locale.h"
#include "l10n/localizations_delegate.h"
#include "l10n/qt_texts.h"

namespace pellavo::ox {

namespace {

class EsperantoToolkitTextsDelegate final : public l10n::LocalizationsDelegate {
public:
    [[nodiscard]] std::type_index type() const override { return typeid(l10n::QtTexts); }
    [[nodiscard]] bool isSupported(const l10n::Locale& locale) const override
    {
        // Normalising comes first so that other spellings of a locale are compared in one form.
        return locale.normalized().language == u"eo";
    }
    [[nodiscard]] std::shared_ptr<const void> load(const l10n::Locale&) const override
    {
        // The requested locale is ignored on purpose: passing "eo" on would ask for texts Qt
        // doesn't have.
        return l10n::qtTextsDelegate().load(l10n::Locale{QStringLiteral("en"), {}, {}});
    }
    // With no state, one instance can't differ from another, so there is nothing to load again.
    [[nodiscard]] bool shouldReload(const l10n::LocalizationsDelegate&) const override { return false; }
};

} // namespace

const l10n::LocalizationsDelegate& esperantoToolkitTextsDelegate()
{
    static const EsperantoToolkitTextsDelegate delegate;
    return delegate;
}

} // namespace pellavo::ox
