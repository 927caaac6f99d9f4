#!/usr/bin/env python3
"""Writes the rows of the table of built-in font families.

gen_built_in_faces.py OUT_INC FONT_DIR [FAMILY=FILE...]

The program carries 14 families, four faces each, under the file names of
FONT_DIR (scripts/fetch_fonts gathers them). The catalogue below is the table's
source: name, file prefix, role, category, licence, version, the proprietary
families each one stands in for, and its aliases. To each row the script adds
the lines its regular face sets (the hhea ascent plus descent, and the descent,
in ten-thousandths of the em), as a reader that sets a line by its face does.
Each FAMILY=FILE adds a family of the system with the lines of that face.

    tools/gen_built_in_faces.py formats/codec/built_in_face_rows.inc build/fonts \\
        "DejaVu Sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" \\
        "DejaVu Serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
"""
import math
import os
import struct
import sys

OFL = "SIL Open Font License 1.1"

# name, file prefix, role, category, licence file, licence, version (of the
# files scripts/fetch_fonts fetches), compatible with, aliases; in catalogue order.
CATALOGUE = [
    ("Inter", "Inter_18pt", "theme", "sans", "Inter-OFL.txt", OFL, "4.001", [], ["Inter 18pt"]),
    ("IBM Plex Sans", "IBMPlexSans", "theme", "sans", "IBMPlexSans-OFL.txt", OFL, "3.201", [], []),
    ("Playfair Display", "PlayfairDisplay", "theme", "serif", "PlayfairDisplay-OFL.txt", OFL, "1.203", [], []),
    ("DM Sans", "DMSans", "theme", "sans", "DMSans-OFL.txt", OFL, "4.004", [], []),
    ("Work Sans", "WorkSans", "theme", "sans", "WorkSans-OFL.txt", OFL, "2.012", [], []),
    ("Source Serif 4", "SourceSerif4", "theme", "serif", "SourceSerif4-OFL.txt", OFL, "4.004", [], []),
    ("Source Sans 3", "SourceSans3", "theme", "sans", "SourceSans3-OFL.txt", OFL, "3.052", [], []),
    ("Noto Sans", "NotoSans", "reserve", "sans", "NotoSans-OFL.txt", OFL, "2.004", [], []),
    ("Noto Serif", "NotoSerif", "reserve", "serif", "NotoSerif-OFL.txt", OFL, "2.004", [], []),
    ("Carlito", "Carlito", "metricCompatible", "sans", "Carlito-OFL.txt", OFL, "1.103", ["Calibri"], []),
    ("Liberation Sans", "LiberationSans", "metricCompatible", "sans", "Liberation-OFL.txt", OFL, "2.1.5",
     ["Arial", "Helvetica", "Arimo", "ArialMT", "Helvetica Neue LT", "Nimbus Sans", "Nimbus Sans L"], []),
    ("Liberation Serif", "LiberationSerif", "metricCompatible", "serif", "Liberation-OFL.txt", OFL, "2.1.5",
     ["Times New Roman", "Times", "Tinos", "TimesNewRomanPSMT", "Times-Roman", "Nimbus Roman", "Nimbus Roman No9 L"],
     []),
    ("Liberation Mono", "LiberationMono", "metricCompatible", "mono", "Liberation-OFL.txt", OFL, "2.1.5",
     ["Courier New", "Courier", "Cousine", "CourierNewPSMT", "Nimbus Mono", "Nimbus Mono L", "Nimbus Mono PS"], []),
    ("Caladea", "Caladea", "metricCompatible", "serif", "Caladea-Apache-2.0.txt", "Apache License 2.0", "1.001",
     ["Cambria"], []),
]


def tables(data):
    count = struct.unpack(">H", data[4:6])[0]
    found = {}
    for i in range(count):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        found[tag.decode("latin-1")] = offset
    return found


def lines(path):
    data = open(path, "rb").read()
    where = tables(data)
    units = struct.unpack(">H", data[where["head"] + 18:where["head"] + 20])[0]
    ascent, descent = struct.unpack(">hh", data[where["hhea"] + 4:where["hhea"] + 8])
    # Halves rounded up, as std::lround rounds them.
    return math.floor((ascent - descent) * 10000 / units + 0.5), math.floor(-descent * 10000 / units + 0.5)


def text(value):
    return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')


def names(prefix, kind, values):
    """The array of a row's names, and what the row says of it."""
    if not values:
        return "", "{}"
    array = "kBuiltIn%s%s" % (prefix.replace("_", ""), kind)
    return "constexpr const char* %s[] = {%s};\n" % (array, ", ".join(text(v) for v in values)), array


def main():
    out, font_dir, pairs = sys.argv[1], sys.argv[2], sys.argv[3:]
    arrays, rows = [], []
    for name, prefix, role, category, licence_file, licence, version, compatible, aliases in CATALOGUE:
        height, descent = lines(os.path.join(font_dir, prefix + "-Regular.ttf"))
        compatible_array, compatible_ref = names(prefix, "Compatible", compatible)
        alias_array, alias_ref = names(prefix, "Aliases", aliases)
        arrays += [a for a in (compatible_array, alias_array) if a]
        rows.append("    {%s, %s, FontFamilyRole::%s, FontCategory::%s, %s, %s, %s, %s, %s, %d, %d}," % (
            text(name), text(prefix), role, category, text(licence_file), text(licence), text(version),
            compatible_ref, alias_ref, height, descent))
    system = []
    for pair in pairs:
        name, path = pair.split("=", 1)
        system.append("    {%s, %d, %d}," % ((text(name),) + lines(path)))
    with open(out, "w") as f:
        f.write("// Written by tools/gen_built_in_faces.py from its catalogue and the faces' hhea tables; do not edit.\n")
        f.write("".join(arrays))
        f.write("\nconstexpr BuiltInFamily kBuiltInFamilies[] = {\n%s\n};\n" % "\n".join(rows))
        f.write("\nconstexpr SystemFaceLines kSystemFaceLines[] = {\n%s\n};\n" % "\n".join(system))


if __name__ == "__main__":
    main()
