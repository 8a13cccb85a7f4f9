// The platform's open files.
#pragma once

#include <cstdint>

namespace kav::platform {

uint32_t OpenFileCount();

}  // namespace kav::platform
