#!/usr/bin/env python3
"""grow_pptx.py SOURCE.pptx SLIDES OUT.pptx

Writes a deck of SLIDES slides made by repeating the slides of SOURCE in order,
so that the open and save drivers can be measured on large decks another
program wrote. Every part a slide owns (charts, diagrams, embedded workbooks,
notes) is copied with it under a new name; parts slides share (layouts,
masters, pictures, media) stay shared. Entries keep their order and
compression; the copies follow the source's entries.
"""
import posixpath
import re
import sys
import zipfile
from xml.sax.saxutils import escape

REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
SHARED = ("/slideLayout", "/slideMaster", "/image", "/media", "/audio", "/video", "/theme", "/hyperlink")


def rels_name(part):
    folder, name = posixpath.split(part)
    return posixpath.join(folder, "_rels", name + ".rels")


def parse_rels(text):
    rels = []
    for m in re.finditer(r"<Relationship\b([^>]*?)/?>", text):
        attrs = dict(re.findall(r'(\w+)="([^"]*)"', m.group(1)))
        rels.append(attrs)
    return rels


def resolve(part, target):
    return posixpath.normpath(posixpath.join(posixpath.dirname(part), target)).lstrip("/")


def relative(part, target_part):
    return posixpath.relpath(target_part, posixpath.dirname(part))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    src = zipfile.ZipFile(source)
    infos = {i.filename: i for i in src.infolist()}
    data = {name: src.read(name) for name in infos}
    text = lambda name: data[name].decode("utf-8")

    pres = "ppt/presentation.xml"
    pres_rels = parse_rels(text(rels_name(pres)))
    by_id = {r["Id"]: r for r in pres_rels}
    pres_xml = text(pres)
    slide_ids = re.findall(r"<p:sldId\b[^>]*r:id=\"([^\"]+)\"", pres_xml)
    slides = [resolve(pres, by_id[rid]["Target"]) for rid in slide_ids]
    if not slides:
        sys.exit("the source has no slides")

    types = text("[Content_Types].xml")
    overrides = dict(re.findall(r'<Override PartName="/([^"]+)" ContentType="([^"]+)"/>', types))
    new_overrides = []
    added = {}  # name -> bytes, in order

    def fresh(part, copy):
        stem, ext = posixpath.splitext(part)
        return f"{stem}_c{copy}{ext}"

    def copy_part(part, new_part, copy, mapping):
        mapping[part] = new_part
        rels_src = rels_name(part)
        if rels_src in data:
            rels_text = text(rels_src)

            def retarget(m):
                attrs = m.group(0)
                target = re.search(r'Target="([^"]*)"', attrs).group(1)
                kind = re.search(r'Type="([^"]*)"', attrs).group(1)
                if 'TargetMode="External"' in attrs or kind.endswith(SHARED):
                    return attrs
                target_part = resolve(part, target)
                if target_part not in data:
                    return attrs
                if target_part not in mapping:
                    copy_part(target_part, fresh(target_part, copy), copy, mapping)
                return attrs.replace(f'Target="{target}"', f'Target="{relative(new_part, mapping[target_part])}"')

            added[rels_name(new_part)] = re.sub(r"<Relationship\b[^>]*?/?>", retarget, rels_text).encode("utf-8")
        added[new_part] = data[part]
        if part in overrides:
            new_overrides.append((new_part, overrides[part]))

    order = []
    for n in range(count):
        original = slides[n % len(slides)]
        copy = n // len(slides)
        if copy == 0:
            order.append(original)
            continue
        new_slide = f"ppt/slides/slide{n + 1}_g.xml"
        # A notes slide points back at its slide: the copy's notes at the copy.
        copy_part(original, new_slide, copy, {original: new_slide})
        order.append(new_slide)

    next_rid = 1 + max(int(m) for m in re.findall(r'Id="rId(\d+)"', text(rels_name(pres))))
    rel_lines, sld_ids, rid_of = [], [], {}
    for n, slide in enumerate(order):
        if slide in slides and n < len(slides):
            rid = slide_ids[n]
        else:
            rid = f"rId{next_rid}"
            next_rid += 1
            rel_lines.append(
                f'<Relationship Id="{rid}" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                f'relationships/slide" Target="{escape(relative(pres, slide))}"/>')
        sld_ids.append(f'<p:sldId id="{256 + n}" r:id="{rid}"/>')
    kept = slide_ids[:min(count, len(slides))]
    pres_rels_text = text(rels_name(pres))
    for rid in slide_ids:
        if rid not in kept:
            pres_rels_text = re.sub(rf'<Relationship\b[^>]*Id="{rid}"[^>]*/>', "", pres_rels_text)
    data[rels_name(pres)] = pres_rels_text.replace("</Relationships>", "".join(rel_lines) + "</Relationships>").encode()
    data[pres] = re.sub(r"<p:sldIdLst>.*?</p:sldIdLst>", "<p:sldIdLst>" + "".join(sld_ids) + "</p:sldIdLst>",
                        pres_xml, flags=re.S).encode("utf-8")
    dropped = set(slides[count:]) if count < len(slides) else set()
    for slide in dropped:
        for name in (slide, rels_name(slide)):
            data.pop(name, None)
        types = types.replace(f'<Override PartName="/{slide}" ContentType="{overrides.get(slide, "")}"/>', "")
    data["[Content_Types].xml"] = types.replace(
        "</Types>",
        "".join(f'<Override PartName="/{p}" ContentType="{t}"/>' for p, t in new_overrides) + "</Types>").encode()

    with zipfile.ZipFile(out, "w") as dst:
        for name, info in infos.items():
            if name in data:
                dst.writestr(info, data[name], compress_type=info.compress_type)
        for name, content in added.items():
            dst.writestr(zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0)), content,
                         compress_type=zipfile.ZIP_DEFLATED)


if __name__ == "__main__":
    main()
