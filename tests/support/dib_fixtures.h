// Packed DIBs and drawing surfaces for the graphics tests.
#pragma once

#include <cstdint>
#include <vector>

#include "kavlib1/kavlib1.h"

namespace kavtest {

// An info header with the fields the tests vary.
BITMAPINFOHEADER InfoHeader(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB, DWORD used = 0);

// Header, colour table (blue, green, red, 0 for info headers; blue, green, red for core ones) and
// bits, one after another, as raw bytes and as a packed DIB in a global block.
std::vector<uint8_t> DibBytes(const void* header, size_t header_size, const std::vector<COLORREF>& colors,
                              const std::vector<uint8_t>& bits);
HGLOBAL PackedDib(const std::vector<uint8_t>& bytes);

// A memory context with a new 24-bit bitmap of the given size selected, filled with one colour;
// it deletes both when it goes.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255));
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  // Takes the bitmap out of the context (so that it can be converted) and puts it back.
  void Deselect();
  void Reselect();
  // The pixels from the top down as COLORREFs.
  std::vector<COLORREF> Pixels() const;
  // The pixels as 24-bit RGB.
  std::vector<uint8_t> Rgb() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_ = 0;
  HBITMAP bitmap_ = 0;
  HGDIOBJ stock_ = 0;
};

// The pixels of an RGB buffer as COLORREFs.
std::vector<COLORREF> ColorRefs(const std::vector<uint8_t>& rgb);

}  // namespace kavtest
