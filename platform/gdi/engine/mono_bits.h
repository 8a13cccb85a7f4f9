// Painting a picture of one bit a pixel (a glyph) in one colour straight into the surface's rows,
// through a clip, without a span for each run of set bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/engine/rect_set.h"
#include "platform/gdi/engine/surface.h"

namespace kav::platform {

// Rows from the top, `pitch` bytes each, the leftmost pixel in a byte's high bit.
struct MonoBits {
  const uint8_t* bits = nullptr;
  size_t size = 0;  // bytes at `bits`
  size_t pitch = 0;
  int32_t width = 0, rows = 0;
};

// Copies `color` to every pixel whose bit is set, the picture's top-left pixel at (x, y), where
// `clip` (within the surface) allows: the pixels of filling each run of set bits as a span with a
// solid ink and R2_COPYPEN. False, painting nothing, when the rows do not fit in the bytes.
bool PaintMonoBits(Surface& surface, const RectSet& clip, const MonoBits& picture, int32_t x, int32_t y,
                   Pixel color);

}  // namespace kav::platform
