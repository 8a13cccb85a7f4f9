// A 24-bit picture to draw window layouts on, written out as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavlib1/kavlib1.hpp"

namespace tool {

struct Colour {
  uint8_t r, g, b;
};

class Canvas {
 public:
  Canvas(int width, int height, Colour background);
  void Fill(int left, int top, int right, int bottom, Colour c);
  // A frame `thickness` pixels wide inside the rectangle.
  void Frame(int left, int top, int right, int bottom, int thickness, Colour c);
  // A whole number in blocky digits `scale` pixels a dot, centred on (x, y).
  void Number(int value, int x, int y, int scale, Colour c);
  const kavlib1::Pixels& pixels() const { return pixels_; }

 private:
  kavlib1::Pixels pixels_;
};

}  // namespace tool
