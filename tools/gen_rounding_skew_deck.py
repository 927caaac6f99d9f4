#!/usr/bin/env python3
"""Writes a small ODP deck whose objects carry rotations with a rounding-error skew.

Another office program writes ordinary shapes of its bundled templates with
transforms such as

    skewX (-0.000523598775598299) rotate (-0.000523598775597623) translate (10.083cm 4.351cm)

a turn of 0.03 degrees with a skew no eye can see. The deck made here has the
same forms: custom shapes (a hexagon holding "2016", rectangles, an ellipse and
a slide-wide panel), paths, a polygon, a polyline, a plain rectangle and a text
frame, on two slides over one master. Every object carries such a transform, so
every object must open as itself, not as a kept skewed element.

The package is stored without compression and with fixed dates, so the same
script always gives the same bytes. Standard library only. Usage:
    tools/gen_rounding_skew_deck.py [--check] [output.odp]
With --check nothing is written; the exit status tells whether the committed
deck is what the script gives.
"""

import io
import os
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
DEFAULT_OUTPUT = os.path.join(REPO, "formats", "tests", "data", "rounding_skew.odp")

MIMETYPE = "application/vnd.oasis.opendocument.presentation"

NAMESPACES = (
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
    'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
    'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
    'xmlns:xlink="http://www.w3.org/1999/xlink" '
    'xmlns:dc="http://purl.org/dc/elements/1.1/" '
    'xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" '
    'xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0" '
    'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
    'xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0" '
    'office:version="1.3"'
)

# A turn of 0.03 degrees either way, as the templates carry it.
SKEW = "0.000523598775598299"
TURN = "0.000523598775597623"


def transform(x, y, sign=-1):
    minus = "-" if sign < 0 else ""
    return 'draw:transform="skewX (%s%s) rotate (%s%s) translate (%s %s)"' % (minus, SKEW, minus, TURN, x, y)


def size(width, height):
    return 'svg:width="%s" svg:height="%s"' % (width, height)


def paragraph(text, style="P1"):
    return '<text:p text:style-name="%s">%s</text:p>' % (style, text)


HEXAGON = (
    '<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="hexagon" draw:modifiers="5400" '
    'draw:enhanced-path="M ?f0 0 L ?f1 0 21600 10800 ?f1 21600 ?f0 21600 0 10800 Z N" '
    'draw:text-areas="?f3 ?f3 ?f4 ?f4">'
    '<draw:equation draw:name="f0" draw:formula="$0 "/>'
    '<draw:equation draw:name="f1" draw:formula="21600-$0 "/>'
    '<draw:equation draw:name="f2" draw:formula="$0 *100/234"/>'
    '<draw:equation draw:name="f3" draw:formula="?f2 +1700"/>'
    '<draw:equation draw:name="f4" draw:formula="21600-?f3 "/>'
    '<draw:handle draw:handle-position="$0 top" draw:handle-range-x-minimum="0" draw:handle-range-x-maximum="10800"/>'
    "</draw:enhanced-geometry>"
)

RECTANGLE = (
    '<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="rectangle" '
    'draw:enhanced-path="M 0 0 L 21600 0 21600 21600 0 21600 0 0 Z N"/>'
)

ELLIPSE = (
    '<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="ellipse" '
    'draw:enhanced-path="U 10800 10800 10800 10800 0 360 Z N"/>'
)


def custom_shape(style, width, height, x, y, geometry, text="", sign=-1):
    return '<draw:custom-shape draw:style-name="%s" draw:text-style-name="P1" %s %s>%s%s</draw:custom-shape>' % (
        style, size(width, height), transform(x, y, sign), paragraph(text) if text else "", geometry)


def path(style, width, height, x, y, view_box, d, sign=-1):
    return '<draw:path draw:style-name="%s" %s %s svg:viewBox="%s" svg:d="%s"/>' % (
        style, size(width, height), transform(x, y, sign), view_box, d)


def slides():
    """The objects of each slide, as XML texts."""
    first = [
        # A panel as wide as the slide: the skew moves its corners most.
        custom_shape("gr3", "25cm", "14cm", "0.5cm", "1.2cm", RECTANGLE),
        custom_shape("gr1", "3.5cm", "3.03cm", "10.083cm", "4.351cm", HEXAGON, "2016"),
        custom_shape("gr1", "3.5cm", "3.03cm", "14.2cm", "4.351cm", HEXAGON, "2017", sign=1),
        custom_shape("gr2", "6cm", "1.6cm", "2cm", "9.5cm", RECTANGLE, "Milestone"),
        custom_shape("gr2", "1.2cm", "1.2cm", "19.4cm", "5.2cm", ELLIPSE),
        path("gr2", "8cm", "0.6cm", "3cm", "8.1cm", "0 0 8000 600",
             "M 0 300 L 7400 300 7400 0 8000 300 7400 600 7400 300 Z"),
        '<draw:polygon draw:style-name="gr2" %s %s svg:viewBox="0 0 2000 2000" '
        'draw:points="1000,0 2000,2000 0,2000"/>' % (size("2cm", "2cm"), transform("21cm", "9cm")),
        '<draw:rect draw:style-name="gr2" %s %s/>' % (size("4cm", "1cm"), transform("10cm", "12cm", 1)),
        '<draw:frame draw:style-name="gr4" %s %s><draw:text-box>%s</draw:text-box></draw:frame>' % (
            size("9cm", "1.5cm"), transform("2cm", "0.4cm"), paragraph("Our story", "P2")),
    ]
    second = [
        path("gr2", "12cm", "5cm", "1.5cm", "2cm", "0 0 12000 5000",
             "M 0 5000 C 3000 0 9000 0 12000 5000 Z"),
        path("gr2", "3cm", "3cm", "15cm", "2cm", "0 0 3000 3000",
             "M 1500 0 L 3000 1500 1500 3000 0 1500 Z", sign=1),
        path("gr3", "20cm", "0.8cm", "2cm", "11cm", "0 0 20000 800",
             "M 0 0 L 20000 0 20000 800 0 800 Z"),
        '<draw:polyline draw:style-name="gr2" %s %s svg:viewBox="0 0 6000 2000" '
        'draw:points="0,2000 2000,0 4000,2000 6000,0"/>' % (size("6cm", "2cm"), transform("18cm", "8cm")),
        custom_shape("gr1", "3.5cm", "3.03cm", "5cm", "8cm", HEXAGON, "2018"),
    ]
    return [first, second]


def content_xml():
    automatic = (
        '<style:style style:name="dp1" style:family="drawing-page"/>'
        '<style:style style:name="gr1" style:family="graphic" style:parent-style-name="standard">'
        '<style:graphic-properties draw:fill="solid" draw:fill-color="#3465a4" draw:stroke="none" '
        'draw:textarea-horizontal-align="justify" draw:textarea-vertical-align="middle"/></style:style>'
        '<style:style style:name="gr2" style:family="graphic" style:parent-style-name="standard">'
        '<style:graphic-properties draw:fill="solid" draw:fill-color="#f6b26b" svg:stroke-color="#783f04"/>'
        "</style:style>"
        '<style:style style:name="gr3" style:family="graphic" style:parent-style-name="standard">'
        '<style:graphic-properties draw:fill="solid" draw:fill-color="#eeeeee" draw:stroke="none"/></style:style>'
        '<style:style style:name="gr4" style:family="graphic" style:parent-style-name="standard">'
        '<style:graphic-properties draw:fill="none" draw:stroke="none" fo:min-height="1.5cm"/></style:style>'
        '<style:style style:name="P1" style:family="paragraph">'
        '<style:paragraph-properties fo:text-align="center"/>'
        '<style:text-properties fo:font-size="20pt" fo:color="#ffffff"/></style:style>'
        '<style:style style:name="P2" style:family="paragraph">'
        '<style:text-properties fo:font-size="28pt" fo:font-weight="bold"/></style:style>'
    )
    pages = "".join(
        '<draw:page draw:name="page%d" draw:style-name="dp1" draw:master-page-name="Default">%s</draw:page>'
        % (n, "".join(objects)) for n, objects in enumerate(slides(), 1))
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document-content %s><office:automatic-styles>%s</office:automatic-styles>'
            '<office:body><office:presentation>%s</office:presentation></office:body>'
            "</office:document-content>" % (NAMESPACES, automatic, pages))


def styles_xml():
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document-styles %s><office:styles>'
            '<style:style style:name="standard" style:family="graphic">'
            '<style:graphic-properties draw:stroke="solid" svg:stroke-width="0cm" svg:stroke-color="#3465a4" '
            'draw:fill="solid" draw:fill-color="#729fcf" fo:padding-top="0.125cm" fo:padding-bottom="0.125cm" '
            'fo:padding-left="0.25cm" fo:padding-right="0.25cm"/>'
            '<style:text-properties fo:font-size="18pt" style:font-name="Liberation Sans"/></style:style>'
            "</office:styles><office:automatic-styles>"
            '<style:page-layout style:name="PM1"><style:page-layout-properties fo:margin-top="0cm" '
            'fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width="28cm" '
            'fo:page-height="15.75cm" style:print-orientation="landscape"/></style:page-layout>'
            '<style:style style:name="Mdp1" style:family="drawing-page">'
            '<style:drawing-page-properties draw:background-size="full" draw:fill="solid" '
            'draw:fill-color="#ffffff"/></style:style>'
            "</office:automatic-styles><office:master-styles>"
            '<style:master-page style:name="Default" style:page-layout-name="PM1" draw:style-name="Mdp1"/>'
            "</office:master-styles></office:document-styles>" % NAMESPACES)


def meta_xml():
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<office:document-meta %s><office:meta><meta:generator>gen_rounding_skew_deck</meta:generator>'
            "<dc:title>Rounding skew</dc:title></office:meta></office:document-meta>" % NAMESPACES)


def manifest_xml():
    entries = [("/", MIMETYPE), ("content.xml", "text/xml"), ("styles.xml", "text/xml"), ("meta.xml", "text/xml")]
    items = "".join('<manifest:file-entry manifest:full-path="%s" manifest:media-type="%s"%s/>'
                    % (path_, kind, ' manifest:version="1.3"' if path_ == "/" else "") for path_, kind in entries)
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
            'manifest:version="1.3">%s</manifest:manifest>' % items)


def package():
    parts = [("mimetype", MIMETYPE), ("content.xml", content_xml()), ("styles.xml", styles_xml()),
             ("meta.xml", meta_xml()), ("META-INF/manifest.xml", manifest_xml())]
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_STORED
            info.external_attr = 0o644 << 16
            z.writestr(info, text.encode("utf-8"))
    return out.getvalue()


def main(argv):
    args = argv[1:]
    check = "--check" in args
    args = [a for a in args if a != "--check"]
    out_path = args[0] if args else DEFAULT_OUTPUT
    data = package()
    if check:
        with open(out_path, "rb") as f:
            if f.read() != data:
                raise SystemExit("%s is out of date; run %s" % (out_path, os.path.relpath(__file__, REPO)))
        print("%s is up to date" % out_path)
        return
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    with open(out_path, "wb") as f:
        f.write(data)
    objects = sum(len(page) for page in slides())
    print("%d slides, %d objects, %d bytes -> %s" % (len(slides()), objects, len(data), out_path))


if __name__ == "__main__":
    main(sys.argv)
