#include "dib/palettes.h"

#include <cstring>

#include "dib/dib_header.h"
#include "kavlib1/exports.h"
#include "kavlib1/gdi.h"
#include "kavlib1/kernel.h"

namespace kav {
namespace {

constexpr WORD kPaletteVersion = 0x300;

// Bytes of a LOGPALETTE block of n entries: the two counts, the entries and 4 zero bytes after
// them. In 32 bits, so that every count palNumEntries can hold fits.
DWORD LogPaletteBytes(DWORD n) {
  return (n + 2) * sizeof(PALETTEENTRY);
}

}  // namespace

void FillFixedPalette(PALETTEENTRY* entries) {
  BYTE red = 0, green = 0, blue = 0;
  for (WORD i = 0; i < kFixedPaletteEntries; ++i) {
    entries[i] = {red, green, blue, 0};
    red = static_cast<BYTE>(red + 32);
    if (red == 0) {
      green = static_cast<BYTE>(green + 32);
      if (green == 0) blue = static_cast<BYTE>(blue + 64);
    }
  }
}

}  // namespace kav

HPALETTE CREATEDIBPALETTE(HGLOBAL dib) {
  if (dib == 0) return 0;
  auto* block = static_cast<const BYTE*>(GlobalLock(dib));
  if (!block) return 0;
  const DWORD block_size = GlobalSize(dib);
  BITMAPINFOHEADER header{};
  if (block_size >= sizeof header) std::memcpy(&header, block, sizeof header);
  // Only a plain 40-byte info header gets a palette.
  if (block_size < sizeof header || header.biSize != kav::kInfoHeaderSize) {
    GlobalUnlock(dib);
    return 0;
  }
  WORD n = DIBNUMCOLORS(&header);
  // The colour table must lie within the block.
  if (n != 0 && static_cast<uint64_t>(kav::kInfoHeaderSize) + uint64_t{n} * sizeof(RGBQUAD) > block_size) {
    GlobalUnlock(dib);
    return 0;
  }
  if (n == 0 && header.biBitCount != 24) {
    GlobalUnlock(dib);
    return 0;
  }
  WORD entries = n != 0 ? n : kav::kFixedPaletteEntries;
  HGLOBAL temp = GlobalAlloc(GHND, kav::LogPaletteBytes(entries));
  auto* palette = temp ? static_cast<LOGPALETTE*>(GlobalLock(temp)) : nullptr;
  if (!palette) {
    if (temp) GlobalFree(temp);
    GlobalUnlock(dib);
    return 0;
  }
  palette->palVersion = kav::kPaletteVersion;
  palette->palNumEntries = entries;
  if (n != 0) {
    for (WORD i = 0; i < n; ++i) {
      RGBQUAD q;
      std::memcpy(&q, block + kav::kInfoHeaderSize + size_t{i} * sizeof q, sizeof q);
      palette->palPalEntry[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
    }
  } else {
    kav::FillFixedPalette(palette->palPalEntry);
  }
  HPALETTE result = CreatePalette(palette);
  GlobalUnlock(temp);
  GlobalFree(temp);
  GlobalUnlock(dib);
  return result;
}

HPALETTE COPYPALETTE(HPALETTE source) {
  if (source == 0) return 0;
  WORD n = 0;
  if (GetObject(source, sizeof n, &n) == 0 || n == 0) return 0;
  HGLOBAL temp = GlobalAlloc(GHND, kav::LogPaletteBytes(n));
  auto* palette = temp ? static_cast<LOGPALETTE*>(GlobalLock(temp)) : nullptr;
  if (!palette) {
    if (temp) GlobalFree(temp);
    return 0;
  }
  palette->palVersion = kav::kPaletteVersion;
  palette->palNumEntries = n;
  GetPaletteEntries(source, 0, n, palette->palPalEntry);
  HPALETTE result = CreatePalette(palette);
  GlobalUnlock(temp);
  GlobalFree(temp);
  return result;
}
