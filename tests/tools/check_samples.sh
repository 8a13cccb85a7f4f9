#!/usr/bin/env bash
# The shipped samples are what the generator writes: made again, they match byte for byte.
set -euo pipefail
generator=$1
samples=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$generator" "$tmp" >/dev/null
diff -r "$tmp" "$samples"
echo "$(ls "$tmp" | wc -l) samples, all as the generator writes them"
