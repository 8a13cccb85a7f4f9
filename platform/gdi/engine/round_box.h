// Rectangles, rounded rectangles and ellipses: a box of pixels whose corners are cut by quarter
// ellipses (none for a rectangle, the whole box for an ellipse), filled row by row. A pixel is in
// the shape when its centre is.
#pragma once

#include <cstdint>

namespace kav::platform {

struct RoundBox {
  // Columns [left, right) and rows [top, bottom); the corner ellipse's width and height, cut to the
  // box's own (0 for square corners).
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  int64_t corner_width = 0, corner_height = 0;

  bool Empty() const { return left >= right || top >= bottom; }
  // The box shrunk by `by` pixels on every side, its corners by as much.
  RoundBox Inset(int64_t by) const;
  // Columns [x0, x1) of row y inside the shape; false when the row has none. Inline for square
  // corners and the rows between round ones: a rectangle's outline asks for three rows a row.
  bool Row(int64_t y, int64_t* x0, int64_t* x1) const {
    if (Empty() || y < top || y >= bottom) return false;
    // Square corners, or a row between the corners' ellipses (its centre y + 0.5 no nearer the
    // top or bottom than half a corner's height): the whole width.
    const int64_t ch = corner_height < bottom - top ? corner_height : bottom - top;
    if (corner_width <= 0 || corner_height <= 0 ||
        (2 * y + 1 >= 2 * top + ch && 2 * y + 1 <= 2 * bottom - ch)) {
      *x0 = left, *x1 = right;
      return true;
    }
    return CornerRow(y, x0, x1);
  }

 private:
  // Row() of a row in the box when the corners are round.
  bool CornerRow(int64_t y, int64_t* x0, int64_t* x1) const;
};

}  // namespace kav::platform
