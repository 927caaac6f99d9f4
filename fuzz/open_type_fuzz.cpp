// Feeds arbitrary bytes to the OpenType reader, and every face it accepts to the
// renaming that precedes every engine load, whose result is read again. Only
// FontFormatError may escape. (Reads that run past a table's end may see other
// bytes after the renaming moves the tables, so the two readings may differ.)
#include "render/fonts/face_renaming.h"
#include "render/fonts/open_type_reader.h"

#include <cstdint>

using namespace pellavo::render;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    OpenTypeInfo info;
    try {
        info = OpenTypeReader(bytes).read();
    } catch (const FontFormatError&) {
        return 0;
    }
    (void)info.coverage.coversText(QStringLiteral("Pellavo"));
    try {
        const QByteArray renamed = renameFontFace(bytes, QStringLiteral("Pellavo Teste regular"));
        (void)OpenTypeReader(renamed).read();
    } catch (const FontFormatError&) {
        // Refused, not loaded.
    }
    return 0;
}
