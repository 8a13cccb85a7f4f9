// Ternary raster operations: the result of any of the 256, computed from its truth table.
#pragma once

#include <cstddef>

#include "platform/gdi/engine/surface.h"

namespace kav::platform {

// The truth table of a raster operation code: bits 16 to 23. Bit (p << 2 | s << 1 | d) of it is
// the result for pattern bit p, source bit s and destination bit d.
inline BYTE RopTable(DWORD rop) {
  return static_cast<BYTE>(rop >> 16);
}
inline bool RopUsesSource(BYTE table) {
  return ((table >> 2) & 0x33) != (table & 0x33);
}
inline bool RopUsesPattern(BYTE table) {
  return (table >> 4) != (table & 0x0F);
}

// n pixels of colour c.
void FillPixels(Pixel* out, size_t n, Pixel c);

// One pixel.
Pixel Rop3(BYTE table, Pixel pattern, Pixel source, Pixel destination);

// dst[i] = the operation of pattern, src[i] and dst[i] for n pixels; a null src is all 0.
void ApplyRop(BYTE table, Pixel pattern, const Pixel* src, Pixel* dst, size_t n);

}  // namespace kav::platform

namespace kav::platform {

// As ApplyRop, with a pattern that changes along the row: pixel i takes pattern[(phase + i) mod
// width] of one pattern row.
void ApplyRopPatterned(BYTE table, const Pixel* pattern, int32_t width, int32_t phase, const Pixel* src,
                       Pixel* dst, size_t n);

}  // namespace kav::platform
