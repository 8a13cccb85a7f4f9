// CENTERPOPUP: a pop-up window centred over its parent (its owner), or on the screen when it has
// none, kept on the screen's right and bottom edges and never above or left of its top-left corner.
#include "kavlib1/exports.h"
#include "kavlib1/user.h"

int16_t CENTERPOPUP(HWND hwnd, WORD unused) {
  (void)unused;
  const int cx = GetSystemMetrics(SM_CXSCREEN);
  const int cy = GetSystemMetrics(SM_CYSCREEN);
  RECT window;
  GetWindowRect(hwnd, &window);
  const int w = window.right - window.left;
  const int h = window.bottom - window.top;
  int x, y;
  if (HWND parent = GetParent(hwnd)) {
    RECT p;
    GetWindowRect(parent, &p);
    // Integer division truncates toward zero: a window 5 pixels wider starts 2 pixels to the left.
    x = p.left + (p.right - p.left - w) / 2;
    y = p.top + (p.bottom - p.top - h) / 2;
    if (x + w > cx) x = cx - w;
    if (y + h > cy) y = cy - h;
  } else {
    x = (cx - w) / 2;
    y = (cy - h) / 2;
  }
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  MoveWindow(hwnd, x, y, w, h, TRUE);
  return 1;
}
