#include <windows.h>

#include <cmath>
#include <memory>

#include "platform/end_signals.h"
#include "platform/waiter.h"
#include "platform/win32_line.h"
#include "platform/win32_wait.h"

namespace pr {

namespace {

// Whole milliseconds, rounded up so that a wait never ends before its deadline; never the
// endless wait.
DWORD TimeoutMs(double seconds) {
  if (!(seconds > 0)) return 0;
  const double ms = std::ceil(seconds * 1000.0);
  return ms >= static_cast<double>(INFINITE - 1) ? INFINITE - 1 : static_cast<DWORD>(ms);
}

class EventWaiter : public Waiter {
 public:
  // The line's read and write events, the console's input, and the ending event: one wait on
  // all of them. The ending event, once set, also reaches a wait that begins after it; each
  // end wakes one wait only.
  void WaitForInputOrRoom(double seconds, int fdA, int fdB, int outFd) override {
    HANDLE handles[4];
    DWORD n = 0;
    auto add = [&](int token) {
      if (token < 0) return;
      const HANDLE handle = WaitHandle(token);
      for (DWORD i = 0; i < n; ++i)
        if (handles[i] == handle) return;  // a handle may be named once only
      handles[n++] = handle;
    };
    for (int token : {fdA, fdB, outFd}) add(token);
    const int wake = EndSignalFd();
    if (wake >= 0) handles[n++] = WaitHandle(wake);
    if (n == 0) {
      Sleep(TimeoutMs(seconds));
      return;
    }
    const DWORD woke = WaitForMultipleObjects(n, handles, FALSE, TimeoutMs(seconds));
    if (woke == WAIT_FAILED)
      Sleep(TimeoutMs(seconds));  // a handle gone: the time still passes, never a spin
    else if (wake >= 0 && woke == WAIT_OBJECT_0 + n - 1)
      TakeEndSignalWakeUps();
  }

  void CatchEndSignals() override { pr::CatchEndSignals(); }
  bool TakeEndSignal() override { return pr::TakeEndSignal(); }
};

}  // namespace

std::unique_ptr<Waiter> MakeEventWaiter() { return std::make_unique<EventWaiter>(); }

}  // namespace pr
