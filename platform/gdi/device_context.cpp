#include "platform/gdi/device_context.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "kavlib1/host.h"
#include "platform/faults.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/engine/surface_rgb.h"
#include "platform/gdi/mapping.h"
#include "platform/gdi/palettes.h"
#include "platform/gdi/stock_objects.h"
#include "platform/screen.h"

namespace kav::platform {
namespace {

void SelectDefaults(DcState& state) {
  state.palette.Replace(StockObject(DEFAULT_PALETTE));
  state.brush.Replace(StockObject(WHITE_BRUSH));
  state.pen.Replace(StockObject(BLACK_PEN));
  state.font.Replace(StockObject(SYSTEM_FONT));
}

HDC AddContext(bool screen, HWND window) {
  auto* dc = new (std::nothrow) DeviceContext;
  if (!dc) return 0;
  std::unique_ptr<Object> owned(dc);
  dc->screen = screen;
  dc->window = window;
  if (!screen) {
    SelectDefaults(dc->own);
    Reselect(dc->bitmap, StockBitmap());
  }
  try {
    return AddObject(DeviceContext::kKind, std::move(owned));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

COLORREF ColorRefOf(Pixel p) {
  return RGB(RedOf(p), GreenOf(p), BlueOf(p));
}

constexpr COLORREF kInvalidColor = 0xFFFFFFFFu;

}  // namespace

DcState& ScreenState() {
  // Never destroyed: it would let go of its objects after the handle table is gone.
  static DcState& state = *[] {
    auto* s = new DcState;
    SelectDefaults(*s);
    return s;
  }();
  return state;
}

DcState& DeviceContext::State() {
  return screen ? ScreenState() : own;
}

DeviceContext::~DeviceContext() {
  Reselect(bitmap, 0);
}

Surface* SurfaceOf(DeviceContext& dc) {
  if (dc.screen) return &ScreenSurface();
  Bitmap* bitmap = Find<Bitmap>(dc.bitmap);
  return bitmap ? &bitmap->surface : nullptr;
}

}  // namespace kav::platform

using kav::platform::Bitmap;
using kav::platform::DeviceContext;
using kav::platform::Find;
using kav::platform::ObjectKind;

HDC GetDC(HWND window) {
  if (kav::platform::CallFails(KAV_CALL_GET_DC)) return 0;
  return kav::platform::AddContext(true, window);
}

int ReleaseDC(HWND window, HDC dc) {
  (void)window;
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context || !context->screen) return 0;
  return kav::platform::RemoveObject(dc, DeviceContext::kKind) ? 1 : 0;
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc != 0 && !Find<DeviceContext>(dc)) return 0;
  if (kav::platform::CallFails(KAV_CALL_GET_DC)) return 0;
  return kav::platform::AddContext(false, 0);
}

BOOL DeleteDC(HDC dc) {
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context || context->screen) return FALSE;
  return kav::platform::RemoveObject(dc, DeviceContext::kKind) ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!Find<DeviceContext>(dc)) return 0;
  switch (index) {
    case HORZRES:
      return kav::platform::ScreenWidth();
    case VERTRES:
      return kav::platform::ScreenHeight();
    case BITSPIXEL:
      return kav::platform::kScreenBitsPerPixel;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;
    case RASTERCAPS:
      return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | RC_STRETCHDIB;
    case SIZEPALETTE:
      return 0;
    default:
      return 0;
  }
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context) return 0;
  switch (kav::platform::KindOf(object)) {
    case ObjectKind::kBrush:
      return context->State().brush.Replace(object);
    case ObjectKind::kPen:
      return context->State().pen.Replace(object);
    case ObjectKind::kFont:
      return context->State().font.Replace(object);
    case ObjectKind::kRegion:
      // Selecting a region makes a copy of it the clip region, and gives the clip's kind.
      return static_cast<HGDIOBJ>(SelectClipRgn(dc, object));
    case ObjectKind::kBitmap: {
      // Only a memory context takes a bitmap, and a bitmap is in one context at a time.
      if (context->screen) return 0;
      if (object == context->bitmap) return object;
      auto* bitmap = Find<Bitmap>(object);
      if (bitmap->selections != 0 && !kav::platform::IsStock(object)) return 0;
      return kav::platform::Reselect(context->bitmap, object);
    }
    default:
      return 0;  // palettes go through SelectPalette
  }
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  (void)background;  // a true-colour screen has no foreground to give a palette
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context || !Find<kav::platform::Palette>(palette)) return 0;
  return context->State().palette.Replace(palette);
}

UINT RealizePalette(HDC dc) {
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context) return 0;
  const auto* p = Find<kav::platform::Palette>(context->State().palette.get());
  return p ? static_cast<UINT>(p->entries.size()) : 0;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  auto* context = Find<DeviceContext>(dc);
  if (!context) return 0;
  if (kav::platform::CallFails(KAV_CALL_CREATE_BITMAP)) return 0;
  // Compatible with what the context draws on: a memory context that still holds a monochrome
  // bitmap makes monochrome bitmaps, as on the original system. The screen's surface is not asked
  // for: that would make its pixels, which a memory context's drawing never needs.
  const kav::platform::Surface* surface = context->screen ? nullptr : kav::platform::SurfaceOf(*context);
  bool monochrome = surface && surface->monochrome;
  return kav::platform::NewBitmap(width, height, 1, monochrome ? 1 : 24);
}

// GetPixel and SetPixel take logical coordinates; SetPixel sets the pixel whatever the ROP2, where
// the clip allows, and gives the colour it set.
COLORREF GetPixel(HDC dc, int x, int y) {
  DeviceContext* context = Find<DeviceContext>(dc);
  kav::platform::Surface* surface = context ? kav::platform::SurfaceOf(*context) : nullptr;
  if (!surface) return kav::platform::kInvalidColor;
  kav::platform::DevicePoint p = kav::platform::ToDevice(context->State(), x, y);
  if (p.x < 0 || p.y < 0 || p.x >= surface->width || p.y >= surface->height)
    return kav::platform::kInvalidColor;
  return kav::platform::ColorRefOf(surface->Row(p.y)[p.x]);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DeviceContext* context = Find<DeviceContext>(dc);
  kav::platform::Surface* surface = context ? kav::platform::SurfaceOf(*context) : nullptr;
  if (!surface) return kav::platform::kInvalidColor;
  const kav::platform::DcState& state = context->State();
  kav::platform::DevicePoint d = kav::platform::ToDevice(state, x, y);
  if (d.x < 0 || d.y < 0 || d.x >= surface->width || d.y >= surface->height)
    return kav::platform::kInvalidColor;
  if (state.has_clip && !state.clip.Contains(d.x, d.y)) return kav::platform::kInvalidColor;
  kav::platform::Pixel* p = surface->Row(d.y) + d.x;
  *p = kav::platform::PixelOf(GetRValue(color), GetGValue(color), GetBValue(color));
  surface->Settle(p, 1);
  return kav::platform::ColorRefOf(*p);
}

BOOL KavGetSurfaceSize(HDC dc, int* width, int* height) {
  DeviceContext* context = Find<DeviceContext>(dc);
  kav::platform::Surface* surface = context ? kav::platform::SurfaceOf(*context) : nullptr;
  if (!surface || surface->width == 0) return FALSE;
  if (width) *width = surface->width;
  if (height) *height = surface->height;
  return TRUE;
}

BOOL KavReadSurface(HDC dc, BYTE* rgb, size_t bytes) {
  DeviceContext* context = Find<DeviceContext>(dc);
  kav::platform::Surface* surface = context ? kav::platform::SurfaceOf(*context) : nullptr;
  if (!surface || surface->width == 0 || !rgb) return FALSE;
  size_t count = surface->pixels.size();
  if (bytes / 3 < count) return FALSE;
  kav::platform::PixelsToRgb(surface->pixels.data(), count, rgb);
  return TRUE;
}

namespace {

// The surface of `dc` when rows first to first + count - 1 are all on it.
kav::platform::Surface* SurfaceWithRows(HDC dc, int first, int count) {
  DeviceContext* context = Find<DeviceContext>(dc);
  kav::platform::Surface* surface = context ? kav::platform::SurfaceOf(*context) : nullptr;
  if (!surface || surface->width == 0 || first < 0 || count <= 0 || count > surface->height - first)
    return nullptr;
  return surface;
}

}  // namespace

BOOL KavReadSurfaceWords(HDC dc, int first, int count, DWORD* pixels, size_t words) {
  kav::platform::Surface* surface = SurfaceWithRows(dc, first, count);
  if (!surface || !pixels) return FALSE;
  const size_t n = static_cast<size_t>(count) * static_cast<size_t>(surface->width);
  if (words < n) return FALSE;
  static_assert(sizeof(DWORD) == sizeof(kav::platform::Pixel));
  std::memcpy(pixels, surface->Row(first), n * sizeof(DWORD));
  return TRUE;
}

DWORD* KavSurfacePixelWords(HDC dc, int* width, int* height) {
  DeviceContext* context = Find<DeviceContext>(dc);
  kav::platform::Surface* surface = context ? kav::platform::SurfaceOf(*context) : nullptr;
  if (!surface || surface->width == 0) return nullptr;
  if (width) *width = surface->width;
  if (height) *height = surface->height;
  static_assert(std::is_same_v<DWORD, kav::platform::Pixel>);
  return surface->pixels.data();
}

BOOL KavReadSurfaceRows(HDC dc, int first, int count, BYTE* rgb, size_t bytes) {
  kav::platform::Surface* surface = SurfaceWithRows(dc, first, count);
  if (!surface || !rgb) return FALSE;
  const size_t pixels = static_cast<size_t>(count) * static_cast<size_t>(surface->width);
  if (bytes / 3 < pixels) return FALSE;
  kav::platform::PixelsToRgb(surface->Row(first), pixels, rgb);
  return TRUE;
}
