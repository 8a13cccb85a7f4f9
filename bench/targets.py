#!/usr/bin/env python3
"""Measures kavlib1 against the speed targets of the README's Benchmarks section, side by side in one
run, on 2000 x 2000 pictures that it makes with netpbm's tools (and libtiff's through pnmtotiff):

    bench/targets.py [--build build] [-n 9] [--only NAME] [--callgrind] [--baseline OTHER/kavlib1]

- start-up: `kavlib1 convert` of a 16 x 16 PCX against `pcxtoppm`'s whole process;
- whole process: `kavlib1 convert F -o out.bmp` against netpbm's decoder alone (to /dev/null);
- PNG: `kavlib1 convert F -o out.png` at each --png-level against `pnmtopng` (from a PNM file, so
  without a decoder) and ImageMagick, time and size;
- memory: the peak resident size of `kavlib1 convert` of the largest picture to BMP and to PNG,
  beside the size of its packed DIB.

Each command runs n times (those of one row in turn); the table shows the median of its CPU time (user + system, from wait4:
on a shared machine far steadier than the wall clock) and of its wall time. --callgrind adds
instruction counts of the start-up commands (valgrind), which do not depend on the machine's load.
--baseline runs another build of the tool (an older checkout, say) in the same run."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

IM = "/usr/bin/convert-im6.q16"


def run(command, stdout=subprocess.DEVNULL):
    """Wall seconds, CPU seconds and peak resident KiB of one run of a shell command."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, shell=True, stdout=stdout, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise RuntimeError(f"failed ({proc.returncode}): {command}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def measure(command, n):
    """Medians of n runs: CPU ms, wall ms, peak resident KiB."""
    runs = [run(command) for _ in range(n)]
    return (statistics.median(r[1] for r in runs) * 1000, statistics.median(r[0] for r in runs) * 1000,
            max(r[2] for r in runs))


def measure_alternately(commands, n):
    """measure() of each command, their runs taken in turn, so that a change in the machine's load
    falls on all of them alike."""
    runs = {c: [] for c in commands}
    for _ in range(n):
        for c in commands:
            runs[c].append(run(c))
    return [(statistics.median(r[1] for r in runs[c]) * 1000, statistics.median(r[0] for r in runs[c]) * 1000,
             max(r[2] for r in runs[c])) for c in commands]


def instructions(command):
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", done.stderr)
    return int(found.group(1)) if found else None


def sh(command):
    subprocess.run(command, shell=True, check=True, stderr=subprocess.DEVNULL)


def make_pictures(work):
    """The pictures, by name: (path, netpbm decoder, PNM of the same pixels or None)."""
    q = lambda name: os.path.join(work, name)
    # A photo-like picture: three ramps as the channels, each with a little noise.
    sh(f"pgmnoise -randomseed=1 2000 2000 | pamfunc -multiplier=0.06 > {q('noise.pgm')}")
    for channel, ramp in (("r", "-lr"), ("g", "-tb"), ("b", "-ellipse")):
        sh(f"pgmramp {ramp} 2000 2000 > {q(channel + '.pgm')}")
        sh(f"pamarith -add {q(channel + '.pgm')} {q('noise.pgm')} > {q(channel + 'n.pgm')}")
    sh(f"rgb3toppm {q('rn.pgm')} {q('gn.pgm')} {q('bn.pgm')} > {q('photo.ppm')}")
    sh(f"ppmtopgm {q('photo.ppm')} > {q('grey.pgm')}")
    sh(f"pamditherbw -threshold {q('grey.pgm')} | pamtopnm > {q('bilevel.pbm')}")
    sh(f"pnmdepth 5 {q('photo.ppm')} > {q('colours216.ppm')}")  # 216 colours: a palette picture
    sh(f"pnmdepth 1 {q('photo.ppm')} > {q('colours8.ppm')}")  # 8 colours
    sh(f"pamcut -width 1400 -height 1400 {q('photo.ppm')} > {q('photo1400.ppm')}")
    made = {
        "pcx 1-bit": ("pcx1.pcx", "ppmtopcx", "bilevel.pbm", "pcxtoppm"),
        "pcx 4 planes": ("pcx4planes.pcx", "ppmtopcx -planes=4", "colours8.ppm", "pcxtoppm"),
        "pcx 4-bit packed": ("pcx4packed.pcx", "ppmtopcx -packed", "colours8.ppm", "pcxtoppm"),
        "pcx 8-bit": ("pcx8.pcx", "ppmtopcx -8bit", "colours216.ppm", "pcxtoppm"),
        "bmp 8-bit": ("bmp8.bmp", "ppmtobmp -bpp=8", "colours216.ppm", "bmptopnm"),
        "bmp OS/2 8-bit": ("os2bmp8.bmp", "ppmtobmp -os2 -bpp=8", "colours216.ppm", "bmptopnm"),
        "bmp 24-bit": ("bmp24.bmp", "ppmtobmp -bpp=24", "photo.ppm", "bmptopnm"),
        "tiff palette LZW": ("tifpal.tif", "pnmtotiff -lzw", "colours216.ppm", "tifftopnm"),
        "tiff grey LZW": ("tifgrey.tif", "pnmtotiff -lzw", "grey.pgm", "tifftopnm"),
        "tiff RGB LZW 1400": ("tifrgb.tif", "pnmtotiff -lzw -truecolor", "photo1400.ppm", "tifftopnm"),
        "tiff G3": ("tifg3.tif", "pnmtotiff -g3", "bilevel.pbm", "tifftopnm"),
    }
    pictures = {}
    for name, (file, writer, source, decoder) in made.items():
        sh(f"{writer} {q(source)} > {q(file)}")
        pictures[name] = (q(file), decoder, q(source))
    sh(f"pamcut -width 16 -height 16 {q('colours216.ppm')} | ppmtopcx -8bit > {q('tiny.pcx')}")
    pictures["pcx 16 x 16"] = (q("tiny.pcx"), "pcxtoppm", None)
    return pictures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the build folder that holds kavlib1")
    parser.add_argument("-n", type=int, default=9, help="runs of each command")
    parser.add_argument("--only", default="", help="only the rows whose name contains this")
    parser.add_argument("--callgrind", action="store_true", help="instruction counts of the start-up")
    parser.add_argument("--baseline", default="", help="another kavlib1 to time beside this one")
    args = parser.parse_args()

    tool = os.path.abspath(os.path.join(args.build, "kavlib1"))
    if not os.access(tool, os.X_OK):
        sys.exit(f"{tool} is missing: build first")
    for peer in ("pgmnoise", "ppmtopcx", "pnmtotiff", "pnmtopng", "pcxtoppm", "bmptopnm", "tifftopnm"):
        if not shutil.which(peer):
            sys.exit(f"{peer} is missing: install netpbm and libtiff-tools (packages/test.txt)")
    tools = [("kavlib1", tool)] + ([("baseline", os.path.abspath(args.baseline))] if args.baseline else [])
    n = args.n

    with tempfile.TemporaryDirectory(prefix="kavlib1-targets-") as work:
        pictures = make_pictures(work)
        out = os.path.join(work, "out")

        print(f"\nwhole process, CPU ms (wall ms), medians of {n}: kavlib1 convert F -o out.bmp against the "
              "netpbm decoder alone to /dev/null; ratio = decoder / kavlib1 (above 1: kavlib1 is faster)")
        print(f"{'file':20} {'KB':>6} " + " ".join(f"{name:>17}" for name, _ in tools) +
              f" {'netpbm decoder':>17} {'ratio':>6}")
        for name, (path, decoder, _) in pictures.items():
            if args.only not in name:
                continue
            commands = [f"'{binary}' convert -q -f -j 1 '{path}' -o '{out}.bmp'" for _, binary in tools]
            *ours, (cpu, wall, _) = measure_alternately(commands + [f"{decoder} '{path}' > /dev/null"], n)
            first = ours[0][0]
            cells = [f"{c:8.1f} ({w:6.1f})" for c, w, _ in ours]
            print(f"{name:20} {os.path.getsize(path) // 1024:>6} " + " ".join(f"{c:>17}" for c in cells) +
                  f" {f'{cpu:8.1f} ({wall:6.1f})':>17} {cpu / first:6.2f}")

        if args.callgrind and shutil.which("valgrind"):
            tiny = pictures["pcx 16 x 16"][0]
            print("\nstart-up, instructions (callgrind)")
            for name, binary in tools:
                print(f"{name + ' --version':28} {instructions([binary, '--version']) or '-':>12}")
                print(f"{name + ' convert 16 x 16 PCX':28} "
                      f"{instructions([binary, 'convert', '-q', '-f', '-j', '1', tiny, '-o', out + '.bmp']) or '-':>12}")
            print(f"{'pcxtoppm 16 x 16 PCX':28} {instructions(['pcxtoppm', tiny]) or '-':>12}")

        print(f"\nPNG, CPU ms (wall ms) and KB: kavlib1 convert -o out.png at each level against pnmtopng "
              "(from a PNM) and ImageMagick; speed = the faster peer's CPU / kavlib1's, size = kavlib1's / "
              "the smaller peer's")
        print(f"{'file':16} {'command':28} {'CPU ms':>9} {'wall ms':>9} {'KB':>7} {'speed':>6} {'size':>6}")
        for name in ("bmp 24-bit", "bmp 8-bit"):
            if args.only not in name:
                continue
            path, _, pnm = pictures[name]
            peers = [("pnmtopng", f"pnmtopng '{pnm}' > '{out}-pbm.png'", f"{out}-pbm.png")]
            if os.access(IM, os.X_OK):
                peers.append(("ImageMagick", f"{IM} '{path}' '{out}-im.png'", f"{out}-im.png"))
            rows = []
            for peer, command, file in peers:
                cpu, wall, _ = measure(command, max(3, n // 3))
                rows.append((peer, cpu, wall, os.path.getsize(file)))
            best_cpu = min(r[1] for r in rows)
            best_size = min(r[3] for r in rows)
            for label, binary in tools:
                for level in ("fastest", "default", "smallest"):
                    level_arg = "" if label == "baseline" else f"--png-level {level}"
                    if label == "baseline" and level != "default":
                        continue
                    cpu, wall, _ = measure(f"'{binary}' convert -q -f -j 1 {level_arg} '{path}' -o '{out}.png'", n)
                    rows.append((f"{label} {level}", cpu, wall, os.path.getsize(out + ".png")))
            for command, cpu, wall, size in rows:
                print(f"{name:16} {command:28} {cpu:9.1f} {wall:9.1f} {size // 1024:>7} "
                      f"{best_cpu / cpu:6.2f} {size / best_size:6.3f}")

        print("\nmemory: peak resident KiB of one conversion, and the packed DIB it holds")
        path = pictures["bmp 24-bit"][0]
        dib = os.path.getsize(path) - 14
        for label, binary in tools:
            for ext in ("bmp", "png"):
                _, _, rss = run(f"'{binary}' convert -q -f -j 1 '{path}' -o '{out}.{ext}'")
                print(f"{label + ' bmp 24-bit to ' + ext:32} {rss:>8} KiB  (DIB {dib // 1024} KiB, "
                      f"excess {rss - dib // 1024} KiB)")


if __name__ == "__main__":
    main()
