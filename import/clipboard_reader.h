// The clipboard file reader: one format of a Windows 3.x clipboard file (.clp) into its Windows
// object, and the file's palette beside it.
#pragma once

#include "kavlib1/wintypes.h"

namespace kav {

inline constexpr WORD kClipboardFileId = 0xC350;

#pragma pack(push, 1)
struct ClipboardFileHeader {
  WORD file_id;
  WORD format_count;
};

// One entry of the directory behind the header.
struct ClipboardFormatEntry {
  WORD format_id;
  DWORD data_length;
  DWORD data_offset;
  char format_name[79];  // not used
};
#pragma pack(pop)
static_assert(sizeof(ClipboardFileHeader) == 4);
static_assert(sizeof(ClipboardFormatEntry) == 89);

// Stores the chosen entry's format through kind, its object through result and a palette made
// from the file through palette. Returns 1 when the chosen entry's data was read (result may then
// be 0 for a bitmap that could not be made), else 0. A palette once made stays the caller's, also
// when the reader fails afterwards.
BOOL ReadClipboardFile(HWND window, WORD* kind, LPCSTR path, LPCSTR name, HGLOBAL* result, HPALETTE* palette);

}  // namespace kav
