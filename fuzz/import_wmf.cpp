// A metafile (plain or placeable) through INPUTAFILE, as READWMF reads it into a metafile picture.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavfuzz::ImportThroughDispatcher(data, size, "wmf");
  return 0;
}
