#include "platform/gdi_objects.h"

#include <cstring>
#include <new>

#include "platform/bitmaps.h"
#include "platform/faults.h"
#include "platform/palettes.h"

namespace kav::platform {
namespace {

struct StockObjects {
  HGDIOBJ by_index[DEFAULT_PALETTE + 1] = {};
  HBITMAP bitmap = 0;
};

template <class T>
HGDIOBJ AddStock(Pixel color, bool hollow) {
  auto* object = new T;
  object->color = color;
  object->hollow = hollow;
  return AddObject(T::kKind, std::unique_ptr<Object>(object), true);
}

// Made once, before anything else can fill the table; a failure here is a failure to start.
StockObjects& Stock() {
  static StockObjects stock = [] {
    StockObjects s;
    s.by_index[WHITE_BRUSH] = AddStock<Brush>(kWhite, false);
    s.by_index[LTGRAY_BRUSH] = AddStock<Brush>(PixelOf(192, 192, 192), false);
    s.by_index[GRAY_BRUSH] = AddStock<Brush>(PixelOf(128, 128, 128), false);
    s.by_index[DKGRAY_BRUSH] = AddStock<Brush>(PixelOf(64, 64, 64), false);
    s.by_index[BLACK_BRUSH] = AddStock<Brush>(kBlack, false);
    s.by_index[NULL_BRUSH] = AddStock<Brush>(kBlack, true);
    s.by_index[WHITE_PEN] = AddStock<Pen>(kWhite, false);
    s.by_index[BLACK_PEN] = AddStock<Pen>(kBlack, false);
    s.by_index[NULL_PEN] = AddStock<Pen>(kBlack, true);
    s.by_index[DEFAULT_PALETTE] = NewPalette(kStaticColors, 20, true);
    s.bitmap = NewBitmap(1, 1, 1, 1, true);
    return s;
  }();
  return stock;
}

}  // namespace

GdiObject* FindGdiObject(HGDIOBJ handle) {
  switch (KindOf(handle)) {
    case ObjectKind::kPalette:
      return Find<Palette>(handle);
    case ObjectKind::kBitmap:
      return Find<Bitmap>(handle);
    case ObjectKind::kBrush:
      return Find<Brush>(handle);
    case ObjectKind::kPen:
      return Find<Pen>(handle);
    default:
      return nullptr;
  }
}

HGDIOBJ Reselect(HGDIOBJ& slot, HGDIOBJ replacement) {
  HGDIOBJ before = slot;
  if (GdiObject* old = FindGdiObject(before)) --old->selections;
  if (GdiObject* now = FindGdiObject(replacement)) ++now->selections;
  slot = replacement;
  return before;
}

HGDIOBJ StockObject(int index) {
  if (index < 0 || index > DEFAULT_PALETTE) return 0;
  return Stock().by_index[index];
}

HBITMAP StockBitmap() {
  return Stock().bitmap;
}

}  // namespace kav::platform

using kav::platform::Bitmap;
using kav::platform::Find;
using kav::platform::ObjectKind;
using kav::platform::Palette;

HGDIOBJ GetStockObject(int index) {
  return kav::platform::StockObject(index);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* brush = new (std::nothrow) kav::platform::Brush;
  if (!brush) return 0;
  std::unique_ptr<kav::platform::Object> owned(brush);
  brush->color = kav::platform::PixelOf(GetRValue(color), GetGValue(color), GetBValue(color));
  try {
    return kav::platform::AddObject(ObjectKind::kBrush, std::move(owned));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int GetObject(HGDIOBJ object, int count, LPVOID buffer) {
  if (kav::platform::CallFails(KAV_CALL_GET_OBJECT)) return 0;
  BYTE record[sizeof(BITMAP)];
  size_t size = 0;
  if (const Palette* palette = Find<Palette>(object)) {
    WORD entries = static_cast<WORD>(palette->entries.size());
    std::memcpy(record, &entries, sizeof entries);
    size = sizeof entries;
  } else if (const Bitmap* bitmap = Find<Bitmap>(object)) {
    BITMAP bm{};
    bm.bmWidth = static_cast<int16_t>(bitmap->surface.width);
    bm.bmHeight = static_cast<int16_t>(bitmap->surface.height);
    bm.bmWidthBytes =
        static_cast<int16_t>(kav::platform::BitmapWidthBytes(bitmap->surface.width, bitmap->bits_pixel));
    bm.bmPlanes = bitmap->planes;
    bm.bmBitsPixel = bitmap->bits_pixel;
    std::memcpy(record, &bm, sizeof bm);
    size = sizeof bm;
  } else {
    return 0;
  }
  if (!buffer) return static_cast<int>(size);
  if (count <= 0) return 0;
  size_t n = static_cast<size_t>(count) < size ? static_cast<size_t>(count) : size;
  std::memcpy(buffer, record, n);
  return static_cast<int>(n);
}

// Stock objects are never deleted, and report success; an object selected into a context stays.
BOOL DeleteObject(HGDIOBJ object) {
  kav::platform::GdiObject* gdi = kav::platform::FindGdiObject(object);
  if (!gdi) return FALSE;
  if (kav::platform::IsStock(object)) return TRUE;
  if (gdi->selections != 0) return FALSE;
  return kav::platform::RemoveObject(object, kav::platform::KindOf(object)) ? TRUE : FALSE;
}
