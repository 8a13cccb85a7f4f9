// Device contexts as the platform keeps them: the screen's, and memory contexts that draw into the
// bitmap selected into them.
#pragma once

#include "kavlib1/gdi.h"
#include "platform/gdi_objects.h"
#include "platform/surface.h"

namespace kav::platform {

// The attributes a context draws with. Each slot holds a selected object, counted in it.
struct DcState {
  HGDIOBJ palette = 0;
  HGDIOBJ brush = 0;
  HGDIOBJ pen = 0;
  int stretch_mode = BLACKONWHITE;
};

struct DeviceContext : Object {
  static constexpr ObjectKind kKind = ObjectKind::kDC;
  bool screen = false;  // a context of the screen (or of a window on it), from GetDC
  HWND window = 0;
  HGDIOBJ bitmap = 0;  // a memory context's bitmap
  DcState own;         // a memory context's attributes

  // The screen has one set of attributes that all its contexts share, so a palette selected into
  // one screen context is the screen's until another is selected.
  DcState& State();
  ~DeviceContext() override;
};

// The screen's shared attributes, with the stock objects selected at first use.
DcState& ScreenState();
// The screen's pixels at its present size.
Surface& ScreenSurface();

// What a context draws on: the screen, or the bitmap selected into a memory context.
Surface* SurfaceOf(DeviceContext& dc);

}  // namespace kav::platform
