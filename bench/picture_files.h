// The pictures the benchmarks read: deterministic content generated at start-up and written as
// files of each format (PCX, BMP, TIFF through libtiff, WMF, text) into a folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavbench {

// What a picture looks like: a photo-like gradient with noise (short runs, mostly literals), or
// a flat drawing (large areas of one colour, thin lines: long runs).
enum class Content { kPhoto, kDrawing };
const char* ContentName(Content content);

// One picture in the forms the writers take, rows from the top down, not padded.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> index8;   // one 8-bit index a pixel
  std::vector<uint8_t> rgb;      // red, green, blue a pixel
  std::vector<uint8_t> mono;     // one byte a pixel, 0 or 1 (1 is white)
  std::vector<uint8_t> palette;  // 256 triples of red, green, blue for index8
};
Picture MakePicture(uint32_t width, uint32_t height, Content content);

// The writers. Each returns false when the file cannot be written.
// PCX version 5, run-length encoded: 1 bit one plane, 1 bit four planes (the index's low nibble),
// 8 bits one plane with the palette at the end, or 8 bits three planes.
enum class PcxLayout { kMono, kFourPlanes, kIndexed, kRgb };
bool WritePcx(const std::string& path, const Picture& picture, PcxLayout layout);
// BMP with a 40-byte header: 8 bits (BI_RGB or BI_RLE8) or 24 bits.
bool WriteBmp(const std::string& path, const Picture& picture, int bits, bool rle8);
// A packed DIB in memory (header, colour table, bits) of 8 or 24 bits, BI_RGB.
std::vector<uint8_t> PackedDib(const Picture& picture, int bits);
// TIFF through libtiff: 1-bit (white is zero), 8-bit palette or 24-bit RGB, in a libtiff
// compression (1 none, 5 LZW, 32773 PackBits, 4 CCITT G4).
bool WriteTiff(const std::string& path, const Picture& picture, int bits, uint16_t compression);
// A placeable metafile of about `bytes` bytes of polyline and rectangle records.
bool WriteWmf(const std::string& path, uint32_t bytes);
// A text file of `bytes` bytes of lines.
bool WriteText(const std::string& path, uint32_t bytes);

}  // namespace kavbench
