// kavlib1 for C++ embedders: owners for what the library hands out, an import call with a typed
// result, the message boxes raised during a call, and writers for BMP and PNG files.
//
// Everything here is built on the exported functions and the host-facing platform API of
// kavlib1/kavlib1.h; link with kavlib1::cxx (libkavlib1++.a) and kavlib1. Like the library, this API
// serves one call at a time: use it from one thread, and run batch work in several processes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavlib1/kavlib1.h"

namespace kavlib1 {

using ByteVector = std::vector<uint8_t>;
// Bytes of a file that follow one another: a header, then the block it describes.
using ByteRun = std::span<const uint8_t>;

// Owns one handle and releases it with Release when the owner goes. Move-only.
template <typename Tag, typename Handle, auto Release>
class Owner {
 public:
  Owner() = default;
  explicit Owner(Handle handle) : handle_(handle) {}
  ~Owner() { reset(); }
  Owner(Owner&& other) noexcept : handle_(other.release()) {}
  Owner& operator=(Owner&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != 0; }
  // Gives the handle up without releasing it.
  Handle release() {
    Handle h = handle_;
    handle_ = 0;
    return h;
  }
  void reset(Handle handle = 0) {
    if (handle_ && handle_ != handle) Release(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = 0;
};

struct GlobalBlockTag;
struct PaletteTag;
struct BitmapTag;
struct MetafileTag;
struct DeviceContextTag;
using GlobalBlock = Owner<GlobalBlockTag, HGLOBAL, &GlobalFree>;
using Palette = Owner<PaletteTag, HPALETTE, &DeleteObject>;
using Bitmap = Owner<BitmapTag, HBITMAP, &DeleteObject>;
using Metafile = Owner<MetafileTag, HMETAFILE, &DeleteMetaFile>;
using MemoryDC = Owner<DeviceContextTag, HDC, &DeleteDC>;

// Keeps a global block locked for its lifetime.
class BlockLock {
 public:
  explicit BlockLock(HGLOBAL block) : block_(block), data_(block ? GlobalLock(block) : nullptr) {}
  ~BlockLock() {
    if (data_) GlobalUnlock(block_);
  }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;
  uint8_t* data() const { return static_cast<uint8_t*>(data_); }
  size_t size() const { return data_ ? GlobalSize(block_) : 0; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  HGLOBAL block_;
  void* data_;
};

// The bytes of a global block (none when it cannot be locked).
ByteVector BlockBytes(HGLOBAL block);
// A text block's bytes without its terminating zero (nor the zeros a clipboard text ends with).
ByteVector TextBytes(HGLOBAL text);
// A new moveable, zero-filled block holding `bytes`, or an empty owner.
GlobalBlock BlockFromBytes(const ByteVector& bytes);

// A metafile picture: the METAFILEPICT block and the metafile it names, both freed together.
class MetafilePicture {
 public:
  MetafilePicture() = default;
  // Takes the record block; the metafile in it goes with it.
  explicit MetafilePicture(HGLOBAL record) : record_(record) {}
  ~MetafilePicture() { reset(); }
  MetafilePicture(MetafilePicture&& other) noexcept : record_(other.record_.release()) {}
  MetafilePicture& operator=(MetafilePicture&& other) noexcept {
    if (this != &other) reset(other.record_.release());
    return *this;
  }

  HGLOBAL get() const { return record_.get(); }
  explicit operator bool() const { return static_cast<bool>(record_); }
  // The record as stored (all zero when the block cannot be read).
  METAFILEPICT record() const;
  // The metafile's bytes as the platform holds them: METAHEADER and records.
  ByteVector MetafileBytes() const;
  void reset(HGLOBAL record = 0);

 private:
  GlobalBlock record_;
};

// A message box raised by the library; `repeat` times in a row when the library raised the same box
// (owner, caption, text and style) again and again, as libtiff does for each row of a damaged
// strip: a file of a few hundred bytes can raise hundreds of thousands.
struct Box {
  HWND owner = 0;
  std::string caption;
  std::string text;
  UINT style = 0;
  size_t repeat = 1;
  // The box as one line: the caption, ": ", then the text with each line break shown as ": " and
  // trailing blanks removed ("Kavrin: Cannot open file: missing.pcx").
  std::string Line() const;
};

// The boxes raised: the sum of the repeats.
size_t BoxCount(const std::vector<Box>& boxes);

// Collects every message box raised while it lives (answering each with IDOK), and puts back the
// presenter that was installed before it (the host's own, or the default) when it goes. A box equal
// to the one before it adds to that one's repeat.
class BoxCapture {
 public:
  BoxCapture();
  ~BoxCapture();
  BoxCapture(const BoxCapture&) = delete;
  BoxCapture& operator=(const BoxCapture&) = delete;
  const std::vector<Box>& boxes() const { return boxes_; }
  // Hands the boxes collected so far over and starts afresh.
  std::vector<Box> Take();

 private:
  static int Present(void* context, HWND owner, const char* text, const char* caption, UINT style);
  std::vector<Box> boxes_;
  KavPresenter previous_ = nullptr;
  void* previous_context_ = nullptr;
};

// What an import gave, by the clipboard format number INPUTAFILE reports.
enum class Kind : WORD {
  kNone = 0,
  kText = CF_TEXT,
  kBitmap = CF_BITMAP,
  kMetafilePicture = CF_METAFILEPICT,
  kDib = CF_DIB,
};
// "DIB", "text", "bitmap", "metafile picture" or "nothing".
const char* KindName(Kind kind);

struct ImportOptions {
  // The file type, without a dot; empty for the extension of the path.
  std::string extension;
  // The name the messages show (and the metafile reader tests); empty for the path's file name.
  std::string name;
  // An export to call in place of INPUTAFILE: READDIB, READBMP, READPCX, READTIF or READWMF.
  std::string reader;
  // The window that owns the message boxes.
  HWND owner = 0;
  // What the readers take beyond the original library's rules (KAV_IMPORT_* flags of host.h), and
  // the page of a multi-page file (0 for the first). The import sets both for its call and puts
  // the host's settings back after it.
  DWORD extensions = 0;
  UINT page = 0;
};

struct Imported {
  Kind kind = Kind::kNone;
  GlobalBlock dib;                 // kDib: a packed DIB
  GlobalBlock text;                // kText: the bytes and a terminating zero
  Bitmap bitmap;                   // kBitmap
  MetafilePicture picture;         // kMetafilePicture
  Palette palette;                 // a clipboard file's palette, when it has one
  std::vector<Box> boxes;          // the boxes raised during the import, in order (see Box::repeat)
  std::vector<std::string> notes;  // what an import extension converted or left out (KavGetImportNotes)
  // An NT clipboard file's enhanced metafile, as stored (KavGetImportEnhMetafile): the library does
  // not draw it, and kind says what else the file gave.
  ByteVector enhanced_metafile;
  bool ok() const { return kind != Kind::kNone; }
};

// True when `name` is a reader the import can call in place of INPUTAFILE (case ignored).
bool IsReaderName(std::string_view name);
// The pages of a multi-page file (a DCX container, a TIFF file), 0 for other files and those that
// cannot be read; libtiff's messages while it counts are dropped.
UINT PageCount(const std::string& path);
// The extensions INPUTAFILE knows with these import extensions (KAV_IMPORT_* flags), lower case and
// without a dot.
const std::vector<std::string>& KnownExtensions(DWORD extensions = 0);

// Imports a file with INPUTAFILE (or the reader of the options), collecting the boxes raised.
Imported Import(const std::string& path, const ImportOptions& options = {});

// Packed DIBs.
struct DibFacts {
  bool valid = false;            // the block holds a header of either kind
  bool core = false;             // a BITMAPCOREHEADER
  BITMAPINFOHEADER info{};       // as DIBINFO completes it (for a core header: its fields widened)
  std::vector<RGBQUAD> colours;  // the colour table, DIBNUMCOLORS entries (triples widened)
};
DibFacts DescribeDib(HGLOBAL dib);

// The DIB's pixels decoded into rows of 8-bit indices (1, 4 and 8 bits) or of red, green, blue
// (every other layout), top row first. Uncompressed 1, 4, 8 and 24-bit DIBs are read directly;
// run-length and 16/32-bit DIBs go through the platform's decoder (KavDecodePackedDib), the one
// StretchDIBits draws with; a run-length DIB comes back as indices (each colour's first entry in
// its table) when every pixel's colour is in the table.
struct Pixels {
  int width = 0;
  int height = 0;
  int bits = 0;          // the DIB's bit count
  bool indexed = false;  // one byte per pixel, an index into `palette`
  std::vector<RGBQUAD> palette;
  ByteVector data;  // width (or 3 x width) bytes per row
};
bool DecodeDib(HGLOBAL dib, Pixels* out, std::string* error);

// A new packed DIB from a device-dependent bitmap, at its own depth, colours through `palette`
// (0 for the default palette).
GlobalBlock DibFromBitmap(HBITMAP bitmap, HPALETTE palette = 0);

// Drawing metafile pictures, as a host shows them. The natural size: for an MM_ISOTROPIC or
// MM_ANISOTROPIC picture its xExt and yExt (hundredths of a millimetre) at `dpi`; for the fixed
// modes (MM_LOMETRIC ... MM_TWIPS) xExt and yExt in the mode's units at `dpi`; for a plain MM_TEXT
// picture (and an anisotropic one of no extents) the window extent its SetWindowExt record gives,
// in pixels at 96 dpi scaled to `dpi`, or lacking one the bounds of what its records draw. The
// picture is drawn under MM_ISOTROPIC (an isotropic picture) or MM_ANISOTROPIC (every other one)
// with a viewport of the target size; the window is the metafile's own, from its records, or (when
// it sets none) the one its natural size came from. The viewport is the host's: records that set
// or move it are left out, as picture viewers leave them out. `smooth` draws at 4 times the size and averages
// each 4 x 4 block (antialiasing, which GDI never did).
struct DrawOptions {
  int dpi = 96;
  bool smooth = false;
  int max_side = 4096;
};
// The picture's natural size in pixels, within max_side on the longer side.
bool MetafileNaturalSize(const MetafilePicture& picture, const DrawOptions& options, int* width, int* height);
// Draws the picture over white at width x height (0 x 0: the natural size; one of them 0: that side
// from the natural aspect); Pixels as 24-bit RGB rows (bits = 24, indexed = false). Messages of a
// damaged metafile (playback ended early, records that did not fit) go to `warnings`.
bool DrawMetafile(const MetafilePicture& picture, int width, int height, const DrawOptions& options,
                  Pixels* out, std::string* error, std::vector<std::string>* warnings = nullptr);
// What playing the picture's metafile does: the records by kind, what was skipped, how it ended
// (the picture played once onto a small surface).
KavPlaybackReport MetafilePlayback(const MetafilePicture& picture);
// The report's damage in sentences for a user ("3 records did not fit their own length and were
// skipped (Polygon 2, TextOut 1)", "the metafile ends early: a record of size 0 at byte 120"),
// none for a metafile played whole.
std::vector<std::string> PlaybackWarnings(const KavPlaybackReport& report);

// Writers. Each returns the file's bytes, or none with the reason in `error`.
// BMP: the 14-byte file header and the packed DIB as it is, compressed or not.
ByteVector EncodeBmp(HGLOBAL dib, std::string* error);
// The same file in place: the 14-byte file header and the packed DIB in its block, which stays
// locked while this lives, so that writing it needs no second copy of the picture. Its runs joined
// are what EncodeBmp(dib) returns; a DIB that EncodeBmp refuses leaves it false, with the reason.
class BmpFile {
 public:
  BmpFile(HGLOBAL dib, std::string* error);
  explicit operator bool() const { return length_ != 0; }
  std::array<ByteRun, 2> runs() const { return {ByteRun(header_), ByteRun(block_.data(), length_)}; }

 private:
  BmpFile(HGLOBAL dib, const DibFacts& facts, std::string* error);
  BlockLock block_;
  uint8_t header_[14] = {};
  size_t length_ = 0;
};
// BMP of 24-bit pixels (rows of red, green and blue, as DrawMetafile gives them).
ByteVector EncodeBmp(const Pixels& pixels, std::string* error);
// PNG: 1, 4 and 8-bit DIBs as palette pictures with the same indices and colours, every other layout
// as 8-bit RGB. The level trades time for size; the pixels are the same at every level.
enum class PngLevel { kFastest, kDefault, kSmallest };
ByteVector EncodePng(HGLOBAL dib, std::string* error, PngLevel level = PngLevel::kDefault);
ByteVector EncodePng(const Pixels& pixels, std::string* error, PngLevel level = PngLevel::kDefault);
// The same file of the pixels KavReadSurface gives for `dc` (a memory context's bitmap, or the
// screen), each row read when the writer comes to it rather than the picture copied out first.
ByteVector EncodeSurfacePng(HDC dc, std::string* error, PngLevel level = PngLevel::kDefault);
// A metafile picture drawn as DrawMetafile draws it, as a PNG file: the bytes EncodePng gives for
// its pixels, written from the drawing surface as it is read (unless smooth), with no picture of
// pixels in between. `drawn`, when given, gets the size drawn (width and height; bits 24; no data)
// once the picture is drawn, so that an empty result with `drawn` set is the writer's failure.
ByteVector DrawMetafilePng(const MetafilePicture& picture, int width, int height, const DrawOptions& options,
                           PngLevel level, std::string* error, std::vector<std::string>* warnings = nullptr,
                           Pixels* drawn = nullptr);
// A placeable metafile for a picture in MM_ANISOTROPIC or MM_ISOTROPIC (bounding box from xExt and
// yExt at 2540 units per inch), the plain metafile's bytes for any other mapping mode.
ByteVector EncodeWmf(const MetafilePicture& picture, std::string* error);

// Writes `bytes` to `path` through a temporary file beside it, so a failed write leaves no part of
// a file. Without `overwrite`, an existing file is kept and the call fails.
bool SaveFile(const std::string& path, const ByteVector& bytes, bool overwrite, std::string* error);
// The same for a file in runs, written one after the other.
bool SaveFile(const std::string& path, std::span<const ByteRun> runs, bool overwrite, std::string* error);

}  // namespace kavlib1
