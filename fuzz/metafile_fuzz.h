// What the two metafile fuzz targets share: little-endian writers for the
// headers they put in front of the input, and the run of one input. The first
// byte chooses: with bit 7 set the bytes as they are, else the rest framed by
// the target's header, so most inputs reach the record loop.
//
// Beyond "no crash, no sanitizer report", every converted picture must be
// well-formed XML with its namespaces declared, and its font pass must keep it so.
#pragma once

#include "render/vector/metafile_svg.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>

namespace metafile_fuzz {

inline void put16(QByteArray& out, int value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

inline void put32(QByteArray& out, int64_t value)
{
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

inline void checkWellFormed(const QString& svg)
{
    QXmlStreamReader reader(svg);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        std::abort();
}

template <class Framing>
int run(const uint8_t* data, size_t size, Framing framed)
{
    using pellavo::render::MetafileRefused;
    using pellavo::render::MetafileSvg;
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

} // namespace metafile_fuzz
