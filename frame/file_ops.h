// File operations shared by the readers: the length of an open file, and the size ceiling.
#pragma once

#include "kavlib1/wintypes.h"

namespace kav {

// Files this long or longer are refused by the picture readers that apply the ceiling.
inline constexpr DWORD kMaxPictureFileSize = 8000000;

// LREAD and LWRITE move data in pieces of this many bytes.
inline constexpr DWORD kTransferPiece = 0x3FFF;

// The file's length, with the position left where it was; -1 (all bits set) when a seek fails.
LONG FileLength(HFILE file);

}  // namespace kav
