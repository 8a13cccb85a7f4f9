// READDIB, READBMP and ReadDibHeader over small bitmap files assembled in the test.
#include <cstring>
#include <string>
#include <vector>

#include "import/dib_reader.h"
#include "support/fixtures.h"

namespace {

using kavtest::BlockBytes;
using kavtest::Bytes;
using kavtest::PlatformTest;

constexpr HGLOBAL kUntouched = 0x7777;
constexpr HWND kWindow = 0x55;

// A bitmap file: optional file header, a 40-byte or 12-byte header, the table as given, a gap,
// then the bits.
struct Bmp {
  bool file_header = true;
  DWORD header_size = 40;
  LONG width = 4;
  LONG height = 2;
  WORD bits = 8;
  DWORD compression = BI_RGB;
  DWORD size_image = 0;
  DWORD clr_used = 0;
  std::vector<uint8_t> table;
  std::vector<uint8_t> pixels;
  DWORD gap = 0;       // bytes between the table and the bits, with bfOffBits pointing behind them
  DWORD off_bits = 0;  // when not 0, written as bfOffBits in place of the computed offset
  bool zero_off_bits = false;

  std::vector<uint8_t> File() const {
    Bytes b;
    size_t header_at = file_header ? 14 : 0;
    DWORD bits_at = static_cast<DWORD>(header_at + header_size + table.size() + gap);
    if (file_header) {
      b.text("BM").u32(0).u16(0).u16(0).u32(zero_off_bits ? 0 : off_bits ? off_bits : bits_at);
    }
    if (header_size == 12) {
      b.u32(12).u16(static_cast<uint32_t>(width)).u16(static_cast<uint32_t>(height)).u16(1).u16(bits);
    } else {
      b.u32(header_size)
          .u32(static_cast<uint32_t>(width))
          .u32(static_cast<uint32_t>(height))
          .u16(1)
          .u16(bits);
      b.u32(compression).u32(size_image).u32(0).u32(0).u32(clr_used).u32(0);
      if (header_size > 40) b.fill(header_size - 40);
    }
    b.raw(table).fill(gap, 0xEE).raw(pixels);
    return b.data();
  }
};

std::vector<uint8_t> Ramp(size_t n, uint8_t seed = 1) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 13 + i / 7);
  return v;
}

BITMAPINFOHEADER HeaderOf(const std::vector<uint8_t>& block) {
  BITMAPINFOHEADER bi{};
  std::memcpy(&bi, block.data(), sizeof bi);
  return bi;
}

class DibReaderTest : public PlatformTest {
 protected:
  // Reads a file with READDIB; the block's bytes, or none when it failed.
  std::vector<uint8_t> ReadDib(const std::vector<uint8_t>& file, BOOL* ok = nullptr) {
    std::string path = dir_.Write("pic.bmp", file);
    HGLOBAL result = kUntouched;
    BOOL r = READDIB(kWindow, path.c_str(), "pic.bmp", &result);
    if (ok) *ok = r;
    if (!r) {
      EXPECT_EQ(result, kUntouched) << "a failed READDIB wrote its result";
      return {};
    }
    std::vector<uint8_t> bytes = BlockBytes(result);
    EXPECT_EQ(GlobalFlags(result), 0u) << "the block is handed out locked";
    GlobalFree(result);
    return bytes;
  }
};

TEST_F(DibReaderTest, AnInfoHeaderFileBecomesAPackedDibWithItsSizesFilledIn) {
  Bmp bmp;
  bmp.width = 100;
  bmp.height = 50;
  bmp.table = Ramp(1024, 3);
  bmp.pixels = Ramp(5000, 9);
  struct Case {
    const char* what;
    bool file_header;
    DWORD gap;
  } cases[] = {{"with a file header", true, 0},
               {"without a file header: the bits follow the table", false, 0},
               {"with a gap before the bits, skipped by bfOffBits", true, 37}};
  for (const Case& c : cases) {
    bmp.file_header = c.file_header;
    bmp.gap = c.gap;
    std::vector<uint8_t> block = ReadDib(bmp.File());
    ASSERT_EQ(block.size(), 40u + 1024 + 5000) << c.what;
    BITMAPINFOHEADER bi = HeaderOf(block);
    EXPECT_EQ(bi.biSize, 40u);
    EXPECT_EQ(bi.biClrUsed, 256u) << c.what;
    EXPECT_EQ(bi.biSizeImage, 5000u) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 40, block.begin() + 1064), bmp.table) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 1064, block.end()), bmp.pixels) << c.what;
  }
  EXPECT_TRUE(presenter_.boxes().empty());
}

TEST_F(DibReaderTest, ACoreHeaderBecomesAnInfoHeaderWithQuads) {
  struct Case {
    bool file_header;
    WORD bits;
    LONG width, height;
    DWORD colors, bits_bytes;
  } cases[] = {
      {true, 4, 5, 3, 16, 12}, {false, 4, 5, 3, 16, 12},
      {true, 1, 1, 1, 2, 4},   // 36 bytes in all: shorter than a file header and an info header
      {false, 1, 1, 1, 2, 4},  // 22 bytes
      {true, 24, 1, 1, 0, 4},  // 30 bytes, no table
      {true, 8, 3, 2, 256, 8},
  };
  for (const Case& c : cases) {
    Bmp bmp;
    bmp.file_header = c.file_header;
    bmp.header_size = 12;
    bmp.bits = c.bits;
    bmp.width = c.width;
    bmp.height = c.height;
    bmp.table = Ramp(c.colors * 3, 40);
    bmp.pixels = Ramp(c.bits_bytes, 77);
    std::vector<uint8_t> block = ReadDib(bmp.File());
    ASSERT_EQ(block.size(), 40 + c.colors * 4 + c.bits_bytes)
        << c.bits << (c.file_header ? " with" : " without");
    BITMAPINFOHEADER bi = HeaderOf(block);
    EXPECT_EQ(bi.biSize, 40u);
    EXPECT_EQ(bi.biWidth, c.width);
    EXPECT_EQ(bi.biHeight, c.height);
    EXPECT_EQ(bi.biPlanes, 1);
    EXPECT_EQ(bi.biBitCount, c.bits);
    EXPECT_EQ(bi.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(bi.biSizeImage, c.bits_bytes);
    EXPECT_EQ(bi.biClrUsed, c.colors);
    EXPECT_EQ(bi.biClrImportant, c.colors);
    for (size_t i = 0; i < c.colors; ++i) {
      const uint8_t* quad = &block[40 + 4 * i];
      EXPECT_EQ(std::vector<uint8_t>(quad, quad + 3),
                std::vector<uint8_t>(bmp.table.begin() + 3 * i, bmp.table.begin() + 3 * i + 3))
          << "entry " << i;
      EXPECT_EQ(quad[3], 0) << "entry " << i;
    }
    EXPECT_EQ(std::vector<uint8_t>(block.end() - c.bits_bytes, block.end()), bmp.pixels);
  }
}

TEST_F(DibReaderTest, ShortFilesKeepZerosWhereTheyEnd) {
  Bmp bmp;
  bmp.width = 8;
  bmp.height = 4;
  bmp.table = Ramp(1024);
  bmp.pixels = Ramp(20, 5);  // of 32
  std::vector<uint8_t> block = ReadDib(bmp.File());
  ASSERT_EQ(block.size(), 40u + 1024 + 32);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 1064, block.begin() + 1084), bmp.pixels);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 1084, block.end()), std::vector<uint8_t>(12, 0));

  // A table cut short: the rest of it and all the bits are 0.
  bmp.table.resize(100);
  bmp.pixels.clear();
  block = ReadDib(bmp.File());
  ASSERT_EQ(block.size(), 40u + 1024 + 32);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 40, block.begin() + 140), bmp.table);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 140, block.end()), std::vector<uint8_t>(1024 - 100 + 32, 0));
}

TEST_F(DibReaderTest, BitFieldFilesWithPlainMasksBecomePlainDibsAndOthersAreRefused) {
  struct Case {
    WORD bits;
    std::vector<DWORD> masks;
    bool read;
  } cases[] = {
      {16, {0x7C00, 0x03E0, 0x001F}, true},
      {32, {0xFF0000, 0x00FF00, 0x0000FF}, true},
      {16, {0xF800, 0x07E0, 0x001F}, false},        // 5-6-5: the DIB could not say so
      {32, {0x0000FF, 0x00FF00, 0xFF0000}, false},  // red and blue swapped
      {8, {0x7C00, 0x03E0, 0x001F}, false},
      {24, {0xFF0000, 0x00FF00, 0x0000FF}, false},
      {16, {0x7C00, 0x03E0}, false},  // the file ends inside the masks
  };
  for (const Case& c : cases) {
    Bmp bmp;
    bmp.width = 2;
    bmp.height = 2;
    bmp.bits = c.bits;
    bmp.compression = BI_BITFIELDS;
    for (DWORD m : c.masks)
      bmp.table.insert(bmp.table.end(), {uint8_t(m), uint8_t(m >> 8), uint8_t(m >> 16), uint8_t(m >> 24)});
    DWORD row = (2u * c.bits + 31) / 32 * 4;
    if (c.masks.size() == 3) bmp.pixels = Ramp(2 * row);
    for (bool file_header : {true, false}) {
      bmp.file_header = file_header;
      BOOL ok = FALSE;
      std::vector<uint8_t> block = ReadDib(bmp.File(), &ok);
      SCOPED_TRACE(testing::Message()
                   << c.bits << " bits, masks " << c.masks.size() << ", file header " << file_header);
      EXPECT_EQ(ok, c.read ? TRUE : FALSE);
      EXPECT_TRUE(presenter_.boxes().empty());
      if (!c.read) continue;
      BITMAPINFOHEADER bi = HeaderOf(block);
      EXPECT_EQ(bi.biCompression, static_cast<DWORD>(BI_RGB));
      EXPECT_EQ(bi.biSizeImage, 2 * row);
      ASSERT_EQ(block.size(), 40u + 2 * row);  // no table: the bits follow the header
      EXPECT_EQ(std::vector<uint8_t>(block.begin() + 40, block.end()), bmp.pixels);
    }
  }
}

TEST_F(DibReaderTest, TopDownRowsAreReadIntoABottomUpDib) {
  Bmp bmp;
  bmp.width = 3;  // rows of 4 bytes
  bmp.height = -3;
  bmp.bits = 8;
  bmp.clr_used = 2;
  bmp.table = Ramp(8);
  bmp.pixels = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};  // the top row first
  std::vector<uint8_t> block = ReadDib(bmp.File());
  ASSERT_EQ(block.size(), 40u + 8 + 12);
  BITMAPINFOHEADER bi = HeaderOf(block);
  EXPECT_EQ(bi.biHeight, 3);
  EXPECT_EQ(bi.biSizeImage, 12u);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 48, block.end()),
            (std::vector<uint8_t>{3, 3, 3, 0, 2, 2, 2, 0, 1, 1, 1, 0}));

  // A top-down file cut short lacks its bottom rows, which are the first rows of the DIB.
  bmp.height = -4;
  block = ReadDib(bmp.File());
  ASSERT_EQ(block.size(), 40u + 8 + 16);
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 48, block.end()),
            (std::vector<uint8_t>{0, 0, 0, 0, 3, 3, 3, 0, 2, 2, 2, 0, 1, 1, 1, 0}));
}

TEST_F(DibReaderTest, TopDownRowsBeyond2GigabitsAreTurnedOverWhole) {
  // A row of 2^26 + 1 pixels of 32 bits holds more than 2^31 bits: its size must not wrap.
  uint32_t ceiling = KavGetBlockCeiling();
  KavSetBlockCeiling(600u << 20);
  Bmp bmp;
  bmp.width = 0x4000001;
  bmp.height = -2;
  bmp.bits = 32;
  bmp.pixels = {1, 2, 3, 4};  // the start of the top row
  std::string path = dir_.Write("wide.bmp", bmp.File());
  HGLOBAL result = kUntouched;
  BOOL ok = READDIB(kWindow, path.c_str(), "wide.bmp", &result);
  KavSetBlockCeiling(ceiling);
  ASSERT_EQ(ok, 1);
  const DWORD row = 0x4000001u * 4;
  EXPECT_EQ(GlobalSize(result), 40 + 2 * row);
  auto* at = static_cast<const BYTE*>(GlobalLock(result));
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(at + 40, at + 44), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(std::vector<uint8_t>(at + 40 + row, at + 44 + row), bmp.pixels);
  GlobalUnlock(result);
  GlobalFree(result);
}

TEST_F(DibReaderTest, UntrustedHeaderFieldsGiveASoundDibOrARefusal) {
  const std::vector<uint8_t> none;
  struct Case {
    const char* what;
    Bmp bmp;
    size_t block_size;  // 0: refused without a message
  } cases[] = {
      {"header size 108",
       [] {
         Bmp b;
         b.header_size = 108;
         b.table = Ramp(1024);
         b.pixels = Ramp(8);
         return b;
       }(),
       0},
      {"header size 0",
       [] {
         Bmp b;
         b.header_size = 0;
         return b;
       }(),
       0},
      {"a table whose size does not fit 16 bits (biClrUsed 0x12345678)",
       [] {
         Bmp b;
         b.clr_used = 0x12345678;
         b.pixels = Ramp(8);
         return b;
       }(),
       0},
      {"biClrUsed 16383 fits",
       [] {
         Bmp b;
         b.clr_used = 16383;
         return b;
       }(),
       40 + 16383 * 4 + 8},
      {"a negative width",
       [] {
         Bmp b;
         b.width = -4;
         b.size_image = 8;
         b.table = Ramp(1024);
         return b;
       }(),
       0},
      {"rows beyond 32 bits",
       [] {
         Bmp b;
         b.width = 0x40000001;
         b.height = 4;
         return b;
       }(),
       0},
      {"rows beyond 32 bits, with a small biSizeImage",
       [] {
         Bmp b;
         b.width = 3000000;
         b.height = 2000000;
         b.bits = 24;
         b.size_image = 100;
         return b;
       }(),
       0},
      {"a height of INT32_MIN",
       [] {
         Bmp b;
         b.height = INT32_MIN;
         return b;
       }(),
       0},
      {"a compressed top-down file",
       [] {
         Bmp b;
         b.height = -2;
         b.compression = BI_RLE8;
         b.size_image = 6;
         return b;
       }(),
       0},
      {"biSizeImage beyond the block ceiling",
       [] {
         Bmp b;
         b.size_image = 2129587950;
         return b;
       }(),
       0},
      {"biSizeImage too small for the rows is raised",
       [] {
         Bmp b;
         b.size_image = 3;
         return b;
       }(),
       40 + 1024 + 8},
      {"a top-down file of an odd bit count gets room for the rows it turns over",
       [] {
         Bmp b;
         b.bits = 2;
         b.height = -2;
         b.size_image = 3;
         b.pixels = Ramp(8);
         return b;
       }(),
       40 + 8},
      {"biSizeImage larger than the rows is kept",
       [] {
         Bmp b;
         b.size_image = 20;
         return b;
       }(),
       40 + 1024 + 20},
      {"compressed bits keep their size",
       [] {
         Bmp b;
         b.compression = BI_RLE8;
         b.size_image = 5;
         return b;
       }(),
       40 + 1024 + 5},
      {"bfOffBits past the end: no bits",
       [] {
         Bmp b;
         b.off_bits = 100000;
         b.pixels = Ramp(8);
         return b;
       }(),
       40 + 1024 + 8},
      {"bfOffBits beyond a file position",
       [] {
         Bmp b;
         b.off_bits = 0xFFFFFFF0;
         b.pixels = Ramp(8);
         return b;
       }(),
       0},
      {"a width of 0",
       [] {
         Bmp b;
         b.width = 0;
         return b;
       }(),
       40 + 1024},
  };
  for (const Case& c : cases) {
    BOOL ok = 0;
    std::vector<uint8_t> block = ReadDib(c.bmp.File(), &ok);
    EXPECT_EQ(ok, c.block_size != 0 ? 1 : 0) << c.what;
    EXPECT_EQ(block.size(), c.block_size) << c.what;
    if (!block.empty()) {
      BITMAPINFOHEADER bi = HeaderOf(block);
      EXPECT_EQ(block.size(), 40 + DIBNUMCOLORS(&bi) * 4u + bi.biSizeImage) << c.what;
    }
  }
  // bfOffBits past the end leaves the bits zero.
  Bmp far;
  far.off_bits = 100000;
  far.pixels = Ramp(8);
  std::vector<uint8_t> block = ReadDib(far.File());
  ASSERT_EQ(block.size(), 40u + 1024 + 8);
  EXPECT_EQ(std::vector<uint8_t>(block.end() - 8, block.end()), std::vector<uint8_t>(8, 0));
  EXPECT_TRUE(presenter_.boxes().empty());
}

TEST_F(DibReaderTest, FailuresReturn0AndLeaveNothingBehind) {
  Bmp bmp;
  bmp.table = Ramp(1024);
  bmp.pixels = Ramp(8);
  std::string path = dir_.Write("pic.bmp", bmp.File());
  std::string tiny =
      dir_.Write("tiny.bmp", std::vector<uint8_t>{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  struct Case {
    const char* what;
    std::string path;
    KavCall fail;
    uint32_t nth;
    std::vector<std::string> boxes;
  } cases[] = {
      {"empty path", "", KAV_CALL_KIND_COUNT, 0, {}},
      {"missing file",
       (dir_.path() / "none.bmp").string(),
       KAV_CALL_KIND_COUNT,
       0,
       {"Cannot open file \npic.bmp"}},
      {"open fails", path, KAV_CALL_OPEN, 1, {"Cannot open file \npic.bmp"}},
      {"13 bytes", tiny, KAV_CALL_KIND_COUNT, 0, {}},
      {"file header read fails", path, KAV_CALL_READ, 1, {}},
      {"header read fails", path, KAV_CALL_READ, 3, {}},
      {"header block not allocated", path, KAV_CALL_GLOBAL_ALLOC, 1, {}},
      {"header block not locked", path, KAV_CALL_GLOBAL_LOCK, 1, {}},
      {"block cannot grow", path, KAV_CALL_GLOBAL_REALLOC, 1, {}},
      {"seek to the bits fails", path, KAV_CALL_SEEK, 2, {}},
  };
  for (const Case& c : cases) {
    presenter_.clear();
    if (c.nth) KavFailCall(c.fail, c.nth);
    HGLOBAL result = kUntouched;
    EXPECT_EQ(READDIB(kWindow, c.path.c_str(), "pic.bmp", &result), 0) << c.what;
    KavClearFailures();
    EXPECT_EQ(result, kUntouched) << c.what;
    EXPECT_EQ(presenter_.texts(), c.boxes) << c.what;
    for (const kavtest::Box& box : presenter_.boxes()) EXPECT_EQ(box.owner, kWindow);
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_) << c.what;
  }
}

TEST_F(DibReaderTest, ReadDibHeaderLeavesTheFileAtTheBits) {
  Bmp bmp;
  bmp.table = Ramp(1024);
  bmp.gap = 10;
  bmp.pixels = Ramp(8, 200);
  std::string path = dir_.Write("pic.bmp", bmp.File());
  HFILE file = _lopen(path.c_str(), OF_READ);
  HGLOBAL header = kav::ReadDibHeader(file);
  ASSERT_NE(header, 0);
  EXPECT_EQ(GlobalSize(header), 40u + 1024);
  EXPECT_EQ(_llseek(file, 0, 1), 14 + 40 + 1024 + 10);
  GlobalFree(header);

  // Without a place to say so, a top-down file is refused.
  _lclose(file);
  bmp.height = -2;
  path = dir_.Write("down.bmp", bmp.File());
  file = _lopen(path.c_str(), OF_READ);
  EXPECT_EQ(kav::ReadDibHeader(file), 0);
  _lclose(file);
}

class BmpReaderTest : public PlatformTest {};

TEST_F(BmpReaderTest, CopiesEverythingBehindTheFileHeaderUnchanged) {
  for (size_t length : {size_t{2}, size_t{14}, size_t{15}, size_t{1086}, size_t{70000}}) {
    std::vector<uint8_t> file = Ramp(length);
    file[0] = 'B';
    file[1] = 'M';
    std::string path = dir_.Write("pic.bmp", file);
    HGLOBAL result = kUntouched;
    ASSERT_EQ(READBMP(kWindow, path.c_str(), "pic.bmp", &result), 1) << length;
    std::vector<uint8_t> block = BlockBytes(result);
    EXPECT_EQ(GlobalFlags(result), 0u);
    GlobalFree(result);
    ASSERT_EQ(block.size(), length + 1);
    size_t copied = length > 14 ? length - 14 : 0;
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + static_cast<long>(copied)),
              std::vector<uint8_t>(file.begin() + static_cast<long>(length - copied), file.end()))
        << length;
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + static_cast<long>(copied), block.end()),
              std::vector<uint8_t>(length + 1 - copied, 0))
        << length;
  }
  EXPECT_TRUE(presenter_.boxes().empty());
}

TEST_F(BmpReaderTest, FailuresReportTheirMessagesAndLeaveNothingBehind) {
  std::vector<uint8_t> good = Ramp(100);
  good[0] = 'B';
  good[1] = 'M';
  std::string path = dir_.Write("pic.bmp", good);
  std::vector<uint8_t> not_bm = good;
  not_bm[1] = 'A';
  struct Case {
    const char* what;
    std::string path;
    KavCall fail;
    uint32_t nth;
    std::vector<std::string> boxes;
    HGLOBAL result;
  } cases[] = {
      {"empty path", "", KAV_CALL_KIND_COUNT, 0, {}, kUntouched},
      {"open fails", path, KAV_CALL_OPEN, 1, {"Cannot open file \npic.bmp"}, kUntouched},
      {"length unknown", path, KAV_CALL_SEEK, 2, {"File is too large - \npic.bmp"}, kUntouched},
      {"no memory", path, KAV_CALL_GLOBAL_ALLOC, 1, {"Not enough memory for \npic.bmp"}, 0},
      {"no lock", path, KAV_CALL_GLOBAL_LOCK, 1, {"Not enough memory for \npic.bmp"}, 0},
      {"read fails", path, KAV_CALL_READ, 1, {"Not a valid bitmap file \npic.bmp"}, 0},
      {"not BM",
       dir_.Write("a.bmp", not_bm),
       KAV_CALL_KIND_COUNT,
       0,
       {"Not a valid bitmap file \npic.bmp"},
       0},
      {"empty file",
       dir_.Write("e.bmp", std::vector<uint8_t>{}),
       KAV_CALL_KIND_COUNT,
       0,
       {"Not a valid bitmap file \npic.bmp"},
       0},
      {"one byte",
       dir_.Write("b.bmp", std::vector<uint8_t>{'B'}),
       KAV_CALL_KIND_COUNT,
       0,
       {"Not a valid bitmap file \npic.bmp"},
       0},
  };
  for (const Case& c : cases) {
    presenter_.clear();
    if (c.nth) KavFailCall(c.fail, c.nth);
    HGLOBAL result = kUntouched;
    EXPECT_EQ(READBMP(kWindow, c.path.c_str(), "pic.bmp", &result), 0) << c.what;
    KavClearFailures();
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(presenter_.texts(), c.boxes) << c.what;
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_) << c.what;
  }
}

TEST_F(BmpReaderTest, TheSizeCeilingHoldsForReadbmpOnly) {
  Bmp bmp;
  bmp.width = 1000;
  bmp.height = 7999;
  bmp.table = Ramp(1024);
  std::vector<uint8_t> file = bmp.File();
  file.resize(8000000 - 1);
  std::string below = dir_.Write("below.bmp", file);
  file.push_back(0);
  std::string at = dir_.Write("at.bmp", file);

  HGLOBAL result = kUntouched;
  ASSERT_EQ(READBMP(kWindow, below.c_str(), "below.bmp", &result), 1);
  EXPECT_EQ(GlobalSize(result), 8000000u);
  GlobalFree(result);

  result = kUntouched;
  EXPECT_EQ(READBMP(kWindow, at.c_str(), "at.bmp", &result), 0);
  EXPECT_EQ(result, kUntouched);
  EXPECT_EQ(presenter_.texts(), std::vector<std::string>{"File is too large - \nat.bmp"});

  ASSERT_EQ(READDIB(kWindow, at.c_str(), "at.bmp", &result), 1);
  EXPECT_EQ(GlobalSize(result), 40u + 1024 + 1000 * 7999);
  GlobalFree(result);
}

}  // namespace
