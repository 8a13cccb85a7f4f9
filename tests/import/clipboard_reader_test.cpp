/*
 * The tests build clipboard files in memory, write them to disk as c.clp, run
 * kav::ReadClipboardFile on them and compare what it returned, what it stored through its three
 * output pointers and which message boxes it raised. Outputs start at marker values, so a test can
 * tell a value that was never written from a written 0. The tables drive the same path: Read or
 * ReadPath fills an Outcome, the Take helpers copy out and release the handles in it, and only
 * then are the live object counts compared with before_. Releasing must come first, or the handles
 * the reader rightly gave away would count as leaks.
 */
#include <cstring>
#include <filesystem>
#include <optional>

#include "import/clipboard_reader.h"
#include "support/clipboard_bytes.h"
#include "support/fixtures.h"
#include "support/metafile_bytes.h"

namespace {

using kavtest::BitmapData;
using kavtest::ClipboardFile;
using kavtest::ClipEntry;
using kavtest::PaletteData;
using kavtest::PictureData;
using kavtest::PlatformTest;

// These markers are different from 0 because 0 is itself a result: a refused palette and a failed
// allocation both store a 0 handle.
constexpr WORD kUntouchedKind = 0x5555;
constexpr HGLOBAL kUntouched = 0x7777;
constexpr HPALETTE kUntouchedPalette = 0x6666;

const std::string kCannotDisplay = "Cannot display \nc.clp";
const std::string kCannotDisplayFormat = "Cannot display file format \nc.clp";
const std::string kNotEnoughMemory = "Not enough memory for \nc.clp";
const std::string kNotAClipboardFile = "Not a clipboard file \nc.clp";
const std::string kSizeOutOfRange = "No printer seected\nc.clp";
const std::string kBitmapNotCreated = "Error in database file\nc.clp";
const std::string kUnableToCreate = "Unable to create image \nc.clp";

// Copies the characters without a terminator. A zero that belongs to the expected bytes has to be
// given with an explicit length, as in std::string("hi\0", 3), which yields 3 bytes.
std::vector<uint8_t> Text(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}
// The reader's text and DIB blocks are one byte longer than the entry's data and end in a zero;
// this builds that expectation from the entry's own bytes.
std::vector<uint8_t> WithZero(std::vector<uint8_t> v) {
  v.push_back(0);
  return v;
}

// A one-pixel, 24-bit DIB: 4 + 4 + 4 + 2 + 2 bytes of fields and 24 of filling make the 40-byte
// header, and the last 4 bytes are a green pixel padded to a full line. That is 44 bytes, so the
// block read from it has 45.
const std::vector<uint8_t> kDib =
    kavtest::Bytes().u32(40).u32(1).u32(1).u16(1).u16(24).fill(24).u32(0x00FF00).data();
// Colours are given as 0xRRGGBB, the same form TakePalette returns, so the two can be compared
// directly. The two palettes differ in content and length, which shows which of several entries
// was used.
const std::vector<uint8_t> kRedGreen = PaletteData({0xFF0000, 0x00FF00});
const std::vector<uint8_t> kBlue = PaletteData({0x0000FF});

// What one call left behind. The handles belong to the test once the call is over: each one that
// was made must go through its Take helper, or the comparison of live counts fails.
struct Outcome {
  BOOL returned = 0;
  WORD kind = kUntouchedKind;
  HGLOBAL result = kUntouched;
  HPALETTE palette = kUntouchedPalette;
  std::vector<std::string> texts;
};

// Fixture for the reader's tests. One test makes many calls, so the helpers reset the recorded
// boxes and the injected failures around every call.
class ClipboardReaderTest : public PlatformTest {
 protected:
  void TearDown() override {
    // Puts back the ceiling read when the fixture object was constructed, before the base class
    // tears down, so that no later test runs with a changed limit.
    KavSetBlockCeiling(ceiling_);
    PlatformTest::TearDown();
  }

  // Writes the bytes as c.clp and reads them back. An nth of 0 means no injected failure, and fail
  // is then ignored. The file is written before the failure is armed, so a failure meant for the
  // reader is not used up here.
  Outcome Read(const std::vector<uint8_t>& file, KavCall fail = KAV_CALL_KIND_COUNT, uint32_t nth = 0) {
    return ReadPath(dir_.Write("c.clp", file), fail, nth);
  }
  Outcome ReadPath(const std::string& path, KavCall fail = KAV_CALL_KIND_COUNT, uint32_t nth = 0) {
    // Without this the texts of earlier table rows would be counted again for this call.
    presenter_.clear();
    Outcome o;
    // The failure is armed directly before the call and cleared directly after it, so the nth call
    // is counted within the reader and the releases made later by the Take helpers are not hit.
    if (nth) KavFailCall(fail, nth);
    // 9 stands for the owner window and is checked on every box below. The display name is passed
    // separately from the path and is the same for all files.
    o.returned = kav::ReadClipboardFile(9, &o.kind, path.c_str(), "c.clp", &o.result, &o.palette);
    KavClearFailures();
    o.texts = presenter_.texts();
    for (const kavtest::Box& b : presenter_.boxes()) {
      EXPECT_EQ(b.owner, 9);
      EXPECT_EQ(b.caption, "Kavrin");
    }
    return o;
  }

  // The palette's colours as 0xRRGGBB, and the palette deleted; nullopt when none was stored.
  static std::optional<std::vector<uint32_t>> TakePalette(HPALETTE palette) {
    // Three cases are kept apart: the marker gives nullopt, a stored 0 gives an empty vector, and
    // a real palette gives its colours.
    if (palette == kUntouchedPalette) return std::nullopt;
    std::vector<uint32_t> colours;
    PALETTEENTRY entries[256];
    // A 0 handle is not queried; n stays 0 and the vector empty. The buffer holds 256 entries, so
    // no more than that are asked for.
    UINT n = palette ? GetPaletteEntries(palette, 0, 256, entries) : 0;
    for (UINT i = 0; i < n; ++i)
      colours.push_back(uint32_t{entries[i].peRed} << 16 | entries[i].peGreen << 8 | entries[i].peBlue);
    // Only a real palette is deleted, and the deletion must succeed, which also shows that the
    // handle was valid.
    if (palette) {
      EXPECT_EQ(DeleteObject(palette), TRUE);
    }
    return colours;
  }

  // A block's contents, and the block freed.
  static std::vector<uint8_t> TakeBlock(HGLOBAL block) {
    // The bytes are copied first because the block is gone after GlobalFree. Handles stored inside
    // the block are not released by this; a caller that finds one has to delete it.
    std::vector<uint8_t> bytes = kavtest::BlockBytes(block);
    // The reader has to hand the block over with every lock undone.
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0);
    // GlobalFree returns 0 on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(block), 0);
    return bytes;
  }

  // A bitmap's BITMAP record and its pixels' colours (0xRRGGBB, rows from the top), the bitmap deleted.
  static std::pair<BITMAP, std::vector<uint32_t>> TakeBitmap(HBITMAP bitmap) {
    BITMAP bm{};
    // GetObject returns the number of bytes it stored, so anything but the full size means the
    // handle is not a bitmap.
    EXPECT_EQ(GetObject(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    std::vector<uint32_t> pixels;
    // GetPixel works on a device context, so the bitmap is selected into a memory one for the time
    // of the reading.
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // At most 16 columns and 8 rows are read, which keeps the 2000 x 1000 bitmap cheap. For larger
    // bitmaps the vector therefore covers only the top left corner.
    for (int y = 0; y < bm.bmHeight && y < 8; ++y)
      for (int x = 0; x < bm.bmWidth && x < 16; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        // A COLORREF keeps red in its lowest byte, so the parts are put together anew as 0xRRGGBB.
        pixels.push_back(uint32_t{GetRValue(c)} << 16 | GetGValue(c) << 8 | GetBValue(c));
      }
    // The old object must be selected back before the deletion, since a bitmap still selected into
    // a device context cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(DeleteObject(bitmap), TRUE);
    return {bm, pixels};
  }

  uint32_t ceiling_ = KavGetBlockCeiling();
};

// Each row is a directory of entries and what must come of it. The first palette among the counted
// entries is made, wherever it stands. The picture is the first entry or, if that is a palette,
// the one after the leading palettes; a later DIB does not help when the chosen entry is of a
// format that cannot be displayed.
TEST_F(ClipboardReaderTest, ChoosesTheEntryAndThePalette) {
  struct Case {
    const char* what;
    std::vector<ClipEntry> entries;
    // The entry count given to ClipboardFile; -1 where the row does not set one of its own. A
    // count of 2 with three entries hides the third, and 40 with one entry claims entries the file
    // does not hold.
    int count;
    BOOL returned;
    // The kind may be written although the call returns 0: OEM text, SYLK, DIF and format 0 leave
    // CF_TEXT here, while TIFF and a registered format leave the marker.
    WORD kind;
    std::vector<std::string> texts;
    std::vector<uint8_t> block;  // the result's contents for text and DIB; none: result untouched
    // In the rows, {} is nullopt, meaning nothing was stored, while std::vector<uint32_t>{} means
    // a 0 handle was stored because the palette could not be made.
    std::optional<std::vector<uint32_t>> palette;
  } cases[] = {
      {"a palette alone is no picture",
       {{CF_PALETTE, kRedGreen}},
       -1,
       0,
       kUntouchedKind,
       {kCannotDisplayFormat},
       {},
       {}},
      {"palette, DIB",
       {{CF_PALETTE, kRedGreen}, {CF_DIB, kDib}},
       -1,
       1,
       CF_DIB,
       {},
       WithZero(kDib),
       std::vector<uint32_t>{0xFF0000, 0x00FF00}},
      {"text, DIB: the first entry",
       {{CF_TEXT, Text("hi")}, {CF_DIB, kDib}},
       -1,
       1,
       CF_TEXT,
       {},
       Text(std::string("hi\0", 3)),
       {}},
      {"text, palette",
       {{CF_TEXT, Text("hi")}, {CF_PALETTE, kBlue}},
       -1,
       1,
       CF_TEXT,
       {},
       Text(std::string("hi\0", 3)),
       std::vector<uint32_t>{0x0000FF}},
      {"two palettes: the first is made, then no picture",
       {{CF_PALETTE, kRedGreen}, {CF_PALETTE, kBlue}},
       -1,
       0,
       kUntouchedKind,
       {kCannotDisplay},
       {},
       std::vector<uint32_t>{0xFF0000, 0x00FF00}},
      {"palette, palette, text",
       {{CF_PALETTE, kBlue}, {CF_PALETTE, kRedGreen}, {CF_TEXT, Text("t")}},
       -1,
       1,
       CF_TEXT,
       {},
       Text(std::string("t\0", 2)),
       std::vector<uint32_t>{0x0000FF}},
      {"DIB, palette, palette: the first palette",
       {{CF_DIB, kDib}, {CF_PALETTE, kBlue}, {CF_PALETTE, kRedGreen}},
       -1,
       1,
       CF_DIB,
       {},
       WithZero(kDib),
       std::vector<uint32_t>{0x0000FF}},
      {"a palette beyond the counted entries is not seen",
       {{CF_TEXT, Text("t")}, {CF_DIB, kDib}, {CF_PALETTE, kBlue}},
       2,
       1,
       CF_TEXT,
       {},
       Text(std::string("t\0", 2)),
       {}},
      {"a count of 0 still takes the first entry",
       {{CF_TEXT, Text("zero")}},
       0,
       1,
       CF_TEXT,
       {},
       Text(std::string("zero\0", 5)),
       {}},
      {"a count of 1 makes no palette pass",
       {{CF_TEXT, Text("one")}, {CF_PALETTE, kBlue}},
       1,
       1,
       CF_TEXT,
       {},
       Text(std::string("one\0", 4)),
       {}},
      {"TIFF first, DIB after",
       {{CF_TIFF, Text("II*")}, {CF_DIB, kDib}},
       -1,
       0,
       kUntouchedKind,
       {kCannotDisplayFormat},
       {},
       {}},
      {"OEM text first",
       {{CF_OEMTEXT, Text("oem")}, {CF_DIB, kDib}},
       -1,
       0,
       CF_TEXT,
       {kCannotDisplayFormat},
       {},
       {}},
      {"SYLK", {{CF_SYLK, Text("s")}}, -1, 0, CF_TEXT, {kCannotDisplayFormat}, {}, {}},
      {"DIF", {{CF_DIF, Text("d")}}, -1, 0, CF_TEXT, {kCannotDisplayFormat}, {}, {}},
      {"format 0", {{0, Text("?")}}, -1, 0, CF_TEXT, {kCannotDisplayFormat}, {}, {}},
      {"a registered format",
       {{0xC104, Text("<html>")}, {CF_TEXT, Text("t")}},
       -1,
       0,
       kUntouchedKind,
       {kCannotDisplayFormat},
       {},
       {}},
      {"palette, TIFF: the palette stays, the kind is not written",
       {{CF_PALETTE, kBlue}, {CF_TIFF, Text("II*")}},
       -1,
       0,
       kUntouchedKind,
       {kCannotDisplayFormat},
       {},
       std::vector<uint32_t>{0x0000FF}},
      {"palette, OEM text: the palette stays",
       {{CF_PALETTE, kBlue}, {CF_OEMTEXT, Text("o")}},
       -1,
       0,
       CF_TEXT,
       {kCannotDisplayFormat},
       {},
       std::vector<uint32_t>{0x0000FF}},
      // A palette that counts more entries than its data holds makes none, and the reading goes on.
      {"a palette too short for its count",
       {{CF_PALETTE, PaletteData({0xFF0000}, 2)}, {CF_DIB, kDib}},
       -1,
       1,
       CF_DIB,
       {},
       WithZero(kDib),
       std::vector<uint32_t>{}},
      {"a palette of no data",
       {{CF_PALETTE, {}}, {CF_DIB, kDib}},
       -1,
       1,
       CF_DIB,
       {},
       WithZero(kDib),
       std::vector<uint32_t>{}},
      {"a palette of three bytes",
       {{CF_PALETTE, {0, 3, 1}}, {CF_DIB, kDib}},
       -1,
       1,
       CF_DIB,
       {},
       WithZero(kDib),
       std::vector<uint32_t>{}},
      // Its length is taken to 16 bits: 0x10008 bytes are 8.
      {"a palette length beyond 16 bits",
       {{CF_PALETTE, kBlue, 0x10008}, {CF_DIB, kDib}},
       -1,
       1,
       CF_DIB,
       {},
       WithZero(kDib),
       std::vector<uint32_t>{0x0000FF}},
      // An offset the file cannot be placed at gives no data, not bytes from elsewhere.
      {"a palette at an offset beyond 31 bits",
       {{CF_PALETTE, kBlue, ClipEntry::kActual, 0x80000000}, {CF_DIB, kDib}},
       -1,
       1,
       CF_DIB,
       {},
       WithZero(kDib),
       std::vector<uint32_t>{}},
      {"text at an offset beyond 31 bits",
       {{CF_TEXT, Text("abc"), ClipEntry::kActual, 0xFFFFFFF0}},
       -1,
       1,
       CF_TEXT,
       {},
       std::vector<uint8_t>(4, 0),
       {}},
      {"text at an offset beyond the file",
       {{CF_TEXT, Text("abc"), ClipEntry::kActual, 5000}},
       -1,
       1,
       CF_TEXT,
       {},
       std::vector<uint8_t>(4, 0),
       {}},
      {"text longer than the file holds",
       {{CF_TEXT, Text("abc"), 6}},
       -1,
       1,
       CF_TEXT,
       {},
       {'a', 'b', 'c', 0, 0, 0, 0},
       {}},
      {"text of no data", {{CF_TEXT, {}}}, -1, 1, CF_TEXT, {}, {0}, {}},
      // The directory is cut short: the counted entries the file does not hold are not there.
      {"a count beyond the directory",
       {{CF_PALETTE, kBlue}},
       40,
       0,
       kUntouchedKind,
       {kCannotDisplay},
       {},
       std::vector<uint32_t>{0x0000FF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Read(ClipboardFile(c.entries, c.count));
    EXPECT_EQ(o.returned, c.returned);
    EXPECT_EQ(o.kind, c.kind);
    EXPECT_EQ(o.texts, c.texts);
    // An empty block in the row means the result pointer was not written at all. Text of no data
    // is a different case: it gives a block of a single zero byte.
    if (c.block.empty()) {
      EXPECT_EQ(o.result, kUntouched);
    } else {
      EXPECT_EQ(TakeBlock(o.result), c.block);
    }
    // The palette is checked on failed calls too: one made before the picture was refused stays
    // with the caller.
    EXPECT_EQ(TakePalette(o.palette), c.palette);
    // Both handles are released by now, so any difference is something the reader kept or lost.
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
  }
}

// Each row makes one step of the reading fail, through the file's contents or through an injected
// failure, and states the box, the kind and what is left in the outputs. Apart from the refused
// palette, every row makes the call return 0.
TEST_F(ClipboardReaderTest, FailuresReportTheirNumbersAndLeaveWhatTheySay) {
  // A valid file is stretched to exactly 8,000,000 bytes, so its start is still good and only its
  // size can cause the refusal. That size is already too large.
  std::string big = dir_.Write("big.clp", ClipboardFile({{CF_TEXT, Text("t")}}));
  std::filesystem::resize_file(big, 8000000);
  std::string missing = (dir_.path() / "missing.clp").string();
  std::vector<uint8_t> text = ClipboardFile({{CF_TEXT, Text("t")}});
  std::vector<uint8_t> with_palette = ClipboardFile({{CF_PALETTE, kBlue}, {CF_DIB, kDib}});
  std::vector<uint8_t> picture =
      ClipboardFile({{CF_METAFILEPICT, PictureData(8, 100, 100, kavtest::Metafile())}});
  struct Case {
    const char* what;
    std::string path;  // or the file below
    // Empty when the row reads from path instead. In the first row both are empty, so the reader
    // gets an empty path and returns 0 without a box.
    std::vector<uint8_t> file;
    KavCall fail;
    // Counted from the moment the failure is armed, among calls of the same kind: KAV_CALL_READ
    // with 3 lets two reads succeed and fails the third. 0 injects nothing.
    uint32_t nth;
    std::vector<std::string> texts;
    WORD kind;
    // True where the failure came after the record's block was allocated. The call then returns 0
    // but the block is the caller's to free.
    bool record_left;  // a METAFILEPICT record block left in result
    bool palette_made;
  } cases[] = {
      {"no path", "", {}, KAV_CALL_KIND_COUNT, 0, {}, kUntouchedKind, false, false},
      {"missing",
       missing,
       {},
       KAV_CALL_KIND_COUNT,
       0,
       {"Cannot open file \nc.clp"},
       kUntouchedKind,
       false,
       false},
      {"8,000,000 bytes",
       big,
       {},
       KAV_CALL_KIND_COUNT,
       0,
       {"File is too large - \nc.clp"},
       kUntouchedKind,
       false,
       false},
      {"92 bytes",
       "",
       std::vector<uint8_t>(text.begin(), text.begin() + 92),
       KAV_CALL_KIND_COUNT,
       0,
       {kNotAClipboardFile},
       kUntouchedKind,
       false,
       false},
      {"the first read fails",
       "",
       text,
       KAV_CALL_READ,
       1,
       {kNotAClipboardFile},
       kUntouchedKind,
       false,
       false},
      {"another identifier",
       "",
       ClipboardFile({{CF_TEXT, Text("t")}}, -1, 0xC351),
       KAV_CALL_KIND_COUNT,
       0,
       {kNotAClipboardFile},
       kUntouchedKind,
       false,
       false},
      {"no local memory for the palette",
       "",
       with_palette,
       KAV_CALL_LOCAL_ALLOC,
       1,
       {kNotEnoughMemory},
       kUntouchedKind,
       false,
       false},
      {"the palette block does not lock",
       "",
       with_palette,
       KAV_CALL_LOCAL_LOCK,
       1,
       {kNotEnoughMemory},
       kUntouchedKind,
       false,
       false},
      {"the palette is refused", "", with_palette, KAV_CALL_CREATE_PALETTE, 1, {}, CF_DIB, false, false},
      // The header and first entry are read again after the palette pass.
      {"the re-read after the palette fails",
       "",
       with_palette,
       KAV_CALL_READ,
       3,
       {kNotAClipboardFile},
       kUntouchedKind,
       false,
       true},
      {"the re-read after a search for no palette fails",
       "",
       ClipboardFile({{CF_TEXT, Text("t")}, {CF_DIB, kDib}}),
       KAV_CALL_READ,
       3,
       {kNotAClipboardFile},
       kUntouchedKind,
       false,
       false},
      {"no memory for the text",
       "",
       text,
       KAV_CALL_GLOBAL_ALLOC,
       1,
       {kNotEnoughMemory},
       CF_TEXT,
       false,
       false},
      {"the text does not lock",
       "",
       text,
       KAV_CALL_GLOBAL_LOCK,
       1,
       {kNotEnoughMemory},
       CF_TEXT,
       false,
       false},
      {"no memory for the DIB, the palette stays",
       "",
       with_palette,
       KAV_CALL_GLOBAL_ALLOC,
       1,
       {kNotEnoughMemory},
       CF_DIB,
       false,
       true},
      // A length whose + 1 wraps, or one beyond the ceiling, is an allocation failure.
      {"text of 0xFFFFFFFF bytes",
       "",
       ClipboardFile({{CF_TEXT, Text("t"), 0xFFFFFFFF}}),
       KAV_CALL_KIND_COUNT,
       0,
       {kNotEnoughMemory},
       CF_TEXT,
       false,
       false},
      {"a DIB beyond the ceiling",
       "",
       ClipboardFile({{CF_DIB, kDib, 0x7FFFFFFF}}),
       KAV_CALL_KIND_COUNT,
       0,
       {kNotEnoughMemory},
       CF_DIB,
       false,
       false},
      {"a bitmap of 0xFFFFFFFF bytes",
       "",
       ClipboardFile({{CF_BITMAP, BitmapData(8, 1, 2, 1, 1, {0, 0}), 0xFFFFFFFF}}),
       KAV_CALL_KIND_COUNT,
       0,
       {kNotEnoughMemory},
       CF_BITMAP,
       false,
       false},
      {"no memory for the picture record",
       "",
       picture,
       KAV_CALL_GLOBAL_ALLOC,
       1,
       {kNotEnoughMemory},
       CF_METAFILEPICT,
       false,
       false},
      {"no memory for the metafile's bytes",
       "",
       picture,
       KAV_CALL_GLOBAL_ALLOC,
       2,
       {kNotEnoughMemory},
       CF_METAFILEPICT,
       true,
       false},
      {"a metafile of 0xFFFFFFFF bytes",
       "",
       ClipboardFile({{CF_METAFILEPICT, PictureData(8, 1, 1, kavtest::Metafile()), 0xFFFFFFFF}}),
       KAV_CALL_KIND_COUNT,
       0,
       {kNotEnoughMemory},
       CF_METAFILEPICT,
       true,
       false},
      {"the picture record does not lock",
       "",
       picture,
       KAV_CALL_GLOBAL_LOCK,
       1,
       {kNotEnoughMemory},
       CF_METAFILEPICT,
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty byte vector selects the path; otherwise the bytes are written as c.clp first.
    Outcome o = c.file.empty() ? ReadPath(c.path, c.fail, c.nth) : Read(c.file, c.fail, c.nth);
    // The one row that succeeds: a palette the platform refuses is not an error, the DIB is still
    // read and no box is shown.
    bool refused_palette = c.fail == KAV_CALL_CREATE_PALETTE;
    EXPECT_EQ(o.returned, refused_palette ? 1 : 0);
    EXPECT_EQ(o.texts, c.texts);
    EXPECT_EQ(o.kind, c.kind);
    if (refused_palette) {
      // Here 0 was stored, unlike the failures before CreatePalette, which leave the marker.
      EXPECT_EQ(o.palette, 0);
      TakeBlock(o.result);
      continue;
    }
    if (c.record_left) {
      // Only the record's block, whose metafile is none: the dispatcher frees it.
      EXPECT_EQ(TakeBlock(o.result), std::vector<uint8_t>(8, 0));
    } else {
      // Untouched before the chosen entry's format is known; 0 once its block was asked for.
      EXPECT_EQ(o.result, o.kind == kUntouchedKind ? kUntouched : 0);
    }
    // A palette made before the failure is not taken back, so the caller has to delete it even
    // though the call returned 0.
    if (c.palette_made) {
      EXPECT_EQ(TakePalette(o.palette), std::vector<uint32_t>{0x0000FF});
    } else {
      EXPECT_EQ(o.palette, kUntouchedPalette);
    }
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
  }
}

// Follows the bits of an entry through to the pixels of the finished bitmap. At 16 x 2 it fits
// within what TakeBitmap reads, so every pixel is compared.
TEST_F(ClipboardReaderTest, ABitmapEntryBecomesABitmap) {
  // 16 x 2 pixels of 1 bit: the first row alternates in bytes, the second is all white.
  Outcome o = Read(ClipboardFile({{CF_BITMAP, BitmapData(16, 2, 2, 1, 1, {0xF0, 0x0F, 0xFF, 0xFF})}}));
  // Stops here on failure, since the steps below need a real bitmap handle.
  ASSERT_EQ(o.returned, 1);
  EXPECT_EQ(o.kind, CF_BITMAP);
  EXPECT_TRUE(o.texts.empty());
  auto [bm, pixels] = TakeBitmap(o.result);
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmPlanes, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  std::vector<uint32_t> expected;
  // The highest bit of a byte is the leftmost pixel: 0xF0 gives 4 white and 4 black, 0x0F gives 4
  // black and 4 white, so columns 4 to 11 are black.
  for (int x = 0; x < 16; ++x) expected.push_back((x < 4 || x >= 12) ? 0xFFFFFF : 0);
  expected.insert(expected.end(), 16, 0xFFFFFF);
  EXPECT_EQ(pixels, expected);
}

// The size of the bits is bmWidthBytes x bmPlanes x bmHeight. It must be above 0, at most
// 8,000,000 and no more than the entry's length; only then does the platform get to judge the
// layout.
TEST_F(ClipboardReaderTest, ABitmapsSizeIsCheckedBeforeItsBitsAreRead) {
  struct Case {
    const char* what;
    int16_t width, height, width_bytes;
    BYTE planes, bits_pixel;
    // Mostly the 14 bytes of the record plus the bits, such as 14 + 2 x 4 x 2 = 30 for 4 planes.
    // The limit is the whole length, record included: 4 bytes of bits pass with a length of 4 and
    // are refused with 3.
    uint64_t length;   // the entry's data length
    std::string text;  // the box, none when the bitmap is made
  } cases[] = {
      // bmWidthBytes x bmPlanes x bmHeight of exactly 8,000,000 is read, though the file is small.
      {"8,000,000 bytes of bits", 2000, 1000, 8000, 1, 32, 8000014, ""},
      {"8,002,000 bytes of bits", 2000, 1000, 8002, 1, 32, 8002014, kSizeOutOfRange},
      {"no bits", 16, 2, 0, 1, 1, 18, kSizeOutOfRange},
      {"no planes", 16, 2, 2, 0, 1, 18, kSizeOutOfRange},
      {"a negative line size", 16, 2, -2, 1, 1, 18, kSizeOutOfRange},
      {"a negative height", 16, -2, 2, 1, 1, 18, kSizeOutOfRange},
      {"more bits than the entry holds", 16, 2, 2, 1, 1, 3, kSizeOutOfRange},
      {"as many bits as the entry holds", 16, 2, 2, 1, 1, 4, ""},
      {"4 planes", 16, 2, 2, 4, 1, 30, ""},
      {"8 bits a pixel", 3, 2, 4, 1, 8, 22, ""},
      {"a layout the platform does not make", 16, 2, 6, 1, 3, 30, kBitmapNotCreated},
      // The line size is taken with its sign: -2 x -2 lines is 4 bytes, then a bitmap of -2 lines.
      {"a negative line size and height", 16, -2, -2, 1, 1, 18, kBitmapNotCreated},
      // The description needs 2,000 bytes of bits, the entry brought 10: no bitmap, no read beyond.
      {"a description beyond the bits", 1000, 2, 5, 1, 8, 24, kBitmapNotCreated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file holds just these 8 bytes of bits, even where the entry's length claims far more.
    std::vector<uint8_t> bits(8, 0xFF);
    Outcome o = Read(ClipboardFile(
        {{CF_BITMAP, BitmapData(c.width, c.height, c.width_bytes, c.planes, c.bits_pixel, bits), c.length}}));
    // A bitmap that cannot be made still returns 1 with the kind set. Only the 0 result and the
    // box tell the caller.
    EXPECT_EQ(o.returned, 1);
    EXPECT_EQ(o.kind, CF_BITMAP);
    EXPECT_EQ(o.texts, c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    if (c.text.empty()) {
      ASSERT_NE(o.result, 0);
      // The bitmap is made as the file describes it.
      BITMAP bm = TakeBitmap(o.result).first;
      EXPECT_EQ(bm.bmWidth, c.width);
      EXPECT_EQ(bm.bmHeight, c.height);
      EXPECT_EQ(bm.bmWidthBytes, c.width_bytes);
      EXPECT_EQ(bm.bmPlanes, c.planes);
      EXPECT_EQ(bm.bmBitsPixel, c.bits_pixel);
    } else {
      EXPECT_EQ(o.result, 0);
    }
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
  }
  // The description is sound here and the creation itself is made to fail; the outcome is the same
  // as for a layout the platform refuses.
  Outcome o =
      Read(ClipboardFile({{CF_BITMAP, BitmapData(16, 2, 2, 1, 1, {1, 2, 3, 4})}}), KAV_CALL_CREATE_BITMAP, 1);
  EXPECT_EQ(o.returned, 1);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.texts, std::vector<std::string>{kBitmapNotCreated});
}

// The result is a block with the METAFILEPICT record, and the metafile is a second object whose
// handle stands in that record. If the metafile cannot be made, the call still returns 1 and the
// record keeps its mode and extents with a 0 handle.
TEST_F(ClipboardReaderTest, AMetafilePictureKeepsItsRecordAndGetsItsMetafile) {
  std::vector<uint8_t> metafile = kavtest::Metafile(30);
  struct Case {
    const char* what;
    std::vector<ClipEntry> entries;
    bool made;
  } cases[] = {
      {"alone", {{CF_METAFILEPICT, PictureData(MM_ANISOTROPIC, 2540, -1270, metafile)}}, true},
      // The bits are read from behind the record for the entry's whole length: 8 bytes of the next
      // entry's data come along, behind the metafile.
      {"before text",
       {{CF_METAFILEPICT, PictureData(MM_ANISOTROPIC, 2540, -1270, metafile)}, {CF_TEXT, Text("after")}},
       true},
      {"a metafile the platform refuses",
       {{CF_METAFILEPICT, PictureData(MM_ANISOTROPIC, 2540, -1270, kavtest::Metafile(30, 1, 0x0200))}},
       false},
      {"a metafile longer than the entry",
       {{CF_METAFILEPICT, PictureData(MM_ANISOTROPIC, 2540, -1270, metafile), 8 + 40}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = Read(ClipboardFile(c.entries));
    EXPECT_EQ(o.returned, 1);
    EXPECT_EQ(o.kind, CF_METAFILEPICT);
    EXPECT_EQ(o.palette, kUntouchedPalette);
    // Frees the record's block only; the metafile named in the copied bytes lives on and is
    // deleted separately below.
    std::vector<uint8_t> block = TakeBlock(o.result);
    ASSERT_EQ(block.size(), sizeof(METAFILEPICT));
    METAFILEPICT picture;
    std::memcpy(&picture, block.data(), sizeof picture);
    EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
    EXPECT_EQ(picture.xExt, 2540);
    EXPECT_EQ(picture.yExt, -1270);
    if (c.made) {
      EXPECT_TRUE(o.texts.empty());
      // Equal to the original also in the row where text follows, so the extra bytes read from
      // behind the metafile do not become part of it.
      EXPECT_EQ(kavtest::MetafileBytes(picture.hMF), metafile);
      EXPECT_EQ(DeleteMetaFile(picture.hMF), TRUE);
    } else {
      EXPECT_EQ(o.texts, std::vector<std::string>{kUnableToCreate});
      EXPECT_EQ(picture.hMF, 0);
    }
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
  }
  // The first row's good file again, with the creation of the metafile made to fail.
  Outcome o = Read(ClipboardFile(cases[0].entries), KAV_CALL_METAFILE, 1);
  EXPECT_EQ(o.returned, 1);
  EXPECT_EQ(o.texts, std::vector<std::string>{kUnableToCreate});
  // The record byte by byte, low byte first: 8 is MM_ANISOTROPIC, 0x09EC is 2540, 0xFB0A is -1270
  // as a signed 16-bit value, and the last two bytes are the 0 handle.
  EXPECT_EQ(TakeBlock(o.result), std::vector<uint8_t>({8, 0, 0xEC, 9, 0x0A, 0xFB, 0, 0}));
}

// A file from the corpus must behave like the table row with a registered format first: one box, a
// return of 0 and all three outputs untouched.
TEST_F(ClipboardReaderTest, TheCorpusClipboardFileIsReadAsItsFirstEntrySays) {
  std::string path = kavtest::CorpusFile("clp/ferret-clipboard.clp");
  // The corpus may be absent; the test is then skipped rather than failed.
  KAV_SKIP_UNLESS_CORPUS(path);
  // Its first entry is a registered format (HTML): no reader takes it, whatever follows.
  Outcome o = ReadPath(path);
  EXPECT_EQ(o.returned, 0);
  EXPECT_EQ(o.kind, kUntouchedKind);
  EXPECT_EQ(o.texts, std::vector<std::string>{kCannotDisplayFormat});
  EXPECT_EQ(o.result, kUntouched);
  EXPECT_EQ(o.palette, kUntouchedPalette);
}

}  // namespace
