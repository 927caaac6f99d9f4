// Fuzzes the WMF player; the input's rest is framed by a standard header (with a placeable one when bit 0 is set)
// (see metafile_fuzz.h).
#include "fuzz/metafile_fuzz.h"

#include <QByteArray>

#include <cstdint>

namespace {

using metafile_fuzz::put16;
using metafile_fuzz::put32;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return metafile_fuzz::run(data, size, framed);
}
