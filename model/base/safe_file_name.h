// Names taken from paths inside files we did not write.
//
// A package entry path or a dropped file's path is attacker-controlled text. Before
// such a name is shown, used as a media item's name or offered as a file name it is
// cut down to its last segment and cleaned of everything that could walk out of a
// folder or disguise what it is (controls, bidirectional overrides, broken UTF-16).
#pragma once

#include <QString>
#include <QStringView>

namespace pellavo::model {

// The last path segment of fileName ("\" counts as "/"), without control
// characters (U+0000..U+001F, U+007F..U+009F), the marks U+200E, U+200F,
// U+2028..U+202E and U+2066..U+2069, and without unpaired surrogates; a segment
// that is then "." or ".." becomes empty; at most 255 UTF-16 code units, never
// ending inside a surrogate pair. Whether a unit is a lone surrogate is judged on
// the segment as given, so removing a mark never pairs two stray halves.
[[nodiscard]] QString safeFileName(QStringView fileName);

// The name of a media item made from a path: the same rule as safeFileName.
[[nodiscard]] inline QString mediaNameOf(QStringView path) { return safeFileName(path); }

// text when it has at most limit code units; otherwise its first limit units, one
// fewer when the last kept unit would be a high surrogate. A limit of 0 or less
// gives the empty text.
[[nodiscard]] QString cutText(QStringView text, qsizetype limit);

} // namespace pellavo::model
