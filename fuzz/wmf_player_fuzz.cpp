// Fuzzes the WMF player. The first byte chooses: the bytes as they are, or the
// rest behind a standard header (with a placeable one when bit 0 is set), so
// most inputs reach the record loop.
//
// Beyond "no crash, no sanitizer report", every converted picture must be
// well-formed XML with its namespaces declared, and its font pass must keep it so.
#include "render/vector/metafile_svg.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

using namespace pellavo::render;

namespace {

void put16(QByteArray& out, int value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void put32(QByteArray& out, int64_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

QByteArray framed(uint8_t choice, const QByteArray& rest)
{
    QByteArray out;
    if (choice & 1) {
        put32(out, 0x9AC6CDD7u);
        put16(out, 0);
        for (int v : {0, 0, 1000, 800, 1440})
            put16(out, v);
        put32(out, 0);
        put16(out, 0);
    }
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    put32(out, (18 + rest.size()) / 2);
    put16(out, 0);
    put32(out, 0);
    put16(out, 0);
    if (choice & 2) { // a window, so a plain metafile gets a picture rectangle
        for (int v : {5, 0, 0x020B, 0, 0, 5, 0, 0x020C, 800, 1000})
            put16(out, v);
    }
    return out + rest;
}

void checkWellFormed(const QString& svg)
{
    QXmlStreamReader reader(svg);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QByteArray bytes = (data[0] & 0x80) ? rest : framed(data[0], rest);
    try {
        const QString svg = MetafileSvg::toSvg(bytes);
        checkWellFormed(svg);
        checkWellFormed(MetafileSvg::resolveFonts(
            svg, [](const QString& family, bool bold, bool) { return family + (bold ? QStringLiteral(" <&\"") : QString()); }));
    } catch (const MetafileRefused&) {
    }
    return 0;
}
