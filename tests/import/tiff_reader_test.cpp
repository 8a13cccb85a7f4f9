/*
 * Drives the TIFF reader from two sides: the enlargement rules, row builders and message handlers
 * are called directly, while whole files go through READTIF and come back as packed DIB bytes and
 * recorded message boxes. The files are either written from a TiffPicture or put together from raw
 * directory entries, which allows values that a writing library would reject. The fixture's Read
 * empties the box list before it calls the reader, so what a test inspects afterwards belongs to
 * the last read. Screen width, active window, block ceiling and injected call failures are global
 * platform state; tests set them before reading, and the fixture's TearDown puts the first three
 * back.
 */
#include "import/tiff_reader.h"
#include "import/tiff_messages.h"
#include "import/tiff_rows.h"

#include <tiffio.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/dib_pixels.h"
#include "support/fixtures.h"
#include "support/tiff_files.h"

namespace {

using kavtest::PlatformTest;
using kavtest::TiffEntry;
using kavtest::TiffPicture;

// The reader's box is this 19-character text followed by the path, cut to 69 characters in all, so
// at most 50 characters of a path are shown.
constexpr const char* kFormatError = "image format error\n";

// Takes ints so that literals such as 0xF0 and character constants can be mixed in one list; the
// cast keeps the low 8 bits of each.
std::vector<uint8_t> Row(std::initializer_list<int> bytes) {
  std::vector<uint8_t> out;
  for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// The header of a packed DIB as the reader builds it.
BITMAPINFOHEADER HeaderOf(const std::vector<uint8_t>& block) {
  // A block shorter than a header yields an all-zero header, so the caller's field checks fail
  // instead of the copy reading past the vector. The copy also avoids any demand on the alignment
  // of the bytes.
  BITMAPINFOHEADER h{};
  if (block.size() >= sizeof h) std::memcpy(&h, block.data(), sizeof h);
  return h;
}

// Keeps tests independent of each other although the screen size, active window and block ceiling
// they change are shared by the whole process.
class TiffReaderTest : public PlatformTest {
 protected:
  // The ceiling is read before the base SetUp runs and before the test body can lower it, so
  // TearDown has the value that was in force earlier.
  void SetUp() override {
    ceiling_ = KavGetBlockCeiling();
    PlatformTest::SetUp();
  }
  // A 640 pixel wide screen is what the enlargement expectations rest on wherever a test sets no
  // size of its own; leaving another width behind would change the factors of later tests.
  void TearDown() override {
    KavSetScreenSize(640, 480);
    KavSetActiveWindow(0);
    KavSetBlockCeiling(ceiling_);
    PlatformTest::TearDown();
  }
  // The block ceiling in bytes as it stood before the test.
  uint32_t ceiling_ = 0;

  // Writes the picture under a short name in the test's folder.
  std::string Write(const TiffPicture& picture, const std::string& name = "p.tif") {
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string.
    std::string path = (dir_.path() / name).string();
    EXPECT_TRUE(kavtest::WriteTiff(path, picture)) << name;
    return path;
  }

  // Reads a file; the boxes recorded are those of this read alone.
  BOOL Read(const std::string& path, HGLOBAL* result, const char* name = "p.tif") {
    // Without this, boxes from an earlier read in the same test would be counted with the new
    // ones.
    presenter_.clear();
    // The 7 is the owner window that the reader's own boxes must carry. The short name appears in
    // the boxes about opening and size, the full path in the format error box.
    return READTIF(7, path.c_str(), name, result);
  }

  // Reads a file that must convert, and gives the packed DIB's bytes.
  std::vector<uint8_t> Convert(const std::string& path) {
    // The bytes are copied out before the handle is freed, so callers hold a plain vector and have
    // nothing to release.
    HGLOBAL dib = 0;
    EXPECT_EQ(Read(path, &dib), 1) << path;
    std::vector<uint8_t> bytes = kavtest::BlockBytes(dib);
    EXPECT_EQ(GlobalFlags(dib) & GMEM_LOCKCOUNT, 0u) << "the DIB is handed out unlocked";
    GlobalFree(dib);
    return bytes;
  }

  // Reads a file that must be refused with message 211 and the path.
  void ExpectFormatError(const std::string& path, const std::string& what) {
    // The nonzero start value makes the later check for 0 meaningful: it passes only if the reader
    // itself cleared the result. Refusals that come earlier, for an empty path, a file that does
    // not open or one that is too large, leave the value alone and need other checks.
    HGLOBAL dib = 0x1234;
    EXPECT_EQ(Read(path, &dib), 0) << what;
    EXPECT_EQ(dib, 0) << what;
    // ASSERT, because back() on an empty list is undefined. Only the last box is compared, as
    // libtiff may have shown boxes of its own before the reader gave up.
    ASSERT_FALSE(presenter_.boxes().empty()) << what;
    const kavtest::Box& last = presenter_.boxes().back();
    EXPECT_EQ(last.text, (kFormatError + path).substr(0, 69)) << what;
    EXPECT_EQ(last.caption, "Kavrin") << what;
    EXPECT_EQ(last.owner, 7) << what;
  }
};

// ---------------------------------------------------------------------------------------------
// Enlargement.

TEST(TiffEnlargement, OnlyPicturesWithoutAnAbsoluteUnitAndCoarseResolutionsAreEnlarged) {
  using R = kav::TiffResolution;
  const float nan = std::nanf("");
  // Each resolution is a pair of "is present" and its value. The expected rule is that the unit is
  // 0 or 1, both resolutions are present, and both are below 10; one that fails is enough to keep
  // the size.
  struct Case {
    WORD unit;
    R x, y;
    bool enlarged;
  } cases[] = {
      {2, {true, 1}, {true, 1}, false},        // inch
      {3, {true, 1}, {true, 1}, false},        // centimetre
      {0, {true, 72}, {true, 72}, false},      // unit absent, ordinary resolutions
      {0, {true, 10}, {true, 10}, false},      // exactly 10 is not below 10
      {1, {true, 5}, {true, 20}, false},       // one direction fine enough
      {1, {true, 1}, {true, 1}, true},         // no absolute unit
      {0, {true, 9.99f}, {true, 0.5f}, true},  // unit absent
      {1, {false, 0}, {true, 1}, false},       // a resolution absent
      {1, {true, 1}, {false, 0}, false},
      {1, {true, nan}, {true, 1}, false},  // not a number is not below 10
  };
  for (const Case& c : cases)
    EXPECT_EQ(kav::WantsEnlargement(c.unit, c.x, c.y), c.enlarged)
        << "unit " << c.unit << " x " << c.x.value << " y " << c.y.value;
}

// The expected factors follow from q = screen / (4 * width), rounded down. A q of 0 keeps the size
// (factor 1), an odd q goes up to the next even number, and at one bit the result goes up to a
// multiple of 8, so that one source pixel fills whole bytes. For screen 640 and width 30, q is 640
// / 120 = 5, made 6, which at one bit becomes 8. Width 0 must give 1 and not divide by zero.
TEST(TiffEnlargement, FactorIsEvenAndAMultipleOfEightAtOneBit) {
  struct Case {
    WORD screen;
    DWORD width;
    WORD bits;
    DWORD factor;
  } cases[] = {
      {640, 100, 8, 2},
      {640, 100, 1, 8},
      {640, 50, 8, 4},
      {640, 50, 1, 8},
      {640, 10, 8, 16},
      {640, 10, 4, 16},
      {640, 10, 24, 16},
      {640, 10, 1, 16},
      {640, 30, 1, 8},  // q 5, made 6, then 8
      {640, 20, 1, 8},  // q 8 kept
      {640, 30, 8, 6},
      {640, 160, 8, 2},  // q 1 made 2
      {640, 161, 8, 1},
      {640, 161, 1, 1},  // q 0: size kept
      {640, 0, 8, 1},
      {0, 10, 8, 1},
      {65535, 1, 1, 16384},
      {65535, 1, 8, 16384},
      {1024, 0xFFFFFFFFu, 8, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kav::EnlargementFactor(c.screen, c.width, c.bits), c.factor)
        << "screen " << c.screen << " width " << c.width << " bits " << c.bits;
}

// ---------------------------------------------------------------------------------------------
// Row builders.

TEST(TiffRows, PlainAndEnlargedRowsHoldTheExpectedBytes) {
  // Row lengths are multiples of 4, as DIB rows demand. In "4-bit by 4, odd width", 3 pixels
  // become 12, which take 6 bytes plus 2 of padding; the low half of the second scan byte lies
  // beyond the third pixel and is not used. In "24-bit by 2, short scanline" the second pixel has
  // red 4 and green 5 but no blue byte, so it is written as 0, 5, 4 twice.
  struct Case {
    const char* what;
    WORD bits;
    DWORD width;
    DWORD factor;  // 1: a plain row
    std::vector<uint8_t> scan;
    std::vector<uint8_t> row;  // its length is the row size
  } cases[] = {
      {"8-bit plain", 8, 3, 1, Row({1, 2, 3, 0, 0, 0}), Row({1, 2, 3, 0})},
      {"1-bit plain, 33 wide", 1, 33, 1, Row({0xF0, 1, 2, 3, 0x80, 0, 0, 0}),
       Row({0xF0, 1, 2, 3, 0x80, 0, 0, 0})},
      {"24-bit plain: red 10, green 20, blue 30", 24, 1, 1, Row({10, 20, 30, 0, 0, 0}), Row({30, 20, 10, 0})},
      {"24-bit plain, two pixels", 24, 2, 1, Row({1, 2, 3, 4, 5, 6, 0, 0, 0}), Row({3, 2, 1, 6, 5, 4, 0, 0})},
      {"8-bit by 4", 8, 2, 4, Row({7, 9, 0, 0, 0}), Row({7, 7, 7, 7, 9, 9, 9, 9})},
      {"8-bit by 2 with padding", 8, 3, 2, Row({7, 9, 5, 0, 0, 0}), Row({7, 7, 9, 9, 5, 5, 0, 0})},
      {"4-bit by 2", 4, 2, 2, Row({0x3A, 0, 0, 0}), Row({0x33, 0xAA, 0, 0})},
      {"4-bit by 4, odd width", 4, 3, 4, Row({0x3A, 0xF0, 0, 0, 0}),
       Row({0x33, 0x33, 0xAA, 0xAA, 0xFF, 0xFF, 0, 0})},
      {"1-bit by 8", 1, 8, 8, Row({0x81, 0, 0, 0}), Row({0xFF, 0, 0, 0, 0, 0, 0, 0xFF})},
      {"1-bit by 16, 3 wide", 1, 3, 16, Row({0xA0, 0, 0, 0}), Row({0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0})},
      {"24-bit by 2", 24, 1, 2, Row({10, 20, 30, 0, 0, 0}), Row({30, 20, 10, 30, 20, 10, 0, 0})},
      // Bytes beyond the scanline count as 0.
      {"24-bit plain, short scanline", 24, 2, 1, Row({1, 2, 3, 4}), Row({3, 2, 1, 0, 0, 4, 0, 0})},
      {"24-bit plain, empty scanline", 24, 1, 1, Row({}), Row({0, 0, 0, 0})},
      {"8-bit plain, short scanline", 8, 6, 1, Row({1, 2}), Row({1, 2, 0, 0, 0, 0, 0, 0})},
      {"8-bit by 2, short scanline", 8, 3, 2, Row({5}), Row({5, 5, 0, 0, 0, 0, 0, 0})},
      {"24-bit by 2, short scanline", 24, 2, 2, Row({1, 2, 3, 4, 5}),
       Row({3, 2, 1, 3, 2, 1, 0, 5, 4, 0, 5, 4})},
      {"1-bit by 8, short scanline", 1, 16, 8, Row({0xFF}),
       Row({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> row(c.row.size(), 0xEE);  // every byte must be written
    const auto row_size = static_cast<DWORD>(row.size());
    const auto scan_size = static_cast<DWORD>(c.scan.size());
    if (c.factor == 1)
      kav::BuildPlainRow(row.data(), row_size, c.scan.data(), scan_size, c.width, c.bits);
    else
      kav::BuildEnlargedRow(row.data(), row_size, c.scan.data(), scan_size, c.width, c.bits, c.factor);
    EXPECT_EQ(row, c.row) << c.what;
  }
}

// The builders store whole words and vectors that reach past the pixel they are at; none may
// reach past the row, whose neighbours in the DIB are rows already built. Every layout at many
// widths, with whole and cut scanlines, against the plain definition: pixel x of the row is
// pixel x / factor of the scanline, bytes beyond the scanline count as 0, the padding is 0.
TEST(TiffRows, RowsOfEveryWidthMatchTheScanlinePixelForPixelAndStayWithinTheRow) {
  // Bytes kept on both sides of the row under test; a write outside the row shows up as a changed
  // guard byte.
  constexpr size_t kGuard = 64;
  // The reference model reads one pixel at a time, with the leftmost pixel in the highest bits. At
  // one bit, x = 9 is in byte 1 and is shifted down by 7 - 1 = 6; at four bits an even x is the
  // high half of its byte. A 24-bit pixel is returned with red in bits 16 to 23 and blue in the
  // low byte.
  auto source_pixel = [](const std::vector<uint8_t>& scan, WORD bits, uint64_t x) -> uint32_t {
    auto at = [&](uint64_t i) -> uint32_t { return i < scan.size() ? scan[i] : 0; };
    switch (bits) {
      case 1:
        return (at(x / 8) >> (7 - x % 8)) & 1;
      case 4:
        return (at(x / 2) >> (x % 2 ? 0 : 4)) & 0xF;
      case 8:
        return at(x);
      default:
        return at(3 * x) << 16 | at(3 * x + 1) << 8 | at(3 * x + 2);  // red, green, blue
    }
  };
  // The fixed start makes the pseudo-random bytes the same in each run, so a failure can be
  // repeated. They are taken from bit 16 up because the low bits of this kind of generator repeat
  // after short periods.
  uint32_t seed = 12345;
  for (WORD bits : std::initializer_list<WORD>{1, 4, 8, 24}) {
    for (DWORD factor : {1, 2, 4, 6, 8, 16, 24, 40}) {
      // At one bit an enlarged row is only defined for factors that are multiples of 8, so 2, 4
      // and 6 are left out; 1 stays in as the plain row.
      if (bits == 1 && factor % 8 != 0 && factor != 1) continue;
      for (DWORD width = 1; width <= 70; ++width) {
        // Bytes of a whole packed scanline, rounded up: 33 pixels of one bit need (33 + 7) / 8 =
        // 5.
        const DWORD full = (width * bits + 7) / 8;
        for (DWORD cut : {0u, 1u, 2u, 4u}) {
          // A larger cut would wrap the unsigned length below zero. A cut equal to the length is
          // kept and gives the empty scanline.
          if (cut > full) continue;
          std::vector<uint8_t> scan(full - cut);
          for (uint8_t& b : scan) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
          // Bits rounded up to whole 32-bit words: a 24-bit picture 1 wide enlarged by 2 has 48
          // bits, (48 + 31) / 32 = 2 words, so 8 bytes.
          const DWORD row_size = (width * factor * bits + 31) / 32 * 4;
          std::vector<uint8_t> expected(row_size, 0);
          // A plain row of 1 or 4 bits keeps the scanline's bytes, the bits after its last pixel too.
          if (factor == 1 && bits != 24) std::copy(scan.begin(), scan.end(), expected.begin());
          // Zero for plain rows of 1, 4 and 8 bits, since the copy above has already filled their
          // expected bytes; modelling them too would OR pixels over them.
          const uint64_t modelled = factor != 1 || bits == 24 ? uint64_t{width} * factor : 0;
          for (uint64_t x = 0; x < modelled; ++x) {
            const uint32_t v = source_pixel(scan, bits, x / factor);
            if (bits == 24) {
              // The low byte of the model's value is blue, and a DIB stores blue first.
              expected[3 * x] = static_cast<uint8_t>(v);
              expected[3 * x + 1] = static_cast<uint8_t>(v >> 8);
              expected[3 * x + 2] = static_cast<uint8_t>(v >> 16);
            } else {
              const uint64_t bit = x * bits;
              // Moves the pixel to its place counted from the top of the byte: at four bits, x = 3
              // starts at bit 12, so it goes to byte 1 with shift 8 - 4 - 4 = 0. The depths 1, 4
              // and 8 divide 8, so a pixel does not straddle two bytes and one OR is enough.
              expected[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
            }
          }
          // The row itself also starts as 0xEE, so a byte or padding the builder fails to write
          // differs from the expected data unless 0xEE was wanted there.
          std::vector<uint8_t> row(kGuard + row_size + kGuard, 0xEE);
          BYTE* at = row.data() + kGuard;
          const auto scan_size = static_cast<DWORD>(scan.size());
          // Exactly the scanline's bytes, so that the sanitizer sees a read past them; one byte for
          // an empty one, whose pointer is never null.
          std::vector<uint8_t> held(std::max<size_t>(scan.size(), 1), 0);
          std::copy(scan.begin(), scan.end(), held.begin());
          if (factor == 1)
            kav::BuildPlainRow(at, row_size, held.data(), scan_size, width, bits);
          else
            kav::BuildEnlargedRow(at, row_size, held.data(), scan_size, width, bits, factor);
          const std::string what = std::to_string(bits) + "-bit, " + std::to_string(width) + " wide, by " +
                                   std::to_string(factor) + ", scanline short by " + std::to_string(cut);
          // ASSERT stops at the first wrong combination; with thousands of them, one broken
          // builder would otherwise flood the log.
          ASSERT_EQ(std::vector<uint8_t>(at, at + row_size), expected) << what;
          ASSERT_EQ(std::count(row.begin(), row.begin() + kGuard, 0xEE), kGuard) << what;
          // The rear guard is counted from the end of the row, not of the pixels, so writing the
          // padding is allowed and one byte more is not.
          ASSERT_EQ(std::count(at + row_size, row.data() + row.size(), 0xEE), kGuard) << what;
        }
      }
    }
  }
}

// libtiff's RGBA rows the same way: every pixel's bytes, each factor times, and not a byte more
// (the padding is the zero-filled block's).
TEST(TiffRows, RgbaRowsOfEveryWidthHoldEachPixelFactorTimesAndNothingMore) {
  constexpr size_t kGuard = 64;
  uint32_t seed = 777;
  for (bool alpha : {false, true}) {
    // The odd factor 3 is included because the builder repeats whole pixels here and has no byte
    // boundary to respect.
    for (DWORD factor : {1, 2, 3, 4, 6, 8, 16}) {
      for (DWORD width = 1; width <= 40; ++width) {
        std::vector<uint8_t> raster(size_t{width} * 4);
        for (uint8_t& b : raster) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        // This is the length of the pixels alone, without padding: 5 pixels by 3 without alpha are
        // 45 bytes, although the DIB row would be 48. The guard therefore starts inside what would
        // be padding, and the builder must leave it alone.
        const size_t pixel = alpha ? 4 : 3, bytes = size_t{width} * factor * pixel;
        std::vector<uint8_t> expected;
        for (DWORD x = 0; x < width * factor; ++x) {
          // The raster holds red, green, blue, alpha in byte order; the expected row swaps red and
          // blue and leaves alpha last when it is kept.
          const uint8_t* in = &raster[size_t{x / factor} * 4];
          expected.insert(expected.end(), {in[2], in[1], in[0]});
          if (alpha) expected.push_back(in[3]);
        }
        std::vector<uint8_t> row(kGuard + bytes + kGuard, 0xEE);
        BYTE* at = row.data() + kGuard;
        kav::BuildRgbaRow(at, raster.data(), width, factor, alpha);
        const std::string what = std::string(alpha ? "alpha, " : "") + std::to_string(width) + " wide, by " +
                                 std::to_string(factor);
        ASSERT_EQ(std::vector<uint8_t>(at, at + bytes), expected) << what;
        ASSERT_EQ(std::count(row.begin(), row.begin() + kGuard, 0xEE), kGuard) << what;
        ASSERT_EQ(std::count(at + bytes, row.data() + row.size(), 0xEE), kGuard) << what;
      }
    }
  }
}

// The kept samples are packed together from the front and the rest of the buffer is cleared, so
// its length stays the same. At four bits, 1F 2F 3F keeps the high halves 1, 2, 3 and becomes 12
// 30 00. At one bit, the pairs 10 00 10 11 10 keep their first bits 1 0 1 1 1, giving 10111000.
TEST(TiffRows, ExtraSamplesAreDroppedInPlace) {
  struct Case {
    const char* what;
    DWORD width;
    WORD bits, samples, kept;
    std::vector<uint8_t> scan, reduced;
  } cases[] = {
      {"RGBA to RGB", 2, 8, 4, 3, Row({1, 2, 3, 9, 4, 5, 6, 9, 0, 0, 0}),
       Row({1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0})},
      {"grey and alpha to grey", 3, 8, 2, 1, Row({10, 255, 20, 128, 30, 0}), Row({10, 20, 30, 0, 0, 0})},
      {"RGB and two extras", 1, 8, 5, 3, Row({1, 2, 3, 4, 5}), Row({1, 2, 3, 0, 0})},
      {"4-bit grey and alpha", 3, 4, 2, 1, Row({0x1F, 0x2F, 0x3F, 0}), Row({0x12, 0x30, 0, 0})},
      {"1-bit grey and alpha", 5, 1, 2, 1, Row({0b10'00'10'11, 0b10'00'00'00}), Row({0b10111000, 0})},
      {"one sample: unchanged", 2, 8, 1, 1, Row({1, 2}), Row({1, 2})},
  };
  for (const Case& c : cases) {
    // A copy, because the call rewrites the buffer it is given and the case is const.
    std::vector<uint8_t> scan = c.scan;
    kav::KeepLeadingSamples(scan.data(), static_cast<DWORD>(scan.size()), c.width, c.bits, c.samples, c.kept);
    EXPECT_EQ(scan, c.reduced) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// libtiff's messages.

void CallHandler(bool error, const char* module, const char* format, ...) {
  // The handlers take a va_list, which has to come from a variadic function; this one stands in
  // for libtiff's own call.
  va_list arguments;
  va_start(arguments, format);
  if (error)
    kav::TiffErrorHandler(module, format, arguments);
  else
    kav::TiffWarningHandler(module, format, arguments);
  va_end(arguments);
}

// Errors and warnings must look the same to the user, hence the loop over both handlers with
// identical expectations. The number 34016 is printed once in decimal and once in hexadecimal as
// 84e0, which shows that both arguments are consumed in turn.
TEST_F(TiffReaderTest, LibtiffMessagesAreBoxesOwnedByTheActiveWindowWithTheModuleAsCaption) {
  KavSetActiveWindow(99);
  // Longer than the 99 characters a box may show, so the cut is seen.
  const std::string long_text(150, 'x');
  for (bool error : {true, false}) {
    presenter_.clear();
    CallHandler(error, "TIFFReadDirectory", "Unknown field with tag %d (0x%x) encountered", 34016, 34016);
    CallHandler(error, "f.tif", "%s", long_text.c_str());
    ASSERT_EQ(presenter_.boxes().size(), 2u);
    const kavtest::Box& first = presenter_.boxes()[0];
    EXPECT_EQ(first.text, "Unknown field with tag 34016 (0x84e0) encountered");
    EXPECT_EQ(first.caption, "TIFFReadDirectory");
    EXPECT_EQ(first.owner, 99);
    EXPECT_EQ(first.style, MB_OK);
    EXPECT_EQ(presenter_.boxes()[1].text, std::string(99, 'x')) << "cut after 99 characters";
    EXPECT_EQ(presenter_.boxes()[1].caption, "f.tif");
  }
  // Once installed, libtiff's own reports come through them.
  kav::InstallTiffHandlers();
  presenter_.clear();
  // These two go through libtiff's global entry points rather than CallHandler, so they reach the
  // presenter only if the installation took effect.
  TIFFError("TIFFOpen", "%s: Cannot open", "nowhere.tif");
  TIFFWarning("TIFFFetchNormalTag", "ASCII value for tag \"%s\" does not end in null byte", "Software");
  ASSERT_EQ(presenter_.boxes().size(), 2u);
  EXPECT_EQ(presenter_.boxes()[0].text, "nowhere.tif: Cannot open");
  EXPECT_EQ(presenter_.boxes()[0].caption, "TIFFOpen");
  EXPECT_EQ(presenter_.boxes()[1].caption, "TIFFFetchNormalTag");
}

// A message equal to the one before it (module text, format, arguments) shows its text again
// without formatting it. Each box below must still be the text formatting would give: a
// remembered argument read as the wrong size, a string or a format compared by its pointer
// instead of its characters, or a format whose text follows more than its arguments, would show
// the last text where another belongs.
TEST_F(TiffReaderTest, EachMessageShowsItsOwnTextWhenItFollowsAnEqualOrAnAlmostEqualOne) {
  // Kept as copied strings, since some of the buffers passed to say are overwritten afterwards and
  // pointers would then show the later contents.
  std::vector<std::pair<std::string, std::string>> expected;  // caption, text
  // Formats the message independently into 100 bytes, which gives the same cut at 99 characters as
  // the handler, and then sends the identical arguments through the error handler.
  auto say = [&](const char* module, const char* format, auto... arguments) {
    char text[100];
    std::snprintf(text, sizeof text, format, arguments...);
    expected.emplace_back(module, text);
    CallHandler(true, module, format, arguments...);
  };
  // Mixes a 64-bit and a 32-bit argument; reading the first at the wrong width would also misplace
  // or miscompare the second.
  const char* strip = "Invalid strip byte count %" PRIu64 ", strip %u";
  say("TIFFFillStrip", strip, uint64_t{0}, 5u);
  say("TIFFFillStrip", strip, uint64_t{0}, 5u);
  say("TIFFFillStrip", strip, uint64_t{0}, 6u);
  // This value, the 0 before it and the one after it all have zero low 32 bits. A comparison that
  // looked at only 32 bits would take the three messages for the same one.
  say("TIFFFillStrip", strip, uint64_t{1} << 32, 6u);
  say("TIFFFillStrip", strip, uint64_t{2} << 32, 6u);
  // Only the module changes, so the text is the same as before but the caption has to be the new
  // one.
  say("cut.tif", strip, uint64_t{2} << 32, 6u);
  char name[16] = "first";  // the same buffer holding another string
  say("TIFFOpen", "%s: Cannot open", name);
  // The pointer stays the same while the characters change, so a message remembered by address
  // would show "first" again.
  std::strcpy(name, "second");
  say("TIFFOpen", "%s: Cannot open", name);
  char format[32] = "row %u of %u";  // the same buffer holding another format
  say("TIFFReadScanline", format, 1u, 2u);
  // Same address and same arguments, but another format text; the format too must be compared by
  // its characters.
  std::strcpy(format, "strip %u of %u");
  say("TIFFReadScanline", format, 1u, 2u);
  // A star takes its width from an argument of its own, and %% takes none, so a reader of the
  // argument list has to count five values here. The next two calls change just the width and then
  // just the character.
  say("TIFFReadScanline", "%*d|%-*d|%%|%c", 5, 42, 3, 7, 'q');
  say("TIFFReadScanline", "%*d|%-*d|%%|%c", 6, 42, 3, 7, 'q');
  say("TIFFReadScanline", "%*d|%-*d|%%|%c", 6, 42, 3, 7, 'r');
  // A floating-point argument travels differently from the integer beside it. The second call
  // changes only the double, the third repeats the second exactly.
  say("TIFFFetchNormalTag", "Resolution %g, size %zu", 1.5, size_t{9});
  say("TIFFFetchNormalTag", "Resolution %g, size %zu", 2.5, size_t{9});
  say("TIFFFetchNormalTag", "Resolution %g, size %zu", 2.5, size_t{9});
  // The next call differs only in the long long in the middle, from -2 to -3.
  say("TIFFFetchNormalTag", "%ld and %lld and %lx", -1L, -2LL, 0xABCDEF0123L);
  say("TIFFFetchNormalTag", "%ld and %lld and %lx", -1L, -3LL, 0xABCDEF0123L);
  // Far longer than the box text; two equal messages of this length must still both show the same
  // 99 characters.
  const std::string long_text(600, 'y');
  say("f.tif", "%s", long_text.c_str());
  say("f.tif", "%s", long_text.c_str());
  // The precision stops reading after three characters, so this and the next message both show
  // "abc" although the strings differ later. Reading further than the precision allows is not
  // permitted by the format either, since such a string need not be terminated.
  say("f.tif", "%.3s", "abcdef");
  say("f.tif", "%.3s", "abcxyz");
  // Equal to the very first message but not to the one just before it, so it must be shown with
  // its own text and not the last one's.
  say("TIFFFillStrip", strip, uint64_t{0}, 5u);
  // Equal sizes are required before the loop, which indexes both lists with the same i.
  ASSERT_EQ(presenter_.boxes().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(presenter_.boxes()[i].caption, expected[i].first) << "box " << i;
    EXPECT_EQ(presenter_.boxes()[i].text, expected[i].second) << "box " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// The reader's frame: path, opening, the size ceiling, files that are not TIFF files.

TEST_F(TiffReaderTest, EmptyPathAndMissingFileLeaveTheResultAlone) {
  // An empty path ends the read silently; a missing file shows a box with the short name rather
  // than the path. In both cases the result variable is not touched.
  HGLOBAL dib = 0x1234;
  EXPECT_EQ(Read("", &dib), 0);
  EXPECT_TRUE(presenter_.boxes().empty());
  EXPECT_EQ(dib, 0x1234);

  EXPECT_EQ(Read((dir_.path() / "absent.tif").string(), &dib, "absent.tif"), 0);
  EXPECT_EQ(presenter_.texts(), std::vector<std::string>{"Cannot open file \nabsent.tif"});
  EXPECT_EQ(dib, 0x1234);
}

// The limit is exclusive: 7,999,999 bytes are read and 8,000,000 are refused.
TEST_F(TiffReaderTest, FilesOfEightMillionBytesOrMoreAreTooLarge) {
  TiffPicture picture;
  picture.width = 4;
  picture.length = 2;
  picture.rows = Row({1, 2, 3, 4, 5, 6, 7, 8});
  const std::string path = Write(picture);
  for (uintmax_t size : {uintmax_t{7999999}, uintmax_t{8000000}, uintmax_t{8000001}}) {
    std::filesystem::resize_file(path, size);  // libtiff ignores what follows the picture
    HGLOBAL dib = 0x1234;
    BOOL got = Read(path, &dib);
    if (size < 8000000) {
      EXPECT_EQ(got, 1);
      EXPECT_TRUE(presenter_.boxes().empty());
      // Only the accepted size yields a handle, so only this branch has something to free.
      GlobalFree(dib);
    } else {
      EXPECT_EQ(got, 0) << size;
      EXPECT_EQ(presenter_.texts(), std::vector<std::string>{"File is too large - \np.tif"}) << size;
      EXPECT_EQ(dib, 0x1234) << size;
    }
  }
}

TEST_F(TiffReaderTest, AFileLibtiffRefusesShowsOnlyLibtiffsBoxes) {
  // The inputs stop at successive stages of opening. The first two have no valid signature, the
  // third ends before the directory offset, the fourth points to byte 256 of an 8-byte file, and
  // the last points to byte 8 but holds one byte of the two-byte entry count.
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"text", Row({'h', 'e', 'l', 'l', 'o', '\n'})},
      {"empty", {}},
      {"header only", Row({'I', 'I', 42, 0})},
      {"directory beyond the end", Row({'I', 'I', 42, 0, 0, 1, 0, 0})},
      {"big-endian, directory count cut", Row({'M', 'M', 0, 42, 0, 0, 0, 8, 0})},
  };
  for (const auto& [what, bytes] : files) {
    const std::string path = dir_.Write("bad.tif", bytes);
    HGLOBAL dib = 0x1234;
    EXPECT_EQ(Read(path, &dib), 0) << what;
    // Unlike a refusal for size, a refusal by libtiff comes after the reader has cleared the
    // result.
    EXPECT_EQ(dib, 0) << what;
    EXPECT_FALSE(presenter_.boxes().empty()) << what;
    for (const kavtest::Box& box : presenter_.boxes()) {
      EXPECT_EQ(box.text.find("image format error"), std::string::npos) << what;
      EXPECT_EQ(box.style, MB_OK) << what;
      // No window is active in this test, hence 0; the owner 7 given to READTIF must not appear on
      // libtiff's boxes.
      EXPECT_EQ(box.owner, 0) << what << ": the active window owns libtiff's boxes";
    }
    // Compared with the count taken before the test, so objects that existed already do not
    // matter.
    EXPECT_EQ(KavLiveObjects(KAV_LIVE_FILE), before_.count[KAV_LIVE_FILE]) << what << ": the file is closed";
  }
}

// ---------------------------------------------------------------------------------------------
// Headers and colour tables.

TEST_F(TiffReaderTest, HeadersAndColourTablesFollowThePhotometricInterpretation) {
  // Grey tables run evenly from 0 to 255: with 16 entries the step is 17, hence 0x11, 0x22 and so
  // on, and with 256 entries it is 1. White-is-zero tables run the other way. A separated picture
  // with one sample gets a full table of zeros, and 24-bit pictures have no table.
  struct Case {
    const char* what;
    uint16_t photometric, bits, samples;
    WORD dib_bits;
    std::vector<uint32_t> table;  // expected entries as 0x00RRGGBB; entries past these are not checked
    DWORD colors;
  } cases[] = {
      {"white is zero, 1 bit", 0, 1, 1, 1, {0xFFFFFF, 0x000000}, 2},
      {"black is zero, 1 bit", 1, 1, 1, 1, {0x000000, 0xFFFFFF}, 2},
      {"black is zero, 4 bits",
       1,
       4,
       1,
       4,
       {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777, 0x888888, 0x999999,
        0xAAAAAA, 0xBBBBBB, 0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0xFFFFFF},
       16},
      {"white is zero, 4 bits", 0, 4, 1, 4, {0xFFFFFF, 0xEEEEEE, 0xDDDDDD}, 16},
      {"black is zero, 8 bits", 1, 8, 1, 8, {0x000000, 0x010101, 0x020202}, 256},
      {"white is zero, 8 bits", 0, 8, 1, 8, {0xFFFFFF, 0xFEFEFE}, 256},
      {"separated, 8 bits: all zero", 5, 8, 1, 8, std::vector<uint32_t>(256, 0), 256},
      {"RGB, 8 bits", 2, 8, 3, 24, {}, 0},
      {"black is zero, 24 bits", 1, 24, 1, 24, {}, 0},
  };
  for (const Case& c : cases) {
    TiffPicture picture;
    picture.width = 5;
    picture.length = 3;
    picture.photometric = c.photometric;
    picture.bits_per_sample = c.bits;
    picture.samples_per_pixel = c.samples;
    const std::vector<uint8_t> dib = Convert(Write(picture));
    const BITMAPINFOHEADER h = HeaderOf(dib);
    // For a width of 5, a 4-bit row has 20 bits and takes one word, 4 bytes; a 24-bit row has 120
    // bits and takes four words, 16 bytes.
    const DWORD row = ((5u * c.dib_bits + 31) / 32) * 4;
    EXPECT_EQ(h.biSize, 40u) << c.what;
    EXPECT_EQ(h.biWidth, 5) << c.what;
    EXPECT_EQ(h.biHeight, 3) << c.what;
    EXPECT_EQ(h.biPlanes, 1) << c.what;
    EXPECT_EQ(h.biBitCount, c.dib_bits) << c.what;
    EXPECT_EQ(h.biCompression, 0u) << c.what;
    EXPECT_EQ(h.biSizeImage, row * 3) << c.what;
    EXPECT_EQ(h.biXPelsPerMeter, 0) << c.what;
    EXPECT_EQ(h.biYPelsPerMeter, 0) << c.what;
    EXPECT_EQ(h.biClrUsed, c.colors) << c.what;
    EXPECT_EQ(h.biClrImportant, c.colors) << c.what;
    // Header, table and rows follow each other without gaps: at 8 bits that is 40 + 1024 + 3 * 8 =
    // 1088 bytes.
    ASSERT_EQ(dib.size(), 40 + 4 * c.colors + row * 3) << c.what;
    for (size_t i = 0; i < c.table.size(); ++i) {
      // An entry is stored as blue, green, red and a reserved byte, so the bytes are put together
      // in reverse to match the 0x00RRGGBB values of the cases.
      const uint8_t* e = dib.data() + 40 + 4 * i;
      EXPECT_EQ(uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0], c.table[i]) << c.what << " entry " << i;
    }
    for (DWORD i = 0; i < c.colors; ++i) EXPECT_EQ(dib[40 + 4 * i + 3], 0) << c.what << " reserved " << i;
  }
}

TEST_F(TiffReaderTest, PaletteEntriesAreTheHighBytesOfTheColourMap) {
  TiffPicture picture;
  picture.width = 2;
  picture.length = 1;
  picture.photometric = PHOTOMETRIC_PALETTE;
  picture.bits_per_sample = 4;
  picture.red.assign(16, 0);
  picture.green.assign(16, 0);
  picture.blue.assign(16, 0);
  // The high and low bytes of these values differ, so taking the wrong half is visible: 0x1234
  // must give 0x12, and 0x00FF must give 0, not 255.
  picture.red[0] = 0xFF00;
  picture.green[0] = 0x1234;
  picture.blue[0] = 0x00FF;
  picture.red[15] = 0x00FF;
  picture.green[15] = 0xFFFF;
  picture.blue[15] = 0x8000;
  // One byte holds both pixels: index 0 in the high half, index 15 in the low half.
  picture.rows = Row({0x0F});
  const std::vector<uint8_t> dib = Convert(Write(picture));
  // Sixteen entries of 4 bytes, then one row of a single byte padded to 4. Entry 15 starts at 40 +
  // 15 * 4 = 100 and the pixels at 104.
  ASSERT_EQ(dib.size(), 40u + 64 + 4);
  EXPECT_EQ(Row({dib[40], dib[41], dib[42], dib[43]}), Row({0x00, 0x12, 0xFF, 0}));  // blue, green, red
  EXPECT_EQ(Row({dib[100], dib[101], dib[102], dib[103]}), Row({0x80, 0xFF, 0x00, 0}));
  EXPECT_EQ(dib[104], 0x0F);
}

// ---------------------------------------------------------------------------------------------
// Rows and groups in whole pictures.

TEST_F(TiffReaderTest, TheFirstRowOfTheFileIsTheTopOfThePicture) {
  // 8-bit, 4 x 3, enlarged by 40 at screen width 640: the first stored row is white.
  TiffPicture picture;
  picture.width = 4;
  picture.length = 3;
  // The unit without absolute size and resolutions of 1 are what turn enlargement on; the factor
  // is 640 / (4 * 4) = 40, giving 160 x 120.
  picture.resolution_unit = RESUNIT_NONE;
  picture.x_resolution = 1;
  picture.y_resolution = 1;
  picture.rows = Row({255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0});
  const std::vector<uint8_t> dib = Convert(Write(picture));
  const BITMAPINFOHEADER h = HeaderOf(dib);
  ASSERT_EQ(h.biWidth, 160);
  ASSERT_EQ(h.biHeight, 120);
  // The 8-bit pixels start after the 40-byte header and 256 table entries of 4 bytes.
  const size_t bits = 40 + 1024;
  ASSERT_EQ(dib.size(), bits + 160 * 120);
  for (int y = 0; y < 120; ++y) {
    // DIB rows are stored from the bottom up, so the file's first row, enlarged to 40 rows,
    // occupies rows 80 to 119 of the bits.
    const uint8_t want = y >= 80 ? 255 : 0;  // the last 40 rows of the bits
    for (int x = 0; x < 160; ++x)
      ASSERT_EQ(dib[bits + static_cast<size_t>(y) * 160 + static_cast<size_t>(x)], want) << x << "," << y;
  }
}

// The factors at screen width 640 are 2, 8, 4 and 8. The third comes from 640 / 200 = 3, made
// even; the fourth from 640 / 120 = 5, made 6 and then 8 for one bit.
TEST_F(TiffReaderTest, EnlargedPicturesAreWholeGroupsOfEqualRows) {
  struct Case {
    uint16_t bits;
    uint32_t width, length;
    LONG dib_width, dib_height;
  } cases[] = {
      {8, 100, 50, 200, 100},
      {1, 100, 50, 800, 400},
      {4, 50, 3, 200, 12},
      {1, 30, 2, 240, 16},
  };
  for (const Case& c : cases) {
    TiffPicture picture;
    picture.width = c.width;
    picture.length = c.length;
    picture.bits_per_sample = c.bits;
    picture.resolution_unit = RESUNIT_NONE;
    picture.x_resolution = 1;
    picture.y_resolution = 1;
    // The extra byte per row covers rows that end inside a byte: 30 pixels of one bit need 4 bytes
    // a row, 8 for two rows, while 30 * 2 / 8 alone would give 7.
    for (uint32_t i = 0; i < c.width * c.length * c.bits / 8 + c.length; ++i)
      picture.rows.push_back(static_cast<uint8_t>(i * 37 + 11));
    const std::string path = Write(picture);
    HGLOBAL dib = 0;
    ASSERT_EQ(Read(path, &dib), 1);
    const kavtest::RgbImage got = kavtest::DibPixels(dib);
    GlobalFree(dib);
    ASSERT_EQ(got.error, "");
    // The comparison picture is read at its original size, so each enlarged pixel is checked
    // against the source pixel found by dividing both coordinates by the factor.
    const kavtest::RgbImage want = kavtest::ReadTiffAsRgb(path);
    ASSERT_EQ(want.error, "");
    ASSERT_EQ(got.width, c.dib_width) << c.bits;
    ASSERT_EQ(got.height, c.dib_height) << c.bits;
    // Taken from the widths, but used for the rows as well, so width and height must have grown by
    // the same factor.
    const int f = c.dib_width / static_cast<LONG>(c.width);
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x)
        ASSERT_EQ(std::memcmp(got.at(x, y), want.at(x / f, y / f), 3), 0)
            << c.bits << " bits at " << x << "," << y;
  }
}

TEST_F(TiffReaderTest, RgbPixelsAreStoredBlueGreenRed) {
  TiffPicture picture;
  picture.width = 2;
  picture.length = 2;
  picture.photometric = PHOTOMETRIC_RGB;
  picture.samples_per_pixel = 3;
  picture.rows = Row({10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  const std::vector<uint8_t> dib = Convert(Write(picture));
  ASSERT_EQ(dib.size(), 40u + 2 * 8);
  // The bottom row first; each row padded to 8 bytes with zeros.
  EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40, dib.end()),
            Row({6, 5, 4, 9, 8, 7, 0, 0, 30, 20, 10, 3, 2, 1, 0, 0}));
}

TEST_F(TiffReaderTest, ExtraSamplesAreDroppedAndOtherLayoutsRefused) {
  // Contiguous RGB with alpha: the first three samples of each pixel.
  TiffPicture rgba;
  // One row of two pixels, with alpha values 40 and 80 that must not show up in the result.
  rgba.width = 2;
  rgba.length = 1;
  rgba.photometric = PHOTOMETRIC_RGB;
  rgba.samples_per_pixel = 4;
  rgba.extra_samples = EXTRASAMPLE_UNASSALPHA;
  rgba.rows = Row({10, 20, 30, 40, 50, 60, 70, 80});
  std::vector<uint8_t> dib = Convert(Write(rgba, "rgba.tif"));
  EXPECT_EQ(HeaderOf(dib).biBitCount, 24);
  EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40, dib.end()), Row({30, 20, 10, 70, 60, 50, 0, 0}));

  // Contiguous grey with alpha: the first sample.
  TiffPicture grey = rgba;
  // The copy keeps the single row and the alpha marking of the first picture; only the fields set
  // here change.
  grey.photometric = PHOTOMETRIC_MINISBLACK;
  grey.samples_per_pixel = 2;
  grey.width = 3;
  grey.rows = Row({10, 255, 20, 0, 30, 128});
  dib = Convert(Write(grey, "ga.tif"));
  EXPECT_EQ(HeaderOf(dib).biBitCount, 8);
  EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40 + 1024, dib.end()), Row({10, 20, 30, 0}));

  // Separate planes of one sample are an ordinary picture.
  TiffPicture one = grey;
  one.samples_per_pixel = 1;
  // A picture with one sample has no extra one to describe, so the marking inherited from the copy
  // has to go.
  one.extra_samples.reset();
  // With one sample a pixel there is a single plane, whose data is laid out like a contiguous
  // picture, so the reader has no reason to refuse it.
  one.planar = PLANARCONFIG_SEPARATE;
  one.rows = Row({1, 2, 3});
  dib = Convert(Write(one, "one.tif"));
  EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40 + 1024, dib.end()), Row({1, 2, 3, 0}));

  struct Refused {
    const char* what;
    uint16_t photometric, samples, planar;
  } refused[] = {
      {"RGB in separate planes", PHOTOMETRIC_RGB, 3, PLANARCONFIG_SEPARATE},
      {"grey and alpha in separate planes", PHOTOMETRIC_MINISBLACK, 2, PLANARCONFIG_SEPARATE},
      {"palette with two samples", PHOTOMETRIC_PALETTE, 2, PLANARCONFIG_CONTIG},
      {"separated with four samples", PHOTOMETRIC_SEPARATED, 4, PLANARCONFIG_CONTIG},
      {"RGB with two samples", PHOTOMETRIC_RGB, 2, PLANARCONFIG_CONTIG},
  };
  for (const Refused& r : refused) {
    TiffPicture picture;
    picture.width = 3;
    picture.length = 2;
    picture.photometric = r.photometric;
    picture.samples_per_pixel = r.samples;
    picture.planar = r.planar;
    // A palette picture needs a colour map to be written at all; 256 entries match 8 bits. The
    // refusal must come from the second sample, not from a missing map.
    if (r.photometric == PHOTOMETRIC_PALETTE) {
      picture.red.assign(256, 0);
      picture.green.assign(256, 0);
      picture.blue.assign(256, 0);
    }
    // Grey and palette pictures have one colour channel, so their second sample is an extra one
    // and is declared as such.
    if ((r.photometric == PHOTOMETRIC_MINISBLACK || r.photometric == PHOTOMETRIC_PALETTE) && r.samples == 2)
      picture.extra_samples = EXTRASAMPLE_UNSPECIFIED;
    ExpectFormatError(Write(picture, "s.tif"), r.what);
  }
}

// The RGB cases show that three samples convert only at 8 bits each; the grey ones try depths
// between and above the supported 4 and 8.
TEST_F(TiffReaderTest, BitCountsOtherThanOneFourEightAndTwentyFourAreFormatErrors) {
  struct Case {
    const char* what;
    uint16_t photometric, bits, samples;
  } cases[] = {
      {"RGB at 4 bits a sample", PHOTOMETRIC_RGB, 4, 3},  {"RGB at 16 bits a sample", PHOTOMETRIC_RGB, 16, 3},
      {"grey at 2 bits", PHOTOMETRIC_MINISBLACK, 2, 1},   {"grey at 16 bits", PHOTOMETRIC_MINISWHITE, 16, 1},
      {"grey at 12 bits", PHOTOMETRIC_MINISBLACK, 12, 1},
  };
  for (const Case& c : cases) {
    TiffPicture picture;
    picture.width = 3;
    picture.length = 2;
    picture.photometric = c.photometric;
    picture.bits_per_sample = c.bits;
    picture.samples_per_pixel = c.samples;
    ExpectFormatError(Write(picture, "b.tif"), c.what);
  }
}

// ---------------------------------------------------------------------------------------------
// Hand-made files: values libtiff will not write.

std::vector<TiffEntry> GreyEntries(uint32_t width, uint32_t length, uint32_t strip_bytes) {
  // The smallest useful directory, using the standard tag numbers: width, length, 8 bits a sample,
  // black is zero, and one strip that holds all rows and starts right at the data. Field type 3 is
  // a 16-bit value, 4 a 32-bit one. The strip's byte count is a separate argument, so it need not
  // agree with the size of the picture.
  return {{256, 4, {width}},
          {257, 4, {length}},
          {258, 3, {8}},
          {262, 3, {1}},
          {273, 4, {kavtest::kHandMadeDataOffset}},
          {278, 4, {length}},
          {279, 4, {strip_bytes}}};
}

// Works on its own copy, so the caller's list is unchanged. An absent tag is no error and returns
// the list as it was.
std::vector<TiffEntry> Without(std::vector<TiffEntry> entries, uint16_t tag) {
  std::erase_if(entries, [&](const TiffEntry& e) { return e.tag == tag; });
  return entries;
}

// Replaces rather than adds: the old entry is removed first, so a tag occurs once in the
// directory. The new entry goes to the end whatever its number.
std::vector<TiffEntry> With(std::vector<TiffEntry> entries, TiffEntry entry) {
  entries = Without(entries, entry.tag);
  entries.push_back(entry);
  return entries;
}

TEST_F(TiffReaderTest, LibtiffRefusesPicturesWithoutWidthOrHeight) {
  // GreyEntries sets the rows per strip to the length, which would make them 0 as well in the
  // second file; it is set to 1 so that only the height is at fault.
  const std::pair<const char*, std::vector<TiffEntry>> files[] = {
      {"no width", GreyEntries(0, 1, 1)},
      {"no height", With(GreyEntries(1, 0, 1), {278, 4, {1}})},
  };
  for (const auto& [what, entries] : files) {
    const std::string path = dir_.Write("zero.tif", kavtest::HandMadeTiff(Row({1}), entries));
    HGLOBAL dib = 0x1234;
    EXPECT_EQ(Read(path, &dib), 0) << what;
    EXPECT_EQ(dib, 0) << what;
    ASSERT_FALSE(presenter_.boxes().empty()) << what;
    // "Kavrin" is the caption of the reader's own boxes, so these must all have come from libtiff.
    for (const kavtest::Box& box : presenter_.boxes())
      EXPECT_NE(box.caption, "Kavrin") << what << ": " << box.text;
  }
}

TEST_F(TiffReaderTest, AbsentBitsPerSampleIsOneBit) {
  // Two rows of 8 one-bit pixels, black is zero.
  std::vector<TiffEntry> entries = Without(GreyEntries(8, 2, 2), 258);
  // With the depth left out, TIFF's default of one bit applies, so each byte is a full row of 8
  // pixels.
  const std::string path = dir_.Write("nobits.tif", kavtest::HandMadeTiff(Row({0xF0, 0x0F}), entries));
  const std::vector<uint8_t> dib = Convert(path);
  EXPECT_EQ(HeaderOf(dib).biBitCount, 1);
  ASSERT_EQ(dib.size(), 40u + 8 + 8);
  // The pixels start at 48, after the header and two table entries. The second file row, 0F, comes
  // first, and each row is padded from 1 to 4 bytes.
  EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 48, dib.end()), Row({0x0F, 0, 0, 0, 0xF0, 0, 0, 0}));
}

// libtiff reports a resolution the directory lacks as 0 when the directory holds the other one.
TEST_F(TiffReaderTest, APictureEnlargesOnlyWhenTheDirectoryHoldsBothResolutions) {
  // Tag 296 is the resolution unit, and 282 and 283 are the x and y resolutions, given as type 5:
  // a numerator and a denominator.
  const TiffEntry none{296, 3, {1}}, x_one{282, 5, {1, 1}}, y_one{283, 5, {1, 1}};
  // An explicit resolution of 0 is still present. That separates "both 0", which enlarges, from "x
  // 0 alone", which does not, so the value cannot be used to tell presence.
  const TiffEntry x_zero{282, 5, {0, 1}}, y_zero{283, 5, {0, 1}};
  std::vector<TiffEntry> many = {none, x_one, y_one};  // the two behind 70 private entries
  // The numbers 100 to 169 are below those of the resolutions, so in a directory sorted by tag a
  // search has to pass all 70 before it finds them.
  for (uint16_t tag = 100; tag < 170; ++tag) many.push_back({tag, 3, {0}});
  struct Case {
    const char* what;
    std::vector<TiffEntry> tags;
    LONG dib_width;
  } cases[] = {
      {"both", {none, x_one, y_one}, 4 * 40},
      {"both 0", {none, x_zero, y_zero}, 4 * 40},
      {"unit absent, both", {x_one, y_one}, 4 * 40},
      {"both, far into the directory", many, 4 * 40},
      {"x alone", {none, x_one}, 4},
      {"y alone", {none, y_one}, 4},
      {"unit absent, x alone", {x_one}, 4},
      {"x 0 alone", {none, x_zero}, 4},
      {"neither", {none}, 4},
  };
  for (const Case& c : cases) {
    std::vector<TiffEntry> entries = GreyEntries(4, 1, 4);
    for (const TiffEntry& tag : c.tags) entries = With(entries, tag);
    const std::string path = dir_.Write("res.tif", kavtest::HandMadeTiff(Row({1, 2, 3, 4}), entries));
    EXPECT_EQ(HeaderOf(Convert(path)).biWidth, c.dib_width) << c.what;
  }
  // Both found in the other byte order and in BigTIFF files (libtiff writes both or neither).
  for (const char* mode : {"wb", "w8", "wb8"}) {
    TiffPicture picture;
    picture.width = 4;
    // In libtiff's open modes "b" asks for big-endian and "8" for BigTIFF, whose directory entries
    // are wider; the resolutions have to be found in each of these layouts.
    picture.open_mode = mode;
    picture.resolution_unit = RESUNIT_NONE;
    picture.x_resolution = 1;
    picture.y_resolution = 1;
    EXPECT_EQ(HeaderOf(Convert(Write(picture))).biWidth, 4 * 40) << mode;
  }
}

TEST_F(TiffReaderTest, AbsentPhotometricInterpretationIsAFormatError) {
  // The depth has a default when its tag is missing, but the photometric interpretation has none,
  // so the reader cannot choose a colour table and refuses.
  const std::string path =
      dir_.Write("nophoto.tif", kavtest::HandMadeTiff(Row({1, 2, 3, 4}), Without(GreyEntries(4, 1, 4), 262)));
  ExpectFormatError(path, "no photometric interpretation");
}

TEST_F(TiffReaderTest, RgbWithOneSampleTakesZerosBeyondTheDecodedRow) {
  // The decoded row holds 4 bytes; the DIB row wants 12, of which those past the buffer count as 0.
  const std::string path = dir_.Write(
      "rgb1.tif", kavtest::HandMadeTiff(Row({1, 2, 3, 4}), With(GreyEntries(4, 1, 4), {262, 3, {2}})));
  const std::vector<uint8_t> dib = Convert(path);
  EXPECT_EQ(HeaderOf(dib).biBitCount, 24);
  // Pixel 0 takes the bytes 1, 2, 3 as red, green, blue. Pixel 1 finds only red 4 and gets 0 for
  // the other two, and pixels 2 and 3 lie wholly beyond the row.
  EXPECT_EQ(std::vector<uint8_t>(dib.begin() + 40, dib.end()), Row({3, 2, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0}));
}

// Every combination of the values that choose a layout, in small files whose strips hold arbitrary
// bytes: each is converted to a readable DIB or refused with a box, and nothing is left behind.
TEST_F(TiffReaderTest, EveryLayoutIsConvertedOrRefusedSafely) {
  std::vector<uint8_t> data(600);
  // The odd multiplier makes the bytes pass through all 256 values.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 131 + 7);
  size_t converted = 0, refused = 0;
  for (uint32_t photometric : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u})
    for (uint32_t bits : {1u, 2u, 4u, 8u, 12u, 16u, 24u})
      for (uint32_t samples : {1u, 2u, 3u, 4u})
        for (uint32_t planar : {1u, 2u})
          for (uint32_t width : {1u, 7u, 33u}) {
            // One strip claims the 600 bytes whatever the layout needs. At 24 bits, 4 samples and
            // width 33, three rows would take 1188 bytes, so some pictures run out of data while
            // others have too much.
            std::vector<TiffEntry> entries = {{256, 4, {width}},
                                              {257, 4, {3}},
                                              {258, 3, std::vector<uint32_t>(samples, bits)},
                                              {262, 3, {photometric}},
                                              {273, 4, {kavtest::kHandMadeDataOffset}},
                                              {277, 3, {samples}},
                                              {278, 4, {3}},
                                              {279, 4, {600}},
                                              {284, 3, {planar}}};
            // Samples beyond the first are declared as extras of unspecified meaning, one value
            // for each.
            if (samples > 1) entries.push_back({338, 3, std::vector<uint32_t>(samples - 1, 0)});
            // A colour map holds 2^bits entries for each of three colours, 768 at 8 bits. Deeper
            // palette pictures go without one and test that case too.
            if (photometric == 3 && bits <= 8)
              entries.push_back({320, 3, std::vector<uint32_t>(3u << bits, 0x8000)});
            const std::string path = dir_.Write("any.tif", kavtest::HandMadeTiff(data, entries));
            const std::string what = "photometric " + std::to_string(photometric) + ", " +
                                     std::to_string(bits) + " bits, " + std::to_string(samples) +
                                     " samples, planar " + std::to_string(planar) + ", width " +
                                     std::to_string(width);
            HGLOBAL dib = 0;
            if (Read(path, &dib)) {
              ++converted;
              EXPECT_EQ(kavtest::DibPixels(dib).error, "") << what;
              GlobalFree(dib);
            } else {
              ++refused;
              EXPECT_EQ(dib, 0) << what;
              EXPECT_FALSE(presenter_.boxes().empty()) << what;
            }
            // Checked after each file, so that a leaked handle or lock is reported with the layout
            // that caused it.
            ASSERT_EQ(kavtest::LiveCounts::Now(), before_) << what;
          }
  // The sweep must not pass by refusing everything or by accepting everything, so both outcomes
  // have a lower bound.
  EXPECT_GT(converted, 50u);
  EXPECT_GT(refused, 50u);
}

TEST_F(TiffReaderTest, DimensionsBeyondThirtyTwoBitsAreFormatErrors) {
  // The width 0x80000000 does not fit a signed 32-bit field. In the second case 65,536 * 65,537
  // bytes exceed 2^32. In the third the height fits as stored and overflows only once it is
  // multiplied by the factor.
  struct Case {
    const char* what;
    std::vector<TiffEntry> entries;
  } cases[] = {
      {"width above the signed range", GreyEntries(0x80000000u, 1, 1)},
      {"block above 32 bits", GreyEntries(0x10000, 0x10001, 1)},
      {"height enlarged above the signed range",
       With(With(GreyEntries(1, 0x10000000u, 1), {282, 5, {1, 1}}), {283, 5, {1, 1}})},
  };
  // At this width a picture one pixel wide gets q = 32767 / 4 = 8191, made 8192, so the height
  // 0x10000000 (2^28) would become 2^41.
  KavSetScreenSize(0x7FFF, 480);
  for (const Case& c : cases) {
    const std::string path = dir_.Write("big.tif", kavtest::HandMadeTiff(Row({1, 2, 3, 4}), c.entries));
    ExpectFormatError(path, c.what);
  }
}

TEST_F(TiffReaderTest, APictureAboveTheBlockCeilingIsAFormatError) {
  // The pixels alone take 1024 * 1025 = 1,049,600 bytes, just over the 1,048,576 allowed. The
  // strip claims one byte, so the refusal has to follow from the dimensions and not from the data.
  KavSetBlockCeiling(1 << 20);
  const std::string path =
      dir_.Write("wide.tif", kavtest::HandMadeTiff(Row({1}), GreyEntries(1024, 1025, 1)));
  ExpectFormatError(path, "a result block of more than 1 MiB");
}

TEST_F(TiffReaderTest, LibtiffsOwnAllocationsAreHeldToTheBlockCeiling) {
  // 200 bytes of file whose small DIB (16 x 600 at 8 bits) is within the ceiling, but whose one LERC
  // strip of 4,000 samples a pixel asks libtiff for a decoding buffer of some 50 MB.
  KavSetBlockCeiling(8 << 20);
  std::vector<TiffEntry> entries = GreyEntries(16, 600, 64);
  // Tag 259 selects the compression and 277 the samples per pixel. A decoded row is then 16 * 4000
  // = 64,000 bytes, less than the 70,000 that are refused as a scanline below, so the reader gets
  // as far as asking for rows.
  entries = With(With(entries, {259, 3, {34887}}), {277, 3, {4000}});
  const std::string path =
      dir_.Write("lerc.tif", kavtest::HandMadeTiff(std::vector<uint8_t>(64, 1), entries));
  HGLOBAL dib = 0;
  ASSERT_EQ(Read(path, &dib), 1) << "rows that do not decode leave the conversion going";
  GlobalFree(dib);
  size_t refused = 0;
  for (const kavtest::Box& box : presenter_.boxes())
    if (box.text.find("beyond the 8388608 byte limit") != std::string::npos) ++refused;
  EXPECT_EQ(refused, 600u) << "libtiff refuses the buffer once for each row, in its own box";
  EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
}

TEST_F(TiffReaderTest, ARowLongerThanTheLocalHeapIsAFormatError) {
  // The DIB itself, about 71,000 bytes, is well within what other tests convert; it is the
  // scanline buffer, taken from the local heap, that cannot be had.
  const std::string path = dir_.Write("long.tif", kavtest::HandMadeTiff(Row({1}), GreyEntries(70000, 1, 1)));
  ExpectFormatError(path, "a scanline of 70,000 bytes");
}

TEST_F(TiffReaderTest, RowsThatDoNotDecodeRepeatTheBufferAndTheConversionGoesOn) {
  // Four rows in four strips; the last two strips lie beyond the end of the file.
  std::vector<TiffEntry> entries = GreyEntries(4, 4, 4);
  const uint32_t at = kavtest::kHandMadeDataOffset;
  // One offset for each strip. With one row per strip, rows 0 and 1 have their data in the file,
  // while rows 2 and 3 point to byte 100,000 and beyond.
  entries = With(entries, {273, 4, {at, at + 4, 100000, 100004}});
  entries = With(entries, {278, 4, {1}});
  entries = With(entries, {279, 4, {4, 4, 4, 4}});
  const std::string path =
      dir_.Write("cut.tif", kavtest::HandMadeTiff(Row({1, 2, 3, 4, 5, 6, 7, 8}), entries));
  HGLOBAL dib = 0;
  ASSERT_EQ(Read(path, &dib), 1);
  const std::vector<uint8_t> bytes = kavtest::BlockBytes(dib);
  GlobalFree(dib);
  // A failed row is reported by libtiff alone; the reader adds no format error and still returns
  // success.
  EXPECT_GE(presenter_.boxes().size(), 2u) << "one libtiff box for each row that failed";
  for (const kavtest::Box& box : presenter_.boxes())
    EXPECT_EQ(box.text.find("image format error"), std::string::npos);
  ASSERT_EQ(bytes.size(), 40u + 1024 + 16);
  // Bottom-up: rows 3 and 2 repeat row 1.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1064, bytes.end()),
            Row({5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8, 1, 2, 3, 4}));
}

// Rows of a strip whose byte count is 0 are not all asked of libtiff: the first one's box is shown
// again for the others. The boxes must be those libtiff gives when asked for every row, and the
// rows those built from the buffer as it was. Five strips of three rows (the last of one), the
// first, the middle and the last empty.
TEST_F(TiffReaderTest, RowsOfAnEmptyStripShowLibtiffsBoxForEachRowAndRepeatTheBuffer) {
  const uint32_t at = kavtest::kHandMadeDataOffset;
  std::vector<TiffEntry> entries = GreyEntries(4, 13, 0);
  // Thirteen rows in strips of three make five strips. Only the second and fourth have data, 12
  // bytes each, which together use up the 24 bytes written below.
  entries = With(entries, {273, 4, {0, at, at + 12, at + 12, at + 24}});
  entries = With(entries, {278, 4, {3}});
  entries = With(entries, {279, 4, {0, 12, 0, 12, 0}});
  std::vector<uint8_t> data;
  for (int i = 1; i <= 24; ++i) data.push_back(static_cast<uint8_t>(i));
  const std::string path = dir_.Write("empty-strips.tif", kavtest::HandMadeTiff(data, entries));

  // What libtiff says when asked for each row.
  KavSetActiveWindow(5);
  // The handlers must be in place before the file is opened here, or the boxes to compare with
  // would not be recorded.
  kav::InstallTiffHandlers();
  presenter_.clear();
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  // Boxes shown while opening are counted apart, so that only those raised by reading rows are
  // compared one by one; the reader's own open has to produce the same number.
  const size_t opening = presenter_.boxes().size();
  std::vector<uint8_t> scan(static_cast<size_t>(TIFFScanlineSize(tiff)));
  for (uint32_t r = 0; r < 13; ++r) TIFFReadScanline(tiff, scan.data(), r, 0);
  TIFFClose(tiff);
  // Copied, because the Read that follows clears the presenter's list.
  const std::vector<kavtest::Box> asked(presenter_.boxes().begin() + static_cast<std::ptrdiff_t>(opening),
                                        presenter_.boxes().end());
  // Strips 0 and 2 have three rows each and strip 4 has one: 3 + 3 + 1 = 7.
  ASSERT_EQ(asked.size(), 7u) << "a box for each row of the empty strips";

  HGLOBAL dib = 0;
  ASSERT_EQ(Read(path, &dib), 1);
  const std::vector<uint8_t> bytes = kavtest::BlockBytes(dib);
  GlobalFree(dib);
  ASSERT_EQ(presenter_.boxes().size(), opening + asked.size());
  for (size_t i = 0; i < asked.size(); ++i) {
    const kavtest::Box& box = presenter_.boxes()[opening + i];
    EXPECT_EQ(box.text, asked[i].text) << "box " << i;
    EXPECT_EQ(box.caption, asked[i].caption) << "box " << i;
    // The active window, and not the 7 passed to READTIF, also for boxes that are shown again
    // without asking libtiff.
    EXPECT_EQ(box.owner, 5) << "box " << i;
    EXPECT_EQ(box.style, asked[i].style) << "box " << i;
  }
  // Top-down rows: 0 to 2 the cleared buffer, 3 to 5 read, 6 to 8 row 5 again, 9 to 11 read,
  // 12 row 11 again.
  ASSERT_EQ(bytes.size(), 40u + 1024 + 13 * 4);
  std::vector<uint8_t> top_down;
  // The DIB starts with file row 12, so walking down from 12 to 0 puts the rows back in file
  // order.
  for (int r = 12; r >= 0; --r) {
    const auto row = bytes.begin() + 1064 + 4 * r;
    top_down.insert(top_down.end(), row, row + 4);
  }
  // Rows 0 to 2 come before any successful read, so they show the buffer as it was first cleared.
  std::vector<uint8_t> expected(12, 0);
  auto rows_of = [&](size_t from, size_t count) {
    expected.insert(expected.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                    data.begin() + static_cast<std::ptrdiff_t>(from + count));
  };
  rows_of(0, 12);
  // Row 5 is bytes 8 to 11 of the data; it stays in the buffer for rows 6 to 8. In the same way
  // row 11, bytes 20 to 23, is seen again as row 12.
  for (int i = 0; i < 3; ++i) rows_of(8, 4);
  rows_of(12, 12);
  rows_of(20, 4);
  EXPECT_EQ(top_down, expected);
}

TEST_F(TiffReaderTest, TiledPicturesAreRefusedLikeLibtiffRefusesThem) {
  TiffPicture picture;
  picture.width = 40;
  picture.length = 20;
  picture.tile_size = 16;
  const std::string path = Write(picture, "tiles.tif");
  HGLOBAL dib = 0x1234;
  EXPECT_EQ(Read(path, &dib), 0);
  EXPECT_EQ(dib, 0);
  // Exactly one box, although the picture has 20 rows: the reader has to give up at once instead
  // of asking for each row and adding a format error of its own.
  ASSERT_EQ(presenter_.boxes().size(), 1u);
  EXPECT_EQ(presenter_.boxes()[0].text, "Can not read scanlines from a tiled image");
  EXPECT_EQ(presenter_.boxes()[0].caption, path);
  EXPECT_EQ(presenter_.boxes()[0].style, MB_OK);
}

// ---------------------------------------------------------------------------------------------
// Platform failures: every path releases what it took.

TEST_F(TiffReaderTest, EveryFailurePathReleasesEverything) {
  TiffPicture picture;
  picture.width = 5;
  picture.length = 3;
  picture.photometric = PHOTOMETRIC_PALETTE;
  picture.red.assign(256, 0x1100);
  picture.green.assign(256, 0x2200);
  picture.blue.assign(256, 0x3300);
  const std::string path = Write(picture);
  const std::string format_error = (kFormatError + path).substr(0, 69);
  // The call named is made to fail at its nth use, which places the failure at one step of the
  // read. The header block goes wrong without a box, while failures from the result block onwards
  // show the format error. A failed seek for the length is reported as a file that is too large.
  struct Case {
    const char* what;
    KavCall call;
    uint32_t nth;
    std::vector<std::string> boxes;
  } cases[] = {
      {"the file does not open", KAV_CALL_OPEN, 1, {"Cannot open file \np.tif"}},
      {"the length cannot be had", KAV_CALL_SEEK, 2, {"File is too large - \np.tif"}},
      {"the header block", KAV_CALL_GLOBAL_ALLOC, 1, {}},
      {"the header block's lock", KAV_CALL_GLOBAL_LOCK, 1, {}},
      {"the result block", KAV_CALL_GLOBAL_ALLOC, 2, {format_error}},
      {"the result block's lock", KAV_CALL_GLOBAL_LOCK, 2, {format_error}},
      {"the scanline buffer", KAV_CALL_LOCAL_ALLOC, 1, {format_error}},
      {"the scanline buffer's lock", KAV_CALL_LOCAL_LOCK, 1, {format_error}},
  };
  for (const Case& c : cases) {
    KavFailCall(c.call, c.nth);
    HGLOBAL dib = 0x1234;
    EXPECT_EQ(Read(path, &dib), 0) << c.what;
    // Cleared before the checks, so an injected failure that is still pending cannot strike a
    // later call.
    KavClearFailures();
    // Opening and measuring the file come before the reader clears the result; from the header
    // block on it must be 0.
    if (c.call == KAV_CALL_OPEN || c.call == KAV_CALL_SEEK)
      EXPECT_EQ(dib, 0x1234) << c.what;
    else
      EXPECT_EQ(dib, 0) << c.what;
    EXPECT_EQ(presenter_.texts(), c.boxes) << c.what;
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_) << c.what;
  }
  // A read that fails inside libtiff's open is libtiff's to report.
  KavFailCall(KAV_CALL_READ, 1);
  HGLOBAL dib = 0x1234;
  EXPECT_EQ(Read(path, &dib), 0);
  KavClearFailures();
  EXPECT_EQ(dib, 0);
  EXPECT_FALSE(presenter_.boxes().empty());
  EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
}

TEST_F(TiffReaderTest, WithoutAScreenContextThePictureKeepsItsSize) {
  TiffPicture picture;
  picture.width = 10;
  picture.length = 1;
  picture.resolution_unit = RESUNIT_NONE;
  picture.x_resolution = 2;
  picture.y_resolution = 2;
  const std::string path = Write(picture);
  // Only the first request for a screen context fails. The width is then unknown, and the picture
  // keeps its 10 pixels instead of the 160 that a factor of 16 would give.
  KavFailCall(KAV_CALL_GET_DC, 1);
  EXPECT_EQ(HeaderOf(Convert(path)).biWidth, 10);
  KavSetScreenSize(1000, 480);
  // The second read obtains its context again and picks up the new width: 1000 / (4 * 10) = 25.
  EXPECT_EQ(HeaderOf(Convert(path)).biWidth, 10 * 26);  // q = 25, made even
}

}  // namespace
