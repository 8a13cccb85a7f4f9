// The rows of rounded boxes against the corner ellipses worked out on every row: rows between the
// corners take the whole width without them, and must be just the rows the ellipses give it to.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gdi/engine/round_box.h"
#include "support/fixtures.h"

namespace {

using kav::platform::RoundBox;

// A pixel is in when its centre is: within the corners' ellipses' reach on its row.
bool ReferenceRow(const RoundBox& b, int64_t y, int64_t* x0, int64_t* x1) {
  if (b.Empty() || y < b.top || y >= b.bottom) return false;
  const int64_t cw = std::min(b.corner_width, b.right - b.left),
                ch = std::min(b.corner_height, b.bottom - b.top);
  if (cw <= 0 || ch <= 0) {
    *x0 = b.left, *x1 = b.right;
    return true;
  }
  const double rx = static_cast<double>(cw) / 2, ry = static_cast<double>(ch) / 2,
               yc = static_cast<double>(y) + 0.5;
  const double dy =
      std::max({0.0, static_cast<double>(b.top) + ry - yc, yc - (static_cast<double>(b.bottom) - ry)});
  const double reach = 1 - (dy / ry) * (dy / ry);
  if (reach < 0) return false;
  const double half = rx * std::sqrt(reach);
  *x0 = std::max(b.left, static_cast<int64_t>(std::ceil(static_cast<double>(b.left) + rx - half - 0.5)));
  *x1 = std::min(b.right, static_cast<int64_t>(std::ceil(static_cast<double>(b.right) - rx + half - 0.5)));
  return *x0 < *x1;
}

TEST(RoundBox, RowsBetweenTheCornersAreTheOnesTheEllipsesGiveTheWholeWidth) {
  for (int64_t height : {1, 2, 3, 4, 7, 8, 31}) {
    for (int64_t corner : {0, 1, 2, 3, 4, 5, 6, 9, 16, 40}) {
      for (int64_t top : {-3, 0, 5}) {
        const RoundBox box{-2, top, 17, top + height, corner + 1, corner};
        for (int64_t y = top - 2; y < top + height + 2; ++y) {
          int64_t a = 0, b = 0, ra = 0, rb = 0;
          const bool got = box.Row(y, &a, &b), want = ReferenceRow(box, y, &ra, &rb);
          const std::string what = "height " + std::to_string(height) + ", corner " + std::to_string(corner) +
                                   ", row " + std::to_string(y - top);
          ASSERT_EQ(got, want) << what;
          if (want) {
            EXPECT_EQ(a, ra) << what;
            EXPECT_EQ(b, rb) << what;
          }
        }
      }
    }
  }
}

}  // namespace
