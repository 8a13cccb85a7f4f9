/*
 * Paints rectangles into a 24-bit RGB buffer, three bytes a pixel, rows from the top with no
 * padding. Frames and digits are built from Fill, which clips to the picture, so they may run over
 * its edges.
 */
#include "canvas.h"

#include <algorithm>

namespace tool {

namespace {

// Digits of 3 x 5 dots, one row of three bits per entry, top row first.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

}  // namespace

Canvas::Canvas(int width, int height, Colour background) {
  pixels_.width = width;
  pixels_.height = height;
  pixels_.bits = 24;
  pixels_.data.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  Fill(0, 0, width, height, background);
}

// Right and bottom are exclusive. After clamping, a rectangle that is inverted or wholly outside
// leaves both loops nothing to do.
void Canvas::Fill(int left, int top, int right, int bottom, Colour c) {
  left = std::clamp(left, 0, pixels_.width), right = std::clamp(right, 0, pixels_.width);
  top = std::clamp(top, 0, pixels_.height), bottom = std::clamp(bottom, 0, pixels_.height);
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = pixels_.data.data() + static_cast<size_t>(y) * static_cast<size_t>(pixels_.width) * 3;
    for (int x = left; x < right; ++x) {
      row[3 * x] = c.r;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.b;
    }
  }
}

void Canvas::Frame(int left, int top, int right, int bottom, int thickness, Colour c) {
  Fill(left, top, right, top + thickness, c);
  Fill(left, bottom - thickness, right, bottom, c);
  Fill(left, top, left + thickness, bottom, c);
  Fill(right - thickness, top, right, bottom, c);
}

void Canvas::Number(int value, int x, int y, int scale, Colour c) {
  std::string digits = std::to_string(value);
  const int advance = 4 * scale;
  // The last digit's one-dot gap is not counted in the width: 42 at scale 2 is 2 * 8 - 2 = 14
  // pixels wide, so it starts at x - 7.
  int left = x - (static_cast<int>(digits.size()) * advance - scale) / 2;
  const int top = y - 5 * scale / 2;
  for (char d : digits) {
    // A minus sign is not drawn but still takes its advance.
    if (d >= '0' && d <= '9') {
      // Bit 2 is the left dot: a row of 6 (110) fills columns 0 and 1.
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (kDigits[d - '0'][row] >> (2 - col) & 1)
            Fill(left + col * scale, top + row * scale, left + (col + 1) * scale, top + (row + 1) * scale, c);
    }
    left += advance;
  }
}

}  // namespace tool
