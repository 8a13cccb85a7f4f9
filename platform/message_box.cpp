// Message boxes: handed to the presenter the host installed, or written to standard error.
#include <cstdio>
#include <cstring>
#include <string>

#include "kavlib1/host.h"
#include "kavlib1/user.h"
#include "platform/faults.h"

namespace {

struct Presenter {
  KavPresenter present = nullptr;
  void* context = nullptr;
  HWND active = 0;
};

Presenter& ThePresenter() {
  static Presenter presenter;
  return presenter;
}

// One line: the caption, then each line of the text after ": ", trailing blanks removed.
int PresentOnStandardError(void*, HWND, const char* text, const char* caption, UINT) {
  std::string line = caption;
  std::string rest = text;
  size_t start = 0;
  for (;;) {
    size_t end = rest.find('\n', start);
    std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\r' || part.back() == '\t'))
      part.pop_back();
    line += ": ";
    line += part;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  return IDOK;
}

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  if (kav::platform::CallFails(KAV_CALL_MESSAGE_BOX)) return 0;
  const char* shown_text = text ? text : "";
  const char* shown_caption = caption ? caption : "Error";
  Presenter& p = ThePresenter();
  try {
    if (p.present) return p.present(p.context, owner, shown_text, shown_caption, style);
    return PresentOnStandardError(nullptr, owner, shown_text, shown_caption, style);
  } catch (...) {
    return 0;  // a presenter's exception never crosses the library
  }
}

HWND GetActiveWindow(void) {
  return ThePresenter().active;
}

void KavSetPresenter(KavPresenter presenter, void* context) {
  ThePresenter().present = presenter;
  ThePresenter().context = presenter ? context : nullptr;
}

KavPresenter KavGetPresenter(void** context) {
  if (context) *context = ThePresenter().context;
  return ThePresenter().present;
}

void KavSetActiveWindow(HWND window) {
  ThePresenter().active = window;
}
