// Large PNG rows compressed in bands on the platform's workers: the bands join into one zlib stream
// of exactly the rows, whatever the number of workers, and a failure in any band is the call's.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "api/png_deflate.h"
#include "kavlib1/host.h"
#include "kavlib1/kavlib1.hpp"

namespace {

using kavlib1::detail::BandedStream;
using kavlib1::detail::BandLevel;
using kavlib1::detail::kBandBytes;

// Rows that compress as drawings do: runs, repeats of earlier rows and some noise.
std::vector<uint8_t> Rows(size_t stride, size_t rows) {
  std::vector<uint8_t> out(stride * rows);
  uint32_t seed = 99;
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* row = out.data() + y * stride;
    seed = seed * 1103515245u + 12345u;
    if (y >= 3 && seed % 3 == 0) {
      std::copy_n(row - 3 * stride, stride, row);
      continue;
    }
    for (size_t x = 0; x < stride; ++x) {
      if (x % 64 == 0) seed = seed * 1103515245u + 12345u;
      row[x] = static_cast<uint8_t>((seed >> 24) % 5 == 0 ? x * 7 + (seed >> 16) : (seed >> 8) & 3);
    }
  }
  return out;
}

std::vector<uint8_t> Inflate(const BandedStream& s, size_t expected, int* status) {
  std::vector<uint8_t> out(expected + 1);
  z_stream z{};
  inflateInit(&z);
  z.next_in = s.bytes.get();
  z.avail_in = static_cast<uInt>(s.size);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  *status = inflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the stream's end";
  inflateEnd(&z);
  return out;
}

class Workers {
 public:
  explicit Workers(unsigned n) { KavSetWorkerThreads(n); }
  ~Workers() { KavSetWorkerThreads(0); }
};

TEST(PngBandsTest, TheBandsJoinIntoTheRowsWithAnyNumberOfWorkers) {
  const struct {
    const char* name;
    size_t stride, rows;
  } cases[] = {
      {"less than a band", 1001, 50},
      {"one band exactly", 1025, kBandBytes / 1025},
      {"one row over a band", 1001, kBandBytes / 1001 + 1},
      {"many bands and a part", 3001, 9 * (kBandBytes / 3001) + 5},
      {"rows of one byte", 1, 3 * kBandBytes + 17},
      {"a row wider than a band", kBandBytes + 7, 4},
      {"a row wider than a band, alone", 2 * kBandBytes + 1, 1},
  };
  for (const BandLevel level : {BandLevel{1, Z_DEFAULT_STRATEGY}, BandLevel{4, Z_DEFAULT_STRATEGY}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", level " + std::to_string(level.level));
      const std::vector<uint8_t> rows = Rows(c.stride, c.rows);
      std::vector<uint8_t> first;
      for (unsigned workers : {1u, 2u, 8u}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        Workers w(workers);
        const BandedStream s = kavlib1::detail::DeflateBands(rows.data(), rows.size(), c.stride, level);
        ASSERT_GT(s.size, 6u);
        const std::vector<uint8_t> bytes(s.bytes.get(), s.bytes.get() + s.size);
        if (first.empty()) first = bytes;
        EXPECT_TRUE(bytes == first) << "the file depends on the workers";
        int status = 0;
        EXPECT_TRUE(Inflate(s, rows.size(), &status) == rows);
        EXPECT_EQ(status, Z_STREAM_END);  // and inflate checked the Adler-32
        const auto adler = static_cast<uint32_t>(adler32(1, rows.data(), static_cast<uInt>(rows.size())));
        EXPECT_EQ(uint32_t{bytes[s.size - 4]} << 24 | uint32_t{bytes[s.size - 3]} << 16 |
                      uint32_t{bytes[s.size - 2]} << 8 | bytes[s.size - 1],
                  adler);
        EXPECT_EQ((bytes[0] << 8 | bytes[1]) % 31, 0) << "a header zlib refuses";
      }
    }
  }
}

// An allocator that fails its nth call (0: none) and counts what is still allocated, from any
// thread.
struct Allocations {
  std::atomic<int> calls{0}, live{0};
  int fail_at = 0;

  static void* Alloc(void* opaque, unsigned items, unsigned size) {
    auto* a = static_cast<Allocations*>(opaque);
    if (++a->calls == a->fail_at) return nullptr;
    ++a->live;
    return ::operator new (size_t{items} * size);
  }
  static void Free(void* opaque, void* address) {
    --static_cast<Allocations*>(opaque)->live;
    ::operator delete(address);
  }
};

TEST(PngBandsTest, AFailedAllocationInAnyBandIsTheCallsFailureAndLeavesNothing) {
  const size_t stride = 2001;
  const std::vector<uint8_t> rows = Rows(stride, 5 * (kBandBytes / stride));
  const BandLevel level{4, Z_DEFAULT_STRATEGY};
  for (unsigned workers : {1u, 3u}) {
    SCOPED_TRACE("workers " + std::to_string(workers));
    Workers w(workers);
    Allocations counted;
    const kavlib1::detail::BandMemory memory{Allocations::Alloc, Allocations::Free, &counted};
    const BandedStream whole = kavlib1::detail::DeflateBands(rows.data(), rows.size(), stride, level, memory);
    ASSERT_GT(whole.size, 0u);
    EXPECT_EQ(counted.live, 0);
    // How many threads take part, and so how many streams allocate, is the scheduler's: an
    // allocation that was never made fails nothing.
    int failed = 0;
    for (int nth = 1; nth <= counted.calls + 5; ++nth) {
      SCOPED_TRACE("allocation " + std::to_string(nth) + " fails");
      Allocations failing;
      failing.fail_at = nth;
      const kavlib1::detail::BandMemory m{Allocations::Alloc, Allocations::Free, &failing};
      const BandedStream s = kavlib1::detail::DeflateBands(rows.data(), rows.size(), stride, level, m);
      if (failing.calls >= nth) {
        ++failed;
        EXPECT_EQ(s.size, 0u);
        EXPECT_EQ(s.bytes, nullptr);
      } else {
        ASSERT_EQ(s.size, whole.size);
        EXPECT_EQ(std::memcmp(s.bytes.get(), whole.bytes.get(), s.size), 0);
      }
      EXPECT_EQ(failing.live, 0);
    }
    EXPECT_GE(failed, 2);  // a stream's first allocation and a later one
  }
}

// What each job of one call saw.
struct Seen {
  std::vector<std::atomic<int>> runs;
  std::vector<unsigned> worker;
  std::vector<std::thread::id> thread;
  explicit Seen(size_t n) : runs(n), worker(n), thread(n) {}
};

void Record(void* context, size_t index, unsigned worker) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->runs[index];
  seen->worker[index] = worker;
  seen->thread[index] = std::this_thread::get_id();
  if (index % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

TEST(PngBandsTest, TheWorkersRunEveryJobOnceAndReturnWhenAllHaveRun) {
  EXPECT_GE(KavGetWorkerThreads(), 1u);
  EXPECT_LE(KavGetWorkerThreads(), 8u);
  for (unsigned workers : {1u, 2u, 8u}) {
    for (size_t count : {size_t{1}, size_t{3}, size_t{200}}) {
      SCOPED_TRACE("workers " + std::to_string(workers) + ", jobs " + std::to_string(count));
      Workers w(workers);
      EXPECT_EQ(KavGetWorkerThreads(), workers);
      Seen seen(count);
      KavRunJobs(Record, &seen, count);
      const unsigned most = static_cast<unsigned>(std::min<size_t>(workers, count));
      for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(seen.runs[i], 1) << "job " << i;
        EXPECT_LT(seen.worker[i], most) << "job " << i;
        // Worker 0 is the calling thread, and one worker is one thread.
        EXPECT_EQ(seen.worker[i] == 0, seen.thread[i] == std::this_thread::get_id()) << "job " << i;
      }
    }
  }
  Seen none(1);
  KavRunJobs(Record, &none, 0);
  EXPECT_EQ(none.runs[0], 0);
  KavSetWorkerThreads(0);
  EXPECT_GE(KavGetWorkerThreads(), 1u);
}

}  // namespace
