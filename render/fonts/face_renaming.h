// Gives a standalone font face a family name of the program's own.
//
// The paragraph engine picks faces by family name; a built-in or system face keeps
// its own name only at the risk of an installed font of that name being taken in
// its place. Each face is therefore loaded under "Pellavo <family> <style>", as
// the sole face of that engine family.
#pragma once

#include <QByteArray>
#include <QString>

namespace pellavo::render {

// The face with its name table replaced by one naming `family` (ids 1 and 16), the
// face's own subfamily (ids 2 and 17, "Regular" when it has none), the full name
// and a PostScript name; the copyright (id 0) is kept. The table directory is
// rebuilt with checksums. Throws FontFormatError for a face that is not a readable
// standalone SFNT.
[[nodiscard]] QByteArray renameFontFace(const QByteArray& face, const QString& family);

// Moves whenever renameFontFace gives other bytes for the same face and family:
// renamed faces kept as files by earlier runs are then made anew.
inline constexpr int kFaceRenamingVersion = 1;

} // namespace pellavo::render
