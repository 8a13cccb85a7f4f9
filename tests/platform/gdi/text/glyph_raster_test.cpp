// Glyphs drawn in place must be FT_Render_Glyph's bit for bit, box and all, for every face, size,
// angle and synthetic style the engine draws.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/text/font_config.h"
#include "platform/gdi/text/glyph_raster.h"

namespace {

namespace text = kav::platform::text;

constexpr int32_t kLoad = FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;

// FT_Render_Glyph's picture of the loaded glyph, rows from the top.
text::GlyphBitmap Rendered(FT_GlyphSlot slot, FT_Pos embolden) {
  text::GlyphBitmap out;
  if (embolden > 0) FT_Outline_Embolden(&slot->outline, embolden);
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0 || slot->bitmap.rows == 0 || slot->bitmap.width == 0)
    return out;
  const FT_Bitmap& b = slot->bitmap;
  out.width = static_cast<int>(b.width);
  out.rows = static_cast<int>(b.rows);
  out.pitch = std::abs(b.pitch);
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  for (unsigned row = 0; row < b.rows; ++row) {
    const unsigned char* src = b.pitch < 0 ? b.buffer + static_cast<size_t>(out.pitch) * (b.rows - 1 - row)
                                           : b.buffer + static_cast<size_t>(out.pitch) * row;
    out.bits.insert(out.bits.end(), src, src + out.pitch);
  }
  return out;
}

std::string Box(const text::GlyphBitmap& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.rows) + " at " + std::to_string(g.left) + "," +
         std::to_string(g.top) + " pitch " + std::to_string(g.pitch);
}

struct FaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

TEST(GlyphRaster, InPlaceIsFreeTypesRenderingBitForBit) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  std::unique_ptr<FcConfig, void (*)(FcConfig*)> config(text::LeanConfig(text::kSystemFontFolders),
                                                        [](FcConfig* c) { FcConfigDestroy(c); });
  std::vector<std::unique_ptr<FT_FaceRec_, FaceDeleter>> faces;
  for (const char* family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans",
                             "DejaVu Serif", "DejaVu Sans Mono"}) {
    text::FaceFile file;
    FT_Face face = nullptr;
    if (config && text::FindFace(config.get(), family, nullptr, false, false, true, &file) &&
        FT_New_Face(library, file.path.c_str(), file.index, &face) == 0)
      faces.emplace_back(face);
  }
  if (faces.empty()) {
    FT_Done_FreeType(library);
    GTEST_SKIP() << "neither Liberation nor DejaVu is installed";
  }

  // Latin letters of thin stems and dots (where drop-out control decides), and what the symbol
  // faces' code tables ask of DejaVu Sans: Greek, mathematical signs, pictures.
  const char32_t characters[] = {U'A',      U'g',      U'W',      U'i',      U'l',      U'.',
                                 U'&',      U'@',      U'\u03B1', U'\u03A9', U'\u2211', U'\u222B',
                                 U'\u2660', U'\u263A', U'\u2714', U' '};
  struct Style {
    int em_x, em_y;  // pixels
    int angle;       // tenths of a degree
    bool bold, italic;
  };
  std::vector<Style> styles;
  for (int em : {6, 7, 9, 11, 13, 16, 23, 24, 37, 64, 120, 200}) {
    for (int angle : {0, 450, 900, 1800, 2250, 3150}) {
      for (int synthetic = 0; synthetic < 4; ++synthetic)
        styles.push_back({em, em, angle, (synthetic & 1) != 0, (synthetic & 2) != 0});
    }
  }
  styles.push_back({30, 12, 0, false, false});  // a squeezed width
  styles.push_back({5, 40, 1200, true, true});

  int drawn = 0;
  for (const auto& face : faces) {
    for (const Style& style : styles) {
      ASSERT_EQ(FT_Set_Char_Size(face.get(), style.em_x * 64, style.em_y * 64, 72, 72), 0);
      const double radians = style.angle * M_PI / 1800.0, shear = style.italic ? 0.2 : 0;
      const double c = std::cos(radians), s = std::sin(radians);
      FT_Matrix m{static_cast<FT_Fixed>(std::lround(c * 65536)),
                  static_cast<FT_Fixed>(std::lround((c * shear - s) * 65536)),
                  static_cast<FT_Fixed>(std::lround(s * 65536)),
                  static_cast<FT_Fixed>(std::lround((s * shear + c) * 65536))};
      FT_Set_Transform(face.get(), style.angle || style.italic ? &m : nullptr, nullptr);
      const FT_Pos embolden = style.bold ? std::max<FT_Pos>(64, style.em_y * 64 / 24) : 0;
      for (char32_t ch : characters) {
        const FT_UInt index = FT_Get_Char_Index(face.get(), ch);
        if (index == 0 && ch != U' ') continue;
        ASSERT_EQ(FT_Load_Glyph(face.get(), index, kLoad), 0);
        const text::GlyphBitmap expected = Rendered(face->glyph, embolden);
        ASSERT_EQ(FT_Load_Glyph(face.get(), index, kLoad), 0);
        text::GlyphBitmap ours;
        if (!style.bold) {
          ASSERT_TRUE(text::RasterizeInPlace(library, face->glyph, &ours));
        } else {
          ours = text::RenderLoadedGlyph(library, face->glyph, embolden);
        }
        const std::string what = std::string(face->family_name) + " U+" + std::to_string(ch) + " em " +
                                 std::to_string(style.em_x) + "x" + std::to_string(style.em_y) + " angle " +
                                 std::to_string(style.angle) + (style.bold ? " bold" : "") +
                                 (style.italic ? " italic" : "");
        ASSERT_EQ(Box(ours), Box(expected)) << what;
        ASSERT_TRUE(ours.bits == expected.bits) << what;
        drawn += !ours.bits.empty();
      }
    }
  }
  EXPECT_GT(drawn, 1000);

  // The largest sizes, drawn in place or, past its limits, by FT_Render_Glyph: the same either way.
  FT_Face face = faces.front().get();
  for (int em : {2000, 4096}) {
    for (int angle : {0, 450}) {
      ASSERT_EQ(FT_Set_Char_Size(face, em * 64, em * 64, 72, 72), 0);
      const double c = std::cos(angle * M_PI / 1800.0), s = std::sin(angle * M_PI / 1800.0);
      FT_Matrix m{
          static_cast<FT_Fixed>(std::lround(c * 65536)), static_cast<FT_Fixed>(std::lround(-s * 65536)),
          static_cast<FT_Fixed>(std::lround(s * 65536)), static_cast<FT_Fixed>(std::lround(c * 65536))};
      FT_Set_Transform(face, angle ? &m : nullptr, nullptr);
      for (char32_t ch : {U'W', U'g'}) {
        const FT_UInt index = FT_Get_Char_Index(face, ch);
        ASSERT_EQ(FT_Load_Glyph(face, index, kLoad), 0);
        const text::GlyphBitmap expected = Rendered(face->glyph, 0);
        ASSERT_EQ(FT_Load_Glyph(face, index, kLoad), 0);
        const text::GlyphBitmap ours = text::RenderLoadedGlyph(library, face->glyph, 0);
        EXPECT_EQ(Box(ours), Box(expected)) << "em " << em << " angle " << angle;
        EXPECT_TRUE(ours.bits == expected.bits) << "em " << em << " angle " << angle;
      }
    }
  }
  FT_Set_Transform(face, nullptr, nullptr);
  faces.clear();
  FT_Done_FreeType(library);
}

}  // namespace
