// Text forms of values (debugging output, never shown to users).
//
// Numbers never go through the C locale: Qt sets it from the environment, and a
// German locale would turn 2.5 into "2,5".
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

// The shortest decimal form that reads back as the same double, with ".0" for
// whole numbers ("12700.0"), exponent form for non-zero magnitudes below 1e-6 or
// from 1e21 up ("1e-7", "1.5e+21"), and "NaN", "Infinity", "-Infinity".
[[nodiscard]] QString doubleText(double value);

// Plain decimal.
[[nodiscard]] QString intText(int64_t value);

// Reads a double written in the C locale's form; nullopt-like false on failure.
[[nodiscard]] bool parseDouble(QStringView text, double& out);

// Appends `text` as a JSON string, quotes included, escaped as a JSON library
// dumps it: UTF-8, the short escapes where JSON has one, other control
// characters as \u00XX. `Out` is std::string or QByteArray.
template <class Out>
void appendJsonString(Out& out, const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Six hexadecimal digits of either case as an RGB value; false for anything
// else (no sign, no prefix, no blanks).
[[nodiscard]] bool parseHexRgb(QStringView text, int32_t& out);

} // namespace pellavo::model
