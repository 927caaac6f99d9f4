#!/usr/bin/env python3
"""slide_distance.py [--export EXPORT_DECKS] [--compare COMPARE_PICTURES] [--out DIR] [--keep] [--worst N] DECKDIR

Draws every slide of the decks in DECKDIR with the program's own export driver
(`export_decks --png --width 1280`, build/bench/export_decks by default) and
compares each with the other program's drawing of it, DECKDIR/reference/DECK-N.png.
The distance is ImageMagick's normalised RMSE (`compare -metric RMSE`, the figure
in parentheses) of the two pictures, both scaled to 400x225 and flattened on
white. The same two pictures are cut into a grid of 10 x 5 tiles of 40 x 45
pixels, and the tile that differs most is the slide's worst tile (the same RMSE
over that tile alone; column and row counted from 0 at the top left): one
missing line or one wrong word hardly moves the slide's figure but stands out in
its tile. Each tile is also judged by its structure (build/bench/compare_pictures,
the figure the ReferenceDistance test judges): the share of its pixels that are
an edge in one picture with no edge of the other within two pixels, which a line
of text left out or a word drawn elsewhere moves where the distance hardly
does. Prints one line per slide (name, distance, worst tile, its column and row,
structure, its column and row), then the median, how many slides lie over 0.10
and over 0.20, how many have a worst tile over 0.20 and over 0.40, and the
slides whose structure is over 0.045; then the N slides with the worst tiles (10
unless --worst says otherwise). A slide without a reference, or a reference
without a slide, is listed as "missing" and counts as over every limit.

    tools/slide_distance.py ../shared/data/odp-native
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WIDTH, HEIGHT = 400, 225
SIZE = "%dx%d!" % (WIDTH, HEIGHT)
COLUMNS, ROWS = 10, 5
STRUCTURE_LIMIT = 0.045


def flattened(path, out):
    subprocess.run(["convert", path, "-resize", SIZE, "-background", "white", "-alpha", "remove",
                    "-alpha", "off", out], check=True)


def pixels(path):
    """The flattened picture's 8-bit RGB bytes, row by row."""
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    if len(data) != WIDTH * HEIGHT * 3:
        raise RuntimeError("%s: %d bytes of RGB" % (path, len(data)))
    return data


def worst_tile(a, b):
    """(distance, column, row) of the tile of the grid where the pictures differ most."""
    x, y = pixels(a), pixels(b)
    tile_w, tile_h = WIDTH // COLUMNS, HEIGHT // ROWS
    sums = [0] * (COLUMNS * ROWS)
    squares = [d * d for d in range(256)]
    for row in range(HEIGHT):
        start = row * WIDTH * 3
        base = (row // tile_h) * COLUMNS
        line_x = x[start:start + WIDTH * 3]
        line_y = y[start:start + WIDTH * 3]
        for column in range(COLUMNS):
            lo, hi = column * tile_w * 3, (column + 1) * tile_w * 3
            sums[base + column] += sum(squares[abs(p - q)] for p, q in zip(line_x[lo:hi], line_y[lo:hi]))
    index = max(range(len(sums)), key=lambda i: sums[i])
    figure = (sums[index] / (3.0 * tile_w * tile_h)) ** 0.5 / 255.0
    return figure, index % COLUMNS, index // COLUMNS


def distance(ours, theirs, scratch):
    """(whole-slide distance, worst tile, its column, its row)."""
    a = os.path.join(scratch, os.path.basename(ours) + ".a.png")
    b = os.path.join(scratch, os.path.basename(ours) + ".b.png")
    flattened(ours, a)
    flattened(theirs, b)
    # compare answers 1 when the pictures differ, which is the usual case here.
    result = subprocess.run(["compare", "-metric", "RMSE", a, b, "null:"], capture_output=True, text=True)
    if result.returncode not in (0, 1):
        raise RuntimeError(result.stderr.strip())
    text = result.stderr.strip()
    return (float(text[text.index("(") + 1:text.index(")")]),) + worst_tile(a, b)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--export", default=os.path.join(ROOT, "build", "bench", "export_decks"))
    parser.add_argument("--compare", default=os.path.join(ROOT, "build", "bench", "compare_pictures"))
    parser.add_argument("--out", help="folder for our drawings (a temporary one by default)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--worst", type=int, default=10, help="slides with the worst tiles to list again")
    parser.add_argument("decks")
    args = parser.parse_args()

    decks = sorted(os.path.join(args.decks, name) for name in os.listdir(args.decks) if name.endswith(".odp")
                   or name.endswith(".pptx"))
    if not decks:
        sys.exit("no decks in " + args.decks)
    reference = os.path.join(args.decks, "reference")
    out = args.out or tempfile.mkdtemp(prefix="slide_distance.")
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([args.export, "--png", "--width", "1280", out] + decks, env=env, capture_output=True,
                         text=True)
    # A deck that fails (one without slides) is named below; only a run that ended
    # without its summary line stops here.
    if run.returncode != 0 and not any(line.startswith("summary") for line in run.stdout.splitlines()):
        sys.exit(run.stdout + run.stderr)
    for line in run.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) > 1 and fields[0] != "summary" and fields[1] != "ok":
            print("export failed: " + line, file=sys.stderr)

    ours = {name for name in os.listdir(out) if name.endswith(".png")}
    theirs = {name for name in os.listdir(reference) if name.endswith(".png")}
    deck_names = {os.path.splitext(os.path.basename(deck))[0] for deck in decks}
    theirs = {name for name in theirs if name.rsplit("-", 1)[0] in deck_names}

    def slide_key(name):
        stem, number = name[:-4].rsplit("-", 1)
        return stem, int(number)

    names = sorted(ours | theirs, key=slide_key)
    scratch = tempfile.mkdtemp(prefix="slide_distance_scaled.")
    try:
        def measure(name):
            if name not in ours or name not in theirs:
                return None
            return distance(os.path.join(out, name), os.path.join(reference, name), scratch)

        with ThreadPoolExecutor(max_workers=4) as pool:
            figures = list(pool.map(measure, names))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    pairs = [path for name in names if name in ours and name in theirs
             for path in (os.path.join(out, name), os.path.join(reference, name))]
    structures = {}
    if pairs:
        compared = subprocess.run([args.compare] + pairs, env=env, capture_output=True, text=True)
        for line in compared.stdout.splitlines():
            fields = line.split("\t")
            if len(fields) == 6:
                structures[os.path.basename(fields[0])] = (float(fields[4]), fields[5])
        if len(structures) != len(pairs) // 2:
            sys.exit("compare_pictures: %d of %d\n%s%s" % (len(structures), len(pairs) // 2, compared.stdout, compared.stderr.strip()))

    values = []
    tiles = []
    flagged = []
    missing = 0
    for name, figure in zip(names, figures):
        if figure is None:
            missing += 1
            print("%s\tmissing" % name[:-4])
        else:
            values.append(figure[0])
            tiles.append((figure[1], name[:-4], figure[2], figure[3]))
            structure, where = structures[name]
            if structure > STRUCTURE_LIMIT:
                flagged.append((structure, name[:-4], where))
            print("%s\t%.4f\ttile %.4f\t%d,%d\tstructure %.4f\t%s"
                  % (name[:-4], figure[0], figure[1], figure[2], figure[3], structure, where))
    median = statistics.median(values) if values else float("nan")
    over10 = sum(1 for v in values if v > 0.10) + missing
    over20 = sum(1 for v in values if v > 0.20) + missing
    print("slides %d\tmedian %.4f\tover 0.10: %d\tover 0.20: %d\tworst %.4f"
          % (len(names), median, over10, over20, max(values) if values else float("nan")))
    tile_median = statistics.median(t[0] for t in tiles) if tiles else float("nan")
    print("worst tiles\tmedian %.4f\tover 0.20: %d\tover 0.40: %d"
          % (tile_median, sum(1 for t in tiles if t[0] > 0.20) + missing,
             sum(1 for t in tiles if t[0] > 0.40) + missing))
    print("structure\tover %.3f: %d%s" % (STRUCTURE_LIMIT, len(flagged) + missing, "".join(
        "\t%s %.4f at %s" % (name, figure, where) for figure, name, where in sorted(flagged, reverse=True))))
    for figure, name, column, row in sorted(tiles, reverse=True)[:args.worst]:
        print("  %s\ttile %.4f\t%d,%d" % (name, figure, column, row))
    if not args.out and not args.keep:
        shutil.rmtree(out, ignore_errors=True)
    elif not args.out:
        print("drawings kept in " + out)


if __name__ == "__main__":
    main()
