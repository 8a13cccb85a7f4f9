// libtiff's messages, each shown in a box owned by the active window with the module text as the
// caption.
#pragma once

#include <cstdarg>

namespace kav {

// The text is cut after 99 characters. A message of the same format and arguments as the one
// before it shows that message's text again without formatting it: a damaged picture can make
// libtiff report the same thing for each of millions of rows.
void TiffErrorHandler(const char* module, const char* format, va_list arguments);
void TiffWarningHandler(const char* module, const char* format, va_list arguments);

// Installs the two handlers as libtiff's process-wide handlers; later calls do nothing.
void InstallTiffHandlers();

// The boxes shown for libtiff's messages while recorded into it: how many, and the last one's
// caption and text, to show it once more as it was shown.
struct TiffBox {
  static constexpr unsigned kCaptionBuffer = 256;
  static constexpr unsigned kTextBuffer = 100;
  unsigned shown = 0;
  bool kept = false;  // the last one's caption and text fit
  char caption[kCaptionBuffer];
  char text[kTextBuffer];
};
// Records the boxes shown from now on into `box` (counted on from its `shown`), null into none;
// returns the one recorded into before, to be given back.
TiffBox* RecordTiffBoxes(TiffBox* box);
// Shows the box kept in `box` again, owned by the window active now.
void ShowTiffBoxAgain(const TiffBox& box);

}  // namespace kav
