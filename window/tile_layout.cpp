/*
 * Computes window rectangles from plain numbers, without calling the window system. KavTileLayout
 * checks the caller's sizes, caps the count and asks TileRect for one rectangle at a time.
 * TileRect either hands over to CascadeRect or picks from a table built for the given screen size.
 * No state is kept between calls.
 */
#include "window/tile_layout.h"

#include <algorithm>

#include "kavlib1/host.h"

namespace kav {
namespace {

RECT Rect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  return RECT{left, top, right, bottom};
}

}  // namespace

RECT TileScreenRect(int16_t cx, int16_t cy) {
  return Rect(-1, -1, Wrap16(cx + 1), Wrap16(cy + 1));
}

RECT CascadeRect(int16_t step, int16_t cx, int16_t cy) {
  // With cx = 640 and step 3: 641 * 3 = 1923, 1923 / 8 = 240, so x is 239. Step 0 gives -1, the
  // full-screen corner.
  int16_t x = Wrap16(Wrap16(Wrap16(cx + 1) * step) / 8 - 1);
  int16_t y = Wrap16(Wrap16(Wrap16(cy + 1) * step) / 8 - 1);
  return Rect(x, y, Wrap16(cx + 1), Wrap16(cy + 1));
}

RECT TileRect(int index, int count, int16_t mode, int16_t cx, int16_t cy) {
  // Returning here for other modes keeps table[mode] below within its two layouts. The first
  // window gets the largest step, the last gets 0.
  if (mode != kTileStacked && mode != kTileSideBySide) return CascadeRect(Wrap16(count - 1 - index), cx, cy);
  const int16_t right = Wrap16(cx + 1), bottom = Wrap16(cy + 1);
  const int16_t mx = Wrap16(right / 2), my = Wrap16(bottom / 2);
  // For cx = 640, right is 641, mx 320 and mx1 319, so neighbours overlap by one pixel.
  const int16_t mx1 = Wrap16(mx - 1), my1 = Wrap16(my - 1);
  // Halves, and quadrants: the left or upper one ends at mx or my, its neighbour starts one before.
  const RECT top_half = Rect(-1, -1, right, my), bottom_half = Rect(-1, my1, right, bottom);
  const RECT left_half = Rect(-1, -1, mx, bottom), right_half = Rect(mx1, -1, right, bottom);
  const RECT top_left = Rect(-1, -1, mx, my), top_right = Rect(mx1, -1, right, my);
  const RECT bottom_left = Rect(-1, my1, mx, bottom), bottom_right = Rect(mx1, my1, right, bottom);
  // Mode 1 goes clockwise from the top left, mode 0 counter-clockwise.
  static constexpr int kLayouts = 2;
  const RECT table[kLayouts][kMaxTiles][kMaxTiles] = {
      {{TileScreenRect(cx, cy)},
       {top_half, bottom_half},
       {top_half, bottom_left, bottom_right},
       {top_left, bottom_left, bottom_right, top_right}},
      {{TileScreenRect(cx, cy)},
       {left_half, right_half},
       {left_half, top_right, bottom_right},
       {top_left, top_right, bottom_right, bottom_left}},
  };
  count = std::clamp(count, 1, kMaxTiles);
  // Count is clamped first because it sets the upper bound for index.
  index = std::clamp(index, 0, count - 1);
  return table[mode][count - 1][index];
}

}  // namespace kav

WORD KavTileLayout(int width, int height, WORD count, int16_t mode, RECT* rects) {
  if (!rects || width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) return 0;
  // A count of 0 writes nothing and returns 0; otherwise rects needs room for n entries.
  const int n = std::min<int>(count, kav::kMaxTiles);
  for (int k = 0; k < n; ++k)
    rects[k] = kav::TileRect(k, n, mode, static_cast<int16_t>(width), static_cast<int16_t>(height));
  return static_cast<WORD>(n);
}
