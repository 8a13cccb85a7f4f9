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

KAV_BEGIN_DECLS

KAV_API HDC GetDC(HWND window);
KAV_API int ReleaseDC(HWND window, HDC dc);
KAV_API int GetDeviceCaps(HDC dc, int index);

KAV_END_DECLS

#endif /* KAVLIB1_GDI_H */
