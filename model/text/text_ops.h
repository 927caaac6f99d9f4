// Cleaning of text before it enters a body.
//
// Every typed, pasted or imported text passes through TextOps::clean, so that the
// rest of the model can rely on one form: "\n" is the only paragraph break, U+2028
// the only line break inside a paragraph, U+FFFC appears only in field runs the
// model made itself, and every surrogate is paired.
#pragma once

#include <QString>

namespace pellavo::model {

class TextOps {
public:
    // In this order: "\r\n" and then a lone "\r" become "\n"; a vertical tab and
    // U+2029 become U+2028; U+0000..U+0008, U+000C, U+000E..U+001F, U+FFFC, U+FFFE
    // and U+FFFF are removed; a surrogate without its partner becomes U+FFFD (pairing
    // is judged after the removals). Tabs, DEL and the C1 controls stay.
    // Hands back the argument (sharing its data) when nothing had to change; one
    // linear pass otherwise. Never fails.
    [[nodiscard]] static QString clean(const QString& text);

    // Whether clean removes the code unit wherever it stands.
    [[nodiscard]] static constexpr bool isForbidden(char16_t c)
    {
        return c <= 0x08 || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0xFFFC || c == 0xFFFE || c == 0xFFFF;
    }
};

} // namespace pellavo::model
