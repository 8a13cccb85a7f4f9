#include <cstring>

#include "dib/dib_header.h"
#include "support/fixtures.h"

namespace {

using kavtest::PlatformTest;

BITMAPINFOHEADER Info(LONG w, LONG h, WORD bits, DWORD used = 0, DWORD size_image = 0, DWORD size = 40) {
  BITMAPINFOHEADER bi{};
  bi.biSize = size;
  bi.biWidth = w;
  bi.biHeight = h;
  bi.biPlanes = 1;
  bi.biBitCount = bits;
  bi.biClrUsed = used;
  bi.biSizeImage = size_image;
  return bi;
}

TEST(DibHeader, ColourTableOfInfoHeaders) {
  struct Case {
    WORD bits;
    DWORD used;
    DWORD size_field;
    WORD colors, bytes;
  } cases[] = {
      {24, 0, 40, 0, 0},      {24, 256, 40, 256, 1024}, {4, 3, 40, 3, 12},   {1, 0, 40, 2, 8},
      {4, 0, 40, 16, 64},     {8, 0, 40, 256, 1024},    {2, 0, 40, 0, 0},    {16, 0, 40, 0, 0},
      {32, 0, 40, 0, 0},      {0, 0, 40, 0, 0},
      {8, 65536, 40, 0, 0},   // only the low 16 bits of biClrUsed count
      {8, 65537, 40, 1, 4},
      {8, 0, 64, 256, 1024},  // any size but 12 is an info header
      {8, 0, 124, 256, 1024},
  };
  for (const Case& c : cases) {
    BITMAPINFOHEADER bi = Info(1, 1, c.bits, c.used, 0, c.size_field);
    EXPECT_EQ(DIBNUMCOLORS(&bi), c.colors) << c.bits << "/" << c.used;
    EXPECT_EQ(PALETTESIZE(&bi), c.bytes) << c.bits << "/" << c.used;
  }
}

TEST(DibHeader, ColourTableOfCoreHeaders) {
  struct Case {
    WORD bits, colors, bytes;
  } cases[] = {{1, 2, 6}, {4, 16, 48}, {8, 256, 768}, {24, 0, 0}};
  for (const Case& c : cases) {
    BITMAPCOREHEADER bc{12, 10, 10, 1, c.bits};
    EXPECT_EQ(DIBNUMCOLORS(&bc), c.colors);
    EXPECT_EQ(PALETTESIZE(&bc), c.bytes);
  }
}

TEST(DibHeader, AlignToLongAndRowSizes) {
  const std::pair<DWORD, DWORD> align[] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {5, 8}, {4097, 4100},
                                           {0xFFFFFFFD, 0}};
  for (auto [in, out] : align) EXPECT_EQ(kav::AlignToLong(in), out) << in;
  struct Row {
    LONG width;
    WORD bits;
    DWORD size;
  } rows[] = {{100, 8, 100}, {33, 1, 8}, {100, 1, 16}, {101, 8, 104}, {1, 24, 4}, {3, 24, 12}, {0, 8, 0},
              {640, 4, 320}, {-8, 8, static_cast<DWORD>(-4)}};
  for (const Row& r : rows) EXPECT_EQ(kav::DibRowSize(r.width, r.bits), r.size) << r.width << "x" << r.bits;
  // Products beyond 32 bits wrap as two's complement instead of overflowing.
  EXPECT_EQ(kav::DibImageSize(0x40000000, 0x40000000, 32), 0u);
  EXPECT_EQ(kav::DibImageSize(100, -50, 8), static_cast<DWORD>(-5000));
}

class DibInfoTest : public PlatformTest {
 protected:
  HGLOBAL Block(const void* header, size_t header_size, DWORD total) {
    HGLOBAL h = GlobalAlloc(GHND, total);
    std::memcpy(GlobalLock(h), header, header_size);
    GlobalUnlock(h);
    return h;
  }
};

TEST_F(DibInfoTest, CompletesTheCopyAndLeavesTheBlock) {
  struct Case {
    BITMAPINFOHEADER in;
    DWORD size_image, used;
  } cases[] = {
      {Info(100, 50, 8), 5000, 256},
      {Info(33, 10, 1), 80, 2},
      {Info(10, 10, 24), 320, 0},
      {Info(100, 50, 8, 7, 12345), 12345, 7},  // given values are copied even when they disagree
      {Info(10, 10, 4, 0, 0, 64), 80, 16},
  };
  for (const Case& c : cases) {
    HGLOBAL h = Block(&c.in, sizeof c.in, 40 + 1024 + 8000);
    std::vector<uint8_t> before = kavtest::BlockBytes(h);
    BITMAPINFOHEADER out;
    std::memset(&out, 0xCC, sizeof out);
    ASSERT_EQ(DIBINFO(h, &out), TRUE);
    EXPECT_EQ(out.biSizeImage, c.size_image);
    EXPECT_EQ(out.biClrUsed, c.used);
    EXPECT_EQ(out.biWidth, c.in.biWidth);
    EXPECT_EQ(out.biSize, c.in.biSize);
    EXPECT_EQ(kavtest::BlockBytes(h), before);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0);
    GlobalFree(h);
  }
}

TEST_F(DibInfoTest, CoreHeadersAreCopiedAsTheyStand) {
  kavtest::Bytes b;
  b.u32(12).u16(20).u16(10).u16(1).u16(8);
  for (int i = 0; i < 28; ++i) b.u8(static_cast<uint32_t>(i + 1));
  HGLOBAL h = Block(b.data().data(), b.size(), 40 + 768);
  BITMAPINFOHEADER out{};
  ASSERT_EQ(DIBINFO(h, &out), TRUE);
  EXPECT_EQ(0, std::memcmp(&out, b.data().data(), 40));
  GlobalFree(h);
}

TEST_F(DibInfoTest, RefusesNoneAndStaleHandlesAndCopiesShortBlocks) {
  BITMAPINFOHEADER out = Info(1, 2, 3);
  BITMAPINFOHEADER keep = out;
  EXPECT_EQ(DIBINFO(0, &out), FALSE);
  HGLOBAL h = GlobalAlloc(GHND, 40);
  GlobalFree(h);
  EXPECT_EQ(DIBINFO(h, &out), FALSE);
  EXPECT_EQ(0, std::memcmp(&out, &keep, sizeof out));
  KavFailCall(KAV_CALL_GLOBAL_LOCK, 1);
  h = GlobalAlloc(GHND, 40);
  EXPECT_EQ(DIBINFO(h, &out), FALSE);
  GlobalFree(h);

  BITMAPCOREHEADER core{12, 1, 1, 1, 1};
  h = Block(&core, sizeof core, 14);  // a 1 x 1 core DIB: header, two triples... cut short
  ASSERT_EQ(DIBINFO(h, &out), TRUE);
  EXPECT_EQ(0, std::memcmp(&out, &core, sizeof core));
  const uint8_t* rest = reinterpret_cast<const uint8_t*>(&out) + 14;
  for (int i = 0; i < 26; ++i) EXPECT_EQ(rest[i], 0);
  GlobalFree(h);
}

}  // namespace
