#include "platform/gdi/engine/mono_bits.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/gdi/engine/raster_ops.h"

namespace kav::platform {
namespace {

uint64_t Load(const uint8_t* at) {
  uint64_t w;
  std::memcpy(&w, at, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// The 64 bits from `at` on, the first in the word's high bit, with nothing read at or past `end`
// (the block's end) and `begin` (its start): near the end, the last 8 bytes moved up into place.
// Bits past the row's own are the caller's to mask.
uint64_t Word(const uint8_t* at, const uint8_t* begin, const uint8_t* end) {
  if (end - at >= 8) return Load(at);
  if (end - begin >= 8) return Load(end - 8) << (8 * (8 - (end - at)));
  uint64_t w = 0;
  for (int k = 0; at + k < end; ++k) w |= static_cast<uint64_t>(at[k]) << (56 - 8 * k);
  return w;
}

// Columns [c0, c1) of one row of bits onto a surface row, where column 0 of the picture stands at
// surface column `left` (outside the row when the clip leaves that part out). A word takes 56
// columns, so that its last byte is always 0: every run ends inside it. Most glyphs' runs are a few
// pixels, for a plain loop; a large glyph's long runs go to the wide fill (a loop of its own, as the
// call would cost the small ones their registers).
template <bool kLarge>
void PaintRow(Pixel* out, int64_t left, const uint8_t* row, const uint8_t* begin, const uint8_t* end,
              int32_t c0, int32_t c1, Pixel color) {
  for (int32_t base = c0 & ~7; base < c1; base += 56) {
    uint64_t w = Word(row + (base >> 3), begin, end);
    if (base < c0) w &= ~uint64_t{0} >> (c0 - base);
    w &= ~(~uint64_t{0} >> std::min(c1 - base, 56));
    // Each run of ones: where it starts, how long it is, then the bits after it.
    while (w) {
      const int start = __builtin_clzll(w);
      const int length = __builtin_clzll(~(w << start));
      Pixel* p = out + (left + base + start);
      if (kLarge && length >= 16) {
        FillPixels(p, static_cast<size_t>(length), color);
      } else {
        Pixel* const run_end = p + length;
        do *p++ = color;
        while (p < run_end);
      }
      w &= ~uint64_t{0} >> (start + length);
    }
  }
}

// The picture's rows through the clip's bands and intervals.
template <bool kLarge>
void PaintRows(Surface& surface, const RectSet& clip, const MonoBits& picture, int32_t x, int32_t y,
               Pixel color) {
  const int64_t top = y, bottom = top + picture.rows, left = x, right = left + picture.width;
  const uint8_t* end = picture.bits + picture.size;
  const std::vector<Band>& bands = clip.bands();
  auto band = std::upper_bound(bands.begin(), bands.end(), top,
                               [](int64_t row, const Band& b) { return row < b.y1; });
  for (; band != bands.end() && band->y0 < bottom; ++band) {
    const auto r0 = static_cast<int32_t>(std::max<int64_t>(band->y0, top));
    const auto r1 = static_cast<int32_t>(std::min<int64_t>(band->y1, bottom));
    for (const Interval& span : band->intervals) {
      if (span.x0 >= right) break;
      if (span.x1 <= left) continue;
      // Columns of the picture, and the surface column of its column 0 (which may lie outside).
      const auto c0 = static_cast<int32_t>(std::max<int64_t>(span.x0, left) - left);
      const auto c1 = static_cast<int32_t>(std::min<int64_t>(span.x1, right) - left);
      for (int32_t r = r0; r < r1; ++r) {
        const uint8_t* bits = picture.bits + static_cast<size_t>(r - top) * picture.pitch;
        PaintRow<kLarge>(surface.Row(r), left, bits, picture.bits, end, c0, c1, color);
      }
    }
  }
}

}  // namespace

bool PaintMonoBits(Surface& surface, const RectSet& clip, const MonoBits& picture, int32_t x, int32_t y,
                   Pixel color) {
  if (picture.width <= 0 || picture.rows <= 0) return true;
  const size_t row_bytes = (static_cast<size_t>(picture.width) + 7) >> 3;
  if (!picture.bits || picture.pitch < row_bytes ||
      picture.size / picture.pitch < static_cast<size_t>(picture.rows))
    return false;
  color &= 0xFFFFFF;
  // A monochrome surface takes the nearer of black and white, the same for every pixel.
  if (surface.monochrome) color = NearestMonochrome(color);

  // Only a wide glyph has runs long enough for the wide fill.
  if (picture.width >= 48)
    PaintRows<true>(surface, clip, picture, x, y, color);
  else
    PaintRows<false>(surface, clip, picture, x, y, color);
  return true;
}

}  // namespace kav::platform
