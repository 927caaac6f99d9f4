// Values brought onto what PPTX can hold before they are written.
#pragma once

#include <QString>
#include <QStringView>

namespace pellavo::formats {

class PptxQuantize {
public:
    // The creation id of an object with this match key: the key itself when it
    // already is a braced GUID (so a key read from a file goes back unchanged,
    // letter case kept), else a GUID hashed from its UTF-16 code units. The
    // same text always gives the same GUID, so an object keeps its id across
    // saves.
    [[nodiscard]] static QString guidFor(QStringView text);
};

} // namespace pellavo::formats
