#!/usr/bin/env python3
"""crossing_freeform_pptx.py SOURCE.pptx OUT.pptx [SEGMENTS] [SEED]

Writes a copy of SOURCE whose first shape (the first p:sp of the first slide that
has one) takes a freeform in place of its preset geometry: one path of 100000 x
100000 units that moves to (0, 0), draws SEGMENTS (default 1000000) lines to points
drawn uniformly at random over the whole path box, and closes. Unlike the
scattered path of heavy_pptx.py, nearly every segment crosses thousands of others:
this is the drawing that is hard to fill and stroke, a hostile file that a
program must draw within bounded time and memory. The same SEED (default 107)
gives the same deck. Every other entry of SOURCE is copied as it is.

Example (the 7 MB deck the heavy-drawing figures are taken on):
    tools/crossing_freeform_pptx.py \\
        ../shared/data/pptx-corpus/features__steps__test_files__shp-common-props.pptx \\
        /tmp/crossing.pptx
"""
import random
import re
import sys
import zipfile

SPAN = 100000


def path_xml(segments, seed):
    rng = random.Random(seed)
    parts = ['<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l="0" t="0" r="r" b="b"/>'
             '<a:pathLst><a:path w="%d" h="%d"><a:moveTo><a:pt x="0" y="0"/></a:moveTo>' % (SPAN, SPAN)]
    for _ in range(segments):
        parts.append('<a:lnTo><a:pt x="%d" y="%d"/></a:lnTo>' % (rng.randrange(SPAN), rng.randrange(SPAN)))
    parts.append('<a:close/></a:path></a:pathLst></a:custGeom>')
    return ''.join(parts)


def slide_order(source):
    """Slide part names in presentation order."""
    pres = source.read("ppt/presentation.xml").decode("utf-8")
    rels = source.read("ppt/_rels/presentation.xml.rels").decode("utf-8")
    targets = {}
    for rel in re.finditer(r"<Relationship\b[^>]*>", rels):
        rid = re.search(r'\bId="([^"]+)"', rel.group(0))
        target = re.search(r'\bTarget="([^"]+)"', rel.group(0))
        if rid and target:
            targets[rid.group(1)] = "ppt/" + target.group(1).lstrip("/").removeprefix("ppt/")
    return [targets[m.group(1)] for m in re.finditer(r'<p:sldId\b[^>]*\br:id="([^"]+)"', pres)
            if m.group(1) in targets]


def replace_first_geometry(xml, geometry):
    """xml with the preset geometry of its first p:sp replaced, or None when it has none."""
    shape = re.search(r"<p:sp>.*?</p:sp>", xml, re.S)
    if not shape:
        return None
    body = shape.group(0)
    preset = re.search(r"<a:prstGeom\b[^>]*?(?:/>|>.*?</a:prstGeom>)", body, re.S)
    if not preset:
        return None
    body = body[:preset.start()] + geometry + body[preset.end():]
    return xml[:shape.start()] + body + xml[shape.end():]


def main():
    if len(sys.argv) not in (3, 4, 5):
        sys.exit(__doc__)
    source_path, out = sys.argv[1:3]
    segments = int(sys.argv[3]) if len(sys.argv) > 3 else 1000000
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 107
    source = zipfile.ZipFile(source_path)
    replaced = {}
    geometry = path_xml(segments, seed)
    for name in slide_order(source):
        edited = replace_first_geometry(source.read(name).decode("utf-8"), geometry)
        if edited is not None:
            replaced[name] = edited.encode("utf-8")
            break
    if not replaced:
        sys.exit("%s: no slide has a shape with a preset geometry" % source_path)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as deck:
        for info in source.infolist():
            data = replaced.get(info.filename, None)
            deck.writestr(info, data if data is not None else source.read(info.filename),
                          compress_type=info.compress_type)


if __name__ == "__main__":
    main()
