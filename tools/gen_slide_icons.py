#!/usr/bin/env python3
"""Writes the slide icon catalogue from the pinned icon set.

gen_slide_icons.py ICON_DIR VERSION OUT_JSON

Each icon's SVG elements (path, circle, ellipse, rect, line, polyline, polygon)
become one path data text on the set's 24-unit grid; the tags are joined by ",".
Output: {"version": VERSION, "icons": [[name, tags, path data], ...]} in name order.
"""
import json
import re
import sys


def num(value):
    number = float(value)
    return str(int(number)) if number == int(number) else repr(number)


def ellipse(cx, cy, rx, ry):
    # Two half arcs: a full turn in one arc has no defined sweep.
    return (f"M{num(cx - rx)} {num(cy)}a{num(rx)} {num(ry)} 0 1 0 {num(2 * rx)} 0"
            f"a{num(rx)} {num(ry)} 0 1 0 {num(-2 * rx)} 0z")


def rect(a):
    x, y = float(a.get("x", 0)), float(a.get("y", 0))
    w, h = float(a["width"]), float(a["height"])
    rx = float(a.get("rx", a.get("ry", 0)))
    ry = float(a.get("ry", rx))
    rx, ry = min(rx, w / 2), min(ry, h / 2)
    if rx <= 0 or ry <= 0:
        return f"M{num(x)} {num(y)}h{num(w)}v{num(h)}h{num(-w)}z"
    return (f"M{num(x + rx)} {num(y)}h{num(w - 2 * rx)}a{num(rx)} {num(ry)} 0 0 1 {num(rx)} {num(ry)}"
            f"v{num(h - 2 * ry)}a{num(rx)} {num(ry)} 0 0 1 {num(-rx)} {num(ry)}h{num(-(w - 2 * rx))}"
            f"a{num(rx)} {num(ry)} 0 0 1 {num(-rx)} {num(-ry)}v{num(-(h - 2 * ry))}"
            f"a{num(rx)} {num(ry)} 0 0 1 {num(rx)} {num(-ry)}z")


def points(text, close):
    values = text.replace(",", " ").split()
    pairs = [f"{num(values[i])} {num(values[i + 1])}" for i in range(0, len(values) - 1, 2)]
    return "M" + "L".join(pairs) + ("z" if close else "")


NUMBER = r"[-+]?(?:\d*\.\d+|\d+\.?)(?:[eE][-+]?\d+)?"
LEADING_MOVE = re.compile(rf"^\s*m\s*({NUMBER})[\s,]*({NUMBER})[\s,]*")


def absolute_start(d):
    """A path element's first moveto as an absolute one.

    An element's own "m" is relative to the origin, but once joined after another
    element it would be read relative to that element's end. Pairs after it are
    relative linetos, so they get an explicit "l"."""
    match = LEADING_MOVE.match(d)
    if not match:
        return d
    rest = d[match.end():]
    if rest and not rest[0].isalpha():
        rest = "l" + rest
    return f"M{match.group(1)} {match.group(2)}" + rest


def element(tag, a):
    if tag == "path":
        return absolute_start(a["d"])
    if tag == "circle":
        r = float(a["r"])
        return ellipse(float(a.get("cx", 0)), float(a.get("cy", 0)), r, r)
    if tag == "ellipse":
        return ellipse(float(a.get("cx", 0)), float(a.get("cy", 0)), float(a["rx"]), float(a["ry"]))
    if tag == "rect":
        return rect(a)
    if tag == "line":
        return f"M{num(a.get('x1', 0))} {num(a.get('y1', 0))}L{num(a.get('x2', 0))} {num(a.get('y2', 0))}"
    if tag == "polyline":
        return points(a["points"], False)
    if tag == "polygon":
        return points(a["points"], True)
    raise SystemExit(f"gen_slide_icons: unknown element {tag}")


def main():
    icon_dir, version, out = sys.argv[1:4]
    with open(f"{icon_dir}/icon-nodes.json", encoding="utf-8") as f:
        nodes = json.load(f)
    with open(f"{icon_dir}/tags.json", encoding="utf-8") as f:
        tags = json.load(f)
    icons = []
    for name in sorted(nodes):
        data = "".join(element(tag, attrs) for tag, attrs in nodes[name])
        icons.append([name, ",".join(t for t in tags.get(name, []) if "," not in t), data])
    with open(out, "w", encoding="utf-8") as f:
        json.dump({"version": version, "icons": icons}, f, ensure_ascii=False, separators=(",", ":"))


if __name__ == "__main__":
    main()
