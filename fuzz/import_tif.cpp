// A TIFF file through INPUTAFILE, as READTIF reads it with libtiff into a packed DIB. The last
// byte's lowest bit turns on libtiff's RGBA reading of the layouts the reader's rows do not take,
// and its next bit asks for the second page, so that replays of the seeds and the corpus take both
// readings.
//
// The harness is a host that limits what a file may make, as a host guards against a picture
// that claims to decompress beyond any real one: blocks of at most 128 bytes for each byte of the
// file for the reader's own rows (1 to 24 bits a pixel; the corpus's CCITT pages, the most
// compressed real files, come to 28 times their size), 1,024 with the RGBA reading (32 bits a
// pixel: the same pages come to 900 times), 32 KiB at least and 64 MiB at most. A file of a few
// hundred bytes then cannot have READTIF build and clear a DIB of tens of megabytes and ask
// libtiff for hundreds of thousands of rows, each refused with a box; the refusal of such a block
// is fuzzed instead, and the rows are the same code whether there are 100 or 500,000.
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "kavlib1/host.h"

namespace {

constexpr uint64_t kRowBytesPerFileByte = 128;
constexpr uint64_t kRgbaBytesPerFileByte = 1024;
constexpr uint64_t kSmallestCeiling = 32u << 10;

uint32_t CeilingFor(size_t size, uint64_t per_byte) {
  const uint64_t scaled =
      size < kavfuzz::kBlockCeiling / per_byte ? uint64_t{size} * per_byte : kavfuzz::kBlockCeiling;
  return static_cast<uint32_t>(scaled > kSmallestCeiling ? scaled : kSmallestCeiling);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t last = size > 0 ? data[size - 1] : 0;
  const bool rgba = (last & 1) != 0;
  const kavfuzz::BlockCeilingFor ceiling(
      CeilingFor(size, rgba ? kRgbaBytesPerFileByte : kRowBytesPerFileByte));
  KavSetImportOptions(rgba ? KAV_IMPORT_TIFF_RGBA : 0);
  KavSetImportPage((last & 2) ? 1 : 0);
  kavfuzz::ImportThroughDispatcher(data, size, "tif");
  KavSetImportOptions(0);
  KavSetImportPage(0);
  return 0;
}
