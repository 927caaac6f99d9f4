// Escaping for the XML text the tree writer generates.
//
// Only nodes made or edited in memory go through these: an untouched node is
// copied from its source. Both escapes first drop the control characters XML 1.0
// forbids and replace unpaired surrogates, U+FFFE and U+FFFF by U+FFFD, so
// writing never fails on any text.
// A text that needs nothing comes back sharing the input's data (no copy).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace pellavo::formats {

// The text without the control characters XML forbids (tab, line feed and
// carriage return stay), and with U+FFFE, U+FFFF and every unpaired surrogate
// replaced by U+FFFD.
[[nodiscard]] QString xmlSafeCodeUnits(const QString& text);

// & < > and the carriage return (as "&#13;", so it survives line-end
// normalisation) escaped.
[[nodiscard]] QString escapeXmlText(const QString& text);

// & < escaped, the quote character in use (only that one), and line feed,
// carriage return and tab as character references so they survive attribute
// value normalisation. ">" stays.
[[nodiscard]] QString escapeXmlAttribute(const QString& text, char16_t quote = u'"');

// The text in UTF-8, as QString::toUtf8 gives it, in a buffer of about its own
// size: a part's bytes wait in memory until the package is written, and
// toUtf8 leaves room for three bytes a unit.
[[nodiscard]] QByteArray xmlTextToUtf8(QStringView text, QByteArrayView prefix = {});

namespace detail {
void appendEscapedText(QString& out, QStringView text);
void appendEscapedAttribute(QString& out, QStringView text, char16_t quote);
} // namespace detail

} // namespace pellavo::formats
