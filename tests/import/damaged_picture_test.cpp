// Damaged bitmap and PCX files: whatever the bytes, READDIB, READBMP and READPCX return 0 or 1,
// hand out a block that holds what its header describes, and leave nothing else behind. Run under
// the sanitizers, this also shows that no byte is read or written outside a block.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace {

using kavtest::Bytes;
using kavtest::PlatformTest;

// A small deterministic generator, so that a failure can be repeated.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    // Unsigned arithmetic wraps at 32 bits, which is well defined, so the sequence is the same on
    // each run.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest 8 are dropped and
    // values have 24 bits.
    return state >> 8;
  }
  // A bound of 0 gives 0 without dividing by it, and takes no step of the generator.
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }
};

// Builds a well-formed bitmap file to be damaged later. A header size of 12 selects the short
// header with 16-bit sizes and 3-byte colours; otherwise the 40-byte header with 4-byte colours is
// written.
std::vector<uint8_t> BmpSeed(DWORD header_size, LONG width, LONG height, WORD bits, size_t colors) {
  Bytes b;
  size_t entry = header_size == 12 ? 3 : 4;
  // The offset of the bits: 14 + 40 + 256 x 4 = 1078 for the first 8-bit seed.
  DWORD bits_at = static_cast<DWORD>(14 + header_size + colors * entry);
  b.text("BM").u32(0).u32(0).u32(bits_at);
  if (header_size == 12) {
    b.u32(12).u16(static_cast<uint32_t>(width)).u16(static_cast<uint32_t>(height)).u16(1).u16(bits);
  } else {
    b.u32(40).u32(static_cast<uint32_t>(width)).u32(static_cast<uint32_t>(height)).u16(1).u16(bits);
    b.u32(0).u32(0).u32(0).u32(0).u32(static_cast<uint32_t>(colors)).u32(0);
  }
  for (size_t i = 0; i < colors * entry; ++i) b.u8(static_cast<uint32_t>(i * 7));
  // Lines are padded to 4 bytes: 13 pixels of 8 bits are 104 bits, and (104 + 31) / 32 * 4 = 16.
  size_t row = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  // A negative height means the rows are stored from the top; the number of rows is its absolute
  // value.
  size_t rows = static_cast<size_t>(height < 0 ? -height : height);
  for (size_t i = 0; i < row * rows; ++i) b.u8(static_cast<uint32_t>(i * 13 + i / 9));
  return b.data();
}

// Builds a PCX file: a 128-byte header, run-length coded lines and, if asked for, a palette at the
// end.
std::vector<uint8_t> PcxSeed(BYTE bits, BYTE planes, int width, int height, bool end_palette) {
  Bytes b;
  // Rounded up to an even number of bytes: 13 pixels of 8 bits give (104 + 15) / 16 * 2 = 14.
  int bytes_per_line = (width * bits + 15) / 16 * 2;
  b.u8(10).u8(5).u8(1).u8(bits).u16(0).u16(0).u16(static_cast<uint32_t>(width - 1));
  b.u16(static_cast<uint32_t>(height - 1)).u16(72).u16(72);
  for (int i = 0; i < 48; ++i) b.u8(static_cast<uint32_t>(i * 5));
  b.u8(0).u8(planes).u16(static_cast<uint32_t>(bytes_per_line)).fill(60);
  int decoded = bytes_per_line * planes * height;
  // Every byte is coded as a run, its length of 1 to 5 in the low bits below 0xC0. Runs take no
  // notice of line ends, and the last may pass the end of the picture: with 98 bytes to decode,
  // the run at 97 is 3 long.
  for (int i = 0; i < decoded;) {
    int n = 1 + i % 5;
    b.u8(0xC0u | static_cast<uint32_t>(n)).u8(static_cast<uint32_t>(i * 3));
    i += n;
  }
  if (end_palette) {
    // The byte 12 announces the palette of 256 colours of 3 bytes that ends the file.
    b.u8(12);
    for (int i = 0; i < 768; ++i) b.u8(static_cast<uint32_t>(i));
  }
  return b.data();
}

// One damage: a byte of the headers set to an extreme, a 16 or 32-bit field set to one, a byte
// anywhere changed, or the file cut short.
std::vector<uint8_t> Damage(std::vector<uint8_t> file, Lcg& rng) {
  static const uint32_t extremes[] = {0,      1,      0x7F,       0x80,       0xFF,      0x7FFF,
                                      0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  // Enough to cover the 128-byte PCX header and both bitmap headers with the start of their colour
  // tables.
  size_t head = std::min<size_t>(file.size(), 130);
  switch (rng.Below(5)) {
    case 0:
      // Only the first five extremes are drawn here, as they fit in a byte.
      if (head) file[rng.Below(static_cast<uint32_t>(head))] = static_cast<uint8_t>(extremes[rng.Below(5)]);
      break;
    // Two of the five numbers lead here, so field damage comes up twice as often as the others.
    case 1:
    case 2: {
      if (head < 4) break;
      // The last possible start is head - 4, so even a 32-bit field stays inside the file.
      size_t at = rng.Below(static_cast<uint32_t>(head - 3));
      uint32_t v = extremes[rng.Below(sizeof extremes / sizeof extremes[0])];
      size_t width = rng.Below(2) ? 4 : 2;
      for (size_t i = 0; i < width; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
      break;
    }
    case 3:
      if (!file.empty())
        file[rng.Below(static_cast<uint32_t>(file.size()))] = static_cast<uint8_t>(rng.Next());
      break;
    default:
      // The new length runs from 0 to the full size, so a file may become empty or stay whole.
      file.resize(rng.Below(static_cast<uint32_t>(file.size() + 1)));
  }
  return file;
}

class DamagedPictureTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ceiling_ = KavGetBlockCeiling();
    // 16 MiB. Set after the base class is ready and put back before it tears down.
    KavSetBlockCeiling(16u << 20);  // keeps the claims of damaged headers cheap
  }
  void TearDown() override {
    KavSetBlockCeiling(ceiling_);
    PlatformTest::TearDown();
  }

  // Reads a damaged file with one reader and checks what it hands out.
  void Check(BOOL (*reader)(HWND, LPCSTR, LPCSTR, HGLOBAL*), bool whole_file,
             const std::vector<uint8_t>& file, const std::string& what) {
    std::string path = dir_.Write("damaged", file);
    HGLOBAL result = 0;
    BOOL ok = reader(0, path.c_str(), "damaged", &result);
    // A fatal failure leaves only this function, which is why the callers ask HasFatalFailure
    // after each round.
    ASSERT_TRUE(ok == 0 || ok == 1) << what;
    if (ok) {
      // Copied before the block is freed; all later checks work on the copy.
      std::vector<uint8_t> block = kavtest::BlockBytes(result);
      EXPECT_EQ(GlobalFlags(result), 0u) << what;
      GlobalFree(result);
      if (whole_file) {
        // READBMP hands out the file's bytes as they are with one more behind them, so the header
        // is not examined.
        EXPECT_EQ(block.size(), file.size() + 1) << what;
      } else {
        // A packed DIB: its header, table and bits, all inside the block.
        ASSERT_GE(block.size(), 40u) << what;
        BITMAPINFOHEADER bi;
        std::memcpy(&bi, block.data(), sizeof bi);
        // The short 12-byte header must have been turned into the 40-byte one as well.
        EXPECT_EQ(bi.biSize, 40u) << what;
        EXPECT_GE(bi.biWidth, 0) << what;
        EXPECT_GE(bi.biHeight, 0) << what;
        // The seeds store 0 as biSizeImage, so this holds only if the reader fills in the real
        // size of the bits.
        EXPECT_EQ(block.size(), 40u + PALETTESIZE(&bi) + bi.biSizeImage) << what;
        EXPECT_EQ(PALETTESIZE(&bi), DIBNUMCOLORS(&bi) * 4u)
            << what << ": the table is larger than its size says";
        bool plain = bi.biCompression == BI_RGB &&
                     (bi.biBitCount == 1 || bi.biBitCount == 4 || bi.biBitCount == 8 || bi.biBitCount == 24);
        if (plain) {
          // Computed in 64 bits, because width times bits from a damaged header can exceed 32.
          uint64_t rows = (static_cast<uint64_t>(bi.biWidth) * bi.biBitCount + 31) / 32 * 4 * bi.biHeight;
          EXPECT_GE(bi.biSizeImage, rows) << what;
        }
      }
    }
    // Checked after refusals too, when the reader has to have released all it took.
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_) << what;
    presenter_.clear();
  }

  uint32_t ceiling_ = 0;
};

TEST_F(DamagedPictureTest, BitmapFilesNeverGiveAnUnsoundBlock) {
  const std::vector<std::vector<uint8_t>> seeds = {
      BmpSeed(40, 13, 7, 8, 256), BmpSeed(40, 9, -5, 24, 0), BmpSeed(12, 17, 3, 4, 16),
      BmpSeed(12, 1, 1, 1, 2),    BmpSeed(40, 33, 4, 1, 2),
  };
  // One generator runs through all seeds and rounds, so a reported damage can be repeated only by
  // running the test from its start.
  Lcg rng{12345};
  for (size_t s = 0; s < seeds.size(); ++s) {
    for (int i = 0; i < 300; ++i) {
      std::vector<uint8_t> file = Damage(seeds[s], rng);
      // About one file in four is damaged twice, which brings out combinations a single change
      // cannot.
      if (rng.Below(4) == 0) file = Damage(file, rng);
      std::string what = "seed " + std::to_string(s) + ", damage " + std::to_string(i);
      Check(READDIB, false, file, "READDIB " + what);
      Check(READBMP, true, file, "READBMP " + what);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(DamagedPictureTest, PcxFilesNeverGiveAnUnsoundBlock) {
  const std::vector<std::vector<uint8_t>> seeds = {
      PcxSeed(8, 1, 13, 7, true),  PcxSeed(1, 4, 21, 5, false), PcxSeed(8, 3, 9, 4, false),
      PcxSeed(1, 1, 17, 3, false), PcxSeed(4, 1, 7, 6, false),  PcxSeed(1, 3, 30, 2, true),
  };
  Lcg rng{777};
  for (size_t s = 0; s < seeds.size(); ++s) {
    for (int i = 0; i < 300; ++i) {
      std::vector<uint8_t> file = Damage(seeds[s], rng);
      if (rng.Below(4) == 0) file = Damage(file, rng);
      Check(READPCX, false, file, "READPCX seed " + std::to_string(s) + ", damage " + std::to_string(i));
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(DamagedPictureTest, CorpusFilesCutAndChangedNeverGiveAnUnsoundBlock) {
  std::vector<std::string> bmp = kavtest::CorpusFolder("bmp");
  std::vector<std::string> pcx = kavtest::CorpusFolder("pcx");
  // An empty string stands for a missing corpus; one filled folder of the two is enough to run.
  KAV_SKIP_UNLESS_CORPUS(bmp.empty() && pcx.empty() ? std::string() : std::string("present"));
  Lcg rng{4242};
  auto damage_all = [&](const std::vector<std::string>& files, bool is_pcx) {
    for (const std::string& path : files) {
      std::vector<uint8_t> original;
      {
        // The inner scope closes the file before the damaged copies are made and read.
        std::ifstream in(path, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
      }
      // Larger files are passed over, since each one is copied, written and read 8 times.
      if (original.size() > 200000) continue;
      for (int i = 0; i < 8; ++i) {
        std::vector<uint8_t> file = Damage(original, rng);
        std::string what = path + ", damage " + std::to_string(i);
        if (is_pcx) {
          Check(READPCX, false, file, "READPCX " + what);
        } else {
          Check(READDIB, false, file, "READDIB " + what);
        }
        if (HasFatalFailure()) return;
      }
    }
  };
  damage_all(bmp, false);
  damage_all(pcx, true);
}

}  // namespace
