// Readers of Windows bitmap files (.bmp, .dib): ReadDibHeader, READDIB and READBMP.
#pragma once

#include "kavlib1/wintypes.h"

namespace kav {

// Reads, from the file's current position, the optional 14-byte file header, the DIB header (info
// or core) and its colour table into a new moveable, zero-filled block: a 40-byte
// BITMAPINFOHEADER (a core header converted) with biSizeImage and biClrUsed filled in, then the
// table as RGBQUAD entries. Leaves the file at the first byte of the bits and returns the block,
// or 0 for a header that cannot be read or used.
//
// Uncompressed files whose rows run from the top down (a negative height) get a header with the
// positive height; `top_down` is then set, and the caller reverses the rows it reads. Without
// `top_down`, such files are refused.
HGLOBAL ReadDibHeader(HFILE file, bool* top_down = nullptr);

}  // namespace kav
