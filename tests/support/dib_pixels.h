// Pixels of pictures as plain RGB rows, from the top down, so that what the library decodes can be
// compared with what other programs decode: packed DIBs, and the binary PNM files that netpbm and
// ImageMagick write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kavlib1/wintypes.h"

namespace kavtest {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width x height pixels of red, green, blue, the top row first
  std::string error;         // why the picture could not be had; empty when it could

  uint8_t* at(int x, int y) { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
  const uint8_t* at(int x, int y) const { return rgb.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// The pixels of a packed DIB (info or core header, BI_RGB, 1, 4, 8, 16 (5-5-5), 24 or 32 bits). A
// colour index beyond the colour table gives black, as drawing such a DIB does.
RgbImage DibPixels(const std::vector<uint8_t>& dib);
RgbImage DibPixels(HGLOBAL dib);

// A binary PBM, PGM or PPM file (P4, P5, P6; 8-bit samples), one image.
RgbImage ReadPnm(const std::string& path);
// Writes a P6 file.
bool WritePpm(const std::string& path, const RgbImage& image);

// A test picture of `colors` distinct colours (0: a different colour at almost every pixel), with
// a pattern that leaves no two neighbouring rows or columns alike.
RgbImage Pattern(int width, int height, int colors);

// "" when both pictures have the same size and pixels; otherwise what differs first.
std::string FirstDifference(const RgbImage& got, const RgbImage& want);

}  // namespace kavtest
