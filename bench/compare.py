#!/usr/bin/env python3
"""Times `kavlib1 convert` against the programs people use instead, on the pictures kavlib1-bench
generates, in one run: each command N times, the median, and the ratio of each peer's median to
kavlib1's (above 1: kavlib1 is faster). Peers that are not installed are skipped with a line.

    bench/compare.py [--build build] [-n 7] [--only pcx8] [--callgrind]

--callgrind adds instruction counts (valgrind --tool=callgrind) of `kavlib1 info` (the import
alone) and of the netpbm decoder, once each: they do not depend on the machine's load."""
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


def which(program):
    return program if os.path.isabs(program) and os.access(program, os.X_OK) else shutil.which(program)


def netpbm_decoder(path):
    ext = os.path.splitext(path)[1].lower()
    return {".pcx": "pcxtoppm", ".bmp": "bmptoppm", ".tif": "tifftopnm"}.get(ext)


def commands(tool, path, out):
    """(name, shell command) of every converter that takes this file."""
    q = lambda s: "'" + s + "'"
    cmds = [
        ("kavlib1 png", f"{q(tool)} convert -q -f -j 1 {q(path)} -o {q(out + '.png')}"),
        ("kavlib1 bmp", f"{q(tool)} convert -q -f -j 1 {q(path)} -o {q(out + '.bmp')}"),
    ]
    if which(IM):
        cmds += [("IM png", f"{IM} {q(path)} {q(out + '-im.png')}"),
                 ("IM bmp", f"{IM} {q(path)} {q(out + '-im.bmp')}")]
    decoder = netpbm_decoder(path)
    if decoder and which(decoder) and which("pnmtopng"):
        cmds.append(("netpbm png", f"{decoder} {q(path)} 2>/dev/null | pnmtopng > {q(out + '-pbm.png')} 2>/dev/null"))
    if decoder and which(decoder) and which("ppmtobmp"):
        cmds.append(("netpbm bmp", f"{decoder} {q(path)} 2>/dev/null | ppmtobmp > {q(out + '-pbm.bmp')} 2>/dev/null"))
    if path.endswith(".tif") and which("tiffcp"):
        cmds.append(("tiffcp", f"tiffcp -c none {q(path)} {q(out + '-cp.tif')}"))
    return cmds


def median_ms(command, n):
    times = []
    for _ in range(n):
        start = time.perf_counter()
        done = subprocess.run(command, shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append((time.perf_counter() - start) * 1000)
        if done.returncode != 0:
            return None
    return statistics.median(times)


def instructions(command):
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    found = re.search(r"Collected : (\d+)", done.stderr)
    return int(found.group(1)) if found else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="the build folder (kavlib1 and kavlib1-bench)")
    parser.add_argument("-n", type=int, default=7, help="runs of each command")
    parser.add_argument("--only", default="", help="only the files whose name contains this")
    parser.add_argument("--callgrind", action="store_true", help="instruction counts too")
    args = parser.parse_args()

    tool = os.path.abspath(os.path.join(args.build, "kavlib1"))
    bench = os.path.abspath(os.path.join(args.build, "kavlib1-bench"))
    for program in (tool, bench):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build first")
    for peer in (IM, "pcxtoppm", "bmptoppm", "tifftopnm", "pnmtopng", "ppmtobmp", "tiffcp"):
        if not which(peer):
            print(f"# {peer} is not installed: its column is skipped")

    with tempfile.TemporaryDirectory(prefix="kavlib1-compare-") as work:
        listing = subprocess.run([bench, f"--kav-write-files={work}"], check=True, capture_output=True, text=True)
        files = [line.split("\t")[1] for line in listing.stdout.splitlines()
                 if line.split("\t")[1].endswith((".pcx", ".bmp", ".tif")) and args.only in line]
        out = os.path.join(work, "out")
        os.makedirs(out)
        rows, names = [], []
        for path in files:
            stem = os.path.join(out, os.path.splitext(os.path.basename(path))[0])
            medians = {}
            for name, command in commands(tool, path, stem):
                medians[name] = median_ms(command, args.n)
                if name not in names:
                    names.append(name)
            rows.append((os.path.basename(path), os.path.getsize(path), medians))

        print(f"\nmedians of {args.n} runs, ms (ratio: the command's median / kavlib1's to the same format)")
        header = f"{'file':28} {'KB':>6} " + " ".join(f"{n:>11}" for n in names)
        print(header)
        for file, size, medians in rows:
            cells = []
            for name in names:
                ms = medians.get(name)
                cells.append(f"{'-' if ms is None else f'{ms:.1f}':>11}")
            print(f"{file:28} {size // 1024:>6} " + " ".join(cells))
        print("\nratios to kavlib1 (above 1: kavlib1 is faster)")
        peers = [n for n in names if not n.startswith("kavlib1")]
        print(f"{'file':28} " + " ".join(f"{n:>11}" for n in peers))
        for file, size, medians in rows:
            cells = []
            for name in peers:
                base = medians.get("kavlib1 bmp" if name.endswith("bmp") or name == "tiffcp" else "kavlib1 png")
                ms = medians.get(name)
                cells.append(f"{'-' if ms is None or not base else f'{ms / base:.2f}':>11}")
            print(f"{file:28} " + " ".join(cells))

        if args.callgrind and which("valgrind"):
            print("\ninstructions (callgrind): kavlib1 info (the import) and the netpbm decoder to /dev/null")
            print(f"{'file':28} {'kavlib1':>14} {'netpbm':>14} {'ratio':>7}")
            for path in files:
                ours = instructions([tool, "info", path])
                decoder = netpbm_decoder(path)
                theirs = instructions([decoder, path]) if decoder and which(decoder) else None
                ratio = f"{theirs / ours:.2f}" if ours and theirs else "-"
                print(f"{os.path.basename(path):28} {ours or '-':>14} {theirs or '-':>14} {ratio:>7}")


if __name__ == "__main__":
    main()
