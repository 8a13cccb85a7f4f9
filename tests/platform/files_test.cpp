#include <sys/stat.h>

#include "support/fixtures.h"

namespace {

using kavtest::PlatformTest;

class FilesTest : public PlatformTest {};

TEST_F(FilesTest, OpensRegularFilesOnly) {
  std::string file = dir_.Write("a.bin", std::string("abc"));
  std::string fifo = (dir_.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool opens;
  } cases[] = {{file, true}, {dir_.path().string(), false}, {fifo, false}, {"/no/such/file", false}, {"", false}};
  for (const Case& c : cases) {
    HFILE f = _lopen(c.path.c_str(), OF_READ);
    EXPECT_EQ(f != HFILE_ERROR, c.opens) << c.path;
    if (f != HFILE_ERROR) {
      EXPECT_EQ(KavLiveObjects(KAV_LIVE_FILE), before_.count[KAV_LIVE_FILE] + 1);
      EXPECT_EQ(_lclose(f), 0);
    }
  }
}

TEST_F(FilesTest, ReadsSeeksAndReportsErrorsAsTheSystemDid) {
  std::string path = dir_.Write("ten.bin", std::string("0123456789"));
  HFILE f = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(f, HFILE_ERROR);
  char buf[16] = {};
  EXPECT_EQ(_lread(f, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  EXPECT_EQ(_llseek(f, 0, 1), 4);
  EXPECT_EQ(_lread(f, buf, 16), 6);  // fewer at the end of the file
  EXPECT_EQ(_lread(f, buf, 16), 0);
  EXPECT_EQ(_llseek(f, -3, 2), 7);
  EXPECT_EQ(_llseek(f, -1, 0), -1);  // before the start
  EXPECT_EQ(_llseek(f, 0, 1), 7);    // a failed seek leaves the position
  EXPECT_EQ(_llseek(f, 0, 3), -1);   // no such origin
  EXPECT_EQ(_lwrite(f, "x", 1), 0xFFFF);  // opened for reading only
  EXPECT_EQ(_lclose(f), 0);
  // A closed or foreign handle.
  EXPECT_EQ(_lread(f, buf, 1), 0xFFFF);
  EXPECT_EQ(_llseek(f, 0, 0), -1);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
  EXPECT_EQ(_lread(HFILE_ERROR, buf, 1), 0xFFFF);
}

TEST_F(FilesTest, CreatesAndWrites) {
  std::string path = (dir_.path() / "out.bin").string();
  HFILE f = _lcreat(path.c_str(), 0);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(_lwrite(f, "hello", 5), 5);
  EXPECT_EQ(_lclose(f), 0);
  f = _lopen(path.c_str(), OF_READWRITE);
  ASSERT_NE(f, HFILE_ERROR);
  char buf[8] = {};
  EXPECT_EQ(_lread(f, buf, 8), 5);
  EXPECT_EQ(std::string(buf), "hello");
  EXPECT_EQ(_lclose(f), 0);
}

TEST_F(FilesTest, TheNthCallOfAKindFails) {
  std::string path = dir_.Write("f.bin", std::string(100, 'x'));
  HFILE f = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(f, HFILE_ERROR);
  char buf[10];
  uint32_t reads = KavCallCount(KAV_CALL_READ);
  KavFailCall(KAV_CALL_READ, 2);
  EXPECT_EQ(_lread(f, buf, 10), 10);
  EXPECT_EQ(_lread(f, buf, 10), 0xFFFF);
  EXPECT_EQ(_lread(f, buf, 10), 10);  // only that one call
  EXPECT_EQ(KavCallCount(KAV_CALL_READ), reads + 3);
  KavFailCall(KAV_CALL_SEEK, 1);
  EXPECT_EQ(_llseek(f, 0, 0), -1);
  EXPECT_EQ(_lclose(f), 0);
  KavFailCall(KAV_CALL_OPEN, 1);
  EXPECT_EQ(_lopen(path.c_str(), OF_READ), HFILE_ERROR);
}

}  // namespace
