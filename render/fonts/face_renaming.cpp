#include "render/fonts/face_renaming.h"

#include "render/fonts/open_type_reader.h"

#include <QtEndian>

#include <cstring>

#include <map>
#include <vector>

namespace pellavo::render {

namespace {

const QString kRenameShort = QStringLiteral("a fonte acaba antes do esperado");
constexpr uint32_t kNameTag = 0x6E616D65; // 'name'

uint16_t rdU16(const QByteArray& b, qsizetype at)
{
    // Offsets come from the font itself, so each read is checked; a short file ends in an
    // exception, not a read past the end.
    if (at < 0 || at + 2 > b.size())
        throw FontFormatError(kRenameShort);
    return qFromBigEndian<uint16_t>(b.constData() + at);
}

uint32_t rdU32(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        throw FontFormatError(kRenameShort);
    return qFromBigEndian<uint32_t>(b.constData() + at);
}

void putU16(QByteArray& b, qsizetype at, uint16_t v)
{
    // No range check here: the caller must have sized the buffer to hold the value.
    qToBigEndian(v, b.data() + at);
}

void putU32(QByteArray& b, qsizetype at, uint32_t v)
{
    qToBigEndian(v, b.data() + at);
}

// The Windows English subfamily of the face, when it has one.
QString subfamilyOf(const QByteArray& b, qsizetype name, qsizetype nameLength)
{
    // The table starts with a 6-byte header, with the record count at 2 and the start of the
    // strings at 4; records of 12 bytes follow.
    const uint16_t count = rdU16(b, name + 2);
    const qsizetype storage = name + rdU16(b, name + 4);
    QString found;
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype rec = name + 6 + 12 * qsizetype(i);
        if (rec + 12 > name + nameLength)
            break;
        // Platform 3 is Windows and language 0x0409 is US English; other records are passed over.
        if (rdU16(b, rec) != 3 || rdU16(b, rec + 4) != 0x0409)
            continue;
        const uint16_t id = rdU16(b, rec + 6);
        // Name 2 is the plain subfamily and 17 the typographic one, which can name styles beyond
        // the basic four.
        if (id != 2 && id != 17)
            continue;
        const uint16_t length = rdU16(b, rec + 8);
        const qsizetype start = storage + rdU16(b, rec + 10);
        if (start + length > b.size())
            continue;
        QString text;
        // Two bytes make one UTF-16 unit; an odd byte at the end is dropped.
        for (qsizetype k = 0; k + 1 < length; k += 2)
            text.append(QChar(rdU16(b, start + k)));
        // 17 replaces a 2 found earlier, and a 2 is taken only while nothing is found, so the
        // order of the records does not matter between them.
        if (id == 17 || found.isEmpty())
            found = text.trimmed();
    }
    return found.isEmpty() ? QStringLiteral("Regular") : found;
}

std::optional<QByteArray> copyrightRecord(const QByteArray& b, qsizetype name, qsizetype nameLength)
{
    const uint16_t count = rdU16(b, name + 2);
    const qsizetype storage = name + rdU16(b, name + 4);
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype rec = name + 6 + 12 * qsizetype(i);
        if (rec + 12 > name + nameLength)
            break;
        if (rdU16(b, rec) == 3 && rdU16(b, rec + 4) == 0x0409 && rdU16(b, rec + 6) == 0) {
            const uint16_t length = rdU16(b, rec + 8);
            const qsizetype start = storage + rdU16(b, rec + 10);
            // The bytes are taken over undecoded. A record whose string runs past the file is
            // passed over and the search goes on.
            if (start + length <= b.size())
                return b.mid(start, length);
        }
    }
    return std::nullopt;
}

QByteArray utf16be(const QString& text)
{
    QByteArray out(text.size() * 2, '\0');
    // Works on UTF-16 units, so a character outside the basic plane stays a surrogate pair.
    for (qsizetype i = 0; i < text.size(); ++i)
        putU16(out, 2 * i, text.at(i).unicode());
    return out;
}

QByteArray nameTable(const std::vector<std::pair<uint16_t, QByteArray>>& records)
{
    // Strings start right after the records: with 7 records at 6 + 12 * 7 = 90. The format field
    // at 0 stays 0 from the fill.
    const qsizetype header = 6 + 12 * qsizetype(records.size());
    QByteArray table(header, '\0');
    putU16(table, 2, uint16_t(records.size()));
    putU16(table, 4, uint16_t(header));
    QByteArray storage;
    for (size_t i = 0; i < records.size(); ++i) {
        const qsizetype rec = 6 + 12 * qsizetype(i);
        putU16(table, rec, 3);
        putU16(table, rec + 2, 1);
        putU16(table, rec + 4, 0x0409);
        putU16(table, rec + 6, records[i].first);
        putU16(table, rec + 8, uint16_t(records[i].second.size()));
        // Taken before the string is appended, so it is where this string starts, counted from the
        // start of the storage.
        putU16(table, rec + 10, uint16_t(storage.size()));
        storage += records[i].second;
    }
    return table + storage;
}

// The sum of a table's big-endian 32-bit words, zero padding included.
uint32_t tableChecksum(const char* data, qsizetype paddedLength)
{
    uint32_t sum = 0;
    // The sum wraps at 32 bits, as the format defines it. The length must be a multiple of 4, or
    // the last bytes would be left out.
    for (qsizetype i = 0; i + 4 <= paddedLength; i += 4)
        sum += qFromBigEndian<uint32_t>(data + i);
    return sum;
}

qsizetype paddedTo4(qsizetype length)
{
    // Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
    return (length + 3) & ~qsizetype(3);
}

} // namespace

QByteArray renameFontFace(const QByteArray& face, const QString& family)
{
    // Validates the directory and every table's extent first.
    (void)OpenTypeReader(face).read();
    const uint32_t version = rdU32(face, 0);
    const uint16_t numTables = rdU16(face, 4);
    // Tables in ordinal tag order; all but the name table are copied as they are.
    struct Table {
        qsizetype offset = 0; // -1: the new name table
        qsizetype length = 0;
    };
    std::map<uint32_t, Table> tables;
    qsizetype nameOffset = -1;
    qsizetype nameLength = 0;
    for (uint32_t i = 0; i < numTables; ++i) {
        const qsizetype rec = 12 + 16 * qsizetype(i);
        const uint32_t tag = rdU32(face, rec);
        const qsizetype offset = rdU32(face, rec + 8);
        const qsizetype length = rdU32(face, rec + 12);
        // Keyed by tag, so a repeated tag keeps its last entry; the name offset follows the same
        // rule.
        tables[tag] = {offset, length};
        if (tag == kNameTag) {
            nameOffset = offset;
            nameLength = length;
        }
    }
    const QString style = subfamilyOf(face, nameOffset, nameLength);
    QString postScript;
    for (const QChar c : family + QLatin1Char('-') + style) {
        // PostScript names allow only printable ASCII without spaces or these delimiters: family
        // "My Font" with style "Bold" gives "MyFont-Bold".
        if (c.unicode() > 32 && c.unicode() < 127 && !QStringLiteral("[](){}<>/%").contains(c))
            postScript.append(c);
    }
    // Records are added by rising name id, the order the name table requires; a new one belongs at
    // its place in that order.
    std::vector<std::pair<uint16_t, QByteArray>> records;
    if (const auto copyright = copyrightRecord(face, nameOffset, nameLength))
        records.emplace_back(0, *copyright);
    records.emplace_back(1, utf16be(family));
    records.emplace_back(2, utf16be(style));
    records.emplace_back(4, utf16be(family + QLatin1Char(' ') + style));
    records.emplace_back(6, utf16be(postScript.left(63)));
    records.emplace_back(16, utf16be(family));
    records.emplace_back(17, utf16be(style));
    const QByteArray name = nameTable(records);
    // Replaces the old entry, so the old name table is not copied; the length is needed below for
    // the total size.
    tables[kNameTag] = {-1, name.size()};

    const qsizetype n = qsizetype(tables.size());
    int e = 0;
    // Finds the largest power of two not above n, for the directory's search fields. With 18
    // tables e is 4, searchRange is 16 * 16 = 256 and the last field is 288 - 256 = 32.
    while ((qsizetype(1) << (e + 1)) <= n)
        ++e;
    const uint16_t searchRange = uint16_t(16 * (1 << e));
    qsizetype total = 12 + 16 * n;
    for (const auto& [tag, table] : tables)
        total += paddedTo4(table.length);
    // One allocation, written once: faces are loaded at every start.
    QByteArray out(total, Qt::Uninitialized);
    putU32(out, 0, version);
    putU16(out, 4, uint16_t(n));
    putU16(out, 6, searchRange);
    putU16(out, 8, uint16_t(e));
    putU16(out, 10, uint16_t(16 * n - searchRange));
    qsizetype i = 0;
    qsizetype at = 12 + 16 * n;
    for (const auto& [tag, table] : tables) {
        char* data = out.data() + at;
        const qsizetype padded = paddedTo4(table.length);
        // memcpy checks nothing itself; it relies on the table extents having been validated at
        // the start.
        std::memcpy(data, table.offset < 0 ? name.constData() : face.constData() + table.offset, size_t(table.length));
        std::memset(data + table.length, 0, size_t(padded - table.length));
        const qsizetype rec = 12 + 16 * i;
        putU32(out, rec, tag);
        // Must follow the copy and the zero fill, as the checksum is read from the finished bytes,
        // padding included.
        putU32(out, rec + 4, tableChecksum(data, padded));
        // The offset counts from the start of the file and is a multiple of 4, since the
        // directory's end and each padded length are.
        putU32(out, rec + 8, uint32_t(at));
        // The directory holds the true length; the padding shows only in where the next table
        // starts.
        putU32(out, rec + 12, uint32_t(table.length));
        at += padded;
        ++i;
    }
    return out;
}

} // namespace pellavo::render
