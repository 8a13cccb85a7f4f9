// The tile and center commands: arrange windows on the platform's screen and show the result.
#pragma once

#include <optional>
#include <string>

#include "options.h"

namespace tool {

struct TileOptions {
  int count = 0;
  int mode = 0;
  Size screen{640, 480};
  bool json = false;
  std::string output;  // a PNG of the screen, when given
  bool force = false;
};

struct CenterOptions {
  Size screen{640, 480};
  Size window;
  std::optional<RECT> parent;
  bool json = false;
  std::string output;
  bool force = false;
};

int RunTile(const TileOptions& options);
int RunCenter(const CenterOptions& options);

}  // namespace tool
