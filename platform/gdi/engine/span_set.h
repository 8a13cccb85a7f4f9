// The pixels of one shape, gathered row by row before they are painted, so that pieces that
// overlap (the segments and round joins of a wide line, say) paint each pixel once, whatever the
// raster operation. Only rows within a window (the surface's) are kept.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/engine/rect_set.h"
#include "platform/gdi/engine/spans.h"

namespace kav::platform {

class SpanSet {
 public:
  // Keeps rows [y0, y1) and columns [x0, x1).
  SpanSet(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  ~SpanSet();
  SpanSet(const SpanSet&) = delete;
  SpanSet& operator=(const SpanSet&) = delete;
  // A wide line adds a span or more a row for each of its pieces: kept in one list, sorted into
  // rows when painted.
  void Add(int32_t y, int32_t x0, int32_t x1) {
    if (y < y0_ || y >= y1_) return;
    x0 = std::max(x0, x0_);
    x1 = std::min(x1, x1_);
    if (x0 >= x1) return;
    spans_.push_back({y, x0, x1});
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }
  // Paints the union of what was added, each pixel once.
  void Paint(SpanPainter& painter);
  bool Empty() const { return spans_.empty(); }

 private:
  struct Span {
    int32_t y, x0, x1;
  };
  int32_t x0_, y0_, x1_, y1_;
  int32_t top_, bottom_;  // the rows of what was added, inclusive
  std::vector<Span> spans_;
  // The list of the set before, kept for the next (a wide polyline makes a set for every call).
  static std::vector<Span>& Spare();
};

}  // namespace kav::platform
