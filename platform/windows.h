// Windows as the platform keeps them: a tree of windows, each on one level (a child window among its
// parent's children, every other window among the top-level windows of the screen), with a z-order
// per level, a rectangle in screen coordinates and what the window services recorded about it.
//
// The platform paints nothing. A window's invalid area and erase flag come from InvalidateRect and
// stay until the host validates the window; MoveWindow records its repaint flag.
#pragma once

#include <cstdint>
#include <vector>

#include "kavlib1/wintypes.h"
#include "platform/handle_table.h"

namespace kav::platform {

struct Window : Object {
  static constexpr ObjectKind kKind = ObjectKind::kWindow;
  DWORD style = 0;
  WORD class_style = 0;
  HWND parent = 0;             // the parent of a child window (WS_CHILD); 0 for a top-level window
  HWND owner = 0;              // the owner of a top-level window, or 0
  RECT rect{};                 // screen coordinates, right and bottom exclusive, never inverted
  std::vector<HWND> children;  // the level below this window, top of the z-order first

  RECT invalid{};  // bounding box of the invalid area in window coordinates; empty when valid
  bool erase = false;
  uint32_t positions = 0;  // successful SetWindowPos calls
  uint32_t moves = 0;      // successful MoveWindow calls
  bool repaint = false;    // the repaint flag of the last MoveWindow
};

inline Window* FindWindow(HWND window) {
  return Find<Window>(window);
}

// The z-order of a window's level, top first: its parent's children or the top-level windows.
std::vector<HWND>& LevelOf(const Window& window);

}  // namespace kav::platform
