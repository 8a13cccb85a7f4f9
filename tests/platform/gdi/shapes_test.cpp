// Filled shapes and lines on a small memory context, pixel by pixel: where the interior, the
// outline and the pen's styles fall, the fill modes, the binary raster operations and hatches.
#include <functional>

#include "support/dib_fixtures.h"
#include "support/fixtures.h"
#include "support/gdi_pictures.h"

namespace {

using kavtest::Canvas;
using kavtest::Picture;
using kavtest::PictureOf;
using kavtest::Show;

const COLORREF kRed = RGB(255, 0, 0);

// Selects an object for the lifetime of the scope and deletes it afterwards.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), before_(SelectObject(dc, object)) {}
  ~Selected() {
    SelectObject(dc_, before_);
    DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_, before_;
};

struct Case {
  const char* name;
  int width, height;
  std::function<void(HDC)> draw;
  Picture expected;
};

class ShapesTest : public ::testing::Test {
 protected:
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      Canvas canvas(c.width, c.height);
      c.draw(canvas.dc());
      Picture got = PictureOf(canvas, {{kRed, 'r'}});
      EXPECT_EQ(got, c.expected) << c.name << Show(got);
    }
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
  }
  kavtest::LiveCounts before_ = kavtest::LiveCounts::Now();
};

TEST_F(ShapesTest, FilledShapesCoverTheirInteriorAndLeaveOutRightAndBottom) {
  auto red = [](HDC) { return CreateSolidBrush(kRed); };
  // clang-format off
  Check({
      {"rectangle: the pen on the outer pixels, right and bottom left out", 8, 6,
       [&](HDC dc) {
         Selected brush(dc, red(dc));
         Rectangle(dc, 1, 1, 7, 5);
       },
       {"........",
        ".######.",
        ".#rrrr#.",
        ".#rrrr#.",
        ".######.",
        "........"}},
      {"rectangle without a pen: one pixel smaller", 8, 6,
       [&](HDC dc) {
         Selected brush(dc, red(dc));
         SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 1, 1, 7, 5);
       },
       {"........",
        ".rrrrr..",
        ".rrrrr..",
        ".rrrrr..",
        "........",
        "........"}},
      {"rectangle with right and left exchanged draws the same", 8, 6,
       [&](HDC dc) {
         Selected brush(dc, red(dc));
         Rectangle(dc, 7, 5, 1, 1);
       },
       {"........",
        ".######.",
        ".#rrrr#.",
        ".#rrrr#.",
        ".######.",
        "........"}},
      {"hollow brush: the outline only", 6, 5,
       [&](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 0, 0, 5, 4);
       },
       {"#####.",
        "#...#.",
        "#...#.",
        "#####.",
        "......"}},
      {"polygon: the outline through its vertices, the fill inside it", 7, 6,
       [&](HDC dc) {
         Selected brush(dc, red(dc));
         POINT square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
         Polygon(dc, square, 4);
       },
       {".......",
        ".#####.",
        ".#rrr#.",
        ".#rrr#.",
        ".#####.",
        "......."}},
      {"polygon without a pen: left and top edges in, right and bottom out", 7, 6,
       [&](HDC dc) {
         Selected brush(dc, red(dc));
         SelectObject(dc, GetStockObject(NULL_PEN));
         POINT square[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
         Polygon(dc, square, 4);
       },
       {".......",
        ".rrrr..",
        ".rrrr..",
        ".rrrr..",
        ".......",
        "......."}},
      {"ellipse: symmetric, the pen one pixel thick all round", 10, 8,
       [&](HDC dc) {
         Selected brush(dc, red(dc));
         Ellipse(dc, 0, 0, 10, 8);
       },
       {"...####...",
        ".##rrrr##.",
        "#rrrrrrrr#",
        "#rrrrrrrr#",
        "#rrrrrrrr#",
        "#rrrrrrrr#",
        ".##rrrr##.",
        "...####..."}},
      {"rounded rectangle: quarter ellipses at the corners", 10, 7,
       [&](HDC dc) { RoundRect(dc, 0, 0, 10, 7, 4, 4); },
       {".########.",
        "#........#",
        "#........#",
        "#........#",
        "#........#",
        "#........#",
        ".########."}},
      {"pie: the quarter from the ray east to the ray north, counterclockwise", 11, 11,
       [&](HDC dc) {
         Selected brush(dc, red(dc));
         Pie(dc, 0, 0, 11, 11, 20, 5, 5, -20);
       },
       {".....###...",
        ".....#rr#..",
        ".....#rrr#.",
        ".....#rrrr#",
        ".....#rrrr#",
        ".....######",
        "...........",
        "...........",
        "...........",
        "...........",
        "..........."}},
  });
  // clang-format on
}

TEST_F(ShapesTest, LinesLeaveOutTheirLastPixelAndPensKeepTheirStyles) {
  auto pen = [](int style, int width) { return CreatePen(style, width, RGB(0, 0, 0)); };
  // clang-format off
  Check({
      {"a line from 1 to 6 draws 1 to 5", 8, 3,
       [](HDC dc) {
         MoveTo(dc, 1, 1);
         LineTo(dc, 6, 1);
       },
       {"........",
        ".#####..",
        "........"}},
      {"a diagonal steps one row a column, its end left out", 6, 6,
       [](HDC dc) {
         MoveTo(dc, 0, 0);
         LineTo(dc, 5, 5);
       },
       {"#.....",
        ".#....",
        "..#...",
        "...#..",
        "....#.",
        "......"}},
      {"a polyline joins its segments without gaps", 6, 5,
       [](HDC dc) {
         POINT p[] = {{0, 0}, {4, 0}, {4, 4}};
         Polyline(dc, p, 3);
       },
       {"#####.",
        "....#.",
        "....#.",
        "....#.",
        "......"}},
      {"dots: three on, three off", 16, 1,
       [&](HDC dc) {
         Selected p(dc, pen(PS_DOT, 0));
         MoveTo(dc, 0, 0);
         LineTo(dc, 16, 0);
       },
       {"###...###...###."}},
      {"a dash pattern carries on from one segment to the next", 16, 1,
       [&](HDC dc) {
         Selected p(dc, pen(PS_DOT, 0));
         POINT pts[] = {{0, 0}, {4, 0}, {16, 0}};
         Polyline(dc, pts, 3);
       },
       {"###...###...###."}},
      {"dots on an opaque background: the gaps in the background colour", 12, 1,
       [&](HDC dc) {
         Selected p(dc, pen(PS_DOT, 0));
         SetBkColor(dc, kRed);
         MoveTo(dc, 0, 0);
         LineTo(dc, 12, 0);
       },
       {"###rrr###rrr"}},
      {"a wide pen draws a styled line solid, with round ends beyond both points", 12, 7,
       [&](HDC dc) {
         Selected p(dc, pen(PS_DASH, 5));
         MoveTo(dc, 3, 3);
         LineTo(dc, 8, 3);
       },
       {"............",
        "..########..",
        ".##########.",
        ".##########.",
        ".##########.",
        "..########..",
        "............"}},
      {"a null pen draws nothing", 5, 2,
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         MoveTo(dc, 0, 0);
         LineTo(dc, 5, 0);
       },
       {".....",
        "....."}},
      {"an inside-frame pen stays within the rectangle", 9, 8,
       [&](HDC dc) {
         Selected p(dc, pen(PS_INSIDEFRAME, 2));
         Rectangle(dc, 1, 1, 8, 7);
       },
       {".........",
        ".#######.",
        ".#######.",
        ".##...##.",
        ".##...##.",
        ".#######.",
        ".#######.",
        "........."}},
      {"a wide solid pen is centred on the outline", 10, 10,
       [&](HDC dc) {
         Selected p(dc, pen(PS_SOLID, 3));
         Selected brush(dc, CreateSolidBrush(kRed));
         Rectangle(dc, 2, 2, 8, 8);
       },
       {"..........",
        ".########.",
        ".########.",
        ".########.",
        ".###rr###.",
        ".###rr###.",
        ".########.",
        ".########.",
        ".########.",
        ".........."}},
  });
  // clang-format on
}

TEST_F(ShapesTest, VerticalLinesKeepToAClipOfSeveralBands) {
  // Columns up and down through a clip of two rectangles with rows between them, at and beyond
  // the clip's and the surface's edges; copied and by another operation.
  auto draw = [](int rop) {
    return [rop](HDC dc) {
      HRGN a = CreateRectRgn(0, 1, 4, 3), b = CreateRectRgn(2, 5, 9, 7);
      CombineRgn(a, a, b, RGN_OR);
      SelectClipRgn(dc, a);
      SetROP2(dc, rop);
      const POINT lines[][2] = {{{1, 0}, {1, 8}}, {{3, 7}, {3, 0}}, {{8, 8}, {8, -3}}, {{4, 0}, {4, 8}}};
      for (const auto& l : lines) {
        MoveTo(dc, l[0].x, l[0].y);
        LineTo(dc, l[1].x, l[1].y);
      }
      DeleteObject(a);
      DeleteObject(b);
    };
  };
  const Picture expected = {".........", ".#.#.....", ".#.#.....", ".........",
                            ".........", "...##...#", "...##...#", "........."};
  Check({{"copied", 9, 8, draw(R2_COPYPEN), expected}, {"inverted", 9, 8, draw(R2_NOT), expected}});
}

TEST_F(ShapesTest, FillModesDecideTheMiddleOfAStar) {
  // A five-pointed star drawn in one stroke: its centre is wound twice, so ALTERNATE leaves it
  // empty and WINDING fills it.
  POINT star[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas canvas(21, 21);
    HBRUSH brush = CreateSolidBrush(kRed);
    HGDIOBJ old = SelectObject(canvas.dc(), brush);
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    SetPolyFillMode(canvas.dc(), mode);
    Polygon(canvas.dc(), star, 5);
    EXPECT_EQ(GetPixel(canvas.dc(), 10, 11), mode == WINDING ? kRed : RGB(255, 255, 255)) << mode;
    EXPECT_EQ(GetPixel(canvas.dc(), 10, 3), kRed);                // a point
    EXPECT_EQ(GetPixel(canvas.dc(), 2, 15), RGB(255, 255, 255));  // outside
    SelectObject(canvas.dc(), old);
    DeleteObject(brush);
  }
}

TEST_F(ShapesTest, EveryBinaryRasterOperationMeetsPenAndSurface) {
  // Pen 0x0F0F0F... on a surface of 0x330033: the result of each operation, bit by bit.
  const COLORREF pen = RGB(0x0F, 0xF0, 0x0F), under = RGB(0x33, 0x33, 0x33);
  const uint8_t p = 0x0F, d = 0x33;  // the red channel
  const uint8_t expected[17] = {0,
                                0,                               // R2_BLACK
                                static_cast<uint8_t>(~(p | d)),  // NOTMERGEPEN
                                static_cast<uint8_t>(~p & d),    // MASKNOTPEN
                                static_cast<uint8_t>(~p),        // NOTCOPYPEN
                                static_cast<uint8_t>(p & ~d),    // MASKPENNOT
                                static_cast<uint8_t>(~d),        // NOT
                                static_cast<uint8_t>(p ^ d),     // XORPEN
                                static_cast<uint8_t>(~(p & d)),  // NOTMASKPEN
                                static_cast<uint8_t>(p & d),     // MASKPEN
                                static_cast<uint8_t>(~(p ^ d)),  // NOTXORPEN
                                d,                               // NOP
                                static_cast<uint8_t>(~p | d),    // MERGENOTPEN
                                p,                               // COPYPEN
                                static_cast<uint8_t>(p | ~d),    // MERGEPENNOT
                                static_cast<uint8_t>(p | d),     // MERGEPEN
                                0xFF};                           // WHITE
  for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
    Canvas canvas(4, 3, under);
    HPEN hpen = CreatePen(PS_SOLID, 0, pen);
    HBRUSH brush = CreateSolidBrush(pen);
    HGDIOBJ old_pen = SelectObject(canvas.dc(), hpen), old_brush = SelectObject(canvas.dc(), brush);
    SetROP2(canvas.dc(), rop);
    MoveTo(canvas.dc(), 0, 0);
    LineTo(canvas.dc(), 4, 0);           // the pen
    Rectangle(canvas.dc(), 0, 1, 4, 3);  // the pen and, inside, nothing: 2 rows of outline
    SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
    Rectangle(canvas.dc(), 0, 2, 4, 4);  // the brush alone on row 2 (over the outline)
    EXPECT_EQ(GetRValue(GetPixel(canvas.dc(), 1, 0)), expected[rop]) << "pen, rop " << rop;
    EXPECT_EQ(GetRValue(GetPixel(canvas.dc(), 1, 1)), expected[rop]) << "outline, rop " << rop;
    SelectObject(canvas.dc(), old_pen);
    SelectObject(canvas.dc(), old_brush);
    DeleteObject(hpen);
    DeleteObject(brush);
  }
  EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
}

TEST_F(ShapesTest, HatchesAreAlignedToTheDeviceOrigin) {
  // The same hatch drawn at two places and through a moved window lines up with itself.
  // clang-format off
  Check({
      {"diagonal cross, transparent background", 10, 6,
       [](HDC dc) {
         Selected brush(dc, CreateHatchBrush(HS_DIAGCROSS, kRed));
         SelectObject(dc, GetStockObject(NULL_PEN));
         SetBkMode(dc, TRANSPARENT);
         Rectangle(dc, 0, 0, 11, 7);
       },
       {"r......rr.",
        ".r....r..r",
        "..r..r....",
        "...rr.....",
        "...rr.....",
        "..r..r...."}},
      {"horizontal, opaque background in the background colour; a shifted origin keeps the rows", 6, 9,
       [](HDC dc) {
         Selected brush(dc, CreateHatchBrush(HS_HORIZONTAL, kRed));
         SelectObject(dc, GetStockObject(NULL_PEN));
         SetBkColor(dc, RGB(0, 0, 0));
         SetWindowOrg(dc, 0, 3);
         Rectangle(dc, 0, 3, 4, 13);
       },
       {"###...",
        "###...",
        "###...",
        "###...",
        "###...",
        "###...",
        "###...",
        "rrr...",
        "###..."}},
  });
  // clang-format on
}

TEST_F(ShapesTest, FloodFillsStopAtTheirBorderOrSurfaceColour) {
  // clang-format off
  Check({
      {"border fill: everything up to the black outline", 7, 5,
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 1, 0, 6, 5);
         Selected brush(dc, CreateSolidBrush(kRed));
         EXPECT_EQ(FloodFill(dc, 3, 2, RGB(0, 0, 0)), TRUE);
         EXPECT_EQ(FloodFill(dc, 1, 0, RGB(0, 0, 0)), FALSE);  // starting on the border
       },
       {".#####.",
        ".#rrr#.",
        ".#rrr#.",
        ".#rrr#.",
        ".#####."}},
      {"surface fill: the connected white, outside the outline too", 7, 5,
       [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 1, 1, 6, 4);
         Selected brush(dc, CreateSolidBrush(kRed));
         EXPECT_EQ(ExtFloodFill(dc, 0, 0, RGB(255, 255, 255), FLOODFILLSURFACE), TRUE);
       },
       {"rrrrrrr",
        "r#####r",
        "r#...#r",
        "r#####r",
        "rrrrrrr"}},
      {"a fill stays within the clip", 7, 5,
       [](HDC dc) {
         Selected brush(dc, CreateSolidBrush(kRed));
         IntersectClipRect(dc, 0, 0, 3, 2);
         EXPECT_EQ(ExtFloodFill(dc, 1, 1, RGB(255, 255, 255), FLOODFILLSURFACE), TRUE);
         EXPECT_EQ(ExtFloodFill(dc, 5, 4, RGB(255, 255, 255), FLOODFILLSURFACE), FALSE);  // outside it
       },
       {"rrr....",
        "rrr....",
        ".......",
        ".......",
        "......."}},
  });
  // clang-format on
}

TEST_F(ShapesTest, HugeCoordinatesAreClippedBeforeAnythingLoops) {
  // Shapes far larger than the surface draw only what falls on it, quickly.
  {
    Canvas canvas(16, 16);
    HDC dc = canvas.dc();
    HPEN wide = CreatePen(PS_SOLID, 30000, RGB(0, 0, 0));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1, 1);
    SetViewportExt(dc, 32767, 32767);  // one logical unit is 32767 pixels
    EXPECT_EQ(Ellipse(dc, -32768, -32768, 32767, 32767), TRUE);
    EXPECT_EQ(Pie(dc, -32768, -32768, 32767, 32767, 1, 0, 0, 1), TRUE);
    EXPECT_EQ(RoundRect(dc, -32768, -32768, 32767, 32767, 30000, 30000), TRUE);
    HGDIOBJ old = SelectObject(dc, wide);
    MoveTo(dc, -32768, 0);
    EXPECT_EQ(LineTo(dc, 32767, 1), TRUE);
    POINT far[] = {{-32768, -32768}, {32767, -32000}, {0, 32767}};
    EXPECT_EQ(Polygon(dc, far, 3), TRUE);
    EXPECT_EQ(FloodFill(dc, 0, 0, RGB(1, 2, 3)), TRUE);
    SelectObject(dc, old);
    DeleteObject(wide);
  }
  EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
}

TEST_F(ShapesTest, StaleAndForeignHandlesGiveTheFailureValue) {
  {
    Canvas canvas(4, 4);
    HBRUSH brush = CreateSolidBrush(kRed);
    HRGN region = CreateRectRgn(0, 0, 2, 2);
    POINT p[] = {{0, 0}, {2, 2}};
    int two = 2;
    for (HDC dc : {HDC{0}, HDC{brush}, HDC{region}}) {
      EXPECT_EQ(LineTo(dc, 1, 1), FALSE);
      EXPECT_EQ(Rectangle(dc, 0, 0, 2, 2), FALSE);
      EXPECT_EQ(Ellipse(dc, 0, 0, 2, 2), FALSE);
      EXPECT_EQ(Polyline(dc, p, 2), FALSE);
      EXPECT_EQ(PolyPolygon(dc, p, &two, 1), FALSE);
      EXPECT_EQ(Arc(dc, 0, 0, 2, 2, 0, 0, 1, 1), FALSE);
      EXPECT_EQ(FloodFill(dc, 0, 0, 0), FALSE);
      EXPECT_EQ(FillRgn(dc, region, brush), FALSE);
      EXPECT_EQ(PatBlt(dc, 0, 0, 1, 1, PATCOPY), FALSE);
      EXPECT_EQ(BitBlt(dc, 0, 0, 1, 1, canvas.dc(), 0, 0, SRCCOPY), FALSE);
    }
    EXPECT_EQ(FillRgn(canvas.dc(), brush, brush), FALSE);    // a brush is no region
    EXPECT_EQ(FillRgn(canvas.dc(), region, region), FALSE);  // nor a region a brush
    EXPECT_EQ(BitBlt(canvas.dc(), 0, 0, 1, 1, brush, 0, 0, SRCCOPY), FALSE);
    EXPECT_EQ(Polyline(canvas.dc(), p, 1), FALSE);
    DeleteObject(brush);
    DeleteObject(region);
    EXPECT_EQ(Rectangle(canvas.dc(), 0, 0, 2, 2), TRUE);
    EXPECT_EQ(FillRgn(canvas.dc(), region, GetStockObject(BLACK_BRUSH)), FALSE);  // deleted now
  }
  EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
}

}  // namespace
