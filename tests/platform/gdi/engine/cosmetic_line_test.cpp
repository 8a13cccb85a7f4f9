// One-pixel lines against a step-by-step reference: n = the longer axis's length steps, the last
// pixel left out, the shorter axis at floor((2 t len + n) / (2 n)) on step t, the dash pattern
// running on across segments, each pixel painted once a step through the raster operation.
// Horizontal and vertical solid lines take a short way (one run, one column); every other line
// is stepped; both must give the reference, within the bounds and any clip.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/engine/lines.h"
#include "platform/gdi/engine/span_set.h"
#include "support/fixtures.h"

namespace {

using kav::platform::CosmeticLine;
using kav::platform::DashPattern;
using kav::platform::Ink;
using kav::platform::Pixel;
using kav::platform::PixelRect;
using kav::platform::RectSet;
using kav::platform::SpanPainter;
using kav::platform::Surface;

constexpr int kWidth = 32, kHeight = 24;

struct Point {
  int64_t x, y;
};

// XOR or copy, on one pixel, if the bounds and the clip hold it.
void Put(Surface& s, const RectSet& clip, const PixelRect& bounds, int64_t x, int64_t y, Pixel color,
         bool xor_pen) {
  if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) return;
  if (!clip.Contains(static_cast<int32_t>(x), static_cast<int32_t>(y))) return;
  Pixel& d = s.Row(static_cast<int>(y))[x];
  d = xor_pen ? (d ^ color) & 0xFFFFFF : color;
}

void ReferencePolyline(Surface& s, const RectSet& clip, const PixelRect& bounds,
                       const std::vector<Point>& points, int style, Pixel on, Pixel off, bool gaps,
                       bool xor_pen) {
  const DashPattern dash = DashPattern::Of(style);
  uint32_t period = 0, phase = 0;
  for (uint8_t k = 0; k < dash.count; ++k) period += dash.lengths[k];
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const Point a = points[i], b = points[i + 1];
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const int64_t len = std::llabs(x_major ? dy : dx);
    for (int64_t t = 0; t < n; ++t) {
      bool dash_on = true;
      if (period) {
        uint32_t at = phase, k = 0;
        while (at >= dash.lengths[k]) at -= dash.lengths[k++];
        dash_on = (k & 1) == 0;
        phase = (phase + 1) % period;
      }
      const int64_t major = t, minor = (2 * t * len + n) / (2 * n);
      const int64_t x = a.x + (dx < 0 ? -1 : 1) * (x_major ? major : minor);
      const int64_t y = a.y + (dy < 0 ? -1 : 1) * (x_major ? minor : major);
      if (dash_on)
        Put(s, clip, bounds, x, y, on, xor_pen);
      else if (gaps)
        Put(s, clip, bounds, x, y, off, xor_pen);
    }
  }
}

Surface Grey() {
  Surface s;
  EXPECT_TRUE(s.Allocate(kWidth, kHeight));
  for (size_t i = 0; i < s.pixels.size(); ++i)
    s.pixels[i] = static_cast<Pixel>(0x404040 + i * 0x010203) & 0xFFFFFF;
  return s;
}

TEST(CosmeticLine, EveryDirectionStyleClipAndOperationMatchesTheStepByStepReference) {
  // Where a line comes back over its own pixels, the order of its dashes and gaps decides what
  // a copying pen leaves there: such lines are compared with one ink, or through XOR.
  struct Line {
    std::string name;
    std::vector<Point> points;
    bool overlaps = false;
  };
  const std::vector<Line> lines = {
      {"right", {{2, 5}, {29, 5}}},
      {"left", {{29, 6}, {2, 6}}},
      {"down", {{7, 1}, {7, 22}}},
      {"up", {{8, 22}, {8, 1}}},
      {"one pixel long, each way", {{4, 4}, {5, 4}, {5, 5}, {4, 5}, {4, 4}}},
      {"a staircase of runs", {{1, 1}, {30, 4}, {27, 22}}},
      {"no length", {{9, 9}, {9, 9}}},
      // clang-format off
      {"the eight octants from the centre",
       {{16, 12}, {30, 17}, {16, 12}, {21, 23}, {16, 12}, {11, 23}, {16, 12}, {1, 17},
        {16, 12}, {1, 7},   {16, 12}, {11, 0},  {16, 12}, {21, 0},  {16, 12}, {30, 7}},
       true},
      // clang-format on
      {"diagonals", {{0, 0}, {23, 23}, {31, 15}, {8, -8}}, true},
      {"a rule running on along its row, back over itself and on down",
       {{3, 10}, {12, 10}, {20, 10}, {6, 10}, {6, 20}, {6, 3}},
       true},
      {"far off the surface and across it",
       {{-500, 3}, {700, 3}, {5, -900}, {5, 900}, {-40, -30}, {70, 50}},
       true},
      {"along the edges of the surface",
       {{0, 0}, {kWidth, 0}, {kWidth - 1, 0}, {kWidth - 1, kHeight}, {0, kHeight - 1}, {kWidth, kHeight - 1}},
       true},
  };
  struct Clip {
    std::string name;
    RectSet set;
  };
  const std::vector<Clip> clips = {
      {"whole surface", RectSet(PixelRect{0, 0, kWidth, kHeight})},
      {"one rectangle", RectSet(PixelRect{5, 4, 27, 19})},
      {"three rectangles", RectSet::FromRects({{0, 0, 10, 8}, {14, 0, 20, 24}, {3, 12, 32, 16}})},
  };
  const std::vector<PixelRect> bounds = {{0, 0, kWidth, kHeight}, {4, 3, 22, 20}};
  for (const Line& line : lines) {
    for (const Clip& clip : clips) {
      for (const PixelRect& b : bounds) {
        for (int style : {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOTDOT}) {
          for (bool gaps : {false, true}) {
            if (style == PS_SOLID && gaps) continue;
            for (bool xor_pen : {false, true}) {
              if (line.overlaps && gaps && !xor_pen) continue;
              const Pixel on = 0xF0A050, off = 0x0A1B2C;
              Surface got = Grey(), want = Grey();
              Ink on_ink, off_ink;
              on_ink.color = on, off_ink.color = off;
              on_ink.rop2 = off_ink.rop2 = xor_pen ? R2_XORPEN : R2_COPYPEN;
              {
                SpanPainter on_painter(got, clip.set, on_ink), off_painter(got, clip.set, off_ink);
                CosmeticLine stroke(on_painter, gaps ? &off_painter : nullptr, style, b);
                for (size_t i = 0; i + 1 < line.points.size(); ++i)
                  stroke.Segment(line.points[i].x, line.points[i].y, line.points[i + 1].x,
                                 line.points[i + 1].y);
              }
              ReferencePolyline(want, clip.set, b, line.points, style, on, off, gaps, xor_pen);
              ASSERT_EQ(got.pixels, want.pixels)
                  << line.name << ", clip " << clip.name << ", bounds " << b.left << "," << b.top
                  << ", style " << style << (gaps ? ", opaque" : "") << (xor_pen ? ", XOR" : "");
            }
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

// Wide lines round their outlines' points as std::llround does, halves away from zero, without
// calling it: halves, their neighbours either side, negatives and numbers too large for the short
// way.
TEST(RoundHalfAway, RoundsAsLlroundDoes) {
  std::vector<double> values = {0.0, -0.0,   0.5,     -0.5,   1.5,     -1.5,
                                2.5, 0x1p52, -0x1p52, 0x1p60, -0x1p61, 1e300};
  for (double base : {0.0, 3.0, -7.0, 1234567.0, -98765.0, 0x1p40, 0x1p51 + 1}) {
    for (double half : {0.5, -0.5, 0.25, 0.75, 0.0}) {
      const double v = base + half;
      values.insert(values.end(), {v, std::nextafter(v, 1e308), std::nextafter(v, -1e308)});
    }
  }
  for (double v : values) EXPECT_EQ(kav::platform::RoundHalfAway(v), std::llround(v)) << v;
}

}  // namespace

namespace {

// A wide line's round end, moved from one worked out about the origin, against its own polygon
// filled where it stands: sides = 4 r (8 to 64) points r from the centre, in sixteenths rounded
// half away from zero. Centres along a long surface and partly off it, every width to 33.
TEST(WidePolyline, EveryRoundEndIsItsOwnPolygonWhereverItStands) {
  constexpr int kLong = 4200, kTall = 40;
  Surface got, want;
  ASSERT_TRUE(got.Allocate(kLong, kTall));
  ASSERT_TRUE(want.Allocate(kLong, kTall));
  const PixelRect bounds{0, 0, kLong, kTall};
  const RectSet clip(bounds);
  Ink invert;
  invert.rop2 = R2_NOT;
  for (int32_t width = 2; width <= 33; ++width) {
    for (int64_t cx : {-7, 0, 13, 517, 1023, 2049, 3333, 4095, 4199, 4206}) {
      const int64_t cy = 5 + (cx + width) % 30;
      kav::platform::SpanSet mine(0, 0, kLong, kTall), theirs(0, 0, kLong, kTall);
      const kav::platform::Vertex centre{cx, cy};
      kav::platform::AddWidePolyline(mine, &centre, 1, width, false, bounds);
      const double r = width / 2.0;
      const int sides = std::clamp(static_cast<int>(r * 4), 8, 64);
      std::vector<kav::platform::Vertex> disc;
      for (int i = 0; i < sides; ++i) {
        const double a = 2 * 3.14159265358979323846 * i / sides;
        disc.push_back({std::llround((static_cast<double>(cx) + r * std::cos(a)) * 16),
                        std::llround((static_cast<double>(cy) + r * std::sin(a)) * 16)});
      }
      kav::platform::FillPolygon(disc.data(), disc.size(), true, 16, 0, kTall, theirs);
      SpanPainter on_got(got, clip, invert), on_want(want, clip, invert);
      mine.Paint(on_got);
      theirs.Paint(on_want);
      ASSERT_EQ(got.pixels, want.pixels) << "width " << width << " at " << cx << "," << cy;
    }
  }
}

}  // namespace
