/* kavlib1 platform: the graphics services (device contexts, palettes, bitmaps, DIBs, metafiles).
 *
 * The screen is a true-colour surface whose size the host sets (host.h, default 640 x 480). */
#ifndef KAVLIB1_GDI_H
#define KAVLIB1_GDI_H

#include "kavlib1/wintypes.h"

/* GetDeviceCaps indices. */
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define SIZEPALETTE 104

/* Colours. */
typedef DWORD COLORREF;
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

/* Stock objects. */
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define DEFAULT_PALETTE 15

/* Stretch modes. */
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3

/* Raster operations: the ternary operation's truth table in bits 16-23. */
#define SRCCOPY 0x00CC0020UL
#define SRCPAINT 0x00EE0086UL
#define SRCAND 0x008800C6UL
#define SRCINVERT 0x00660046UL
#define SRCERASE 0x00440328UL
#define NOTSRCCOPY 0x00330008UL
#define NOTSRCERASE 0x001100A6UL
#define MERGECOPY 0x00C000CAUL
#define MERGEPAINT 0x00BB0226UL
#define PATCOPY 0x00F00021UL
#define PATPAINT 0x00FB0A09UL
#define PATINVERT 0x005A0049UL
#define DSTINVERT 0x00550009UL
#define BLACKNESS 0x00000042UL
#define WHITENESS 0x00FF0062UL

/* Mapping modes of metafile pictures. */
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

KAV_BEGIN_DECLS

/* Device contexts. GetDC of no window is the screen's context. */
KAV_API HDC GetDC(HWND window);
KAV_API int ReleaseDC(HWND window, HDC dc);
KAV_API int GetDeviceCaps(HDC dc, int index);
KAV_API HDC CreateCompatibleDC(HDC dc);
KAV_API BOOL DeleteDC(HDC dc);
KAV_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
KAV_API int SetStretchBltMode(HDC dc, int mode);
KAV_API COLORREF GetPixel(HDC dc, int x, int y);
KAV_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

/* Objects. GetObject gives a palette's entry count (2 bytes) or a bitmap's BITMAP record. */
KAV_API int GetObject(HGDIOBJ object, int count, LPVOID buffer);
KAV_API BOOL DeleteObject(HGDIOBJ object);
KAV_API HGDIOBJ GetStockObject(int index);
KAV_API HBRUSH CreateSolidBrush(COLORREF color);

/* Palettes. */
KAV_API HPALETTE CreatePalette(const LOGPALETTE* palette);
KAV_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
KAV_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
KAV_API UINT RealizePalette(HDC dc);

/* Bitmaps and DIBs. */
KAV_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, LPCVOID bits);
KAV_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
KAV_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);
KAV_API int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                          int src_height, LPCVOID bits, const BITMAPINFO* info, UINT usage, DWORD rop);
KAV_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

/* Metafiles. SetMetaFileBits takes ownership of a global block holding a whole metafile. */
KAV_API HMETAFILE SetMetaFileBits(HGLOBAL bits);
KAV_API HMETAFILE GetMetaFile(LPCSTR path);
KAV_API BOOL DeleteMetaFile(HMETAFILE metafile);

KAV_END_DECLS

#endif /* KAVLIB1_GDI_H */
