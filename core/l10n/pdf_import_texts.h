// The two texts a PDF import writes into the deck, handed out as functions bound
// to one message instance rather than to the current locale: an import that
// outlives a change of the interface language names all its pages alike.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pellavo::l10n {
class MessageArg;
}

namespace pellavo::core {

class PellavoCoreLocalizations;

// pdfImportPageName(page) and pdfImportAltText(page, fileName) of the instance
// they were taken from; the functions keep the instance alive.
using PdfPageNameText = std::function<QString(const l10n::MessageArg& page)>;
using PdfAltText = std::function<QString(const l10n::MessageArg& page, const QString& fileName)>;

[[nodiscard]] PdfPageNameText boundPdfImportPageName(std::shared_ptr<const PellavoCoreLocalizations> messages);
[[nodiscard]] PdfAltText boundPdfImportAltText(std::shared_ptr<const PellavoCoreLocalizations> messages);

// What the page import names each page's picture with and describes it by.
struct PdfImportTexts {
    PdfPageNameText pageName;
    PdfAltText altText;

    [[nodiscard]] static PdfImportTexts fromMessages(const std::shared_ptr<const PellavoCoreLocalizations>& messages);
};

} // namespace pellavo::core
