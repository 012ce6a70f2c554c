#include <poll.h>

#include <climits>
#include <cmath>
#include <memory>

#include "platform/end_signals.h"
#include "platform/posix.h"
#include "platform/waiter.h"

namespace pr {

namespace {

// Whole milliseconds, rounded up so that a wait never ends before its deadline.
int TimeoutMs(double seconds) {
  if (!(seconds > 0)) return 0;
  const double ms = std::ceil(seconds * 1000.0);
  return ms >= INT_MAX ? INT_MAX : static_cast<int>(ms);
}

class PollWaiter : public Waiter {
 public:
  // A signal ends the wait early; the caller's loop looks again and waits on. SIGHUP and
  // SIGTERM, once caught, also reach a wait that begins after them, through their pipe; each
  // wakes one wait only.
  void WaitForInputOrRoom(double seconds, int fdA, int fdB, int outFd) override {
    pollfd fds[4];
    nfds_t n = 0;
    for (int fd : {fdA, fdB})
      if (fd >= 0) fds[n++] = pollfd{fd, POLLIN, 0};
    if (outFd >= 0) fds[n++] = pollfd{outFd, POLLOUT, 0};
    const int wake = EndSignalFd();
    if (wake >= 0) fds[n++] = pollfd{wake, POLLIN, 0};
    if (poll(n ? fds : nullptr, n, TimeoutMs(seconds)) > 0 && wake >= 0 && fds[n - 1].revents)
      TakeEndSignalWakeUps();
  }

  void CatchEndSignals() override { pr::CatchEndSignals(); }
  bool TakeEndSignal() override { return pr::TakeEndSignal(); }
};

}  // namespace

std::unique_ptr<Waiter> MakePollWaiter() { return std::make_unique<PollWaiter>(); }

}  // namespace pr
