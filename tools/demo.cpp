// Shows the library's frame at work: a packed DIB's completed header, and an error report.
#include <cstdio>
#include <cstring>

#include "kavlib1/kavlib1.h"

int main() {
  // The block holds a 40-byte header, 1024 bytes for 256 colours of 4 bytes, and 50 rows of 100
  // bytes; 100 is a multiple of 4, so rows need no padding. GHND zeroes it, so fields not set
  // below are 0.
  HGLOBAL dib = GlobalAlloc(GHND, 40 + 1024 + 100 * 50);
  auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  header->biSize = 40;
  header->biWidth = 100;
  header->biHeight = 50;
  header->biPlanes = 1;
  header->biBitCount = 8;
  GlobalUnlock(dib);

  BITMAPINFOHEADER info;
  if (DIBINFO(dib, &info)) {
    std::printf("a %dx%d DIB of %u bits: %u bytes of bits, %u colours (%u bytes of colour table)\n",
                static_cast<int>(info.biWidth), static_cast<int>(info.biHeight), info.biBitCount,
                info.biSizeImage, info.biClrUsed, PALETTESIZE(&info));
  }
  GlobalFree(dib);

  HFILE f = _lopen("no-such-picture.pcx", OF_READ);
  std::printf("opening a missing file gives %d; the library would report:\n", f);
  // Empties stdout's buffer first, so this text cannot appear after the box's.
  std::fflush(stdout);
  MessageBox(0, "Cannot open file \nno-such-picture.pcx", "Kavrin", MB_OK | MB_ICONEXCLAMATION);
  return 0;
}
