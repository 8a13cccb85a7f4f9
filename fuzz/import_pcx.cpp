// A PCX file through INPUTAFILE, as READPCX reads it into a packed DIB.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavfuzz::ImportThroughDispatcher(data, size, "pcx");
  return 0;
}
