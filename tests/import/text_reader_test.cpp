#include <filesystem>
#include <fstream>
#include <iterator>

#include "import/text_reader.h"
#include "support/fixtures.h"

namespace {

using kavtest::PlatformTest;

constexpr HGLOBAL kUntouched = 0x7777;

class TextReaderTest : public PlatformTest {};

// The block of a successful read, freed.
std::vector<uint8_t> Take(HGLOBAL block) {
  std::vector<uint8_t> bytes = kavtest::BlockBytes(block);
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0);
  EXPECT_EQ(GlobalFree(block), 0);
  return bytes;
}

TEST_F(TextReaderTest, ReadsTheBytesAndAZeroBehindThem) {
  std::string limit(31999, 'x');
  limit[0] = '\r';
  limit[31998] = '\xE9';
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"one line", "Hello, world\r\n"},
      {"zeros inside", std::string("a\0b\0", 4)},
      {"31,999 bytes, the most there may be", limit},
  };
  for (const Case& c : cases) {
    std::string path = dir_.Write("t.txt", c.bytes);
    HGLOBAL result = kUntouched;
    ASSERT_EQ(kav::ReadTextFile(0, path.c_str(), "t.txt", &result), 1) << c.what;
    std::vector<uint8_t> expected(c.bytes.begin(), c.bytes.end());
    expected.push_back(0);
    EXPECT_EQ(Take(result), expected) << c.what;
  }
  EXPECT_TRUE(presenter_.boxes().empty());
}

TEST_F(TextReaderTest, FailuresReportTheirNumberWithTheName) {
  std::string good = dir_.Write("good.txt", "text");
  std::string too_long = dir_.Write("long.txt", std::string(32000, 'x'));
  std::string missing = (dir_.path() / "missing.txt").string();
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::string> texts;
    HGLOBAL result;
    KavCall fail = KAV_CALL_KIND_COUNT;
    uint32_t nth = 0;
  } cases[] = {
      {"no path", "", {}, kUntouched},
      {"missing", missing, {"Cannot open file \nNotes"}, kUntouched},
      {"32,000 bytes", too_long, {"File is too large - \nNotes"}, kUntouched},
      {"the length cannot be told", good, {"File is too large - \nNotes"}, kUntouched, KAV_CALL_SEEK, 2},
      {"no memory", good, {"Not enough memory for \nNotes"}, 0, KAV_CALL_GLOBAL_ALLOC, 1},
      {"the block does not lock", good, {"Not enough memory for \nNotes"}, 0, KAV_CALL_GLOBAL_LOCK, 1},
  };
  for (const Case& c : cases) {
    presenter_.clear();
    if (c.nth) KavFailCall(c.fail, c.nth);
    HGLOBAL result = kUntouched;
    EXPECT_EQ(kav::ReadTextFile(0, c.path.c_str(), "Notes", &result), 0) << c.what;
    KavClearFailures();
    EXPECT_EQ(presenter_.texts(), c.texts) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(kavtest::LiveCounts::Now(), before_) << c.what;
  }
}

TEST_F(TextReaderTest, AShortReadStillSucceedsWithZeros) {
  std::string path = dir_.Write("t.txt", "abcdef");
  KavFailCall(KAV_CALL_READ, 1);
  HGLOBAL result = kUntouched;
  ASSERT_EQ(kav::ReadTextFile(0, path.c_str(), "t.txt", &result), 1);
  EXPECT_EQ(Take(result), std::vector<uint8_t>(7, 0));
}

TEST_F(TextReaderTest, ReadsTheTextFilesOfTheCorpus) {
  std::vector<std::string> files = kavtest::CorpusFolder("txt");
  if (files.empty()) GTEST_SKIP() << "the corpus of real files is not beside the project";
  for (const std::string& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HGLOBAL result = kUntouched;
    if (expected.size() >= 32000) {
      EXPECT_EQ(kav::ReadTextFile(0, path.c_str(), "t", &result), 0) << path;
      EXPECT_EQ(presenter_.texts().back(), "File is too large - \nt");
      continue;
    }
    ASSERT_EQ(kav::ReadTextFile(0, path.c_str(), "t", &result), 1) << path;
    expected.push_back(0);
    EXPECT_EQ(Take(result), expected) << path;
  }
}

}  // namespace
