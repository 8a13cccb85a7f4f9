// The convert command: import each input and write what it gave as PNG, BMP, TXT or WMF.
#pragma once

#include <string>
#include <vector>

#include "kavlib1/kavlib1.hpp"
#include "options.h"

namespace tool {

struct ConvertOptions {
  std::vector<std::string> inputs;
  std::string output;          // -o: a file for one input, a folder for several
  std::string type;            // --type
  std::string reader;          // --reader
  std::string format = "png";  // pictures whose output the tool names: png, bmp or wmf (metafiles kept)
  kavlib1::PngLevel png_level = kavlib1::PngLevel::kDefault;  // --png-level
  Size screen{640, 480};
  int jobs = 0;      // worker processes for a batch; 0 for as many as the cores
  int threads = 0;   // --threads: the PNG writer's workers; 0 for the library's default (1 in a batch)
  int timeout = 60;  // seconds a worker may spend on one input of a batch; 0 for no limit
  bool quiet = false;
  bool verbose = false;  // every message box, not a few of each text
  bool force = false;
  bool strict = false;  // --strict: the library's own rules only
  int dpi = 96;         // a metafile picture's natural size
  bool smooth = false;  // metafile pictures drawn antialiased
  unsigned page = 1;    // --page: of a multi-page file, 1 the first

  bool operator==(const ConvertOptions&) const = default;
};

// What a command line gives as text and FinishConvertOptions turns into ConvertOptions.
struct ConvertText {
  std::string screen = "640x480";
  std::string png_level = "default";
};
// After a parse whose checks the text passed.
void FinishConvertOptions(const ConvertText& text, ConvertOptions* options);

// Returns the exit status: 0 when every input was imported and written, 1 otherwise.
int RunConvert(const ConvertOptions& options);

}  // namespace tool
