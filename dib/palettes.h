// Logical palettes from a packed DIB's colour table, or copied from another palette.
#pragma once

#include "kavlib1/wintypes.h"

namespace kav {

// Entries of the fixed palette that a 24-bit DIB without a colour table gets.
inline constexpr WORD kFixedPaletteEntries = 256;

// Fills 256 entries with the fixed palette: red, green and blue start at 0; after each entry red
// grows by 32 with 8-bit wrap-around, whenever red wraps to 0 green grows by 32, and whenever green
// wraps to 0 blue grows by 64.
void FillFixedPalette(PALETTEENTRY* entries);

}  // namespace kav
