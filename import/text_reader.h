// The text reader: a plain text file into a global block holding its bytes and a terminating zero.
#pragma once

#include "kavlib1/wintypes.h"

namespace kav {

// Text files this long or longer are refused.
inline constexpr DWORD kMaxTextFileSize = 32000;

// Returns 1 with the block's handle stored through result, else 0 after its message.
BOOL ReadTextFile(HWND window, LPCSTR path, LPCSTR name, HGLOBAL* result);

}  // namespace kav
