// Builds zip archives byte by byte for tests, including the forms the
// program's own writer never produces (zip64, data descriptors, odd headers).
#pragma once

#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::formats::testing {

inline QByteArray deflateRaw(const QByteArray& bytes, int level = 6)
{
    // The zeroed struct leaves the allocator pointers null, which makes zlib use its own.
    z_stream s{};
    // Negative window bits give a raw deflate stream without the zlib header and checksum, the
    // form a zip entry of method 8 holds.
    deflateInit2(&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound is large enough for one finishing call to complete the stream, so no output loop
    // is needed; the excess is cut off below.
    QByteArray out(qsizetype(deflateBound(&s, uLong(bytes.size()))), Qt::Uninitialized);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    s.avail_in = uInt(bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// Starts from 0, so no bytes give a CRC of 0, the value an honest empty entry carries.
inline uint32_t crcOf(const QByteArray& bytes)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// Describes one entry, honest unless told otherwise: an unset optional is derived from the content
// when the archive is built, and a set one is written as it stands, even if it contradicts the
// data.
struct FixtureEntry {
    QByteArray name;
    QByteArray content;          // uncompressed
    bool deflate = false;
    std::optional<QByteArray> data;  // stored bytes, when not derived from content
    uint16_t method = 0xFFFF;    // 0xFFFF: 8 when deflate, else 0
    // Reaches the local header, the descriptor and the central record; localCrc overrides it in
    // the local header alone.
    std::optional<uint32_t> crc;
    std::optional<int64_t> compressedSize;
    std::optional<int64_t> uncompressedSize;
    uint16_t flags = 0;
    // The upper 16 bits carry the Unix mode, so tests shift a mode left by 16.
    uint32_t externalAttributes = 0;
    uint16_t versionMadeBy = 20;
    uint16_t versionNeeded = 20;
    bool zip64 = false;          // saturate the sizes and offset, carry them in the zip64 extra
    bool dataDescriptor = false; // local flag bit 3, zeros in the local header, descriptor after the data
    std::optional<QByteArray> localName;
    std::optional<uint16_t> localFlags;
    std::optional<uint16_t> localMethod;
    std::optional<uint32_t> localCrc;
    std::optional<uint32_t> localCompressed;
    std::optional<uint32_t> localUncompressed;
    // The local header stays where it was written; only the recorded offset changes.
    std::optional<int64_t> offsetOverride; // written into the central record
    uint16_t diskStart = 0;

    static FixtureEntry stored(QByteArray name, QByteArray content)
    {
        FixtureEntry e;
        e.name = std::move(name);
        e.content = std::move(content);
        return e;
    }
    static FixtureEntry deflated(QByteArray name, QByteArray content)
    {
        // The content stays uncompressed here and is deflated in build, so it still gives the CRC
        // and the declared size.
        FixtureEntry e = stored(std::move(name), std::move(content));
        e.deflate = true;
        return e;
    }
};

// Holds the entries and the archive-wide fields. build changes none of them, so a test can build,
// alter one field and build again.
struct ZipFixture {
    std::vector<FixtureEntry> entries;
    QByteArray prefix;  // bytes before the first local header
    QByteArray comment;
    // Changes the declared length alone; the comment bytes are still written in full.
    std::optional<uint16_t> commentLength;
    QByteArray trailing;
    bool zip64End = false;     // zip64 record and locator, end record saturated
    uint32_t locatorDisks = 1;
    std::optional<uint16_t> endCountOnDisk;
    std::optional<uint16_t> endTotalCount;

    QByteArray build() const
    {
        QByteArray out = prefix;
        // Central records are gathered while the local ones are written, since each needs its
        // entry's offset, and are appended after the last entry.
        QByteArray central;
        for (const FixtureEntry& e : entries) {
            const QByteArray data = e.data ? *e.data : (e.deflate ? deflateRaw(e.content) : e.content);
            const uint16_t method = e.method != 0xFFFF ? e.method : (e.deflate ? 8 : 0);
            // Taken from the content even when data is replaced, so a damaged stream keeps the CRC
            // of what it should have given.
            const uint32_t crc = e.crc ? *e.crc : crcOf(e.content);
            const int64_t csize = e.compressedSize ? *e.compressedSize : data.size();
            const int64_t usize = e.uncompressedSize ? *e.uncompressedSize : e.content.size();
            // Counts from the start of the file, so a prefix is included in the offset.
            const int64_t offset = out.size();
            const uint16_t flags = uint16_t(e.flags | (e.dataDescriptor ? 0x0008 : 0));

            QByteArray zip64Extra;
            if (e.zip64) {
                // The block holds three 8-byte values, hence 24, with the uncompressed size first.
                put16(zip64Extra, 0x0001);
                put16(zip64Extra, 24);
                put64(zip64Extra, uint64_t(usize));
                put64(zip64Extra, uint64_t(csize));
                put64(zip64Extra, uint64_t(e.offsetOverride ? *e.offsetOverride : offset));
            }
            const QByteArray localName = e.localName ? *e.localName : e.name;
            put32(out, 0x04034b50);
            put16(out, e.versionNeeded);
            put16(out, e.localFlags ? *e.localFlags : flags);
            put16(out, e.localMethod ? *e.localMethod : method);
            put16(out, 0);
            // DOS date for 1 January 1980: month 1 shifted left by 5, plus day 1, is 0x21.
            put16(out, 0x21);
            const bool zeros = e.dataDescriptor;
            // An explicit local value wins, then the descriptor's zero, then the real value. The
            // sizes below follow the same order, with zip64 saturation applied only when there is
            // no descriptor.
            put32(out, e.localCrc ? *e.localCrc : (zeros ? 0 : crc));
            put32(out, e.localCompressed ? *e.localCompressed
                                         : (zeros ? 0 : (e.zip64 ? 0xFFFFFFFF : uint32_t(csize))));
            put32(out, e.localUncompressed ? *e.localUncompressed
                                           : (zeros ? 0 : (e.zip64 ? 0xFFFFFFFF : uint32_t(usize))));
            // The local block has no offset, so it is 16 bytes against 24 in the central record.
            QByteArray localExtra;
            if (e.zip64) {
                put16(localExtra, 0x0001);
                put16(localExtra, 16);
                put64(localExtra, uint64_t(usize));
                put64(localExtra, uint64_t(csize));
            }
            put16(out, uint16_t(localName.size()));
            put16(out, uint16_t(localExtra.size()));
            out += localName;
            out += localExtra;
            out += data;
            if (e.dataDescriptor) {
                put32(out, 0x08074b50);
                put32(out, crc);
                // Sizes take 8 bytes each for a zip64 entry, compressed first, which is the
                // reverse of the extra block.
                if (e.zip64) {
                    put64(out, uint64_t(csize));
                    put64(out, uint64_t(usize));
                } else {
                    put32(out, uint32_t(csize));
                    put32(out, uint32_t(usize));
                }
            }

            put32(central, 0x02014b50);
            put16(central, e.versionMadeBy);
            put16(central, e.versionNeeded);
            put16(central, flags);
            put16(central, method);
            put16(central, 0);
            put16(central, 0x21);
            put32(central, crc);
            put32(central, e.zip64 ? 0xFFFFFFFF : uint32_t(csize));
            put32(central, e.zip64 ? 0xFFFFFFFF : uint32_t(usize));
            put16(central, uint16_t(e.name.size()));
            put16(central, uint16_t(zip64Extra.size()));
            put16(central, 0);
            put16(central, e.diskStart);
            put16(central, 0);
            put32(central, e.externalAttributes);
            put32(central, e.zip64 ? 0xFFFFFFFF : uint32_t(e.offsetOverride ? *e.offsetOverride : offset));
            central += e.name;
            central += zip64Extra;
        }
        const int64_t dirOffset = out.size();
        out += central;
        const int64_t count = int64_t(entries.size());
        if (zip64End) {
            const int64_t recordAt = out.size();
            put32(out, 0x06064b50);
            // The size leaves out the signature and this field: 56 bytes in all, less 12, is 44.
            put64(out, 44);
            put16(out, 45);
            put16(out, 45);
            put32(out, 0);
            put32(out, 0);
            put64(out, uint64_t(count));
            put64(out, uint64_t(count));
            put64(out, uint64_t(central.size()));
            put64(out, uint64_t(dirOffset));
            put32(out, 0x07064b50);
            put32(out, 0);
            put64(out, uint64_t(recordAt));
            put32(out, locatorDisks);
        }
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        // Overrides win over saturation, so a test can make the two counts disagree.
        put16(out, endCountOnDisk ? *endCountOnDisk : (zip64End ? 0xFFFF : uint16_t(count)));
        put16(out, endTotalCount ? *endTotalCount : (zip64End ? 0xFFFF : uint16_t(count)));
        put32(out, zip64End ? 0xFFFFFFFF : uint32_t(central.size()));
        put32(out, zip64End ? 0xFFFFFFFF : uint32_t(dirOffset));
        put16(out, commentLength ? *commentLength : uint16_t(comment.size()));
        out += comment;
        out += trailing;
        return out;
    }

    static void put16(QByteArray& out, uint16_t v)
    {
        // Low byte first, as zip stores its numbers: 0x0021 becomes 21 00. The wider writers build
        // on this one.
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    }
    static void put32(QByteArray& out, uint32_t v)
    {
        put16(out, uint16_t(v));
        put16(out, uint16_t(v >> 16));
    }
    static void put64(QByteArray& out, uint64_t v)
    {
        put32(out, uint32_t(v));
        put32(out, uint32_t(v >> 32));
    }
};

} // namespace pellavo::formats::testing
