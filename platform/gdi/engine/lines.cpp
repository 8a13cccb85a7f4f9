#include "platform/gdi/engine/lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "platform/gdi/engine/stretching.h"

namespace kav::platform {

DashPattern DashPattern::Of(int style) {
  switch (style) {
    case 1:  // PS_DASH
      return {{18, 6}, 2};
    case 2:  // PS_DOT
      return {{3, 3}, 2};
    case 3:  // PS_DASHDOT
      return {{9, 6, 3, 6}, 4};
    case 4:  // PS_DASHDOTDOT
      return {{9, 3, 3, 3, 3, 3}, 6};
    default:
      return {{0}, 0};
  }
}

CosmeticLine::CosmeticLine(SpanPainter& on, SpanPainter* gaps, int style, const PixelRect& bounds)
    : dash_(DashPattern::Of(style)), bounds_(bounds) {
  on_.painter = &on;
  gaps_.painter = gaps;
}

void CosmeticLine::Extend(Run& run, int32_t x, int32_t y) {
  if (!run.painter) return;
  if (run.open && run.y == y && (x == run.x1 || x + 1 == run.x0)) {
    if (x == run.x1)
      ++run.x1;
    else
      --run.x0;
    return;
  }
  if (run.open) run.painter->Fill(run.y, run.x0, run.x1);
  run = {run.painter, y, x, x + 1, true};
}

void CosmeticLine::Flush() {
  for (Run* run : {&on_, &gaps_}) {
    if (run->open) run->painter->Fill(run->y, run->x0, run->x1);
    run->open = false;
  }
}

void CosmeticLine::Put(int64_t x, int64_t y, bool dash) {
  if (x < bounds_.left || x >= bounds_.right || y < bounds_.top || y >= bounds_.bottom) return;
  Extend(dash ? on_ : gaps_, static_cast<int32_t>(x), static_cast<int32_t>(y));
}

void CosmeticLine::Segment(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const int64_t n = std::max(std::llabs(dx), std::llabs(dy));  // pixels drawn: the last left out
  if (n == 0) return;
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
  const int64_t major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int64_t minor_delta = x_major ? dy : dx;
  const int64_t minor_step = minor_delta < 0 ? -1 : 1;
  const int64_t minor_len = std::llabs(minor_delta);
  // Steps t in [0, n) whose major coordinate lies in the bounds, widened by one for the minor one.
  const int64_t lo = x_major ? bounds_.left : bounds_.top, hi = x_major ? bounds_.right : bounds_.bottom;
  int64_t t0 = 0, t1 = n;
  if (major_step > 0) {
    t0 = std::max<int64_t>(t0, lo - major0);
    t1 = std::min<int64_t>(t1, hi - major0);
  } else {
    t0 = std::max<int64_t>(t0, major0 - hi + 1);
    t1 = std::min<int64_t>(t1, major0 - lo + 1);
  }
  // The minor coordinate moves minor_len / n a step: keep the steps where it can be in the bounds.
  if (minor_len > 0 && t0 < t1) {
    const int64_t mlo = (x_major ? bounds_.top : bounds_.left) - 1,
                  mhi = (x_major ? bounds_.bottom : bounds_.right) + 1;
    // minor(t) ~ minor0 + minor_step * t * minor_len / n.
    double a = (static_cast<double>(mlo) - static_cast<double>(minor0)) * static_cast<double>(minor_step) *
               static_cast<double>(n) / static_cast<double>(minor_len);
    double b = (static_cast<double>(mhi) - static_cast<double>(minor0)) * static_cast<double>(minor_step) *
               static_cast<double>(n) / static_cast<double>(minor_len);
    if (a > b) std::swap(a, b);
    t0 = std::max<int64_t>(t0, static_cast<int64_t>(std::max(std::floor(a) - 2, -1.0)));
    t1 = std::min<int64_t>(t1, static_cast<int64_t>(std::min(std::ceil(b) + 2, static_cast<double>(n))));
  }
  const uint32_t period = [&] {
    uint32_t p = 0;
    for (uint8_t k = 0; k < dash_.count; ++k) p += dash_.lengths[k];
    return p;
  }();
  if (t0 >= t1) {
    if (period) phase_ = static_cast<uint32_t>((phase_ + static_cast<uint64_t>(n)) % period);
    return;
  }
  if (!period && minor_len == 0) {
    // A solid horizontal line is one run, as the table rules of a drawing mostly are; a solid
    // vertical one its pixels in one column, painted down it a clip band at a time instead of a
    // run each. What is pending goes first, as the first pixel would send it.
    Flush();
    const int64_t a = major0 + major_step * t0, b = major0 + major_step * (t1 - 1);
    const auto from = static_cast<int32_t>(std::min(a, b)), to = static_cast<int32_t>(std::max(a, b) + 1);
    if (x_major && y0 >= bounds_.top && y0 < bounds_.bottom)
      on_.painter->Fill(static_cast<int32_t>(y0), from, to);
    else if (!x_major && x0 >= bounds_.left && x0 < bounds_.right)
      on_.painter->FillColumn(static_cast<int32_t>(x0), from, to);
    return;
  }
  // minor offset at step t: floor((2 t minor_len + n) / (2 n)), the nearest pixel to the true line.
  LineStepper minor(2 * minor_len, n, 2 * n, t0);
  uint32_t phase = period ? static_cast<uint32_t>((phase_ + static_cast<uint64_t>(t0)) % period) : 0;
  for (int64_t t = t0; t < t1; ++t, minor.Next()) {
    bool dash = true;
    if (period) {
      uint32_t at = phase, k = 0;
      while (at >= dash_.lengths[k]) at -= dash_.lengths[k++];
      dash = (k & 1) == 0;
      if (++phase == period) phase = 0;
    }
    int64_t major = major0 + major_step * t, off = minor0 + minor_step * minor.value();
    if (x_major)
      Put(major, off, dash);
    else
      Put(off, major, dash);
  }
  if (period) phase_ = static_cast<uint32_t>((phase_ + static_cast<uint64_t>(n)) % period);
}

int64_t RoundHalfAway(double v) {
  // Below 2^52 the fraction v - trunc(v) is exact, and so are its comparisons with one half.
  if (!(std::fabs(v) < 0x1p52)) return std::llround(v);
  const auto t = static_cast<int64_t>(v);
  const double f = v - static_cast<double>(t);
  return f >= 0.5 ? t + 1 : f <= -0.5 ? t - 1 : t;
}

namespace {

constexpr int64_t kSub = 16;  // wide lines are shaped in sixteenths of a pixel

// Cuts a segment to a rectangle (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double l, double t, double r, double b) {
  double u0 = 0, u1 = 1, dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - l, r - x0, y0 - t, b - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double u = q[i] / p[i];
    if (p[i] < 0)
      u0 = std::max(u0, u);
    else
      u1 = std::min(u1, u);
    if (u0 > u1) return false;
  }
  double nx0 = x0 + u0 * dx, ny0 = y0 + u0 * dy;
  x1 = x0 + u1 * dx, y1 = y0 + u1 * dy;
  x0 = nx0, y0 = ny0;
  return true;
}

Vertex Sub(double x, double y) {
  return {RoundHalfAway(x * kSub), RoundHalfAway(y * kSub)};
}

void AddPolygon(SpanSet& set, const Vertex* points, size_t count, const PixelRect& bounds) {
  FillPolygon(points, count, true, kSub, bounds.top, bounds.bottom, set);
}

// The round ends and joins of one line, all of one radius: a polygon of `sides` points around
// each centre. Its spans are worked out once, about the origin, and moved to each centre whose
// points are the origin's moved by whole pixels (nearly always; a centre far out may round a
// point differently, and is filled as its own polygon).
class Discs {
 public:
  explicit Discs(double radius)
      : radius_(radius),
        sides_(std::clamp(static_cast<int>(radius * 4), 8, 64)),
        stamp_(radius <= kStampedUpTo) {
    for (int i = 0; i < sides_; ++i) {
      const double a = 2 * std::numbers::pi * i / sides_;
      cos_[i] = std::cos(a);
      sin_[i] = std::sin(a);
      origin_[i] = Sub(radius_ * cos_[i], radius_ * sin_[i]);
      for (double v : {radius_ * cos_[i] * kSub, radius_ * sin_[i] * kSub})
        margin_ = std::min(margin_, std::abs(v - std::floor(v) - 0.5));
    }
    if (stamp_)
      FillPolygon(origin_, static_cast<size_t>(sides_), true, kSub, -kCoordLimit, kCoordLimit,
                  [this](int32_t y, int32_t x0, int32_t x1) {
                    spans_.push_back({y, x0, x1});
                  });
  }

  // (cx, cy) are whole pixels.
  void Add(SpanSet& set, double cx, double cy, const PixelRect& bounds) {
    const auto dx = static_cast<int64_t>(cx), dy = static_cast<int64_t>(cy);
    // Far from the engine's limits, so that neither polygon is clamped.
    bool moved = stamp_ && std::abs(cx) < kCoordLimit / 2 && std::abs(cy) < kCoordLimit / 2;
    // Adding the centre rounds each point's coordinate by at most this much, in sixteenths; while
    // that stays short of every coordinate's distance from a half, each rounds as the origin's
    // did, moved by the centre, and the points need not be worked out.
    const double slip = (std::max(std::abs(cx), std::abs(cy)) + radius_) * kSub * 0x1p-50;
    if (moved && slip < margin_) {
      Stamp(set, dx, dy, bounds);
      return;
    }
    for (int i = 0; i < sides_; ++i) {
      points_[i] = Sub(cx + radius_ * cos_[i], cy + radius_ * sin_[i]);
      moved = moved && points_[i].x == origin_[i].x + dx * kSub && points_[i].y == origin_[i].y + dy * kSub;
    }
    if (!moved) {
      AddPolygon(set, points_, static_cast<size_t>(sides_), bounds);
      return;
    }
    Stamp(set, dx, dy, bounds);
  }

 private:
  struct Span {
    int32_t y, x0, x1;
  };
  // The origin's spans moved by (dx, dy).
  void Stamp(SpanSet& set, int64_t dx, int64_t dy, const PixelRect& bounds) const {
    for (const Span& s : spans_) {
      const int64_t y = s.y + dy;
      if (y >= bounds.top && y < bounds.bottom)
        set.Add(static_cast<int32_t>(y), static_cast<int32_t>(s.x0 + dx), static_cast<int32_t>(s.x1 + dx));
    }
  }
  // Larger discs are few and are filled one by one, their rows limited to the bounds.
  static constexpr double kStampedUpTo = 1024;
  double radius_;
  int sides_;
  bool stamp_;
  double margin_ = 0.5;  // the least distance of the origin's points, in sixteenths, from a half
  double cos_[64], sin_[64];
  Vertex origin_[64], points_[64];
  std::vector<Span> spans_;
};

}  // namespace

void AddWidePolyline(SpanSet& set, const Vertex* points, size_t count, int32_t width, bool closed,
                     const PixelRect& bounds) {
  if (count == 0 || width <= 0) return;
  const double half = width / 2.0;
  Discs discs(half);
  // Everything beyond the bounds by more than the pen's width cannot reach them.
  const double l = bounds.left - width - 1.0, t = bounds.top - width - 1.0, r = bounds.right + width + 1.0,
               b = bounds.bottom + width + 1.0;
  auto inside = [&](double x, double y) { return x >= l && x <= r && y >= t && y <= b; };
  const size_t segments = closed && count > 2 ? count : count - 1;
  for (size_t i = 0; i < count; ++i) {
    const auto px = static_cast<double>(points[i].x), py = static_cast<double>(points[i].y);
    if (inside(px, py)) discs.Add(set, px, py, bounds);  // a round end or join
  }
  for (size_t i = 0; i < segments; ++i) {
    const Vertex& a = points[i];
    const Vertex& e = points[(i + 1) % count];
    double x0 = static_cast<double>(a.x), y0 = static_cast<double>(a.y), x1 = static_cast<double>(e.x),
           y1 = static_cast<double>(e.y);
    double len = std::hypot(x1 - x0, y1 - y0);
    if (len == 0 || !ClipSegment(x0, y0, x1, y1, l, t, r, b)) continue;
    double nx = -(y1 - y0) / std::hypot(x1 - x0, y1 - y0) * half,
           ny = (x1 - x0) / std::hypot(x1 - x0, y1 - y0) * half;
    if (!std::isfinite(nx) || !std::isfinite(ny)) continue;
    const Vertex quad[] = {Sub(x0 + nx, y0 + ny), Sub(x1 + nx, y1 + ny), Sub(x1 - nx, y1 - ny),
                           Sub(x0 - nx, y0 - ny)};
    AddPolygon(set, quad, 4, bounds);
  }
}

}  // namespace kav::platform
