#!/usr/bin/env python3
"""Sets Tonquill's PDF pages beside MuseScore 3's for the same MIDI files.

Each song (a few openmsx songs, abc2midi's MIDI of a few abcmidi examples and
a few songs of Freedoom's WADs) is imported into Tonquill and every page exported as one PDF through the
program's own export (bench_pdf_song --export: the import on the main window,
then Save as Image with a .pdf name), and printed by mscore3 from the same
MIDI file. For each: the pages (pdfinfo), the bytes a page, and the time of
the export a page.

Times are of the export alone, the import and the start of the program left
out, each the fastest of several runs: Tonquill's in its process; MuseScore's
as the difference between a job that writes the PDF once and one that writes
it 1 + EXTRA times, divided by EXTRA.

Goal: a page no slower than MuseScore's and no more than 1.5 x its bytes.

MuseScore 3 (Debian's musescore3) is a peer only this script needs: it is
installed through scripts/setup.sh's tq_install_peer_packages when missing,
never for the tests.

With --before BIN_DIR (a bench_pdf_song built from an earlier commit) each
song is exported by that one too, in the same run, and its bytes and time a
page are set beside the others (columns "was").

usage: compare_pdf_peer.py [--bin BIN_DIR] [--before BIN_DIR] [--runs N] [--keep DIR]
"""
import argparse
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OPENMSX = "/usr/share/games/openttd/baseset/openmsx"
ABC_EXAMPLES = "/usr/share/doc/abcmidi/examples"
SONGS = ["5432gone_redfarn.mid", "the_fast_route.mid", "harp_harmony.mid", "wood_whistles.mid"]
ABC_SONGS = ["coleraine.abc", "araber.abc", "dergasn.abc"]
FREEDOOM = "/usr/share/games/doom"
FREEDOOM_SONGS = [("freedoom1.wad", "D_VICTOR"), ("freedoom1.wad", "D_E1M8"), ("freedoom1.wad", "D_E1M1")]
EXTRA = 5
SIZE_GOAL = 1.5
TIME_GOAL = 1.0


def install_peer():
    if shutil.which("mscore3"):
        return
    subprocess.run(["bash", "-c", f'. "{ROOT}/scripts/setup.sh" && tq_install_peer_packages'], check=True)
    if not shutil.which("mscore3"):
        raise SystemExit("mscore3 could not be installed")


def pdf_pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else 0


def abc_midis(work):
    """abc2midi's MIDI of the chosen examples: the first tune of each."""
    folder = os.path.join(work, "abc")
    os.makedirs(folder, exist_ok=True)
    found = []
    for name in ABC_SONGS:
        src = os.path.join(ABC_EXAMPLES, name)
        if not os.path.exists(src):
            continue
        shutil.copy(src, folder)
        subprocess.run(["abc2midi", name], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        made = sorted(glob.glob(os.path.join(folder, name[:-4] + "*.mid")))
        if made:
            found.append(made[0])
    return found


def freedoom_midis(work):
    """The chosen MIDI lumps of Freedoom's WADs, each written to a file."""
    folder = os.path.join(work, "freedoom")
    os.makedirs(folder, exist_ok=True)
    found = []
    for wad, lump in FREEDOOM_SONGS:
        path = os.path.join(FREEDOOM, wad)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        # A 12-byte header (kind, lump count, directory offset), then the
        # directory: 16 bytes a lump (offset, size, name padded with NULs).
        count, directory = struct.unpack_from("<II", data, 4)
        for i in range(count):
            offset, size = struct.unpack_from("<II", data, directory + 16 * i)
            name = data[directory + 16 * i + 8:directory + 16 * i + 16].split(b"\0")[0].decode("latin-1")
            if name == lump and data[offset:offset + 4] == b"MThd":
                out = os.path.join(folder, f"{wad[:-4]}_{lump}.mid")
                with open(out, "wb") as f:
                    f.write(data[offset:offset + size])
                found.append(out)
                break
    return found


def tonquill(bin_dir, midi, pdf, runs):
    out = subprocess.run([os.path.join(bin_dir, "bench_pdf_song"), "--export", midi, pdf, str(runs)],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    m = re.search(r"pages (\d+) bytes (\d+) ms ([0-9.]+)", out.stdout)
    if out.returncode != 0 or not m:
        return None
    return {"pages": pdf_pages(pdf), "bytes": int(m.group(2)), "ms": float(m.group(3))}


def mscore_job(work, midi, outs):
    job = os.path.join(work, "job.json")
    with open(job, "w") as f:
        json.dump([{"in": midi, "out": outs}], f)
    start = time.perf_counter()
    done = subprocess.run(["mscore3", "-j", job], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    seconds = time.perf_counter() - start
    return seconds if done.returncode == 0 else None


def musescore(work, midi, pdf, runs):
    more = [os.path.join(work, f"extra{i}.pdf") for i in range(EXTRA)]
    once, many = [], []
    for _ in range(runs):
        once.append(mscore_job(work, midi, [pdf]))
        many.append(mscore_job(work, midi, [pdf] + more))
    if None in once or None in many or not os.path.exists(pdf):
        return None
    ms = max(0.0, (min(many) - min(once)) * 1000.0 / EXTRA)
    return {"pages": pdf_pages(pdf), "bytes": os.path.getsize(pdf), "ms": ms}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", default=os.path.join(ROOT, "build-test", "bin"))
    ap.add_argument("--before", help="the bin folder of an earlier build, set beside")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--keep", help="a folder to keep the PDF files in")
    args = ap.parse_args()
    if not os.path.exists(os.path.join(args.bin, "bench_pdf_song")):
        raise SystemExit(f"no bench_pdf_song in {args.bin}: build the target bench_pdf_song first")
    install_peer()
    work = tempfile.mkdtemp(prefix="tq_pdf_peer_")
    keep = args.keep or work
    os.makedirs(keep, exist_ok=True)
    songs = [os.path.join(OPENMSX, s) for s in SONGS if os.path.exists(os.path.join(OPENMSX, s))]
    songs += abc_midis(work)
    songs += freedoom_midis(work)
    if not songs:
        raise SystemExit("no songs: install openttd-openmsx, abcmidi and freedoom (scripts/setup.sh)")

    was = args.before is not None
    wide = f" {'was':>8}" if was else ""
    wideMs = f" {'was':>6}" if was else ""
    print(f"{'song':<24} {'pages':>9} {'KB a page':>17}{wide} {'x':>5} {'ms a page':>13}{wideMs} {'x':>5}")
    print(f"{'':<24} {'TQ':>4} {'MS':>4} {'TQ':>8} {'MS':>8}{wide} {'':>5} {'TQ':>6} {'MS':>6}{wideMs}")
    totals = {"tq": [0, 0, 0.0], "ms": [0, 0, 0.0], "was": [0, 0, 0.0]}
    failed = False
    for midi in songs:
        name = os.path.splitext(os.path.basename(midi))[0]
        before = None
        if was:
            before = tonquill(args.before, midi, os.path.join(keep, name + ".before.pdf"), args.runs)
        tq = tonquill(args.bin, midi, os.path.join(keep, name + ".tonquill.pdf"), args.runs)
        ms = musescore(work, midi, os.path.join(keep, name + ".musescore.pdf"), args.runs)
        if not tq or not ms or not tq["pages"] or not ms["pages"] or (was and not before):
            print(f"{name:<24} {'failed: ' + ('Tonquill' if not tq or (was and not before) else 'MuseScore')}")
            failed = True
            continue
        for key, r in (("tq", tq), ("ms", ms), ("was", before)):
            if r:
                totals[key][0] += r["pages"]
                totals[key][1] += r["bytes"]
                totals[key][2] += r["ms"]
        kb = [r["bytes"] / 1024.0 / r["pages"] for r in (tq, ms)]
        t = [r["ms"] / r["pages"] for r in (tq, ms)]
        kbWas = f" {before['bytes'] / 1024.0 / before['pages']:>8.1f}" if was else ""
        tWas = f" {before['ms'] / before['pages']:>6.2f}" if was else ""
        print(f"{name:<24} {tq['pages']:>4} {ms['pages']:>4} {kb[0]:>8.1f} {kb[1]:>8.1f}{kbWas} {kb[0] / kb[1]:>5.2f} "
              f"{t[0]:>6.2f} {t[1]:>6.2f}{tWas} {t[0] / t[1] if t[1] > 0 else float('inf'):>5.2f}")
    if totals["tq"][0] and totals["ms"][0]:
        kb = [totals[k][1] / 1024.0 / totals[k][0] for k in ("tq", "ms")]
        t = [totals[k][2] / totals[k][0] for k in ("tq", "ms")]
        size, speed = kb[0] / kb[1], t[0] / t[1] if t[1] > 0 else float("inf")
        kbWas = f" {totals['was'][1] / 1024.0 / totals['was'][0]:>8.1f}" if was and totals["was"][0] else ""
        tWas = f" {totals['was'][2] / totals['was'][0]:>6.2f}" if was and totals["was"][0] else ""
        print(f"{'all':<24} {totals['tq'][0]:>4} {totals['ms'][0]:>4} {kb[0]:>8.1f} {kb[1]:>8.1f}{kbWas} {size:>5.2f} "
              f"{t[0]:>6.2f} {t[1]:>6.2f}{tWas} {speed:>5.2f}")
        print(f"goal: bytes a page <= {SIZE_GOAL} x MuseScore's: {'met' if size <= SIZE_GOAL else 'NOT met'}; "
              f"time a page <= {TIME_GOAL} x MuseScore's: {'met' if speed <= TIME_GOAL else 'NOT met'}")
    if args.keep:
        print(f"PDF files in {keep}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
