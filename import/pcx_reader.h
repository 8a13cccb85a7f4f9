// The PCX reader, READPCX: PCX pictures as packed DIBs.
#pragma once

#include "import/buffered_reader.h"
#include "kavlib1/wintypes.h"

namespace kav {

// The 16 colours of pictures that bring no usable palette of their own, as blue, green, red
// triples in index order.
extern const BYTE PcxDefaultPalette[48];

// Fetches one run of the pixel data: a byte with both top bits set is a repeat count (its low six
// bits) for the byte after it; any other byte stands once for itself. Stores the value and the
// count and returns 0, or returns -1 at the end of the data (a run whose value is missing is
// dropped).
inline int ReadPcxRun(BufferedReader& reader, BYTE* value, WORD* count) {
  BYTE byte;
  *count = 1;
  if (!reader.Next(&byte)) return -1;
  if ((byte & 0xC0) == 0xC0) {
    *count = byte & 0x3F;
    if (!reader.Next(&byte)) return -1;
  }
  *value = byte;
  return 0;
}

}  // namespace kav
