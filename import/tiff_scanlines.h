// A picture's rows read one at a time through TIFFReadScanline, with the boxes libtiff shows for
// them, but without asking libtiff again for every row of a strip it cannot read.
#pragma once

#include <tiffio.h>

#include <cstdint>

#include "import/tiff_messages.h"

namespace kav {

class ScanlineReader {
 public:
  explicit ScanlineReader(TIFF* tiff) : tiff_(tiff) {}

  // TIFFReadScanline(tiff, scan, row, 0) == 1, rows asked for in increasing order, with the same
  // boxes in the same order. A strip whose byte count is 0 cannot be read: libtiff refuses each of
  // its rows with the same one box before it changes anything (the scanline is not touched), so
  // its first row is asked of libtiff and, for the others, that box is shown again. A small file
  // may hold a million such rows.
  bool Read(void* scan, uint32_t row);
  // The last row read was not asked of libtiff (its box was shown again): the scanline is as the
  // row before left it.
  bool Repeated() const { return repeated_; }

 private:
  TIFF* tiff_;
  uint32_t strip_ = 0;
  bool in_strip_ = false;
  bool empty_strip_ = false;    // the strip's byte count is 0
  bool refused_strip_ = false;  // its first row was refused with one box, kept in refusal_
  bool repeated_ = false;
  TiffBox refusal_;
};

}  // namespace kav
