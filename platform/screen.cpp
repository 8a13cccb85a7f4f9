#include "platform/screen.h"

#include <new>

#include "kavlib1/gdi.h"
#include "kavlib1/host.h"
#include "kavlib1/user.h"
#include "platform/device_context.h"
#include "platform/faults.h"

namespace kav::platform {
namespace {

struct Screen {
  int width = 640;
  int height = 480;
};

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

}  // namespace

int ScreenWidth() { return TheScreen().width; }
int ScreenHeight() { return TheScreen().height; }

}  // namespace kav::platform

using kav::platform::DeviceContext;

void KavSetScreenSize(int width, int height) {
  if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return;
  kav::platform::TheScreen().width = width;
  kav::platform::TheScreen().height = height;
}

HDC GetDC(HWND window) {
  if (kav::platform::CallFails(KAV_CALL_GET_DC)) return 0;
  auto* dc = new (std::nothrow) DeviceContext;
  if (!dc) return 0;
  std::unique_ptr<kav::platform::Object> owned(dc);
  dc->screen = true;
  dc->window = window;
  try {
    return kav::platform::AddObject(DeviceContext::kKind, std::move(owned));
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int ReleaseDC(HWND window, HDC dc) {
  (void)window;
  DeviceContext* context = kav::platform::Find<DeviceContext>(dc);
  if (!context || !context->screen) return 0;
  return kav::platform::RemoveObject(dc, DeviceContext::kKind) ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!kav::platform::Find<DeviceContext>(dc)) return 0;
  switch (index) {
    case HORZRES: return kav::platform::ScreenWidth();
    case VERTRES: return kav::platform::ScreenHeight();
    case BITSPIXEL: return kav::platform::kScreenBitsPerPixel;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    default: return 0;
  }
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return kav::platform::ScreenWidth();
    case SM_CYSCREEN: return kav::platform::ScreenHeight();
    default: return 0;
  }
}
