#include "frame/report_error.h"

#include <cstring>

#include "frame/library.h"
#include "kavlib1/kernel.h"
#include "kavlib1/user.h"

namespace kav {

void ReportError(HWND window, WORD message, LPCSTR detail) {
  char text[kErrorBoxBuffer] = {};

  // The host's table when its module is there; the library's own copy of it otherwise.
  HINSTANCE host = LoadLibrary(kHostModuleName);
  bool have_host = host >= HINSTANCE_ERROR;
  LoadString(have_host ? host : LibraryInstance(), message, text, kMessageLoadLimit);

  // Any non-empty detail is shown, also one that begins with a character above 0x7F (an
  // accented letter in a file name).
  if (detail && detail[0] != '\0') {
    size_t used = std::strlen(text);
    size_t room = kErrorBoxBuffer - 1 - used;
    if (room > 0) {
      text[used++] = '\n';
      --room;
      size_t n = std::strlen(detail);
      if (n > room) n = room;
      std::memcpy(text + used, detail, n);
      text[used + n] = '\0';
    }
  }

  MessageBox(window, text, kErrorCaption, MB_OK | MB_ICONEXCLAMATION);
  if (have_host) FreeLibrary(host);
}

}  // namespace kav
