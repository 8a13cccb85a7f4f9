// The arrangement as a function of the screen size, the window count and the mode alone.
#include <vector>

#include "support/windows.h"

namespace {

std::vector<RECT> Layout(int width, int height, WORD count, int16_t mode) {
  std::vector<RECT> rects(4, RECT{0, 0, 0, 0});
  rects.resize(KavTileLayout(width, height, count, mode, rects.data()));
  return rects;
}

// The quadrants and halves of a 640 x 480 screen: mx 320, my 240.
constexpr RECT kScreen{-1, -1, 641, 481};
constexpr RECT kTopLeft{-1, -1, 320, 240}, kTopRight{319, -1, 641, 240};
constexpr RECT kBottomLeft{-1, 239, 320, 481}, kBottomRight{319, 239, 641, 481};
constexpr RECT kLeft{-1, -1, 320, 481}, kRight{319, -1, 641, 481};
constexpr RECT kTop{-1, -1, 641, 240}, kBottom{-1, 239, 641, 481};

TEST(TileLayout, OneWindowFillsTheScreenAndOneMoreInEveryMode) {
  for (int16_t mode : std::initializer_list<int16_t>{0, 1, 2, -1, 7, 32767, -32768}) {
    EXPECT_EQ(Layout(640, 480, 1, mode), (std::vector<RECT>{kScreen})) << mode;
    EXPECT_EQ(Layout(640, 480, 0, mode), (std::vector<RECT>{})) << mode;
  }
  EXPECT_EQ(Layout(800, 600, 1, 1), (std::vector<RECT>{{-1, -1, 801, 601}}));
}

TEST(TileLayout, RectanglesOnA640By480Screen) {
  struct Case {
    int16_t mode;
    WORD count;
    std::vector<RECT> rects;
  } cases[] = {
      {1, 2, {kLeft, kRight}},
      {1, 3, {kLeft, kTopRight, kBottomRight}},
      {1, 4, {kTopLeft, kTopRight, kBottomRight, kBottomLeft}},  // clockwise from the top left
      {0, 2, {kTop, kBottom}},
      {0, 3, {kTop, kBottomLeft, kBottomRight}},
      {0, 4, {kTopLeft, kBottomLeft, kBottomRight, kTopRight}},  // counter-clockwise
      {2, 2, {{79, 59, 641, 481}, kScreen}},
      {2, 3, {{159, 119, 641, 481}, {79, 59, 641, 481}, kScreen}},
      {-1, 3, {{159, 119, 641, 481}, {79, 59, 641, 481}, kScreen}},
      {100, 4, {{239, 179, 641, 481}, {159, 119, 641, 481}, {79, 59, 641, 481}, kScreen}},
      {1, 5, {kTopLeft, kTopRight, kBottomRight, kBottomLeft}},  // four at most
      {2, 65535, {{239, 179, 641, 481}, {159, 119, 641, 481}, {79, 59, 641, 481}, kScreen}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Layout(640, 480, c.count, c.mode), c.rects) << c.mode << ", " << c.count;
}

TEST(TileLayout, HalfPointsRoundDownOnOddScreens) {
  // 641 x 479: mx = 642 / 2 = 321, my = 480 / 2 = 240; a 1 x 1 screen has both at 1.
  EXPECT_EQ(Layout(641, 479, 2, 1), (std::vector<RECT>{{-1, -1, 321, 480}, {320, -1, 642, 480}}));
  EXPECT_EQ(Layout(641, 479, 2, 0), (std::vector<RECT>{{-1, -1, 642, 240}, {-1, 239, 642, 480}}));
  EXPECT_EQ(Layout(1, 1, 4, 1),
            (std::vector<RECT>{{-1, -1, 1, 1}, {0, -1, 2, 1}, {0, 0, 2, 2}, {-1, 0, 1, 2}}));
  // The cascade divides (cx + 1) * step by 8, truncating: 1025 * 3 / 8 = 384.
  EXPECT_EQ(Layout(1024, 768, 4, 2)[0], (RECT{383, 287, 1025, 769}));
}

TEST(TileLayout, TilesCoverTheWholeScreenAndNeighboursShareOneLine) {
  struct Size {
    int cx, cy;
  } sizes[] = {{640, 480}, {641, 479}, {1, 1}, {2, 3}, {1024, 768}, {99, 7}};
  for (const Size& s : sizes) {
    for (int16_t mode : std::initializer_list<int16_t>{0, 1}) {
      for (WORD n = 1; n <= 4; ++n) {
        // Count how many rectangles cover each pixel of R, the screen and its one-pixel rim.
        const int w = s.cx + 2, h = s.cy + 2;
        std::vector<int> cover(static_cast<size_t>(w * h), 0);
        for (const RECT& r : Layout(s.cx, s.cy, n, mode)) {
          ASSERT_TRUE(r.left >= -1 && r.top >= -1 && r.right <= s.cx + 1 && r.bottom <= s.cy + 1 &&
                      r.left < r.right && r.top < r.bottom)
              << r;
          for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) ++cover[static_cast<size_t>((y + 1) * w + (x + 1))];
        }
        // Neighbours share only the line at mx - 1 or my - 1.
        const int mx = (s.cx + 1) / 2, my = (s.cy + 1) / 2;
        int uncovered = 0, shared_off_the_lines = 0;
        for (int y = -1; y <= s.cy; ++y) {
          for (int x = -1; x <= s.cx; ++x) {
            const int c = cover[static_cast<size_t>((y + 1) * w + (x + 1))];
            uncovered += c == 0;
            shared_off_the_lines += c > 1 && x != mx - 1 && y != my - 1;
          }
        }
        EXPECT_EQ(uncovered, 0) << s.cx << " x " << s.cy << " mode " << mode << " n " << n;
        EXPECT_EQ(shared_off_the_lines, 0) << s.cx << " x " << s.cy << " mode " << mode << " n " << n;
      }
    }
  }
}

TEST(TileLayout, CascadeProductWrapsAtSixteenBits) {
  // (11000 + 1) * 3 = 33003 is -32533 as a 16-bit value; / 8 truncates to -4066.
  EXPECT_EQ(
      Layout(11000, 100, 4, 2),
      (std::vector<RECT>{
          {-4067, 36, 11001, 101}, {2749, 24, 11001, 101}, {1374, 11, 11001, 101}, {-1, -1, 11001, 101}}));
}

TEST(TileLayout, RefusesScreensItCannotHold) {
  RECT r[4];
  for (int bad : {0, -5, 32768}) {
    EXPECT_EQ(KavTileLayout(bad, 480, 2, 1, r), 0) << bad;
    EXPECT_EQ(KavTileLayout(640, bad, 2, 1, r), 0) << bad;
  }
  EXPECT_EQ(KavTileLayout(640, 480, 2, 1, nullptr), 0);
}

}  // namespace
