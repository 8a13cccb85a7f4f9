// ReadClipboardFile: a Windows 3.x clipboard file holds one clipboard content in several formats,
// a directory of 89-byte entries behind a 4-byte header and a stretch of data for each. The reader
// takes one format: the first entry, or, when the file has two or more entries and one of them is
// a palette, the first entry that is not a palette, after making the palette from the first one.
//
// Failures, all through ReportError with the name as detail:
//   no path: 0, no message         cannot open: 15, 0            too long: 82, 0
//   shorter than 93 bytes, or not a clipboard file: 223, 0
//   no local memory for the palette: 9, 0                         every entry a palette: 224, 0
//   chosen format 6 or above 8: 225, 0 (kind untouched); 0, 4, 5 or 7: 225, 0, kind 1
//   no global memory for the result: 9, 0 (for a metafile picture the record block stays in result)
//   bitmap size 0, above the ceiling or beyond its data: 21, 1, result 0
//   bitmap not made: 26, 1, result 0          metafile not made: 226, 1, the record with hMF 0
// Reads of the stored data are not checked: what the file does not supply stays zero.
#include "import/clipboard_reader.h"

#include <cstdint>
#include <cstring>

#include "frame/file_ops.h"
#include "frame/messages.h"
#include "frame/report_error.h"
#include "kavlib1/exports.h"
#include "kavlib1/gdi.h"
#include "kavlib1/kernel.h"

namespace kav {
namespace {

#pragma pack(push, 1)
// What the reader reads first: the header and the first entry.
struct FirstRead {
  ClipboardFileHeader header;
  ClipboardFormatEntry entry;
};
#pragma pack(pop)
static_assert(sizeof(FirstRead) == 93);

bool ReadFirst(HFILE file, FirstRead* first) {
  _llseek(file, 0, 0);
  return _lread(file, first, sizeof *first) == sizeof *first;
}

// The next entry of the directory; false when the file does not hold it whole.
bool ReadNextEntry(HFILE file, ClipboardFormatEntry* entry) {
  ClipboardFormatEntry next;
  if (_lread(file, &next, sizeof next) != sizeof next) return false;
  *entry = next;
  return true;
}

// Positions the file at an entry's data. An offset the file cannot be placed at gives no data, so
// nothing is read from wherever the file stood.
bool SeekToData(HFILE file, DWORD offset) {
  if (offset > static_cast<DWORD>(INT32_MAX)) return false;
  return _llseek(file, static_cast<LONG>(offset), 0) == static_cast<LONG>(offset);
}

// A block of length + 1 bytes for an entry's data. A length whose + 1 would wrap is refused like
// any request the platform cannot meet.
HGLOBAL AllocateData(DWORD length) {
  if (length == UINT32_MAX) return 0;
  return GlobalAlloc(GHND, length + 1);
}

// True when a LOGPALETTE of `size` bytes holds all the entries it counts.
bool PaletteFits(const BYTE* data, UINT size) {
  if (size < offsetof(LOGPALETTE, palPalEntry)) return false;
  WORD entries;
  std::memcpy(&entries, data + offsetof(LOGPALETTE, palNumEntries), sizeof entries);
  return offsetof(LOGPALETTE, palPalEntry) + size_t{entries} * sizeof(PALETTEENTRY) <= size;
}

// Makes the palette of a CF_PALETTE entry through a local block and stores it (0 when none could
// be made) through palette. False when the local block cannot be had.
bool ReadPalette(HFILE file, const ClipboardFormatEntry& entry, HPALETTE* palette) {
  auto size = static_cast<UINT>(entry.data_length & 0xFFFF);
  HLOCAL block = LocalAlloc(LPTR, size);
  if (block == 0) return false;
  auto* data = static_cast<BYTE*>(LocalLock(block));
  if (!data) {
    LocalFree(block);
    return false;
  }
  if (SeekToData(file, entry.data_offset)) LREAD(file, data, size);
  *palette = PaletteFits(data, size) ? CreatePalette(reinterpret_cast<const LOGPALETTE*>(data)) : 0;
  LocalUnlock(block);
  LocalFree(block);
  return true;
}

// The size of a bitmap entry's bits: bmWidthBytes x (bmPlanes x bmHeight), keeping the low 32 bits.
DWORD BitmapBitsSize(const BITMAP& bm) {
  int32_t planes_rows = int32_t{bm.bmPlanes} * int32_t{bm.bmHeight};
  return static_cast<DWORD>(static_cast<int32_t>(bm.bmWidthBytes)) * static_cast<DWORD>(planes_rows);
}

// The result of one format's data, given the file at its data (or `reachable` false).
struct EntryData {
  HWND window;
  HFILE file;
  LPCSTR name;
  DWORD length;
  bool reachable;
  HGLOBAL* result;

  void Read(void* into, DWORD count) const {
    if (reachable) LREAD(file, into, count);
  }
  BOOL FailForMemory() const {
    _lclose(file);
    ReportError(window, msg::kNotEnoughMemory, name);
    return 0;
  }
};

// CF_TEXT and CF_DIB: the data as stored, in a block of length + 1 bytes (for text, the last one
// is its terminating zero).
BOOL ReadDataBlock(const EntryData& e) {
  *e.result = AllocateData(e.length);
  auto* data = *e.result != 0 ? static_cast<BYTE*>(GlobalLock(*e.result)) : nullptr;
  if (!data) {
    if (*e.result != 0) *e.result = GlobalFree(*e.result);
    return e.FailForMemory();
  }
  e.Read(data, e.length);
  _lclose(e.file);
  data[e.length] = 0;
  GlobalUnlock(*e.result);
  return 1;
}

BOOL ReadBitmap(const EntryData& e) {
  HGLOBAL block = AllocateData(e.length);
  *e.result = block;
  if (block == 0) return e.FailForMemory();

  BITMAP bm{};
  if (e.reachable) _lread(e.file, &bm, sizeof bm);
  DWORD size = BitmapBitsSize(bm);
  if (size == 0 || size > kMaxPictureFileSize || size > e.length) {
    ReportError(e.window, msg::kBitmapSizeOutOfRange, e.name);
    *e.result = GlobalFree(block);
    _lclose(e.file);
    return 1;
  }

  auto* bits = static_cast<BYTE*>(GlobalLock(block));
  if (bits) e.Read(bits, size);
  _lclose(e.file);
  // CreateBitmap reads no further than the block holds: a description that needs more bits
  // than the entry brought makes no bitmap.
  HBITMAP bitmap = bits ? CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, bits) : 0;
  if (bits) GlobalUnlock(block);
  GlobalFree(block);
  *e.result = bitmap;
  if (bitmap == 0) ReportError(e.window, msg::kBitmapNotCreated, e.name);
  return 1;
}

// The stored METAFILEPICT record, its hMF replaced by the metafile made from the bytes behind it.
BOOL ReadMetafilePicture(const EntryData& e) {
  *e.result = GlobalAlloc(GHND, sizeof(METAFILEPICT));
  if (*e.result == 0) return e.FailForMemory();
  HGLOBAL bits_block = AllocateData(e.length);
  if (bits_block == 0) return e.FailForMemory();  // the record block stays in result

  auto* picture = static_cast<METAFILEPICT*>(GlobalLock(*e.result));
  auto* bits = static_cast<BYTE*>(GlobalLock(bits_block));
  if (!picture || !bits) {
    if (picture) GlobalUnlock(*e.result);
    GlobalFree(bits_block);
    return e.FailForMemory();
  }
  e.Read(picture, sizeof *picture);
  // The length counts the record too, so this read runs 8 bytes past the entry's data; the block
  // has room for them.
  e.Read(bits, e.length);
  _lclose(e.file);
  GlobalUnlock(bits_block);
  HMETAFILE metafile = SetMetaFileBits(bits_block);
  picture->hMF = metafile;
  GlobalUnlock(*e.result);
  if (metafile == 0) {
    ReportError(e.window, msg::kUnableToCreateImage, e.name);
    GlobalFree(bits_block);
  }
  return 1;
}

}  // namespace

BOOL ReadClipboardFile(HWND window, WORD* kind, LPCSTR path, LPCSTR name, HGLOBAL* result,
                       HPALETTE* palette) {
  if (!path || path[0] == '\0') return 0;
  HFILE file = OpenReaderFile(window, path, name);
  if (file == HFILE_ERROR) return 0;
  if (!AcceptFileLength(window, file, name, kMaxPictureFileSize)) return 0;

  FirstRead first;
  if (!ReadFirst(file, &first) || first.header.file_id != kClipboardFileId) {
    _lclose(file);
    ReportError(window, msg::kNotAClipboardFile, name);
    return 0;
  }

  ClipboardFormatEntry chosen = first.entry;
  WORD count = first.header.format_count;
  if (count >= 2) {
    // The palette is the first CF_PALETTE entry in file order.
    ClipboardFormatEntry entry = first.entry;
    bool have_palette = entry.format_id == CF_PALETTE;
    for (WORD k = 1; !have_palette && k < count && ReadNextEntry(file, &entry); ++k) {
      have_palette = entry.format_id == CF_PALETTE;
    }

    if (have_palette && !ReadPalette(file, entry, palette)) {
      _lclose(file);
      ReportError(window, msg::kNotEnoughMemory, name);
      return 0;
    }

    if (!ReadFirst(file, &first)) {
      _lclose(file);
      ReportError(window, msg::kNotAClipboardFile, name);
      return 0;
    }
    chosen = first.entry;
    if (have_palette && chosen.format_id == CF_PALETTE) {
      // The first entry that is not a palette.
      bool found = false;
      for (WORD k = 1; !found && k < count && ReadNextEntry(file, &chosen); ++k) {
        found = chosen.format_id != CF_PALETTE;
      }
      if (!found) {
        _lclose(file);
        ReportError(window, msg::kCannotDisplay, name);
        return 0;
      }
    }
  }

  WORD format = chosen.format_id;
  if (format > CF_DIB || format == CF_TIFF) {
    _lclose(file);
    ReportError(window, msg::kCannotDisplayFormat, name);
    return 0;
  }

  *kind = format;
  EntryData data{window, file, name, chosen.data_length, SeekToData(file, chosen.data_offset), result};
  switch (format) {
    case CF_TEXT:
    case CF_DIB:
      return ReadDataBlock(data);
    case CF_BITMAP:
      return ReadBitmap(data);
    case CF_METAFILEPICT:
      return ReadMetafilePicture(data);
    default:  // 0, CF_SYLK, CF_DIF, CF_OEMTEXT
      _lclose(file);
      ReportError(window, msg::kCannotDisplayFormat, name);
      *kind = CF_TEXT;
      return 0;
  }
}

}  // namespace kav
