/* kavlib1 platform: the user services (message boxes, the active window). */
#ifndef KAVLIB1_USER_H
#define KAVLIB1_USER_H

#include "kavlib1/wintypes.h"

/* GetSystemMetrics indices. */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

KAV_BEGIN_DECLS

/* Shows a modal box through the host's presenter (host.h) and returns its answer. A null caption
 * shows the platform's default caption, "Error". */
KAV_API int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
KAV_API HWND GetActiveWindow(void);

/* The screen's size in pixels (SM_CXSCREEN, SM_CYSCREEN). */
KAV_API int GetSystemMetrics(int index);

KAV_END_DECLS

#endif /* KAVLIB1_USER_H */
