#include "platform/palettes.h"

#include <cstring>
#include <new>

#include "platform/device_context.h"
#include "platform/faults.h"
#include "platform/global_memory.h"

namespace kav::platform {

const PALETTEENTRY kStaticColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

HPALETTE NewPalette(const PALETTEENTRY* entries, size_t count, bool stock) {
  auto* palette = new (std::nothrow) Palette;
  if (!palette) return 0;
  std::unique_ptr<Object> owned(palette);
  try {
    palette->entries.assign(entries, entries + count);
    return AddObject(Palette::kKind, std::move(owned), stock);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

NearestColor::NearestColor(const Pixel* table, size_t count) : table_(table), count_(count) {
  keys_.fill(0xFFFFFFFFu);  // no pixel has bits above 23
}

BYTE NearestColor::operator()(Pixel p) {
  p &= 0xFFFFFF;
  size_t slot = (p ^ (p >> 11) ^ (p >> 19)) & (kCacheSize - 1);
  if (keys_[slot] != p) {
    keys_[slot] = p;
    values_[slot] = Search(p);
  }
  return values_[slot];
}

BYTE NearestColor::Search(Pixel p) const {
  size_t best = 0;
  int best_distance = 0x7FFFFFFF;
  for (size_t i = 0; i < count_ && i < 256; ++i) {
    int dr = RedOf(p) - RedOf(table_[i]);
    int dg = GreenOf(p) - GreenOf(table_[i]);
    int db = BlueOf(p) - BlueOf(table_[i]);
    int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
      if (distance == 0) break;
    }
  }
  return static_cast<BYTE>(best);
}

}  // namespace kav::platform

using kav::platform::DeviceContext;
using kav::platform::Palette;

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (kav::platform::CallFails(KAV_CALL_CREATE_PALETTE)) return 0;
  if (!palette) return 0;
  // A LOGPALETTE in a global block must hold all the entries it counts.
  size_t extent = kav::platform::GlobalExtentAt(palette);
  if (extent < offsetof(LOGPALETTE, palPalEntry)) return 0;
  WORD count;
  std::memcpy(&count, reinterpret_cast<const BYTE*>(palette) + offsetof(LOGPALETTE, palNumEntries),
              sizeof count);
  if (count == 0) return 0;
  size_t bytes = offsetof(LOGPALETTE, palPalEntry) + size_t{count} * sizeof(PALETTEENTRY);
  if (extent < bytes) return 0;
  return kav::platform::NewPalette(palette->palPalEntry, count, false);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const Palette* p = kav::platform::Find<Palette>(palette);
  if (!p) return 0;
  size_t size = p->entries.size();
  if (!entries) return static_cast<UINT>(size);
  if (start >= size) return 0;
  size_t n = count < size - start ? count : size - start;
  std::memcpy(entries, p->entries.data() + start, n * sizeof(PALETTEENTRY));
  return static_cast<UINT>(n);
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  (void)background;  // a true-colour screen has no foreground to give a palette
  DeviceContext* context = kav::platform::Find<DeviceContext>(dc);
  if (!context || !kav::platform::Find<Palette>(palette)) return 0;
  return kav::platform::Reselect(context->State().palette, palette);
}

UINT RealizePalette(HDC dc) {
  DeviceContext* context = kav::platform::Find<DeviceContext>(dc);
  if (!context) return 0;
  const Palette* p = kav::platform::Find<Palette>(context->State().palette);
  return p ? static_cast<UINT>(p->entries.size()) : 0;
}
