// The one seam through which every platform service passes: it counts the calls of each kind and
// makes a call fail when a host or a test asked for it (KavFailCall).
#pragma once

#include "kavlib1/host.h"

namespace kav::platform {

// Counts one call of this kind and tells whether it is to fail.
bool CallFails(KavCall call);

}  // namespace kav::platform
