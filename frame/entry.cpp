// Load and unload of the library.
#include "frame/library.h"
#include "frame/messages.h"
#include "kavlib1/exports.h"
#include "kavlib1/kernel.h"
#include "platform/local_heap.h"

namespace kav {

int LibMain() {
  if (!platform::LocalInit(kLocalHeapSize)) return 0;
  size_t export_count = 0;
  const platform::ExportEntry* exports = ExportTable(&export_count);
  platform::ModuleImage image{kModuleName, kModuleDescription, kOwnMessages, kOwnMessageCount,
                              exports, export_count};
  platform::RegisterModuleImage(image);
  return 1;
}

HINSTANCE LibraryInstance() { return GetModuleHandle(kModuleName); }

namespace {
// The library is loaded with the program that links it (or when the shared library is opened).
[[maybe_unused]] const int kLoaded = LibMain();
}  // namespace

}  // namespace kav

int16_t WEP(int16_t exit_code) {
  (void)exit_code;
  return 1;
}

int16_t ___EXPORTEDSTUB(void) { return 0; }
