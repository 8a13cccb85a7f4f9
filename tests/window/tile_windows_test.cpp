// TILEWINDOWS over real windows: which ones it takes, where they go, how they end up stacked and
// which of them are repainted.
#include <algorithm>
#include <iterator>
#include <vector>

#include "support/windows.h"
#include "window/tile_windows.h"

namespace {

using kavtest::kTileable;
using kavtest::WindowTest;

constexpr DWORD kVisible = static_cast<DWORD>(WS_VISIBLE);
constexpr DWORD kSizeable = static_cast<DWORD>(WS_THICKFRAME);
constexpr DWORD kHidden = kSizeable;
constexpr DWORD kPopup = kTileable | static_cast<DWORD>(WS_POPUP);
constexpr DWORD kMinimised = kTileable | static_cast<DWORD>(WS_MINIMIZE);
constexpr DWORD kMaximised = kTileable | static_cast<DWORD>(WS_MAXIMIZE);
constexpr DWORD kBorderless = kVisible | static_cast<DWORD>(WS_BORDER | WS_CAPTION);

constexpr RECT kScreen{-1, -1, 641, 481};

class TileWindowsTest : public WindowTest {
 protected:
  // The rectangles of the windows, and their places in the z-order.
  static std::vector<RECT> Rects(const std::vector<HWND>& windows) {
    std::vector<RECT> out;
    for (HWND w : windows) out.push_back(Rect(w));
    return out;
  }
  static std::vector<int> ZOrder(const std::vector<HWND>& windows) {
    std::vector<int> out;
    for (HWND w : windows) out.push_back(KavGetZOrder(w));
    return out;
  }
};

TEST_F(TileWindowsTest, OnlyVisibleSizeableWindowsThatAreNotPopUpsMinimisedOrMaximisedAreCandidates) {
  struct Case {
    const char* what;
    DWORD style;
    int candidate;
  } cases[] = {
      {"visible and sizeable", kTileable, 1},
      {"a child window", kTileable | static_cast<DWORD>(WS_CHILD), 1},
      {"with caption and border too", kTileable | static_cast<DWORD>(WS_CAPTION), 1},
      {"hidden", kHidden, 0},
      {"without sizing border", kBorderless, 0},
      {"pop-up", kPopup, 0},
      {"minimised", kMinimised, 0},
      {"maximised", kMaximised, 0},
      {"no style at all", 0, 0},
  };
  HWND parent = Make(kTileable);
  for (const Case& c : cases)
    EXPECT_EQ(kav::IsTileCandidate(Make(c.style, {}, (c.style & WS_CHILD) ? parent : 0)), c.candidate)
        << c.what;
  EXPECT_EQ(kav::IsTileCandidate(0), 0);
}

TEST_F(TileWindowsTest, WithoutCandidatesNothingMoves) {
  std::vector<HWND> level = MakeLevel({kHidden, kBorderless, kPopup, kMinimised, kMaximised});
  const std::vector<RECT> before = Rects(level);
  for (int16_t mode : std::initializer_list<int16_t>{0, 1, 2, -1}) {
    for (HWND hwnd : {level[0], level[4], HWND{0}, HWND{0x7777}}) {
      TILEWINDOWS(hwnd, mode);
      EXPECT_EQ(Rects(level), before) << mode;
      EXPECT_EQ(ZOrder(level), (std::vector<int>{0, 1, 2, 3, 4})) << mode;
      for (HWND w : level) EXPECT_EQ(State(w).positions, 0u) << mode;
    }
  }
}

TEST_F(TileWindowsTest, OneCandidateFillsTheScreenInEveryMode) {
  for (int16_t mode : std::initializer_list<int16_t>{0, 1, 2, -1}) {
    std::vector<HWND> level = MakeLevel({kHidden, kTileable, kPopup});
    const RECT hidden = Rect(level[0]), popup = Rect(level[2]);
    TILEWINDOWS(level[2], mode);
    EXPECT_EQ(Rect(level[1]), kScreen) << mode;  // x -1, y -1, 642 x 482
    EXPECT_EQ(Rect(level[0]), hidden);
    EXPECT_EQ(Rect(level[2]), popup);
    EXPECT_EQ(ZOrder(level), (std::vector<int>{1, 0, 2})) << mode;
    for (HWND w : level) KavDestroyWindow(w);
  }
}

TEST_F(TileWindowsTest, ArrangesTheFirstCandidatesFoundAndStacksThemInThatOrder) {
  struct Case {
    const char* what;
    int16_t mode;
    int candidates;
    std::vector<RECT> rects;  // of the candidates, from the top of the z-order down
  } cases[] = {
      {"side by side", 1, 2, {{-1, -1, 320, 481}, {319, -1, 641, 481}}},
      {"stacked", 0, 2, {{-1, -1, 641, 240}, {-1, 239, 641, 481}}},
      {"cascade", 2, 3, {{159, 119, 641, 481}, {79, 59, 641, 481}, kScreen}},
      {"cascade of -1", -1, 3, {{159, 119, 641, 481}, {79, 59, 641, 481}, kScreen}},
      {"quadrants clockwise",
       1,
       4,
       {{-1, -1, 320, 240}, {319, -1, 641, 240}, {319, 239, 641, 481}, {-1, 239, 320, 481}}},
      {"quadrants counter-clockwise",
       0,
       4,
       {{-1, -1, 320, 240}, {-1, 239, 320, 481}, {319, 239, 641, 481}, {319, -1, 641, 240}}},
      {"five candidates, four arranged",
       1,
       5,
       {{-1, -1, 320, 240}, {319, -1, 641, 240}, {319, 239, 641, 481}, {-1, 239, 320, 481}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The candidates lie among windows that are never moved: a hidden one on top, a pop-up between.
    std::vector<HWND> level =
        MakeLevel({kHidden, kTileable, kPopup, kTileable, kTileable, kTileable, kTileable});
    std::vector<HWND> candidates = {level[1], level[3], level[4], level[5], level[6]};
    const std::vector<RECT> before = Rects(level);
    candidates.resize(static_cast<size_t>(c.candidates));
    for (size_t k = static_cast<size_t>(c.candidates); k < 5; ++k) KavDestroyWindow(level[k + 2]);

    TILEWINDOWS(level[3], c.mode);

    std::vector<HWND> arranged(candidates.begin(), candidates.begin() + std::min(c.candidates, 4));
    EXPECT_EQ(Rects(arranged), c.rects);
    // The first found on top, each next one right behind; the rest keep their order below.
    std::vector<int> z;
    for (int k = 0; k < static_cast<int>(arranged.size()); ++k) z.push_back(k);
    EXPECT_EQ(ZOrder(arranged), z);
    const int below = static_cast<int>(arranged.size());
    EXPECT_EQ(KavGetZOrder(level[0]), below);
    EXPECT_EQ(KavGetZOrder(level[2]), below + 1);
    EXPECT_EQ(Rect(level[0]), before[0]);
    EXPECT_EQ(Rect(level[2]), before[2]);
    if (c.candidates == 5) {
      EXPECT_EQ(Rect(level[6]), before[6]);
      EXPECT_EQ(State(level[6]).positions, 0u);
      EXPECT_EQ(KavGetZOrder(level[6]), below + 2);
    }
    EXPECT_EQ(GetActiveWindow(), 0);  // no window is activated
    for (HWND w : level) KavDestroyWindow(w);
  }
}

TEST_F(TileWindowsTest, ArrangesTheLevelOfTheWindowGivenAndNoOther) {
  HWND frame = Make(kTileable, {0, 0, 640, 480});
  std::vector<HWND> children =
      MakeLevel({kTileable | static_cast<DWORD>(WS_CHILD), kTileable | static_cast<DWORD>(WS_CHILD)}, frame);
  HWND grandchild = Make(kTileable | static_cast<DWORD>(WS_CHILD), {5, 5, 50, 50}, children[0]);
  TILEWINDOWS(children[1], 0);
  EXPECT_EQ(Rects(children), (std::vector<RECT>{{-1, -1, 641, 240}, {-1, 239, 641, 481}}));
  EXPECT_EQ(Rect(frame), (RECT{0, 0, 640, 480}));
  EXPECT_EQ(State(frame).positions, 0u);
  EXPECT_EQ(State(grandchild).positions, 0u);

  TILEWINDOWS(frame, 0);
  EXPECT_EQ(Rect(frame), kScreen);
}

TEST_F(TileWindowsTest, RepaintsWindowsWhoseClassRedrawsOnResizing) {
  struct Case {
    WORD class_style;
    bool repainted;
  } cases[] = {
      {0, false}, {CS_HREDRAW, true}, {CS_VREDRAW, true}, {CS_HREDRAW | CS_VREDRAW, true}, {0x0100, false}};
  // Made bottom first, so that window k, from the top down, has the class style of case k.
  std::vector<HWND> windows;
  for (size_t k = std::size(cases); k-- > 0;)
    windows.insert(windows.begin(), Make(kTileable, {0, 0, 10, 10}, 0, cases[k].class_style));
  TILEWINDOWS(windows[0], 1);
  for (size_t k = 0; k < 4; ++k) {
    const KavWindowState s = State(windows[k]);
    const RECT whole{0, 0, static_cast<int16_t>(s.rect.right - s.rect.left),
                     static_cast<int16_t>(s.rect.bottom - s.rect.top)};
    EXPECT_EQ(s.invalid, (cases[k].repainted ? whole : RECT{0, 0, 0, 0})) << k;
    EXPECT_EQ(s.erase, cases[k].repainted ? TRUE : FALSE) << k;
  }
  EXPECT_EQ(State(windows[4]).positions, 0u);  // the fifth is not arranged
}

TEST_F(TileWindowsTest, CollectsRectanglesForTheScreenSizeOfTheCall) {
  KavSetScreenSize(800, 600);
  std::vector<HWND> level = MakeLevel({kTileable, kHidden, kTileable});
  kav::TileTable table;
  kav::CollectTileWindows(level[2], 1, table);
  ASSERT_EQ(table.count, 2);
  EXPECT_EQ(table.entries[0].hwnd, level[0]);
  EXPECT_EQ(table.entries[1].hwnd, level[2]);
  EXPECT_EQ(table.entries[0].rect, (RECT{-1, -1, 400, 601}));
  EXPECT_EQ(table.entries[1].rect, (RECT{399, -1, 801, 601}));
  EXPECT_EQ(table.screen, (RECT{-1, -1, 801, 601}));
  EXPECT_EQ(State(level[0]).positions, 0u);  // collecting moves nothing

  kav::SetCascadeRect(table, 1, 2);
  EXPECT_EQ(table.entries[1].rect, (RECT{199, 149, 801, 601}));
}

}  // namespace
