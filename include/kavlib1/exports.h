/* kavlib1: the library's exported functions, by ordinal, with C linkage.
 *
 * The library serves one call at a time and is not thread-safe; batch work runs in several
 * processes. Every handle an export returns belongs to the caller, who frees it (GlobalFree,
 * DeleteObject, DeleteMetaFile). The readers show their failures in message boxes before they
 * return (see host.h for how a host receives them). */
#ifndef KAVLIB1_EXPORTS_H
#define KAVLIB1_EXPORTS_H

#include "kavlib1/wintypes.h"

KAV_BEGIN_DECLS

/* 1: the exit procedure; returns 1 whatever the exit code. */
KAV_API int16_t WEP(int16_t exit_code);
/* 2: does nothing; returns 0. */
KAV_API int16_t ___EXPORTEDSTUB(void);

/* 4: arranges up to four windows of the level of `hwnd` (mode 0 stacked, 1 side by side, any other
 * value cascade). */
KAV_API void TILEWINDOWS(HWND hwnd, int16_t mode);
/* 5: centres a pop-up window over its parent or the screen; returns 1. */
KAV_API int16_t CENTERPOPUP(HWND hwnd, WORD unused);

/* 6: draws a packed DIB (or, with `dib` 0, fills the rectangle with `rop`); returns the scan lines
 * drawn, the fill's BOOL, or 0. */
KAV_API int16_t STRETCHDIBBLT(HDC dc, int16_t x, int16_t y, int16_t width, int16_t height, HGLOBAL dib,
                              int16_t src_x, int16_t src_y, int16_t src_width, int16_t src_height, DWORD rop);

/* 7, 8: the colour table of a DIB header of either kind: its size in bytes, its entry count. */
KAV_API WORD PALETTESIZE(LPCVOID header);
KAV_API WORD DIBNUMCOLORS(LPCVOID header);
/* 9: copies the first 40 bytes of a packed DIB into `info`, completing biSizeImage and biClrUsed. */
KAV_API BOOL DIBINFO(HGLOBAL dib, BITMAPINFOHEADER* info);

/* 10: a logical palette from a packed DIB's colour table (a fixed one for 24-bit DIBs), or 0. */
KAV_API HPALETTE CREATEDIBPALETTE(HGLOBAL dib);
/* 11: a new packed DIB from a device-dependent bitmap, or 0. */
KAV_API HGLOBAL DIBFROMBITMAP(HBITMAP bitmap, DWORD compression, WORD bits, HPALETTE palette);
/* 12: a copy of a palette, or 0. */
KAV_API HPALETTE COPYPALETTE(HPALETTE palette);

/* 20, 21: read or write `count` bytes in pieces; the count, or 0 as soon as one piece falls short. */
KAV_API DWORD LREAD(HFILE file, LPVOID buffer, DWORD count);
KAV_API DWORD LWRITE(HFILE file, LPCVOID data, DWORD count);

/* 22: imports a file by its extension; sets *kind to the clipboard format of what it returns. */
KAV_API HANDLE INPUTAFILE(HWND hwnd, WORD* kind, LPCSTR path, LPCSTR name, LPCSTR extension,
                          HPALETTE* palette);

/* 23-27: the readers. Each returns 1 with the result stored through `result`, or 0. */
KAV_API BOOL READBMP(HWND hwnd, LPCSTR path, LPCSTR name, HGLOBAL* result);
KAV_API BOOL READTIF(HWND hwnd, LPCSTR path, LPCSTR name, HGLOBAL* result);
KAV_API BOOL READWMF(HWND hwnd, LPCSTR path, LPCSTR name, HGLOBAL* result);
KAV_API BOOL READDIB(HWND hwnd, LPCSTR path, LPCSTR name, HGLOBAL* result);
KAV_API BOOL READPCX(HWND hwnd, LPCSTR path, LPCSTR name, HGLOBAL* result);

KAV_END_DECLS

#endif /* KAVLIB1_EXPORTS_H */
