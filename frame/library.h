// The library as a module: its name, its load procedure and its handle.
#pragma once

#include "kavlib1/wintypes.h"
#include "platform/modules.h"

namespace kav {

inline constexpr const char* kModuleName = "KAVLIB1";
inline constexpr const char* kModuleDescription = "KAVRIN.exe";
// The local heap the module declares.
inline constexpr UINT kLocalHeapSize = 1024;

// The export table, in ordinal order, and its length.
const platform::ExportEntry* ExportTable(size_t* count);

// Load: sets up the local heap and registers the module with its texts and exports. Returns 1,
// or 0 when the heap cannot be set up. Runs when the library is loaded.
int LibMain();

// The library's own module handle (0 before load).
HINSTANCE LibraryInstance();

}  // namespace kav
