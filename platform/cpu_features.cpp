#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
// The C library's header is C: its functions return _Bool, which clang's C++ does not know (gcc's
// takes it as an extension). C's _Bool and C++'s bool are the same type to the ABI.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#undef _Bool
#endif

namespace kav::platform {

bool HasSsse3() {
#if defined(__x86_64__) || defined(__i386__)
  return CPU_FEATURE_ACTIVE(SSSE3);
#else
  return false;
#endif
}

}  // namespace kav::platform
