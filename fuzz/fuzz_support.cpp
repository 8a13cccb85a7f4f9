#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Fontconfig keeps its configuration and caches alive through pointers the leak checker cannot
// follow once the glyph engine's static state is torn down; what it holds is not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace kavfuzz {
namespace {

const char* const kKindNames[KAV_LIVE_KIND_COUNT] = {
    "global", "local",    "file",   "module-ref",   "dc",  "palette", "bitmap",
    "brush",  "metafile", "window", "global-locks", "pen", "font",    "region"};

uint64_t boxes = 0;

// DIBs whose pixels take more than this are only checked against their block, not decoded: the
// decoder's bounds are the same for a large picture as for a small one, and the fuzzer stays fast.
constexpr uint64_t kLargestDecode = 256u << 10;

// Of a DIB that is not run-length coded, the decoder's every step and every byte it reads follow
// from the block's size and its first bytes (the header, and the masks after a plain info header):
// the pixels' values only pick colours out of a table of fixed size. A DIB with the same size and
// the same first bytes as one decoded recently (one of up to kLayoutsKept) therefore decodes the
// same way, and is not decoded again (the failing-call run mostly hands out the first run's DIB,
// and most mutations change only pixels). Run-length bits steer the decoder, so those DIBs are
// always decoded.
constexpr size_t kLayoutBytes = sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD);
constexpr size_t kLayoutsKept = 4096;

// Metafiles of more bytes than this are not copied out whole.
constexpr DWORD kLargestMetafileCopy = 256u << 10;

bool DecodedBefore(const uint8_t* dib, size_t size) {
  static std::array<size_t, kLayoutsKept> seen{};
  if (size < sizeof(DWORD)) return false;
  DWORD header_size;
  std::memcpy(&header_size, dib, sizeof header_size);
  if (header_size != sizeof(BITMAPCOREHEADER)) {
    if (size < sizeof(BITMAPINFOHEADER)) return false;
    DWORD compression;
    std::memcpy(&compression, dib + offsetof(BITMAPINFOHEADER, biCompression), sizeof compression);
    if (compression != BI_RGB && compression != BI_BITFIELDS) return false;
  }
  // A hash of the layout in a table of fixed size, so that no input allocates what it does not
  // free (libFuzzer runs such an input once more to look for a leak).
  char key[sizeof size + kLayoutBytes];
  std::memcpy(key, &size, sizeof size);
  const size_t layout = size < kLayoutBytes ? size : kLayoutBytes;
  std::memcpy(key + sizeof size, dib, layout);
  const size_t hash = std::hash<std::string_view>()(std::string_view(key, sizeof size + layout)) | 1;
  size_t& slot = seen[hash % kLayoutsKept];
  if (slot == hash) return true;
  slot = hash;
  return false;
}

int CountBox(void*, HWND, const char*, const char*, UINT) {
  ++boxes;
  return IDOK;
}

// The private folder: /dev/shm when the machine has it (the readers open paths, and memory is
// faster than a disk), else the temporary folder. Removed when the process ends normally.
struct Folder {
  std::string path;
  Folder() {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec)
                           ? std::string("/dev/shm")
                           : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/kavlib1-fuzz-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) Fail("cannot make the input folder", pattern);
    path = buf.data();
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const std::string& InputFolder() {
  static const Folder folder = [] {
    KavSetPresenter(&CountBox, nullptr);
    KavSetBlockCeiling(kBlockCeiling);
    return Folder();
  }();
  return folder.path;
}

// A copy of a block's bytes in a heap buffer of exactly its size, so that the address sanitizer
// sees any read past its end.
struct BlockCopy {
  std::unique_ptr<uint8_t[]> bytes;  // the first `copied` bytes of the block
  size_t size = 0;                   // the block's size
  size_t copied = 0;
};

// A copy of exactly the block's bytes (or of its first `limit`), on the sanitizer's heap, so that a
// read beyond them is an error it reports.
BlockCopy CopyBlock(HGLOBAL block, const char* from, size_t limit = SIZE_MAX) {
  BlockCopy copy;
  copy.size = GlobalSize(block);
  copy.copied = copy.size < limit ? copy.size : limit;
  copy.bytes.reset(new uint8_t[copy.copied ? copy.copied : 1]);
  auto* data = static_cast<const uint8_t*>(GlobalLock(block));
  if (!data) Fail("a block handed out does not lock", from);
  std::memcpy(copy.bytes.get(), data, copy.copied);
  GlobalUnlock(block);
  return copy;
}

void CheckUnlocked(HGLOBAL block, const char* from) {
  if ((GlobalFlags(block) & GMEM_LOCKCOUNT) != 0) Fail("a block is handed out locked", from);
}

// What a host does next with a DIB: its header and its palette.
void UseDib(HGLOBAL dib) {
  BITMAPINFOHEADER info;
  DIBINFO(dib, &info);
  HPALETTE palette = CREATEDIBPALETTE(dib);
  if (palette != 0) DeleteObject(palette);
}

void CheckText(HGLOBAL text, size_t input_size, bool whole_file, const char* from) {
  CheckUnlocked(text, from);
  // Only its last byte is read (a clipboard's text may be megabytes of zeros that its header asks
  // for), so no copy of it is made.
  const size_t size = GlobalSize(text);
  auto* data = static_cast<const uint8_t*>(GlobalLock(text));
  if (!data) Fail("a block handed out does not lock", from);
  const bool ends_in_zero = size != 0 && data[size - 1] == 0;
  GlobalUnlock(text);
  if (!ends_in_zero) Fail("a text block does not end in a zero", from);
  if (whole_file && size != input_size + 1) {
    Fail("a text block does not hold the file and its zero",
         std::to_string(size) + " bytes for a file of " + std::to_string(input_size));
  }
  GlobalFree(text);
}

void CheckMetafilePicture(HGLOBAL record, const char* from) {
  CheckUnlocked(record, from);
  BlockCopy copy = CopyBlock(record, from);
  if (copy.size != sizeof(METAFILEPICT)) Fail("a metafile picture record is not 8 bytes", from);
  METAFILEPICT picture;
  std::memcpy(&picture, copy.bytes.get(), sizeof picture);
  if (picture.hMF != 0) {
    DWORD length = KavGetMetaFileBytes(picture.hMF, nullptr, 0);
    if (length == 0) Fail("a metafile picture names no metafile", from);
    // A header may ask for megabytes that the file does not hold (they read as zero): such a
    // metafile is copied only as far as the refusal of a buffer that is too short.
    DWORD room = length <= kLargestMetafileCopy ? length : kLargestMetafileCopy;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[room]);
    if (KavGetMetaFileBytes(picture.hMF, bytes.get(), room) != (room == length ? length : 0))
      Fail("a metafile does not copy", from);
    DeleteMetaFile(picture.hMF);
  }
  GlobalFree(record);
}

void CheckBitmap(HBITMAP bitmap, const char* from) {
  BITMAP bm;
  if (GetObject(bitmap, sizeof bm, &bm) == 0) Fail("a bitmap handed out is no bitmap", from);
  if (bm.bmWidth <= 0 || bm.bmHeight <= 0) Fail("a bitmap handed out has no pixels", from);
  DeleteObject(bitmap);
}

// The platform calls of the first run, and the call that fails in the second.
struct FaultPlan {
  enum Mode { kNone, kRecord, kInject } mode = kNone;
  uint32_t counts[KAV_CALL_KIND_COUNT] = {};
  KavCall kind = KAV_CALL_OPEN;
  uint32_t remaining = 0;  // calls of that kind to go, the failing one included; 0 once it failed
};
FaultPlan plan;
bool every_failure = false;

// The standard library's hash of the bytes, not a loop of ours: the fuzz build instruments every
// turn of a loop, and a byte at a time that was a third of the tif harness's own time.
uint64_t Hash(const uint8_t* data, size_t size) {
  return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace

void SetEveryFailure(bool every) {
  every_failure = every;
}

void BeginLibraryCalls() {
  KavResetCallCounts();
  if (plan.mode == FaultPlan::kInject && plan.remaining != 0) KavFailCall(plan.kind, plan.remaining);
}

void EndLibraryCalls() {
  KavClearFailures();
  if (plan.mode == FaultPlan::kRecord) {
    for (int k = 0; k < KAV_CALL_KIND_COUNT; ++k) plan.counts[k] += KavCallCount(static_cast<KavCall>(k));
  } else if (plan.mode == FaultPlan::kInject) {
    uint32_t made = KavCallCount(plan.kind);
    plan.remaining = made >= plan.remaining ? 0 : plan.remaining - made;
  }
}

bool FailingACall() {
  return plan.mode == FaultPlan::kInject;
}

void RunAndFailOneCall(const uint8_t* data, size_t size, const std::function<void()>& run) {
  plan = FaultPlan();
  plan.mode = FaultPlan::kRecord;
  run();
  uint64_t total = 0;
  for (uint32_t c : plan.counts) total += c;
  if (every_failure) {
    FaultPlan recorded = plan;
    for (int k = 0; k < KAV_CALL_KIND_COUNT; ++k) {
      for (uint32_t n = 1; n <= recorded.counts[k]; ++n) {
        plan = FaultPlan();
        plan.mode = FaultPlan::kInject;
        plan.kind = static_cast<KavCall>(k);
        plan.remaining = n;
        run();
      }
    }
    plan = FaultPlan();
    return;
  }
  if (total != 0) {
    // The kind first, alike among the kinds the first run called, then the call of that kind: an
    // input that makes a million message boxes and one allocation fails the allocation as often as
    // a box, and its second run is not nearly always a whole second run.
    int called = 0;
    for (uint32_t c : plan.counts) called += c != 0;
    const uint64_t h = Hash(data, size);
    uint64_t pick = h % static_cast<uint64_t>(called);
    int k = 0;
    while (plan.counts[k] == 0 || pick-- != 0) ++k;
    plan.mode = FaultPlan::kInject;
    plan.kind = static_cast<KavCall>(k);
    plan.remaining = static_cast<uint32_t>(h / static_cast<uint64_t>(called) % plan.counts[k]) + 1;
    run();
  }
  plan = FaultPlan();
}

void SetUp() {
  InputFolder();
}

BlockCeilingFor::BlockCeilingFor(uint32_t bytes) {
  SetUp();
  if (KavGetBlockCeiling() != kBlockCeiling)
    Fail("the block ceiling was not given back", std::to_string(KavGetBlockCeiling()));
  KavSetBlockCeiling(bytes < kBlockCeiling ? bytes : kBlockCeiling);
}

BlockCeilingFor::~BlockCeilingFor() {
  KavSetBlockCeiling(kBlockCeiling);
}

std::string WriteInput(const uint8_t* data, size_t size, const char* extension) {
  std::string path = InputFolder() + "/input." + extension;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) Fail("cannot write the input file", path);
  return path;
}

InputFile::InputFile(const uint8_t* data, size_t size, const char* extension)
    : path(InputFolder() + "/input." + extension) {
  static const uint8_t kEmpty = 0;
  KavSetMemoryFile(path.c_str(), size ? data : &kEmpty, size);
}

InputFile::~InputFile() {
  KavSetMemoryFile(nullptr, nullptr, 0);
}

uint64_t BoxesPresented() {
  return boxes;
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "kavlib1 fuzz: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::fflush(stderr);
  std::abort();
}

LiveSnapshot LiveSnapshot::Now() {
  LiveSnapshot s;
  for (int k = 0; k < KAV_LIVE_KIND_COUNT; ++k) s.count[k] = KavLiveObjects(static_cast<KavObjectKind>(k));
  return s;
}

void LiveSnapshot::CheckUnchanged(const char* after) const {
  LiveSnapshot now = Now();
  std::string changes;
  for (int k = 0; k < KAV_LIVE_KIND_COUNT; ++k) {
    if (now.count[k] != count[k]) {
      changes += std::string(changes.empty() ? "" : ", ") + kKindNames[k] + " " + std::to_string(count[k]) +
                 " -> " + std::to_string(now.count[k]);
    }
  }
  if (!changes.empty()) Fail((std::string("objects left behind after ") + after).c_str(), changes);
}

void CheckPackedDib(HGLOBAL dib, DibBlock shape, const char* from) {
  // The block is read where it is, not copied: under the sanitizer every block of the platform's
  // has red zones on both sides (the C heap's, or poisoned pages around a large one), so a read
  // past its end is reported just as in a copy, and a DIB of a few pixels in a block of many
  // megabytes (its biSizeImage) costs nothing more.
  const size_t size = GlobalSize(dib);
  const auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
  if (!p) Fail("a block handed out does not lock", from);
  if (shape != DibBlock::kAsStored) {
    if (size < sizeof(BITMAPINFOHEADER)) Fail("a DIB block is shorter than its header", from);
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, p, sizeof bi);
    auto fields = [&] {
      return "size " + std::to_string(size) + ", biSize " + std::to_string(bi.biSize) + ", " +
             std::to_string(bi.biWidth) + " x " + std::to_string(bi.biHeight) + " x " +
             std::to_string(bi.biBitCount) + ", compression " + std::to_string(bi.biCompression) +
             ", biClrUsed " + std::to_string(bi.biClrUsed) + ", biSizeImage " +
             std::to_string(bi.biSizeImage);
    };
    if (bi.biSize != sizeof bi) Fail("a DIB built here has another header than 40 bytes", fields());
    if (bi.biWidth < 0 || bi.biHeight < 0) Fail("a DIB built here has a negative dimension", fields());
    if (PALETTESIZE(&bi) != DIBNUMCOLORS(&bi) * sizeof(RGBQUAD))
      Fail("a DIB's table is not its colours", fields());
    uint64_t described = uint64_t{sizeof bi} + PALETTESIZE(&bi) + bi.biSizeImage;
    if (shape == DibBlock::kExact ? described != size : described > size) {
      Fail("a DIB block does not hold its header, table and bits", fields());
    }
    bool plain = bi.biCompression == BI_RGB &&
                 (bi.biBitCount == 1 || bi.biBitCount == 4 || bi.biBitCount == 8 || bi.biBitCount == 24);
    if (plain) {
      uint64_t rows = (uint64_t(uint32_t(bi.biWidth)) * bi.biBitCount + 31) / 32 * 4 * uint32_t(bi.biHeight);
      if (bi.biSizeImage < rows) Fail("a plain DIB's bits do not hold all its rows", fields());
    }
  }
  // Decoding is what a host does next; it must stay within the block whatever the header says.
  LONG width = 0, height = 0;
  const uint64_t rgb_bytes =
      KavDibSize(p, size, &width, &height) ? uint64_t(uint32_t(width)) * uint32_t(height) * 3 : 0;
  if (rgb_bytes != 0 && rgb_bytes <= kLargestDecode && !DecodedBefore(p, size)) {
    // Not cleared first: the decoder writes every byte of it.
    auto rgb = std::make_unique_for_overwrite<BYTE[]>(static_cast<size_t>(rgb_bytes));
    KavDecodePackedDib(p, size, rgb.get(), static_cast<size_t>(rgb_bytes));
  }
  GlobalUnlock(dib);
}

void ImportOnce(const uint8_t* data, size_t size, const char* extension) {
  InputFile input(data, size, extension);
  const std::string& path = input.path;
  std::string name = std::string("fuzz.") + extension;
  bool clipboard = std::strcmp(extension, "clp") == 0;
  LiveSnapshot before = LiveSnapshot::Now();

  WORD kind = 0xFFFF;
  HPALETTE palette = 0;
  BeginLibraryCalls();
  HANDLE result = INPUTAFILE(0, &kind, path.c_str(), name.c_str(), extension, &palette);
  EndLibraryCalls();
  if (palette != 0) {
    if (!clipboard) Fail("a palette is handed out by a reader other than the clipboard's");
    if (!DeleteObject(palette)) Fail("a palette handed out is no palette");
  }
  if (result == 0 && !clipboard && kind != 0xFFFF) Fail("a failed import writes the result kind", name);
  if (result != 0) {
    const char* from = name.c_str();
    switch (kind) {
      case CF_DIB:
        CheckUnlocked(result, from);
        CheckPackedDib(result, clipboard ? DibBlock::kAsStored : DibBlock::kExact, from);
        UseDib(result);
        GlobalFree(result);
        break;
      case CF_TEXT:
        CheckText(result, size, !clipboard, from);
        break;
      case CF_METAFILEPICT:
        CheckMetafilePicture(result, from);
        break;
      case CF_BITMAP:
        if (!clipboard) Fail("a bitmap is handed out by a reader other than the clipboard's");
        CheckBitmap(result, from);
        break;
      default:
        Fail("a result is handed out with an unknown kind", std::to_string(kind));
    }
  }
  before.CheckUnchanged(name.c_str());
}

void ImportThroughDispatcher(const uint8_t* data, size_t size, const char* extension) {
  RunAndFailOneCall(data, size, [&] { ImportOnce(data, size, extension); });
}

}  // namespace kavfuzz
