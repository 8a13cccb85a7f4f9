// A fixture for tests that build windows: it makes them through the host API, destroys them when the
// test ends (before the live counts are checked) and restores the screen and the active window.
#pragma once

#include <initializer_list>
#include <ostream>
#include <vector>

#include "support/fixtures.h"

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r) {
  return out << '(' << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
}

namespace kavtest {

// A window that TILEWINDOWS arranges.
constexpr DWORD kTileable = static_cast<DWORD>(WS_VISIBLE | WS_THICKFRAME);

class WindowTest : public PlatformTest {
 protected:
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) KavDestroyWindow(*it);
    made_.clear();
    KavSetActiveWindow(0);
    KavSetScreenSize(640, 480);
    PlatformTest::TearDown();
  }

  HWND Make(DWORD style, RECT rect = {10, 20, 110, 70}, HWND parent = 0, WORD class_style = 0) {
    HWND w = KavCreateWindow(parent, style, class_style, &rect);
    EXPECT_NE(w, 0);
    made_.push_back(w);
    return w;
  }

  // Windows on the top level, listed from the top of the z-order down (made bottom first, as each
  // new window goes on top). Window k starts at (10k, 10k), 100 x 50.
  std::vector<HWND> MakeLevel(std::initializer_list<DWORD> styles_top_first, HWND parent = 0) {
    std::vector<DWORD> styles(styles_top_first);
    std::vector<HWND> level(styles.size());
    for (size_t i = styles.size(); i-- > 0;) {
      const int16_t at = static_cast<int16_t>(10 * i);
      level[i] = Make(styles[i], RECT{at, at, static_cast<int16_t>(at + 100), static_cast<int16_t>(at + 50)},
                      parent);
    }
    return level;
  }

  static KavWindowState State(HWND w) {
    KavWindowState s{};
    EXPECT_TRUE(KavGetWindowState(w, &s));
    return s;
  }
  static RECT Rect(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return r;
  }

  std::vector<HWND> made_;
};

}  // namespace kavtest
