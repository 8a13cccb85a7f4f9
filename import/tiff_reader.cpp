#include "import/tiff_reader.h"

#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dib/dib_header.h"
#include "frame/file_ops.h"
#include "frame/messages.h"
#include "frame/report_error.h"
#include "import/tiff_messages.h"
#include "import/tiff_rgba.h"
#include "import/tiff_rows.h"
#include "import/tiff_scanlines.h"
#include "kavlib1/exports.h"
#include "kavlib1/gdi.h"
#include "kavlib1/host.h"
#include "kavlib1/kernel.h"
#include "kavlib1/user.h"

namespace kav {
namespace {

// Resolutions below this, with no absolute unit, mark a picture drawn for a coarse device.
constexpr float kEnlargeBelow = 10.0f;
// Bytes behind the decoded row in the scanline buffer: a DIB row is up to 3 bytes longer.
constexpr DWORD kScanlineSlack = 3;
// The largest local block: its size is a 16-bit number.
constexpr uint64_t kLocalBlockLimit = 0xFFFF;
// libtiff's own words when asked for a scanline of a tiled picture.
constexpr const char* kTiledRefusal = "Can not read scanlines from a tiled image";

// ---------------------------------------------------------------------------------------------
// libtiff's access to the file that READTIF opened: reads through LREAD, seeks and closes through
// the platform, and no mapping, so that every byte comes through the platform's files.

struct ClientFile {
  HFILE file;
  bool closed;             // libtiff has closed the file
  bool keep_open = false;  // a close leaves the file open, to be opened again
  bool mapped = false;     // the whole file is given to libtiff in a block
  HGLOBAL map_block = 0;
};

ClientFile* Client(thandle_t handle) {
  return static_cast<ClientFile*>(handle);
}

tmsize_t ReadFile(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0 || static_cast<uint64_t>(size) > 0xFFFFFFFFu) return 0;
  return static_cast<tmsize_t>(LREAD(Client(handle)->file, buffer, static_cast<DWORD>(size)));
}

tmsize_t WriteFile(thandle_t, void*, tmsize_t) {
  return 0;
}  // the file is open for reading only

toff_t SeekFile(thandle_t handle, toff_t offset, int whence) {
  int origin;
  switch (whence) {
    case SEEK_SET:
      origin = 0;
      break;
    case SEEK_CUR:
      origin = 1;
      break;
    case SEEK_END:
      origin = 2;
      break;
    default:
      return static_cast<toff_t>(-1);
  }
  // libtiff passes a backward move as the two's complement of its distance.
  auto distance = static_cast<int64_t>(offset);
  if (distance < INT32_MIN || distance > INT32_MAX) return static_cast<toff_t>(-1);
  LONG at = _llseek(Client(handle)->file, static_cast<LONG>(distance), origin);
  return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

int CloseFile(thandle_t handle) {
  ClientFile* client = Client(handle);
  if (!client->closed && !client->keep_open) {
    _lclose(client->file);
    client->closed = true;
  }
  return 0;
}

toff_t FileSize(thandle_t handle) {
  LONG length = FileLength(Client(handle)->file);
  return length < 0 ? 0 : static_cast<toff_t>(length);
}

// Refused (libtiff reads instead) unless the client asks for it; then the file's bytes are read
// through the platform into one block, as libtiff's RGBA reading of uncompressed tiles needs them.
int MapFile(thandle_t handle, void** base, toff_t* size) {
  ClientFile* client = Client(handle);
  if (!client->mapped || client->map_block) return 0;
  const LONG length = FileLength(client->file);
  if (length <= 0) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(length));
  void* at = block ? GlobalLock(block) : nullptr;
  if (!at || _llseek(client->file, 0, 0) != 0 ||
      LREAD(client->file, at, static_cast<DWORD>(length)) != static_cast<DWORD>(length)) {
    if (at) GlobalUnlock(block);
    if (block) GlobalFree(block);
    return 0;
  }
  client->map_block = block;
  *base = at;
  *size = static_cast<toff_t>(length);
  return 1;
}
void UnmapFile(thandle_t handle, void*, toff_t) {
  ClientFile* client = Client(handle);
  if (!client->map_block) return;
  GlobalUnlock(client->map_block);
  GlobalFree(client->map_block);
  client->map_block = 0;
}

// Opens the TIFF handle on the client file. libtiff's own allocations are held to the platform's
// block ceiling, so that a small file cannot ask it for a strip buffer of gigabytes; beyond it,
// libtiff refuses the allocation with its own message.
TIFF* OpenClient(LPCSTR path, ClientFile* client) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options) TIFFOpenOptionsSetMaxSingleMemAlloc(options, KavGetBlockCeiling());
  TIFF* tiff = TIFFClientOpenExt(path, "r", client, ReadFile, WriteFile, SeekFile, CloseFile, FileSize,
                                 MapFile, UnmapFile, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

// ---------------------------------------------------------------------------------------------
// Header, colour table and layout of the picture.

bool IsDibBitCount(DWORD bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// Every pixel holds the samples the row builders take, or can be reduced to them in place.
bool HasUsableSamples(WORD photometric, WORD samples, WORD planar) {
  if (samples == 1) return true;
  if (planar != PLANARCONFIG_CONTIG) return false;
  if (photometric == PHOTOMETRIC_RGB) return samples >= 3;
  return photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
}

void PutRgbQuad(BYTE* table, DWORD index, BYTE red, BYTE green, BYTE blue) {
  BYTE* entry = table + 4 * index;
  entry[0] = blue;
  entry[1] = green;
  entry[2] = red;
  entry[3] = 0;
}

// The grey ramp of a grey picture: index 0 black and the last white, or the other way round.
void FillGreyTable(BYTE* table, DWORD colors, bool white_is_zero) {
  const DWORD step = 255 / (colors - 1);  // 255, 17 or 1: the ramp's steps are whole numbers
  for (DWORD i = 0; i < colors; ++i) {
    auto grey = static_cast<BYTE>((white_is_zero ? colors - 1 - i : i) * step);
    PutRgbQuad(table, i, grey, grey, grey);
  }
}

// The palette's 16-bit values, of which the high bytes are the colours.
void FillPaletteTable(BYTE* table, DWORD colors, const uint16_t* red, const uint16_t* green,
                      const uint16_t* blue) {
  for (DWORD i = 0; i < colors; ++i)
    PutRgbQuad(table, i, static_cast<BYTE>(red[i] >> 8), static_cast<BYTE>(green[i] >> 8),
               static_cast<BYTE>(blue[i] >> 8));
}

// A number of `size` bytes in the file's byte order.
uint64_t FileNumber(const BYTE* at, unsigned size, bool big_endian) {
  uint64_t v = 0;
  for (unsigned i = 0; i < size; ++i) v |= uint64_t{at[big_endian ? size - 1 - i : i]} << (8 * i);
  return v;
}

// Whether the current directory holds each of the two resolution tags. libtiff marks
// XResolution and YResolution as given together, so a directory with one of them reports the
// other as given, with the value 0; the directory's own entries tell them apart. The file's
// position is left where it was.
void FindResolutionTags(TIFF* tiff, HFILE file, bool* x, bool* y) {
  *x = *y = false;
  const bool big_tiff = TIFFIsBigTIFF(tiff) != 0;
  const bool big_endian = TIFFIsBigEndian(tiff) != 0;
  const unsigned count_size = big_tiff ? 8 : 2, entry_size = big_tiff ? 20 : 12;
  constexpr unsigned kEntriesAtOnce = 64;
  BYTE entries[kEntriesAtOnce * 20];
  const LONG kept = _llseek(file, 0, 1);
  uint64_t at = TIFFCurrentDirOffset(tiff);
  if (kept >= 0 && at <= INT32_MAX && _llseek(file, static_cast<LONG>(at), 0) == static_cast<LONG>(at) &&
      LREAD(file, entries, count_size) == count_size) {
    uint64_t left = FileNumber(entries, count_size, big_endian);
    if (left > 0xFFFF) left = 0xFFFF;  // searched no further than a classic directory reaches
    at += count_size;
    while (left > 0 && !(*x && *y) && at <= INT32_MAX) {
      const auto n = static_cast<unsigned>(left < kEntriesAtOnce ? left : kEntriesAtOnce);
      if (_llseek(file, static_cast<LONG>(at), 0) != static_cast<LONG>(at) ||
          LREAD(file, entries, n * entry_size) != n * entry_size)
        break;
      for (unsigned i = 0; i < n; ++i) {
        const uint64_t tag = FileNumber(entries + i * entry_size, 2, big_endian);
        if (tag == TIFFTAG_XRESOLUTION) *x = true;
        if (tag == TIFFTAG_YRESOLUTION) *y = true;
      }
      left -= n;
      at += uint64_t{n} * entry_size;
    }
  }
  if (kept >= 0) _llseek(file, kept, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Enlargement.

bool WantsEnlargement(WORD resolution_unit, TiffResolution x, TiffResolution y) {
  if (resolution_unit >= RESUNIT_INCH) return false;
  if (!x.present || !y.present) return false;
  return x.value < kEnlargeBelow && y.value < kEnlargeBelow;  // false for a NaN
}

DWORD EnlargementFactor(WORD screen_width, DWORD image_width, WORD bit_count) {
  if (image_width == 0) return 1;
  uint64_t q = screen_width / (uint64_t{image_width} * 4);
  if (q & 1) ++q;
  if (bit_count == 1) q = (q + 7) & ~uint64_t{7};
  return q == 0 ? 1 : static_cast<DWORD>(q);
}

// ---------------------------------------------------------------------------------------------
// The conversion.

BOOL TiffToDib(HWND window, HFILE file, LPCSTR path, HGLOBAL* result) {
  *result = 0;
  InstallTiffHandlers();

  ClientFile client{file, false};
  TIFF* tiff = OpenClient(path, &client);
  if (!tiff) {
    if (!client.closed) _lclose(file);  // libtiff has shown its reason
    return 0;
  }
  // With the host's leave, the picture is the import page's directory, and layouts the reader's
  // rows cannot take go through libtiff's RGBA reading.
  const bool rgba_allowed = (KavGetImportOptions() & KAV_IMPORT_TIFF_RGBA) != 0;
  const UINT page = rgba_allowed ? KavGetImportPage() : 0;
  if (page != 0 && !TIFFSetDirectory(tiff, page)) {
    ReportError(window, msg::kImageFormatError, path);
    TIFFClose(tiff);
    return 0;
  }
  // Rows of a tiled picture cannot be read as scanlines: refused as libtiff refuses them.
  const bool tiled = TIFFIsTiled(tiff) != 0;
  if (tiled && !rgba_allowed) {
    TIFFError(path, "%s", kTiledRefusal);
    TIFFClose(tiff);
    return 0;
  }

  WORD resolution_unit = 0;
  TiffResolution x_resolution, y_resolution;
  uint32_t length = 0, width = 0;
  WORD bits_per_sample = 1;  // the TIFF default when the tag is absent
  WORD photometric = 0;
  TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &resolution_unit);
  x_resolution.present = TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x_resolution.value) == 1;
  y_resolution.present = TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y_resolution.value) == 1;
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits_per_sample);
  bool have_photometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
  WORD samples = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);

  const bool rgb = photometric == PHOTOMETRIC_RGB;
  const DWORD effective_bits = rgb ? DWORD{bits_per_sample} * 3 : bits_per_sample;
  const bool own_rows = !tiled && IsDibBitCount(effective_bits) && have_photometric &&
                        HasUsableSamples(photometric, samples, planar) && width != 0;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  if (rgba_allowed) TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  const bool use_rgba = rgba_allowed && (!own_rows || orientation != ORIENTATION_TOPLEFT);
  if (!own_rows && !use_rgba) {
    ReportError(window, msg::kImageFormatError, path);
    TIFFClose(tiff);
    return 0;
  }
  // The RGBA rows are 24 or 32 bits; the enlargement treats them alike.
  const auto bit_count = static_cast<WORD>(use_rgba ? 24 : effective_bits);
  const DWORD colors = rgb ? 0 : ColorsForBitCount(bit_count);
  const WORD kept_samples = rgb ? 3 : 1;

  DWORD factor = 1;
  bool enlarge = WantsEnlargement(resolution_unit, x_resolution, y_resolution);
  if (enlarge) {
    bool x_given = false, y_given = false;
    FindResolutionTags(tiff, file, &x_given, &y_given);
    enlarge = x_given && y_given;
  }
  if (enlarge) {
    HDC screen = GetDC(0);
    auto screen_width = static_cast<WORD>(GetDeviceCaps(screen, HORZRES));
    ReleaseDC(0, screen);
    factor = EnlargementFactor(screen_width, width, bit_count);
  }
  if (use_rgba) {
    // libtiff's RGBA reading takes some files (uncompressed tiles) only from a mapped file: the
    // handle is opened again on the same file, the file given in a block.
    client.keep_open = true;
    TIFFClose(tiff);
    client.keep_open = false;
    client.mapped = true;
    tiff = _llseek(file, 0, 0) == 0 ? OpenClient(path, &client) : nullptr;
    if (!tiff || (page != 0 && !TIFFSetDirectory(tiff, page))) {
      if (tiff) TIFFClose(tiff);
      if (!client.closed) _lclose(file);
      ReportError(window, msg::kImageFormatError, path);
      return 0;
    }
    const BOOL converted = TiffRgbaToDib(window, tiff, path, factor, result);
    TIFFClose(tiff);
    return converted;
  }

  // The DIB's dimensions are signed 32-bit numbers and its block a 32-bit length.
  const uint64_t dib_width = uint64_t{width} * factor;
  const uint64_t dib_height = uint64_t{length} * factor;
  const DWORD header_size = kInfoHeaderSize + 4 * colors;
  const uint64_t row_size = (dib_width * bit_count + 31) / 32 * 4;
  if (dib_width > INT32_MAX || dib_height > INT32_MAX ||
      (dib_height != 0 && row_size > (0xFFFFFFFFu - header_size) / dib_height)) {
    ReportError(window, msg::kImageFormatError, path);
    TIFFClose(tiff);
    return 0;
  }
  const auto image_size = static_cast<DWORD>(row_size * dib_height);

  HGLOBAL header_block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header_size);
  BYTE* header = header_block ? static_cast<BYTE*>(GlobalLock(header_block)) : nullptr;
  if (!header) {
    if (header_block) GlobalFree(header_block);
    TIFFClose(tiff);
    return 0;
  }
  BITMAPINFOHEADER info{};
  info.biSize = kInfoHeaderSize;
  info.biWidth = static_cast<LONG>(dib_width);
  info.biHeight = static_cast<LONG>(dib_height);
  info.biPlanes = 1;
  info.biBitCount = bit_count;
  info.biCompression = BI_RGB;
  info.biSizeImage = image_size;
  info.biClrUsed = colors;
  info.biClrImportant = colors;
  std::memcpy(header, &info, sizeof info);
  BYTE* table = header + kInfoHeaderSize;
  if (photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 1 || !red || !green || !blue) {
      ReportError(window, msg::kImageFormatError, path);
      GlobalUnlock(header_block);
      GlobalFree(header_block);
      TIFFClose(tiff);
      return 0;
    }
    FillPaletteTable(table, colors, red, green, blue);
  } else if ((photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) &&
             colors != 0) {
    FillGreyTable(table, colors, photometric == PHOTOMETRIC_MINISWHITE);
  }

  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, header_size + image_size);
  BYTE* block = dib ? static_cast<BYTE*>(GlobalLock(dib)) : nullptr;
  if (!block) {
    if (dib) GlobalFree(dib);
    ReportError(window, msg::kImageFormatError, path);
    GlobalUnlock(header_block);
    GlobalFree(header_block);
    TIFFClose(tiff);
    return 0;
  }
  std::memcpy(block, header, header_size);
  GlobalUnlock(header_block);
  GlobalFree(header_block);
  BYTE* bits = block + header_size;

  // One decoded row at a time, in a local block with three zero bytes behind the row.
  const tmsize_t decoded_size = TIFFScanlineSize(tiff);
  HLOCAL scan_block = 0;
  BYTE* scan = nullptr;
  if (decoded_size > 0 && static_cast<uint64_t>(decoded_size) + kScanlineSlack <= kLocalBlockLimit) {
    scan_block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT,
                            static_cast<UINT>(static_cast<DWORD>(decoded_size) + kScanlineSlack));
    if (scan_block) scan = static_cast<BYTE*>(LocalLock(scan_block));
  }
  if (!scan) {
    if (scan_block) LocalFree(scan_block);
    ReportError(window, msg::kImageFormatError, path);
    GlobalUnlock(dib);
    GlobalFree(dib);
    TIFFClose(tiff);
    return 0;
  }
  const auto scan_size = static_cast<DWORD>(decoded_size) + kScanlineSlack;
  const bool reduce = samples > kept_samples;
  const auto row_bytes = static_cast<DWORD>(row_size);

  // Rows that repeat the buffer untouched repeat the group above them: they are copied once their
  // run ends, in doubling runs, not built one by one.
  const uint64_t group_size = factor * row_size;
  uint64_t repeats = 0;
  BYTE* built_end = nullptr;  // the end of the last group built
  ScanlineReader rows(tiff);
  for (uint32_t r = 0; r < length; ++r) {
    // The file's first row is the top of the picture: the last group of the bottom-up rows.
    BYTE* group = bits + (uint64_t{length} - 1 - r) * group_size;
    // A row that does not decode is built from what the buffer holds; libtiff has said why.
    const bool decoded = rows.Read(scan, r);
    if (!decoded && rows.Repeated() && built_end) {
      ++repeats;
      continue;
    }
    if (repeats != 0) RepeatBelow(built_end, group_size, repeats);
    repeats = 0;
    built_end = group + group_size;
    if (reduce && decoded)
      KeepLeadingSamples(scan, static_cast<DWORD>(decoded_size), width, bits_per_sample, samples,
                         kept_samples);
    if (factor == 1) {
      BuildPlainRow(group, row_bytes, scan, scan_size, width, bit_count);
    } else {
      BuildEnlargedRow(group, row_bytes, scan, scan_size, width, bit_count, factor);
      RepeatFirstRow(group, row_size, factor);
    }
  }
  if (repeats != 0) RepeatBelow(built_end, group_size, repeats);

  LocalUnlock(scan_block);
  LocalFree(scan_block);
  GlobalUnlock(dib);
  TIFFClose(tiff);
  *result = dib;
  return 1;
}

UINT CountTiffPages(HFILE file, LPCSTR path) {
  InstallTiffHandlers();
  ClientFile client{file, false};
  TIFF* tiff = OpenClient(path, &client);
  if (!tiff) {
    if (!client.closed) _lclose(file);
    return 0;
  }
  const tdir_t count = TIFFNumberOfDirectories(tiff);
  TIFFClose(tiff);
  return count > 0xFFFF ? 0xFFFF : static_cast<UINT>(count);
}

}  // namespace kav

BOOL READTIF(HWND hwnd, LPCSTR path, LPCSTR name, HGLOBAL* result) {
  if (!path || path[0] == '\0' || !result) return 0;
  HFILE file = kav::OpenReaderFile(hwnd, path, name);
  if (file == HFILE_ERROR) return 0;
  if (!kav::AcceptFileLength(hwnd, file, name, kav::kMaxPictureFileSize)) return 0;
  return kav::TiffToDib(hwnd, file, path, result) ? 1 : 0;
}
