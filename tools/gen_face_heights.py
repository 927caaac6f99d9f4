#!/usr/bin/env python3
"""Writes the table of line heights that ODF readers give each face.

gen_face_heights.py OUT_CPP FAMILY=FILE... [ALIAS=FAMILY...]

A deck of ODP's own sets each line as tall as its face's ascent plus descent
(the hhea table, in units of the em); a PPTX reader sets it at 1.2 times the
font size whatever the face. The table holds, per family name, that height in
ten-thousandths of the em; an ALIAS (a metric-compatible name) takes its
family's heights; each row also holds the face's descent.

    tools/gen_face_heights.py formats/codec/face_line_heights.cpp \\
        "Noto Sans=build/fonts/NotoSans-Regular.ttf" ... "Arial=Liberation Sans"
"""
import struct
import sys


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    found = {}
    for i in range(count):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        found[tag.decode("latin-1")] = offset
    return found


def heights(path):
    data = open(path, "rb").read()
    where = tables(data)
    units = struct.unpack(">H", data[where["head"] + 18:where["head"] + 20])[0]
    ascent, descent = struct.unpack(">hh", data[where["hhea"] + 4:where["hhea"] + 8])
    return round((ascent - descent) * 10000 / units), round(-descent * 10000 / units)


def main():
    out, pairs = sys.argv[1], sys.argv[2:]
    found = {}
    aliases = []
    for pair in pairs:
        name, value = pair.split("=", 1)
        if value.endswith((".ttf", ".otf")):
            found[name] = heights(value)
        else:
            aliases.append((name, value))
    for name, family in aliases:
        found[name] = found[family]
    rows = "\n".join('    {u"%s", %d, %d},' % ((name,) + found[name]) for name in sorted(found, key=str.lower))
    with open(out, "w") as f:
        f.write("""// Written by tools/gen_face_heights.py from the faces' hhea tables; do not edit.
#include "formats/codec/face_line_heights.h"

namespace pellavo::formats {

namespace {

struct FaceHeight {
    const char16_t* family;
    int height;  // ascent plus descent, 1/10000 em
    int descent; // 1/10000 em
};

// By family name, case-insensitively ordered.
constexpr FaceHeight kFaceHeights[] = {
%s
};

} // namespace

std::optional<FaceLines> odfFaceLines(QStringView family)
{
    for (const FaceHeight& row : kFaceHeights)
        if (family.compare(QStringView(row.family), Qt::CaseInsensitive) == 0)
            return FaceLines{row.height / 10000.0, row.descent / 10000.0};
    return std::nullopt;
}

std::optional<double> odfLineHeight(QStringView family)
{
    const std::optional<FaceLines> lines = odfFaceLines(family);
    return lines ? std::optional<double>(lines->height) : std::nullopt;
}

} // namespace pellavo::formats
""" % rows)


if __name__ == "__main__":
    main()
