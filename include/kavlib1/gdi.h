/* kavlib1 platform: the graphics services (device contexts, palettes, bitmaps, DIBs, metafiles).
 *
 * Pixels: the screen is a true-colour device (BITSPIXEL 24, PLANES 1, no hardware palette) whose
 * size the host sets (host.h, default 640 x 480). Every surface, the screen's and each bitmap's,
 * holds 24-bit RGB pixels; a monochrome bitmap holds black and white only, and whatever is drawn
 * on it becomes the nearer of the two. Palettes select colours for DIBs of 8 bits and fewer that
 * GetDIBits makes; they do not limit what a surface shows.
 *
 * Device contexts: GetDC of no window gives a context of the screen. All screen contexts share
 * one set of attributes (palette, brush, pen, stretch mode), so what one selects stays selected
 * after ReleaseDC. A memory context (CreateCompatibleDC) starts with a 1 x 1 monochrome bitmap,
 * DEFAULT_PALETTE, WHITE_BRUSH and BLACK_PEN; it draws into the bitmap selected into it, and a
 * bitmap is selected into one memory context at a time. An object selected into a context cannot
 * be deleted (DeleteObject gives FALSE); deleting a stock object does nothing and gives TRUE. */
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

/* RASTERCAPS bits. */
#define RC_BITBLT 0x0001
#define RC_DI_BITMAP 0x0080
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

/* GetPixel and SetPixel outside the surface. */
#define CLR_INVALID 0xFFFFFFFFUL

/* Stretch modes: how rows and columns that a shrinking drops combine with those kept. BLACKONWHITE
 * (the default) ANDs them, WHITEONBLACK ORs them, COLORONCOLOR (and HALFTONE) drops them. */
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR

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
KAV_API int GetStretchBltMode(HDC dc);
KAV_API COLORREF GetPixel(HDC dc, int x, int y);
KAV_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);

/* Objects. GetObject gives a palette's entry count (2 bytes) or a bitmap's BITMAP record. */
KAV_API int GetObject(HGDIOBJ object, int count, LPVOID buffer);
KAV_API BOOL DeleteObject(HGDIOBJ object);
KAV_API HGDIOBJ GetStockObject(int index);
KAV_API HBRUSH CreateSolidBrush(COLORREF color);

/* Palettes. CreatePalette gives 0 for a palette of no entries, and for a LOGPALETTE in a global
 * block too short for the entries it counts. RealizePalette gives the selected palette's entry
 * count (the screen has no hardware palette to change). */
KAV_API HPALETTE CreatePalette(const LOGPALETTE* palette);
KAV_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
KAV_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
KAV_API UINT RealizePalette(HDC dc);

/* Bitmaps. CreateBitmap takes 1 plane of 1, 4, 8, 16 (5-5-5), 24 (blue, green, red) or 32 bits,
 * or 4 planes of 1 bit, at most 32767 pixels each way; the bits (or none, for black) are the scan
 * lines from the top, each plane's line brought up to a 16-bit boundary, the planes of one line
 * one after another. Pixel values: 1 bit, 0 black and 1 white; 4 bits, the 16 colours of 16-colour
 * DIBs in their order (0 black, 7 light grey, 8 dark grey, 15 white); 4 planes, plane 0 blue,
 * 1 green, 2 red, 3 intensity; 8 bits, the 20 static colours at 0-9 and 246-255, a 6 x 6 x 6
 * colour cube (red slowest) at 10-225 and 20 greys at 226-245. Bits in a global block too short
 * for the lines give 0. A bitmap's BITMAP record has bmWidthBytes of one plane's line. */
KAV_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, LPCVOID bits);
KAV_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

/* GetDIBits (DIB_RGB_COLORS only) gives the bitmap's scan lines start to start + lines - 1, counted
 * from the bottom, as a DIB of the header's biBitCount and biCompression: BI_RGB of 1, 4, 8, 16
 * (5-5-5), 24 or 32 bits, BI_RLE8 of 8 and BI_RLE4 of 4 (runs, and absolute stretches where no run
 * of three starts, each line ended by an end of line and the last by the end of the picture); core
 * headers for BI_RGB of 1, 4, 8 and 24 bits. It writes the bitmap's width and height into the
 * header, and the colour table of a DIB of 8 bits or fewer: biClrUsed entries, or 2^biBitCount
 * when that is 0 (biClrUsed itself is not changed). The table is the palette selected into the
 * context when it holds no more entries than the table, black after them; otherwise black and
 * white for 1 bit, the 16 standard colours for 4 bits, the palette's first 256 for 8 bits. Each
 * pixel takes the nearest of those colours (least squared distance in RGB, the first of equals).
 * Without a bits buffer it only completes the header and the table, and fills biSizeImage when
 * the display driver does (see KavSetDriverFillsSizeImage in host.h); with one it sets biSizeImage
 * to the bytes delivered. It returns the scan lines given, or 0; it gives fewer whole lines when a
 * bits buffer in a global block cannot hold them all, and 0 when run-length data would not fit.
 * A biBitCount of 0 asks for the bitmap's own format in the header only.
 *
 * StretchDIBits (DIB_RGB_COLORS only) draws every DIB that KavDecodeDib (host.h) decodes. The
 * source rectangle's y counts from the bottom of a bottom-up DIB (from the top of a top-down one);
 * a negative extent runs the other way and mirrors. Each destination pixel takes the source pixel
 * under its centre; when the destination is smaller along an axis, the stretch mode ANDs
 * (BLACKONWHITE) or ORs (WHITEONBLACK) all the source pixels whose centres fall into it, or keeps
 * the one under its centre (COLORONCOLOR, HALFTONE). Destination pixels whose source lies outside
 * the DIB are left alone; the result is clipped to the surface. Every ternary raster operation
 * works, with the context's brush as the pattern. It returns the source rectangle's scan lines
 * that lie in the DIB, or 0. Header and bits in global blocks are read only within their blocks.
 *
 * PatBlt paints with the context's brush through any raster operation that uses no source; a
 * NULL_BRUSH paints nothing where the operation uses the pattern. */
KAV_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);
KAV_API int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                          int src_height, LPCVOID bits, const BITMAPINFO* info, UINT usage, DWORD rop);
KAV_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

/* Metafiles. SetMetaFileBits takes ownership of a global block holding a whole metafile (an
 * unlocked block; on failure it stays the caller's); GetMetaFile loads a metafile file. What the
 * platform accepts as a metafile is described with KavGetMetaFileBytes in host.h. */
KAV_API HMETAFILE SetMetaFileBits(HGLOBAL bits);
KAV_API HMETAFILE GetMetaFile(LPCSTR path);
KAV_API BOOL DeleteMetaFile(HMETAFILE metafile);

KAV_END_DECLS

#endif /* KAVLIB1_GDI_H */
