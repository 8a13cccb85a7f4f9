#include "platform/faults.h"

#include <array>

namespace kav::platform {
namespace {

struct CallState {
  uint32_t count = 0;
  uint32_t fail_at = 0;  // the count at which the call fails; 0 for none
};

std::array<CallState, KAV_CALL_KIND_COUNT>& States() {
  static std::array<CallState, KAV_CALL_KIND_COUNT> states;
  return states;
}

bool Valid(KavCall call) {
  return call >= 0 && call < KAV_CALL_KIND_COUNT;
}

}  // namespace

bool CallFails(KavCall call) {
  if (!Valid(call)) return false;
  CallState& s = States()[call];
  ++s.count;
  if (s.fail_at != 0 && s.count == s.fail_at) {
    s.fail_at = 0;
    return true;
  }
  return false;
}

}  // namespace kav::platform

KAV_EXTERN_C void KavFailCall(KavCall call, uint32_t nth) {
  if (call < 0 || call >= KAV_CALL_KIND_COUNT) return;
  auto& s = kav::platform::States()[call];
  s.fail_at = nth == 0 ? 0 : s.count + nth;
}

KAV_EXTERN_C void KavClearFailures(void) {
  for (auto& s : kav::platform::States()) s.fail_at = 0;
}

KAV_EXTERN_C uint32_t KavCallCount(KavCall call) {
  if (call < 0 || call >= KAV_CALL_KIND_COUNT) return 0;
  return kav::platform::States()[call].count;
}

KAV_EXTERN_C void KavResetCallCounts(void) {
  for (auto& s : kav::platform::States()) {
    if (s.fail_at != 0) s.fail_at -= s.count;  // the same number of calls from now
    s.count = 0;
  }
}
