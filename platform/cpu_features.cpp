#include "platform/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/platform/x86.h>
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
