// What the program keeps of one font face held in memory.
//
// Every face that reaches the paragraph engine (built-in faces at start, system
// faces on demand, picker previews) is read here first: the reader checks the SFNT
// table directory against the bytes and keeps the face's vertical metrics, its
// copyright notice, its embedding flags and the exact set of code points it has
// glyphs for. Reading is bounded: format 4 coverage walks at most 65535 code points
// (overlapping segments included), format 12 at most 1048576 groups.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pellavo::render {

// A font file or face that breaks the SFNT rules; what() is the reason in the
// program's own words ("não é uma fonte", "falta a tabela head", ...).
class FontFormatError : public std::runtime_error {
public:
    explicit FontFormatError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    [[nodiscard]] const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Font units; descent is positive below the baseline.
struct FontVerticalMetrics {
    int unitsPerEm = 0;
    int ascent = 0;
    int descent = 0;

    bool operator==(const FontVerticalMetrics&) const = default;
};

// Sorted, disjoint, non-touching inclusive ranges of code points.
class CodePointCoverage {
public:
    CodePointCoverage() { fillLatin(); }
    // Ranges already sorted, disjoint and not touching.
    CodePointCoverage(std::vector<int32_t> starts, std::vector<int32_t> ends)
        : m_starts(std::move(starts)), m_ends(std::move(ends))
    {
        fillLatin();
    }

    [[nodiscard]] bool covers(uint32_t codePoint) const; // binary search
    // Every code point that needs a glyph is covered (controls, zero-width joiners,
    // line and paragraph separators, the byte-order mark and U+FFFC need none). An
    // empty text is covered.
    [[nodiscard]] bool coversText(const QString& text) const;
    [[nodiscard]] const std::vector<int32_t>& starts() const { return m_starts; }
    [[nodiscard]] const std::vector<int32_t>& ends() const { return m_ends; }
    [[nodiscard]] bool isEmpty() const { return m_starts.empty(); }

    bool operator==(const CodePointCoverage&) const = default;

private:
    void fillLatin();

    std::vector<int32_t> m_starts;
    std::vector<int32_t> m_ends;
    // The first 256 code points as bits, the ones nearly every text asks for: those
    // covered, and those a text can hold without this face (covered or needing no glyph).
    std::array<uint64_t, 4> m_latin{};
    std::array<uint64_t, 4> m_latinFine{};
};

// Code points that never need a glyph of their own.
[[nodiscard]] bool needsNoGlyph(uint32_t codePoint);

// The embedding permissions of an OS/2 fsType, read once for every reader: the PDF
// writer and the font picker's marker must never disagree about a face.
// Restricted-licence embedding: the licence forbids putting the face in a document.
[[nodiscard]] constexpr bool fsTypeRestricted(uint16_t fsType)
{
    return (fsType & 0x000E) == 0x0002;
}
// No subsetting, or bitmap embedding only: our PDFs hold outline subsets.
[[nodiscard]] constexpr bool fsTypeForbidsSubsets(uint16_t fsType)
{
    return (fsType & 0x0300) != 0;
}
[[nodiscard]] constexpr bool fsTypeAllowsPdfSubsets(uint16_t fsType)
{
    return !fsTypeRestricted(fsType) && !fsTypeForbidsSubsets(fsType);
}

struct OpenTypeInfo {
    QStringList tables;              // directory order, without repeats
    std::optional<QString> copyright; // name id 0
    uint16_t embeddingFlags = 0;     // OS/2 fsType; 0 without a full OS/2 table
    FontVerticalMetrics lineMetrics; // head and hhea
    FontVerticalMetrics typoMetrics; // OS/2, else the line metrics
    CodePointCoverage coverage;      // code points mapped to a glyph other than 0
};

class OpenTypeReader {
public:
    explicit OpenTypeReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    // One standalone TrueType or OpenType face (not a collection). Throws
    // FontFormatError; has no other effect. Runs on any thread.
    [[nodiscard]] OpenTypeInfo read() const;

private:
    QByteArray m_bytes;
};

} // namespace pellavo::render
