#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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
  } cases[] = {
      {file, true}, {dir_.path().string(), false}, {fifo, false}, {"/no/such/file", false}, {"", false}};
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
  EXPECT_EQ(_llseek(f, -1, 0), -1);       // before the start
  EXPECT_EQ(_llseek(f, 0, 1), 7);         // a failed seek leaves the position
  EXPECT_EQ(_llseek(f, 0, 3), -1);        // no such origin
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

// Reads are served from a buffer read ahead, seeks within it move only its place, and writes go
// where the reads have reached: a long mixed run of reads, seeks and writes of many sizes through
// one handle must give, call by call, what the file itself holds and what the system's calls
// gave, beside a plain model of the file.
TEST_F(FilesTest, MixedReadsSeeksAndWritesSeeTheFileAsItIs) {
  std::vector<uint8_t> model(700 * 1024);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (uint8_t& b : model) b = static_cast<uint8_t>(next());
  std::string path = dir_.Write("mixed.bin", model);
  HFILE f = _lopen(path.c_str(), OF_READWRITE);
  ASSERT_NE(f, HFILE_ERROR);
  int64_t pos = 0;
  std::vector<uint8_t> got(65535);
  for (int step = 0; step < 4000; ++step) {
    const uint32_t r = next();
    const uint32_t sizes[] = {1, 7, 100, 4096, 16383, 65535};
    const UINT count = static_cast<UINT>(sizes[r % 6] - (r >> 4) % 3 * (sizes[r % 6] > 2));
    switch ((r >> 8) % 8) {
      case 0:
      case 1:
      case 2:
      case 3: {  // a read, fewer bytes or none at the end
        const UINT n = _lread(f, got.data(), count);
        const int64_t expect = std::clamp<int64_t>(static_cast<int64_t>(model.size()) - pos, 0, count);
        ASSERT_EQ(n, expect) << "step " << step;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + n, model.begin() + pos)) << "step " << step;
        pos += n;
        break;
      }
      case 4: {  // back or on a little, from here
        const LONG by = static_cast<LONG>((r >> 12) % 40000) - 20000;
        const LONG at = _llseek(f, by, 1);
        ASSERT_EQ(at, pos + by < 0 ? -1 : pos + by) << "step " << step;
        if (at >= 0) pos = at;
        break;
      }
      case 5: {  // anywhere, from the start or the end (even past it)
        const LONG to = static_cast<LONG>((r >> 12) % (model.size() + 1000));
        const bool from_end = (r >> 11) & 1;
        const LONG at = from_end ? _llseek(f, to - static_cast<LONG>(model.size()), 2) : _llseek(f, to, 0);
        ASSERT_EQ(at, to) << "step " << step;
        pos = at;
        break;
      }
      case 6: {  // where am I
        ASSERT_EQ(_llseek(f, 0, 1), pos) << "step " << step;
        break;
      }
      default: {  // a write here, which later reads see; past the end it leaves zeros before it
        std::vector<uint8_t> bytes(count % 5000 + 1, static_cast<uint8_t>(step));
        ASSERT_EQ(_lwrite(f, bytes.data(), static_cast<UINT>(bytes.size())), bytes.size()) << "step " << step;
        if (static_cast<size_t>(pos) + bytes.size() > model.size()) model.resize(pos + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), model.begin() + pos);
        pos += static_cast<int64_t>(bytes.size());
        break;
      }
    }
  }
  EXPECT_EQ(_lclose(f), 0);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            model);
}

// A closed file's read-ahead buffer serves the next file that reads ahead: each of two files
// read in turn, one closed while the other goes on, gives its own bytes and never the other's.
TEST_F(FilesTest, FilesReadInTurnGiveTheirOwnBytes) {
  std::vector<uint8_t> a(600 * 1024), b(900 * 1024);
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(255 - i * 3 - i / 3000);
  const std::string pa = dir_.Write("a.bin", a), pb = dir_.Write("b.bin", b);
  HFILE fa = _lopen(pa.c_str(), OF_READ), fb = _lopen(pb.c_str(), OF_READ);
  ASSERT_NE(fa, HFILE_ERROR);
  ASSERT_NE(fb, HFILE_ERROR);
  std::vector<uint8_t> got_a, got_b, piece(16383);
  auto take = [&](HFILE f, std::vector<uint8_t>& into) {
    const UINT n = _lread(f, piece.data(), static_cast<UINT>(piece.size()));
    if (n != 0xFFFF) into.insert(into.end(), piece.begin(), piece.begin() + n);
    return n;
  };
  while (take(fa, got_a) != 0) take(fb, got_b);  // a's buffer grows to its largest
  EXPECT_EQ(_lclose(fa), 0);
  while (take(fb, got_b) != 0) {
  }
  EXPECT_EQ(_lclose(fb), 0);
  fa = _lopen(pa.c_str(), OF_READ);  // and again, from what the two left behind
  ASSERT_NE(fa, HFILE_ERROR);
  std::vector<uint8_t> again;
  while (take(fa, again) != 0) {
  }
  EXPECT_EQ(_lclose(fa), 0);
  EXPECT_TRUE(got_a == a);
  EXPECT_TRUE(got_b == b);
  EXPECT_TRUE(again == a);
}

// The bytes a host hands over for a path read as the file of those bytes reads: the same step by
// step, errors and positions included.
TEST_F(FilesTest, AMemoryFileReadsAndSeeksAsTheFileOnDisk) {
  const std::string bytes = "0123456789";
  const std::string disk = dir_.Write("ten.bin", bytes);
  const std::string memory = (dir_.path() / "in-memory.bin").string();
  KavSetMemoryFile(memory.c_str(), bytes.data(), bytes.size());
  struct Step {
    char op;  // r: read n, s: seek n from origin, w: write n
    LONG n;
    int origin;
  } steps[] = {{'r', 4, 0},  {'s', 0, 1},         {'r', 16, 0}, {'r', 16, 0},  {'s', -3, 2}, {'r', 2, 0},
               {'s', -1, 0}, {'s', 0, 1},         {'s', 0, 3},  {'s', 100, 0}, {'r', 4, 0},  {'s', 5, 0},
               {'r', 0, 0},  {'s', INT32_MAX, 0}, {'s', 1, 1},  {'s', 0, 1},   {'w', 1, 0},  {'s', -11, 2}};
  HFILE files[2] = {_lopen(disk.c_str(), OF_READ), _lopen(memory.c_str(), OF_READ)};
  ASSERT_NE(files[0], HFILE_ERROR);
  ASSERT_NE(files[1], HFILE_ERROR);
  EXPECT_EQ(KavLiveObjects(KAV_LIVE_FILE), before_.count[KAV_LIVE_FILE] + 2);
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& st = steps[i];
    long results[2];
    std::string got[2];
    for (int k = 0; k < 2; ++k) {
      char buf[16] = {};
      if (st.op == 'r') {
        results[k] = static_cast<long>(_lread(files[k], buf, static_cast<UINT>(st.n)));
        if (results[k] != 0xFFFF) got[k].assign(buf, static_cast<size_t>(results[k]));
      } else if (st.op == 's') {
        results[k] = _llseek(files[k], st.n, st.origin);
      } else {
        results[k] = static_cast<long>(_lwrite(files[k], "x", static_cast<UINT>(st.n)));
      }
    }
    EXPECT_EQ(results[1], results[0]) << "step " << i << ": " << st.op << " " << st.n;
    EXPECT_EQ(got[1], got[0]) << "step " << i;
  }
  EXPECT_EQ(_lclose(files[0]), 0);
  EXPECT_EQ(_lclose(files[1]), 0);
  EXPECT_EQ(_lclose(files[1]), HFILE_ERROR);
  KavSetMemoryFile(nullptr, nullptr, 0);
}

// A memory file opens only for reading, each opening with a position of its own, and stands in
// only for its own path while it is set; GetMetaFile loads it as it loads the file.
TEST_F(FilesTest, AMemoryFileIsReadOnlyAndOnlyWhileSet) {
  // A metafile header of 9 words, version 3, 12 words in all, and the end record.
  const std::vector<uint8_t> wmf = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
  const std::string path = (dir_.path() / "picture.wmf").string();
  KavSetMemoryFile(path.c_str(), wmf.data(), wmf.size());
  EXPECT_EQ(_lopen(path.c_str(), OF_WRITE), HFILE_ERROR);
  EXPECT_EQ(_lopen(path.c_str(), OF_READWRITE), HFILE_ERROR);
  EXPECT_EQ(_lcreat(path.c_str(), 0), HFILE_ERROR);
  EXPECT_EQ(_lopen((path + "x").c_str(), OF_READ), HFILE_ERROR);
  HFILE a = _lopen(path.c_str(), OF_READ), b = _lopen(path.c_str(), OF_READ);
  ASSERT_NE(a, HFILE_ERROR);
  ASSERT_NE(b, HFILE_ERROR);
  uint8_t buf[4] = {};
  EXPECT_EQ(_lread(a, buf, 4), 4u);
  EXPECT_EQ(_lread(b, buf, 2), 2u);
  EXPECT_EQ(_llseek(a, 0, 1), 4);
  EXPECT_EQ(_llseek(b, 0, 1), 2);
  EXPECT_EQ(_lclose(a), 0);
  EXPECT_EQ(_lclose(b), 0);

  HMETAFILE from_memory = GetMetaFile(path.c_str());
  ASSERT_NE(from_memory, 0);
  std::vector<uint8_t> loaded(wmf.size());
  EXPECT_EQ(KavGetMetaFileBytes(from_memory, loaded.data(), static_cast<DWORD>(loaded.size())), wmf.size());
  EXPECT_EQ(loaded, wmf);
  DeleteMetaFile(from_memory);
  KavSetMemoryFile(path.c_str(), wmf.data(), wmf.size() - 1);  // shorter than its header says
  EXPECT_EQ(GetMetaFile(path.c_str()), 0);

  KavSetMemoryFile(nullptr, nullptr, 0);
  EXPECT_EQ(_lopen(path.c_str(), OF_READ), HFILE_ERROR);  // nothing on disk
  EXPECT_EQ(GetMetaFile(path.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
