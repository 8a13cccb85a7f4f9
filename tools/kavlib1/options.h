// Arguments of the kavlib1 tool that CLI11 does not know: sizes, rectangles, raster operations.
#pragma once

#include <optional>
#include <string>

#include "kavlib1/kavlib1.h"

namespace tool {

struct Size {
  int width = 0;
  int height = 0;

  bool operator==(const Size&) const = default;
};

// "640x480": two whole numbers from 1 to 32767.
std::optional<Size> ParseSize(const std::string& text);
// "L,T,R,B": four whole numbers in 16-bit range.
std::optional<RECT> ParseRect(const std::string& text);
// A raster operation by its name (SRCCOPY, NOTSRCCOPY, ...) or as 0xHEX.
std::optional<DWORD> ParseRop(const std::string& text);

// The import extensions the tool asks for: all of them, none with --strict.
DWORD ImportExtensions(bool strict);
// The page the library counts (0 the first) of the page a user names (1 the first).
UINT ImportPage(unsigned page);
// After an import that failed: why, when a page beyond the file's last was asked for ("" otherwise).
std::string MissingPage(const std::string& path, unsigned page, bool strict);

// CLI11 validators: an empty string when the text is good, else what is wrong with it.
std::string CheckSize(const std::string& text);
std::string CheckRect(const std::string& text);
std::string CheckRop(const std::string& text);

}  // namespace tool
