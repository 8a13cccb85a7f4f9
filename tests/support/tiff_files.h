// TIFF fixtures for the tests: files written by libtiff itself from a description, hand-made
// files for what libtiff will not write, and libtiff's own reading of a file as the reference.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/dib_pixels.h"

namespace kavtest {

// A picture for libtiff to write. Tags left empty are not written.
struct TiffPicture {
  uint32_t width = 1;
  uint32_t length = 1;
  uint16_t bits_per_sample = 8;
  uint16_t samples_per_pixel = 1;
  uint16_t photometric = 1;               // black is zero
  uint16_t compression = 1;               // none
  uint16_t planar = 1;                    // contiguous
  std::optional<uint16_t> predictor;      // 2: horizontal differencing
  std::optional<uint16_t> extra_samples;  // the kind of the samples after the colour ones
  std::optional<uint16_t> resolution_unit;
  std::optional<float> x_resolution;
  std::optional<float> y_resolution;
  std::vector<uint16_t> red, green, blue;  // the colour map, when not empty
  uint32_t tile_size = 0;                  // tiles of this width and length (a multiple of 16)
  uint32_t rows_per_strip = 0;             // 0: libtiff's choice
  const char* open_mode = "w";             // "wb": big-endian, "w8": BigTIFF
  // The decoded rows, top row first, each of libtiff's scanline size; for separate planes one
  // plane after another. Missing bytes are 0.
  std::vector<uint8_t> rows;
};

// Writes the picture with libtiff; false when libtiff refuses it.
bool WriteTiff(const std::string& path, const TiffPicture& picture);

// A little-endian TIFF file assembled by hand: the image data at offset 8, then one directory
// of the given entries (sorted by tag here), then the entries' values that do not fit in 4 bytes.
struct TiffEntry {
  uint16_t tag;
  uint16_t type;                 // 3 SHORT, 4 LONG, 5 RATIONAL
  std::vector<uint32_t> values;  // RATIONAL: numerator, denominator pairs
};
std::vector<uint8_t> HandMadeTiff(const std::vector<uint8_t>& data, std::vector<TiffEntry> entries);
// The offset of the image data in a hand-made file.
inline constexpr uint32_t kHandMadeDataOffset = 8;

// libtiff's own reading of a file's first image (TIFFReadRGBAImage), row 0 at the top as the file
// stores it, or libtiff's reason in `error`. `alpha` receives each pixel's alpha when not null.
RgbImage ReadTiffAsRgb(const std::string& path, std::vector<uint8_t>* alpha = nullptr);

}  // namespace kavtest
