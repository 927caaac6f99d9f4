#!/usr/bin/env python3
"""heavy_pptx.py KIND SIZE OUT.pptx [BASE.pptx]

Writes a one-slide deck whose only slide is as heavy as SIZE asks, to measure
the memory and time of opening, saving and exporting decks far past ordinary
use. KIND is one of:

    shapes N     N small rectangles, each with a word of text
    empty N      N rectangles without text
    table RxC    one table of R rows and C columns, a number in every cell
    runs N       one text box of N runs (alternately bold), each a word
    path N       one filled freeform of N line segments between scattered points

The slide is added to BASE (default: the corpus's minimal deck, which has a
master, a layout and a theme but no slide); every other entry of BASE is kept.
"""
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BASE = os.path.join(HERE, "..", "..", "shared", "data", "pptx-corpus",
                            "features__steps__test_files__minimal.pptx")

NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
SLIDE_TYPE = "application/vnd.openxmlformats-officedocument.presentationml.slide+xml"


def rect(shape_id, x, y, cx, cy, text):
    body = ""
    if text is not None:
        body = ('<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-US" sz="800"/>'
                '<a:t>%s</a:t></a:r></a:p></p:txBody>' % text)
    return ('<p:sp><p:nvSpPr><p:cNvPr id="%d" name="R%d"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>'
            '<p:spPr><a:xfrm><a:off x="%d" y="%d"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>%s</p:sp>'
            % (shape_id, shape_id, x, y, cx, cy, body))


def shapes(count, with_text):
    step = 9144000 // 100
    for i in range(count):
        yield rect(i + 2, (i % 100) * step, ((i // 100) % 75) * step, step, step, "w%d" % i if with_text else None)


def table(rows, columns):
    width, height = 9144000 // columns, 370840
    yield ('<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id="2" name="Table"/><p:cNvGraphicFramePr>'
           '<a:graphicFrameLocks noGrp="1"/></p:cNvGraphicFramePr><p:nvPr/></p:nvGraphicFramePr>'
           '<p:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></p:xfrm><a:graphic>'
           '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table"><a:tbl>'
           '<a:tblPr firstRow="1" bandRow="1"/><a:tblGrid>' % (width * columns, height * rows))
    yield '<a:gridCol w="%d"/>' % width * columns
    yield '</a:tblGrid>'
    for r in range(rows):
        yield ''.join(['<a:tr h="%d">' % height]
                      + ['<a:tc><a:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang="en-US"/>'
                         '<a:t>%d</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>' % (r * columns + c)
                         for c in range(columns)]
                      + ['</a:tr>'])
    yield '</a:tbl></a:graphicData></a:graphic></p:graphicFrame>'


def runs(count):
    yield ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="Text"/><p:cNvSpPr txBox="1"/><p:nvPr/></p:nvSpPr>'
           '<p:spPr><a:xfrm><a:off x="457200" y="457200"/><a:ext cx="8229600" cy="5943600"/></a:xfrm>'
           '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr>'
           '<p:txBody><a:bodyPr wrap="square"/><a:lstStyle/><a:p>')
    for i in range(count):
        yield '<a:r><a:rPr lang="en-US" sz="1000"%s/><a:t>w%d </a:t></a:r>' % (' b="1"' if i % 2 else '', i)
    yield '</a:p></p:txBody></p:sp>'


def path(count):
    span = 100000
    yield ('<p:sp><p:nvSpPr><p:cNvPr id="2" name="Freeform"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>'
           '<p:spPr><a:xfrm><a:off x="457200" y="457200"/><a:ext cx="8229600" cy="5943600"/></a:xfrm>'
           '<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l="0" t="0" r="r" b="b"/>'
           '<a:pathLst><a:path w="%d" h="%d"><a:moveTo><a:pt x="0" y="0"/></a:moveTo>' % (span, span))
    state = 12345
    for _ in range(count):
        # A fixed linear congruential sequence: the same deck every run.
        state = (state * 1103515245 + 12345) % 2147483648
        x = state % span
        state = (state * 1103515245 + 12345) % 2147483648
        yield '<a:lnTo><a:pt x="%d" y="%d"/></a:lnTo>' % (x, state % span)
    yield ('<a:close/></a:path></a:pathLst></a:custGeom><a:solidFill><a:srgbClr val="9DC3E6"/></a:solidFill>'
           '<a:ln w="3175"><a:solidFill><a:srgbClr val="1F4E79"/></a:solidFill></a:ln></p:spPr></p:sp>')


def slide(kind, size):
    if kind in ("shapes", "empty"):
        body = shapes(int(size), kind == "shapes")
    elif kind == "table":
        rows, columns = (int(v) for v in size.lower().split("x"))
        body = table(rows, columns)
    elif kind == "runs":
        body = runs(int(size))
    elif kind == "path":
        body = path(int(size))
    else:
        sys.exit(__doc__)
    head = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld %s><p:cSld><p:spTree>'
            '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>' % NS)
    tail = '</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>'
    return (head + ''.join(body) + tail).encode()


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    kind, size, out = sys.argv[1:4]
    base = zipfile.ZipFile(sys.argv[4] if len(sys.argv) == 5 else DEFAULT_BASE)
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as deck:
        for info in base.infolist():
            data = base.read(info.filename)
            name = info.filename
            if name == "[Content_Types].xml":
                data = data.replace(b"</Types>", b'<Override PartName="/ppt/slides/slide1.xml" ContentType="%s"/></Types>'
                                    % SLIDE_TYPE.encode())
            elif name == "ppt/_rels/presentation.xml.rels":
                data = data.replace(b"</Relationships>", b'<Relationship Id="rIdS1" Type="%s/slide" '
                                    b'Target="slides/slide1.xml"/></Relationships>' % REL.encode())
            elif name == "ppt/presentation.xml":
                data = data.replace(b"</p:sldMasterIdLst>",
                                    b'</p:sldMasterIdLst><p:sldIdLst><p:sldId id="256" r:id="rIdS1"/></p:sldIdLst>')
            deck.writestr(info, data, compress_type=info.compress_type)
        deck.writestr("ppt/slides/slide1.xml", slide(kind, size))
        deck.writestr("ppt/slides/_rels/slide1.xml.rels",
                      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns='
                      '"http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
                      'Type="%s/slideLayout" Target="../slideLayouts/slideLayout1.xml"/></Relationships>' % REL)


if __name__ == "__main__":
    main()
