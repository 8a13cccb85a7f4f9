#!/usr/bin/env bash
# Checks the shared library's dynamic symbols: every defined one is a function the public headers
# declare with KAV_API, and every export the library's module lists is among them.
set -euo pipefail
lib=$1
headers=$2

declared=$(grep -h 'KAV_API' "$headers"/*.h | grep -v '#define' |
           sed -E 's/\(.*//; s/.*[ *]([A-Za-z_][A-Za-z0-9_]*)$/\1/' | sort -u)
defined=$(nm -D --defined-only "$lib" | awk '{print $3}' | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' | sort -u)

status=0
extra=$(comm -13 <(echo "$declared") <(echo "$defined"))
if [ -n "$extra" ]; then
  echo "exported but not declared in the public headers:"; echo "$extra"; status=1
fi
for name in WEP ___EXPORTEDSTUB TILEWINDOWS CENTERPOPUP STRETCHDIBBLT PALETTESIZE DIBNUMCOLORS DIBINFO \
            CREATEDIBPALETTE DIBFROMBITMAP COPYPALETTE LREAD LWRITE INPUTAFILE READBMP READTIF READWMF \
            READDIB READPCX GlobalAlloc GlobalLock GlobalUnlock GlobalFree _lopen _lread _lclose \
            KavSetPresenter KavLiveObjects KavFailCall; do
  if ! grep -qx "$name" <<<"$defined"; then echo "not exported: $name"; status=1; fi
done
[ $status -eq 0 ] && echo "$(wc -l <<<"$defined") exported symbols, all public"
exit $status
