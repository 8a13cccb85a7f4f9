// Metafile pictures drawn through the C++ API: the natural size each kind of picture gets, the
// window a picture is drawn through, smoothing, and the warnings of a damaged metafile.
#include <gtest/gtest.h>

#include <cstring>

#include "kavlib1/kavlib1.hpp"
#include "support/fixtures.h"
#include "support/metafile_bytes.h"

namespace {

using kavtest::MetafileWriter;

// A metafile picture of this mode and these extents around a metafile of these bytes, as the
// clipboard reader makes them.
kavlib1::MetafilePicture Picture(int mm, int x_ext, int y_ext, const std::vector<uint8_t>& metafile) {
  kavlib1::GlobalBlock bits = kavlib1::BlockFromBytes(metafile);
  HMETAFILE mf = SetMetaFileBits(bits.get());
  if (mf) bits.release();
  METAFILEPICT mfp{static_cast<int16_t>(mm), static_cast<int16_t>(x_ext), static_cast<int16_t>(y_ext), mf};
  kavlib1::ByteVector record(sizeof mfp);
  std::memcpy(record.data(), &mfp, sizeof mfp);
  return kavlib1::MetafilePicture(kavlib1::BlockFromBytes(record).release());
}

// A file read by READWMF, as the tool reads one.
kavlib1::MetafilePicture Read(const kavtest::TempDir& dir, const std::vector<uint8_t>& file) {
  kavlib1::Imported im = kavlib1::Import(dir.Write("picture.wmf", file), {});
  EXPECT_EQ(im.kind, kavlib1::Kind::kMetafilePicture);
  return std::move(im.picture);
}

std::vector<uint8_t> Boxed(int x0, int y0, int x1, int y1) {
  return MetafileWriter().Brush(BS_SOLID, RGB(255, 0, 0)).Select(0).Rectangle(x0, y0, x1, y1).Bytes();
}

// A box drawn with a brush that is then deleted, and a region of one scan (x 100 to 200, y 50 to
// 90, its header's box left empty) that takes the freed slot 0 and is filled.
std::vector<uint8_t> PaintedRegion() {
  return MetafileWriter()
      .Brush(BS_SOLID, RGB(255, 0, 0))
      .Select(0)
      .Rectangle(10, 20, 110, 70)
      .Delete(0)
      .Add(META_CREATEREGION, {0, 6, 0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 50, 90, 100, 200, 2})
      .Brush(BS_SOLID, RGB(0, 0, 255))
      .Add(META_FILLREGION, {0, 1})
      .Bytes();
}

TEST(MetafileDrawingTest, TheNaturalSizeComesFromTheExtentsTheWindowOrTheBounds) {
  kavtest::TempDir dir;
  const std::vector<uint8_t> windowed = MetafileWriter().WindowOrg(50, 50).WindowExt(200, -100).Bytes();
  struct Case {
    const char* what;
    std::function<kavlib1::MetafilePicture()> picture;
    kavlib1::DrawOptions options;
    int width, height;
  } cases[] = {
      {"a placeable box of 1 x 0.5 inch",
       [&] { return Read(dir, kavtest::Placeable(Boxed(0, 0, 9, 9), 0, 0, 1440, 720, 1440)); },
       {},
       96,
       48},
      {"the same at 300 dpi",
       [&] { return Read(dir, kavtest::Placeable(Boxed(0, 0, 9, 9), 0, 0, 1440, 720, 1440)); },
       {300, false, 4096},
       300,
       150},
      {"a placeable box beyond the largest side",
       [&] { return Read(dir, kavtest::Placeable(Boxed(0, 0, 9, 9), 0, 0, 14400, 7200, 1440)); },
       {96, false, 480},
       480,
       240},
      {"a plain file's window extent, in pixels", [&] { return Read(dir, windowed); }, {}, 200, 100},
      {"a plain file's window extent at 192 dpi",
       [&] { return Read(dir, windowed); },
       {192, false, 4096},
       400,
       200},
      {"a plain file without a window: the bounds drawn",
       [&] { return Read(dir, Boxed(10, 20, 110, 70)); },
       {},
       100,
       50},
      {"a pen 10 wide reaches 5 beyond the outline",
       [&] {
         return Read(dir, MetafileWriter().Pen(PS_SOLID, 10, 0).Select(0).Rectangle(10, 20, 110, 70).Bytes());
       },
       {},
       110,
       60},
      {"an inside-frame pen stays within a rectangle; along a line it reaches out",
       [&] {
         return Read(dir, MetafileWriter()
                              .Pen(PS_INSIDEFRAME, 10, 0)
                              .Select(0)
                              .Rectangle(10, 20, 110, 70)
                              .MoveTo(10, 20)
                              .LineTo(60, 20)
                              .Bytes());
       },
       {},
       105,
       55},
      {"a region painted beyond the shapes, in the slot a deleted brush freed",
       [&] { return Read(dir, PaintedRegion()); },
       {},
       190,
       70},
      {"a flood fill's seed beyond the shapes",
       [&] {
         return Read(dir, MetafileWriter()
                              .Brush(BS_SOLID, RGB(255, 0, 0))
                              .Select(0)
                              .Rectangle(10, 20, 110, 70)
                              .Add(META_EXTFLOODFILL, {0, 0, 0, 100, 150})
                              .Bytes());
       },
       {},
       140,
       80},
      {"an isotropic picture of 2 x 1 inch",
       [&] { return Picture(MM_ISOTROPIC, 5080, 2540, windowed); },
       {},
       192,
       96},
      {"an anisotropic picture without extents: its window",
       [&] { return Picture(MM_ANISOTROPIC, 0, 0, windowed); },
       {},
       200,
       100},
      {"MM_LOMETRIC, 1 inch square",
       [&] { return Picture(MM_LOMETRIC, 254, 254, Boxed(0, 0, 9, 9)); },
       {},
       96,
       96},
      {"MM_TWIPS, 2 x 1 inch", [&] { return Picture(MM_TWIPS, 2880, 1440, Boxed(0, 0, 9, 9)); }, {}, 192, 96},
  };
  for (const Case& c : cases) {
    kavlib1::MetafilePicture picture = c.picture();
    int width = 0, height = 0;
    // Measuring makes the metafile's objects and must delete them all again.
    const kavtest::LiveCounts before = kavtest::LiveCounts::Now();
    ASSERT_TRUE(kavlib1::MetafileNaturalSize(picture, c.options, &width, &height)) << c.what;
    EXPECT_EQ(kavtest::LiveCounts::Now(), before) << c.what;
    EXPECT_EQ(width, c.width) << c.what;
    EXPECT_EQ(height, c.height) << c.what;
  }
}

// A text's width and the font's cell and ascent as the platform measures them on a memory
// context: Arial of a 20-unit character height. False without fonts.
bool MeasureArial(const char* text, int* width, TEXTMETRIC* tm) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP room = CreateBitmap(2048, 1, 1, 1, nullptr);
  HGDIOBJ bitmap_before = SelectObject(dc, room);
  LOGFONT lf{};
  lf.lfHeight = -20;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ font_before = SelectObject(dc, font);
  const bool ok = GetTextMetrics(dc, tm) != FALSE;
  *width = LOWORD(GetTextExtent(dc, text, static_cast<int>(std::strlen(text))));
  SelectObject(dc, font_before);
  SelectObject(dc, bitmap_before);
  DeleteObject(font);
  DeleteObject(room);
  DeleteDC(dc);
  return ok && *width > 0;
}

TEST(MetafileDrawingTest, APlainFilesBoundsHoldItsTextsAsTheyAreDrawn) {
  int cx = 0;
  TEXTMETRIC tm{};
  if (!MeasureArial("Hello", &cx, &tm)) GTEST_SKIP() << "no font is installed";
  kavtest::TempDir dir;
  // "Hello" at (100, 100) and a pixel at (0, 0) or (300, 300), so that the size tells where the
  // text's box lies on the side away from the pixel.
  auto file = [](UINT align, int pixel, int escapement = 0, bool dx = false) {
    MetafileWriter w;
    w.Font(-20, "Arial", FW_NORMAL, escapement).Select(0).Add(META_SETTEXTALIGN, {static_cast<int>(align)});
    w.Add(META_SETPIXEL, {0, 0, pixel, pixel});
    if (dx) {
      // ExtTextOut with a dx array of 30 units a character: y, x, count, options, text, dx.
      w.Add(META_EXTTEXTOUT, {100, 100, 5, 0, 'H' | 'e' << 8, 'l' | 'l' << 8, 'o', 30, 30, 30, 30, 30});
    } else {
      w.TextOut(100, 100, "Hello");
    }
    return w.Bytes();
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> metafile;
    int width, height;
  } cases[] = {
      {"left and top", file(TA_LEFT | TA_TOP, 0), 100 + cx, 100 + tm.tmHeight},
      {"right and bottom", file(TA_RIGHT | TA_BOTTOM, 300), 200 + cx, 200 + tm.tmHeight},
      {"centre and baseline", file(TA_CENTER | TA_BASELINE, 300), 200 + (cx + 1) / 2, 200 + tm.tmAscent},
      {"turned a quarter counter-clockwise: up the page", file(TA_LEFT | TA_TOP, 300, 900), 200, 200 + cx},
      {"a dx array's length", file(TA_LEFT | TA_TOP, 0, 0, true), 250, 100 + tm.tmHeight},
  };
  for (const Case& c : cases) {
    kavlib1::MetafilePicture picture = Read(dir, c.metafile);
    int width = 0, height = 0;
    const kavtest::LiveCounts before = kavtest::LiveCounts::Now();
    ASSERT_TRUE(kavlib1::MetafileNaturalSize(picture, {}, &width, &height)) << c.what;
    EXPECT_EQ(kavtest::LiveCounts::Now(), before) << c.what;  // the measuring context and its fonts
    EXPECT_NEAR(width, c.width, 1) << c.what;
    EXPECT_NEAR(height, c.height, 1) << c.what;
  }
}

TEST(MetafileDrawingTest, ADamagedMetafileDrawsWhatComesBeforeTheDamageAndSaysWhy) {
  const kavtest::LiveCounts before = kavtest::LiveCounts::Now();
  {
    MetafileWriter w;
    w.WindowExt(20, 20).Brush(BS_SOLID, RGB(255, 0, 0)).Select(0);
    w.Add(META_POLYGON, {9, 0, 0, 5, 5});  // 9 points, holding 2
    w.PatBlt(0, 0, 20, 20, PATCOPY);
    w.AddRaw(0, META_RECTANGLE, {});
    kavlib1::MetafilePicture picture = Picture(MM_TEXT, 0, 0, w.Bytes());
    kavlib1::Pixels pixels;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(kavlib1::DrawMetafile(picture, 0, 0, {}, &pixels, &error, &warnings)) << error;
    EXPECT_EQ(pixels.width, 20);
    EXPECT_EQ(pixels.bits, 24);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "1 record did not fit its own length, counts or object indices and was skipped (Polygon 1)");
    EXPECT_EQ(warnings[1], "the metafile ends early: a record of size 0 at byte 84");
    const KavPlaybackReport report = kavlib1::MetafilePlayback(picture);
    EXPECT_EQ(report.damaged, 1u);
    EXPECT_EQ(report.end, KAV_PLAYBACK_ZERO_SIZE);
  }
  EXPECT_EQ(kavtest::LiveCounts::Now(), before);
}

TEST(MetafileDrawingTest, SizesThatCannotBeDrawnAreRefused) {
  kavlib1::MetafilePicture picture = Picture(MM_ANISOTROPIC, 2540, 2540, Boxed(0, 0, 9, 9));
  kavlib1::Pixels pixels;
  std::string error;
  EXPECT_FALSE(kavlib1::DrawMetafile(picture, 40000, 10, {}, &pixels, &error));
  EXPECT_EQ(error, "a drawing of 40000 x 10 is too large");
  EXPECT_FALSE(kavlib1::DrawMetafile(picture, -1, 10, {}, &pixels, &error));
  EXPECT_FALSE(kavlib1::DrawMetafile(picture, 10, 10, {0, false, 4096}, &pixels, &error));
  EXPECT_EQ(error, "the resolution is outside 1 to 9600 dpi");
  EXPECT_FALSE(kavlib1::DrawMetafile(kavlib1::MetafilePicture(), 10, 10, {}, &pixels, &error));
  // One side given: the other follows the picture's aspect.
  ASSERT_TRUE(kavlib1::DrawMetafile(Picture(MM_ANISOTROPIC, 5080, 2540, Boxed(0, 0, 9, 9)), 300, 0, {},
                                    &pixels, &error));
  EXPECT_EQ(pixels.height, 150);
}

// A metafile that stretches a 24-bit DIB of these pixels (top row first) over its window.
std::vector<uint8_t> DibDrawing(int width, int height, const std::vector<uint32_t>& rgb) {
  return MetafileWriter()
      .WindowExt(width, height)
      .StretchDib(0, 0, width, height, width, height, kavtest::PackedDib24(width, height, rgb))
      .Bytes();
}

TEST(MetafileDrawingTest, ItsPngIsTheFileThatItsPixelsMake) {
  // Written in the surface's own memory, the file must be the one of DrawMetafile's pixels:
  // palette pictures, pictures of too many colours for a palette (the drawing put back as it was
  // wherever the 257th colour comes), smoothing and damage.
  std::vector<uint32_t> ramp(300);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint32_t>(i * 0x010203u);
  // Runs of 1 to 9 pixels in five colours, shifted a pixel each row, so that a run ends at every
  // place of the palette pass's steps (and at the row's end); and 257 colours, the last only at
  // the bottom right.
  std::vector<uint32_t> runs(37 * 9), late(37 * 9, 0);
  for (size_t i = 0, run = 1, k = 0, left = 1; i < runs.size(); ++i) {
    runs[i] = 0x102030u * static_cast<uint32_t>(k % 5);
    if (--left == 0) run = run % 9 + 1, left = run, ++k;
  }
  for (size_t i = 0; i < 256; ++i) late[i] = static_cast<uint32_t>(i);
  late.back() = 0x808081;
  // 600 colours in two rows, the 257th in the first; 256 in the first row and the 257th first in
  // the second; 300 down one column.
  std::vector<uint32_t> first_row(600), second_row(256 * 3, 0x00FF00), column(300);
  for (size_t i = 0; i < first_row.size(); ++i) first_row[i] = static_cast<uint32_t>(i * 0x000101u);
  for (size_t i = 0; i < 256; ++i) second_row[i] = static_cast<uint32_t>(i << 16);
  second_row[256] = 0x0000FF;
  for (size_t i = 0; i < column.size(); ++i) column[i] = static_cast<uint32_t>(i * 0x010001u);
  // A second row like the first once the first's indices (all 0) lie over its low bytes.
  const std::vector<uint32_t> overlaid = {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1};
  // Two colours in turn in runs of 1 to 3, and a third and fourth now and then.
  std::vector<uint32_t> in_turn(41 * 7);
  for (size_t i = 0, run = 1, k = 0, left = 1; i < in_turn.size(); ++i) {
    in_turn[i] = i % 11 == 0 ? 0x00FF00 : i % 17 == 0 ? 0xFF00FF : k % 2 ? 0xFFFFFF : 0x000000;
    if (--left == 0) run = run % 3 + 1, left = run, ++k;
  }
  MetafileWriter damaged;
  damaged.WindowExt(20, 20).Brush(BS_SOLID, RGB(0, 0, 255)).Select(0).Rectangle(2, 2, 9, 9);
  damaged.AddRaw(0, META_RECTANGLE, {});
  struct Case {
    const char* what;
    std::vector<uint8_t> metafile;
    int width, height;
    bool smooth;
    int colour_type;  // of the file's header: 3 a palette picture, 2 RGB
  } cases[] = {
      {"a red box at its natural size", Boxed(0, 0, 9, 9), 0, 0, false, 3},
      {"a red box at 37 x 0", Boxed(0, 0, 9, 9), 37, 0, false, 3},
      {"300 colours",
       MetafileWriter()
           .WindowExt(30, 10)
           .StretchDib(0, 0, 30, 10, 30, 10, kavtest::PackedDib24(30, 10, ramp))
           .Bytes(),
       60, 20, false, 2},
      {"runs ending everywhere",
       MetafileWriter()
           .WindowExt(37, 9)
           .StretchDib(0, 0, 37, 9, 37, 9, kavtest::PackedDib24(37, 9, runs))
           .Bytes(),
       37, 9, false, 3},
      {"the 257th colour last",
       MetafileWriter()
           .WindowExt(37, 9)
           .StretchDib(0, 0, 37, 9, 37, 9, kavtest::PackedDib24(37, 9, late))
           .Bytes(),
       37, 9, false, 2},
      {"runs ending everywhere, each row twice", DibDrawing(37, 9, runs), 37, 18, false, 3},
      {"the 257th colour in the first row", DibDrawing(300, 2, first_row), 300, 2, false, 2},
      {"the 257th colour first in the second row", DibDrawing(256, 3, second_row), 256, 3, false, 2},
      {"300 colours down one column", DibDrawing(1, 300, column), 1, 300, false, 2},
      {"two colours in turn", DibDrawing(41, 7, in_turn), 41, 7, false, 3},
      {"a second row like the first's indices", DibDrawing(8, 2, overlaid), 8, 2, false, 3},
      {"a red box smoothed", Boxed(1, 1, 9, 9), 23, 17, true, 3},
      {"a damaged metafile", damaged.Bytes(), 0, 0, false, 3},
  };
  const kavtest::LiveCounts before = kavtest::LiveCounts::Now();
  for (const Case& c : cases) {
    kavlib1::MetafilePicture picture = Picture(MM_ANISOTROPIC, 2540, 1270, c.metafile);
    kavlib1::DrawOptions options;
    options.smooth = c.smooth;
    for (kavlib1::PngLevel level : {kavlib1::PngLevel::kFastest, kavlib1::PngLevel::kDefault}) {
      kavlib1::Pixels pixels, drawn;
      std::string error;
      std::vector<std::string> warnings, png_warnings;
      ASSERT_TRUE(kavlib1::DrawMetafile(picture, c.width, c.height, options, &pixels, &error, &warnings))
          << c.what;
      const kavlib1::ByteVector expected = kavlib1::EncodePng(pixels, &error, level);
      const kavlib1::ByteVector png =
          kavlib1::DrawMetafilePng(picture, c.width, c.height, options, level, &error, &png_warnings, &drawn);
      ASSERT_GT(png.size(), 25u) << c.what << ": " << error;
      EXPECT_EQ(png[25], c.colour_type) << c.what;
      EXPECT_TRUE(png == expected) << c.what;
      EXPECT_EQ(png_warnings, warnings) << c.what;
      EXPECT_EQ(drawn.width * 100000 + drawn.height, pixels.width * 100000 + pixels.height) << c.what;
      EXPECT_TRUE(drawn.data.empty()) << c.what;
    }
  }
  EXPECT_EQ(kavtest::LiveCounts::Now(), before);

  // What cannot be drawn is refused as DrawMetafile refuses it, with no size drawn.
  kavlib1::MetafilePicture picture = Picture(MM_ANISOTROPIC, 2540, 2540, Boxed(0, 0, 9, 9));
  kavlib1::Pixels drawn;
  std::string error;
  EXPECT_TRUE(
      kavlib1::DrawMetafilePng(picture, 40000, 10, {}, kavlib1::PngLevel::kDefault, &error, nullptr, &drawn)
          .empty());
  EXPECT_EQ(error, "a drawing of 40000 x 10 is too large");
  EXPECT_EQ(drawn.width, 0);
}

}  // namespace
