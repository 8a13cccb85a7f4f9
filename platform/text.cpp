// Text in the Windows ANSI character set (code page 1252).
#include <cstring>

#include "kavlib1/kernel.h"

namespace {

// Lower case of a code page 1252 character: A-Z, the accented capitals 0xC0-0xDE except the
// multiplication sign, and the capitals the code page places at 0x8A, 0x8C, 0x8E and 0x9F.
unsigned char AnsiLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A:
      return 0x9A;
    case 0x8C:
      return 0x9C;
    case 0x8E:
      return 0x9E;
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

}  // namespace

int lstrlen(LPCSTR text) {
  if (!text) return 0;
  size_t n = std::strlen(text);
  return n > 0x7FFF ? 0x7FFF : static_cast<int>(n);
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    unsigned char ca = AnsiLower(static_cast<unsigned char>(*a));
    unsigned char cb = AnsiLower(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}
