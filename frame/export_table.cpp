// The export table: ordinals, names and whether a name is resident. Ordinal 3 and ordinals 13 to
// 19 are not assigned.
#include "frame/library.h"
#include "kavlib1/exports.h"

namespace kav {

#define KAV_EXPORT(ordinal, name, resident) {ordinal, #name, reinterpret_cast<FARPROC>(&name), resident}

// Built on first use, so that it is complete whenever a static initialiser asks for it.
const platform::ExportEntry* ExportTable(size_t* count) {
  static const platform::ExportEntry table[] = {
      KAV_EXPORT(1, WEP, true),
      KAV_EXPORT(2, ___EXPORTEDSTUB, true),
      KAV_EXPORT(4, TILEWINDOWS, false),
      KAV_EXPORT(5, CENTERPOPUP, false),
      KAV_EXPORT(6, STRETCHDIBBLT, false),
      KAV_EXPORT(7, PALETTESIZE, false),
      KAV_EXPORT(8, DIBNUMCOLORS, false),
      KAV_EXPORT(9, DIBINFO, false),
      KAV_EXPORT(10, CREATEDIBPALETTE, false),
      KAV_EXPORT(11, DIBFROMBITMAP, false),
      KAV_EXPORT(12, COPYPALETTE, false),
      KAV_EXPORT(20, LREAD, false),
      KAV_EXPORT(21, LWRITE, false),
      KAV_EXPORT(22, INPUTAFILE, false),
      KAV_EXPORT(23, READBMP, false),
      KAV_EXPORT(24, READTIF, false),
      KAV_EXPORT(25, READWMF, false),
      KAV_EXPORT(26, READDIB, false),
      KAV_EXPORT(27, READPCX, false),
  };
  *count = sizeof(table) / sizeof(table[0]);
  return table;
}

#undef KAV_EXPORT

}  // namespace kav
