/*
 * Wraps two messages of one catalogue instance in closures, each owning its own share of that
 * instance; fromMessages builds the pair for a caller that wants both texts in the same language.
 */
#include "core/l10n/pdf_import_texts.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "l10n/catalogue.h"

#include <utility>

namespace pellavo::core {

PdfPageNameText boundPdfImportPageName(std::shared_ptr<const PellavoCoreLocalizations> messages)
{
    // std::function needs a copyable target, which the shared_ptr capture gives; messages must not
    // be null, as each call dereferences it.
    return [messages = std::move(messages)](const l10n::MessageArg& page) { return messages->pdfImportPageName(page); };
}

PdfAltText boundPdfImportAltText(std::shared_ptr<const PellavoCoreLocalizations> messages)
{
    return [messages = std::move(messages)](const l10n::MessageArg& page, const QString& fileName) {
        return messages->pdfImportAltText(page, fileName);
    };
}

PdfImportTexts PdfImportTexts::fromMessages(const std::shared_ptr<const PellavoCoreLocalizations>& messages)
{
    // The pointer is copied once per function, so either one can outlive the other.
    return {boundPdfImportPageName(messages), boundPdfImportAltText(messages)};
}

} // namespace pellavo::core
