#include <cstring>
#include <vector>

#include "dib/palettes.h"
#include "support/dib_fixtures.h"
#include "support/fixtures.h"

namespace {

using kavtest::DibBytes;
using kavtest::InfoHeader;

class PalettesTest : public kavtest::PlatformTest {
 protected:
  static std::vector<PALETTEENTRY> Entries(HPALETTE palette) {
    WORD n = 0;
    GetObject(palette, 2, &n);
    std::vector<PALETTEENTRY> e(n);
    GetPaletteEntries(palette, 0, n, e.data());
    return e;
  }
  // A palette of n entries with colours and flags that differ.
  static HPALETTE Palette(WORD n) {
    std::vector<uint8_t> log(4 + 4u * n);
    log[0] = 0, log[1] = 3, log[2] = static_cast<uint8_t>(n), log[3] = static_cast<uint8_t>(n >> 8);
    for (WORD i = 0; i < n; ++i) {
      log[4 + 4u * i] = static_cast<uint8_t>(i * 10);
      log[5 + 4u * i] = static_cast<uint8_t>(255 - i);
      log[6 + 4u * i] = static_cast<uint8_t>(i * 3);
      log[7 + 4u * i] = static_cast<uint8_t>(i % 4 == 0 ? 0 : 1 << (i % 3));  // PC_RESERVED, PC_EXPLICIT, ...
    }
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(log.data()));
  }
  static std::vector<COLORREF> Table(size_t n) {
    std::vector<COLORREF> t;
    for (size_t i = 0; i < n; ++i) t.push_back(RGB(i * 7, 255 - i, i * 13));
    return t;
  }
};

TEST_F(PalettesTest, ColourTablesBecomePalettes) {
  struct Case {
    const char* name;
    WORD bits;
    DWORD used;
    size_t table, entries;
  } cases[] = {{"8-bit", 8, 0, 256, 256},
               {"4-bit of 5", 4, 5, 5, 5},
               {"1-bit", 1, 0, 2, 2},
               {"24-bit of 16", 24, 16, 16, 16},
               {"beyond 16,381", 8, 20000, 20000, 20000}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER bi = InfoHeader(3, 3, c.bits, BI_RGB, c.used);
    const std::vector<COLORREF> table = Table(c.table);
    std::vector<uint8_t> bytes = DibBytes(&bi, sizeof bi, table, std::vector<uint8_t>(40, 0x5A));
    HGLOBAL dib = kavtest::PackedDib(bytes);
    HPALETTE palette = CREATEDIBPALETTE(dib);
    ASSERT_NE(palette, 0) << c.name;
    std::vector<PALETTEENTRY> e = Entries(palette);
    ASSERT_EQ(e.size(), c.entries) << c.name;
    for (size_t i = 0; i < e.size(); ++i) {
      ASSERT_EQ(RGB(e[i].peRed, e[i].peGreen, e[i].peBlue), table[i]) << c.name << " " << i;
      ASSERT_EQ(e[i].peFlags, 0) << c.name;
    }
    EXPECT_EQ(kavtest::BlockBytes(dib), bytes) << c.name;  // the DIB is left as it was
    DeleteObject(palette);
    GlobalFree(dib);
  }
}

TEST_F(PalettesTest, TwentyFourBitDibsWithoutTableGetTheFixedPalette) {
  BITMAPINFOHEADER bi = InfoHeader(2, 2, 24);
  HGLOBAL dib = kavtest::PackedDib(DibBytes(&bi, sizeof bi, {}, std::vector<uint8_t>(16)));
  HPALETTE palette = CREATEDIBPALETTE(dib);
  std::vector<PALETTEENTRY> e = Entries(palette);
  ASSERT_EQ(e.size(), 256u);
  struct Case {
    size_t i;
    BYTE r, g, b;
  } cases[] = {{0, 0, 0, 0},      {7, 224, 0, 0}, {8, 0, 32, 0},
               {63, 224, 224, 0}, {64, 0, 0, 64}, {255, 224, 224, 192}};
  for (const Case& c : cases) {
    EXPECT_EQ(e[c.i].peRed, c.r) << c.i;
    EXPECT_EQ(e[c.i].peGreen, c.g) << c.i;
    EXPECT_EQ(e[c.i].peBlue, c.b) << c.i;
    EXPECT_EQ(e[c.i].peFlags, 0);
  }
  DeleteObject(palette);
  GlobalFree(dib);
}

TEST_F(PalettesTest, DibsWithoutAPaletteToGiveGetNone) {
  EXPECT_EQ(CREATEDIBPALETTE(0), 0);
  BITMAPCOREHEADER bc{12, 2, 2, 1, 8};
  std::vector<HGLOBAL> dibs = {
      kavtest::PackedDib(DibBytes(&bc, sizeof bc, Table(256), std::vector<uint8_t>(8)))};
  for (WORD bits : {WORD{16}, WORD{32}}) {
    BITMAPINFOHEADER bi = InfoHeader(2, 2, bits);
    dibs.push_back(kavtest::PackedDib(DibBytes(&bi, sizeof bi, {}, std::vector<uint8_t>(16))));
  }
  BITMAPINFOHEADER longer = InfoHeader(2, 2, 8);
  longer.biSize = 64;  // a longer info header
  dibs.push_back(
      kavtest::PackedDib(DibBytes(&longer, sizeof longer, {}, std::vector<uint8_t>(24 + 1024 + 8))));
  BITMAPINFOHEADER cut = InfoHeader(2, 2, 8);  // its 256 entries do not fit the block
  dibs.push_back(kavtest::PackedDib(DibBytes(&cut, sizeof cut, Table(255), {1, 2, 3})));
  dibs.push_back(kavtest::PackedDib({12, 0, 0, 0, 2, 0}));  // shorter than any header
  for (HGLOBAL dib : dibs) {
    EXPECT_EQ(CREATEDIBPALETTE(dib), 0);
    GlobalFree(dib);
  }
  EXPECT_EQ(KavLiveObjects(KAV_LIVE_GLOBAL_LOCKS), before_.count[KAV_LIVE_GLOBAL_LOCKS]);
}

TEST_F(PalettesTest, FailuresLeaveNothingBehind) {
  BITMAPINFOHEADER bi = InfoHeader(2, 2, 4);
  HGLOBAL dib = kavtest::PackedDib(DibBytes(&bi, sizeof bi, Table(16), std::vector<uint8_t>(8)));
  HPALETTE source = Palette(20);
  struct Case {
    KavCall call;
    uint32_t nth;
  } cases[] = {{KAV_CALL_GLOBAL_LOCK, 1},
               {KAV_CALL_GLOBAL_ALLOC, 1},
               {KAV_CALL_GLOBAL_LOCK, 2},
               {KAV_CALL_CREATE_PALETTE, 1}};
  for (const Case& c : cases) {
    KavFailCall(c.call, c.nth);
    EXPECT_EQ(CREATEDIBPALETTE(dib), 0) << c.call;
    KavClearFailures();
    // COPYPALETTE locks only its own block.
    KavFailCall(c.call, c.call == KAV_CALL_GLOBAL_LOCK ? 1 : c.nth);
    EXPECT_EQ(COPYPALETTE(source), 0) << c.call;
    KavClearFailures();
    EXPECT_EQ(KavLiveObjects(KAV_LIVE_GLOBAL), before_.count[KAV_LIVE_GLOBAL] + 1);
    EXPECT_EQ(KavLiveObjects(KAV_LIVE_PALETTE), before_.count[KAV_LIVE_PALETTE] + 1);
    EXPECT_EQ(KavLiveObjects(KAV_LIVE_GLOBAL_LOCKS), before_.count[KAV_LIVE_GLOBAL_LOCKS]);
  }
  KavFailCall(KAV_CALL_GET_OBJECT, 1);
  EXPECT_EQ(COPYPALETTE(source), 0);
  DeleteObject(source);
  GlobalFree(dib);
}

TEST_F(PalettesTest, CopyPaletteGivesEqualEntriesAndFlags) {
  HPALETTE source = Palette(20);
  std::vector<PALETTEENTRY> before = Entries(source);
  HPALETTE copy = COPYPALETTE(source);
  ASSERT_NE(copy, 0);
  ASSERT_NE(copy, source);
  std::vector<PALETTEENTRY> got = Entries(copy), after = Entries(source);
  ASSERT_EQ(got.size(), 20u);
  EXPECT_EQ(std::memcmp(got.data(), before.data(), 80), 0);
  EXPECT_EQ(std::memcmp(after.data(), before.data(), 80), 0);
  EXPECT_NE(before[1].peFlags, 0);
  DeleteObject(copy);
  DeleteObject(source);
  EXPECT_EQ(COPYPALETTE(0), 0);
  EXPECT_EQ(COPYPALETTE(source), 0);  // deleted
  HPALETTE stock = COPYPALETTE(GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(Entries(stock).size(), 20u);
  DeleteObject(stock);
}

}  // namespace
