#!/usr/bin/env python3
"""picture_deck_pptx.py SLIDES OUT.pptx [WIDTH HEIGHT] [BASE.pptx]

Writes a deck of SLIDES slides, each showing a picture of its own (a PNG of
WIDTH by HEIGHT pixels, 1600 by 1200 unless said otherwise, different on every
slide) over most of the slide and a line of text, to measure what exporting a
deck whose every slide has a large picture costs: the pictures are read and
decoded slide after slide, so an export that keeps them grows with the deck.

The slides are added to BASE (default: the corpus's minimal deck, which has a
master, a layout and a theme but no slide); every other entry of BASE is kept.
"""
import os
import struct
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from heavy_pptx import DEFAULT_BASE, NS, REL, SLIDE_TYPE  # noqa: E402

def png(width, height, seed):
    """An RGB picture: a colour ramp whose phase shifts from row to row by an
    amount the seed sets, so that no two slides share a picture."""
    ramp = bytearray()
    for x in range(width):
        ramp += bytes(((x * 255 // width + seed * 37) % 256, (seed * 53 + x // 7) % 256, (255 - x * 255 // width) % 256))
    ramp = bytes(ramp)
    rows = []
    for y in range(height):
        at = ((y * (seed % 5 + 1)) % width) * 3
        rows.append(b"\x00" + ramp[at:] + ramp[:at])
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 1))
            + chunk(b"IEND", b""))


def slide(n):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld %s><p:cSld><p:spTree>'
            '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>'
            '<p:pic><p:nvPicPr><p:cNvPr id="2" name="Picture %d"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>'
            '<p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>'
            '<p:spPr><a:xfrm><a:off x="457200" y="914400"/><a:ext cx="8229600" cy="5486400"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic>'
            '<p:sp><p:nvSpPr><p:cNvPr id="3" name="Caption"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>'
            '<p:spPr><a:xfrm><a:off x="457200" y="228600"/><a:ext cx="8229600" cy="457200"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:lstStyle/>'
            '<a:p><a:r><a:rPr lang="en-US" sz="2000"/><a:t>Picture %d</a:t></a:r></a:p></p:txBody></p:sp>'
            '</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>'
            % (NS, n, n)).encode()


def slide_rels(n):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns='
            '"http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
            'Type="%s/slideLayout" Target="../slideLayouts/slideLayout1.xml"/><Relationship Id="rId2" '
            'Type="%s/image" Target="../media/picture%d.png"/></Relationships>' % (REL, REL, n))


def main():
    args = sys.argv[1:]
    if len(args) not in (2, 3, 4, 5):
        sys.exit(__doc__)
    count, out = int(args[0]), args[1]
    width, height = (int(args[2]), int(args[3])) if len(args) >= 4 else (1600, 1200)
    base_path = args[4] if len(args) == 5 else (args[2] if len(args) == 3 else DEFAULT_BASE)
    base = zipfile.ZipFile(base_path)
    overrides = b"".join(b'<Override PartName="/ppt/slides/slide%d.xml" ContentType="%s"/>' % (n, SLIDE_TYPE.encode())
                         for n in range(1, count + 1))
    rels = b"".join(b'<Relationship Id="rIdS%d" Type="%s/slide" Target="slides/slide%d.xml"/>' % (n, REL.encode(), n)
                    for n in range(1, count + 1))
    ids = b"".join(b'<p:sldId id="%d" r:id="rIdS%d"/>' % (255 + n, n) for n in range(1, count + 1))
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as deck:
        for info in base.infolist():
            data = base.read(info.filename)
            name = info.filename
            if name == "[Content_Types].xml":
                if b'Extension="png"' not in data:
                    data = data.replace(b"<Override", b'<Default Extension="png" ContentType="image/png"/><Override', 1)
                data = data.replace(b"</Types>", overrides + b"</Types>")
            elif name == "ppt/_rels/presentation.xml.rels":
                data = data.replace(b"</Relationships>", rels + b"</Relationships>")
            elif name == "ppt/presentation.xml":
                data = data.replace(b"</p:sldMasterIdLst>", b"</p:sldMasterIdLst><p:sldIdLst>" + ids + b"</p:sldIdLst>")
            deck.writestr(info, data, compress_type=info.compress_type)
        for n in range(1, count + 1):
            deck.writestr("ppt/slides/slide%d.xml" % n, slide(n))
            deck.writestr("ppt/slides/_rels/slide%d.xml.rels" % n, slide_rels(n))
            deck.writestr(zipfile.ZipInfo("ppt/media/picture%d.png" % n), png(width, height, n),
                          compress_type=zipfile.ZIP_STORED)


if __name__ == "__main__":
    main()
