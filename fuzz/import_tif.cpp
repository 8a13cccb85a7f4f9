// A TIFF file through INPUTAFILE, as READTIF reads it with libtiff into a packed DIB.
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavfuzz::ImportThroughDispatcher(data, size, "tif");
  return 0;
}
