// Small Windows metafiles for fixtures, plain and placeable.
#pragma once

#include <cstdint>
#include <vector>

#include "kavlib1/wintypes.h"

namespace kavtest {

// A metafile of `words` 16-bit words in all: its METAHEADER, a filler record whose parameters are
// a counting pattern when `words` is 15 or more, and the end record. `words` is 12 or at least 15.
std::vector<uint8_t> Metafile(uint32_t words = 12, WORD type = 1, WORD version = 0x0300);

// A placeable file: the 22-byte header with this bounding box and scale (and its checksum) in
// front of `metafile`.
std::vector<uint8_t> Placeable(const std::vector<uint8_t>& metafile, int16_t left, int16_t top, int16_t right,
                               int16_t bottom, WORD inch);

// A metafile's bytes as the platform holds them.
std::vector<uint8_t> MetafileBytes(HMETAFILE metafile);

}  // namespace kavtest
