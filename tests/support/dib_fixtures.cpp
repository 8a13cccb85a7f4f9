#include "support/dib_fixtures.h"

#include <cstring>

namespace kavtest {

BITMAPINFOHEADER InfoHeader(LONG width, LONG height, WORD bits, DWORD compression, DWORD used) {
  BITMAPINFOHEADER bi{};
  bi.biSize = 40;
  bi.biWidth = width;
  bi.biHeight = height;
  bi.biPlanes = 1;
  bi.biBitCount = bits;
  bi.biCompression = compression;
  bi.biClrUsed = used;
  return bi;
}

std::vector<uint8_t> DibBytes(const void* header, size_t header_size, const std::vector<COLORREF>& colors,
                              const std::vector<uint8_t>& bits) {
  std::vector<uint8_t> out(static_cast<const uint8_t*>(header),
                           static_cast<const uint8_t*>(header) + header_size);
  bool core = header_size == 12;
  for (COLORREF c : colors) {
    out.push_back(GetBValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetRValue(c));
    if (!core) out.push_back(0);
  }
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

HGLOBAL PackedDib(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GHND, static_cast<DWORD>(bytes.size()));
  if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

Canvas::Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
  HDC screen = GetDC(0);
  dc_ = CreateCompatibleDC(screen);
  bitmap_ = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(0, screen);
  stock_ = SelectObject(dc_, bitmap_);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ old = SelectObject(dc_, brush);
  PatBlt(dc_, 0, 0, width, height, PATCOPY);
  SelectObject(dc_, old);
  DeleteObject(brush);
}

Canvas::~Canvas() {
  SelectObject(dc_, stock_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

void Canvas::Deselect() {
  SelectObject(dc_, stock_);
}
void Canvas::Reselect() {
  SelectObject(dc_, bitmap_);
}

std::vector<uint8_t> Canvas::Rgb() const {
  std::vector<uint8_t> rgb(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3);
  KavReadSurface(dc_, rgb.data(), rgb.size());
  return rgb;
}

std::vector<COLORREF> Canvas::Pixels() const {
  return ColorRefs(Rgb());
}

std::vector<COLORREF> ColorRefs(const std::vector<uint8_t>& rgb) {
  std::vector<COLORREF> out;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) out.push_back(RGB(rgb[i], rgb[i + 1], rgb[i + 2]));
  return out;
}

}  // namespace kavtest
