#include <cstring>
#include <filesystem>

#include "import/metafile_reader.h"
#include "support/fixtures.h"
#include "support/metafile_bytes.h"

namespace {

using kavtest::Bytes;
using kavtest::Metafile;
using kavtest::MetafileBytes;
using kavtest::Placeable;
using kavtest::PlatformTest;

constexpr HGLOBAL kUntouched = 0x7777;
constexpr UINT kStop = MB_OK | MB_ICONSTOP;
constexpr UINT kExclamation = MB_OK | MB_ICONEXCLAMATION;

struct Shown {
  std::string text;
  UINT style;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << '"' << s.text << "\" " << s.style;
}

class MetafileReaderTest : public PlatformTest {
 protected:
  void TearDown() override {
    KavSetScreenSize(640, 480);
    KavSetBlockCeiling(ceiling_);
    PlatformTest::TearDown();
  }

  // The reader's own boxes shown so far, as text and style; they have no caption of their own.
  std::vector<Shown> Boxes() const {
    std::vector<Shown> out;
    for (const kavtest::Box& b : presenter_.boxes()) {
      EXPECT_EQ(b.caption, "Error");  // the platform's default caption
      EXPECT_EQ(b.owner, 9);
      out.push_back({b.text, b.style});
    }
    return out;
  }

  // The record of a successful read, and the metafile's bytes; frees both.
  struct Picture {
    METAFILEPICT record{};
    std::vector<uint8_t> bytes;
  };
  Picture Take(HGLOBAL result) {
    Picture p;
    std::vector<uint8_t> block = kavtest::BlockBytes(result);
    EXPECT_EQ(block.size(), sizeof(METAFILEPICT));
    if (block.size() == sizeof(METAFILEPICT)) std::memcpy(&p.record, block.data(), sizeof p.record);
    EXPECT_EQ(GlobalFlags(result) & GMEM_LOCKCOUNT, 0);
    p.bytes = MetafileBytes(p.record.hMF);
    EXPECT_EQ(DeleteMetaFile(p.record.hMF), TRUE);
    EXPECT_EQ(GlobalFree(result), 0);
    return p;
  }

  uint32_t ceiling_ = KavGetBlockCeiling();
};

const std::vector<uint8_t> kSmall = Metafile(40);
const std::vector<uint8_t> kPlaceable = Placeable(kSmall, 0, 0, 1440, 720, 1440);

std::vector<uint8_t> Cut(const std::vector<uint8_t>& bytes, size_t n) {
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

std::vector<uint8_t> WithWord(std::vector<uint8_t> bytes, size_t at, WORD value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  return bytes;
}

std::vector<uint8_t> WithLong(std::vector<uint8_t> bytes, size_t at, DWORD value) {
  return WithWord(WithWord(std::move(bytes), at, static_cast<WORD>(value)), at + 2,
                  static_cast<WORD>(value >> 16));
}

TEST_F(MetafileReaderTest, FailuresShowTheirBoxesInOrderAndLeaveNothing) {
  const std::string name = "Picture.wmf";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::vector<Shown> boxes;
    HGLOBAL result;  // what result holds afterwards
    KavCall fail = KAV_CALL_KIND_COUNT;
    uint32_t nth = 0;
  } cases[] = {
      {"three bytes", {1, 0, 9}, {{"unable to read file", kExclamation}}, kUntouched},
      {"the first read fails",
       kPlaceable,
       {{"unable to read file", kExclamation}},
       kUntouched,
       KAV_CALL_READ,
       1},
      {"a placeable header cut short", Cut(kPlaceable, 21), {{"Unable to read placeable header", kStop}}, 0},
      // No METAHEADER was read in this call, so there is no type to test.
      {"a placeable header alone", Cut(kPlaceable, 22), {{"Unable to read metafile header", kStop}}, 0},
      {"one byte of the METAHEADER", Cut(kPlaceable, 23), {{"Unable to read metafile header", kStop}}, 0},
      {"a METAHEADER cut short, type 1", Cut(kPlaceable, 39), {{"Unable to read metafile header", kStop}}, 0},
      {"a METAHEADER cut short, type 5",
       Cut(WithWord(kPlaceable, 22, 5), 30),
       {{"Unable to read metafile header", kStop}, {"This file is not a valid metafile", kExclamation}},
       0},
      {"the METAHEADER read fails",
       kPlaceable,
       {{"Unable to read metafile header", kStop}},
       0,
       KAV_CALL_READ,
       3},
      {"no memory for the bits",
       kPlaceable,
       {{"Unable to allocate memory for metafile bits", kStop}},
       0,
       KAV_CALL_GLOBAL_ALLOC,
       1},
      // mtSize x 2 is beyond 32 bits: it must not wrap to a small block.
      {"mtSize of 0x80000028 words",
       WithLong(kPlaceable, 28, 0x80000028),
       {{"Unable to allocate memory for metafile bits", kStop}},
       0},
      {"mtSize of 0xFFFFFFFF words",
       WithLong(kPlaceable, 28, 0xFFFFFFFF),
       {{"Unable to allocate memory for metafile bits", kStop}},
       0},
      {"mtSize beyond the ceiling",
       WithLong(kPlaceable, 28, 0x7FFFFFFF),
       {{"Unable to allocate memory for metafile bits", kStop}},
       0},
      {"the bits do not lock",
       kPlaceable,
       {{"Unable to lock memory for metafile bits", kStop}},
       0,
       KAV_CALL_GLOBAL_LOCK,
       1},
      {"the bits do not read", kPlaceable, {{"Unable to read metafile bits", kStop}}, 0, KAV_CALL_READ, 4},
      {"the platform refuses the metafile",
       WithWord(kPlaceable, 24, 8),
       {{"Unable to convert metafile", kStop}},
       0},
      {"the platform refuses the metafile, type 0",
       WithWord(WithWord(kPlaceable, 24, 8), 22, 0),
       {{"Unable to convert metafile", kStop}, {"This file is not a valid metafile", kExclamation}},
       0},
      {"SetMetaFileBits fails", kPlaceable, {{"Unable to convert metafile", kStop}}, 0, KAV_CALL_METAFILE, 1},
      {"no memory for the record",
       kPlaceable,
       {{"Unable to convert metafile", kStop}},
       0,
       KAV_CALL_GLOBAL_ALLOC,
       2},
      {"the record does not lock",
       kPlaceable,
       {{"Unable to convert metafile", kStop}},
       0,
       KAV_CALL_GLOBAL_LOCK,
       2},
      // Plain files.
      {"a plain header cut short", Cut(kSmall, 17), {{"unable to read metafile header", kExclamation}}, 0},
      {"a plain header cut short, type 7",
       Cut(WithWord(kSmall, 0, 7), 10),
       {{"unable to read metafile header", kExclamation},
        {"This file is not a valid metafile", kExclamation}},
       0},
      {"a plain header that does not read",
       WithWord(kSmall, 0, 7),
       {{"unable to read metafile header", kExclamation}},
       0,
       KAV_CALL_READ,
       2},
      {"the platform refuses the plain file",
       WithWord(kSmall, 4, 0x0200),
       {{"unable to read metafile header", kExclamation}},
       0},
      {"the platform refuses the plain file, type 3",
       WithWord(WithWord(kSmall, 4, 0x0200), 0, 3),
       {{"unable to read metafile header", kExclamation},
        {"This file is not a valid metafile", kExclamation}},
       0},
      {"a plain file shorter than its mtSize",
       Cut(kSmall, 60),
       {{"unable to read metafile header", kExclamation}},
       0},
      {"GetMetaFile fails",
       kSmall,
       {{"unable to read metafile header", kExclamation}},
       0,
       KAV_CALL_METAFILE,
       1},
      {"no memory for the plain record",
       kSmall,
       {{"Unable to load metafile", kStop}},
       0,
       KAV_CALL_GLOBAL_ALLOC,
       1},
      {"the plain record does not lock",
       kSmall,
       {{"Unable to load metafile", kStop}},
       0,
       KAV_CALL_GLOBAL_LOCK,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    presenter_.clear();
    std::string path = dir_.Write("any name", c.bytes);
    if (c.nth) KavFailCall(c.fail, c.nth);
    HGLOBAL result = kUntouched;
    EXPECT_EQ(READWMF(9, path.c_str(), name.c_str(), &result), 0);
    KavClearFailures();
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
  }
}

TEST_F(MetafileReaderTest, EarlyExitsTestTheNameAndTheLength) {
  std::string path = dir_.Write("a.wmf", kPlaceable);
  std::string missing = (dir_.path() / "missing.wmf").string();
  std::string big = dir_.Write("big.wmf", "");
  std::filesystem::resize_file(big, 8000000);
  struct Case {
    std::string path;
    const char* name;
    std::vector<std::string> texts;
  } cases[] = {
      {"", "a.wmf", {}},
      {missing, "Missing.WMF", {"Cannot open file \nMissing.WMF"}},
      {big, "big.wmf", {"File is too large - \nbig.wmf"}},
      {path, "wmf", {}},  // fewer than 4 characters
      {path, "a.bmp", {}},
      {path, "a.wmf.txt", {}},
      {path, "", {}},
  };
  for (const Case& c : cases) {
    presenter_.clear();
    HGLOBAL result = kUntouched;
    EXPECT_EQ(READWMF(9, c.path.c_str(), c.name, &result), 0) << c.name;
    EXPECT_EQ(presenter_.texts(), c.texts) << c.name;
    for (const kavtest::Box& b : presenter_.boxes()) EXPECT_EQ(b.style, kExclamation);
    EXPECT_EQ(result, kUntouched) << c.name;
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_) << c.name;
  }
}

TEST_F(MetafileReaderTest, TheNameTestIgnoresCaseAndAFileBelowTheCeilingIsRead) {
  std::vector<uint8_t> padded = kPlaceable;
  padded.resize(7999999);  // bytes behind the metafile are not read
  std::string just_below = dir_.Write("below", padded);
  for (const char* name : {"x.wmf", "X.WMF", "x.WmF", ".wmf", "xwmf"}) {
    HGLOBAL result = kUntouched;
    ASSERT_EQ(READWMF(9, just_below.c_str(), name, &result), 1) << name;
    EXPECT_EQ(Take(result).bytes, kSmall);
  }
  EXPECT_TRUE(presenter_.boxes().empty());
}

TEST_F(MetafileReaderTest, PlaceableExtentsAreHundredthsOfAMillimetre) {
  struct Case {
    int16_t left, top, right, bottom;
    WORD inch;
    int16_t x_ext, y_ext;
  } cases[] = {
      {0, 0, 1440, 720, 1440, 2540, 1270},
      {1440, 720, 0, 0, 1440, 2540, 1270},  // right < left, bottom < top
      {0, 0, 1, 1, 1000, 2, 2},             // 2.54, truncated
      {0, 0, 1440, 720, 0, 0, 0},           // no scale
      {-8, -8, 1897, 684, 575, 8415, 3056},
      {10, 20, 10, 20, 96, 0, 0},
      // The difference is taken in 16 bits: 32767 - (-32768) wraps to -1.
      {32767, 0, -32768, 0, 1, 2540, 0},
      // 100 inches are 254,000 hundredths, of which the low 16 bits are kept.
      {0, 0, 100, 0, 1, static_cast<int16_t>(254000 & 0xFFFF), 0},
      // Units per inch read without sign.
      {0, 0, 32767, 0, 65535, 1269, 0},
      // Divided before it is multiplied, in double precision: 67 / 254 x 2540 is 669.99...
      // (multiplied first, 670), 35 / 254 x 2540 is 350 (in single precision, 349.99...).
      {0, 0, 67, 35, 254, 669, 350},
  };
  for (const Case& c : cases) {
    std::string path = dir_.Write("p.wmf", Placeable(kSmall, c.left, c.top, c.right, c.bottom, c.inch));
    HGLOBAL result = kUntouched;
    ASSERT_EQ(READWMF(9, path.c_str(), "p.wmf", &result), 1);
    Picture p = Take(result);
    EXPECT_EQ(p.record.mm, MM_ANISOTROPIC);
    EXPECT_EQ(p.record.xExt, c.x_ext) << c.left << ' ' << c.right << ' ' << c.inch;
    EXPECT_EQ(p.record.yExt, c.y_ext) << c.top << ' ' << c.bottom << ' ' << c.inch;
    EXPECT_EQ(p.bytes, kSmall);
  }
  EXPECT_TRUE(presenter_.boxes().empty());
}

TEST_F(MetafileReaderTest, APlaceableMetafileIsReadWholeAndAShortOneEndsInZeros) {
  std::vector<uint8_t> large = Metafile(60000);  // 120,000 bytes: several reads
  std::vector<uint8_t> trailing = kSmall;
  trailing.insert(trailing.end(), 30, 0xCC);  // behind mtSize: not read
  std::vector<uint8_t> cut = Cut(Metafile(500), 700);
  std::vector<uint8_t> cut_expected = cut;
  cut_expected.resize(1000, 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> metafile;
    std::vector<uint8_t> expected;
  } cases[] = {
      {"120,000 bytes", large, large},
      {"bytes behind mtSize", trailing, kSmall},
      {"a file that ends early", cut, cut_expected},
  };
  for (const Case& c : cases) {
    std::string path = dir_.Write("p.wmf", Placeable(c.metafile, 0, 0, 100, 100, 100));
    HGLOBAL result = kUntouched;
    ASSERT_EQ(READWMF(9, path.c_str(), "p.wmf", &result), 1) << c.what;
    EXPECT_EQ(Take(result).bytes, c.expected) << c.what;
  }
  EXPECT_TRUE(presenter_.boxes().empty());
}

TEST_F(MetafileReaderTest, TheTypeTestShowsItsBoxAfterASuccessfulLoad) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool invalid;
  } cases[] = {
      {"plain, type 1", kSmall, false},
      {"plain, type 2", WithWord(kSmall, 0, 2), false},
      {"plain, type 3", WithWord(kSmall, 0, 3), true},
      {"placeable, type 2", Placeable(WithWord(kSmall, 0, 2), 0, 0, 10, 10, 10), false},
      {"placeable, type 0", Placeable(WithWord(kSmall, 0, 0), 0, 0, 10, 10, 10), true},
  };
  for (const Case& c : cases) {
    presenter_.clear();
    std::string path = dir_.Write("t.wmf", c.bytes);
    HGLOBAL result = kUntouched;
    ASSERT_EQ(READWMF(9, path.c_str(), "t.wmf", &result), 1) << c.what;
    Take(result);
    std::vector<Shown> expected;
    if (c.invalid) expected.push_back({"This file is not a valid metafile", kExclamation});
    EXPECT_EQ(Boxes(), expected) << c.what;
  }
}

TEST_F(MetafileReaderTest, APlainMetafileGetsTheScreensExtents) {
  KavSetScreenSize(800, 600);
  std::string path = dir_.Write("plain.wmf", kSmall);
  HGLOBAL result = kUntouched;
  ASSERT_EQ(READWMF(9, path.c_str(), "plain.wmf", &result), 1);
  Picture p = Take(result);
  EXPECT_EQ(p.record.mm, MM_TEXT);
  EXPECT_EQ(p.record.xExt, 800);
  EXPECT_EQ(p.record.yExt, 600);
  EXPECT_EQ(p.bytes, kSmall);
  EXPECT_TRUE(presenter_.boxes().empty());
}

TEST_F(MetafileReaderTest, APlainMetafileTakesTheDevicesExtentsOnlyIntoItsRecord) {
  std::string path = dir_.Write("plain.wmf", kSmall);
  struct Case {
    const char* what;
    KavCall fail;
    BOOL returned;
    uint32_t device_contexts;  // taken during the call
  } cases[] = {
      {"a record", KAV_CALL_KIND_COUNT, 1, 1},
      {"no memory for the record", KAV_CALL_GLOBAL_ALLOC, 0, 0},
      {"the record does not lock", KAV_CALL_GLOBAL_LOCK, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KavResetCallCounts();
    if (c.fail != KAV_CALL_KIND_COUNT) KavFailCall(c.fail, 1);
    HGLOBAL result = kUntouched;
    EXPECT_EQ(READWMF(9, path.c_str(), "plain.wmf", &result), c.returned);
    KavClearFailures();
    EXPECT_EQ(KavCallCount(KAV_CALL_GET_DC), c.device_contexts);
    if (result) Take(result);
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
  }
}

TEST_F(MetafileReaderTest, APlainMetafileIsLoadedByItsPathWhateverTheName) {
  std::string path = dir_.Write("sub/real.wmf", kSmall);
  std::string other = dir_.Write("other.wmf", Metafile(30));
  // The name is the host's text for messages: a title, or even the path of another file.
  for (const std::string& name : {std::string("My drawing.wmf"), other, std::string("real.wmf")}) {
    HGLOBAL result = kUntouched;
    ASSERT_EQ(READWMF(9, path.c_str(), name.c_str(), &result), 1) << name;
    EXPECT_EQ(Take(result).bytes, kSmall) << name;
  }
  EXPECT_TRUE(presenter_.boxes().empty());
}

TEST_F(MetafileReaderTest, NoTypeFromAnEarlierCallDecidesABox) {
  // Each file is read right after one of type 7: a call that reads no type of its own shows no
  // type box.
  std::string invalid = dir_.Write("invalid.wmf", Cut(WithWord(kSmall, 0, 7), 10));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    Shown box;
    KavCall fail = KAV_CALL_KIND_COUNT;
    uint32_t nth = 0;
  } cases[] = {
      {"a placeable header cut short", Cut(kPlaceable, 21), {"Unable to read placeable header", kStop}},
      {"a placeable header alone", Cut(kPlaceable, 22), {"Unable to read metafile header", kStop}},
      {"one byte of the METAHEADER", Cut(kPlaceable, 23), {"Unable to read metafile header", kStop}},
      {"the METAHEADER read fails", kPlaceable, {"Unable to read metafile header", kStop}, KAV_CALL_READ, 3},
      {"a plain header that does not read",
       kSmall,
       {"unable to read metafile header", kExclamation},
       KAV_CALL_READ,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HGLOBAL result = kUntouched;
    presenter_.clear();
    EXPECT_EQ(READWMF(9, invalid.c_str(), "invalid.wmf", &result), 0);
    EXPECT_EQ(presenter_.boxes().size(), 2u);  // the second is the type test's
    presenter_.clear();
    std::string path = dir_.Write("next.wmf", c.bytes);
    if (c.nth) KavFailCall(c.fail, c.nth);
    EXPECT_EQ(READWMF(9, path.c_str(), "next.wmf", &result), 0);
    KavClearFailures();
    EXPECT_EQ(Boxes(), std::vector<Shown>{c.box});
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_);
  }
}

}  // namespace
