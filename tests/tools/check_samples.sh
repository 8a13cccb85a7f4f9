#!/usr/bin/env bash
# The shipped samples are what the generator writes: made again, they match byte for byte, and every
# sample the repository holds is one the generator makes. Files a user wrote into samples/ (pictures
# converted beside their inputs, say) are not samples and are left out of the comparison.
set -euo pipefail
generator=$1
samples=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$generator" "$tmp" >/dev/null
status=0
for made in "$tmp"/*; do
  name=$(basename "$made")
  if ! cmp -s "$made" "$samples/$name"; then echo "samples/$name differs from what the generator writes"; status=1; fi
done
if git -C "$samples" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r name; do
    [ -e "$tmp/$name" ] || { echo "samples/$name is not made by the generator"; status=1; }
  done < <(git -C "$samples" ls-files .)
fi
[ $status -eq 0 ] && echo "$(ls "$tmp" | wc -l) samples, all as the generator writes them"
exit $status
