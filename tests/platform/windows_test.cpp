#include <algorithm>
#include <string>
#include <vector>

#include "support/windows.h"

namespace {

using kavtest::kTileable;
using kavtest::WindowTest;

class WindowsTest : public WindowTest {
 protected:
  // The level of `w`, walked from its first window down with GetWindow.
  static std::vector<HWND> Walk(HWND w) {
    std::vector<HWND> out;
    for (HWND h = GetWindow(w, GW_HWNDFIRST); h != 0 && out.size() < 100; h = GetWindow(h, GW_HWNDNEXT))
      out.push_back(h);
    return out;
  }
};

TEST_F(WindowsTest, LevelsParentsAndOwners) {
  HWND frame = Make(kTileable);
  HWND popup = Make(WS_POPUP | WS_VISIBLE, {0, 0, 10, 10}, frame);
  HWND first_child = Make(WS_CHILD | kTileable, {20, 30, 60, 70}, frame, CS_HREDRAW);
  HWND second_child = Make(WS_CHILD | kTileable, {20, 30, 60, 70}, frame);

  EXPECT_EQ(GetParent(frame), 0);
  EXPECT_EQ(GetParent(popup), frame);  // a pop-up's parent is its owner
  EXPECT_EQ(GetParent(first_child), frame);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), frame);
  EXPECT_EQ(GetWindow(first_child, GW_OWNER), 0);
  EXPECT_EQ(GetWindow(frame, GW_CHILD), second_child);  // the newest child is on top

  // The top level holds the frame and its pop-up; the children are a level of their own.
  EXPECT_EQ(Walk(frame), (std::vector<HWND>{popup, frame}));
  EXPECT_EQ(Walk(first_child), (std::vector<HWND>{second_child, first_child}));
  EXPECT_EQ(GetWindow(second_child, GW_HWNDLAST), first_child);
  EXPECT_EQ(GetWindow(first_child, GW_HWNDPREV), second_child);
  EXPECT_EQ(GetWindow(second_child, GW_HWNDPREV), 0);
  EXPECT_EQ(KavGetZOrder(first_child), 1);

  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(popup, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
  EXPECT_EQ(GetWindowLong(popup, 0), 0);
  EXPECT_EQ(GetClassWord(first_child, GCW_STYLE), CS_HREDRAW);
  EXPECT_EQ(GetClassWord(first_child, 0), 0);
  EXPECT_EQ(Rect(first_child), (RECT{20, 30, 60, 70}));
}

TEST_F(WindowsTest, CreationNeedsARealParentAndKeepsRectanglesUpright) {
  HWND global = GlobalAlloc(GHND, 16);
  struct Case {
    const char* what;
    HWND parent;
    DWORD style;
  } refused[] = {
      {"child without parent", 0, WS_CHILD},
      {"child of a stale handle", 0x7777, WS_CHILD | WS_VISIBLE},
      {"owner that is a memory block", global, WS_POPUP},
  };
  const uint32_t before = KavLiveObjects(KAV_LIVE_WINDOW);
  for (const Case& c : refused) {
    RECT r{0, 0, 10, 10};
    EXPECT_EQ(KavCreateWindow(c.parent, c.style, 0, &r), 0) << c.what;
  }
  EXPECT_EQ(KavLiveObjects(KAV_LIVE_WINDOW), before);
  GlobalFree(global);

  EXPECT_EQ(Rect(Make(kTileable, {50, 60, 40, 10})), (RECT{50, 60, 50, 60}));
  HWND none = KavCreateWindow(0, 0, 0, nullptr);
  made_.push_back(none);
  EXPECT_EQ(Rect(none), (RECT{0, 0, 0, 0}));
}

TEST_F(WindowsTest, DestroyingAWindowTakesItsChildrenAndOwnedWindows) {
  HWND frame = Make(kTileable);
  HWND child = Make(WS_CHILD | kTileable, {}, frame);
  HWND grandchild = Make(WS_CHILD | kTileable, {}, child);
  HWND owned = Make(WS_POPUP | WS_VISIBLE, {}, frame);
  HWND owned_by_owned = Make(WS_POPUP | WS_VISIBLE, {}, owned);
  HWND other = Make(kTileable);
  KavSetActiveWindow(owned);
  const uint32_t before = KavLiveObjects(KAV_LIVE_WINDOW);

  EXPECT_TRUE(KavDestroyWindow(frame));
  EXPECT_EQ(KavLiveObjects(KAV_LIVE_WINDOW), before - 5);
  for (HWND gone : {frame, child, grandchild, owned, owned_by_owned}) EXPECT_EQ(KavGetZOrder(gone), -1);
  EXPECT_EQ(GetActiveWindow(), 0);
  EXPECT_EQ(Walk(other), (std::vector<HWND>{other}));
  EXPECT_FALSE(KavDestroyWindow(frame));
}

TEST_F(WindowsTest, SetWindowPosRestacksWithinTheLevel) {
  struct Case {
    int window, after;  // indexes into the level; -1 HWND_TOP, -2 HWND_BOTTOM
    UINT flags;
    std::string order;  // the level afterwards, top first
  } cases[] = {
      {3, -1, 0, "DABC"}, {0, -2, 0, "BCDA"},
      {0, 2, 0, "BCAD"},  {3, 0, 0, "ADBC"},
      {1, 1, 0, "ABCD"},  {2, 0, SWP_NOZORDER, "ABCD"},
      {0, 0, 0, "ABCD"},  {3, 1, SWP_NOMOVE | SWP_NOSIZE, "ABDC"},
  };
  for (const Case& c : cases) {
    std::vector<HWND> level = MakeLevel({kTileable, kTileable, kTileable, kTileable});
    HWND after = c.after == -1 ? HWND_TOP : c.after == -2 ? HWND_BOTTOM : level[static_cast<size_t>(c.after)];
    EXPECT_TRUE(
        SetWindowPos(level[static_cast<size_t>(c.window)], after, 0, 0, 5, 5, c.flags | SWP_NOACTIVATE));
    std::string order;
    for (HWND h : Walk(level[0]))
      order += static_cast<char>('A' + (std::find(level.begin(), level.end(), h) - level.begin()));
    EXPECT_EQ(order, c.order) << c.window << " after " << c.after;
    for (HWND h : level) KavDestroyWindow(h);
  }
}

TEST_F(WindowsTest, SetWindowPosRefusesToStackBehindAWindowOfAnotherLevel) {
  HWND frame = Make(kTileable);
  HWND child = Make(WS_CHILD | kTileable, {10, 10, 20, 20}, frame);
  HWND top = Make(kTileable, {0, 0, 30, 30});
  EXPECT_FALSE(SetWindowPos(child, top, 0, 0, 1, 1, 0));
  EXPECT_FALSE(SetWindowPos(frame, 0x7777, 0, 0, 1, 1, 0));
  EXPECT_EQ(Rect(child), (RECT{10, 10, 20, 20}));
  EXPECT_EQ(State(child).positions, 0u);
  EXPECT_EQ(GetActiveWindow(), 0);
  // Stacking is not asked for: any insert-after value goes.
  EXPECT_TRUE(SetWindowPos(child, top, 1, 1, 2, 2, SWP_NOZORDER | SWP_NOACTIVATE));
}

TEST_F(WindowsTest, PositionsAndSizesKeepToSixteenBits) {
  struct Case {
    int x, y, width, height;
    UINT flags;
    RECT expected;
  } cases[] = {
      {5, 6, 30, 40, 0, {5, 6, 35, 46}},
      {5, 6, 30, 40, SWP_NOMOVE, {10, 20, 40, 60}},
      {5, 6, 30, 40, SWP_NOSIZE, {5, 6, 105, 56}},
      {5, 6, 30, 40, SWP_NOMOVE | SWP_NOSIZE, {10, 20, 110, 70}},
      {-1, -1, 642, 482, 0, {-1, -1, 641, 481}},
      {5, 6, -30, -1, 0, {5, 6, 5, 6}},  // a negative size is none
      {40000, -40000, 10, 10, 0, {32767, -32768, 32767, -32768}},
      {32760, 0, 100, 10, 0, {32760, 0, 32767, 10}},
  };
  for (const Case& c : cases) {
    HWND w = Make(kTileable);
    EXPECT_TRUE(
        SetWindowPos(w, HWND_TOP, c.x, c.y, c.width, c.height, c.flags | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(Rect(w), c.expected) << c.x << ", " << c.y << " " << c.width << " x " << c.height << " flags "
                                   << c.flags;
    EXPECT_EQ(State(w).positions, 1u);
    KavDestroyWindow(w);
  }
}

TEST_F(WindowsTest, ChildPositionsCountFromTheParentAndMoveWithIt) {
  HWND frame = Make(kTileable, {100, 50, 300, 250});
  HWND child = Make(WS_CHILD | kTileable, {110, 60, 150, 90}, frame);
  HWND grandchild = Make(WS_CHILD | kTileable, {120, 70, 130, 80}, child);

  EXPECT_TRUE(SetWindowPos(child, HWND_TOP, 5, 5, 20, 10, SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_EQ(Rect(child), (RECT{105, 55, 125, 65}));
  EXPECT_EQ(Rect(grandchild), (RECT{115, 65, 125, 75}));  // moved with its parent, size kept

  EXPECT_TRUE(MoveWindow(frame, 0, 0, 200, 200, FALSE));
  EXPECT_EQ(Rect(child), (RECT{5, 5, 25, 15}));
  EXPECT_EQ(Rect(grandchild), (RECT{15, 15, 25, 25}));

  EXPECT_TRUE(MoveWindow(grandchild, 1, 2, 3, 4, FALSE));
  EXPECT_EQ(Rect(grandchild), (RECT{6, 7, 9, 11}));
}

TEST_F(WindowsTest, SetWindowPosActivatesTheTopLevelWindowUnlessAskedNotTo) {
  HWND frame = Make(kTileable);
  HWND child = Make(WS_CHILD | kTileable, {}, frame);
  HWND other = Make(kTileable);
  EXPECT_TRUE(SetWindowPos(child, HWND_TOP, 0, 0, 1, 1, SWP_NOACTIVATE));
  EXPECT_TRUE(SetWindowPos(other, HWND_TOP, 0, 0, 1, 1, SWP_NOACTIVATE | SWP_NOMOVE));
  EXPECT_TRUE(MoveWindow(other, 0, 0, 1, 1, TRUE));
  EXPECT_EQ(GetActiveWindow(), 0);
  EXPECT_TRUE(SetWindowPos(child, HWND_TOP, 0, 0, 1, 1, 0));
  EXPECT_EQ(GetActiveWindow(), frame);
  EXPECT_TRUE(SetWindowPos(other, HWND_TOP, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER));
  EXPECT_EQ(GetActiveWindow(), other);
}

TEST_F(WindowsTest, InvalidateRectGathersTheAreaAndTheEraseFlag) {
  struct Call {
    bool whole;
    RECT rect;
    BOOL erase;
  };
  struct Case {
    const char* what;
    std::vector<Call> calls;
    RECT invalid;
    BOOL erase;
  } cases[] = {
      {"whole window, erased", {{true, {}, TRUE}}, {0, 0, 100, 50}, TRUE},
      {"whole window", {{true, {}, FALSE}}, {0, 0, 100, 50}, FALSE},
      {"a part", {{false, {10, 10, 20, 20}, FALSE}}, {10, 10, 20, 20}, FALSE},
      {"two parts",
       {{false, {10, 10, 20, 20}, FALSE}, {false, {30, 5, 40, 15}, TRUE}},
       {10, 5, 40, 20},
       TRUE},
      {"clipped to the window", {{false, {-10, 40, 500, 500}, FALSE}}, {0, 40, 100, 50}, FALSE},
      {"outside the window", {{false, {100, 0, 200, 50}, TRUE}}, {0, 0, 0, 0}, FALSE},
      {"empty", {{false, {10, 10, 10, 20}, TRUE}}, {0, 0, 0, 0}, FALSE},
      {"nothing", {}, {0, 0, 0, 0}, FALSE},
  };
  for (const Case& c : cases) {
    HWND w = Make(kTileable, {10, 20, 110, 70});
    for (const Call& call : c.calls) InvalidateRect(w, call.whole ? nullptr : &call.rect, call.erase);
    KavWindowState s = State(w);
    EXPECT_EQ(s.invalid, c.invalid) << c.what;
    EXPECT_EQ(s.erase, c.erase) << c.what;
    KavValidateWindow(w);
    s = State(w);
    EXPECT_EQ(s.invalid, (RECT{0, 0, 0, 0})) << c.what;
    EXPECT_FALSE(s.erase) << c.what;
    KavDestroyWindow(w);
  }
}

TEST_F(WindowsTest, MoveWindowRecordsItsRepaintFlagAndKeepsTheStack) {
  std::vector<HWND> level = MakeLevel({kTileable, kTileable});
  EXPECT_TRUE(MoveWindow(level[1], 7, 8, 9, 10, TRUE));
  KavWindowState s = State(level[1]);
  EXPECT_EQ(s.rect, (RECT{7, 8, 16, 18}));
  EXPECT_EQ(s.moves, 1u);
  EXPECT_TRUE(s.repaint);
  EXPECT_EQ(s.z_order, 1);
  EXPECT_EQ(s.positions, 0u);
  EXPECT_EQ(s.invalid, (RECT{0, 0, 0, 0}));  // the platform paints nothing

  EXPECT_TRUE(MoveWindow(level[1], 7, 8, 9, 10, FALSE));
  s = State(level[1]);
  EXPECT_EQ(s.moves, 2u);
  EXPECT_FALSE(s.repaint);
}

TEST_F(WindowsTest, HandlesThatNameNoWindowGiveTheFailureValues) {
  HWND stale = Make(kTileable);
  KavDestroyWindow(stale);
  HGLOBAL block = GlobalAlloc(GHND, 8);
  for (HWND h : {HWND{0}, stale, HWND{block}}) {
    for (int relation : {GW_HWNDFIRST, GW_HWNDLAST, GW_HWNDNEXT, GW_HWNDPREV, GW_OWNER, GW_CHILD})
      EXPECT_EQ(GetWindow(h, static_cast<UINT>(relation)), 0);
    EXPECT_EQ(GetWindowLong(h, GWL_STYLE), 0);
    EXPECT_EQ(GetClassWord(h, GCW_STYLE), 0);
    EXPECT_FALSE(SetWindowPos(h, HWND_TOP, 0, 0, 1, 1, 0));
    EXPECT_FALSE(MoveWindow(h, 0, 0, 1, 1, TRUE));
    EXPECT_EQ(GetParent(h), 0);
    InvalidateRect(h, nullptr, TRUE);
    KavValidateWindow(h);
    RECT r{1, 2, 3, 4};
    GetWindowRect(h, &r);
    EXPECT_EQ(r, (RECT{0, 0, 0, 0}));
    KavWindowState s{};
    EXPECT_FALSE(KavGetWindowState(h, &s));
    EXPECT_EQ(KavGetZOrder(h), -1);
    EXPECT_FALSE(KavDestroyWindow(h));
  }
  GlobalFree(block);
  EXPECT_EQ(GetActiveWindow(), 0);

  RECT from{1, 2, 3, 4}, to{};
  CopyRect(&to, &from);
  EXPECT_EQ(to, from);
  CopyRect(nullptr, &from);
  CopyRect(&to, nullptr);
}

}  // namespace
