#!/usr/bin/env python3
"""Turns the DrawingML preset shape definitions into the catalogue source.

Reads presetShapeDefinitions.xml (the preset data published with the DrawingML
standard) and writes model/shapes/preset_catalogue_data.cpp: one definition text
per preset, in ASCII order of the names so that the program can binary-search the
table. The text format is the one ShapeDefinition::parse reads:

    a NAME VALUE                    adjust value ("val VALUE")
    g NAME OP ARGS...               guide
    h X|P REF1 MIN1 MAX1 REF2 MIN2 MAX2 X Y   adjust handle ("-" for absent)
    c ANG X Y                       connection site
    r L T R B                       text rectangle
    p W|- H|- FILL 1|0              path (own size, fill mode, stroke)
    M x y / L x y / A wR hR st sw / Q x1 y1 x2 y2 / C x1 y1 x2 y2 x3 y3 / Z

Standard library only. Usage:
    tools/gen_preset_catalogue.py [presetShapeDefinitions.xml] [output.cpp]
"""

import os
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
DEFAULT_INPUT = os.path.join(REPO, "..", "shared", "data", "ooxml", "presetShapeDefinitions.xml")
DEFAULT_OUTPUT = os.path.join(REPO, "model", "shapes", "preset_catalogue_data.cpp")

FILL_MODES = ("norm", "none", "lighten", "lightenLess", "darken", "darkenLess")


def local(tag):
    return tag.rsplit("}", 1)[-1]


def children(element, name):
    return [c for c in element if local(c.tag) == name]


def child(element, name):
    found = children(element, name)
    return found[0] if found else None


def tokens(text):
    parts = text.split()
    if not parts:
        raise ValueError("empty formula")
    return parts


def one_token(text):
    parts = tokens(text)
    if len(parts) != 1:
        raise ValueError("a single token expected, got %r" % text)
    return parts[0]


def point(element):
    pt = child(element, "pt")
    if pt is None:
        raise ValueError("command without a point")
    return [one_token(pt.get("x")), one_token(pt.get("y"))]


def definition_text(shape):
    lines = []

    av = child(shape, "avLst")
    for gd in children(av, "gd") if av is not None else []:
        formula = tokens(gd.get("fmla"))
        if formula[0] != "val" or len(formula) != 2:
            raise ValueError("adjust value %s is not 'val N'" % gd.get("name"))
        float(formula[1])  # must be a number
        lines.append(["a", gd.get("name"), formula[1]])

    gd_list = child(shape, "gdLst")
    for gd in children(gd_list, "gd") if gd_list is not None else []:
        lines.append(["g", gd.get("name")] + tokens(gd.get("fmla")))

    ah_list = child(shape, "ahLst")
    for handle in list(ah_list) if ah_list is not None else []:
        kind = local(handle.tag)
        if kind == "ahXY":
            form, attrs = "X", ("gdRefX", "minX", "maxX", "gdRefY", "minY", "maxY")
        elif kind == "ahPolar":
            form, attrs = "P", ("gdRefR", "minR", "maxR", "gdRefAng", "minAng", "maxAng")
        else:
            raise ValueError("unknown handle " + kind)
        pos = child(handle, "pos")
        values = [one_token(handle.get(a)) if handle.get(a) is not None else "-" for a in attrs]
        lines.append(["h", form] + values + [one_token(pos.get("x")), one_token(pos.get("y"))])

    cxn_list = child(shape, "cxnLst")
    for cxn in children(cxn_list, "cxn") if cxn_list is not None else []:
        pos = child(cxn, "pos")
        lines.append(["c", one_token(cxn.get("ang")), one_token(pos.get("x")), one_token(pos.get("y"))])

    rect = child(shape, "rect")
    if rect is not None:
        lines.append(["r"] + [one_token(rect.get(k)) for k in ("l", "t", "r", "b")])

    path_list = child(shape, "pathLst")
    for path in children(path_list, "path") if path_list is not None else []:
        fill = path.get("fill", "norm")
        if fill not in FILL_MODES:
            raise ValueError("unknown fill mode " + fill)
        stroke = path.get("stroke", "true")
        if stroke not in ("true", "false", "1", "0"):
            raise ValueError("unknown stroke flag " + stroke)
        w, h = path.get("w"), path.get("h")
        lines.append(["p", str(int(w)) if w is not None else "-", str(int(h)) if h is not None else "-",
                      fill, "1" if stroke in ("true", "1") else "0"])
        for command in path:
            kind = local(command.tag)
            if kind == "moveTo":
                lines.append(["M"] + point(command))
            elif kind == "lnTo":
                lines.append(["L"] + point(command))
            elif kind == "arcTo":
                lines.append(["A"] + [one_token(command.get(k)) for k in ("wR", "hR", "stAng", "swAng")])
            elif kind == "quadBezTo":
                pts = children(command, "pt")
                if len(pts) != 2:
                    raise ValueError("quadBezTo needs two points")
                lines.append(["Q"] + [one_token(p.get(k)) for p in pts for k in ("x", "y")])
            elif kind == "cubicBezTo":
                pts = children(command, "pt")
                if len(pts) != 3:
                    raise ValueError("cubicBezTo needs three points")
                lines.append(["C"] + [one_token(p.get(k)) for p in pts for k in ("x", "y")])
            elif kind == "close":
                lines.append(["Z"])
            else:
                raise ValueError("unknown path command " + kind)

    return "".join(" ".join(line) + "\n" for line in lines)


def catalogue(xml_path):
    root = ET.parse(xml_path).getroot()
    texts = {}
    for shape in root:
        name = local(shape.tag)
        if name in texts:
            raise ValueError("duplicate preset " + name)
        try:
            texts[name] = definition_text(shape)
        except ValueError as error:
            raise ValueError("%s: %s" % (name, error)) from None
    return texts


def cpp_source(texts):
    delimiter = "pst"
    out = [
        "// Generated by tools/gen_preset_catalogue.py from the DrawingML preset shape",
        "// definitions. Do not edit by hand; run the generator again instead.",
        "#include \"model/shapes/preset_catalogue_data.h\"",
        "",
        "namespace pellavo::model::detail {",
        "",
        "// Sorted by name in ASCII order.",
        "const std::array<PresetText, kPresetCount> kPresetTexts{{",
    ]
    for name in sorted(texts):
        text = texts[name]
        if ")" + delimiter + "\"" in text:
            raise ValueError("text of %s contains the raw string delimiter" % name)
        out.append("    {\"%s\", R\"%s(%s)%s\"}," % (name, delimiter, text, delimiter))
    out += ["}};", "", "} // namespace pellavo::model::detail", ""]
    return "\n".join(out)


def main(argv):
    xml_path = argv[1] if len(argv) > 1 else DEFAULT_INPUT
    out_path = argv[2] if len(argv) > 2 else DEFAULT_OUTPUT
    texts = catalogue(xml_path)
    if len(texts) != 187:
        raise SystemExit("expected 187 presets, found %d" % len(texts))
    source = cpp_source(texts)
    with open(out_path, "w", encoding="ascii", newline="\n") as f:
        f.write(source)
    total = sum(len(t) for t in texts.values())
    print("%d presets, %d characters of definition text -> %s" % (len(texts), total, out_path))


if __name__ == "__main__":
    main(sys.argv)
