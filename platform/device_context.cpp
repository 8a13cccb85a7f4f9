#include "platform/device_context.h"

#include <cstring>
#include <new>

#include "kavlib1/host.h"
#include "platform/bitmaps.h"
#include "platform/faults.h"
#include "platform/palettes.h"
#include "platform/screen.h"

namespace kav::platform {
namespace {

void SelectDefaults(DcState& state) {
  Reselect(state.palette, StockObject(DEFAULT_PALETTE));
  Reselect(state.brush, StockObject(WHITE_BRUSH));
  Reselect(state.pen, StockObject(BLACK_PEN));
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
  static DcState state;
  static bool initialised = false;
  if (!initialised) {
    initialised = true;
    SelectDefaults(state);
  }
  return state;
}

DcState& DeviceContext::State() {
  return screen ? ScreenState() : own;
}

DeviceContext::~DeviceContext() {
  if (screen) return;
  Reselect(bitmap, 0);
  Reselect(own.palette, 0);
  Reselect(own.brush, 0);
  Reselect(own.pen, 0);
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
      return kav::platform::Reselect(context->State().brush, object);
    case ObjectKind::kPen:
      return kav::platform::Reselect(context->State().pen, object);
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

int SetStretchBltMode(HDC dc, int mode) {
  DeviceContext* context = Find<DeviceContext>(dc);
  if (!context || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int before = context->State().stretch_mode;
  context->State().stretch_mode = mode;
  return before;
}

int GetStretchBltMode(HDC dc) {
  DeviceContext* context = Find<DeviceContext>(dc);
  return context ? context->State().stretch_mode : 0;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DeviceContext* context = Find<DeviceContext>(dc);
  kav::platform::Surface* surface = context ? kav::platform::SurfaceOf(*context) : nullptr;
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height)
    return kav::platform::kInvalidColor;
  return kav::platform::ColorRefOf(surface->Row(y)[x]);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DeviceContext* context = Find<DeviceContext>(dc);
  kav::platform::Surface* surface = context ? kav::platform::SurfaceOf(*context) : nullptr;
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height)
    return kav::platform::kInvalidColor;
  kav::platform::Pixel* p = surface->Row(y) + x;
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
  for (size_t i = 0; i < count; ++i) {
    kav::platform::Pixel p = surface->pixels[i];
    rgb[3 * i] = kav::platform::RedOf(p);
    rgb[3 * i + 1] = kav::platform::GreenOf(p);
    rgb[3 * i + 2] = kav::platform::BlueOf(p);
  }
  return TRUE;
}
