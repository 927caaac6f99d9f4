// Text gathered on the stack and appended to a QString in a few large calls:
// converted drawings and cleaned pictures are written in many short pieces,
// and one append per piece would cost more than making the pieces.
#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>

namespace pellavo::render {

namespace metafile {
inline constexpr int kMaxNumberUnits = 400;
int writeNumber(char16_t* out, double value);
} // namespace metafile

// Appends what it holds when it goes out of scope.
class TextChunk {
public:
    explicit TextChunk(QString& out) : m_out(out) {}
    ~TextChunk() { flush(); }
    TextChunk(const TextChunk&) = delete;
    TextChunk& operator=(const TextChunk&) = delete;

    TextChunk& put(char16_t unit)
    {
        if (m_size == kCapacity)
            flush();
        m_units[m_size++] = unit;
        return *this;
    }
    // Always inline: most pieces are literals, whose copy then needs no call.
    Q_ALWAYS_INLINE TextChunk& put(QStringView text)
    {
        if (text.size() > kCapacity - m_size)
            return putLong(text);
        std::copy(text.utf16(), text.utf16() + text.size(), m_units + m_size);
        m_size += int(text.size());
        return *this;
    }
    // A number with at most two decimals (metafile_document.cpp).
    TextChunk& number(double value)
    {
        if (m_size > kCapacity - metafile::kMaxNumberUnits)
            flush();
        m_size += metafile::writeNumber(m_units + m_size, value);
        return *this;
    }
    // Two numbers with a space between.
    TextChunk& pair(double x, double y) { return number(x).put(u' ').number(y); }
    // The metafile converter's forms (metafile_document.cpp): "#rrggbb" from a
    // metafile colour, and text with &, <, > and the double quote as entities.
    TextChunk& colour(uint32_t colour);
    TextChunk& escaped(QStringView text);
    void flush()
    {
        if (m_size > 0)
            m_out.append(reinterpret_cast<const QChar*>(m_units), m_size);
        m_size = 0;
    }

private:
    TextChunk& putLong(QStringView text)
    {
        flush();
        if (text.size() > kCapacity / 2)
            m_out.append(text);
        else
            put(text);
        return *this;
    }

    static constexpr int kCapacity = 2048;
    QString& m_out;
    int m_size = 0;
    char16_t m_units[kCapacity];
};

} // namespace pellavo::render
