// The library's local heap: small blocks whose sizes sum to at most the heap's size, which starts
// at what the library declares and grows, as a Windows local heap does, up to 64 KiB.
#pragma once

#include "kavlib1/wintypes.h"

namespace kav::platform {

// Sets up the local heap with its initial size; false when it cannot be had. Live blocks survive.
bool LocalInit(UINT initial_size);

// The heap's current size and the bytes its blocks take (with their bookkeeping).
uint32_t LocalHeapSize();
uint32_t LocalHeapUsed();

}  // namespace kav::platform
