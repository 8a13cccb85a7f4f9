#include "import/tiff_scanlines.h"

namespace kav {

bool ScanlineReader::Read(void* scan, uint32_t row) {
  const uint32_t strip = TIFFComputeStrip(tiff_, row, 0);
  if (!in_strip_ || strip != strip_) {
    strip_ = strip;
    in_strip_ = true;
    empty_strip_ = TIFFGetStrileByteCount(tiff_, strip) == 0;
    refused_strip_ = false;
  }
  repeated_ = refused_strip_;
  if (refused_strip_) {
    ShowTiffBoxAgain(refusal_);
    return false;
  }
  if (!empty_strip_) return TIFFReadScanline(tiff_, scan, row, 0) == 1;
  refusal_ = TiffBox();
  TiffBox* const outer = RecordTiffBoxes(&refusal_);
  const bool decoded = TIFFReadScanline(tiff_, scan, row, 0) == 1;
  RecordTiffBoxes(outer);
  refused_strip_ = !decoded && refusal_.shown == 1 && refusal_.kept;
  return decoded;
}

}  // namespace kav
