// A line of text laid out and painted in device pixels: where each character's pen stands, and the
// spans of its glyph, its cell box and its underline. Knows no handles; the caller paints the spans.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/text/glyph_engine.h"

namespace kav::platform::text {

// How a run is spaced beyond the glyphs' own advances, in device pixels along the baseline.
struct Spacing {
  const double* dx = nullptr;  // each character's distance to the next, replacing its advance
  double char_extra = 0;       // added to every character
  double break_extra = 0;      // shared among the break characters (spaces)
  int break_count = 0;
};

// The whole run's extent; with `pen` (room for `count`), each character's pen position from the
// run's start.
double LayOut(const ScaledFont& font, const uint8_t* bytes, size_t count, const Spacing& spacing,
              double* pen);

// Device pixels the spans may reach, right and bottom exclusive.
struct Bounds {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The baseline's direction on the device (y down) for an angle in tenths of a degree,
// counter-clockwise: along = (cos, -sin), and `down` from the text's top to its bottom.
struct Direction {
  double along_x = 1, along_y = 0;
  double down_x = 0, down_y = 1;
};
Direction DirectionOf(int escapement);

// Fills a convex quadrilateral (corners in order): the pixels whose centres lie inside.
template <class Fill>
void FillQuad(const double (&x)[4], const double (&y)[4], const Bounds& bounds, Fill&& fill) {
  double top = std::min(std::min(y[0], y[1]), std::min(y[2], y[3]));
  double bottom = std::max(std::max(y[0], y[1]), std::max(y[2], y[3]));
  int32_t row0 = static_cast<int32_t>(std::max<double>(bounds.top, std::ceil(top - 0.5)));
  int32_t row1 = static_cast<int32_t>(std::min<double>(bounds.bottom, std::ceil(bottom - 0.5)));
  for (int32_t row = row0; row < row1; ++row) {
    double cy = row + 0.5, lo = 1e300, hi = -1e300;
    for (int i = 0; i < 4; ++i) {
      int j = (i + 1) & 3;
      double y0 = y[i], y1 = y[j];
      if ((cy < y0) == (cy < y1)) continue;  // the edge does not cross this row's centre
      double cx = x[i] + (cy - y0) * (x[j] - x[i]) / (y1 - y0);
      lo = std::min(lo, cx);
      hi = std::max(hi, cx);
    }
    if (lo > hi) continue;
    double first = std::max<double>(bounds.left, std::ceil(lo - 0.5));
    double end = std::min<double>(bounds.right, std::ceil(hi - 0.5));
    if (first < end) fill(row, static_cast<int32_t>(first), static_cast<int32_t>(end));
  }
}

// The first column from `col` on whose bit is `set`, a byte at a time; `width` when there is none.
inline int NextBit(const uint8_t* bits, int col, int width, bool set) {
  while (col < width) {
    uint8_t byte = static_cast<uint8_t>((set ? bits[col >> 3] : ~bits[col >> 3]) & (0xFF >> (col & 7)));
    if (byte) return std::min(width, (col & ~7) + std::countl_zero(byte));
    col = (col & ~7) + 8;
  }
  return width;
}

// Fills the set pixels of a glyph whose pen stands at (pen_x, pen_y), one span per run of them: what
// PaintMonoBits paints at once, kept as the measure it is tested against.
template <class Fill>
void FillGlyph(const GlyphBitmap& glyph, int32_t pen_x, int32_t pen_y, const Bounds& bounds, Fill&& fill) {
  int32_t x0 = pen_x + glyph.left, y0 = pen_y - glyph.top;
  for (int row = 0; row < glyph.rows; ++row) {
    int32_t y = y0 + row;
    if (y < bounds.top) continue;
    if (y >= bounds.bottom) break;
    const uint8_t* bits = glyph.bits.data() + static_cast<size_t>(row) * static_cast<size_t>(glyph.pitch);
    for (int col = NextBit(bits, 0, glyph.width, true); col < glyph.width;) {
      int end = NextBit(bits, col, glyph.width, false);
      int32_t a = std::max(bounds.left, x0 + col), b = std::min(bounds.right, x0 + end);
      if (a < b) fill(y, a, b);
      col = NextBit(bits, end, glyph.width, true);
    }
  }
}

}  // namespace kav::platform::text
