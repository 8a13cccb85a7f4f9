// A PNG's large row buffers compressed in bands on the platform's workers (see png_deflate.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kavlib1::detail {

// Rows of fewer bytes than this (or with one worker) are compressed whole by libdeflate. zlib's
// level 4 takes about twice libdeflate's time, and a thread here may start a millisecond or more
// after it is asked for: a drawing's half a megabyte of rows was 0.4 to 1 ms slower in bands on 8
// workers, 2 to 3 MB about even; at 4 MB it pays (a 2000 x 2000 picture of 216 colours 48.9 against 27.6 ms,
// a drawing of 4000 x 2000 68.2 against 53.9 ms).
inline constexpr size_t kBandedFrom = size_t{3} << 20;
// Each band is as many whole rows as fit this many bytes (one row at least), whatever the workers.
inline constexpr size_t kBandBytes = size_t{128} << 10;

// zlib's level and strategy for the bands.
struct BandLevel {
  int level;
  int strategy;
};

// What the bands' zlib streams allocate from: zlib's own malloc when `alloc` is null. Each worker's
// stream calls these from that worker's thread.
struct BandMemory {
  void* (*alloc)(void* opaque, unsigned items, unsigned size) = nullptr;
  void (*free)(void* opaque, void* address) = nullptr;
  void* opaque = nullptr;
};

struct BandedStream {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;  // 0 when it failed (no memory)
};

// The zlib stream (header, deflate data, Adler-32) of `size` bytes of rows of `stride` bytes each:
// each band a raw deflate stream of its own ended by a full flush (the last by the stream's end),
// so that the bands join into one stream. Its bytes depend on the rows alone.
BandedStream DeflateBands(const uint8_t* rows, size_t size, size_t stride, BandLevel level,
                          const BandMemory& memory = {});

}  // namespace kavlib1::detail
