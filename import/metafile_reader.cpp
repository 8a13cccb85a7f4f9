// READWMF: a Windows metafile file into a metafile picture.
//
// Most failures are shown in boxes with the reader's own texts and no caption; only the open and
// size failures go through ReportError. The two header buffers are library-wide: each call reads
// into them, and the type test at the end of a call looks at the METAHEADER buffer.
#include "import/metafile_reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "frame/file_ops.h"
#include "frame/messages.h"
#include "frame/report_error.h"
#include "kavlib1/exports.h"
#include "kavlib1/gdi.h"
#include "kavlib1/kernel.h"
#include "kavlib1/user.h"

namespace kav {
namespace {

// Library-wide storage, zero when the library is loaded.
PlaceableHeader g_placeable_header;
METAHEADER g_meta_header;
// Bytes of the METAHEADER buffer that the current call has read (the type test needs mtType of
// this file, never one an earlier call left in the buffer).
UINT g_meta_header_read = 0;

constexpr UINT kReadError = 0xFFFF;
// The bits of a placeable file are read in pieces of this size: one read moves at most 65,535
// bytes, and a piece of 65,535 could not be told from the read error value.
constexpr UINT kBitsPiece = 0x8000;

constexpr const char* kUnableToReadFile = "unable to read file";
constexpr const char* kUnableToReadPlaceableHeader = "Unable to read placeable header";
constexpr const char* kUnableToReadMetafileHeader = "Unable to read metafile header";
constexpr const char* kUnableToReadPlainHeader = "unable to read metafile header";
constexpr const char* kUnableToAllocateBits = "Unable to allocate memory for metafile bits";
constexpr const char* kUnableToLockBits = "Unable to lock memory for metafile bits";
constexpr const char* kUnableToReadBits = "Unable to read metafile bits";
constexpr const char* kUnableToConvert = "Unable to convert metafile";
constexpr const char* kUnableToLoad = "Unable to load metafile";
constexpr const char* kNotAValidMetafile = "This file is not a valid metafile";

void Show(HWND window, const char* text, UINT icon) {
  MessageBox(window, text, nullptr, MB_OK | icon);
}

// Reads the METAHEADER buffer from the file's current position and notes how much came.
UINT ReadMetaHeader(HFILE file) {
  UINT got = _lread(file, &g_meta_header, sizeof g_meta_header);
  g_meta_header_read = got == kReadError ? 0 : got;
  return got;
}

// Reads `count` bytes into `bits` in pieces, stopping where the file ends. False on a read error.
bool ReadBits(HFILE file, BYTE* bits, DWORD count) {
  while (count > 0) {
    UINT piece = count > kBitsPiece ? kBitsPiece : static_cast<UINT>(count);
    UINT got = _lread(file, bits, piece);
    if (got == kReadError) return false;
    if (got < piece) return true;  // the file ends early: the rest stays zero
    bits += got;
    count -= got;
  }
  return true;
}

// Allocates the METAFILEPICT block, stores its handle through result and locks it. Null when the
// block cannot be had or locked; result is then 0.
METAFILEPICT* NewPicture(HGLOBAL* result) {
  *result = GlobalAlloc(GHND, sizeof(METAFILEPICT));
  if (*result == 0) return nullptr;
  auto* picture = static_cast<METAFILEPICT*>(GlobalLock(*result));
  if (!picture) {
    GlobalFree(*result);
    *result = 0;
  }
  return picture;
}

}  // namespace

int16_t PlaceableExtent(int16_t from, int16_t to, WORD inch) {
  if (inch == 0) return 0;
  auto difference = static_cast<int16_t>(static_cast<uint16_t>(from) - static_cast<uint16_t>(to));
  double hundredths = std::fabs(static_cast<double>(difference) / static_cast<double>(inch) * 2540.0);
  // At most 32,768 x 2,540: an integer in 32 bits, of which the low 16 are kept.
  auto whole = static_cast<uint32_t>(hundredths);
  return static_cast<int16_t>(static_cast<uint16_t>(whole));
}

BOOL LoadPlaceableMetafile(HWND window, HFILE file, HGLOBAL* result) {
  *result = 0;

  _llseek(file, 0, 0);
  if (_lread(file, &g_placeable_header, sizeof g_placeable_header) != sizeof g_placeable_header) {
    Show(window, kUnableToReadPlaceableHeader, MB_ICONSTOP);
    return 0;
  }

  _llseek(file, sizeof g_placeable_header, 0);
  if (ReadMetaHeader(file) != sizeof g_meta_header) {
    Show(window, kUnableToReadMetafileHeader, MB_ICONSTOP);
    return 0;
  }

  // mtSize counts words; a size beyond 32 bits of bytes is refused like one beyond the ceiling.
  uint64_t size = uint64_t{g_meta_header.mtSize} * 2;
  HGLOBAL bits_block = size > UINT32_MAX ? 0 : GlobalAlloc(GHND, static_cast<DWORD>(size));
  if (bits_block == 0) {
    Show(window, kUnableToAllocateBits, MB_ICONSTOP);
    return 0;
  }
  auto* bits = static_cast<BYTE*>(GlobalLock(bits_block));
  if (!bits) {
    Show(window, kUnableToLockBits, MB_ICONSTOP);
    GlobalFree(bits_block);
    return 0;
  }

  // The block takes the METAHEADER and every record.
  _llseek(file, sizeof g_placeable_header, 0);
  if (!ReadBits(file, bits, static_cast<DWORD>(size))) {
    Show(window, kUnableToReadBits, MB_ICONSTOP);
    GlobalUnlock(bits_block);
    GlobalFree(bits_block);
    return 0;
  }
  GlobalUnlock(bits_block);

  HMETAFILE metafile = SetMetaFileBits(bits_block);  // the block is the metafile's from here
  if (metafile == 0) {
    Show(window, kUnableToConvert, MB_ICONSTOP);
    GlobalFree(bits_block);
    return 0;
  }

  METAFILEPICT* picture = NewPicture(result);
  if (!picture) {
    Show(window, kUnableToConvert, MB_ICONSTOP);
    DeleteMetaFile(metafile);
    return 0;
  }
  const PlaceableHeader& h = g_placeable_header;
  picture->xExt = PlaceableExtent(h.left, h.right, h.inch);
  picture->yExt = PlaceableExtent(h.top, h.bottom, h.inch);
  picture->mm = MM_ANISOTROPIC;
  picture->hMF = metafile;
  GlobalUnlock(*result);
  return 1;
}

BOOL LoadPlainMetafile(HWND window, HFILE file, LPCSTR path, HGLOBAL* result) {
  *result = 0;

  _llseek(file, 0, 0);
  UINT got = ReadMetaHeader(file);
  _lclose(file);
  if (got != sizeof g_meta_header) {
    Show(window, kUnableToReadPlainHeader, MB_ICONEXCLAMATION);
    return 0;
  }

  // By the path the file was opened and checked by: the name is only what the messages show.
  HMETAFILE metafile = GetMetaFile(path);
  if (metafile == 0) {
    Show(window, kUnableToReadPlainHeader, MB_ICONEXCLAMATION);
    return 0;
  }

  METAFILEPICT* picture = NewPicture(result);
  if (!picture) {
    Show(window, kUnableToLoad, MB_ICONSTOP);
    DeleteMetaFile(metafile);
    return 0;
  }
  // The extents of the owner's device (the display's without a window), taken once the record
  // is there to hold them.
  HDC dc = GetDC(window);
  picture->xExt = static_cast<int16_t>(GetDeviceCaps(dc, HORZRES));
  picture->yExt = static_cast<int16_t>(GetDeviceCaps(dc, VERTRES));
  if (dc != 0) ReleaseDC(window, dc);
  picture->mm = MM_TEXT;
  picture->hMF = metafile;
  GlobalUnlock(*result);
  return 1;
}

BOOL ProcessMetafile(HWND window, HFILE file, LPCSTR path, LPCSTR name, HGLOBAL* result) {
  int length = lstrlen(name);
  if (length < 4 || lstrcmpi(name + length - 3, "WMF") != 0) {
    _lclose(file);
    return 0;
  }

  WORD key[2];
  if (_lread(file, key, sizeof key) != sizeof key) {
    _lclose(file);
    Show(window, kUnableToReadFile, MB_ICONEXCLAMATION);
    return 0;
  }

  g_meta_header_read = 0;
  BOOL loaded;
  if (key[0] == (kPlaceableKey & 0xFFFF) && key[1] == (kPlaceableKey >> 16)) {
    loaded = LoadPlaceableMetafile(window, file, result);
    _lclose(file);
  } else {
    loaded = LoadPlainMetafile(window, file, path, result);
  }

  // The type test does not change the result, so a failed load may show this after its own box.
  bool have_type = g_meta_header_read >= sizeof g_meta_header.mtType;
  if (have_type && g_meta_header.mtType != 1 && g_meta_header.mtType != 2) {
    Show(window, kNotAValidMetafile, MB_ICONEXCLAMATION);
  }
  return loaded;
}

}  // namespace kav

BOOL READWMF(HWND hwnd, LPCSTR path, LPCSTR name, HGLOBAL* result) {
  if (!path || path[0] == '\0') return 0;
  HFILE file = kav::OpenReaderFile(hwnd, path, name);
  if (file == HFILE_ERROR) return 0;
  if (!kav::AcceptFileLength(hwnd, file, name, kav::kMaxPictureFileSize)) return 0;
  return kav::ProcessMetafile(hwnd, file, path, name, result);
}
