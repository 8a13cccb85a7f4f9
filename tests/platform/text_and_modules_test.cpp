#include "frame/library.h"
#include "support/fixtures.h"

namespace {

using kavtest::PlatformTest;

TEST(Text, CompareIgnoresCaseInTheAnsiCodePage) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"bmp", "BMP", 0},     {"Bmp", "bMp", 0},  {"bmp", ".bmp", 1}, {"", "", 0},
      {"pcx", "pcxx", -1},   {"tif", "tiff", -1}, {"\xC9T\xC9", "\xE9t\xE9", 0},  // É and é
      {"\x8A", "\x9A", 0},   {"\xD7", "\xF7", -1},                            // × and ÷ are no letters
  };
  for (const Case& c : cases) {
    int r = lstrcmpi(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(lstrlen("Kavrin"), 6);
  EXPECT_EQ(lstrlen(""), 0);
}

class ModulesTest : public PlatformTest {
 protected:
  void TearDown() override {
    KavUnregisterModule("HOSTMOD");
    PlatformTest::TearDown();
  }
};

TEST_F(ModulesTest, AHostModuleLendsItsStringsUpToTheLimit) {
  const KavString strings[] = {{1, "first"}, {2, "a longer text"}};
  ASSERT_TRUE(KavRegisterModule("HostMod", strings, 2));
  HINSTANCE m = LoadLibrary("HOSTMOD");
  ASSERT_GE(m, HINSTANCE_ERROR);
  EXPECT_EQ(KavLiveObjects(KAV_LIVE_MODULE_REF), before_.count[KAV_LIVE_MODULE_REF] + 1);
  char buf[6];
  EXPECT_EQ(LoadString(m, 1, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "first");
  EXPECT_EQ(LoadString(m, 2, buf, sizeof buf), 5);  // cut to the limit, NUL included
  EXPECT_STREQ(buf, "a lon");
  EXPECT_EQ(LoadString(m, 3, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  FreeLibrary(m);
  EXPECT_TRUE(KavUnregisterModule("HOSTMOD"));
  EXPECT_LT(LoadLibrary("HOSTMOD"), HINSTANCE_ERROR);
  EXPECT_LT(LoadLibrary(""), HINSTANCE_ERROR);
}

TEST_F(ModulesTest, TheLibraryModuleServesItsExportsByNameAndOrdinal) {
  HINSTANCE lib = LoadLibrary("kavlib1");
  ASSERT_GE(lib, HINSTANCE_ERROR);
  EXPECT_EQ(lib, kav::LibraryInstance());
  struct Case {
    uintptr_t ordinal;
    const char* name;
    FARPROC proc;
  } cases[] = {
      {1, "WEP", reinterpret_cast<FARPROC>(&WEP)},
      {2, "___EXPORTEDSTUB", reinterpret_cast<FARPROC>(&___EXPORTEDSTUB)},
      {4, "TILEWINDOWS", reinterpret_cast<FARPROC>(&TILEWINDOWS)},
      {5, "CENTERPOPUP", reinterpret_cast<FARPROC>(&CENTERPOPUP)},
      {6, "STRETCHDIBBLT", reinterpret_cast<FARPROC>(&STRETCHDIBBLT)},
      {7, "PALETTESIZE", reinterpret_cast<FARPROC>(&PALETTESIZE)},
      {8, "DIBNUMCOLORS", reinterpret_cast<FARPROC>(&DIBNUMCOLORS)},
      {9, "DIBINFO", reinterpret_cast<FARPROC>(&DIBINFO)},
      {10, "CREATEDIBPALETTE", reinterpret_cast<FARPROC>(&CREATEDIBPALETTE)},
      {11, "DIBFROMBITMAP", reinterpret_cast<FARPROC>(&DIBFROMBITMAP)},
      {12, "COPYPALETTE", reinterpret_cast<FARPROC>(&COPYPALETTE)},
      {20, "LREAD", reinterpret_cast<FARPROC>(&LREAD)},
      {21, "LWRITE", reinterpret_cast<FARPROC>(&LWRITE)},
      {22, "INPUTAFILE", reinterpret_cast<FARPROC>(&INPUTAFILE)},
      {23, "READBMP", reinterpret_cast<FARPROC>(&READBMP)},
      {24, "READTIF", reinterpret_cast<FARPROC>(&READTIF)},
      {25, "READWMF", reinterpret_cast<FARPROC>(&READWMF)},
      {26, "READDIB", reinterpret_cast<FARPROC>(&READDIB)},
      {27, "READPCX", reinterpret_cast<FARPROC>(&READPCX)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetProcAddress(lib, c.name), c.proc) << c.name;
    EXPECT_EQ(GetProcAddress(lib, reinterpret_cast<LPCSTR>(c.ordinal)), c.proc) << c.ordinal;
  }
  for (uintptr_t unassigned : {3u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 28u}) {
    EXPECT_EQ(GetProcAddress(lib, reinterpret_cast<LPCSTR>(unassigned)), nullptr);
  }
  EXPECT_EQ(GetProcAddress(lib, "NOSUCH"), nullptr);
  FreeLibrary(lib);

  // The table holds these exports and no other, in ordinal order; only the first two are resident.
  size_t count = 0;
  const kav::platform::ExportEntry* table = kav::ExportTable(&count);
  ASSERT_EQ(count, std::size(cases));
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(table[i].ordinal, cases[i].ordinal) << i;
    EXPECT_STREQ(table[i].name, cases[i].name) << i;
    EXPECT_EQ(table[i].proc, cases[i].proc) << cases[i].name;
    EXPECT_EQ(table[i].resident, table[i].ordinal <= 2) << table[i].name;
  }
  EXPECT_STREQ(kav::kModuleDescription, "KAVRIN.exe");
}

TEST(Entry, ExitAndStubReturnTheirFixedValues) {
  for (int16_t code : {int16_t{0}, int16_t{1}, int16_t{-1}, int16_t{32767}}) EXPECT_EQ(WEP(code), 1);
  EXPECT_EQ(___EXPORTEDSTUB(), 0);
  EXPECT_EQ(kav::LibMain(), 1);  // loading again keeps the heap and the module
}

}  // namespace
