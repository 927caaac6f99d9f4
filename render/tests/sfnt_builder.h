// Tiny SFNT fonts made in code for the font reader tests: just the tables the
// readers look at, no outlines unless a test adds a tag for them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace sfnt_builder {

// High byte first, as SFNT data is stored. Anything above 16 bits is dropped, which lets be32 pass
// its low half through the same mask.
inline void be16(QByteArray& b, uint32_t v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

inline void be32(QByteArray& b, uint32_t v)
{
    be16(b, v >> 16);
    be16(b, v & 0xFFFF);
}

// Overwrites in place instead of appending, so the buffer must already reach at + 2.
inline void put16(QByteArray& b, int at, uint32_t v)
{
    b[at] = char((v >> 8) & 0xFF);
    b[at + 1] = char(v & 0xFF);
}

struct Table {
    QByteArray tag;
    QByteArray data;
};

// The table directory and the tables, each padded to 4 bytes.
inline QByteArray sfnt(const std::vector<Table>& tables, uint32_t version = 0x00010000)
{
    QByteArray out;
    be32(out, version);
    be16(out, uint32_t(tables.size()));
    // The three binary-search hints of the header stay zero.
    be16(out, 0);
    be16(out, 0);
    be16(out, 0);
    // Offsets count from the start of the font: 12 header bytes and 16 per directory record, so
    // with two tables the first begins at 44.
    uint32_t offset = 12 + 16 * uint32_t(tables.size());
    QByteArray body;
    for (const Table& t : tables) {
        // A longer tag is cut, but a shorter one is not padded and would shift the rest of the
        // directory, so tags need four characters.
        out.append(t.tag.left(4));
        // Checksum, left zero.
        be32(out, 0);
        be32(out, offset + uint32_t(body.size()));
        // The length excludes the padding: a 54-byte head is recorded as 54, and two zero bytes
        // put the next table at 56.
        be32(out, uint32_t(t.data.size()));
        body.append(t.data);
        while (body.size() % 4)
            body.append('\0');
    }
    return out + body;
}

inline QByteArray head(int unitsPerEm = 1000, uint16_t macStyle = 0)
{
    QByteArray h(54, '\0');
    put16(h, 18, uint32_t(unitsPerEm));
    put16(h, 44, macStyle);
    return h;
}

inline QByteArray hhea(int ascent = 800, int descent = -200)
{
    QByteArray h(36, '\0');
    // Through int16_t, a negative value keeps its two's complement bits: -200 is stored as 0xFF38.
    put16(h, 4, uint16_t(int16_t(ascent)));
    put16(h, 6, uint16_t(int16_t(descent)));
    return h;
}

// OS/2 of `length` bytes (at least 78 for a full one).
inline QByteArray os2(int length, uint16_t weight = 400, uint16_t fsType = 0, int typoAscent = 900,
                      int typoDescent = -300, uint16_t fsSelection = 0, uint16_t width = 5)
{
    QByteArray o(length, '\0');
    // Fields are written only when the table is long enough to hold them, so a short length gives
    // a truncated table: 64 bytes carry fsSelection but no typo metrics.
    if (length >= 10) {
        put16(o, 4, weight);
        put16(o, 6, width);
        put16(o, 8, fsType);
    }
    if (length >= 64)
        put16(o, 62, fsSelection);
    if (length >= 72) {
        put16(o, 68, uint16_t(int16_t(typoAscent)));
        put16(o, 70, uint16_t(int16_t(typoDescent)));
    }
    return o;
}

struct NameRecord {
    uint16_t platform;
    uint16_t encoding;
    uint16_t language;
    uint16_t nameId;
    QString text;
};

inline QByteArray name(const std::vector<NameRecord>& records)
{
    QByteArray header;
    QByteArray storage;
    be16(header, 0);
    be16(header, uint32_t(records.size()));
    // Where the strings start: after 6 header bytes and 12 per record, so 30 for two records.
    be16(header, 6 + 12 * uint32_t(records.size()));
    for (const NameRecord& r : records) {
        QByteArray s;
        // Platform 1 strings take one byte a character, the others big-endian UTF-16.
        if (r.platform == 1) {
            s = r.text.toLatin1();
        } else {
            for (const QChar c : r.text)
                be16(s, c.unicode());
        }
        be16(header, r.platform);
        be16(header, r.encoding);
        be16(header, r.language);
        be16(header, r.nameId);
        // Length in bytes, not characters: "Regular" counts 14 in UTF-16. The offset that follows
        // is taken before the string is appended.
        be16(header, uint32_t(s.size()));
        be16(header, uint32_t(storage.size()));
        storage.append(s);
    }
    return header + storage;
}

// Codes start to end, both included, map to code + delta modulo 65536.
struct Segment {
    uint16_t start;
    uint16_t end;
    int16_t delta;
};

// Format 4 subtable with the given segments (idRangeOffset 0); the caller adds the
// 0xFFFF sentinel when wanted.
inline QByteArray format4(const std::vector<Segment>& segs)
{
    QByteArray s;
    const uint32_t n = uint32_t(segs.size());
    be16(s, 4);
    // 14 header bytes, 2 of padding and four 2-byte arrays: 32 for two segments.
    be16(s, 16 + 8 * n);
    be16(s, 0);
    be16(s, 2 * n);
    be16(s, 0);
    be16(s, 0);
    be16(s, 0);
    // Ends, starts, deltas and range offsets are parallel arrays in the caller's order; nothing is
    // sorted here.
    for (const Segment& g : segs)
        be16(s, g.end);
    // The reserved word the format puts between the end and start codes.
    be16(s, 0);
    for (const Segment& g : segs)
        be16(s, g.start);
    for (const Segment& g : segs)
        be16(s, uint16_t(g.delta));
    for (size_t i = 0; i < segs.size(); ++i)
        be16(s, 0);
    return s;
}

// The start code maps to glyph, and each later code to the next glyph.
struct Group {
    uint32_t start;
    uint32_t end;
    uint32_t glyph;
};

inline QByteArray format12(const std::vector<Group>& groups, std::optional<uint32_t> claimedCount = std::nullopt)
{
    QByteArray s;
    be16(s, 12);
    be16(s, 0);
    be32(s, 16 + 12 * uint32_t(groups.size()));
    be32(s, 0);
    // A claimed count changes only this field; the length above still describes the groups really
    // written, so a test can make the two disagree.
    be32(s, claimedCount.value_or(uint32_t(groups.size())));
    for (const Group& g : groups) {
        be32(s, g.start);
        be32(s, g.end);
        be32(s, g.glyph);
    }
    return s;
}

// A cmap of (platform, encoding, subtable) records.
inline QByteArray cmap(const std::vector<std::tuple<uint16_t, uint16_t, QByteArray>>& subtables)
{
    QByteArray out;
    be16(out, 0);
    be16(out, uint32_t(subtables.size()));
    // Subtable offsets count from the start of the cmap, so a single subtable lies at 12.
    uint32_t offset = 4 + 8 * uint32_t(subtables.size());
    QByteArray body;
    for (const auto& [platform, encoding, data] : subtables) {
        be16(out, platform);
        be16(out, encoding);
        be32(out, offset + uint32_t(body.size()));
        body.append(data);
    }
    return out + body;
}

// A minimal face: head, hhea, a Unicode cmap covering A..Z, a name table.
inline std::vector<Table> basicTables(const QString& family = QStringLiteral("Teste"))
{
    // With delta 1, A (0x41) maps to glyph 66 and Z to 91; the sentinel 0xFFFF wraps to glyph 0.
    return {{"head", head()},
            {"hhea", hhea()},
            {"cmap", cmap({{3, 1, format4({{0x41, 0x5A, 1}, {0xFFFF, 0xFFFF, 1}})}})},
            {"name", name({{3, 1, 0x0409, 1, family}, {3, 1, 0x0409, 2, QStringLiteral("Regular")}})}};
}

} // namespace sfnt_builder
