// ReadTextFile: the file's bytes and a zero behind them. The read is not checked: what the file
// does not deliver stays zero in the zero-filled block.
#include "import/text_reader.h"

#include "frame/file_ops.h"
#include "frame/messages.h"
#include "frame/report_error.h"
#include "kavlib1/exports.h"
#include "kavlib1/kernel.h"

namespace kav {

BOOL ReadTextFile(HWND window, LPCSTR path, LPCSTR name, HGLOBAL* result) {
  if (!path || path[0] == '\0') return 0;
  HFILE file = OpenReaderFile(window, path, name);
  if (file == HFILE_ERROR) return 0;

  DWORD length;
  if (!AcceptFileLength(window, file, name, kMaxTextFileSize, &length)) return 0;

  *result = GlobalAlloc(GHND, length + 1);
  auto* text = *result != 0 ? static_cast<BYTE*>(GlobalLock(*result)) : nullptr;
  if (!text) {
    _lclose(file);
    if (*result != 0) *result = GlobalFree(*result);
    ReportError(window, msg::kNotEnoughMemory, name);
    return 0;
  }
  LREAD(file, text, length);
  _lclose(file);
  text[length] = 0;
  GlobalUnlock(*result);
  return 1;
}

}  // namespace kav
