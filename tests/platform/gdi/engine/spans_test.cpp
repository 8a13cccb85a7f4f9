// The span painter against a pixel-by-pixel reference: each pixel of a span that the clip holds
// takes the ink (its colour, or the pattern pixel at its place, where the mask lets it) through
// the raster operation's truth table. A clip of one rectangle and a copied colour take a short
// way; every other clip, ink and operation the general one; both must give the reference.
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/engine/polygon.h"
#include "platform/gdi/engine/raster_ops.h"
#include "platform/gdi/engine/span_set.h"
#include "platform/gdi/engine/spans.h"
#include "support/fixtures.h"

namespace {

using kav::platform::Ink;
using kav::platform::Pixel;
using kav::platform::PixelRect;
using kav::platform::RectSet;
using kav::platform::SpanPainter;
using kav::platform::Surface;

constexpr int kWidth = 40, kHeight = 12;

// Bit by bit: bit (p << 1 | d) of the code less one is the result.
Pixel ReferenceRop2(int code, Pixel p, Pixel d) {
  const unsigned table = static_cast<unsigned>(code - 1);
  Pixel out = 0;
  for (int bit = 0; bit < 24; ++bit) {
    const unsigned pd = ((p >> bit) & 1) << 1 | ((d >> bit) & 1);
    out |= static_cast<Pixel>((table >> pd) & 1) << bit;
  }
  return out;
}

void ReferenceFill(Surface& s, const RectSet& clip, const Ink& ink, int32_t y, int32_t x0, int32_t x1) {
  for (int32_t x = x0; x < x1; ++x) {
    if (!clip.Contains(x, y)) continue;
    Pixel p = ink.color;
    if (ink.pattern) {
      const int32_t px = ((x % ink.pattern_width) + ink.pattern_width) % ink.pattern_width;
      const int32_t py = ((y % ink.pattern_height) + ink.pattern_height) % ink.pattern_height;
      const size_t at = static_cast<size_t>(py * ink.pattern_width + px);
      if (ink.mask && !ink.mask[at]) continue;
      p = ink.pattern[at];
    }
    Pixel& d = s.Row(y)[x];
    d = ReferenceRop2(ink.rop2, p, d);
    if (s.monochrome) d = kav::platform::NearestMonochrome(d);
  }
}

Surface Noise(bool monochrome, unsigned seed) {
  Surface s;
  EXPECT_TRUE(s.Allocate(kWidth, kHeight));
  s.monochrome = monochrome;
  std::mt19937 random(seed);
  for (Pixel& p : s.pixels) p = monochrome ? (random() & 1 ? kav::platform::kWhite : 0) : random() & 0xFFFFFF;
  return s;
}

struct Span {
  int32_t y, x0, x1;
};

// Spans at and across every edge of the clips below, outside them, empty, reversed, one pixel.
const std::vector<Span>& Spans() {
  static const std::vector<Span> spans = {
      {0, 0, kWidth}, {1, -5, 3},  {2, 37, 50}, {3, 5, 6},   {4, 5, 5},      {5, 9, 4},
      {6, 4, 5},      {6, 29, 30}, {7, 3, 31},  {8, 10, 20}, {9, -100, 100}, {10, 30, 31},
      {11, 0, 1},     {-1, 0, 40}, {12, 0, 40}, {2, 4, 5},   {9, 28, 29},    {5, 11, 12},
      {8, 11, 12},    {3, 20, 21}, {4, 4, 30},  {10, 3, 4},  {7, 16, 24},    {1, 14, 27},
  };
  return spans;
}

TEST(SpanPainter, EveryClipInkAndOperationPaintsAsThePixelByPixelReference) {
  struct Clip {
    std::string name;
    RectSet set;
  };
  const std::vector<Clip> clips = {
      {"the surface", RectSet(PixelRect{0, 0, kWidth, kHeight})},
      {"one rectangle inside", RectSet(PixelRect{4, 2, 30, 11})},
      {"one pixel", RectSet(PixelRect{5, 5, 6, 6})},
      {"two rectangles in a row and one below",
       RectSet::FromRects({{4, 2, 12, 9}, {16, 2, 29, 9}, {8, 9, 20, 12}})},
      {"nothing", RectSet()},
  };
  const Pixel pattern[6] = {0x123456, 0xFFFFFF, 0, 0xA0B0C0, 0x0F0F0F, 0x777777};  // 3 x 2
  const uint8_t mask[6] = {1, 0, 1, 1, 1, 0};
  struct Kind {
    std::string name;
    Ink ink;
  };
  std::vector<Kind> kinds;
  for (int rop2 = 1; rop2 <= 16; ++rop2) {
    Ink solid;
    solid.color = 0x3C5AA5;
    solid.rop2 = rop2;
    kinds.push_back({"colour, ROP2 " + std::to_string(rop2), solid});
    Ink patterned = solid;
    patterned.pattern = pattern;
    patterned.pattern_width = 3;
    patterned.pattern_height = 2;
    kinds.push_back({"pattern, ROP2 " + std::to_string(rop2), patterned});
    patterned.mask = mask;
    kinds.push_back({"hatch, transparent, ROP2 " + std::to_string(rop2), patterned});
  }
  unsigned seed = 1;
  for (const Clip& clip : clips) {
    for (const Kind& kind : kinds) {
      for (bool monochrome : {false, true}) {
        Surface got = Noise(monochrome, seed), want = Noise(monochrome, seed);
        ++seed;
        SpanPainter painter(got, clip.set, kind.ink);
        for (const Span& s : Spans()) {
          painter.Fill(s.y, s.x0, s.x1);
          ReferenceFill(want, clip.set, kind.ink, s.y, s.x0, s.x1);
        }
        ASSERT_EQ(got.pixels, want.pixels)
            << clip.name << ", " << kind.name << (monochrome ? ", monochrome" : "");
      }
    }
  }
}

// A polygon's spans go to a painter or a set directly: the pixels are those of the same spans
// sent one by one through a function.
TEST(SpanPainter, PolygonsFilledStraightIntoAPainterOrASetMatchTheirSpansOneByOne) {
  const std::vector<kav::platform::Vertex> star = {{20, -3}, {33, 14}, {-4, 3}, {44, 3}, {7, 14}};
  const RectSet clip = RectSet::FromRects({{2, 1, 18, 10}, {21, 1, 38, 10}});
  for (bool winding : {false, true}) {
    for (int rop2 : {7, 13}) {  // R2_XORPEN shows a pixel painted twice
      Ink ink;
      ink.color = 0x00FF80;
      ink.rop2 = rop2;
      Surface direct = Noise(false, 9), via_set = Noise(false, 9), want = Noise(false, 9);
      SpanPainter painter(direct, clip, ink);
      kav::platform::FillPolygons(star, {star.size()}, winding, 1, 0, kHeight, painter);
      kav::platform::SpanSet set(0, 0, kWidth, kHeight);
      kav::platform::FillPolygon(star.data(), star.size(), winding, 1, 0, kHeight, set);
      SpanPainter set_painter(via_set, clip, ink);
      set.Paint(set_painter);
      kav::platform::FillPolygons(
          star, {star.size()}, winding, 1, 0, kHeight,
          [&](int32_t y, int32_t x0, int32_t x1) { ReferenceFill(want, clip, ink, y, x0, x1); });
      EXPECT_EQ(direct.pixels, want.pixels) << "painter, winding " << winding << ", ROP2 " << rop2;
      EXPECT_EQ(via_set.pixels, want.pixels) << "set, winding " << winding << ", ROP2 " << rop2;
    }
  }
}

// A span set paints the union of what it was given, each pixel once, whatever the order and the
// overlaps, within its window.
TEST(SpanSet, PaintsTheUnionOfItsSpansOncePerPixelWithinItsWindow) {
  std::mt19937 random(17);
  for (int round = 0; round < 40; ++round) {
    const PixelRect window{3, 1, 35, 11};
    kav::platform::SpanSet set(window.left, window.top, window.right, window.bottom);
    std::vector<std::vector<bool>> in(kHeight, std::vector<bool>(kWidth, false));
    std::uniform_int_distribution<int32_t> y(-2, kHeight + 1), x(-4, kWidth + 4), len(-2, 9);
    const int count = round % 5 == 0 ? 1 : round;
    for (int k = 0; k < count; ++k) {
      const int32_t sy = y(random), x0 = x(random), x1 = x0 + len(random);
      set.Add(sy, x0, x1);
      for (int32_t px = x0; px < x1; ++px)
        if (sy >= window.top && sy < window.bottom && px >= window.left && px < window.right)
          in[static_cast<size_t>(sy)][static_cast<size_t>(px)] = true;
    }
    Ink invert;
    invert.rop2 = 6;  // R2_NOT: a pixel painted twice would come back
    Surface got = Noise(false, static_cast<unsigned>(round)), want = got;
    const RectSet whole(PixelRect{0, 0, kWidth, kHeight});
    SpanPainter painter(got, whole, invert);
    set.Paint(painter);
    for (int32_t py = 0; py < kHeight; ++py)
      for (int32_t px = 0; px < kWidth; ++px)
        if (in[static_cast<size_t>(py)][static_cast<size_t>(px)]) want.Row(py)[px] ^= 0xFFFFFF;
    ASSERT_EQ(got.pixels, want.pixels) << "round " << round;
  }
}

// Every length around the short and the long way, at every alignment: the run and nothing else.
TEST(FillPixels, FillsExactlyTheRunAtEveryLengthAndAlignment) {
  for (size_t offset = 0; offset < 8; ++offset) {
    for (size_t n : {0, 1, 3, 4, 15, 16, 17, 31, 33, 64, 255, 1001}) {
      std::vector<Pixel> row(n + 24, 0xA5A5A5);
      kav::platform::FillPixels(row.data() + offset, n, 0x00C0FFEE);
      for (size_t i = 0; i < row.size(); ++i) {
        const bool inside = i >= offset && i < offset + n;
        ASSERT_EQ(row[i], inside ? 0x00C0FFEEu : 0xA5A5A5u) << n << " from " << offset << ", at " << i;
      }
    }
  }
}

}  // namespace
