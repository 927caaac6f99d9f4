#!/usr/bin/env python3
"""conversion_distance.py --to odp|pptx [--build BUILD] [--work DIR] [--label NAME] [--jobs N] [--tsv OUT] DECK...

How far a conversion moves what another office program draws. Every DECK is
saved in the other format as Save As does (BUILD/bench/save_decks --format TO
--mode generate), then LibreOffice draws the original and the copy (PDF, then
pdftoppm per page at 1280 px wide), and each slide of the copy is compared with
the same slide of the original: both scaled to 400x225, flattened on white, the
normalised RMSE that ImageMagick's `compare -metric RMSE` prints in parentheses.
A slide the copy lacks counts 1.0. The original's drawings are kept under
WORK/orig (by content digest), so a second run draws only the copies.

Prints one line per slide (deck, slide, distance), then the median and the
slides over 0.10. With --tsv the same lines go to OUT for diffing two runs.

    tools/conversion_distance.py --to pptx ../shared/data/odp-native/*.odp

make-class OUTDIR DECK... converts each ODP DECK to PPTX through LibreOffice,
the class "decks the other office program wrote as PPTX":

    tools/conversion_distance.py make-class /tmp/class ../shared/data/odp-native/*.odp
"""
import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

WIDTH = 1280
THRESHOLD = 0.10


def soffice(work, args):
    profile = "file://" + os.path.join(os.path.abspath(work), "lo-profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless"] + args,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


def digest(path):
    return hashlib.sha256(open(path, "rb").read()).hexdigest()[:16]


def draw(work, decks, folder):
    """Draws every deck into folder/<stem>/page-N.png; returns {deck: [png, ...]}."""
    pending = [d for d in decks if not os.path.isdir(page_dir(folder, d))]
    if pending:
        pdfs = os.path.join(work, "pdf-" + os.path.basename(folder))
        os.makedirs(pdfs, exist_ok=True)
        # One LibreOffice run per batch; same-named decks from two folders go in separate runs.
        batches = {}
        for deck in pending:
            stem = os.path.splitext(os.path.basename(deck))[0]
            batches.setdefault(stem, []).append(deck)
        while any(batches.values()):
            batch = [group.pop() for group in batches.values() if group]
            with tempfile.TemporaryDirectory(dir=work) as staging:
                soffice(work, ["--convert-to", "pdf", "--outdir", staging] + batch)
                for deck in batch:
                    stem = os.path.splitext(os.path.basename(deck))[0]
                    pdf = os.path.join(staging, stem + ".pdf")
                    target = page_dir(folder, deck)
                    os.makedirs(target + ".part", exist_ok=True)
                    if os.path.exists(pdf):
                        subprocess.run(["pdftoppm", "-png", "-scale-to-x", str(WIDTH), "-scale-to-y", "-1", pdf,
                                        os.path.join(target + ".part", "page")], check=False)
                    os.replace(target + ".part", target)
    return {d: pages(page_dir(folder, d)) for d in decks}


def page_dir(folder, deck):
    stem = os.path.splitext(os.path.basename(deck))[0]
    return os.path.join(folder, stem + "-" + digest(deck))


def pages(folder):
    names = [n for n in os.listdir(folder) if n.endswith(".png")]
    names.sort(key=lambda n: int(re.search(r"(\d+)\.png$", n).group(1)))
    return [os.path.join(folder, n) for n in names]


def distance(a, b):
    args = ["-resize", "400x225!", "-background", "white", "-flatten"]
    with tempfile.TemporaryDirectory() as scratch:
        small = []
        for index, path in enumerate((a, b)):
            out = os.path.join(scratch, "%d.png" % index)
            subprocess.run(["convert", path] + args + [out], check=True)
            small.append(out)
        run = subprocess.run(["compare", "-metric", "RMSE"] + small + ["null:"], capture_output=True, text=True)
    found = re.search(r"\(([0-9.eE+-]+)\)", run.stderr)
    if not found:
        raise RuntimeError("compare printed no distance for %s and %s: %s" % (a, b, run.stderr.strip()))
    return float(found.group(1))


def save_copies(build, to, work, decks, label):
    out = os.path.join(work, "copies-" + to + ("-" + label if label else ""))
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    driver = os.path.join(build, "bench", "save_decks")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([driver, "--format", to, "--mode", "generate", out] + decks, env=env,
                         capture_output=True, text=True)
    copies = {}
    for line in run.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) >= 3 and fields[0] in decks:
            stem = os.path.splitext(os.path.basename(fields[0]))[0]
            copy = os.path.join(out, stem + "." + to)
            if fields[1] == "ok" and os.path.exists(copy):
                copies[fields[0]] = copy
            else:
                print("# %s: %s" % (fields[0], fields[1]), file=sys.stderr)
    return copies


def make_class(args):
    os.makedirs(args.outdir, exist_ok=True)
    soffice(args.outdir, ["--convert-to", "pptx", "--outdir", args.outdir] + args.decks)
    shutil.rmtree(os.path.join(args.outdir, "lo-profile"), ignore_errors=True)


def measure(args):
    decks = [os.path.abspath(d) for d in args.decks]
    os.makedirs(args.work, exist_ok=True)
    copies = save_copies(args.build, args.to, args.work, decks, args.label)
    originals = draw(args.work, decks, os.path.join(args.work, "orig"))
    # The copies are new each run: their old drawings go.
    folder = os.path.join(args.work, "copy-" + args.to + ("-" + args.label if args.label else ""))
    shutil.rmtree(folder, ignore_errors=True)
    drawn = draw(args.work, list(copies.values()), folder)
    jobs = []
    for deck in decks:
        theirs = originals[deck]
        ours = drawn.get(copies.get(deck), [])
        for index, page in enumerate(theirs):
            jobs.append((deck, index + 1, page, ours[index] if index < len(ours) else None))
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        found = list(pool.map(lambda job: distance(job[2], job[3]) if job[3] else 1.0, jobs))
    lines = ["%s\t%d\t%.4f" % (os.path.basename(job[0]), job[1], value) for job, value in zip(jobs, found)]
    for line in lines:
        print(line)
    if args.tsv:
        with open(args.tsv, "w") as out:
            out.write("\n".join(lines) + "\n")
    if found:
        over = sum(1 for value in found if value > THRESHOLD)
        print("# %s: %d decks, %d slides, median %.4f, mean %.4f, %d over %.2f" %
              (args.to, len(decks), len(found), statistics.median(found), statistics.mean(found), over, THRESHOLD))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "make-class":
        parser = argparse.ArgumentParser(prog="conversion_distance.py make-class")
        parser.add_argument("outdir")
        parser.add_argument("decks", nargs="+")
        make_class(parser.parse_args(sys.argv[2:]))
        return
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--to", choices=("odp", "pptx"), required=True)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "conversion-distance"))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--tsv")
    parser.add_argument("--label", help="keeps this run's copies and drawings apart from other runs'")
    parser.add_argument("decks", nargs="+")
    measure(parser.parse_args())


if __name__ == "__main__":
    main()
