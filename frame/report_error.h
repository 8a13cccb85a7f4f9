// The error report: a numbered text from the host's string table, with a detail line, in a box.
#pragma once

#include "kavlib1/wintypes.h"

namespace kav {

// Size of the box text buffer, its terminating NUL included, and the limit of the loaded text.
inline constexpr size_t kErrorBoxBuffer = 70;
inline constexpr int kMessageLoadLimit = 50;
inline constexpr const char* kHostModuleName = "KAVRIN";
inline constexpr const char* kErrorCaption = "Kavrin";

void ReportError(HWND window, WORD message, LPCSTR detail);

}  // namespace kav
