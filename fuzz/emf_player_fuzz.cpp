// Fuzzes the EMF player; the input's rest is framed by a well-formed header record
// (see metafile_fuzz.h).
#include "fuzz/metafile_fuzz.h"

#include <QByteArray>

#include <cstdint>

namespace {

using metafile_fuzz::put32;

QByteArray framed(uint8_t choice, const QByteArray& rest)
{
    QByteArray out;
    put32(out, 1);
    put32(out, 88);
    for (int v : {0, 0, 99, 99, 0, 0, 2540 + choice, 2540})
        put32(out, v);
    out += " EMF";
    put32(out, 0x10000);
    put32(out, 88 + rest.size());
    put32(out, 0);
    put32(out, 1);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    for (int v : {1000, 1000, 250, 250})
        put32(out, v);
    return out + rest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return metafile_fuzz::run(data, size, framed);
}
