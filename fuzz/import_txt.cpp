// A text file through INPUTAFILE: its bytes and a zero in a block.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavfuzz::ImportThroughDispatcher(data, size, "txt");
  return 0;
}
