// TILEWINDOWS: up to four windows of one level, found from the top of its z-order, arranged on the
// screen side by side, stacked, in quadrants or as a cascade.
#pragma once

#include <cstdint>

#include "kavlib1/wintypes.h"
#include "window/tile_layout.h"

namespace kav {

struct TileEntry {
  HWND hwnd;
  RECT rect;  // where the window goes, screen coordinates, right and bottom exclusive
};

// The windows found, in the order found, with their target rectangles.
struct TileTable {
  TileEntry entries[kMaxTiles];
  int count;
  int16_t cx, cy;  // the screen's size
  RECT screen;     // the screen one pixel beyond each edge
};

// 1 when a window may be arranged: visible, with a sizing border, neither a pop-up nor minimised
// nor maximised.
int IsTileCandidate(HWND hwnd);

// Fills the table afresh with the candidates of hwnd's level, from the top of its z-order, and sets
// their rectangles for the arrangement of `mode`.
void CollectTileWindows(HWND hwnd, int16_t mode, TileTable& table);

// Sets the cascade rectangle of entry `index`, `step` eighths of the screen in from the top left.
void SetCascadeRect(TileTable& table, int index, int16_t step);

}  // namespace kav
