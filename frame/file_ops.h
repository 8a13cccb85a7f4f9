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

// A reader's first step: the file opened read-only, or HFILE_ERROR after message 15 with the name.
HFILE OpenReaderFile(HWND window, LPCSTR path, LPCSTR name);

// A reader's length check: true, with the length, when the file is shorter than `limit`; otherwise
// the file is closed, message 82 is reported with the name, and the result is false. A failed seek
// gives the length -1, which no limit accepts.
bool AcceptFileLength(HWND window, HFILE file, LPCSTR name, DWORD limit, DWORD* length = nullptr);

}  // namespace kav
