#include "platform/gdi/engine/rect_set.h"

#include <algorithm>

namespace kav::platform {
namespace {

// The intervals of a boolean operation of two sorted interval lists, by a sweep over both.
std::vector<Interval> CombineIntervals(const std::vector<Interval>& a, const std::vector<Interval>& b,
                                       SetOp op) {
  std::vector<int32_t> edges;
  edges.reserve(2 * (a.size() + b.size()));
  for (const Interval& i : a) edges.insert(edges.end(), {i.x0, i.x1});
  for (const Interval& i : b) edges.insert(edges.end(), {i.x0, i.x1});
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<Interval> out;
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < edges.size(); ++k) {
    int32_t x0 = edges[k], x1 = edges[k + 1];
    while (ia < a.size() && a[ia].x1 <= x0) ++ia;
    while (ib < b.size() && b[ib].x1 <= x0) ++ib;
    bool in_a = ia < a.size() && a[ia].x0 <= x0;
    bool in_b = ib < b.size() && b[ib].x0 <= x0;
    bool in = false;
    switch (op) {
      case SetOp::kAnd:
        in = in_a && in_b;
        break;
      case SetOp::kOr:
        in = in_a || in_b;
        break;
      case SetOp::kXor:
        in = in_a != in_b;
        break;
      case SetOp::kDiff:
        in = in_a && !in_b;
        break;
    }
    if (!in) continue;
    if (!out.empty() && out.back().x1 == x0)
      out.back().x1 = x1;
    else
      out.push_back({x0, x1});
  }
  return out;
}

}  // namespace

int32_t ClampCoord(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit));
}

RectSet::RectSet(const PixelRect& r) {
  if (!r.Empty()) bands_.push_back({r.top, r.bottom, {{r.left, r.right}}});
}

PixelRect RectSet::Bounds() const {
  if (bands_.empty()) return {};
  PixelRect b{bands_.front().intervals.front().x0, bands_.front().y0, bands_.front().intervals.back().x1,
              bands_.back().y1};
  for (const Band& band : bands_) {
    b.left = std::min(b.left, band.intervals.front().x0);
    b.right = std::max(b.right, band.intervals.back().x1);
  }
  return b;
}

const Band* RectSet::BandAt(int32_t y) const {
  auto it =
      std::upper_bound(bands_.begin(), bands_.end(), y, [](int32_t v, const Band& b) { return v < b.y1; });
  return it != bands_.end() && it->y0 <= y ? &*it : nullptr;
}

bool RectSet::Contains(int32_t x, int32_t y) const {
  const Band* band = BandAt(y);
  if (!band) return false;
  for (const Interval& i : band->intervals)
    if (x >= i.x0 && x < i.x1) return true;
  return false;
}

void RectSet::Append(int32_t y0, int32_t y1, std::vector<Interval>&& intervals) {
  if (y0 >= y1 || intervals.empty()) return;
  if (!bands_.empty() && bands_.back().y1 == y0 && bands_.back().intervals == intervals) {
    bands_.back().y1 = y1;
    return;
  }
  bands_.push_back({y0, y1, std::move(intervals)});
}

RectSet RectSet::ClipTo(const PixelRect& r) const {
  RectSet out;
  for (const Band& band : bands_) {
    const int32_t y0 = std::max(band.y0, r.top), y1 = std::min(band.y1, r.bottom);
    if (y0 >= y1) continue;
    std::vector<Interval> kept;
    for (const Interval& i : band.intervals) {
      const int32_t x0 = std::max(i.x0, r.left), x1 = std::min(i.x1, r.right);
      if (x0 < x1) kept.push_back({x0, x1});
    }
    out.Append(y0, y1, std::move(kept));
  }
  return out;
}

RectSet RectSet::Combine(const RectSet& a, const RectSet& b, SetOp op) {
  // A set and a rectangle, as every drawing call's clip and the surface are: the set's bands cut
  // to the rectangle, with no sweep over both.
  if (op == SetOp::kAnd && b.Simple()) return a.ClipTo(b.Bounds());
  if (op == SetOp::kAnd && a.Simple()) return b.ClipTo(a.Bounds());
  std::vector<int32_t> rows;
  rows.reserve(2 * (a.bands_.size() + b.bands_.size()));
  for (const Band& band : a.bands_) rows.insert(rows.end(), {band.y0, band.y1});
  for (const Band& band : b.bands_) rows.insert(rows.end(), {band.y0, band.y1});
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  static const std::vector<Interval> kNone;
  RectSet out;
  size_t ia = 0, ib = 0;
  for (size_t k = 0; k + 1 < rows.size(); ++k) {
    int32_t y0 = rows[k], y1 = rows[k + 1];
    while (ia < a.bands_.size() && a.bands_[ia].y1 <= y0) ++ia;
    while (ib < b.bands_.size() && b.bands_[ib].y1 <= y0) ++ib;
    const auto& in_a = ia < a.bands_.size() && a.bands_[ia].y0 <= y0 ? a.bands_[ia].intervals : kNone;
    const auto& in_b = ib < b.bands_.size() && b.bands_[ib].y0 <= y0 ? b.bands_[ib].intervals : kNone;
    out.Append(y0, y1, CombineIntervals(in_a, in_b, op));
  }
  return out;
}

RectSet RectSet::FromRects(const std::vector<PixelRect>& rects) {
  // Neighbours joined in pairs, level by level, so each rectangle takes part in log2(n) unions of
  // sets no larger than their result: a region record of many scans, in order or overlapping
  // each other, costs the sizes of its unions times log n rather than a sweep over every rectangle
  // still open at each row.
  std::vector<RectSet> sets;
  sets.reserve(rects.size());
  for (const PixelRect& r : rects)
    if (!r.Empty()) sets.emplace_back(r);
  if (sets.empty()) return {};
  while (sets.size() > 1) {
    size_t out = 0;
    for (size_t i = 0; i < sets.size(); i += 2, ++out) {
      if (i + 1 < sets.size())
        sets[out] = Combine(sets[i], sets[i + 1], SetOp::kOr);
      else if (out != i)
        sets[out] = std::move(sets[i]);
    }
    sets.resize(out);
  }
  return std::move(sets.front());
}

void RectSet::Offset(int32_t dx, int32_t dy) {
  for (Band& band : bands_) {
    band.y0 = ClampCoord(int64_t{band.y0} + dy);
    band.y1 = ClampCoord(int64_t{band.y1} + dy);
    for (Interval& i : band.intervals) {
      i.x0 = ClampCoord(int64_t{i.x0} + dx);
      i.x1 = ClampCoord(int64_t{i.x1} + dx);
    }
  }
  // Clamping may squeeze bands or intervals to nothing at the limits.
  std::vector<PixelRect> rects;
  bool squeezed = false;
  for (const Band& band : bands_) {
    if (band.y0 >= band.y1) squeezed = true;
    for (const Interval& i : band.intervals) {
      if (i.x0 >= i.x1) squeezed = true;
      rects.push_back({i.x0, band.y0, i.x1, band.y1});
    }
  }
  if (squeezed) *this = FromRects(rects);
}

}  // namespace kav::platform
