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

/* Further stock objects: the fonts. */
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16

/* Background modes. */
#define TRANSPARENT 1
#define OPAQUE 2

/* Binary raster operations (SetROP2): how a pen or brush pixel P meets the pixel D under it. */
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

/* Polygon fill modes. */
#define ALTERNATE 1
#define WINDING 2

/* SetRelAbs. */
#define ABSOLUTE 1
#define RELATIVE 2

/* Pen styles. */
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

/* Brush styles and hatches. */
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5
#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

/* Text alignment. */
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

/* ExtTextOut options. */
#define ETO_GRAYED 1
#define ETO_OPAQUE 2
#define ETO_CLIPPED 4

/* Region kinds (what region and clipping calls return) and CombineRgn modes. */
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

/* ExtFloodFill. */
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

/* Font weights, character sets, pitches and families. */
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
/* tmPitchAndFamily's low bits: FIXED_PITCH's bit is set for a font of variable pitch. */
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define LF_FACESIZE 32

/* The logical objects' records, in their 16-bit layouts. */
#pragma pack(push, 1)
typedef struct tagLOGPEN {
  WORD lopnStyle;
  POINT lopnWidth; /* only x counts: the width in logical units, 0 for one pixel */
  COLORREF lopnColor;
} LOGPEN;

typedef struct tagLOGBRUSH {
  WORD lbStyle;
  COLORREF lbColor;
  int16_t lbHatch;
} LOGBRUSH;

typedef struct tagLOGFONT {
  int16_t lfHeight;
  int16_t lfWidth;
  int16_t lfEscapement;
  int16_t lfOrientation;
  int16_t lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
} LOGFONT;

/* A realised font's measures (GetTextMetrics), in logical units. */
typedef struct tagTEXTMETRIC {
  int16_t tmHeight;
  int16_t tmAscent;
  int16_t tmDescent;
  int16_t tmInternalLeading;
  int16_t tmExternalLeading;
  int16_t tmAveCharWidth;
  int16_t tmMaxCharWidth;
  int16_t tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  int16_t tmOverhang;
  int16_t tmDigitizedAspectX;
  int16_t tmDigitizedAspectY;
} TEXTMETRIC;
#pragma pack(pop)
KAV_STATIC_SIZE(LOGPEN, 10);
KAV_STATIC_SIZE(LOGBRUSH, 8);
KAV_STATIC_SIZE(LOGFONT, 50);
KAV_STATIC_SIZE(TEXTMETRIC, 31);

/* Two 16-bit values in one DWORD, as the calls that return a point or a size give them. */
#define MAKEPOINTDWORD(x, y) ((DWORD)(WORD)(int16_t)(x) | ((DWORD)(WORD)(int16_t)(y) << 16))
#define LOWORD(l) ((WORD)(l))
#define HIWORD(l) ((WORD)((DWORD)(l) >> 16))

/* Metafile records as playback meets them: the size in words (these three included), the function
 * number (its low byte tells the function, its high byte the usual count of parameter words) and
 * the parameters, in the reverse order of the call's arguments. */
#pragma pack(push, 1)
typedef struct tagMETARECORD {
  DWORD rdSize;
  WORD rdFunction;
  WORD rdParm[1];
} METARECORD;
/* The playback object table: mtNoObjects slots, 0 in a free one. */
typedef struct tagHANDLETABLE {
  HGDIOBJ objectHandle[1];
} HANDLETABLE;
#pragma pack(pop)
/* Wide enough for a pointer, as the far pointers that Windows 3.1 callers passed in it. */
typedef intptr_t LPARAM;
typedef int (*MFENUMPROC)(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM data);

/* Metafile record functions. */
#define META_EOF 0x0000
#define META_SETBKCOLOR 0x0201
#define META_SETBKMODE 0x0102
#define META_SETMAPMODE 0x0103
#define META_SETROP2 0x0104
#define META_SETRELABS 0x0105
#define META_SETPOLYFILLMODE 0x0106
#define META_SETSTRETCHBLTMODE 0x0107
#define META_SETTEXTCHAREXTRA 0x0108
#define META_SETTEXTCOLOR 0x0209
#define META_SETTEXTJUSTIFICATION 0x020A
#define META_SETWINDOWORG 0x020B
#define META_SETWINDOWEXT 0x020C
#define META_SETVIEWPORTORG 0x020D
#define META_SETVIEWPORTEXT 0x020E
#define META_OFFSETWINDOWORG 0x020F
#define META_SCALEWINDOWEXT 0x0410
#define META_OFFSETVIEWPORTORG 0x0211
#define META_SCALEVIEWPORTEXT 0x0412
#define META_LINETO 0x0213
#define META_MOVETO 0x0214
#define META_EXCLUDECLIPRECT 0x0415
#define META_INTERSECTCLIPRECT 0x0416
#define META_ARC 0x0817
#define META_ELLIPSE 0x0418
#define META_FLOODFILL 0x0419
#define META_PIE 0x081A
#define META_RECTANGLE 0x041B
#define META_ROUNDRECT 0x061C
#define META_PATBLT 0x061D
#define META_SAVEDC 0x001E
#define META_SETPIXEL 0x041F
#define META_OFFSETCLIPRGN 0x0220
#define META_TEXTOUT 0x0521
#define META_BITBLT 0x0922
#define META_STRETCHBLT 0x0B23
#define META_POLYGON 0x0324
#define META_POLYLINE 0x0325
#define META_ESCAPE 0x0626
#define META_RESTOREDC 0x0127
#define META_FILLREGION 0x0228
#define META_FRAMEREGION 0x0429
#define META_INVERTREGION 0x012A
#define META_PAINTREGION 0x012B
#define META_SELECTCLIPREGION 0x012C
#define META_SELECTOBJECT 0x012D
#define META_SETTEXTALIGN 0x012E
#define META_CHORD 0x0830
#define META_SETMAPPERFLAGS 0x0231
#define META_EXTTEXTOUT 0x0A32
#define META_SETDIBTODEV 0x0D33
#define META_SELECTPALETTE 0x0234
#define META_REALIZEPALETTE 0x0035
#define META_ANIMATEPALETTE 0x0436
#define META_SETPALENTRIES 0x0037
#define META_POLYPOLYGON 0x0538
#define META_RESIZEPALETTE 0x0139
#define META_DIBBITBLT 0x0940
#define META_DIBSTRETCHBLT 0x0B41
#define META_DIBCREATEPATTERNBRUSH 0x0142
#define META_STRETCHDIB 0x0F43
#define META_EXTFLOODFILL 0x0548
#define META_DELETEOBJECT 0x01F0
#define META_CREATEPALETTE 0x00F7
#define META_CREATEPATTERNBRUSH 0x01F9
#define META_CREATEPENINDIRECT 0x02FA
#define META_CREATEFONTINDIRECT 0x02FB
#define META_CREATEBRUSHINDIRECT 0x02FC
#define META_CREATEREGION 0x06FF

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
KAV_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
                      UINT usage);
KAV_API int StretchDIBits(HDC dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                          int src_height, LPCVOID bits, const BITMAPINFO* info, UINT usage, DWORD rop);
KAV_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

/* The state of a device context. Coordinates in drawing calls are logical: they pass through the
 * window (origin and extent) and the viewport (origin and extent) of the mapping mode into device
 * pixels, x' = (x - window origin) * viewport extent / window extent + viewport origin, rounded.
 * MM_TEXT maps 1:1; the fixed modes (LOMETRIC, HIMETRIC, LOENGLISH, HIENGLISH, TWIPS) map their unit
 * at 96 pixels an inch with y running up; MM_ISOTROPIC keeps one scale on both axes, shrinking the
 * viewport extent of the axis that would be larger; only MM_ISOTROPIC and MM_ANISOTROPIC take
 * extents. The origin and extent calls return the previous values as MAKEPOINTDWORD(x, y), 0 on
 * failure. SaveDC returns the new level (from 1); RestoreDC takes a level or a negative count back
 * from the top. Every setter returns the previous value, 0 on failure. */
KAV_API int SetMapMode(HDC dc, int mode);
KAV_API int GetMapMode(HDC dc);
KAV_API DWORD SetWindowOrg(HDC dc, int x, int y);
KAV_API DWORD SetWindowExt(HDC dc, int x, int y);
KAV_API DWORD SetViewportOrg(HDC dc, int x, int y);
KAV_API DWORD SetViewportExt(HDC dc, int x, int y);
KAV_API DWORD OffsetWindowOrg(HDC dc, int x, int y);
KAV_API DWORD ScaleWindowExt(HDC dc, int x_num, int x_denom, int y_num, int y_denom);
KAV_API DWORD OffsetViewportOrg(HDC dc, int x, int y);
KAV_API DWORD ScaleViewportExt(HDC dc, int x_num, int x_denom, int y_num, int y_denom);
KAV_API DWORD GetWindowOrg(HDC dc);
KAV_API DWORD GetWindowExt(HDC dc);
KAV_API DWORD GetViewportOrg(HDC dc);
KAV_API DWORD GetViewportExt(HDC dc);
KAV_API BOOL LPtoDP(HDC dc, POINT* points, int count);
KAV_API BOOL DPtoLP(HDC dc, POINT* points, int count);
KAV_API int SetRelAbs(HDC dc, int mode);
KAV_API int GetRelAbs(HDC dc);
KAV_API int SaveDC(HDC dc);
KAV_API BOOL RestoreDC(HDC dc, int level);
KAV_API int SetBkMode(HDC dc, int mode);
KAV_API int GetBkMode(HDC dc);
KAV_API COLORREF SetBkColor(HDC dc, COLORREF color);
KAV_API COLORREF GetBkColor(HDC dc);
KAV_API COLORREF SetTextColor(HDC dc, COLORREF color);
KAV_API COLORREF GetTextColor(HDC dc);
KAV_API UINT SetTextAlign(HDC dc, UINT align);
KAV_API UINT GetTextAlign(HDC dc);
KAV_API int SetROP2(HDC dc, int mode);
KAV_API int GetROP2(HDC dc);
KAV_API int SetPolyFillMode(HDC dc, int mode);
KAV_API int GetPolyFillMode(HDC dc);
KAV_API int SetTextCharacterExtra(HDC dc, int extra);
KAV_API int GetTextCharacterExtra(HDC dc);
KAV_API int SetTextJustification(HDC dc, int break_extra, int break_count);
KAV_API DWORD SetMapperFlags(HDC dc, DWORD flags);

/* Pens and brushes. A pen's width is in logical units, mapped along x; 0 and 1 give one pixel.
 * Styled pens (dash, dot, dash-dot, dash-dot-dot) are styled at one pixel only, as Windows 3.1
 * drew them; wider ones are solid, with round ends and joins. Hatches are drawn in device pixels,
 * aligned to the device origin, the background showing between the lines in OPAQUE mode.
 * CreatePatternBrush copies the bitmap (a monochrome one takes the text colour for 0 and the
 * background colour for 1 when drawn); CreateDIBPatternBrush copies the packed DIB in the block. */
KAV_API HPEN CreatePen(int style, int width, COLORREF color);
KAV_API HPEN CreatePenIndirect(const LOGPEN* pen);
KAV_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
KAV_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
KAV_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
KAV_API HBRUSH CreateDIBPatternBrush(HGLOBAL packed_dib, UINT usage);

/* Regions: sets of device pixels made of rectangles (right and bottom exclusive). The region
 * calls return the kind of the result (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR. */
KAV_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
KAV_API HRGN CreateRectRgnIndirect(const RECT* rect);
KAV_API int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
KAV_API int OffsetRgn(HRGN region, int x, int y);
KAV_API int GetRgnBox(HRGN region, RECT* rect);
KAV_API BOOL PtInRegion(HRGN region, int x, int y);

/* Clipping. A context clips to its surface, and to its clip region when one is selected; the
 * rectangle calls take logical coordinates. SelectClipRgn copies the region (in device pixels), 0
 * for none. GetClipBox gives the bounds in logical coordinates. */
KAV_API int SelectClipRgn(HDC dc, HRGN region);
KAV_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
KAV_API int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
KAV_API int OffsetClipRgn(HDC dc, int x, int y);
KAV_API int GetClipBox(HDC dc, RECT* rect);

/* Drawing, in logical coordinates, through the clip. Filled shapes cover their interior and leave
 * out the right and bottom edge; the pen is centred on the outline (an inside-frame pen lies within
 * it); a line leaves out its last pixel. Every pen and brush pixel goes through the ROP2. MoveTo
 * returns the previous position as MAKEPOINTDWORD(x, y). Arc, Chord and Pie run counterclockwise
 * from the ray through the start point to the ray through the end point. */
KAV_API DWORD MoveTo(HDC dc, int x, int y);
KAV_API DWORD GetCurrentPosition(HDC dc);
KAV_API BOOL LineTo(HDC dc, int x, int y);
KAV_API BOOL Polyline(HDC dc, const POINT* points, int count);
KAV_API BOOL Polygon(HDC dc, const POINT* points, int count);
KAV_API BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons);
KAV_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
KAV_API BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
KAV_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
KAV_API BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                 int y_end);
KAV_API BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                   int y_end);
KAV_API BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                 int y_end);
KAV_API BOOL FloodFill(HDC dc, int x, int y, COLORREF color);
KAV_API BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);
KAV_API BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
KAV_API BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
KAV_API BOOL InvertRgn(HDC dc, HRGN region);
KAV_API BOOL PaintRgn(HDC dc, HRGN region);

/* Blits between contexts with any ternary raster operation, the destination's brush as the
 * pattern. A monochrome source takes the destination's text colour for black and its background
 * colour for white; a colour source on a monochrome destination gives white where it has the
 * source context's background colour and black elsewhere. */
KAV_API BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int src_x, int src_y, DWORD rop);
KAV_API BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int src_x, int src_y,
                        int src_width, int src_height, DWORD rop);
/* SetDIBitsToDevice (DIB_RGB_COLORS only): the DIB's scan lines start to start + lines - 1 (from
 * the bottom), of which the rectangle at src_x, src_y (from the bottom) of width x height is drawn
 * unstretched at x, y. Returns the lines drawn, or 0. */
KAV_API int SetDIBitsToDevice(HDC dc, int x, int y, UINT width, UINT height, int src_x, int src_y, UINT start,
                              UINT lines, LPCVOID bits, const BITMAPINFO* info, UINT usage);

/* Palettes, further. SetPaletteEntries and AnimatePalette change entries start to start + count - 1
 * that the palette has; ResizePalette gives it a new entry count, new entries black. */
KAV_API UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
KAV_API void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
KAV_API BOOL ResizePalette(HPALETTE palette, UINT count);

/* Fonts and text. A font keeps its LOGFONT; what draws it is chosen when text is drawn: installed
 * faces of the same metrics for the faces of old metafiles (Arial, Helvetica, Helv, MS Sans Serif
 * and System as Liberation Sans; Times New Roman, Times, Tms Rmn and MS Serif as Liberation Serif;
 * Courier New and Courier as Liberation Mono), DejaVu Sans for Symbol, Wingdings and MT Extra
 * through their code tables, an installed face of the name asked for, else a sans, serif or mono face by the
 * LOGFONT's family and pitch. Bytes are read as code page 1252, 437 for OEM_CHARSET, the Symbol
 * font's table for SYMBOL_CHARSET; a character the face lacks comes from DejaVu Sans. Glyphs are
 * aliased. lfHeight above 0 is the cell height, below 0 the character height, 0 a 16-pixel cell;
 * the height is logical units through the y mapping, a width through the x mapping, measured
 * against the face's average of the lowercase letters and the space as Windows 3.1's faces gave
 * tmAveCharWidth; a width of 0 keeps the face's proportions, so an anisotropic mapping makes text
 * taller or shorter, never wider; lfEscapement turns it counter-clockwise about the reference point.
 * Text takes the text colour and ignores the ROP2; in OPAQUE background mode the characters' cells
 * are filled with the background colour first. ExtTextOut's ETO_OPAQUE fills the rectangle with the
 * background colour, ETO_CLIPPED clips the text to it; dx gives each character's distance to the
 * next in logical units. With no font installed, text draws nothing and the calls succeed.
 * GetTextExtent gives the width and height of a text in logical units, MAKEPOINTDWORD-packed.
 * GetTextMetrics gives the selected font's TEXTMETRIC as drawn: the cell's height, ascent and
 * descent, the internal leading above the character height, the average width (as lfWidth is
 * measured) and the widest glyph's, in logical units; the weight, italic, underline, strike-out,
 * family and charset asked for; TrueType's pitch bits; characters 0x20 to 0xFF, the default 0x1F
 * and the break 0x20; no overhang and no external leading; an aspect of 96 x 96. */
KAV_API HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                         BYTE underline, BYTE strike_out, BYTE charset, BYTE out_precision,
                         BYTE clip_precision, BYTE quality, BYTE pitch_and_family, LPCSTR face);
KAV_API HFONT CreateFontIndirect(const LOGFONT* font);
KAV_API BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
KAV_API BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                        const int* dx);
KAV_API DWORD GetTextExtent(HDC dc, LPCSTR text, int count);
KAV_API BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);

/* Metafiles. SetMetaFileBits takes ownership of a global block holding a whole metafile (an
 * unlocked block; on failure it stays the caller's); GetMetaFile loads a metafile file. What the
 * platform accepts as a metafile is described with KavGetMetaFileBytes in host.h. */
KAV_API HMETAFILE SetMetaFileBits(HGLOBAL bits);
KAV_API HMETAFILE GetMetaFile(LPCSTR path);
KAV_API BOOL DeleteMetaFile(HMETAFILE metafile);

/* Metafile playback. PlayMetaFile plays every record on the context in order, each as the call
 * of the same name; objects the records create live in a table of mtNoObjects slots (each new one
 * in the lowest free slot, as the SelectObject and DeleteObject records count them) and whatever is
 * left there is deleted at the end, after the context's own objects are selected again. Escapes and
 * records a Windows 3.1 GDI would not know are skipped, as is a record whose counts, sizes or
 * object index do not fit it; a record of size 0, of fewer than 3 words or reaching past the end
 * ends playback. KavGetLastPlaybackReport (host.h) tells what happened. EnumMetaFile hands each
 * record to `callback` with the table instead (0 from the callback ends the enumeration);
 * PlayMetaFileRecord plays one record of it. */
KAV_API BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
KAV_API BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC callback, LPARAM data);
KAV_API BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects);

KAV_END_DECLS

#endif /* KAVLIB1_GDI_H */
