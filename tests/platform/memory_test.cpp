#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/gdi/engine/surface.h"
#include "platform/global_memory.h"
#include "platform/huge_pages.h"
#include "platform/local_heap.h"
#include "support/fixtures.h"

namespace {

using kavtest::PlatformTest;

class MemoryTest : public PlatformTest {};

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST_F(MemoryTest, GlobalBlocksAreZeroFilledAndLockedByCount) {
  for (DWORD size : {1u, 100u, 128u * 1024u, 3u * 1024u * 1024u + 5u}) {
    HGLOBAL h = GlobalAlloc(GHND, size);
    ASSERT_NE(h, 0) << size;
    EXPECT_EQ(GlobalSize(h), size);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, size));
    EXPECT_EQ(GlobalLock(h), p);  // the same flat memory
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2);
    EXPECT_EQ(KavLiveObjects(KAV_LIVE_GLOBAL_LOCKS), before_.count[KAV_LIVE_GLOBAL_LOCKS] + 2);
    EXPECT_EQ(GlobalUnlock(h), TRUE);   // still locked
    EXPECT_EQ(GlobalUnlock(h), FALSE);  // now unlocked
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    EXPECT_EQ(GlobalFree(h), 0);
  }
}

TEST_F(MemoryTest, ReallocationKeepsContentsAndZeroFillsNewBytes) {
  struct Case {
    DWORD from, to;
  } cases[] = {{10, 100}, {100, 200000}, {200000, 5000000}, {5000000, 100}, {4000, 4090}};
  for (const Case& c : cases) {
    HGLOBAL h = GlobalAlloc(GHND, c.from);
    ASSERT_NE(h, 0);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    std::memset(p, 0xAB, c.from);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, c.to, GHND), h) << c.from << "->" << c.to;
    p = static_cast<uint8_t*>(GlobalLock(h));
    DWORD kept = c.from < c.to ? c.from : c.to;
    for (DWORD i = 0; i < kept; i += 997) ASSERT_EQ(p[i], 0xAB);
    EXPECT_EQ(p[kept - 1], 0xAB);
    if (c.to > c.from) {
      EXPECT_TRUE(AllZero(p + c.from, c.to - c.from));
    }
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0);
  }
}

TEST_F(MemoryTest, ShrinkingThenGrowingAgainReadsZero) {
  HGLOBAL h = GlobalAlloc(GHND, 300000);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  std::memset(p, 0xFF, 300000);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 1000, GMEM_MOVEABLE), h);
  ASSERT_EQ(GlobalReAlloc(h, 300000, GHND), h);
  p = static_cast<uint8_t*>(GlobalLock(h));
  EXPECT_EQ(p[999], 0xFF);
  EXPECT_TRUE(AllZero(p + 1000, 299000));
  GlobalUnlock(h);
  GlobalFree(h);
}

TEST_F(MemoryTest, TheCeilingRefusesLargeRequestsAndAFailedReallocationKeepsTheBlock) {
  uint32_t ceiling = KavGetBlockCeiling();
  EXPECT_EQ(ceiling, 256u * 1024u * 1024u);
  KavSetBlockCeiling(1000);
  EXPECT_EQ(GlobalAlloc(GHND, 1001), 0);
  HGLOBAL h = GlobalAlloc(GHND, 1000);
  ASSERT_NE(h, 0);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  p[0] = 7;
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 0xFFFFFFFFu, GHND), 0);
  EXPECT_EQ(GlobalSize(h), 1000u);
  EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(h))[0], 7);
  GlobalUnlock(h);
  KavFailCall(KAV_CALL_GLOBAL_REALLOC, 1);
  EXPECT_EQ(GlobalReAlloc(h, 10, GHND), 0);
  EXPECT_EQ(GlobalSize(h), 1000u);
  GlobalFree(h);
  KavSetBlockCeiling(ceiling);
  KavFailCall(KAV_CALL_GLOBAL_ALLOC, 1);
  EXPECT_EQ(GlobalAlloc(GHND, 10), 0);
}

TEST_F(MemoryTest, StaleAndForeignHandlesGiveTheFailureValue) {
  HGLOBAL g = GlobalAlloc(GHND, 16);
  HLOCAL l = LocalAlloc(LHND, 16);
  ASSERT_NE(g, 0);
  ASSERT_NE(l, 0);
  EXPECT_EQ(GlobalLock(l), nullptr);
  EXPECT_EQ(LocalLock(g), nullptr);
  EXPECT_EQ(GlobalFree(l), l);
  EXPECT_EQ(GlobalFree(g), 0);
  EXPECT_EQ(GlobalFree(g), g);  // freed already
  EXPECT_EQ(GlobalLock(g), nullptr);
  EXPECT_EQ(GlobalSize(g), 0u);
  EXPECT_EQ(GlobalReAlloc(g, 32, GHND), 0);
  EXPECT_EQ(GlobalLock(0), nullptr);
  EXPECT_EQ(LocalFree(l), 0);
}

TEST_F(MemoryTest, TheLocalHeapGrowsToSixtyFourKilobytesAndNoFurther) {
  EXPECT_GE(kav::platform::LocalHeapSize(), 1024u);
  HLOCAL small = LocalAlloc(LPTR, 100);
  ASSERT_NE(small, 0);
  auto* p = static_cast<uint8_t*>(LocalLock(small));
  EXPECT_TRUE(AllZero(p, 100));
  LocalUnlock(small);
  HLOCAL big = LocalAlloc(LHND, 40000);  // beyond the first 1,024 bytes: the heap grows
  ASSERT_NE(big, 0);
  EXPECT_GE(kav::platform::LocalHeapSize(), 40000u);
  EXPECT_EQ(LocalAlloc(LHND, 30000), 0);  // the two would pass 64 KiB
  EXPECT_EQ(LocalFree(big), 0);
  HLOCAL again = LocalAlloc(LHND, 65000);
  EXPECT_NE(again, 0);
  EXPECT_EQ(LocalAlloc(LHND, 0xFFFF), 0);
  LocalFree(again);
  LocalFree(small);
}

}  // namespace

namespace {

using kav::platform::GlobalExtentAt;
using kav::platform::kUnknownExtent;

// Services that take a bare pointer learn from it how far they may go: to the end of its block.
TEST_F(MemoryTest, AnAddressInABlockReachesToTheBlocksEnd) {
  HGLOBAL small = GlobalAlloc(GHND, 100);
  HGLOBAL empty = GlobalAlloc(GHND, 0);
  HGLOBAL large = GlobalAlloc(GHND, 300000);
  auto* s = static_cast<uint8_t*>(GlobalLock(small));
  auto* e = static_cast<uint8_t*>(GlobalLock(empty));
  auto* l = static_cast<uint8_t*>(GlobalLock(large));
  uint8_t own[16];
  EXPECT_EQ(GlobalExtentAt(s), 100u);
  EXPECT_EQ(GlobalExtentAt(s + 99), 1u);
  EXPECT_EQ(GlobalExtentAt(s + 100), 0u);  // just past the end
  EXPECT_EQ(GlobalExtentAt(e), 0u);
  EXPECT_EQ(GlobalExtentAt(l + 1000), 299000u);
  EXPECT_EQ(GlobalExtentAt(own), kUnknownExtent);
  EXPECT_EQ(GlobalExtentAt(nullptr), 0u);

  // A block that moves is found where it went; a freed one is no longer found.
  GlobalUnlock(large);
  ASSERT_EQ(GlobalReAlloc(large, 5000000, 0), large);
  auto* moved = static_cast<uint8_t*>(GlobalLock(large));
  EXPECT_EQ(GlobalExtentAt(moved + 4999999), 1u);
  GlobalUnlock(large);
  ASSERT_EQ(GlobalReAlloc(large, 10, 0), large);
  EXPECT_EQ(GlobalExtentAt(moved + 10), 0u);
  EXPECT_EQ(GlobalExtentAt(moved + 11), kUnknownExtent);
  GlobalUnlock(small);
  GlobalFree(small);
  EXPECT_EQ(GlobalExtentAt(s), kUnknownExtent);
  GlobalUnlock(empty);
  GlobalFree(empty);
  GlobalFree(large);
}

}  // namespace

namespace {

// The pages of a freed large block may serve the next one; they come back cleared all the same,
// also in the part that a later reallocation adds.
TEST_F(MemoryTest, ABlockAfterAFreedOneOfItsSizeReadsZero) {
  for (DWORD size : {200u * 1024u, 3u * 1024u * 1024u + 5u, 9u * 1024u * 1024u}) {
    SCOPED_TRACE(size);
    for (int round = 0; round < 3; ++round) {
      HGLOBAL h = GlobalAlloc(GHND, size - static_cast<DWORD>(round) * 4096u);
      ASSERT_NE(h, 0);
      auto* p = static_cast<uint8_t*>(GlobalLock(h));
      EXPECT_TRUE(AllZero(p, GlobalSize(h)));
      const DWORD old = GlobalSize(h);
      std::memset(p, 0xAB, old);
      GlobalUnlock(h);
      ASSERT_EQ(GlobalReAlloc(h, size + 8192u, 0), h);
      p = static_cast<uint8_t*>(GlobalLock(h));
      EXPECT_EQ(p[old - 1], 0xAB);
      EXPECT_TRUE(AllZero(p + old, size + 8192u - old));
      std::memset(p, 0xCD, GlobalSize(h));
      GlobalUnlock(h);
      GlobalFree(h);
    }
  }
}

// A freed block of which only some pages were written serves the next one cleared all the same:
// the written pages, the ones between them and the last, partly used one.
TEST_F(MemoryTest, ABlockAfterAPartlyWrittenOneReadsZero) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (DWORD size : {200u * 1024u + 5u, 3u * 1024u * 1024u + 5u, 9u * 1024u * 1024u}) {
    SCOPED_TRACE(size);
    HGLOBAL h = GlobalAlloc(GHND, size);
    ASSERT_NE(h, 0);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    // Runs of written and untouched pages of several lengths, and the last byte.
    for (size_t i = 0; i * page < size; ++i)
      if (i % 7 == 1 || i % 7 == 2 || i % 11 == 0)
        std::memset(p + i * page, 0xAB, std::min<size_t>(page, size - i * page));
    p[size - 1] = 0xAB;
    GlobalUnlock(h);
    GlobalFree(h);
    h = GlobalAlloc(GHND, size);
    ASSERT_NE(h, 0);
    p = static_cast<uint8_t*>(GlobalLock(h));
    EXPECT_TRUE(AllZero(p, size));
    GlobalUnlock(h);
    GlobalFree(h);
  }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define KAV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAV_TEST_ASAN 1
#endif
#endif
#if defined(KAV_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under AddressSanitizer a block of its own pages has red zones as a heap block has: the byte
// before it and the bytes after its end (after a shrink or a growth too) are reported when touched.
TEST_F(MemoryTest, UnderTheAddressSanitizerALargeBlockHasRedZones) {
#if !defined(KAV_TEST_ASAN)
  GTEST_SKIP() << "not an AddressSanitizer build";
#else
  struct Case {
    DWORD size, resized;  // resized 0: not reallocated
  } cases[] = {{128u * 1024u, 0},
               {3u * 1024u * 1024u + 5u, 0},
               {3u * 1024u * 1024u + 5u, 200000},
               {200001, 200003},
               {200000, 9u * 1024u * 1024u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " -> " << c.resized);
    HGLOBAL h = GlobalAlloc(GHND, c.size);
    ASSERT_NE(h, 0);
    if (c.resized != 0) {
      ASSERT_EQ(GlobalReAlloc(h, c.resized, GHND), h);
    }
    const DWORD size = GlobalSize(h);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    EXPECT_EQ(__asan_region_is_poisoned(p, size), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(p - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(p + size));
    GlobalUnlock(h);
    GlobalFree(h);
  }
#endif
}

// So has a drawing's surface, whatever its size: under the sanitizer it never comes from a mapping
// of its own (the fuzzers are built by clang, which names the sanitizer differently from gcc).
TEST_F(MemoryTest, UnderTheAddressSanitizerALargeSurfaceHasRedZones) {
#if !defined(KAV_TEST_ASAN)
  GTEST_SKIP() << "not an AddressSanitizer build";
#else
  for (size_t size : {size_t{4096}, (size_t{4} << 20) + 4}) {
    SCOPED_TRACE(size);
    auto* p = static_cast<uint8_t*>(kav::platform::AllocatePixelMemory(size));
    EXPECT_EQ(__asan_region_is_poisoned(p, size), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(p - 1));
    EXPECT_TRUE(__asan_address_is_poisoned(p + size));
    kav::platform::FreePixelMemory(p, size);
    // And so has a writer's buffer.
    auto* b = static_cast<uint8_t*>(KavAllocateBuffer(size));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(__asan_region_is_poisoned(b, size), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(b + size));
    KavFreeBuffer(b, size);
  }
#endif
}

#if !defined(KAV_TEST_ASAN)
// Whether the kernel was asked for 2 MiB pages for the mapping that holds `p` (its "hg" flag).
bool AdvisedHuge(const void* p) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(p);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> start >> dash >> end && dash == '-') inside = start <= at && at < end;
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.find(" hg") != std::string::npos;
  }
  return false;
}

// Whether this kernel takes and reports the advice at all (it has 2 MiB pages, and smaps flags).
bool KernelReportsHugeAdvice() {
  const size_t bytes = kav::platform::kHugePage;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  const bool reported = madvise(p, bytes, MADV_HUGEPAGE) == 0 && AdvisedHuge(p);
  munmap(p, bytes);
  return reported;
}
#endif

// Large mappings (surfaces, writers' buffers, blocks) ask for 2 MiB pages only within a second of
// the process's giving back a large one, while that memory is still the machine's own.
TEST_F(MemoryTest, LargeMappingsAskFor2MiBPagesOnlyRightAfterLargeOnesWereGivenBack) {
#if defined(KAV_TEST_ASAN)
  GTEST_SKIP() << "under AddressSanitizer they come from the heap";
#else
  if (!KernelReportsHugeAdvice())
    GTEST_SKIP() << "this kernel has no 2 MiB pages or does not report the advice";
  const size_t size = size_t{4} << 20;
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  void* cold = kav::platform::AllocatePixelMemory(size);
  EXPECT_FALSE(AdvisedHuge(cold));
  kav::platform::FreePixelMemory(cold, size);
  void* surface = kav::platform::AllocatePixelMemory(size);
  void* buffer = KavAllocateBuffer(size);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size));
  EXPECT_TRUE(AdvisedHuge(surface));
  EXPECT_TRUE(AdvisedHuge(buffer));
  EXPECT_TRUE(AdvisedHuge(GlobalLock(block)));
  GlobalUnlock(block);
  GlobalFree(block);
  KavFreeBuffer(buffer, size);
  kav::platform::FreePixelMemory(surface, size);
#endif
}

TEST_F(MemoryTest, AWritersBufferHoldsItsSizeOnEitherSideOfTheMappedSize) {
  EXPECT_EQ(KavAllocateBuffer(0), nullptr);
  EXPECT_EQ(KavAllocateBuffer(SIZE_MAX), nullptr);
  for (size_t size : {size_t{100}, (size_t{256} << 10) - 1, size_t{256} << 10, (size_t{2} << 20) + 1}) {
    SCOPED_TRACE(size);
    auto* b = static_cast<uint8_t*>(KavAllocateBuffer(size));
    ASSERT_NE(b, nullptr);
    std::memset(b, 0xA5, size);
    EXPECT_EQ(b[0] & b[size - 1], 0xA5);
    KavFreeBuffer(b, size);
  }
}

}  // namespace
