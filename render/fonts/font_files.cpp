/*
 * Reads SFNT font files through a bounds-checked reader, turns their table directories into
 * SfntFace values, and derives from those either a standalone font or a SystemFontFace record.
 * Sfnt::faces comes first: its SfntFace holds offsets into the same file, so faceBytes and
 * probeFontFace must get a reader open on that file. Malformed data ends in FontFormatError and a
 * refusal by the file system in FontFileError. Optional tables that are missing or too short leave
 * defaults in the record instead of failing the face.
 */
#include "render/fonts/font_files.h"

#include <QtEndian>

#include <algorithm>

namespace pellavo::render {

namespace {

// Does no bounds check: each caller first makes sure that the bytes from `at` on exist.
uint16_t ffU16(const QByteArray& b, qsizetype at)
{
    return qFromBigEndian<uint16_t>(b.constData() + at);
}

uint32_t ffU32(const QByteArray& b, qsizetype at)
{
    return qFromBigEndian<uint32_t>(b.constData() + at);
}

// The accepted versions are 1.0 and the tags "OTTO" and "true"; a collection's "ttcf" is handled
// apart in Sfnt::faces.
bool isSfntVersion(uint32_t v)
{
    return v == 0x00010000 || v == 0x4F54544F || v == 0x74727565;
}

// Maps each byte to one character, so tagBytes gives back the same four bytes. Padding spaces
// stay, which is why lookups must spell "CFF " and "SVG " in full.
QString tagOf(const QByteArray& b, qsizetype at)
{
    QString t;
    for (int i = 0; i < 4; ++i)
        t.append(QChar(ushort(uint8_t(b.at(at + i)))));
    return t;
}

QByteArray tagBytes(const QString& tag)
{
    QByteArray out;
    for (const QChar c : tag)
        out.append(char(c.unicode() & 0xFF));
    return out;
}

// Treats an empty name like a missing one, so that value_or chains move on to the next name id.
std::optional<QString> nonEmpty(const std::map<int, QString>& names, int id)
{
    const auto it = names.find(id);
    if (it == names.end() || it->second.isEmpty())
        return std::nullopt;
    return it->second;
}

} // namespace

FileFontReader::FileFontReader(const QString& path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw FontFileError(m_file.errorString());
    // The length is taken once at opening, and every later range check relies on it.
    m_length = m_file.size();
}

QByteArray FileFontReader::read(int64_t offset, int64_t length)
{
    // Comparing with m_length - offset avoids the overflow that offset + length could cause; the
    // test before it keeps the difference from going negative.
    if (offset < 0 || length < 0 || offset > m_length || length > m_length - offset)
        throw FontFormatError(QStringLiteral("o pedaço sai do arquivo"));
    // Every read seeks first, so calls may come in any order.
    if (!m_file.seek(offset))
        throw FontFileError(m_file.errorString());
    QByteArray bytes = m_file.read(length);
    // Still possible after the range check, for instance when the file shrank after it was opened.
    if (bytes.size() < length)
        throw FontFormatError(QStringLiteral("o arquivo acabou antes"));
    return bytes;
}

QString SfntTable::toString() const
{
    return QStringLiteral("SfntTable(") + tag + QStringLiteral(", ") + QString::number(offset) + QStringLiteral(", ")
        + QString::number(length) + QLatin1Char(')');
}

QString SystemFontFace::toString() const
{
    return QStringLiteral("SystemFontFace(") + family + QStringLiteral(" / ") + style + QStringLiteral(", ")
        + QString::number(weight) + (italic ? QStringLiteral(" itálico") : QString()) + QStringLiteral(", ") + path
        + QLatin1Char('#') + QString::number(index) + QLatin1Char(')');
}

std::vector<SfntFace> Sfnt::faces(FileFontReader& reader)
{
    if (reader.length() < 12)
        throw FontFormatError(QStringLiteral("não é uma fonte"));
    const QByteArray header = reader.read(0, 12);
    const uint32_t tag = ffU32(header, 0);
    // A single font has its directory at offset 0 and is reported as face 0, outside a collection.
    if (isSfntVersion(tag))
        return {face(reader, 0, 0, false)};
    if (tag != 0x74746366 /* ttcf */)
        throw FontFormatError(QStringLiteral("não é uma fonte TrueType nem OpenType"));
    const uint32_t count = ffU32(header, 8);
    // Bounds the offset list and the loop before a count taken from the file is used.
    if (count == 0 || count > 512)
        throw FontFormatError(QStringLiteral("a coleção diz ter ") + QString::number(count) + QStringLiteral(" faces"));
    const QByteArray offsets = reader.read(12, 4 * int64_t(count));
    std::vector<SfntFace> out;
    // Face offsets count from the start of the file. One malformed face throws and so rejects the
    // whole collection.
    for (uint32_t i = 0; i < count; ++i)
        out.push_back(face(reader, ffU32(offsets, 4 * qsizetype(i)), int(i), true));
    return out;
}

SfntFace Sfnt::face(FileFontReader& reader, int64_t offset, int index, bool inCollection)
{
    const QByteArray header = reader.read(offset, 12);
    SfntFace face;
    face.index = index;
    face.inCollection = inCollection;
    face.version = ffU32(header, 0);
    if (!isSfntVersion(face.version))
        throw FontFormatError(QStringLiteral("a face não é TrueType nem OpenType"));
    const uint16_t count = ffU16(header, 4);
    if (count < 1 || count > 256)
        throw FontFormatError(QStringLiteral("a face diz ter ") + QString::number(count) + QStringLiteral(" tabelas"));
    const QByteArray directory = reader.read(offset + 12, 16 * int64_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype rec = 16 * qsizetype(i);
        // A directory record is 16 bytes: tag, checksum, offset, length. The checksum at byte 4 is
        // not read.
        SfntTable table{tagOf(directory, rec), ffU32(directory, rec + 8), ffU32(directory, rec + 12)};
        // Widened to 64 bits, since two 32-bit values could wrap and pass the test.
        if (int64_t(table.offset) + int64_t(table.length) > reader.length())
            throw FontFormatError(QStringLiteral("a tabela ") + table.tag + QStringLiteral(" sai do arquivo"));
        // A repeated tag keeps its last record, so the map can hold fewer tables than the header's
        // count.
        face.tables[table.tag] = table;
    }
    return face;
}

// Header, directory and each table rounded up to 4 bytes: a 54-byte table takes 56. faceBytes
// sizes its buffer with this, so the two must keep the same layout.
int64_t Sfnt::faceSize(const SfntFace& face)
{
    int64_t size = 12 + 16 * int64_t(face.tables.size());
    for (const auto& [tag, table] : face.tables)
        size += (int64_t(table.length) + 3) / 4 * 4;
    return size;
}

QByteArray Sfnt::faceBytes(FileFontReader& reader, const SfntFace& face)
{
    if (!face.inCollection)
        return reader.read(0, reader.length());
    // std::map orders the tags ordinally, which is the order the directory needs.
    const int n = int(face.tables.size());
    // Finds the largest power of two not above n for the directory's binary-search fields: 10
    // tables give e = 3, searchRange 128 and a last field of 160 - 128 = 32.
    int e = 0;
    while ((1 << (e + 1)) <= n)
        ++e;
    const int searchRange = 16 * (1 << e);
    // Zero filling supplies the padding bytes between tables.
    QByteArray out(qsizetype(faceSize(face)), '\0');
    qToBigEndian(face.version, out.data());
    qToBigEndian(uint16_t(n), out.data() + 4);
    qToBigEndian(uint16_t(searchRange), out.data() + 6);
    qToBigEndian(uint16_t(e), out.data() + 8);
    qToBigEndian(uint16_t(16 * n - searchRange), out.data() + 10);
    // Tables start right after the directory; 12 + 16 * n is a multiple of 4, so the first one is
    // aligned.
    qsizetype at = 12 + 16 * qsizetype(n);
    qsizetype rec = 12;
    for (const auto& [tag, table] : face.tables) {
        const QByteArray data = reader.read(table.offset, table.length);
        out.replace(at, data.size(), data);
        const qsizetype padded = (data.size() + 3) / 4 * 4;
        uint32_t sum = 0;
        // Sums the words from the output, not from the data, so that a last partial word includes
        // its zero padding. The addition wraps at 32 bits.
        for (qsizetype i = 0; i < padded; i += 4)
            sum += ffU32(out, at + i);
        out.replace(rec, 4, tagBytes(tag));
        qToBigEndian(sum, out.data() + rec + 4);
        qToBigEndian(uint32_t(at), out.data() + rec + 8);
        // The directory records the real length, while `at` moves on by the padded one.
        qToBigEndian(table.length, out.data() + rec + 12);
        at += padded;
        rec += 16;
    }
    return out;
}

std::map<int, QString> readNameRecords(const QByteArray& table)
{
    if (table.size() < 6 || table.size() > 1048576)
        throw FontFormatError(QStringLiteral("a tabela de nomes tem um tamanho impossível"));
    const uint16_t count = ffU16(table, 2);
    const qsizetype storage = ffU16(table, 4);
    std::map<int, QString> windowsEnglish, mac, windowsOther, unicode;
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype rec = 6 + 12 * qsizetype(i);
        // A directory cut short ends the loop but keeps the names already read.
        if (rec + 12 > table.size())
            break;
        const uint16_t platform = ffU16(table, rec);
        const uint16_t encoding = ffU16(table, rec + 2);
        const uint16_t language = ffU16(table, rec + 4);
        const int id = ffU16(table, rec + 6);
        const qsizetype length = ffU16(table, rec + 8);
        // String offsets count from the storage area, not from the start of the table.
        const qsizetype start = storage + ffU16(table, rec + 10);
        if (id != 1 && id != 2 && id != 4 && id != 6 && id != 16 && id != 17)
            continue;
        if (start + length > table.size())
            continue;
        QString text;
        if (platform == 0 || platform == 3) {
            // Names here are big-endian UTF-16; an odd last byte is ignored.
            for (qsizetype k = 0; k + 1 < length; k += 2)
                text.append(QChar(ffU16(table, start + k)));
        } else if (platform == 1 && encoding == 0 && language == 0) {
            for (qsizetype k = 0; k < length; ++k)
                text.append(QChar(ushort(uint8_t(table.at(start + k)))));
        } else {
            continue;
        }
        text = text.trimmed();
        // For US English Windows names a later record replaces an earlier one; in the other three
        // lists emplace keeps the first.
        if (platform == 3 && language == 0x0409)
            windowsEnglish[id] = text;
        else if (platform == 1)
            mac.emplace(id, text);
        else if (platform == 3)
            windowsOther.emplace(id, text);
        else
            unicode.emplace(id, text);
    }
    std::map<int, QString> out;
    // List order is the preference: US English Windows, Macintosh, other Windows, Unicode. The
    // choice is made per id, and an empty text leaves the id open to the next list.
    for (const auto* list : {&windowsEnglish, &mac, &windowsOther, &unicode}) {
        for (const auto& [id, text] : *list) {
            if (!out.count(id) && !text.isEmpty())
                out[id] = text;
        }
    }
    return out;
}

SystemFontFace probeFontFace(FileFontReader& reader, const SfntFace& face, const QString& path)
{
    for (const char* required : {"head", "cmap", "name"}) {
        if (!face.tables.count(QString::fromLatin1(required)))
            throw FontFormatError(QStringLiteral("falta a tabela ") + QString::fromLatin1(required));
    }
    // The pointer refers into face.tables, and is null when the face lacks the table.
    const auto table = [&face](const char* tag) -> const SfntTable* {
        const auto it = face.tables.find(QString::fromLatin1(tag));
        return it == face.tables.end() ? nullptr : &it->second;
    };
    const SfntTable& nameTable = *table("name");
    // Checked before reading, so an oversized table is never loaded.
    if (nameTable.length < 6 || nameTable.length > 1048576)
        throw FontFormatError(QStringLiteral("a tabela de nomes tem um tamanho impossível"));
    const std::map<int, QString> names = readNameRecords(reader.read(nameTable.offset, nameTable.length));
    const std::optional<QString> legacy = nonEmpty(names, 1);
    if (!legacy)
        throw FontFormatError(QStringLiteral("a face não tem nome de família"));

    SystemFontFace out;
    out.path = path;
    out.index = face.index;
    out.legacyFamily = *legacy;
    // Ids 16 and 17 win over 1 and 2. With id 1 "Foo Light", id 16 "Foo" and id 17 "Light", the
    // family is "Foo", the style "Light", and "Foo Light" stays as legacyFamily.
    out.family = nonEmpty(names, 16).value_or(*legacy);
    out.style = nonEmpty(names, 17).value_or(nonEmpty(names, 2).value_or(QStringLiteral("Regular")));
    out.fullName = nonEmpty(names, 4);
    out.postScriptName = nonEmpty(names, 6);

    std::optional<QByteArray> panose;
    int familyClass = 0;
    bool boldBit = false;
    int weight = 400;
    int width = 5;
    // 64 bytes reach just past fsSelection at 62, the last field used. A shorter or absent table
    // sends style and weight to the head table.
    if (const SfntTable* os2 = table("OS/2"); os2 && os2->length >= 64) {
        const QByteArray o = reader.read(os2->offset, 64);
        weight = ffU16(o, 4);
        width = ffU16(o, 6);
        out.embeddingFlags = ffU16(o, 8);
        familyClass = int16_t(ffU16(o, 30));
        panose = o.mid(32, 10);
        const uint16_t fsSelection = ffU16(o, 62);
        // Bit 0 is italic and bit 9 oblique; both count as italic here.
        out.italic = (fsSelection & 0x0001) || (fsSelection & 0x0200);
        boldBit = fsSelection & 0x0020;
    } else {
        const SfntTable& head = *table("head");
        if (head.length >= 46) {
            const uint16_t macStyle = ffU16(reader.read(head.offset, 46), 44);
            out.italic = macStyle & 0x2;
            boldBit = macStyle & 0x1;
            weight = boldBit ? 700 : 400;
        }
    }
    // Scales one-digit weights, so 7 becomes 700. This must precede the range check, which would
    // accept 7 as it is.
    if (weight >= 1 && weight <= 9)
        weight *= 100;
    if (weight < 1 || weight > 1000)
        weight = 400;
    if (width == 0 || width > 9)
        width = 5;
    out.weight = weight;
    out.width = width;

    bool fixedPitch = false;
    if (const SfntTable* post = table("post"); post && post->length >= 16)
        fixedPitch = ffU32(reader.read(post->offset, 16), 12) != 0;

    const SfntTable& cmap = *table("cmap");
    if (cmap.length >= 4) {
        const uint16_t n = ffU16(reader.read(cmap.offset, 4), 2);
        // A record list that does not fit its table is skipped, leaving both cmap flags false.
        if (n != 0 && int64_t(cmap.length) >= 4 + 8 * int64_t(n)) {
            const QByteArray records = reader.read(cmap.offset, 4 + 8 * int64_t(n));
            for (uint32_t i = 0; i < n; ++i) {
                const uint16_t platform = ffU16(records, 4 + 8 * qsizetype(i));
                const uint16_t encoding = ffU16(records, 6 + 8 * qsizetype(i));
                // Accepts the Unicode platform, and on Windows encodings 1 (basic plane) and 10
                // (full range). A face can set both this flag and the symbol one.
                if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
                    out.unicodeCmap = true;
                if (platform == 3 && encoding == 0)
                    out.symbolCmap = true;
            }
        }
    }
    if (boldBit) {
        out.boldFlag = true;
    } else if (const auto subfamily = nonEmpty(names, 2)) {
        // Compares whole words: "Bold Italic" matches, "Semibold" does not. Used only when no bold
        // bit was set.
        out.boldFlag = subfamily->toLower().split(QLatin1Char(' ')).contains(QStringLiteral("bold"));
    }
    out.trueTypeOutlines = table("glyf") && table("loca");
    out.cffOutlines = table("CFF ") || table("CFF2");
    out.variable = table("fvar");
    out.colour = table("sbix") || table("CBDT") || table("COLR") || table("SVG ");

    // The PANOSE digits read below have these meanings only for family kind 2, Latin text.
    const bool usablePanose = panose && panose->size() >= 4 && uint8_t(panose->at(0)) == 2;
    const int classHigh = (familyClass >> 8) & 0xFF;
    // Order matters: fixed pitch beats every serif hint, then the family class decides, and PANOSE
    // serif styles count only when the class settles nothing. Class 0x0805 has high byte 8 and
    // gives sans whatever the serif digit says.
    if (fixedPitch || (usablePanose && uint8_t(panose->at(3)) == 9))
        out.category = FontCategory::mono;
    else if (classHigh == 1 || classHigh == 2 || classHigh == 3 || classHigh == 4 || classHigh == 5 || classHigh == 7)
        out.category = FontCategory::serif;
    else if (classHigh == 8)
        out.category = FontCategory::sans;
    else if (usablePanose && uint8_t(panose->at(1)) >= 2 && uint8_t(panose->at(1)) <= 10)
        out.category = FontCategory::serif;
    else
        out.category = FontCategory::sans;
    // The size as a standalone font, computed from table lengths; for a collection's face it is
    // that face's share, not the file's size.
    out.size = Sfnt::faceSize(face);
    return out;
}

} // namespace pellavo::render
