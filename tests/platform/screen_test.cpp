#include <algorithm>
#include <vector>

#include "support/fixtures.h"

namespace {

class ScreenTest : public kavtest::PlatformTest {
 protected:
  void TearDown() override {
    KavSetScreenSize(640, 480);
    PlatformTest::TearDown();
  }
};

TEST_F(ScreenTest, TheScreenHasTheSizeTheHostSetsAndTrueColour) {
  KavSetScreenSize(320, 200);
  HDC screen = GetDC(0);
  ASSERT_NE(screen, 0);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 320);
  EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 200);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES), 24);
  EXPECT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_STRETCHDIB, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 200);
  int w = 0, h = 0;
  ASSERT_EQ(KavGetSurfaceSize(screen, &w, &h), TRUE);
  EXPECT_EQ(w * 1000 + h, 320200);

  // The screen is drawn on like any surface, and read back from the top.
  EXPECT_EQ(PatBlt(screen, 0, 0, 320, 200, WHITENESS), TRUE);
  EXPECT_EQ(PatBlt(screen, 0, 1, 1, 199, BLACKNESS), TRUE);
  std::vector<BYTE> rgb(320 * 200 * 3);
  EXPECT_EQ(KavReadSurface(screen, rgb.data(), rgb.size() - 1), FALSE);
  ASSERT_EQ(KavReadSurface(screen, rgb.data(), rgb.size()), TRUE);
  EXPECT_EQ(rgb[0] & rgb[1] & rgb[2], 255);
  EXPECT_EQ(rgb[320 * 3] | rgb[320 * 3 + 1] | rgb[320 * 3 + 2], 0);
  EXPECT_EQ(GetPixel(screen, 0, 1), RGB(0, 0, 0));
  // Rows alone, as the whole surface has them; none past the surface or into too little room.
  std::vector<BYTE> rows(2 * 320 * 3);
  ASSERT_EQ(KavReadSurfaceRows(screen, 198, 2, rows.data(), rows.size()), TRUE);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), rgb.end() - static_cast<std::ptrdiff_t>(rows.size())));
  EXPECT_EQ(KavReadSurfaceRows(screen, 199, 2, rows.data(), rows.size()), FALSE);
  EXPECT_EQ(KavReadSurfaceRows(screen, -1, 1, rows.data(), rows.size()), FALSE);
  EXPECT_EQ(KavReadSurfaceRows(screen, 0, 0, rows.data(), rows.size()), FALSE);
  EXPECT_EQ(KavReadSurfaceRows(screen, 0, 2, rows.data(), rows.size() - 1), FALSE);
  EXPECT_EQ(GetPixel(screen, 320, 0), CLR_INVALID);
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  EXPECT_EQ(ReleaseDC(0, screen), 0);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 0);  // released

  KavFailCall(KAV_CALL_GET_DC, 1);
  EXPECT_EQ(GetDC(0), 0);
  KavFailCall(KAV_CALL_GET_DC, 1);
  EXPECT_EQ(CreateCompatibleDC(0), 0);
}

}  // namespace
