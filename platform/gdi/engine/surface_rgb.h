// A surface's pixels as the bytes hosts and writers take: red, green, blue, rows not padded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/engine/surface.h"

namespace kav::platform {

// Writes count pixels as 3 * count bytes.
void PixelsToRgb(const Pixel* in, size_t count, uint8_t* rgb);

}  // namespace kav::platform
