// Pictures of few colours written as palette pictures (see png_palette.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "kavlib1/kavlib1.hpp"

namespace kavlib1::detail {

// The RGB rows of a picture, top row first: a row stays in place while the next one is read.
using RgbRows = std::function<const uint8_t*(size_t y)>;

// When the RGB picture of width x height that `row` gives has at most 256 colours, writes it as
// indices (one byte a pixel, row y at out + y * stride) into a palette of those colours in the order
// they first appear, which it puts in `palette`, and returns true. Otherwise returns false, having
// written only the rows up to the 257th colour.
bool IndexFewColours(int width, int height, const RgbRows& row, uint8_t* out, size_t stride,
                     std::vector<RGBQUAD>* palette);

// Rows of 32-bit pixels, 0x00RRGGBB (the top byte is not looked at), top row first: a row stays in
// place while the next one is read.
using PixelWordRows = std::function<const uint32_t*(size_t y)>;

// The same for a picture of such pixels: the same indices, palette and answer as IndexFewColours
// gives for the same picture in RGB.
bool IndexFewColourWords(int width, int height, const PixelWordRows& row, uint8_t* out, size_t stride,
                         std::vector<RGBQUAD>* palette);

// The same over the pixel words themselves (width x height of them, no padding): row y's indices go
// to byte y * (width + 1) + 1 of their memory, the rows' filter-type bytes between them left to the
// caller. When there are more than 256 colours it returns false with the words as they were (their
// top bytes 0).
bool IndexFewColourWordsInPlace(int width, int height, uint32_t* words, std::vector<RGBQUAD>* palette);

}  // namespace kavlib1::detail
