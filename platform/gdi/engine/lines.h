// Lines: cosmetic ones of one pixel, stepped along their longer axis and styled (dash, dot, ...),
// leaving out their last pixel; wide ones as shapes with round ends and round joins.
#pragma once

#include <cstdint>

#include "platform/gdi/engine/polygon.h"
#include "platform/gdi/engine/rect_set.h"
#include "platform/gdi/engine/span_set.h"
#include "platform/gdi/engine/spans.h"

namespace kav::platform {

// The dash pattern of a pen style (PS_SOLID 0 to PS_DASHDOTDOT 4): lengths in pixels, on and off
// in turn, starting on. A solid style has one length of 0.
struct DashPattern {
  uint8_t lengths[6] = {};
  uint8_t count = 0;
  static DashPattern Of(int style);
};

// A run of cosmetic segments drawn one after another, the dash pattern carried on from one
// segment to the next, as a polyline draws.
class CosmeticLine {
 public:
  // `on` paints the pattern's dashes; `gaps` (null for a transparent background) its gaps.
  // Only pixels within `bounds` are stepped through, however long the segment.
  CosmeticLine(SpanPainter& on, SpanPainter* gaps, int style, const PixelRect& bounds);
  ~CosmeticLine() { Flush(); }
  CosmeticLine(const CosmeticLine&) = delete;
  CosmeticLine& operator=(const CosmeticLine&) = delete;
  // From (x0, y0) to (x1, y1), the last pixel left out.
  void Segment(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  // Paints what is pending.
  void Flush();

 private:
  void Put(int64_t x, int64_t y, bool dash);
  struct Run {
    SpanPainter* painter = nullptr;
    int32_t y = 0, x0 = 0, x1 = 0;
    bool open = false;
  };
  void Extend(Run& run, int32_t x, int32_t y);
  Run on_, gaps_;
  DashPattern dash_;
  PixelRect bounds_;
  uint32_t phase_ = 0;  // pixels into the pattern
};

// std::llround (halves away from zero) without a call into the library: a wide line rounds 128
// numbers for each of its joins.
int64_t RoundHalfAway(double v);

// Adds the pixels of a wide polyline (device points, `width` pixels wide, round ends and joins)
// to `set`; `closed` joins the last point to the first. Segments far outside `bounds` cost nothing.
void AddWidePolyline(SpanSet& set, const Vertex* points, size_t count, int32_t width, bool closed,
                     const PixelRect& bounds);

}  // namespace kav::platform
