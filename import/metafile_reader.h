// The metafile reader: a placeable or plain Windows metafile file into a metafile picture (a global
// block holding one METAFILEPICT record, whose metafile the caller owns too).
#pragma once

#include "kavlib1/wintypes.h"

namespace kav {

// The key that begins a placeable metafile file.
inline constexpr DWORD kPlaceableKey = 0x9AC6CDD7;

#pragma pack(push, 1)
// The 22-byte header in front of the metafile in a placeable file.
struct PlaceableHeader {
  DWORD key;
  WORD hmf;  // a slot for a handle, not used
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
  WORD inch;  // units of the bounding box per inch
  DWORD reserved;
  WORD checksum;  // not verified
};
#pragma pack(pop)
static_assert(sizeof(PlaceableHeader) == 22);

// After the name and key tests, reads the file by its kind and makes the type test. The file is
// closed when it returns. `path` names the open file; `name` is for the messages and the name test.
BOOL ProcessMetafile(HWND window, HFILE file, LPCSTR path, LPCSTR name, HGLOBAL* result);

// Reads a placeable file into a metafile made by SetMetaFileBits. Leaves the file open.
BOOL LoadPlaceableMetafile(HWND window, HFILE file, HGLOBAL* result);

// Checks a plain file's header, closes the file and loads the metafile by its path.
BOOL LoadPlainMetafile(HWND window, HFILE file, LPCSTR path, HGLOBAL* result);

// The extent of one side of a placeable file's bounding box in hundredths of a millimetre.
int16_t PlaceableExtent(int16_t from, int16_t to, WORD inch);

}  // namespace kav
