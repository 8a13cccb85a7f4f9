// Device contexts as the platform keeps them.
#pragma once

#include "platform/handle_table.h"

namespace kav::platform {

struct DeviceContext : Object {
  static constexpr ObjectKind kKind = ObjectKind::kDC;
  bool screen = false;  // a context of the screen (or of a window on it), from GetDC
  HWND window = 0;
};

}  // namespace kav::platform
