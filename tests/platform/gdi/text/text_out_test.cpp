// Text on a memory context: placement, sizes, styles, rectangles, spacing, character sets and the
// fallback, measured by where the ink lands. Expected positions come from Liberation Sans's metrics
// (2048 units an em, Windows ascent 1854 and descent 434, capitals 1409 high): at an em of 20
// pixels the cell is 18 + 4 pixels and an "H" is 14 rows of ink, 2 pixels in from its pen, 13 wide
// with its space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/text/glyph_engine.h"
#include "support/dib_fixtures.h"
#include "support/fixtures.h"

namespace {

using kavtest::Canvas;

const COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

bool HaveFonts() {
  return kav::platform::text::FamilyInstalled("Liberation Sans");
}
#define SKIP_WITHOUT_FONTS() \
  if (!HaveFonts()) GTEST_SKIP() << "fontconfig finds no Liberation Sans (fonts-liberation)"

struct InkBox {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left when there is none
  int pixels = 0;
  bool empty() const { return pixels == 0; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// The pixels of a colour (or, by default, of anything but white) in a rectangle of the canvas.
InkBox Ink(const Canvas& canvas, COLORREF of = 0xFFFFFFFF, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = canvas.width();
  if (y1 < 0) y1 = canvas.height();
  std::vector<COLORREF> pixels = canvas.Pixels();
  InkBox box;
  box.left = canvas.width();
  box.top = canvas.height();
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      COLORREF p = pixels[static_cast<size_t>(y * canvas.width() + x)];
      if (of == 0xFFFFFFFF ? p == kWhite : p != of) continue;
      ++box.pixels;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

LOGFONT Face(const char* name, int height, int weight = FW_NORMAL, BYTE charset = ANSI_CHARSET) {
  LOGFONT lf{};
  lf.lfHeight = static_cast<int16_t>(height);
  lf.lfWeight = static_cast<int16_t>(weight);
  lf.lfCharSet = charset;
  std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
  return lf;
}

// A font selected into a canvas for the life of the object, deleted afterwards.
class Selected {
 public:
  Selected(const Canvas& canvas, const LOGFONT& lf) : dc_(canvas.dc()) {
    font_ = CreateFontIndirect(&lf);
    before_ = SelectObject(dc_, font_);
  }
  ~Selected() {
    SelectObject(dc_, before_);
    DeleteObject(font_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  HFONT font() const { return font_; }

 private:
  HDC dc_;
  HFONT font_ = 0;
  HGDIOBJ before_ = 0;
};

InkBox Draw(const LOGFONT& lf, const std::string& text, UINT align = TA_LEFT | TA_TOP, int x = 50, int y = 50,
            int size = 120) {
  Canvas canvas(size, size);
  Selected font(canvas, lf);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextAlign(canvas.dc(), align);
  EXPECT_TRUE(TextOut(canvas.dc(), x, y, text.data(), static_cast<int>(text.size())));
  return Ink(canvas);
}

TEST(TextOut, AlignmentPlacesTheReferencePoint) {
  SKIP_WITHOUT_FONTS();
  struct Case {
    UINT align;
    int left, top;  // of the ink of "H" drawn at (50, 50)
  };
  const Case cases[] = {
      {TA_LEFT | TA_TOP, 52, 54},  {TA_LEFT | TA_BASELINE, 52, 36}, {TA_LEFT | TA_BOTTOM, 52, 32},
      {TA_RIGHT | TA_TOP, 39, 54}, {TA_CENTER | TA_TOP, 46, 54},    {TA_RIGHT | TA_BASELINE, 39, 36},
  };
  for (const Case& c : cases) {
    InkBox ink = Draw(Face("Arial", -20), "H", c.align);
    EXPECT_NEAR(ink.left, c.left, 1) << "align " << c.align;
    EXPECT_NEAR(ink.top, c.top, 1) << "align " << c.align;
    EXPECT_NEAR(ink.width(), 10, 1);
    EXPECT_NEAR(ink.height(), 14, 1);
  }
}

TEST(TextOut, PositiveHeightIsTheCellNegativeTheCharacter) {
  SKIP_WITHOUT_FONTS();
  InkBox character = Draw(Face("Arial", -40), "H");
  InkBox cell = Draw(Face("Arial", 40), "H");
  // Em 40: capitals 27.5 pixels. Cell 40: em 40 * 2048 / 2288 = 36, capitals 24.8.
  EXPECT_NEAR(character.height(), 28, 1);
  EXPECT_NEAR(cell.height(), 25, 1);
  // Height 0 is the default font, a 16-pixel cell, not nothing.
  EXPECT_NEAR(Draw(Face("Arial", 0), "H").height(), 10, 1);
}

TEST(GetTextMetrics, TheMeasuresAreThoseTheTextIsDrawnWith) {
  SKIP_WITHOUT_FONTS();
  auto metrics = [](const LOGFONT& lf, int window = 1, int viewport = 1) {
    Canvas canvas(100, 100);
    Selected font(canvas, lf);
    SetMapMode(canvas.dc(), MM_ANISOTROPIC);
    SetWindowExt(canvas.dc(), window, window);
    SetViewportExt(canvas.dc(), viewport, viewport);
    TEXTMETRIC tm{};
    EXPECT_TRUE(GetTextMetrics(canvas.dc(), &tm));
    return tm;
  };
  // Arial's cell is 2288 units of its em of 2048, 1854 of them above the baseline.
  const TEXTMETRIC character = metrics(Face("Arial", -20)), cell = metrics(Face("Arial", 40));
  EXPECT_EQ(character.tmHeight - character.tmInternalLeading, 20);
  EXPECT_EQ(character.tmHeight, 22);
  // A cell of 40 is an em of 36 whole pixels, whose cell rounds to 41.
  EXPECT_NEAR(cell.tmHeight, 40, 1);
  EXPECT_EQ(cell.tmAscent + cell.tmDescent, cell.tmHeight);
  EXPECT_NEAR(cell.tmAscent, 33, 1);
  // The ascent is how far TA_BASELINE lifts the text above TA_TOP.
  EXPECT_EQ(Draw(Face("Arial", -20), "H").top - Draw(Face("Arial", -20), "H", TA_BASELINE).top,
            character.tmAscent);
  // Logical units: under a mapping of 2 pixels a unit the font is 40 pixels, its measures the same.
  const TEXTMETRIC mapped = metrics(Face("Arial", -20), 1, 2);
  EXPECT_NEAR(mapped.tmHeight, character.tmHeight, 1);
  EXPECT_NEAR(mapped.tmAscent, character.tmAscent, 1);
  // The average width lfWidth asks for (see AWidthIsMeasuredAgainstTheLowercaseAverage), and the
  // pitch bit, set for a face of variable pitch.
  const TEXTMETRIC arial = metrics(Face("Arial", -40)), courier = metrics(Face("Courier New", -40, FW_BOLD));
  EXPECT_EQ(arial.tmAveCharWidth, 18);
  EXPECT_EQ(courier.tmAveCharWidth, 24);
  EXPECT_GE(arial.tmMaxCharWidth, arial.tmAveCharWidth);
  EXPECT_EQ(arial.tmPitchAndFamily & TMPF_FIXED_PITCH, TMPF_FIXED_PITCH);
  EXPECT_EQ(courier.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  EXPECT_EQ(courier.tmPitchAndFamily & TMPF_TRUETYPE, TMPF_TRUETYPE);
  EXPECT_EQ(courier.tmWeight, FW_BOLD);
  EXPECT_EQ(arial.tmWeight, FW_NORMAL);
  TEXTMETRIC none{};
  EXPECT_FALSE(GetTextMetrics(0, &none));
}

TEST(TextOut, WeightItalicUnderlineAndStrikeOut) {
  SKIP_WITHOUT_FONTS();
  // Arial has bold and italic faces; D050000L (URW's dingbats, from gsfonts) has neither, so its
  // styles are made: emboldened outlines and a slant.
  std::vector<std::pair<const char*, const char*>> faces = {{"Arial", "HIH"}};
  if (kav::platform::text::FamilyInstalled("D050000L")) faces.push_back({"D050000L", "\x6C\x6E\x75"});
  for (const auto& [face, text] : faces) {
    InkBox normal = Draw(Face(face, -30), text);
    InkBox bold = Draw(Face(face, -30, FW_BOLD), text);
    EXPECT_GT(bold.pixels, normal.pixels * 21 / 20) << face;

    // How far the ink of the top half stands right of the bottom half's, on average.
    auto lean = [](const LOGFONT& lf, const char* t) {
      Canvas canvas(160, 80);
      Selected font(canvas, lf);
      TextOut(canvas.dc(), 20, 10, t, static_cast<int>(std::strlen(t)));
      InkBox ink = Ink(canvas);
      double sum[2] = {0, 0}, n[2] = {0, 0};
      std::vector<COLORREF> pixels = canvas.Pixels();
      for (int y = ink.top; y <= ink.bottom; ++y) {
        int half = 2 * (y - ink.top) < ink.height() ? 0 : 1;
        for (int x = 0; x < 160; ++x) {
          if (pixels[static_cast<size_t>(y * 160 + x)] == kWhite) continue;
          sum[half] += x;
          n[half] += 1;
        }
      }
      return n[0] && n[1] ? sum[0] / n[0] - sum[1] / n[1] : 0.0;
    };
    LOGFONT italic = Face(face, -40);
    italic.lfItalic = 1;
    EXPECT_GT(lean(italic, text) - lean(Face(face, -40), text), 1.5) << face;
  }

  // Underline: a line under the baseline as long as the text, gaps between letters bridged.
  // Strike-out: one through the middle of the letters.
  for (int line = 0; line < 2; ++line) {
    LOGFONT lf = Face("Arial", -20);
    (line == 0 ? lf.lfUnderline : lf.lfStrikeOut) = 1;
    Canvas canvas(120, 60);
    Selected font(canvas, lf);
    SetTextAlign(canvas.dc(), TA_BASELINE);
    TextOut(canvas.dc(), 10, 30, "I I", 3);
    // "I" 6, space 6, "I" 6: 18 pixels of text from x = 10.
    int y0 = line == 0 ? 30 : 20, y1 = line == 0 ? 34 : 28;
    bool found = false;
    for (int y = y0; y < y1; ++y) {
      InkBox row = Ink(canvas, 0xFFFFFFFF, 0, y, 120, y + 1);
      if (row.pixels >= 16 && row.pixels == row.width()) found = true;
    }
    EXPECT_TRUE(found) << (line == 0 ? "underline" : "strike-out");
  }
}

TEST(TextOut, EscapementRotatesAboutTheReferencePoint) {
  SKIP_WITHOUT_FONTS();
  LOGFONT lf = Face("Arial", -20);
  InkBox flat = Draw(lf, "HHHH", TA_LEFT | TA_BASELINE, 60, 60);
  lf.lfEscapement = 900;
  InkBox up = Draw(lf, "HHHH", TA_LEFT | TA_BASELINE, 60, 60);
  EXPECT_NEAR(up.height(), flat.width(), 2);
  EXPECT_NEAR(up.width(), flat.height(), 2);
  // Written upward from the reference point, the baseline on its right: ink left of x = 60, above y = 60.
  EXPECT_LE(up.right, 60);
  EXPECT_LE(up.bottom, 60);
  EXPECT_GE(up.top, 60 - 52 - 2);
  lf.lfEscapement = 1800;
  InkBox down = Draw(lf, "HHHH", TA_LEFT | TA_BASELINE, 60, 60);
  EXPECT_NEAR(down.width(), flat.width(), 2);
  EXPECT_LE(down.right, 60);
  EXPECT_GE(down.top, 60);
}

TEST(ExtTextOut, OpaqueFillsAndClippedCutsTheRectangle) {
  SKIP_WITHOUT_FONTS();
  Canvas canvas(120, 60);
  Selected font(canvas, Face("Arial", -40));
  SetBkColor(canvas.dc(), kRed);
  SetBkMode(canvas.dc(), TRANSPARENT);
  RECT rect{10, 10, 40, 30};
  EXPECT_TRUE(ExtTextOut(canvas.dc(), 10, 0, ETO_OPAQUE | ETO_CLIPPED, &rect, "HHH", 3, nullptr));
  InkBox red = Ink(canvas, kRed);
  InkBox black = Ink(canvas, kBlack);
  InkBox any = Ink(canvas);
  EXPECT_EQ(any.left, 10);
  EXPECT_EQ(any.top, 10);
  EXPECT_EQ(any.right, 39);
  EXPECT_EQ(any.bottom, 29);
  EXPECT_FALSE(black.empty());
  EXPECT_EQ(red.pixels + black.pixels, 30 * 20);

  // Opaque alone: the rectangle filled, the text beyond it drawn whole.
  Canvas free(120, 60);
  Selected font2(free, Face("Arial", -40));
  SetBkColor(free.dc(), kRed);
  SetBkMode(free.dc(), TRANSPARENT);
  EXPECT_TRUE(ExtTextOut(free.dc(), 10, 0, ETO_OPAQUE, &rect, "HHH", 3, nullptr));
  EXPECT_GT(Ink(free, kBlack).right, 60);
  EXPECT_EQ(Ink(free, kRed).left, 10);
}

// Text through a clip of one rectangle or of several is the same text drawn unclipped, cut to the
// clip: upright and rotated, bold italic and underlined, with and without its cells filled.
TEST(TextOut, AClipCutsTheTextItDoesNotMoveIt) {
  SKIP_WITHOUT_FONTS();
  const RECT one[] = {{14, 9, 97, 51}};
  const RECT several[] = {
      {0, 0, 23, 60}, {30, 12, 61, 19}, {30, 22, 61, 40}, {64, 5, 66, 55}, {70, 30, 120, 60}};
  struct Clip {
    const RECT* rects;
    size_t count;
  } clips[] = {{one, 1}, {several, 5}};
  auto draw = [](const Canvas& canvas, int escapement, bool styled, int bk_mode) {
    LOGFONT lf = Face("Arial", -19, styled ? FW_BOLD : FW_NORMAL);
    lf.lfItalic = lf.lfUnderline = styled;
    lf.lfEscapement = static_cast<int16_t>(escapement);
    Selected font(canvas, lf);
    SetBkMode(canvas.dc(), bk_mode);
    SetBkColor(canvas.dc(), RGB(0, 200, 0));
    SetTextColor(canvas.dc(), RGB(20, 40, 220));
    EXPECT_TRUE(TextOut(canvas.dc(), escapement ? 40 : 2, escapement ? 55 : 20, "Wag@%j", 6));
  };
  for (const Clip& clip : clips)
    for (int escapement : {0, 350, 900})
      for (bool styled : {false, true})
        for (int bk_mode : {TRANSPARENT, OPAQUE}) {
          Canvas whole(120, 60, kRed), cut(120, 60, kRed);
          draw(whole, escapement, styled, bk_mode);
          HRGN region = CreateRectRgn(0, 0, 0, 0);
          for (size_t i = 0; i < clip.count; ++i) {
            const RECT& r = clip.rects[i];
            HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(region, region, part, RGN_OR);
            DeleteObject(part);
          }
          SelectClipRgn(cut.dc(), region);
          draw(cut, escapement, styled, bk_mode);
          const std::vector<COLORREF> a = whole.Pixels(), b = cut.Pixels();
          int inside = 0, differ = 0;
          for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) {
              const bool in = PtInRegion(region, x, y);
              const COLORREF p = a[static_cast<size_t>(y * 120 + x)], q = b[static_cast<size_t>(y * 120 + x)];
              if (in && p != kRed) ++inside;
              if (q != (in ? p : kRed)) ++differ;
            }
          DeleteObject(region);
          EXPECT_GT(inside, 40) << "the clip holds some of the text";
          EXPECT_EQ(differ, 0) << clip.count << " rectangles, escapement " << escapement << " styled "
                               << styled << " mode " << bk_mode;
        }
}

TEST(TextOut, BackgroundModeOpaqueFillsTheCells) {
  SKIP_WITHOUT_FONTS();
  Canvas canvas(120, 60);
  Selected font(canvas, Face("Arial", -20));
  SetBkColor(canvas.dc(), kRed);
  SetBkMode(canvas.dc(), OPAQUE);
  TextOut(canvas.dc(), 10, 10, "I I", 3);
  InkBox cells = Ink(canvas);
  EXPECT_EQ(cells.left, 10);
  EXPECT_EQ(cells.top, 10);
  EXPECT_EQ(cells.width(), 18);
  EXPECT_EQ(cells.height(), 22);
}

TEST(ExtTextOut, SpacingByDxCharacterExtraAndJustification) {
  SKIP_WITHOUT_FONTS();
  // The left edges of the two "I"s of "I I" (first, last ink columns of the line).
  auto gap = [](const std::function<void(HDC)>& setup, const int* dx) {
    Canvas canvas(200, 60);
    Selected font(canvas, Face("Arial", -20));
    setup(canvas.dc());
    ExtTextOut(canvas.dc(), 10, 10, 0, nullptr, "I I", 3, dx);
    InkBox ink = Ink(canvas);
    return ink.right - ink.left;
  };
  auto nothing = [](HDC) {};
  int plain = gap(nothing, nullptr);
  // "I" and space advance 6 each; an I is 2 columns of ink.
  EXPECT_NEAR(plain, 13, 1);
  const int dx[] = {30, 25, 0};
  EXPECT_EQ(gap(nothing, dx), plain - 12 + 55);
  EXPECT_EQ(gap([](HDC dc) { SetTextCharacterExtra(dc, 5); }, nullptr), plain + 10);
  EXPECT_EQ(gap([](HDC dc) { SetTextJustification(dc, 20, 1); }, nullptr), plain + 20);
  // In a mapping of two device pixels a unit, the dx are logical: the last I's pen 110 pixels on.
  auto doubled = [](HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1, 1);
    SetViewportExt(dc, 2, 2);
  };
  Canvas one(100, 100);
  Selected font(one, Face("Arial", -20));
  doubled(one.dc());
  TextOut(one.dc(), 10, 10, "I", 1);
  EXPECT_EQ(gap(doubled, dx), 110 + Ink(one).width() - 1);

  // A line longer than most records keeps its spacing, by its advances and by dx.
  const std::string many(100, 'I');
  const std::vector<int> threes(many.size(), 3);
  for (const int* spacing : {static_cast<const int*>(nullptr), threes.data()}) {
    Canvas line(640, 40);
    Selected line_font(line, Face("Arial", -20));
    ExtTextOut(line.dc(), 10, 10, 0, nullptr, many.data(), static_cast<UINT>(many.size()), spacing);
    InkBox ink = Ink(line);
    EXPECT_EQ(ink.right - ink.left, 99 * (spacing ? 3 : 6) + 1);
  }
}

TEST(TextOut, MappingScalesTheHeightTheFaceKeepsItsProportions) {
  SKIP_WITHOUT_FONTS();
  auto draw = [](int vx, int vy) {
    Canvas canvas(200, 200);
    Selected font(canvas, Face("Arial", -20));
    SetMapMode(canvas.dc(), MM_ANISOTROPIC);
    SetWindowExt(canvas.dc(), 10, 10);
    SetViewportExt(canvas.dc(), vx, vy);
    TextOut(canvas.dc(), 10, 10, "H", 1);
    return Ink(canvas);
  };
  InkBox plain = draw(10, 10);
  InkBox wide = draw(20, 10);
  InkBox tall = draw(10, 20);
  // With lfWidth 0 the font mapper matches the device's aspect, not the mapping's: stretched along
  // x the H is the plain one, stretched along y it is the font of twice the height, wide and tall.
  InkBox doubled = Draw(Face("Arial", -40), "H");
  EXPECT_NEAR(wide.width(), plain.width(), 1);
  EXPECT_NEAR(wide.height(), plain.height(), 1);
  EXPECT_NEAR(tall.height(), doubled.height(), 1);
  EXPECT_NEAR(tall.width(), doubled.width(), 1);
  // A width of its own is logical, mapped along x: 8 units of a viewport twice as wide are an
  // average character width of 16 pixels, the H as wide as in the plain mapping at 16.
  LOGFONT narrow = Face("Arial", -20);
  narrow.lfWidth = 8;
  InkBox sixteen = [&] {
    Canvas canvas(200, 200);
    Selected font(canvas, narrow);
    SetMapMode(canvas.dc(), MM_ANISOTROPIC);
    SetWindowExt(canvas.dc(), 10, 10);
    SetViewportExt(canvas.dc(), 20, 10);
    TextOut(canvas.dc(), 10, 10, "H", 1);
    return Ink(canvas);
  }();
  narrow.lfWidth = 16;
  EXPECT_NEAR(sixteen.width(), Draw(narrow, "H").width(), 1);
  EXPECT_GT(sixteen.width(), plain.width() + 2);
  // Upside-down y (MM_LOMETRIC runs up): text stays upright, placed at the mapped point.
  Canvas canvas(200, 200);
  Selected font(canvas, Face("Arial", -50));  // 0.1 mm units: 5 mm, 19 pixels at 96 dpi
  SetMapMode(canvas.dc(), MM_LOMETRIC);
  SetTextAlign(canvas.dc(), TA_BASELINE);
  TextOut(canvas.dc(), 100, -265, "H", 1);  // 26.5 mm down: pixel 100
  InkBox h = Ink(canvas);
  EXPECT_NEAR(h.bottom, 99, 1);
  EXPECT_NEAR(h.height(), 13, 1);
}

TEST(TextOut, AWidthIsMeasuredAgainstTheLowercaseAverage) {
  SKIP_WITHOUT_FONTS();
  // lfWidth asks for tmAveCharWidth, which Windows 3.1's faces weighted by the lowercase letters
  // and the space: Arial's is 904 of 2048, Times New Roman's 821, Courier New's every advance.
  // Asked for at their own value, the faces draw as with a width of 0.
  struct Case {
    const char* face;
    int width;  // the average at 40 pixels, rounded
  } cases[] = {{"Arial", 18}, {"Times New Roman", 16}, {"Courier New", 24}};
  for (const Case& c : cases) {
    LOGFONT lf = Face(c.face, -40);
    const InkBox natural = Draw(lf, "Swim", TA_LEFT | TA_TOP, 10, 10, 300);
    lf.lfWidth = static_cast<int16_t>(c.width);
    const InkBox asked = Draw(lf, "Swim", TA_LEFT | TA_TOP, 10, 10, 300);
    EXPECT_NEAR(asked.width(), natural.width(), 2) << c.face;
    lf.lfWidth = static_cast<int16_t>(2 * c.width);
    EXPECT_NEAR(Draw(lf, "Swim", TA_LEFT | TA_TOP, 10, 10, 300).width(), 2 * natural.width(), 4) << c.face;
  }
}

TEST(TextOut, CharsetsReadTheirOwnTables) {
  SKIP_WITHOUT_FONTS();
  // OEM 0xDB is a full block, cell high; in ANSI it is a capital U with a circumflex.
  InkBox block = Draw(Face("Terminal", -20, FW_NORMAL, OEM_CHARSET), "\xDB");
  InkBox letter = Draw(Face("Arial", -20), "\xDB");
  EXPECT_GT(block.pixels, letter.pixels * 2);
  EXPECT_GE(block.height(), 20);

  // The Symbol font's "a" is an alpha: not the Latin a's pixels. So is an "a" in SYMBOL_CHARSET.
  auto pixels = [](const LOGFONT& lf) {
    Canvas canvas(60, 60);
    Selected font(canvas, lf);
    TextOut(canvas.dc(), 10, 10, "a", 1);
    return canvas.Pixels();
  };
  auto latin = pixels(Face("DejaVu Sans", -30));
  auto alpha = pixels(Face("Symbol", -30));
  EXPECT_NE(latin, alpha);
  EXPECT_NE(pixels(Face("Arial", -30, FW_NORMAL, SYMBOL_CHARSET)), pixels(Face("Arial", -30)));
}

TEST(TextOut, ControlCodesTakeNoRoomACharacterNoFontHasShowsABox) {
  SKIP_WITHOUT_FONTS();
  auto pixels = [](const std::string& text) {
    Canvas canvas(120, 60);
    Selected font(canvas, Face("Arial", -20));
    TextOut(canvas.dc(), 10, 10, text.data(), static_cast<int>(text.size()));
    return canvas.Pixels();
  };
  // A string written with its terminating NUL, or a line end, looks like the string alone.
  EXPECT_EQ(pixels(std::string("Ha\0", 3)), pixels("Ha"));
  EXPECT_EQ(pixels("H\r\na"), pixels("Ha"));
  // 0x81 has no character in code page 1252: it shows the box, ink of its own.
  EXPECT_NE(pixels("H\x81"), pixels("H"));
}

// Byte 0x22 of the Symbol table is "for all", which Liberation Sans lacks: in Arial it comes from
// DejaVu Sans in the font's weight, the same ink as the Symbol font (DejaVu Sans itself) draws.
TEST(TextOut, ACharacterTheFaceLacksComesFromTheFallbackInItsWeight) {
  SKIP_WITHOUT_FONTS();
  if (!kav::platform::text::FamilyInstalled("DejaVu Sans")) GTEST_SKIP() << "no DejaVu Sans";
  for (int weight : {FW_NORMAL, FW_BOLD}) {
    const InkBox arial = Draw(Face("Arial", -30, weight, SYMBOL_CHARSET), "\x22");
    const InkBox symbol = Draw(Face("Symbol", -30, weight), "\x22");
    EXPECT_EQ(arial.width(), symbol.width()) << weight;
    EXPECT_EQ(arial.height(), symbol.height()) << weight;
    EXPECT_EQ(arial.pixels, symbol.pixels) << weight;
  }
}

TEST(TextOut, AFaceNoFontHasFallsBackBySortOfFace) {
  SKIP_WITHOUT_FONTS();
  auto pixels = [](const LOGFONT& lf) {
    Canvas canvas(120, 60);
    Selected font(canvas, lf);
    TextOut(canvas.dc(), 10, 10, "Hag", 3);
    return canvas.Pixels();
  };
  LOGFONT missing = Face("No Such Face 1991", -30);
  EXPECT_EQ(pixels(missing), pixels(Face("Arial", -30)));
  missing.lfPitchAndFamily = FF_ROMAN;
  EXPECT_EQ(pixels(missing), pixels(Face("Times New Roman", -30)));
  missing.lfPitchAndFamily = FIXED_PITCH;
  EXPECT_EQ(pixels(missing), pixels(Face("Courier New", -30)));
}

TEST(TextOut, UpdateCpContinuesWhereTheLastTextEnded) {
  SKIP_WITHOUT_FONTS();
  Canvas once(120, 60), twice(120, 60);
  Selected a(once, Face("Arial", -20)), b(twice, Face("Arial", -20));
  TextOut(once.dc(), 0, 0, "HIH", 3);
  // From the current position (0, 0), whatever the call's own point.
  SetTextAlign(twice.dc(), TA_UPDATECP);
  TextOut(twice.dc(), 99, 99, "H", 1);
  TextOut(twice.dc(), 50, 50, "IH", 2);
  EXPECT_FALSE(Ink(once).empty());
  EXPECT_EQ(once.Pixels(), twice.Pixels());
}

TEST(TextOut, HugeFontsAndLongTextsCostNoMoreThanTheSurface) {
  SKIP_WITHOUT_FONTS();
  Canvas canvas(40, 40);
  Selected font(canvas, Face("Arial", 32767));
  std::string text(4000, 'W');
  EXPECT_TRUE(TextOut(canvas.dc(), 0, 0, text.data(), static_cast<int>(text.size())));
  EXPECT_TRUE(TextOut(canvas.dc(), -30000, -30000, text.data(), static_cast<int>(text.size())));
  LOGFONT tiny = Face("Arial", 1);
  tiny.lfWidth = 32767;
  tiny.lfEscapement = 450;
  Selected wide(canvas, tiny);
  EXPECT_TRUE(TextOut(canvas.dc(), 0, 20, text.data(), static_cast<int>(text.size())));
}

// Text under a fontconfig that finds no font: calls succeed, glyphs are missing, the opaque
// rectangle is still filled.
bool DrawsNothingWithoutFonts(const std::string& config) {
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
  Canvas canvas(60, 40);
  Selected font(canvas, Face("Arial", -20));
  RECT rect{0, 0, 10, 10};
  SetBkColor(canvas.dc(), kRed);
  bool ok = TextOut(canvas.dc(), 5, 5, "Hello", 5) && GetTextExtent(canvas.dc(), "Hello", 5) == 0 &&
            ExtTextOut(canvas.dc(), 5, 5, ETO_OPAQUE, &rect, "Hello", 5, nullptr);
  return ok && Ink(canvas, kBlack).empty() && Ink(canvas, kRed).pixels == 100;
}

// The glyph engine finds its fonts once a process, so a machine without fonts is a fresh process
// (a death test's child) whose fontconfig reads a configuration naming no folders.
TEST(TextOutDeathTest, WithoutAnyFontTextDrawsNothingAndSucceeds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kavtest::TempDir dir;
  std::string config =
      dir.Write("fonts.conf", std::string("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n"));
  EXPECT_EXIT(std::exit(DrawsNothingWithoutFonts(config) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(Fonts, ObjectsKeepTheirLogFontAndAreCounted) {
  uint32_t before = KavLiveObjects(KAV_LIVE_FONT);
  {
    Canvas canvas(10, 10);
    LOGFONT lf = Face("Courier New", -13, FW_BOLD);
    lf.lfItalic = 1;
    HFONT font = CreateFontIndirect(&lf);
    ASSERT_NE(font, 0);
    EXPECT_EQ(KavLiveObjects(KAV_LIVE_FONT), before + 1);
    LOGFONT back{};
    EXPECT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    EXPECT_NE(old, 0);  // the system font
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(SelectObject(canvas.dc(), old), font);
    EXPECT_TRUE(DeleteObject(font));

    HFONT made = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 1, 0, OEM_CHARSET, 0, 0, 0, FIXED_PITCH,
                            "A face name longer than thirty-one characters");
    ASSERT_NE(made, 0);
    EXPECT_EQ(GetObject(made, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfUnderline, 1);
    EXPECT_EQ(back.lfCharSet, OEM_CHARSET);
    EXPECT_EQ(std::strlen(back.lfFaceName), 31u);
    EXPECT_TRUE(DeleteObject(made));
    EXPECT_EQ(CreateFontIndirect(nullptr), 0);
    EXPECT_FALSE(TextOut(0, 0, 0, "x", 1));
    EXPECT_FALSE(TextOut(canvas.dc(), 0, 0, nullptr, 1));
    EXPECT_TRUE(TextOut(canvas.dc(), 0, 0, nullptr, 0));
  }
  EXPECT_EQ(KavLiveObjects(KAV_LIVE_FONT), before);
}

}  // namespace
