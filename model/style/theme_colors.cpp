/*
 * Holds the theme's colours as a plain array indexed by slot number. Sets are values: changing a
 * slot yields another set, so the shared default stays as built.
 */
#include "model/style/theme_colors.h"

#include "model/base/hash.h"

namespace pellavo::model {

ThemeColors ThemeColors::fromValues(const Slots& s)
{
    // The order here has to match the numbering of ThemeSlot, because operator[] and rgbOf index
    // the array with the slot's number.
    return ThemeColors(Values{
        int32_t(s.dark1), int32_t(s.light1), int32_t(s.dark2), int32_t(s.light2),
        int32_t(s.accent1), int32_t(s.accent2), int32_t(s.accent3), int32_t(s.accent4),
        int32_t(s.accent5), int32_t(s.accent6), int32_t(s.hyperlink), int32_t(s.followedHyperlink),
    });
}

const ThemeColors& ThemeColors::office()
{
    static const ThemeColors colors = fromValues({
        .dark1 = 0x000000,
        .light1 = 0xFFFFFF,
        .dark2 = 0x44546A,
        .light2 = 0xE7E6E6,
        .accent1 = 0x4472C4,
        .accent2 = 0xED7D31,
        .accent3 = 0xA5A5A5,
        .accent4 = 0xFFC000,
        .accent5 = 0x5B9BD5,
        .accent6 = 0x70AD47,
        .hyperlink = 0x0563C1,
        .followedHyperlink = 0x954F72,
    });
    return colors;
}

ThemeColors ThemeColors::withSlot(ThemeSlot slot, int64_t rgb) const
{
    Values values = m_values;
    // 0xFF112233 is stored as 0x112233, while fromValues keeps the upper bits.
    values[size_t(slot)] = int32_t(rgb & 0xFFFFFF);
    return ThemeColors(values);
}

size_t ThemeColors::hash() const
{
    // Upper bits count here as in operator==, so sets with equal rgbOf results can still differ.
    size_t h = 0x51ed270b27c3f1a5ull ^ m_values.size();
    for (int32_t v : m_values)
        h = hashMix(h, hashOf(v));
    return h;
}

QString ThemeColors::toString() const
{
    QString text = QStringLiteral("ThemeColors(");
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (i > 0)
            text += u' ';
        // Without the unsigned cast a value with its top bit set would print with a minus sign.
        // Padding turns 0x563C1 into "0563c1".
        text += QString::number(uint32_t(m_values[i]), 16).rightJustified(6, u'0');
    }
    return text + u')';
}

} // namespace pellavo::model
