// Where TILEWINDOWS puts the windows it finds: a function of the screen size, the number of windows
// and the mode alone. The numbers are 16-bit signed values, and the arithmetic wraps as the 16-bit
// library's did.
#pragma once

#include <cstdint>

#include "kavlib1/wintypes.h"

namespace kav {

// The most windows one arrangement takes.
constexpr int kMaxTiles = 4;

// The arrangement codes that do not cascade.
constexpr int16_t kTileStacked = 0;
constexpr int16_t kTileSideBySide = 1;

// A 16-bit signed result: the value taken modulo 2^16.
constexpr int16_t Wrap16(int32_t value) {
  return static_cast<int16_t>(value);
}

// The screen one pixel beyond each edge: (-1, -1, cx + 1, cy + 1).
RECT TileScreenRect(int16_t cx, int16_t cy);

// A cascade window `step` eighths of the screen right and down from R's top-left corner, reaching
// R's bottom-right corner. The product (cx + 1) * step wraps at 16 bits, the division truncates.
RECT CascadeRect(int16_t step, int16_t cx, int16_t cy);

// The rectangle of window `index` (0 for the first found) of `count` (1 to 4) in a mode.
RECT TileRect(int index, int count, int16_t mode, int16_t cx, int16_t cy);

}  // namespace kav
