// The lexical forms of PDF values: numbers, names, strings and references.
#pragma once

#include <QByteArray>
#include <QString>

namespace pellavo::render {

// Three decimals at most, trailing zeros and a bare point dropped; "0" for NaN,
// the infinities and anything that rounds to zero. Never an exponent.
[[nodiscard]] QByteArray pdfNumber(double value);
[[nodiscard]] QByteArray pdfInteger(qint64 value);
// Six decimals at most, for values where three are too few (the bounds of colour
// ramps, whose stops may lie 0.00001 apart).
[[nodiscard]] QByteArray pdfFineNumber(double value);
// "/" and the name's UTF-8 bytes, with delimiters, '#', blanks and bytes outside
// the printable ASCII range written as #xx.
[[nodiscard]] QByteArray pdfName(const QString& name);
// A text string as hex UTF-16BE behind a byte order mark: any text is safe in it.
[[nodiscard]] QByteArray pdfTextString(const QString& text);
// A byte string as a literal with '(', ')' and '\' escaped and other bytes outside
// printable ASCII in octal.
[[nodiscard]] QByteArray pdfByteString(const QByteArray& bytes);
[[nodiscard]] QByteArray pdfRef(int objectNumber);

} // namespace pellavo::render
