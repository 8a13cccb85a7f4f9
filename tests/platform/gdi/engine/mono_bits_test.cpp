// Glyph bits painted straight into the rows against the same glyph filled a run at a time through
// SpanPainter: the same pixels for every width, bit pattern, place and clip, real glyphs included.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/engine/mono_bits.h"
#include "platform/gdi/engine/spans.h"
#include "platform/gdi/text/text_run.h"

namespace {

using kav::platform::Ink;
using kav::platform::MonoBits;
using kav::platform::PaintMonoBits;
using kav::platform::Pixel;
using kav::platform::PixelRect;
using kav::platform::RectSet;
using kav::platform::SpanPainter;
using kav::platform::Surface;
using kav::platform::text::GlyphBitmap;

// Wide enough for rows of more than one 64-bit word inside the clip.
constexpr int kWidth = 160, kHeight = 20;

MonoBits BitsOf(const GlyphBitmap& g) {
  return {g.bits.data(), g.bits.size(), static_cast<size_t>(g.pitch), g.width, g.rows};
}

// A surface of random pixels (black and white ones when monochrome), so that a pixel painted that
// should not be, or left that should be painted, shows.
Surface Made(bool monochrome) {
  Surface s;
  EXPECT_TRUE(s.Allocate(kWidth, kHeight));
  s.monochrome = monochrome;
  std::mt19937 random(3);
  for (Pixel& p : s.pixels) p = monochrome ? (random() & 1 ? 0xFFFFFF : 0) : random() & 0xFFFFFF;
  return s;
}
Surface Background(bool monochrome) {
  static const Surface colour = Made(false), mono = Made(true);
  return monochrome ? mono : colour;
}

// Paints the glyph both ways at (x, y) and says where the two surfaces first differ.
std::string Compare(const GlyphBitmap& glyph, int32_t x, int32_t y, const RectSet& clip, bool monochrome,
                    Pixel color) {
  Surface fast = Background(monochrome), spans = Background(monochrome);
  EXPECT_TRUE(PaintMonoBits(fast, clip, BitsOf(glyph), x + glyph.left, y - glyph.top, color));
  Ink ink;
  ink.color = color;
  SpanPainter paint(spans, clip, ink);
  PixelRect b = clip.Bounds();
  kav::platform::text::FillGlyph(glyph, x, y, {b.left, b.top, b.right, b.bottom},
                                 [&](int32_t row, int32_t x0, int32_t x1) { paint.Fill(row, x0, x1); });
  if (fast.pixels == spans.pixels) return "";
  for (int row = 0; row < kHeight; ++row)
    for (int col = 0; col < kWidth; ++col)
      if (fast.Row(row)[col] != spans.Row(row)[col])
        return "pixel (" + std::to_string(col) + ", " + std::to_string(row) + ")";
  return "";
}

// Clips within the surface: all of it, one rectangle, bands of several intervals with gaps, none.
std::vector<RectSet> Clips() {
  return {RectSet(PixelRect{0, 0, kWidth, kHeight}), RectSet(PixelRect{3, 2, 19, 15}),
          RectSet::FromRects({{0, 0, 7, 6},
                              {10, 1, 23, 4},
                              {2, 8, 12, 18},
                              {14, 9, 16, 19},
                              {17, 12, 24, 20},
                              {30, 0, 150, 9},
                              {31, 11, 160, 20}}),
          RectSet()};
}

// Widths 1 to 40, so that rows and runs end at every bit of a byte and cross bytes, and rows of more
// than one word; rows of random bits, all ones, alternating and none; a pitch with padding bytes
// full of set bits that must not show.
TEST(MonoBits, EveryWidthPlaceAndClipPaintsWhatTheSpansPaint) {
  const std::vector<RectSet> clips = Clips();
  std::mt19937 random(11);
  std::vector<int> widths;
  for (int width = 1; width <= 40; ++width) widths.push_back(width);
  widths.insert(widths.end(), {63, 64, 65, 71, 72, 129, 150});
  for (int width : widths) {
    for (int padding : {0, 3}) {
      GlyphBitmap g;
      g.width = width;
      g.rows = 7;
      g.pitch = (width + 7) / 8 + padding;
      g.left = padding ? -2 : 0;
      g.top = padding ? 3 : 0;
      g.bits.assign(static_cast<size_t>(g.pitch * g.rows), 0);
      for (int row = 0; row < g.rows; ++row) {
        uint8_t* bits = g.bits.data() + row * g.pitch;
        for (int col = 0; col < g.pitch * 8; ++col) {  // the bits past the width set
          bool set = col >= width ? true
                     : row == 0   ? true
                     : row == 1   ? col % 2 == 0
                     : row == 2   ? false
                                  : random() % 3 != 0;
          if (set) bits[col / 8] |= static_cast<uint8_t>(0x80 >> (col % 8));
        }
      }
      const int xs[] = {-width - 1, -width + 1,     -3,         0,          5,     11,
                        29,         kWidth - width, kWidth - 3, kWidth - 1, kWidth};
      const int ys[] = {-g.rows, -3, 0, 6, kHeight - 4, kHeight - 1, kHeight};
      for (size_t c = 0; c < clips.size(); ++c)
        for (bool monochrome : {false, true})
          for (int x : xs)
            for (int y : ys) {
              std::string diff = Compare(g, x - g.left, y + g.top, clips[c], monochrome, 0x3366CC);
              ASSERT_EQ(diff, "") << "width " << width << " padding " << padding << " clip " << c << " at ("
                                  << x << ", " << y << ")" << (monochrome ? " monochrome" : "");
            }
    }
  }
}

// FreeType's own bitmaps of upright, rotated, bold and italic text, placed at every offset of a
// few pixels over the clip's corners and gaps.
TEST(MonoBits, RealGlyphsUprightAndRotatedPaintWhatTheSpansPaint) {
  if (!kav::platform::text::FamilyInstalled("Liberation Sans"))
    GTEST_SKIP() << "fontconfig finds no Liberation Sans (fonts-liberation)";
  const std::vector<RectSet> clips = Clips();
  for (int escapement : {0, 300, 900, 2250}) {
    for (bool bold : {false, true}) {
      kav::platform::text::FontRequest request;
      request.face = kav::platform::text::MapFace("Arial", 6, 0, 0);
      request.height = -17;
      request.bold = request.italic = bold;
      request.escapement = escapement;
      kav::platform::text::ScaledFont font;
      ASSERT_TRUE(font.Open(request));
      for (uint8_t code : {'W', 'g', '@', '%'}) {
        const GlyphBitmap* glyph = font.Bitmap(code);
        ASSERT_NE(glyph, nullptr);
        for (size_t c = 0; c < clips.size(); ++c)
          for (int x = -8; x < 40; x += 3)
            for (int y = -4; y < kHeight + 12; y += 5)
              ASSERT_EQ(Compare(*glyph, x, y, clips[c], false, 0xFF0000), "")
                  << code << " escapement " << escapement << " bold " << bold << " clip " << c << " at (" << x
                  << ", " << y << ")";
      }
    }
  }
}

// Rows the bytes cannot hold paint nothing and say so; an empty picture paints nothing.
TEST(MonoBits, BytesTooFewForTheRowsPaintNothing) {
  std::vector<uint8_t> bits(8, 0xFF);
  const RectSet clip(PixelRect{0, 0, kWidth, kHeight});
  struct Case {
    MonoBits picture;
    bool ok;
  } cases[] = {
      {{bits.data(), bits.size(), 2, 16, 5}, false},  // 10 bytes of rows in 8
      {{bits.data(), bits.size(), 1, 9, 4}, false},   // a pitch short of the width
      {{nullptr, 0, 1, 8, 1}, false},
      {{bits.data(), bits.size(), 2, 16, 4}, true},
      {{bits.data(), bits.size(), 1, 0, 4}, true},
  };
  for (const Case& c : cases) {
    Surface s = Background(false), before = Background(false);
    EXPECT_EQ(PaintMonoBits(s, clip, c.picture, 2, 2, 0), c.ok);
    const bool painted = s.pixels != before.pixels;
    EXPECT_EQ(painted, c.ok && c.picture.width > 0) << c.picture.width << " x " << c.picture.rows;
  }
}

}  // namespace
