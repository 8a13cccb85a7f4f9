// A TIFF file through INPUTAFILE, as READTIF reads it with libtiff into a packed DIB. The last
// byte's lowest bit turns on libtiff's RGBA reading of the layouts the reader's rows do not take,
// and its next bit asks for the second page, so that replays of the seeds and the corpus take both
// readings.
//
// The harness is a host that limits what a file may make: blocks of at most 1,024 bytes for each
// byte of the file (32 KiB at least, 64 MiB at most), as a host guards against a picture that
// claims to decompress beyond any real one (the corpus's CCITT pages, read as RGBA, come to 900
// times their size). A file of a few hundred bytes then cannot have READTIF build and clear a DIB of
// tens of megabytes and ask libtiff for a million rows, each refused with a box; the refusal of
// such a block is fuzzed instead, and the rows are the same code whether there are 100 or 500,000.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "kavlib1/host.h"

namespace {

constexpr uint64_t kBlockBytesPerFileByte = 1024;
constexpr uint64_t kSmallestCeiling = 32u << 10;

uint32_t CeilingFor(size_t size) {
  const uint64_t scaled = size < kavfuzz::kBlockCeiling / kBlockBytesPerFileByte
                              ? uint64_t{size} * kBlockBytesPerFileByte
                              : kavfuzz::kBlockCeiling;
  return static_cast<uint32_t>(scaled > kSmallestCeiling ? scaled : kSmallestCeiling);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const kavfuzz::BlockCeilingFor ceiling(CeilingFor(size));
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  KavSetImportOptions((last & 1) ? KAV_IMPORT_TIFF_RGBA : 0);
  KavSetImportPage((last & 2) ? 1 : 0);
  kavfuzz::ImportThroughDispatcher(data, size, "tif");
  KavSetImportOptions(0);
  KavSetImportPage(0);
  return 0;
}
