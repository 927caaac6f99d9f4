// Decimal number texts from files (path data, formulas, lengths) read as doubles.
#pragma once

#include <QStringView>

namespace pellavo::model {

// The value of a decimal number text in the C locale's form ("-1.5e3", ".5", "7."),
// without a leading "+". A number beyond the range of a double reads as infinity
// (with its sign), one too small to tell from 0 as 0. Anything else that is not a
// number, the empty text included, reads as NaN. Text such as "inf" and "nan" reads
// as those values.
[[nodiscard]] double decimalValue(QStringView text);

} // namespace pellavo::model
