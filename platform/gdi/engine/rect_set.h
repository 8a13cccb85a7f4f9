// Sets of device pixels made of rectangles: what regions and clip areas are. A set is kept as
// bands of rows, top to bottom, each band a list of disjoint column intervals, left to right;
// neighbouring bands with the same intervals are one band, so equal sets are equal lists.
#pragma once

#include <cstdint>
#include <vector>

namespace kav::platform {

// Columns [x0, x1).
struct Interval {
  int32_t x0 = 0, x1 = 0;
  bool operator==(const Interval&) const = default;
};

// Rows [y0, y1), all with the same intervals.
struct Band {
  int32_t y0 = 0, y1 = 0;
  std::vector<Interval> intervals;
  bool operator==(const Band&) const = default;
};

struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool Empty() const { return left >= right || top >= bottom; }
};

enum class SetOp { kAnd, kOr, kXor, kDiff };

class RectSet {
 public:
  RectSet() = default;
  explicit RectSet(const PixelRect& rect);

  bool Empty() const { return bands_.empty(); }
  // One rectangle (or none): a simple region.
  bool Simple() const { return bands_.size() == 1 && bands_[0].intervals.size() == 1; }
  PixelRect Bounds() const;
  const std::vector<Band>& bands() const { return bands_; }
  bool Contains(int32_t x, int32_t y) const;
  // The band holding row y, or null.
  const Band* BandAt(int32_t y) const;

  // The union of rectangles given in any order, overlapping or not.
  static RectSet FromRects(const std::vector<PixelRect>& rects);
  static RectSet Combine(const RectSet& a, const RectSet& b, SetOp op);
  // Moves every pixel by (dx, dy), coordinates kept within the engine's range.
  void Offset(int32_t dx, int32_t dy);

  bool operator==(const RectSet&) const = default;

 private:
  void Append(int32_t y0, int32_t y1, std::vector<Interval>&& intervals);
  // The intersection with one rectangle.
  RectSet ClipTo(const PixelRect& r) const;
  std::vector<Band> bands_;
};

// Device coordinates the engine works in: anything mapped from logical coordinates is clamped to
// this range, far beyond any surface, so that no sum of two of them overflows.
inline constexpr int32_t kCoordLimit = 1 << 29;
int32_t ClampCoord(int64_t v);

}  // namespace kav::platform
