/*
 * Finds the columns of a box with elliptical corners on the rows its corners cut, the inline Row()
 * having settled the others, and makes inset copies of such a box.
 */
#include "platform/gdi/engine/round_box.h"

#include <algorithm>
#include <cmath>

namespace kav::platform {

// A corner size is the whole ellipse's, both sides of it, so it loses 2 * by: a corner width of 10
// inset by 2 becomes 6, and one used up stops at 0, a square corner.
RoundBox RoundBox::Inset(int64_t by) const {
  RoundBox r = *this;
  r.left += by, r.top += by, r.right -= by, r.bottom -= by;
  r.corner_width = std::max<int64_t>(0, corner_width - 2 * by);
  r.corner_height = std::max<int64_t>(0, corner_height - 2 * by);
  return r;
}

bool RoundBox::CornerRow(int64_t y, int64_t* x0, int64_t* x1) const {
  const int64_t cw = std::min(corner_width, right - left), ch = std::min(corner_height, bottom - top);
  if (cw <= 0 || ch <= 0) {
    *x0 = left, *x1 = right;
    return true;
  }
  // Distances in pixels, the row's centre against the corner ellipses' centres.
  const double rx = static_cast<double>(cw) / 2, ry = static_cast<double>(ch) / 2;
  const double yc = static_cast<double>(y) + 0.5;
  const double top_centre = static_cast<double>(top) + ry, bottom_centre = static_cast<double>(bottom) - ry;
  double dy = 0;
  if (yc < top_centre)
    dy = top_centre - yc;
  else if (yc > bottom_centre)
    dy = yc - bottom_centre;
  // A 4 by 4 box at 0 with 4 by 4 corners has on row 0 dy 1.5, reach 0.4375 and half about 1.32,
  // which gives columns [1, 3).
  double reach = 1 - (dy / ry) * (dy / ry);
  if (reach < 0) return false;
  const double half = rx * std::sqrt(reach);
  // Pixels whose centre x + 0.5 lies in [left + rx - half, right - rx + half).
  const double from = static_cast<double>(left) + rx - half - 0.5,
               to = static_cast<double>(right) - rx + half - 0.5;
  *x0 = static_cast<int64_t>(std::ceil(from));
  *x1 = static_cast<int64_t>(std::ceil(to));
  *x0 = std::max(*x0, left);
  *x1 = std::min(*x1, right);
  return *x0 < *x1;
}

}  // namespace kav::platform
