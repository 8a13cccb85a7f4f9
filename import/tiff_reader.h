// The TIFF reader: READTIF opens the file, TiffToDib hands it to libtiff and turns the first image
// into a packed DIB of 1, 4, 8 or 24 bits per pixel.
#pragma once

#include "kavlib1/wintypes.h"

namespace kav {

// Converts the TIFF picture in an open file into a packed DIB. Owns `file` from the call on: it is
// closed on every path. Sets *result to 0 first, and to the DIB's handle on success. 1 or 0.
BOOL TiffToDib(HWND window, HFILE file, LPCSTR path, HGLOBAL* result);

// The number of directories (pages) of the TIFF file open in `file`, 0 when libtiff does not
// take it. Owns `file`: it is closed.
UINT CountTiffPages(HFILE file, LPCSTR path);

// Resolution values as libtiff reports them: `present` is false for an absent tag.
struct TiffResolution {
  bool present = false;
  float value = 0.0f;
};

// Whether a picture is enlarged: it declares no absolute unit (0 or 1, 0 when the tag is absent)
// and both resolutions are present and below 10.
bool WantsEnlargement(WORD resolution_unit, TiffResolution x, TiffResolution y);

// The whole factor by which such a picture is enlarged: the screen width over four picture
// widths, made even, and a multiple of 8 at one bit per pixel. A factor that comes out 0 (a
// picture wider than a quarter of the screen) and a width of 0 give 1: the size is kept.
DWORD EnlargementFactor(WORD screen_width, DWORD image_width, WORD bit_count);

}  // namespace kav
