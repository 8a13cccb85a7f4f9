// A metafile played, as the kavlib1 tool draws one: READWMF brings it in (plain or placeable),
// DrawMetafile plays it onto a small surface, plainly and smoothed, DrawMetafilePng plainly as well
// (the same file as EncodePng of those pixels, in the run where no call fails), and EnumMetaFile hands every
// record to PlayMetaFileRecord on a memory context. The same records then go once more behind the
// other kind of header (a plain file's behind a placeable header, a placeable file's without it), so
// that both the anisotropic picture and the plain one, sized by its window or its bounds, meet each
// input. All of it again with one of the library's platform calls failing.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kavlib1/kavlib1.hpp"

namespace {

constexpr uint8_t kPlaceableKey[4] = {0xD7, 0xCD, 0xC6, 0x9A};
constexpr size_t kPlaceableHeader = 22;

std::vector<uint8_t> WithPlaceableHeader(const uint8_t* data, size_t size) {
  // A box of 0, 0 to 1000, 750 at 1440 units an inch, and its checksum.
  uint16_t words[11] = {0xCDD7, 0x9AC6, 0, 0, 0, 1000, 750, 1440, 0, 0, 0};
  for (int i = 0; i < 10; ++i) words[10] ^= words[i];
  std::vector<uint8_t> out(kPlaceableHeader + size);
  std::memcpy(out.data(), words, kPlaceableHeader);
  if (size) std::memcpy(out.data() + kPlaceableHeader, data, size);
  return out;
}

int PlayEach(HDC dc, HANDLETABLE* table, METARECORD* record, int objects, LPARAM) {
  PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  return 1;
}

void Draw(const kavlib1::MetafilePicture& picture, bool smooth) {
  kavlib1::DrawOptions options;
  options.smooth = smooth;
  options.max_side = 64;
  kavlib1::Pixels pixels;
  std::string error;
  std::vector<std::string> warnings;
  kavlib1::Pixels drawn_png;
  std::vector<std::string> png_warnings;
  kavfuzz::BeginLibraryCalls();
  bool drawn = kavlib1::DrawMetafile(picture, 24, 18, options, &pixels, &error, &warnings);
  int width = 0, height = 0;
  kavlib1::MetafileNaturalSize(picture, options, &width, &height);
  // The tool's way, the PNG written from the surface as it is read, in the run where every call
  // succeeds (it doubles the drawing, and its PNG costs a compressor).
  const bool compare = !smooth && !kavfuzz::FailingACall();
  const kavlib1::ByteVector png =
      compare ? kavlib1::DrawMetafilePng(picture, 24, 18, options, kavlib1::PngLevel::kFastest, &error,
                                         &png_warnings, &drawn_png)
              : kavlib1::ByteVector();
  kavfuzz::EndLibraryCalls();
  if (drawn && (pixels.width != 24 || pixels.height != 18 || pixels.data.size() != 24u * 18u * 3u))
    kavfuzz::Fail("DrawMetafile gives pixels of another size than asked");
  if (width > 64 || height > 64) kavfuzz::Fail("the natural size exceeds the largest side asked for");
  if (compare) {
    // With every call succeeding, both ways give the one drawing.
    if (drawn != !png.empty()) kavfuzz::Fail("DrawMetafilePng and DrawMetafile disagree on drawing it");
    if (drawn && png != kavlib1::EncodePng(pixels, &error, kavlib1::PngLevel::kFastest))
      kavfuzz::Fail("DrawMetafilePng gives another file than EncodePng of DrawMetafile's pixels");
    if (png_warnings != warnings) kavfuzz::Fail("DrawMetafilePng warns otherwise than DrawMetafile");
  }
}

// EnumMetaFile over a memory context, each record played by PlayMetaFileRecord.
void Enumerate(HMETAFILE metafile) {
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 12);
  if (!screen || !dc || !bitmap) kavfuzz::Fail("no surface to play on");
  HGDIOBJ old = SelectObject(dc, bitmap);
  kavfuzz::BeginLibraryCalls();
  EnumMetaFile(dc, metafile, PlayEach, 0);
  kavfuzz::EndLibraryCalls();
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  ReleaseDC(0, screen);
}

void PlayOnce(const std::vector<uint8_t>& file) {
  kavfuzz::LiveSnapshot before = kavfuzz::LiveSnapshot::Now();
  {
    kavfuzz::InputFile input(file.data(), file.size(), "wmf");
    const std::string& path = input.path;
    HGLOBAL record = 0;
    kavfuzz::BeginLibraryCalls();
    BOOL read = READWMF(0, path.c_str(), "fuzz.wmf", &record);
    kavfuzz::EndLibraryCalls();
    if (read) {
      kavlib1::MetafilePicture picture(record);
      Draw(picture, false);
      Draw(picture, true);
      Enumerate(picture.record().hMF);
    }
  }
  before.CheckUnchanged("playing a metafile");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavfuzz::SetUp();
  const bool placeable = size >= 4 && std::memcmp(data, kPlaceableKey, 4) == 0;
  std::vector<uint8_t> as_given(data, data + size);
  std::vector<uint8_t> other =
      placeable ? std::vector<uint8_t>(data + std::min(size, kPlaceableHeader), data + size)
                : WithPlaceableHeader(data, size);
  kavfuzz::RunAndFailOneCall(data, size, [&] {
    PlayOnce(as_given);
    PlayOnce(other);
  });
  return 0;
}
