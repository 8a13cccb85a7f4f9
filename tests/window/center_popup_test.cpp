// CENTERPOPUP: centred over the parent or the screen, kept off the right and bottom edges and never
// above or left of the screen's corner, size kept, repainted.
#include "support/windows.h"

namespace {

using kavtest::WindowTest;

class CenterPopupTest : public WindowTest {};

TEST_F(CenterPopupTest, CentresOverTheParentOrTheScreen) {
  struct Case {
    const char* what;
    int cx, cy;         // the screen
    int width, height;  // the pop-up
    bool has_parent;
    RECT parent;
    int16_t x, y;  // where the pop-up goes
  } cases[] = {
      {"on the screen", 640, 480, 200, 100, false, {}, 220, 190},
      {"on a larger screen", 800, 600, 201, 101, false, {}, 299, 249},
      {"wider than the screen", 640, 480, 700, 100, false, {}, 0, 190},
      {"taller than the screen", 640, 480, 200, 500, false, {}, 220, 0},
      {"over the parent", 640, 480, 100, 50, true, {100, 100, 300, 200}, 150, 125},
      {"kept off the right edge", 640, 480, 100, 50, true, {600, 400, 800, 500}, 540, 425},
      {"kept off the bottom edge", 640, 480, 100, 100, true, {0, 400, 640, 600}, 270, 380},
      {"5 pixels wider than the parent", 640, 480, 205, 50, true, {100, 100, 300, 200}, 98, 125},
      {"5 pixels taller than the parent", 640, 480, 50, 105, true, {100, 100, 300, 200}, 175, 98},
      {"parent above and left of the screen", 640, 480, 100, 50, true, {-100, -100, 100, 0}, 0, 0},
      {"wider than the screen over a parent", 640, 480, 800, 100, true, {0, 0, 640, 480}, 0, 190},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KavSetScreenSize(c.cx, c.cy);
    HWND parent = c.has_parent ? Make(WS_VISIBLE | WS_THICKFRAME, c.parent) : 0;
    const RECT start{3, 4, static_cast<int16_t>(3 + c.width), static_cast<int16_t>(4 + c.height)};
    HWND popup = Make(WS_POPUP | WS_VISIBLE, start, parent);
    HWND below = Make(WS_VISIBLE, {});  // above the pop-up, and stays so

    EXPECT_EQ(CENTERPOPUP(popup, 0x1234), 1);

    const KavWindowState s = State(popup);
    EXPECT_EQ(s.rect.left, c.x);
    EXPECT_EQ(s.rect.top, c.y);
    EXPECT_EQ(s.rect.right - s.rect.left, c.width);
    EXPECT_EQ(s.rect.bottom - s.rect.top, c.height);
    EXPECT_EQ(s.moves, 1u);
    EXPECT_TRUE(s.repaint);
    EXPECT_EQ(s.z_order, 1);
    if (parent) {
      EXPECT_EQ(Rect(parent), c.parent);
      KavDestroyWindow(parent);  // and the pop-up it owns
    }
    KavDestroyWindow(popup);
    KavDestroyWindow(below);
  }
}

TEST_F(CenterPopupTest, ANonWindowIsLeftAlone) {
  EXPECT_EQ(CENTERPOPUP(0, 0), 1);
  EXPECT_EQ(CENTERPOPUP(0x7777, 0), 1);
}

}  // namespace
