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

}  // namespace kav
