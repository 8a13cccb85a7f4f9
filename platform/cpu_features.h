// What the processor can do, as the C library found out at start: no CPUID instruction of our own
// (in a virtual machine each one is a trap to the host, and the compiler's own check makes a dozen
// of them in every process, whatever it goes on to do).
#pragma once

namespace kav::platform {

// SSSE3's byte shuffle, which the RGB row turns use.
bool HasSsse3();

}  // namespace kav::platform
