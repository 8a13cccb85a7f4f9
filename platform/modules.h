// Modules: the host's, registered through the host API with their string tables, and the
// library's own, registered at load with its string table and export table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kavlib1/host.h"
#include "kavlib1/wintypes.h"

namespace kav::platform {

struct ExportEntry {
  uint16_t ordinal;
  const char* name;
  FARPROC proc;
  bool resident;  // in the resident name table
};

struct ModuleImage {
  const char* name;
  const char* description;  // the first entry of the non-resident name table
  const KavString* strings;
  size_t string_count;
  const ExportEntry* exports;
  size_t export_count;
};

// Registers a module whose image lives as long as the process (the library's own).
bool RegisterModuleImage(const ModuleImage& image);

uint32_t ModuleRefCount();

}  // namespace kav::platform
