#!/usr/bin/env bash
# Writes the fuzz seeds that samples/ lacks, from the samples, with libtiff's tiffcp and ImageMagick:
# TIFF files in the compressions and layouts the samples do not show (LZW with differencing, CCITT
# G3 2-D and G4, Deflate, big-endian, tiles, separate planes, an alpha sample).
#   fuzz/seeds/make_seeds.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
s=$root/samples
t=$root/fuzz/seeds/import_tif
mkdir -p "$t"
tiffcp -c lzw:2 "$s/tif-rgb24.tif" "$t/rgb24-lzw-predictor.tif"
tiffcp -c g4 "$s/tif-bilevel-packbits.tif" "$t/bilevel-g4.tif"
tiffcp -c g3:2d "$s/tif-bilevel-packbits.tif" "$t/bilevel-g3-2d.tif"
tiffcp -c zip "$s/tif-palette8.tif" "$t/palette8-deflate.tif"
tiffcp -B -c lzw "$s/tif-grey8.tif" "$t/grey8-big-endian-lzw.tif"
tiffcp -t -w 16 -l 16 "$s/tif-grey8.tif" "$t/grey8-tiled.tif"
tiffcp -p separate "$s/tif-rgb24.tif" "$t/rgb24-separate-planes.tif"
/usr/bin/convert-im6.q16 "$s/tif-rgb24.tif" -alpha set -define tiff:alpha=unassociated -compress none \
  "$t/rgba32.tif"
