#!/usr/bin/env python3
"""recovery_kill_trials.py [options]

Kill trials on the road of one person's edit: `session_drive edit` opens a
large deck, makes one edit and lets the recovery timer start its copy (or,
with --now, asks for the copy at once, as a SIGTERM does); each trial kills it
with SIGKILL at a seeded moment 0 to 400 ms after the copy began (--before K
adds K kills in the 200 ms before the timer fires), then runs
`session_drive recover` and checks that the deck file is whole, that nothing
is left behind, and whether the edit came back.

Options:
  --drive PATH    session_drive (default build/bench/session_drive)
  --deck PATH     the deck (default: 200 slides grown with tools/grow_pptx.py
                  from the shared corpus's ph-inherit-props.pptx)
  --seeds LIST    comma-separated seeds (default 23,41,11)
  --kills N       kills per seed after the copy began (default 20)
  --before K      kills per seed before the timer fires (default 0)
  --now           the copy asked for at once after the edit
  --now-after MS  the copy asked for MS after the edit (a SIGTERM a while
                  after the last edit)
  --delay MS      the recovery delay the drive runs with (default 2000)
  --max-ms MS     the latest kill after the copy began (default 400)
  --measure N     N runs without a kill: the window from the copy's start to
                  its record in place, in milliseconds (distribution)
  -v              one line per trial

Output: per seed "seed S: kept K/N after the copy began[, kept B/M before]",
the kill moments of the lost edits, the windows seen, and "broken" lines for
any trial whose deck file changed or that left files behind (never expected).
"""
import os
import random
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.path.join(ROOT, "..", "shared", "data", "pptx-corpus",
                      "features__steps__test_files__ph-inherit-props.pptx")


def parse_args(argv):
    opts = {"drive": os.path.join(ROOT, "build", "bench", "session_drive"), "deck": None,
            "seeds": [23, 41, 11], "kills": 20, "before": 0, "now": False, "delay": 2000,
            "max_ms": 400.0, "measure": 0, "verbose": False, "now_after": None}
    i = 0
    while i < len(argv):
        a = argv[i]
        if a == "--now":
            opts["now"] = True
        elif a == "-v":
            opts["verbose"] = True
        elif a in ("--drive", "--deck", "--seeds", "--kills", "--before", "--delay", "--max-ms", "--measure",
                   "--now-after") \
                and i + 1 < len(argv):
            i += 1
            v = argv[i]
            key = a[2:].replace("-", "_")
            if key == "seeds":
                opts[key] = [int(s) for s in v.split(",") if s]
            elif key in ("drive", "deck"):
                opts[key] = v
            elif key == "max_ms":
                opts[key] = float(v)
            else:
                opts[key] = int(v)
        else:
            sys.exit(__doc__)
        i += 1
    return opts


class Trial:
    """One run of the drive in fresh data folders, killed at a moment or not."""

    def __init__(self, opts, deck, seed):
        self.opts = opts
        self.dir = tempfile.mkdtemp(prefix="kill-trial-")
        self.file = os.path.join(self.dir, "deck.pptx")
        shutil.copyfile(deck, self.file)
        self.env = dict(os.environ)
        self.env.update({"XDG_DATA_HOME": os.path.join(self.dir, "xd"),
                         "XDG_CACHE_HOME": os.path.join(self.dir, "xc"),
                         "QT_QPA_PLATFORM": "offscreen"})
        self.env.pop("PELLAVO_SAVE_FAULT", None)
        self.seed = seed
        self.opened = self.edited = None
        self.record_ms = None    # the first record after the copy began, as the drive saw it
        self.killed_at = None    # ms after the copy began (before it: ms after the timer was due)
        self.copy_seen = False

    def run(self, kill_ms=None, before_ms=None):
        """kill_ms: after the "copying" line; before_ms: that many ms before the
        timer is due (the edit line plus the delay)."""
        args = [self.opts["drive"], "edit", "--seed", str(self.seed), "--delay", str(self.opts["delay"])]
        if self.opts["now"]:
            args.append("--now")
        elif self.opts["now_after"] is not None:
            args += ["--now-after", str(self.opts["now_after"])]
        child = subprocess.Popen(args + [self.file], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 env=self.env)
        fd = child.stdout.fileno()
        buffer = b""
        copy_at = edit_at = None
        deadline = time.monotonic() + 120
        while True:
            now = time.monotonic()
            if now > deadline:
                child.kill()
                break
            due = None
            if kill_ms is not None and copy_at is not None:
                due = copy_at + kill_ms / 1000.0
            elif before_ms is not None and edit_at is not None:
                # The timer runs from the edit, a little before its line: a
                # copy that begins first is killed at once.
                due = edit_at + (self.opts["delay"] - before_ms) / 1000.0
                if copy_at is not None:
                    due = min(due, copy_at)
            if due is not None and now >= due:
                child.send_signal(signal.SIGKILL)
                self.killed_at = (now - copy_at) * 1000.0 if copy_at is not None else \
                    (now - edit_at) * 1000.0 - self.opts["delay"]
                break
            wait = 0.0002 if due is not None else 0.5
            ready, _, _ = select.select([fd], [], [], wait)
            if not ready:
                if child.poll() is not None:
                    break
                continue
            chunk = os.read(fd, 65536)
            if not chunk:
                break
            buffer += chunk
            while b"\n" in buffer:
                raw, buffer = buffer.split(b"\n", 1)
                at = time.monotonic()
                parts = raw.decode().split()
                if not parts:
                    continue
                if parts[0] == "opened":
                    self.opened = parts[1]
                elif parts[0] == "edit":
                    self.edited = parts[2]
                    edit_at = at
                elif parts[0] == "copying" and copy_at is None:
                    copy_at = at
                    self.copy_seen = True
                elif parts[0] == "record" and self.record_ms is None:
                    self.record_ms = float(parts[1])
        child.wait()
        child.stdout.close()
        return self

    def recover(self):
        out = subprocess.run([self.opts["drive"], "recover", self.file], capture_output=True, env=self.env,
                             timeout=120).stdout.decode()
        recovered = file = leftovers = None
        for line in out.splitlines():
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "recovered":
                recovered = parts[1]
            elif parts[0] == "file":
                file = parts[1]
            elif parts[0] == "leftovers":
                leftovers = parts[1]
        self.kept = recovered is not None and recovered == self.edited
        self.broken = []
        if file != self.opened:
            self.broken.append("the deck file changed")
        if leftovers != "0":
            self.broken.append("%s left behind" % leftovers)
        if recovered is not None and recovered not in (self.edited, self.opened):
            self.broken.append("recovered another revision")
        shutil.rmtree(self.dir, ignore_errors=True)
        return self


def describe(values):
    if not values:
        return "none"
    v = sorted(values)
    q = lambda p: v[min(len(v) - 1, int(round(p * (len(v) - 1))))]
    return "n=%d min %.2f median %.2f p90 %.2f max %.2f ms" % (len(v), v[0], statistics.median(v), q(0.9), v[-1])


def main():
    opts = parse_args(sys.argv[1:])
    if not os.path.exists(opts["drive"]):
        sys.exit("no drive at %s (scripts/dev build session_drive)" % opts["drive"])
    scratch = None
    deck = opts["deck"]
    if deck is None:
        scratch = tempfile.mkdtemp(prefix="kill-trials-deck-")
        deck = os.path.join(scratch, "deck200.pptx")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "grow_pptx.py"), SOURCE, "200", deck],
                       check=True)
    road = "asked for at once" if opts["now"] else "started by its timer"
    if not opts["now"] and opts["now_after"] is not None:
        road = "asked for %d ms after the edit" % opts["now_after"]
    print("deck %s, copy %s, delay %d ms" % (os.path.basename(deck), road, opts["delay"]))
    windows = []
    broken = 0
    try:
        if opts["measure"]:
            for k in range(opts["measure"]):
                # Not killed: the session closes and its copy goes with it.
                t = Trial(opts, deck, 1000 + k).run().recover()
                if t.record_ms is not None:
                    windows.append(t.record_ms)
                else:
                    t.broken.append("no record seen")
                if t.broken:
                    broken += 1
                    print("broken run %d: %s" % (k, ", ".join(t.broken)))
            print("window from the copy's start to its record: %s" % describe(windows))
        for seed in opts["seeds"]:
            rng = random.Random(seed)
            kept = total = kept_before = total_before = 0
            lost = []
            for i in range(opts["kills"] + opts["before"]):
                t = Trial(opts, deck, seed * 1000 + i)
                if i < opts["before"]:
                    t.run(before_ms=rng.uniform(0, 200))
                else:
                    t.run(kill_ms=rng.uniform(0, opts["max_ms"]))
                t.recover()
                if t.killed_at is None:
                    t.broken.append("not killed")
                if t.record_ms is not None and (t.killed_at is None or t.record_ms <= t.killed_at):
                    windows.append(t.record_ms)
                if t.broken:
                    broken += 1
                    print("broken seed %d trial %d: %s" % (seed, i, ", ".join(t.broken)))
                before = t.killed_at is not None and not t.copy_seen
                if before:
                    total_before += 1
                    kept_before += t.kept
                else:
                    total += 1
                    kept += t.kept
                    if not t.kept and t.killed_at is not None:
                        lost.append(t.killed_at)
                if opts["verbose"]:
                    print("  seed %d trial %d: killed %s ms %s the copy began, record %s, %s" % (
                        seed, i, "%.1f" % abs(t.killed_at) if t.killed_at is not None else "-",
                        "before" if before else "after",
                        "%.2f ms" % t.record_ms if t.record_ms is not None else "not seen",
                        "kept" if t.kept else "lost"))
            line = "seed %d: kept %d/%d after the copy began" % (seed, kept, total)
            if total_before:
                line += ", kept %d/%d before" % (kept_before, total_before)
            if lost:
                line += "; lost at " + ", ".join("%.1f" % ms for ms in sorted(lost)) + " ms"
            print(line, flush=True)
        if opts["seeds"] and opts["kills"]:
            print("windows seen before a kill: %s" % describe(windows))
        print("broken trials: %d" % broken)
    finally:
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
