#include "render/fonts/open_type_reader.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <memory>

namespace pellavo::render {

namespace {

const QString kTooShort = QStringLiteral("a fonte acaba antes do esperado");

// Big-endian reads that refuse to leave the bytes.
class OtBytes {
public:
    // Keeps a bare pointer into the array, so the QByteArray must outlive this object and stay
    // unchanged; read() passes the reader's own member.
    explicit OtBytes(const QByteArray& bytes) : m_data(reinterpret_cast<const uint8_t*>(bytes.constData())),
                                                m_size(uint64_t(bytes.size()))
    {
    }
    [[nodiscard]] uint64_t size() const { return m_size; }
    [[nodiscard]] bool fits(uint64_t offset, uint64_t length) const
    {
        // Written as a subtraction because offset + length could wrap; the left test runs first
        // and keeps m_size - offset from going below zero. With 100 bytes, (98, 2) fits and (99,
        // 2) does not.
        return offset <= m_size && length <= m_size - offset;
    }
    [[nodiscard]] uint8_t u8(uint64_t offset) const
    {
        need(offset, 1);
        return m_data[offset];
    }
    [[nodiscard]] uint16_t u16(uint64_t offset) const
    {
        need(offset, 2);
        return uint16_t((m_data[offset] << 8) | m_data[offset + 1]);
    }
    [[nodiscard]] int16_t s16(uint64_t offset) const { return int16_t(u16(offset)); }
    [[nodiscard]] uint32_t u32(uint64_t offset) const
    {
        need(offset, 4);
        // The bytes are widened before the shift, since a byte of 0x80 or more shifted by 24 would
        // overflow a signed int.
        return (uint32_t(m_data[offset]) << 24) | (uint32_t(m_data[offset + 1]) << 16)
            | (uint32_t(m_data[offset + 2]) << 8) | uint32_t(m_data[offset + 3]);
    }
    [[nodiscard]] QString tag(uint64_t offset) const
    {
        need(offset, 4);
        QString t;
        for (int i = 0; i < 4; ++i)
            t.append(QChar(ushort(m_data[offset + uint64_t(i)])));
        return t;
    }

private:
    void need(uint64_t offset, uint64_t length) const
    {
        if (!fits(offset, length))
            throw FontFormatError(kTooShort);
    }
    const uint8_t* m_data;
    uint64_t m_size;
};

struct OtTable {
    uint64_t offset = 0;
    uint64_t length = 0;
};

// Prefers the Windows US English record and falls back to the Macintosh one. A later match
// replaces an earlier one of the same platform. A record cut off by the end of the bytes throws,
// while a string that lies outside them is only passed over.
std::optional<QString> readCopyright(const OtBytes& b, uint64_t name)
{
    const uint16_t count = b.u16(name + 2);
    // String offsets count from this storage area, which itself counts from the table: a table at
    // 200 with storage offset 30 and a string offset of 8 gives 238.
    const uint64_t storage = name + b.u16(name + 4);
    std::optional<QString> windows;
    std::optional<QString> mac;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t rec = name + 6 + 12 * uint64_t(i);
        const uint16_t platform = b.u16(rec);
        const uint16_t encoding = b.u16(rec + 2);
        const uint16_t language = b.u16(rec + 4);
        const uint16_t nameId = b.u16(rec + 6);
        const uint16_t length = b.u16(rec + 8);
        const uint16_t offset = b.u16(rec + 10);
        if (nameId != 0)
            continue;
        const uint64_t start = storage + offset;
        if (!b.fits(start, length))
            continue;
        if (platform == 3 && (encoding == 0 || encoding == 1) && language == 0x0409) {
            QString text;
            // Two bytes make one UTF-16 unit; the k + 1 test drops an odd last byte, so length 5
            // reads units at 0 and 2.
            for (uint64_t k = 0; k + 1 < length; k += 2)
                text.append(QChar(b.u16(start + k)));
            windows = text;
        } else if (platform == 1 && encoding == 0 && language == 0) {
            QString text;
            for (uint64_t k = 0; k < length; ++k)
                text.append(QChar(ushort(b.u8(start + k))));
            mac = text;
        }
    }
    // Tests presence, not content: an empty Windows string still wins over the Macintosh one.
    return windows ? windows : mac;
}

// Joins overlapping and touching ranges, as CodePointCoverage requires. The input must be sorted
// by start, because each range is compared only with the last one kept: (65,70), (71,80), (90,95)
// become 65–80 and 90–95.
CodePointCoverage rangesOf(const std::vector<std::pair<int64_t, int64_t>>& sortedRanges)
{
    std::vector<int32_t> starts;
    std::vector<int32_t> ends;
    for (const auto& [start, end] : sortedRanges) {
        if (end < start)
            continue;
        // The sum is done in 64 bits because the last end may be INT32_MAX. Taking the larger end
        // keeps an enclosed range from shortening its container: (10,50) followed by (20,30) still
        // ends at 50.
        if (!starts.empty() && start <= int64_t(ends.back()) + 1) {
            ends.back() = int32_t(std::max<int64_t>(ends.back(), end));
            continue;
        }
        starts.push_back(int32_t(start));
        ends.push_back(int32_t(end));
    }
    return CodePointCoverage(std::move(starts), std::move(ends));
}

// Segments may overlap or repeat: each code point is marked once in a bitset, so the
// walk never exceeds 65535 marks per segment and the result is bounded by the BMP.
CodePointCoverage format4Coverage(const OtBytes& b, uint64_t sub)
{
    const uint16_t segCountX2 = b.u16(sub + 6);
    // The table stores twice the segment count, which is also the byte length of each of the four
    // parallel arrays.
    const uint32_t segments = segCountX2 / 2;
    auto covered = std::make_unique<std::bitset<65536>>();
    for (uint32_t i = 0; i < segments; ++i) {
        const uint16_t endCode = b.u16(sub + 14 + 2 * uint64_t(i));
        // 16 rather than 14 steps over the two padding bytes after the end codes. With three
        // segments, the ends start at sub + 14, the starts at sub + 22, the deltas at sub + 28 and
        // the range offsets at sub + 34.
        const uint16_t startCode = b.u16(sub + 16 + segCountX2 + 2 * uint64_t(i));
        const uint16_t idDelta = b.u16(sub + 16 + 2 * uint64_t(segCountX2) + 2 * uint64_t(i));
        const uint64_t rangeOffsetPos = sub + 16 + 3 * uint64_t(segCountX2) + 2 * uint64_t(i);
        const uint16_t idRangeOffset = b.u16(rangeOffsetPos);
        // The counter is 32 bits wide, so an end code of 0xFFFF cannot make it wrap and loop
        // forever; 0xFFFF itself is never marked.
        for (uint32_t c = startCode; c <= endCode && c < 0xFFFF; ++c) {
            if (idRangeOffset == 0) {
                // Glyph numbers wrap at 65536, and glyph 0 means missing: with a delta of 65471,
                // code 65 gives 0 and stays uncovered, while code 66 gives 1.
                if (((c + idDelta) & 0xFFFF) != 0)
                    covered->set(c);
                continue;
            }
            // The range offset counts from its own position in the file: position 500, offset 20
            // and the third code of the segment give 524.
            const uint64_t glyphPos = rangeOffsetPos + idRangeOffset + 2 * uint64_t(c - startCode);
            if (!b.fits(glyphPos, 2))
                continue;
            const uint16_t glyph = b.u16(glyphPos);
            // A stored 0 means missing whatever the delta is, so it is tested before the delta is
            // added, and the sum is tested again.
            if (glyph != 0 && ((glyph + idDelta) & 0xFFFF) != 0)
                covered->set(c);
        }
    }
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (int64_t c = 0; c < 65536; ++c) {
        if (!covered->test(size_t(c)))
            continue;
        if (!ranges.empty() && ranges.back().second + 1 == c)
            ranges.back().second = c;
        else
            ranges.emplace_back(c, c);
    }
    return rangesOf(ranges);
}

CodePointCoverage format12Coverage(const OtBytes& b, uint64_t sub)
{
    // The cap bounds the reserve below, which happens before any group is read. A count larger
    // than the groups present ends in a throw from u32.
    const uint32_t count = std::min<uint32_t>(b.u32(sub + 12), 1048576);
    std::vector<std::pair<int64_t, int64_t>> ranges;
    ranges.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t group = sub + 16 + 12 * uint64_t(i);
        const uint32_t start = b.u32(group);
        const uint32_t end = b.u32(group + 4);
        const uint32_t glyph = b.u32(group + 8);
        if (end < start)
            continue;
        // Glyphs rise with the code points, so in a group starting at glyph 0 only the first code
        // is missing: 100–105 becomes 101–105. A one-code group becomes 101–100, which rangesOf
        // drops.
        ranges.emplace_back(int64_t(start) + (glyph == 0 ? 1 : 0), int64_t(end));
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    // Code points beyond the signed range cannot be stored; a font claiming them is
    // broken there anyway.
    for (auto& r : ranges)
        r.second = std::min<int64_t>(r.second, INT32_MAX);
    // A range starting beyond INT32_MAX now ends before it starts, so rangesOf drops it before
    // narrowing to 32 bits.
    return rangesOf(ranges);
}

// Takes the first Unicode subtable of each format and prefers format 12, which can reach beyond
// U+FFFF. Without either, the coverage is empty and no error is raised.
CodePointCoverage readCoverage(const OtBytes& b, uint64_t cmap)
{
    const uint16_t count = b.u16(cmap + 2);
    std::optional<uint64_t> format4;
    std::optional<uint64_t> format12;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t rec = cmap + 4 + 8 * uint64_t(i);
        const uint16_t platform = b.u16(rec);
        const uint16_t encoding = b.u16(rec + 2);
        const uint64_t sub = cmap + b.u32(rec + 4);
        if (!b.fits(sub, 2))
            continue;
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode)
            continue;
        const uint16_t format = b.u16(sub);
        if (format == 12 && !format12)
            format12 = sub;
        else if (format == 4 && !format4)
            format4 = sub;
    }
    if (format12)
        return format12Coverage(b, *format12);
    if (format4)
        return format4Coverage(b, *format4);
    return {};
}

} // namespace

bool needsNoGlyph(uint32_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200D) || c == 0x2028 || c == 0x2029
        || c == 0xFEFF || c == 0xFFFC;
}

void CodePointCoverage::fillLatin()
{
    // The starts are sorted, so the loop can stop at the first one past 255. A range 250–300 sets
    // bits 250 to 255 here and leaves the rest to the search.
    for (size_t i = 0; i < m_starts.size() && m_starts[i] < 256; ++i) {
        for (int32_t c = std::max(m_starts[i], 0); c <= m_ends[i] && c < 256; ++c)
            m_latin[size_t(c) / 64] |= uint64_t(1) << (c % 64);
    }
    // Copied only once m_latin is complete; the loop below then adds the codes that need no glyph
    // to the copy alone, so covers() still answers false for them.
    m_latinFine = m_latin;
    for (uint32_t c = 0; c < 256; ++c) {
        if (needsNoGlyph(c))
            m_latinFine[c / 64] |= uint64_t(1) << (c % 64);
    }
}

bool CodePointCoverage::covers(uint32_t codePoint) const
{
    if (codePoint < 256)
        return (m_latin[codePoint / 64] >> (codePoint % 64)) & 1;
    // Finds the first range starting after the code point; only the one before it can hold it.
    // With ranges 300–400 and 500–600, 450 lands on the first and fails its end. Comparing in 64
    // bits keeps values above INT32_MAX from turning negative.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), int64_t(codePoint),
                                     [](int64_t c, int32_t start) { return c < start; });
    if (it == m_starts.begin())
        return false;
    const size_t i = size_t(it - m_starts.begin()) - 1;
    return int64_t(codePoint) <= m_ends[i];
}

bool CodePointCoverage::coversText(const QString& text) const
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        uint32_t c = text.at(i).unicode();
        if (c < 256) {
            if (!((m_latinFine[c / 64] >> (c % 64)) & 1))
                return false;
            continue;
        }
        // Reading the low half also advances i, so it is not tested again as a lone half: D83D
        // DE00 is checked once, as U+1F600.
        if (QChar::isSurrogate(c)) {
            // A pair is one code point; a lone half reads as U+FFFD.
            if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
            else
                c = QChar::ReplacementCharacter;
        }
        if (!needsNoGlyph(c) && !covers(c))
            return false;
    }
    return true;
}

OpenTypeInfo OpenTypeReader::read() const
{
    const OtBytes b(m_bytes);
    if (b.size() < 12)
        throw FontFormatError(QStringLiteral("não é uma fonte"));
    const uint32_t version = b.u32(0);
    if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
        throw FontFormatError(QStringLiteral("não é uma fonte TrueType nem OpenType"));

    OpenTypeInfo info;
    std::map<QString, OtTable> tables;
    const uint16_t numTables = b.u16(4);
    for (uint32_t i = 0; i < numTables; ++i) {
        const uint64_t rec = 12 + 16 * uint64_t(i);
        if (!b.fits(rec, 16))
            throw FontFormatError(kTooShort);
        const QString tag = b.tag(rec);
        const uint64_t offset = b.u32(rec + 8);
        const uint64_t length = b.u32(rec + 12);
        if (!b.fits(offset, length))
            throw FontFormatError(QStringLiteral("a tabela ") + tag + QStringLiteral(" sai do arquivo"));
        // A repeated tag is listed once, but its last record supplies the offset and length.
        if (!tables.count(tag))
            info.tables.append(tag);
        tables[tag] = {offset, length};
    }
    // Must come before the lookups below: operator[] on the map would add an absent table at
    // offset 0, and the file header would be read as its content.
    for (const char* required : {"head", "hhea", "cmap", "name"}) {
        if (!tables.count(QString::fromLatin1(required)))
            throw FontFormatError(QStringLiteral("falta a tabela ") + QString::fromLatin1(required));
    }
    const uint64_t head = tables[QStringLiteral("head")].offset;
    const uint64_t hhea = tables[QStringLiteral("hhea")].offset;
    info.lineMetrics.unitsPerEm = b.u16(head + 18);
    info.lineMetrics.ascent = b.s16(hhea + 4);
    // The file stores depths below the baseline as negative numbers, so -250 becomes 250.
    info.lineMetrics.descent = -int(b.s16(hhea + 6));
    (void)b.s16(hhea + 8); // line gap: must be there, not kept

    const auto os2 = tables.find(QStringLiteral("OS/2"));
    // A shorter or absent table takes the other branch; 78 bytes hold all the fields read here,
    // the last of which ends at o + 74.
    if (os2 != tables.end() && os2->second.length >= 78) {
        const uint64_t o = os2->second.offset;
        (void)b.u16(o + 4);
        (void)b.u16(o + 62);
        (void)b.s16(o + 72);
        info.embeddingFlags = b.u16(o + 8);
        info.typoMetrics = {info.lineMetrics.unitsPerEm, b.s16(o + 68), -int(b.s16(o + 70))};
    } else {
        (void)b.u16(head + 44);
        // Zero passes fsTypeAllowsPdfSubsets, so such a face counts as free to embed.
        info.embeddingFlags = 0;
        info.typoMetrics = info.lineMetrics;
    }
    info.copyright = readCopyright(b, tables[QStringLiteral("name")].offset);
    info.coverage = readCoverage(b, tables[QStringLiteral("cmap")].offset);
    return info;
}

} // namespace pellavo::render
