// Text in metafiles: font records, decoding of byte and UTF-16 strings by the
// font's character set (the Symbol font included).
#pragma once

#include "render/vector/metafile_state.h"

namespace pellavo::render::metafile {

[[nodiscard]] bool isSymbolFont(const Font& font);
// WMF text and EMF ANSI text.
[[nodiscard]] QString decodeBytes(QByteArrayView bytes, const Font& font);
// EMF wide text.
[[nodiscard]] QString decodeUnits(const QString& units, const Font& font);

// The logical font of a font record: WMF fields from record offset 6, EMF fields
// from record offset 12. The EMF face name may run to the end of the file.
[[nodiscard]] Font wmfFont(const LeReader& record);
[[nodiscard]] Font emfFont(const LeReader& record, const LeReader& fromRecordToEnd);

} // namespace pellavo::render::metafile
