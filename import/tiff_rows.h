// The TIFF reader's rows: a decoded scanline turned into a DIB row, plainly or enlarged, and
// pixels of several samples reduced to the samples a DIB row takes.
#pragma once

#include <cstdint>

#include "kavlib1/wintypes.h"

namespace kav {

// Row builders. Each writes every one of the `row_size` bytes of a DIB row from a decoded scanline
// of `scan_size` bytes; scanline bytes beyond `scan_size` count as 0, and the padding after the
// row's pixels is 0. `width` is the picture's width in pixels, `bit_count` 1, 4, 8 or 24.
//
// A plain row: the scanline's bytes as they are, at 24 bits with each RGB pixel stored as BGR.
void BuildPlainRow(BYTE* row, DWORD row_size, const BYTE* scan, DWORD scan_size, DWORD width, WORD bit_count);
// An enlarged row: each pixel repeated `factor` times (an even factor, a multiple of 8 at 1 bit).
void BuildEnlargedRow(BYTE* row, DWORD row_size, const BYTE* scan, DWORD scan_size, DWORD width,
                      WORD bit_count, DWORD factor);

// Reduces a decoded row of `samples` samples of `bits_per_sample` bits per pixel, in place, to
// the first `kept` samples of each pixel, and zeroes the bytes of `scan_size` after them.
void KeepLeadingSamples(BYTE* scan, DWORD scan_size, DWORD width, WORD bits_per_sample, WORD samples,
                        WORD kept);

// A row of libtiff's RGBA raster (red, green, blue, alpha bytes a pixel, `width` pixels) as DIB
// pixels of blue, green and red, and alpha when `alpha`, each `factor` times. Writes exactly the
// pixels' bytes: the row's padding is left as it is.
void BuildRgbaRow(BYTE* row, const BYTE* raster_row, DWORD width, DWORD factor, bool alpha);

// Copies the first of `rows` rows of `row_size` bytes, one after another from `group` on, over
// the others: an enlarged row's group.
void RepeatFirstRow(BYTE* group, uint64_t row_size, DWORD rows);
// Copies the `bytes` ending at `top_end`, `times` times into the bytes just before them (lower
// addresses), in doubling runs.
void RepeatBelow(BYTE* top_end, uint64_t bytes, uint64_t times);

}  // namespace kav
