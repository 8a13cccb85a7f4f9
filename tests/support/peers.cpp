#include "support/peers.h"

#include "support/fixtures.h"

namespace kavtest {

bool HaveImageMagick() {
  return Run(std::string("test -x ") + kImageMagick);
}

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace kavtest
