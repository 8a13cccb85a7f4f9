#include "save.h"

#include <signal.h>

namespace tool {

bool Save(const std::string& path, const kavlib1::ByteVector& bytes, bool overwrite, std::string* error) {
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigprocmask(SIG_BLOCK, &held, &before);
  bool saved = kavlib1::SaveFile(path, bytes, overwrite, error);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return saved;
}

}  // namespace tool
