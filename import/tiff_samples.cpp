#include "import/tiff_samples.h"

#include <cstdint>
#include <cstring>

#include "dib/dib_header.h"
#include "frame/messages.h"
#include "frame/report_error.h"
#include "import/tiff_rows.h"
#include "import/tiff_scanlines.h"
#include "kavlib1/kernel.h"

namespace kav {
namespace {

struct OddLayout {
  uint32_t width = 0, length = 0;
  uint16_t bits = 0, samples = 0, colours = 0, photometric = 0;
};

bool DescribeOdd(TIFF* tiff, OddLayout* l) {
  uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  if (TIFFIsTiled(tiff) || TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l->photometric) != 1) return false;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l->width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l->length);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l->bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l->samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  const bool grey = l->photometric == PHOTOMETRIC_MINISWHITE || l->photometric == PHOTOMETRIC_MINISBLACK;
  l->colours = grey ? 1 : 3;
  const bool odd_size = l->bits == 3 || (l->bits >= 5 && l->bits <= 7) || (l->bits >= 9 && l->bits <= 15);
  return (grey || l->photometric == PHOTOMETRIC_RGB) && odd_size && l->samples >= l->colours &&
         planar == PLANARCONFIG_CONTIG && orientation == ORIENTATION_TOPLEFT && l->width > 0 && l->length > 0;
}

// Sample `index` of a row of `bits`-bit samples packed from the most significant bit, as 8 bits.
BYTE Sample8(const BYTE* row, uint64_t index, unsigned bits, uint32_t top) {
  const uint64_t at = index * bits;
  const BYTE* p = row + (at >> 3);
  const uint32_t window = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];  // the row has 2 bytes spare
  const uint32_t value = (window >> (24 - bits - static_cast<unsigned>(at & 7))) & top;
  return static_cast<BYTE>((value * 255 + top / 2) / top);
}

}  // namespace

bool TiffHasOddSamples(TIFF* tiff) {
  OddLayout layout;
  return DescribeOdd(tiff, &layout);
}

BOOL TiffOddSamplesToDib(HWND window, TIFF* tiff, LPCSTR path, DWORD factor, HGLOBAL* result) {
  OddLayout l;
  const tmsize_t scan_size = TIFFScanlineSize(tiff);
  if (!DescribeOdd(tiff, &l) || scan_size <= 0) {
    ReportError(window, msg::kImageFormatError, path);
    return 0;
  }
  const uint64_t width = uint64_t{l.width} * factor, height = uint64_t{l.length} * factor;
  const uint64_t row_size = (width * 24 + 31) / 32 * 4;
  const uint64_t needed_bits = uint64_t{l.width} * l.samples * l.bits;
  if (width > INT32_MAX || height > INT32_MAX || row_size > (0xFFFFFFFFu - kInfoHeaderSize) / height ||
      static_cast<uint64_t>(scan_size) * 8 < needed_bits || static_cast<uint64_t>(scan_size) > 0xFFFFFFF0u) {
    ReportError(window, msg::kImageFormatError, path);
    return 0;
  }
  const auto image_size = static_cast<DWORD>(row_size * height);
  HGLOBAL scan_block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(scan_size) + 2);
  BYTE* scan = scan_block ? static_cast<BYTE*>(GlobalLock(scan_block)) : nullptr;
  HGLOBAL dib = scan ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kInfoHeaderSize + image_size) : 0;
  BYTE* block = dib ? static_cast<BYTE*>(GlobalLock(dib)) : nullptr;
  if (!block) {
    if (dib) GlobalFree(dib);
    if (scan) GlobalUnlock(scan_block);
    if (scan_block) GlobalFree(scan_block);
    ReportError(window, msg::kImageFormatError, path);
    return 0;
  }
  BITMAPINFOHEADER info{};
  info.biSize = kInfoHeaderSize;
  info.biWidth = static_cast<LONG>(width);
  info.biHeight = static_cast<LONG>(height);
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = image_size;
  std::memcpy(block, &info, sizeof info);
  BYTE* bits = block + kInfoHeaderSize;
  const uint32_t top = (1u << l.bits) - 1;
  const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
  ScanlineReader rows(tiff);
  for (uint32_t r = 0; r < l.length; ++r) {
    // A row that does not decode keeps what the buffer held; libtiff has said why.
    rows.Read(scan, r);
    BYTE* group = bits + (uint64_t{l.length} - 1 - r) * factor * row_size;
    BYTE* out = group;
    for (uint32_t x = 0; x < l.width; ++x) {
      const uint64_t first = uint64_t{x} * l.samples;
      BYTE rgb[3];
      for (unsigned c = 0; c < 3; ++c) {
        BYTE v = Sample8(scan, first + (l.colours == 3 ? c : 0), l.bits, top);
        rgb[c] = invert ? static_cast<BYTE>(255 - v) : v;
      }
      const BYTE bgr[3] = {rgb[2], rgb[1], rgb[0]};
      for (DWORD k = 0; k < factor; ++k, out += 3) std::memcpy(out, bgr, 3);
    }
    RepeatFirstRow(group, row_size, factor);
  }
  GlobalUnlock(scan_block);
  GlobalFree(scan_block);
  GlobalUnlock(dib);
  *result = dib;
  return 1;
}

}  // namespace kav
