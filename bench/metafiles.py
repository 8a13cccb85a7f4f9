#!/usr/bin/env python3
"""Draws metafiles at 1000 pixels wide with kavlib1 and with LibreOffice, side by side in one run, and
prints the ratio of their whole-process times:

    bench/metafiles.py [--build build] [-n 10] [--baseline OTHER/kavlib1] [FILE.wmf ...]

Without files it takes six drawings of ../shared/corpus/wmf/ (shapes, bitmaps, text and symbol
fonts). Each file is copied to a folder of its own first, so nothing is written beside the input.
The height keeps the picture's natural aspect (`kavlib1 render` at its natural size). The runs are
interleaved (LibreOffice's, then ours and the baseline's, which take turns at following
LibreOffice's, an even number of runs each), and the table shows medians of the
wall time, which is what a user waits for, and of the CPU time (user + system from wait4, children
included). LibreOffice runs with a user profile of its own, made by a first untimed conversion."""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_FILES = ["im-clock", "im-wizard", "libwmf-cell", "libwmf-Eg", "libwmf-test", "wmf2svg-symbol-font-tables"]


def run(argv):
    """Wall and CPU seconds of one run."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("failed: " + " ".join(argv))
    return wall, usage.ru_utime + usage.ru_stime


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    ap.add_argument("-n", type=int, default=10)
    ap.add_argument("--baseline", help="another build's kavlib1, run in the same run")
    ap.add_argument("--width", type=int, default=1000)
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    if args.baseline and args.n % 2:
        # Each build follows LibreOffice's run equally often: with an odd count one would do so
        # once more, and its median could be one of those slower runs.
        args.n += 1

    tool = os.path.abspath(os.path.join(args.build, "kavlib1"))
    office = shutil.which("libreoffice") or shutil.which("soffice")
    if not office:
        print("libreoffice is not installed: nothing to compare against")
        return 0
    files = args.files or [os.path.join(HERE, "..", "..", "shared", "corpus", "wmf", n + ".wmf") for n in DEFAULT_FILES]
    files = [f for f in files if os.path.exists(f)]
    if not files:
        print("no metafiles found (../shared/corpus is absent)")
        return 0

    work = tempfile.mkdtemp(prefix="kavlib1-metafiles-")
    profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
    print(f"| file | size | kavlib1 wall / CPU ms |{' baseline wall ms |' if args.baseline else ''}"
          " LibreOffice wall / CPU ms | ratio |")
    print(f"|---|---|---:|{'---:|' if args.baseline else ''}---:|---:|")
    try:
        for path in files:
            name = os.path.splitext(os.path.basename(path))[0]
            folder = os.path.join(work, name)
            os.makedirs(folder)
            wmf = os.path.join(folder, name + ".wmf")
            shutil.copyfile(path, wmf)
            natural = os.path.join(folder, "natural.png")
            subprocess.run([tool, "render", wmf, natural, "--force"], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            w, h = png_size(natural)
            height = max(1, round(args.width * h / w))
            size = f"{args.width}x{height}"
            ours = [tool, "render", wmf, os.path.join(folder, "ours.png"), "--size", size, "--force"]
            base = [args.baseline, "render", wmf, os.path.join(folder, "base.png"), "--size", size, "--force"] if args.baseline else None
            export = ('png:draw_png_Export:{"PixelWidth":{"type":"long","value":"%d"},'
                      '"PixelHeight":{"type":"long","value":"%d"}}' % (args.width, height))
            lo = [office, profile, "--headless", "--convert-to", export, "--outdir", os.path.join(folder, "lo"), wmf]
            run(lo)  # makes the profile and warms the caches
            timed = {"ours": [], "base": [], "lo": []}
            # A process started right after LibreOffice's pays for what its exit left behind (cold
            # caches, memory the kernel has to find again): ours and the baseline take turns at it.
            ours_first = [("lo", lo), ("ours", ours)] + ([("base", base)] if base else [])
            base_first = [("lo", lo)] + ([("base", base)] if base else []) + [("ours", ours)]
            for i in range(args.n):
                for key, argv in ours_first if i % 2 == 0 else base_first:
                    timed[key].append(run(argv))
            med = {k: (statistics.median(r[0] for r in v) * 1000, statistics.median(r[1] for r in v) * 1000)
                   for k, v in timed.items() if v}
            cells = f"| {name} | {size} | {med['ours'][0]:.1f} / {med['ours'][1]:.1f} |"
            if base:
                cells += f" {med['base'][0]:.1f} |"
            cells += f" {med['lo'][0]:.0f} / {med['lo'][1]:.0f} | 1/{med['lo'][0] / med['ours'][0]:.0f} |"
            print(cells, flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
