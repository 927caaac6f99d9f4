#!/usr/bin/env python3
"""save_digests.py SAVE_DECKS OUTDIR DECK...

Saves every DECK with the save_decks driver at SAVE_DECKS, generated and
patched, with each edit it offers that needs no library (none, move, text,
delete-slide, format), into OUTDIR/<mode>-<edit>/ (OUTDIR new or empty), and prints one line per file
written: its path under OUTDIR and the SHA-256 of its bytes with the date and
time of every entry blanked (a save in place stamps the entries it writes with
the time of the save; nothing else may differ between two runs). Two builds
compared on the same decks:

    tools/save_digests.py OLD/bench/save_decks /tmp/old DECKS > old.txt
    tools/save_digests.py NEW/bench/save_decks /tmp/new DECKS > new.txt
    diff old.txt new.txt
"""
import hashlib
import os
import subprocess
import sys
import zipfile

EDITS = ("none", "move", "text", "delete-slide", "format")
CENTRAL = b"PK\x01\x02"


def timeless_digest(path):
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as archive:
        entries = archive.infolist()
        for info in entries:
            at = info.header_offset
            data[at + 10:at + 14] = b"\0\0\0\0"  # local header: time, date
    # The central records follow the last entry's data.
    last = max(info.header_offset for info in entries) if entries else 0
    at = data.find(CENTRAL, last)
    while at >= 0:
        data[at + 12:at + 16] = b"\0\0\0\0"  # central record: time, date
        name_length, extra_length, comment_length = (int.from_bytes(data[at + k:at + k + 2], "little")
                                                     for k in (28, 30, 32))
        at = data.find(CENTRAL, at + 46 + name_length + extra_length + comment_length)
    return hashlib.sha256(bytes(data)).hexdigest()


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    driver, out, decks = sys.argv[1], sys.argv[2], sys.argv[3:]
    if os.path.exists(out) and os.listdir(out):
        sys.exit("save_digests: " + out + " is not empty")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for mode in ("generate", "patch"):
        for edit in EDITS:
            folder = os.path.join(out, mode + "-" + edit)
            os.makedirs(folder, exist_ok=True)
            # A deck the edit does not fit is reported as an error line and writes nothing new.
            subprocess.run([driver, "--mode", mode, "--edit", edit, folder] + decks, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    for folder, _, files in sorted(os.walk(out)):
        for name in sorted(files):
            path = os.path.join(folder, name)
            if zipfile.is_zipfile(path):
                print(os.path.relpath(path, out), timeless_digest(path))


if __name__ == "__main__":
    main()
