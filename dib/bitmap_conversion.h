// Packed DIBs from device-dependent bitmaps, and packed DIBs drawn on device contexts.
#pragma once

#include "kavlib1/wintypes.h"

namespace kav {

// The bits' size when the driver does not give it: the row size of `width` pixels of `bit_count`
// bits times `height`, in unsigned 32-bit arithmetic; one and a half times that for a compressed
// result.
DWORD DibSizeEstimate(LONG width, LONG height, WORD bit_count, DWORD compression);

}  // namespace kav
