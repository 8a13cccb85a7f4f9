/* kavlib1 platform: the user services (message boxes, the active window). */
#ifndef KAVLIB1_USER_H
#define KAVLIB1_USER_H

#include "kavlib1/wintypes.h"

/* Window styles. */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_THICKFRAME 0x00040000L

/* Class styles. */
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002

/* GetWindow relations, window fields and SetWindowPos flags. */
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GWL_STYLE (-16)
#define GCW_STYLE (-26)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010

/* GetSystemMetrics indices. */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

KAV_BEGIN_DECLS

/* Shows a modal box through the host's presenter (host.h) and returns its answer. A null caption
 * shows the platform's default caption, "Error". */
KAV_API int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
KAV_API HWND GetActiveWindow(void);

/* Windows: a tree with a z-order per level, rectangles in screen coordinates. */
KAV_API HWND GetWindow(HWND window, UINT relation);
KAV_API LONG GetWindowLong(HWND window, int index);
KAV_API WORD GetClassWord(HWND window, int index);
KAV_API BOOL SetWindowPos(HWND window, HWND insert_after, int x, int y, int width, int height, UINT flags);
KAV_API void InvalidateRect(HWND window, const RECT* rect, BOOL erase);
KAV_API void GetWindowRect(HWND window, RECT* rect);
KAV_API HWND GetParent(HWND window);
KAV_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
KAV_API void CopyRect(RECT* to, const RECT* from);

/* The screen's size in pixels (SM_CXSCREEN, SM_CYSCREEN). */
KAV_API int GetSystemMetrics(int index);

KAV_END_DECLS

#endif /* KAVLIB1_USER_H */
