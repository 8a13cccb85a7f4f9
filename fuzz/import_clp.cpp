// A clipboard file through INPUTAFILE: a text, bitmap, metafile picture or DIB, and its palette.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavfuzz::ImportThroughDispatcher(data, size, "clp");
  return 0;
}
