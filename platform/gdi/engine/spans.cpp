/*
 * Writes runs, columns and coverage-weighted runs of an ink into a surface, within a clip.
 * FillClipped, FillColumn and Blend find the clip's band for a row through FindBand, sharing its
 * last hit in band_, and cut the request to that band's intervals. Paint applies colour or pattern
 * with the raster operation and does no clipping of its own, so its callers must pass columns
 * already inside the surface. Blend mixes the ink's colour by itself, using neither pattern nor
 * raster operation.
 */
#include "platform/gdi/engine/spans.h"

#include <algorithm>

#include "platform/gdi/engine/raster_ops.h"

namespace kav::platform {

// A code outside 1 to 16 becomes 13, R2_COPYPEN. Its table is 12, binary 1100: bits 2 and 3 are
// set, so the result is p whatever d is.
Rop2::Rop2(int code) : code_(code < 1 || code > 16 ? 13 : code) {
  // The code less one is the operation's truth table, bit (p << 1 | d).
  unsigned table = static_cast<unsigned>(code_ - 1);
  for (unsigned pd = 0; pd < 4; ++pd) m_[pd] = (table >> pd) & 1 ? 0xFFFFFF : 0;
}

SpanPainter::SpanPainter(Surface& surface, const RectSet& clip, const Ink& ink)
    : surface_(surface), clip_(clip), ink_(ink), rop_(ink.rop2) {
  // Paint takes remainders by both sizes, so a pattern without a positive width and height is
  // dropped and the ink paints as solid colour.
  if (ink_.pattern && (ink_.pattern_width <= 0 || ink_.pattern_height <= 0)) ink_.pattern = nullptr;
  plain_rect_ = clip.Simple() && !ink_.pattern && rop_.Copies() && !surface.monochrome;
  rect_ = clip.Bounds();
  color_ = ink_.color & 0xFFFFFF;
}

const Band* SpanPainter::FindBand(int32_t y) {
  const auto& bands = clip_.bands();
  if (bands.empty()) return nullptr;
  if (band_ >= bands.size()) band_ = 0;
  // Shapes go down the rows mostly one at a time: look near the last band first.
  if (bands[band_].y0 <= y && y < bands[band_].y1) return &bands[band_];
  // band_ moves just on a hit, so a row in a gap between bands leaves the search position where it
  // was.
  if (band_ + 1 < bands.size() && bands[band_ + 1].y0 <= y && y < bands[band_ + 1].y1) return &bands[++band_];
  const Band* band = clip_.BandAt(y);
  if (band) band_ = static_cast<size_t>(band - bands.data());
  return band;
}

void SpanPainter::FillClipped(int32_t y, int32_t x0, int32_t x1) {
  // Beyond the clip's bounds (a wide line's pieces off a small clip) there is no band to look for.
  if (x0 >= x1 || rop_.Leaves() || y < rect_.top || y >= rect_.bottom || x1 <= rect_.left ||
      x0 >= rect_.right)
    return;
  const Band* band = FindBand(y);
  if (!band) return;
  for (const Interval& i : band->intervals) {
    // Intervals run left to right, so none after this one can meet the span either.
    if (i.x0 >= x1) break;
    int32_t a = std::max(x0, i.x0), b = std::min(x1, i.x1);
    if (a < b) Paint(y, a, b);
  }
}

void SpanPainter::FillColumn(int32_t x, int32_t y0, int32_t y1) {
  if (rop_.Leaves()) return;
  // A band at a time: the clip allows the column on all of a band's rows or on none.
  const bool plain = !ink_.pattern && rop_.Copies() && !surface_.monochrome;
  const Pixel c = ink_.color & 0xFFFFFF;
  for (int32_t y = y0; y < y1;) {
    const Band* band = FindBand(y);
    if (!band) {
      ++y;
      continue;
    }
    const int32_t end = std::min(y1, band->y1);
    bool inside = false;
    for (const Interval& i : band->intervals) {
      if (i.x0 > x) break;
      if (x < i.x1) inside = true;
    }
    if (inside && plain) {
      // These direct stores skip Settle; a monochrome surface goes through Paint instead, which
      // calls it.
      for (; y < end; ++y) surface_.Row(y)[x] = c;
    } else if (inside) {
      for (; y < end; ++y) Paint(y, x, x + 1);
    }
    y = end;
  }
}

void SpanPainter::Paint(int32_t y, int32_t x0, int32_t x1) {
  Pixel* row = surface_.Row(y);
  Pixel* out = row + x0;
  auto n = static_cast<size_t>(x1 - x0);
  if (!ink_.pattern) {
    const Pixel c = ink_.color & 0xFFFFFF;
    if (rop_.Copies()) {
      FillPixels(out, n, c);
    } else if (rop_.code() == 7) {  // R2_XORPEN, the common one of the rest
      for (size_t i = 0; i < n; ++i) out[i] = (out[i] ^ c) & 0xFFFFFF;
    } else {
      for (size_t i = 0; i < n; ++i) out[i] = rop_(c, out[i]);
    }
  } else {
    const int32_t w = ink_.pattern_width, h = ink_.pattern_height;
    int32_t py = y % h;
    // The remainder of a negative row is negative: row -1 with h = 8 gives -1, moved to 7. Tiles
    // thus line up on (0, 0) wherever a span starts.
    if (py < 0) py += h;
    const Pixel* prow = ink_.pattern + static_cast<size_t>(py) * static_cast<size_t>(w);
    const uint8_t* mrow = ink_.mask ? ink_.mask + static_cast<size_t>(py) * static_cast<size_t>(w) : nullptr;
    int32_t px = x0 % w;
    if (px < 0) px += w;
    if (!mrow && rop_.Copies()) {
      // Whole stretches of the pattern's row at a time.
      for (size_t i = 0; i < n;) {
        // With w = 8, px = 6 and n = 12 the stretches are 2, 8 and 2 pixels.
        size_t k = std::min(n - i, static_cast<size_t>(w - px));
        std::copy_n(prow + px, k, out + i);
        i += k;
        px = 0;
      }
      surface_.Settle(out, n);
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      if (!mrow || mrow[px]) out[i] = rop_(prow[px], out[i]);
      if (++px == w) px = 0;
    }
  }
  surface_.Settle(out, n);
}

void SpanPainter::Blend(int32_t y, int32_t x0, const uint8_t* coverage, int32_t n) {
  const Band* band = FindBand(y);
  if (!band || n <= 0) return;
  const int32_t x1 = x0 + n;
  const unsigned cr = RedOf(ink_.color), cg = GreenOf(ink_.color), cb = BlueOf(ink_.color);
  for (const Interval& iv : band->intervals) {
    if (iv.x0 >= x1) break;
    int32_t a = std::max(x0, iv.x0), b = std::min(x1, iv.x1);
    if (a >= b) continue;
    Pixel* out = surface_.Row(y) + a;
    for (int32_t x = a; x < b; ++x, ++out) {
      // Coverage is indexed from the unclipped x0, so a run cut on its left still reads the right
      // entries.
      unsigned k = coverage[x - x0];
      if (k == 0) continue;
      if (k == 255) {
        *out = ink_.color & 0xFFFFFF;
        continue;
      }
      Pixel d = *out;
      auto mix = [k](unsigned c, unsigned under) {
        // The weights add up to 255, so the result fits a byte; 127 rounds to nearest: c = 200
        // over 100 at k = 50 is 30500 / 255, about 119.6, stored as 120.
        return static_cast<BYTE>((c * k + under * (255 - k) + 127) / 255);
      };
      *out = PixelOf(mix(cr, RedOf(d)), mix(cg, GreenOf(d)), mix(cb, BlueOf(d)));
    }
    surface_.Settle(surface_.Row(y) + a, static_cast<size_t>(b - a));
  }
}

}  // namespace kav::platform
