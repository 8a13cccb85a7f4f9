// Painting runs of pixels on one row: the one place where shapes, lines, regions and glyphs meet
// the surface. Every run is clipped to a set of rectangles (already within the surface) and goes
// through a binary raster operation against the pixels under it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gdi/engine/raster_ops.h"
#include "platform/gdi/engine/rect_set.h"
#include "platform/gdi/engine/surface.h"

namespace kav::platform {

// What a run is painted with: one colour, or a pattern tiled from the device origin.
struct Ink {
  Pixel color = kBlack;
  // A pattern of pattern_width x pattern_height pixels, rows from the top; pixel (x, y) of the
  // surface takes pattern pixel (x mod width, y mod height).
  const Pixel* pattern = nullptr;
  // With a pattern: 0 where the pattern leaves the surface alone (between a hatch's lines when the
  // background is transparent), else 1. Null: every pixel is painted.
  const uint8_t* mask = nullptr;
  int32_t pattern_width = 0, pattern_height = 0;
  int rop2 = 13;  // R2_COPYPEN
};

// The binary raster operation (R2_BLACK 1 to R2_WHITE 16) of pen or brush bits p and surface bits d.
class Rop2 {
 public:
  explicit Rop2(int code);
  Pixel operator()(Pixel p, Pixel d) const {
    return ((p & d & m_[3]) | (p & ~d & m_[2]) | (~p & d & m_[1]) | (~p & ~d & m_[0])) & 0xFFFFFF;
  }
  bool Copies() const { return code_ == 13; }
  bool Leaves() const { return code_ == 11; }  // R2_NOP
  int code() const { return code_; }

 private:
  int code_;
  Pixel m_[4];  // all ones where the operation gives 1 for (p << 1 | d)
};

class SpanPainter {
 public:
  // `clip` must lie within the surface; it is held, not copied.
  SpanPainter(Surface& surface, const RectSet& clip, const Ink& ink);
  // Paints columns [x0, x1) of row y where the clip allows. Shapes send a run or three a row, so
  // the common case (one clip rectangle, one colour copied) is decided here, without a call.
  void Fill(int32_t y, int32_t x0, int32_t x1) {
    if (!plain_rect_) return FillClipped(y, x0, x1);
    if (y < rect_.top || y >= rect_.bottom) return;
    x0 = std::max(x0, rect_.left), x1 = std::min(x1, rect_.right);
    if (x0 >= x1) return;
    Pixel* out = surface_.Row(y) + x0;
    if (x1 - x0 > 2) return FillPixels(out, static_cast<size_t>(x1 - x0), color_);
    // An outline's sides and a line's steps: a pixel or two, in place.
    out[0] = color_;
    if (x1 - x0 == 2) out[1] = color_;
  }
  // Paints one pixel.
  void Dot(int32_t x, int32_t y) { Fill(y, x, x + 1); }
  // Paints column x of rows [y0, y1): a vertical line's pixels.
  void FillColumn(int32_t x, int32_t y0, int32_t y1);
  // Blends the ink's colour over n pixels from x0, by coverage 0 (none) to 255 (all); for glyphs.
  // The raster operation does not apply to partial coverage.
  void Blend(int32_t y, int32_t x0, const uint8_t* coverage, int32_t n);
  const Surface& surface() const { return surface_; }

 private:
  void FillClipped(int32_t y, int32_t x0, int32_t x1);
  void Paint(int32_t y, int32_t x0, int32_t x1);
  Surface& surface_;
  const RectSet& clip_;
  Ink ink_;
  Rop2 rop_;
  // The clip is one rectangle and the ink one colour copied onto a colour surface.
  bool plain_rect_ = false;
  PixelRect rect_;  // with plain_rect_ the clip, else its bounds
  Pixel color_ = 0;
  size_t band_ = 0;  // the band of the last row asked, where the next search starts
  const Band* FindBand(int32_t y);
};

}  // namespace kav::platform
