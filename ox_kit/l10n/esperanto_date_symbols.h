// Esperanto dates: our own record of date symbols and 58 skeleton patterns,
// registered with the date service under "eo" at start-up (ICU's own
// Esperanto data is not what the interface shows).
#pragma once

namespace pellavo::l10n {
struct DateSymbols;
}

namespace pellavo::ox {

// The record, built on first use and never changed.
[[nodiscard]] const l10n::DateSymbols& esperantoDateSymbols();

// Registers the record and the patterns under "eo". Call at start-up after the
// date service has its own data in place (l10n::loadDateData).
void registerEsperantoDateSymbols();

} // namespace pellavo::ox
