// A packed DIB from the bytes, as a host hands one to the DIB toolkit: STRETCHDIBBLT draws it onto
// a small bitmap, CREATEDIBPALETTE and DIBINFO read its header, then GetDIBits reads the drawing
// back in a format the bytes choose, into a block that may be too short, and DIBFROMBITMAP
// converts it; all of it again with one of the library's platform calls failing.
//
// The input is a packed DIB (a bitmap file's 14-byte header, when it starts with one, is skipped, so
// that bitmap files seed it) and, in its last 12 bytes, the parameters:
//   0, 1  destination width and height (signed: a negative one mirrors)   2, 3  destination x, y
//   4-7   source x, y, width, height (signed)                            8     raster operation
//   9     stretch mode (bits 0-1), DIBFROMBITMAP compression (2-3) and bit count (4-6), core
//         header for GetDIBits (7)
//   10    GetDIBits' first line and, 11, its line count; the bits block falls short by 11 bytes
//         when its bit 7 is set
#include <cstring>

#include "fuzz/fuzz_support.h"

namespace {

constexpr size_t kParameters = 12;
constexpr int kSurfaceWidth = 40;
constexpr int kSurfaceHeight = 30;
constexpr WORD kBitCounts[8] = {0, 1, 4, 8, 16, 24, 32, 2};
constexpr DWORD kCompressions[4] = {BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS};

int16_t Signed(uint8_t b) {
  return static_cast<int8_t>(b);
}

HGLOBAL BlockOf(const uint8_t* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GHND, static_cast<DWORD>(size));
  if (block == 0) return 0;
  auto* at = static_cast<uint8_t*>(GlobalLock(block));
  if (!at) kavfuzz::Fail("a new block does not lock");
  if (size) std::memcpy(at, data, size);
  GlobalUnlock(block);
  return block;
}

// GetDIBits in a header whose bit count and compression come from the DIB's own header, with a
// table of at most 256 entries, as a caller sizes it.
void ReadBack(HDC dc, HBITMAP bitmap, const uint8_t* p, const uint8_t* dib, size_t dib_size) {
  alignas(4) uint8_t info_bytes[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)] = {};
  BITMAPINFOHEADER bi{};
  if (dib_size >= sizeof bi) std::memcpy(&bi, dib, sizeof bi);
  if (p[9] & 0x80) {
    BITMAPCOREHEADER bc{};
    bc.bcSize = sizeof bc;
    bc.bcPlanes = 1;
    bc.bcBitCount = bi.biBitCount;
    std::memcpy(info_bytes, &bc, sizeof bc);
  } else {
    bi.biSize = sizeof bi;
    bi.biClrUsed %= 257;
    std::memcpy(info_bytes, &bi, sizeof bi);
  }
  auto* info = reinterpret_cast<BITMAPINFO*>(info_bytes);
  UINT start = p[10] % 64, lines = p[11] % 64;
  kavfuzz::BeginLibraryCalls();
  int got = GetDIBits(dc, bitmap, start, lines, nullptr, info, DIB_RGB_COLORS);
  kavfuzz::EndLibraryCalls();
  if (got == 0) return;
  BITMAPINFOHEADER done;
  std::memcpy(&done, info_bytes, sizeof done);
  if (done.biSize != sizeof done || done.biSizeImage == 0 || done.biSizeImage > (16u << 20)) return;
  DWORD short_by = (p[11] & 0x80) ? p[11] & 0x7F : 0;
  DWORD size = done.biSizeImage > short_by ? done.biSizeImage - short_by : 1;
  HGLOBAL bits = GlobalAlloc(GHND, size);
  if (bits == 0) return;
  void* at = GlobalLock(bits);
  kavfuzz::BeginLibraryCalls();
  GetDIBits(dc, bitmap, start, lines, at, info, DIB_RGB_COLORS);
  kavfuzz::EndLibraryCalls();
  GlobalUnlock(bits);
  GlobalFree(bits);
}

// Draws, reads and converts the DIB once; only the library's calls may fail.
void DrawOnce(const uint8_t* p, const uint8_t* dib_bytes, size_t dib_size) {
  kavfuzz::LiveSnapshot before = kavfuzz::LiveSnapshot::Now();
  HGLOBAL dib = BlockOf(dib_bytes, dib_size);
  if (dib == 0) return;
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kSurfaceWidth, kSurfaceHeight);
  if (!screen || !dc || !bitmap) kavfuzz::Fail("no surface to draw on");
  HGDIOBJ old = SelectObject(dc, bitmap);
  SetStretchBltMode(dc, 1 + (p[9] & 3));

  DWORD rop = (DWORD{p[8]} << 16) | 0x0020;
  kavfuzz::BeginLibraryCalls();
  STRETCHDIBBLT(dc, static_cast<int16_t>(Signed(p[2]) / 4), static_cast<int16_t>(Signed(p[3]) / 4),
                Signed(p[0]), Signed(p[1]), dib, Signed(p[4]), Signed(p[5]), Signed(p[6]), Signed(p[7]), rop);
  HPALETTE palette = CREATEDIBPALETTE(dib);
  BITMAPINFOHEADER info;
  DIBINFO(dib, &info);
  kavfuzz::EndLibraryCalls();
  if (palette != 0) DeleteObject(palette);
  kavfuzz::CheckPackedDib(dib, kavfuzz::DibBlock::kAsStored, "the fuzzed DIB");

  SelectObject(dc, old);
  ReadBack(screen, bitmap, p, dib_bytes, dib_size);

  kavfuzz::BeginLibraryCalls();
  HGLOBAL converted = DIBFROMBITMAP(bitmap, kCompressions[(p[9] >> 2) & 3], kBitCounts[(p[9] >> 4) & 7], 0);
  kavfuzz::EndLibraryCalls();
  if (converted != 0) {
    kavfuzz::CheckPackedDib(converted, kavfuzz::DibBlock::kAtLeast, "DIBFROMBITMAP");
    GlobalFree(converted);
  }

  DeleteDC(dc);
  DeleteObject(bitmap);
  ReleaseDC(0, screen);
  GlobalFree(dib);
  before.CheckUnchanged("drawing a DIB");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kParameters) return 0;
  const uint8_t* p = data + size - kParameters;
  const uint8_t* dib_bytes = data;
  size_t dib_size = size - kParameters;
  if (dib_size >= sizeof(BITMAPFILEHEADER) && data[0] == 'B' && data[1] == 'M') {
    dib_bytes += sizeof(BITMAPFILEHEADER);
    dib_size -= sizeof(BITMAPFILEHEADER);
  }
  kavfuzz::SetUp();
  kavfuzz::RunAndFailOneCall(data, size, [&] { DrawOnce(p, dib_bytes, dib_size); });
  return 0;
}
