#include "dib/dib_header.h"

#include "kavlib1/exports.h"
#include "kavlib1/kernel.h"

namespace kav {
namespace {

// 32-bit signed operations with two's-complement wrap-around, done in unsigned arithmetic.
LONG WrapMul(LONG a, LONG b) { return static_cast<LONG>(static_cast<DWORD>(a) * static_cast<DWORD>(b)); }
LONG WrapAdd(LONG a, LONG b) { return static_cast<LONG>(static_cast<DWORD>(a) + static_cast<DWORD>(b)); }

// (bits per line + 31) / 32 with C's truncating division.
LONG LongsPerRow(LONG width, WORD bit_count) { return WrapAdd(WrapMul(width, bit_count), 31) / 32; }

}  // namespace

DWORD AlignToLong(DWORD count) { return (count & 3u) == 0 ? count : count + (4u - (count & 3u)); }

DWORD DibRowSize(LONG width, WORD bit_count) { return static_cast<DWORD>(WrapMul(LongsPerRow(width, bit_count), 4)); }

DWORD DibImageSize(LONG width, LONG height, WORD bit_count) {
  return static_cast<DWORD>(WrapMul(WrapMul(LongsPerRow(width, bit_count), height), 4));
}

WORD ColorsForBitCount(WORD bit_count) {
  switch (bit_count) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

}  // namespace kav

WORD DIBNUMCOLORS(LPCVOID header) {
  if (!header) return 0;
  auto* bytes = static_cast<const BYTE*>(header);
  WORD bit_count;
  if (kav::IsCoreHeader(header)) {
    std::memcpy(&bit_count, bytes + offsetof(BITMAPCOREHEADER, bcBitCount), sizeof bit_count);
  } else {
    DWORD used;
    std::memcpy(&used, bytes + offsetof(BITMAPINFOHEADER, biClrUsed), sizeof used);
    if (used != 0) return static_cast<WORD>(used);
    std::memcpy(&bit_count, bytes + offsetof(BITMAPINFOHEADER, biBitCount), sizeof bit_count);
  }
  return kav::ColorsForBitCount(bit_count);
}

WORD PALETTESIZE(LPCVOID header) {
  if (!header) return 0;
  WORD n = DIBNUMCOLORS(header);
  return static_cast<WORD>(n * (kav::IsCoreHeader(header) ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD)));
}

BOOL DIBINFO(HGLOBAL dib, BITMAPINFOHEADER* info) {
  if (dib == 0 || !info) return FALSE;
  auto* block = static_cast<const BYTE*>(GlobalLock(dib));
  if (!block) return FALSE;

  // A block shorter than a header gives what it holds and zeros after it.
  BITMAPINFOHEADER copy{};
  DWORD size = GlobalSize(dib);
  std::memcpy(&copy, block, size < sizeof copy ? size : sizeof copy);

  if (!kav::IsCoreHeader(&copy)) {
    if (copy.biSizeImage == 0) copy.biSizeImage = kav::DibImageSize(copy.biWidth, copy.biHeight, copy.biBitCount);
    if (copy.biClrUsed == 0) copy.biClrUsed = DIBNUMCOLORS(&copy);
  }
  *info = copy;
  GlobalUnlock(dib);
  return TRUE;
}
