// Large row buffers compressed in bands of whole rows, each band by zlib on one of the platform's
// workers, as pigz does: libdeflate is faster on one thread but can end a stream only with its final
// block, while a zlib band ended by a full flush stops on a byte boundary with nothing pending, so
// that the next band's raw stream simply follows it. pigz primes each band with the 32 KiB before
// it; on the drawings that made the files 0.4 to 0.6 % smaller for 12 to 20 % more time, so each
// band starts from an empty window. The bands are fixed in bytes, not by the workers, and every band
// starts from a fresh stream: the file is the same on one worker as on eight.
#include "png_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "kavlib1/host.h"

namespace kavlib1::detail {

namespace {

// A zlib stream kept for the bands that one worker compresses, made on that worker's first band.
struct WorkerStream {
  z_stream z{};
  bool ready = false;
};

struct Band {
  size_t begin = 0, end = 0;  // in the rows
  size_t out = 0, room = 0;   // where its bytes go in the output, and how many may
  size_t written = 0;
  bool failed = false;
};

struct Job {
  const uint8_t* rows;
  BandLevel level;
  const BandMemory* memory;
  uint8_t* out;
  std::vector<Band>* bands;
  std::vector<WorkerStream>* streams;
};

bool Compress(const Job& job, WorkerStream& s, Band& b, bool last) {
  if (!s.ready) {
    s.z.zalloc = job.memory->alloc;
    s.z.zfree = job.memory->free;
    s.z.opaque = job.memory->opaque;
    if (deflateInit2(&s.z, job.level.level, Z_DEFLATED, -15, 8, job.level.strategy) != Z_OK) return false;
    s.ready = true;
  } else if (deflateReset(&s.z) != Z_OK) {
    return false;
  }
  s.z.next_in = const_cast<Bytef*>(job.rows + b.begin);
  s.z.avail_in = static_cast<uInt>(b.end - b.begin);
  s.z.next_out = job.out + b.out;
  s.z.avail_out = static_cast<uInt>(b.room);
  const int status = deflate(&s.z, last ? Z_FINISH : Z_FULL_FLUSH);
  if (status != (last ? Z_STREAM_END : Z_OK) || s.z.avail_in != 0 || s.z.avail_out == 0) return false;
  b.written = b.room - s.z.avail_out;
  return true;
}

void RunBand(void* context, size_t index, unsigned worker) {
  const Job& job = *static_cast<const Job*>(context);
  Band& b = (*job.bands)[index];
  b.failed = !Compress(job, (*job.streams)[worker], b, index + 1 == job.bands->size());
}

void PutBe32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}

}  // namespace

BandedStream DeflateBands(const uint8_t* rows, size_t size, size_t stride, BandLevel level,
                          const BandMemory& memory) {
  BandedStream result;
  if (size == 0 || stride == 0) return result;
  try {
    const size_t band_rows = std::max<size_t>(1, kBandBytes / stride);
    const size_t band_bytes = band_rows * stride;
    std::vector<Band> bands((size + band_bytes - 1) / band_bytes);
    // Room for a band: zlib's bound for a whole zlib stream, which covers the raw stream and the
    // empty stored block of the flush that ends it. zlib counts in 32 bits, and a band is one row
    // at most when it is more than kBandBytes.
    size_t at = 2;
    for (size_t i = 0; i < bands.size(); ++i) {
      Band& b = bands[i];
      b.begin = i * band_bytes;
      b.end = std::min(size, b.begin + band_bytes);
      if (b.end - b.begin > 0x7FFFFFFFu) return result;
      b.out = at;
      b.room = compressBound(static_cast<uLong>(b.end - b.begin)) + 6;
      at += b.room;
    }
    const size_t bound = at + 4;
    result.bytes.reset(new uint8_t[bound]);
    std::vector<WorkerStream> streams(std::min<size_t>(KavGetWorkerThreads(), bands.size()));
    Job job{rows, level, &memory, result.bytes.get(), &bands, &streams};
    KavRunJobs(RunBand, &job, bands.size());
    bool failed = false;
    for (WorkerStream& s : streams)
      if (s.ready) deflateEnd(&s.z);
    for (const Band& b : bands) failed |= b.failed;
    if (failed) {
      result.bytes.reset();
      return result;
    }
    // The bands one after another, behind the header; the trailer after them.
    uint8_t* out = result.bytes.get();
    out[0] = 0x78;
    out[1] = level.level <= 1 ? 0x01 : 0x5E;  // the level hint a reader may show, checked to 31
    size_t end = 2;
    for (const Band& b : bands) {
      std::memmove(out + end, out + b.out, b.written);
      end += b.written;
    }
    PutBe32(out + end, libdeflate_adler32(1, rows, size));
    result.size = end + 4;
    return result;
  } catch (const std::bad_alloc&) {
    return BandedStream{};
  }
}

}  // namespace kavlib1::detail
