// The render command: draw a picture with STRETCHDIBBLT (a metafile picture by playing it) on a
// memory context and save its pixels.
#pragma once

#include <optional>
#include <string>

#include "options.h"

namespace tool {

struct RenderOptions {
  std::string input;
  std::string output;
  std::string type;
  std::string reader;
  std::optional<Size> size;  // default: the picture's own
  DWORD rop = 0x00CC0020UL;  // SRCCOPY
  Size screen{640, 480};
  bool force = false;
  bool strict = false;   // --strict: the library's own rules only
  bool verbose = false;  // every message box, not a few of each text
  int dpi = 96;          // a metafile picture's natural size
  bool smooth = false;   // metafile pictures drawn antialiased
  unsigned page = 1;     // --page: of a multi-page file, 1 the first
  int threads = 0;       // --threads: the PNG writer's workers; 0 for the library's default
};

int RunRender(const RenderOptions& options);

}  // namespace tool
