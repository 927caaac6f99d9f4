// Qt's own texts for an Esperanto interface: Qt ships no Esperanto, so an
// Esperanto window shows Qt's built-in English. One delegate stands for the
// three sets of toolkit texts other toolkits keep apart: Qt has one.
#pragma once

namespace pellavo::l10n {
class LocalizationsDelegate;
}

namespace pellavo::ox {

// Supports exactly the locales whose normalised language is "eo" (script and
// country ignored; "EO" is not Esperanto); loads Qt's texts for "en". Goes in a
// scope's delegate list before Qt's own texts delegate.
[[nodiscard]] const l10n::LocalizationsDelegate& esperantoToolkitTextsDelegate();

} // namespace pellavo::ox
