// Metafiles built record by record for the converter's tests.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace pellavo::render::testing {

inline void put16(QByteArray& out, int value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

// Takes 64 bits so that a negative number and an unsigned one such as 0x80000008 both fit, and
// keeps the low 32: -1 gives FF FF FF FF.
inline void put32(QByteArray& out, int64_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

inline QByteArray words16(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        put16(out, v);
    return out;
}

inline QByteArray words32(std::initializer_list<int64_t> values)
{
    QByteArray out;
    for (int64_t v : values)
        put32(out, v);
    return out;
}

struct PlaceableBox {
    int left, top, right, bottom, unitsPerInch;
};

class WmfBuilder {
public:
    explicit WmfBuilder(std::optional<PlaceableBox> placeable = std::nullopt) : m_placeable(placeable) {}

    // Parameters after the six-byte prefix; padded to whole words.
    WmfBuilder& record(int function, QByteArray params)
    {
        if (params.size() % 2)
            params += char(0);
        // The size counts 16-bit words, the three of the prefix included: four parameters are 8
        // bytes, so 3 + 8 / 2 = 7. It is taken after the padding, or an odd byte would fall
        // outside the record.
        put32(m_records, 3 + params.size() / 2);
        put16(m_records, function);
        m_records += params;
        return *this;
    }
    WmfBuilder& record(int function, std::initializer_list<int> params) { return record(function, words16(params)); }
    // The usual frame: window origin and extent.
    WmfBuilder& window(int orgX, int orgY, int extX, int extY)
    {
        // Both records hold y before x, while the arguments come x first.
        record(0x020B, {orgY, orgX});
        return record(0x020C, {extY, extX});
    }
    // Appends bytes as they are, with neither size nor padding, so a test can put in a record that
    // the other methods would not form.
    WmfBuilder& raw(const QByteArray& bytes)
    {
        m_records += bytes;
        return *this;
    }

    [[nodiscard]] QByteArray bytes(bool withEof = true) const
    {
        QByteArray out;
        // The placeable header takes 22 bytes, so the standard one then starts at offset 22. Its
        // last word, the checksum, is left 0.
        if (m_placeable) {
            put32(out, 0x9AC6CDD7u);
            put16(out, 0);
            put16(out, m_placeable->left);
            put16(out, m_placeable->top);
            put16(out, m_placeable->right);
            put16(out, m_placeable->bottom);
            put16(out, m_placeable->unitsPerInch);
            put32(out, 0);
            put16(out, 0);
        }
        // Works on a copy, so the end record goes into the result and not into the builder.
        QByteArray records = m_records;
        if (withEof) {
            put32(records, 3);
            put16(records, 0);
        }
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x0300);
        // The file size is in words and leaves out the placeable header: with only the end record
        // it is (18 + 6) / 2 = 12.
        put32(out, (18 + records.size()) / 2);
        put16(out, 0);
        put32(out, 0);
        put16(out, 0);
        return out + records;
    }

private:
    std::optional<PlaceableBox> m_placeable;
    QByteArray m_records;
};

// The defaults describe a picture one inch square on a device of 1000 / 250 = 4 pixels per
// millimetre. Bounds are inclusive, so 0 to 99 is 100 pixels.
struct EmfHeader {
    int boundsLeft = 0, boundsTop = 0, boundsRight = 99, boundsBottom = 99;
    int frameLeft = 0, frameTop = 0, frameRight = 2540, frameBottom = 2540; // 0.01 mm
    int devicePxX = 1000, devicePxY = 1000, deviceMmX = 250, deviceMmY = 250;
};

class EmfBuilder {
public:
    using Header = EmfHeader;

    explicit EmfBuilder(Header header = Header()) : m_header(header) {}

    // Fields after the eight-byte prefix.
    EmfBuilder& record(int type, QByteArray fields)
    {
        while (fields.size() % 4)
            fields += char(0);
        put32(m_records, type);
        // Here the size counts bytes, prefix included: a rectangle's four fields give 8 + 16 = 24.
        put32(m_records, 8 + fields.size());
        m_records += fields;
        return *this;
    }
    EmfBuilder& record(int type, std::initializer_list<int64_t> fields) { return record(type, words32(fields)); }
    EmfBuilder& raw(const QByteArray& bytes)
    {
        m_records += bytes;
        return *this;
    }

    [[nodiscard]] QByteArray bytes(bool withEof = true) const
    {
        QByteArray records = m_records;
        if (withEof) {
            put32(records, 14);
            put32(records, 20);
            put32(records, 0);
            put32(records, 16);
            put32(records, 20);
        }
        QByteArray out;
        // The header is itself a record, type 1, of 88 bytes. Tests cut bytes(false) at 88 to get
        // the bare records, so a change of its length has to be made there too.
        put32(out, 1);
        put32(out, 88);
        for (int v : {m_header.boundsLeft, m_header.boundsTop, m_header.boundsRight, m_header.boundsBottom,
                      m_header.frameLeft, m_header.frameTop, m_header.frameRight, m_header.frameBottom})
            put32(out, v);
        out += " EMF";
        put32(out, 0x10000);
        put32(out, 88 + records.size());
        put32(out, 0);
        put16(out, 1);
        put16(out, 0);
        put32(out, 0);
        put32(out, 0);
        put32(out, 0);
        for (int v : {m_header.devicePxX, m_header.devicePxY, m_header.deviceMmX, m_header.deviceMmY})
            put32(out, v);
        return out + records;
    }

private:
    Header m_header;
    QByteArray m_records;
};

} // namespace pellavo::render::testing
