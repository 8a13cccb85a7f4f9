#include "import/tiff_rgba.h"

#include <cstdint>
#include <cstring>

#include "dib/dib_header.h"
#include "frame/messages.h"
#include "frame/report_error.h"
#include "import/tiff_rows.h"
#include "import/tiff_samples.h"
#include "kavlib1/kernel.h"

namespace kav {
namespace {

// A picture turned a quarter (Orientation 5 to 8): the DIB row `row` (0 the bottom) of the upright
// picture, `width` pixels (the file's length), from the raster as the file stores it, top row
// first, `stored_width` pixels a row and `stored_length` rows.
void BuildTurnedRow(BYTE* out, const BYTE* stored, uint32_t stored_width, uint32_t stored_length,
                    uint16_t orientation, uint32_t row, DWORD factor, bool alpha) {
  const uint32_t y = stored_width - 1 - row;  // the upright picture's row, from the top
  const size_t pixel = alpha ? 4 : 3;
  for (uint32_t x = 0; x < stored_length; ++x) {
    // Where the upright pixel (x, y) lies in the stored raster.
    const bool left_to_right = orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_LEFTBOT;
    const bool top_down = orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTTOP;
    const uint32_t sx = top_down ? y : stored_width - 1 - y;
    const uint32_t sy = left_to_right ? x : stored_length - 1 - x;
    const BYTE* in = stored + (uint64_t{sy} * stored_width + sx) * 4;
    for (DWORD k = 0; k < factor; ++k, out += pixel) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      if (alpha) out[3] = in[3];
    }
  }
}

// libtiff's reason for not taking a directory, shown as its other messages are, then 211.
BOOL Refuse(HWND window, LPCSTR path, const char* reason) {
  if (reason && reason[0]) TIFFError(path, "%s", reason);
  ReportError(window, msg::kImageFormatError, path);
  return 0;
}

}  // namespace

bool TiffHasAlpha(TIFF* tiff) {
  uint16_t count = 0;
  uint16_t* kinds = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || !kinds) return false;
  for (uint16_t i = 0; i < count; ++i) {
    if (kinds[i] == EXTRASAMPLE_ASSOCALPHA || kinds[i] == EXTRASAMPLE_UNASSALPHA) return true;
  }
  return false;
}

BOOL TiffRgbaToDib(HWND window, TIFF* tiff, LPCSTR path, DWORD factor, HGLOBAL* result) {
  char reason[1024] = "";
  if (!TIFFRGBAImageOK(tiff, reason)) {
    // Grey and RGB samples of sizes libtiff does not convert are scaled here instead.
    if (TiffHasOddSamples(tiff)) return TiffOddSamplesToDib(window, tiff, path, factor, result);
    return Refuse(window, path, reason);
  }
  uint32_t width = 0, length = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
  // libtiff's RGBA reading turns pictures over (Orientation 2 to 4) but not a quarter: those are
  // read as stored and turned here, their width and length changing places.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  const bool turned = orientation >= ORIENTATION_LEFTTOP && orientation <= ORIENTATION_LEFTBOT;
  const uint32_t upright_width = turned ? length : width, upright_length = turned ? width : length;
  const bool alpha = TiffHasAlpha(tiff);
  const WORD bit_count = alpha ? 32 : 24;

  // Every size is checked in 64 bits before it sizes a block; the platform's ceiling then bounds
  // what the blocks may take.
  const uint64_t raster_bytes = uint64_t{width} * length * 4;
  const uint64_t dib_width = uint64_t{upright_width} * factor;
  const uint64_t dib_height = uint64_t{upright_length} * factor;
  const uint64_t row_size = (dib_width * bit_count + 31) / 32 * 4;
  if (width == 0 || length == 0 || raster_bytes > 0xFFFFFFFFu || dib_width > INT32_MAX ||
      dib_height > INT32_MAX || row_size > (0xFFFFFFFFu - kInfoHeaderSize) / dib_height)
    return Refuse(window, path, nullptr);
  const auto image_size = static_cast<DWORD>(row_size * dib_height);

  HGLOBAL raster_block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(raster_bytes));
  auto* raster = raster_block ? static_cast<uint32_t*>(GlobalLock(raster_block)) : nullptr;
  HGLOBAL dib = raster ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kInfoHeaderSize + image_size) : 0;
  BYTE* block = dib ? static_cast<BYTE*>(GlobalLock(dib)) : nullptr;
  if (!block) {
    if (dib) GlobalFree(dib);
    if (raster) GlobalUnlock(raster_block);
    if (raster_block) GlobalFree(raster_block);
    return Refuse(window, path, nullptr);
  }

  // The raster comes bottom row first, as DIB rows go. A part that does not decode leaves its
  // pixels clear (the block comes cleared); libtiff has said why, and the conversion goes on as
  // for the reader's own rows.
  if (turned) TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFReadRGBAImageOriented(tiff, width, length, raster, turned ? ORIENTATION_TOPLEFT : ORIENTATION_BOTLEFT,
                            0);

  BITMAPINFOHEADER info{};
  info.biSize = kInfoHeaderSize;
  info.biWidth = static_cast<LONG>(dib_width);
  info.biHeight = static_cast<LONG>(dib_height);
  info.biPlanes = 1;
  info.biBitCount = bit_count;
  info.biCompression = BI_RGB;
  info.biSizeImage = image_size;
  std::memcpy(block, &info, sizeof info);
  BYTE* bits = block + kInfoHeaderSize;
  const auto* pixels = reinterpret_cast<const BYTE*>(raster);
  for (uint32_t r = 0; r < upright_length; ++r) {
    BYTE* group = bits + uint64_t{r} * factor * row_size;
    if (turned)
      BuildTurnedRow(group, pixels, width, length, orientation, r, factor, alpha);
    else
      BuildRgbaRow(group, pixels + uint64_t{r} * width * 4, width, factor, alpha);
    RepeatFirstRow(group, row_size, factor);
  }

  GlobalUnlock(raster_block);
  GlobalFree(raster_block);
  GlobalUnlock(dib);
  *result = dib;
  return 1;
}

}  // namespace kav
