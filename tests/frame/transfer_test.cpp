// LREAD, LWRITE and FileLength.
#include <vector>

#include "frame/file_ops.h"
#include "support/fixtures.h"

namespace {

using kavtest::PlatformTest;

class TransferTest : public PlatformTest {
 protected:
  std::string FileOf(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return dir_.Write("data-" + std::to_string(n), bytes);
  }
};

TEST_F(TransferTest, ReadsInPiecesOf16383Bytes) {
  struct Case {
    DWORD file_size, count, result, platform_reads;
  } cases[] = {
      {16383, 16383, 16383, 1}, {16384, 16384, 16384, 2}, {50000, 50000, 50000, 4},
      {100, 0, 0, 1},            // nothing asked: one call, and 0 like a failure
      {20000, 40000, 0, 2},      // the file ends first
      {200000, 150000, 150000, 10},
  };
  for (const Case& c : cases) {
    std::string path = FileOf(c.file_size);
    HFILE f = _lopen(path.c_str(), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    std::vector<uint8_t> buf(c.count + 1, 0xEE);
    KavResetCallCounts();
    EXPECT_EQ(LREAD(f, buf.data(), c.count), c.result) << c.count;
    EXPECT_EQ(KavCallCount(KAV_CALL_READ), c.platform_reads) << c.count;
    // What came stays in the buffer, also after a short read.
    size_t came = std::min<size_t>(c.count, c.file_size);
    for (size_t i = 0; i < came; i += 1111) ASSERT_EQ(buf[i], static_cast<uint8_t>(i * 7 + i / 251)) << i;
    if (came > 0) {
      EXPECT_EQ(buf[came - 1], static_cast<uint8_t>((came - 1) * 7 + (came - 1) / 251));
    }
    EXPECT_EQ(_llseek(f, 0, 1), static_cast<LONG>(came));
    _lclose(f);
  }
}

TEST_F(TransferTest, AFailingPieceStopsTheRead) {
  std::string path = FileOf(50000);
  HFILE f = _lopen(path.c_str(), OF_READ);
  std::vector<uint8_t> buf(50000);
  KavFailCall(KAV_CALL_READ, 2);
  KavResetCallCounts();
  EXPECT_EQ(LREAD(f, buf.data(), 50000), 0u);
  EXPECT_EQ(KavCallCount(KAV_CALL_READ), 2u);
  EXPECT_EQ(buf[16382], static_cast<uint8_t>(16382 * 7 + 16382 / 251));
  _lclose(f);
}

TEST_F(TransferTest, WritesInPiecesAndReadsBack) {
  std::string path = (dir_.path() / "w.bin").string();
  std::vector<uint8_t> data(70000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i ^ (i >> 8));
  HFILE f = _lcreat(path.c_str(), 0);
  KavResetCallCounts();
  EXPECT_EQ(LWRITE(f, data.data(), 70000), 70000u);
  EXPECT_EQ(KavCallCount(KAV_CALL_WRITE), 5u);  // four of 16,383 and one of 4,468
  EXPECT_EQ(LWRITE(f, data.data(), 0), 0u);
  KavFailCall(KAV_CALL_WRITE, 1);
  EXPECT_EQ(LWRITE(f, data.data(), 10), 0u);
  _lclose(f);
  f = _lopen(path.c_str(), OF_READ);
  std::vector<uint8_t> back(70000);
  EXPECT_EQ(LREAD(f, back.data(), 70000), 70000u);
  EXPECT_EQ(back, data);
  EXPECT_EQ(kav::FileLength(f), 70000);
  _lclose(f);
}

TEST_F(TransferTest, FileLengthKeepsThePosition) {
  std::string path = FileOf(1000);
  HFILE f = _lopen(path.c_str(), OF_READ);
  ASSERT_EQ(_llseek(f, 100, 0), 100);
  EXPECT_EQ(kav::FileLength(f), 1000);
  EXPECT_EQ(_llseek(f, 0, 1), 100);
  KavFailCall(KAV_CALL_SEEK, 2);  // the seek to the end
  EXPECT_EQ(kav::FileLength(f), -1);
  EXPECT_GE(static_cast<DWORD>(kav::FileLength(HFILE_ERROR)), kav::kMaxPictureFileSize);
  _lclose(f);
}

}  // namespace
